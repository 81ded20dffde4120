#pragma once
// A look over a window as a user sees it: every visible control checked for
// overlapping a sibling, lying outside its window or cut by its parent, and
// for showing less of its text than it holds.
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// One line per fault ("overlaps", "outside", "cut", "text cut"), naming the
// control by its class, object name and text. Controls scrolled out of a
// scroll area's view are not looked at; the view's edge cuts them by design.
QStringList layoutFaults(QWidget* window);

// The window as drawn, saved as <dir>/<name>.png when PELLOMAR_SHOT_DIR
// names a folder; the file's path, or empty when none was written.
QString saveShot(QWidget* window, const QString& name);

}  // namespace testsupport
