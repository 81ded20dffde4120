#pragma once
#include <QWidget>
#include <functional>

namespace app {

// Runs `then` on the event loop's turn after `widget` is first painted, that
// is after its first frame has been put on screen: work the first screen does
// not draw (loading a platform module, a first network check) waits there
// instead of delaying that frame. Nothing runs when the widget goes first.
void afterFirstPaint(QWidget* widget, std::function<void()> then);

}  // namespace app
