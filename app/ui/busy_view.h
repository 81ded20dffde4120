#pragma once
#include <QString>

class QWidget;

namespace app {

// A page that shows only a busy bar, centred: what a screen shows while it
// loads. `barName` names the bar for tests and the style sheet.
QWidget* busyView(QWidget* parent, int barWidth = 160, const QString& barName = QString());

}  // namespace app
