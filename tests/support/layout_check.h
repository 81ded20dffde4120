#pragma once
// A look over a window as a user sees it: every visible control checked for
// overlapping a sibling, lying outside its window or cut by its parent, and
// for showing less of its text than it holds; a table's headings for showing
// less than their titles.
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// One line per fault ("overlaps", "outside", "cut", "text cut", "heading
// cut", "no glyph"), naming the
// control by its class, object name and text. Controls scrolled out of a
// scroll area's view are not looked at; the view's edge cuts them by design.
QStringList layoutFaults(QWidget* window);

// What the window still waits for: a visible busy bar (a QProgressBar with no
// range, the program's spinner) or a request of the program without its
// answer. Empty once the screen has loaded.
QString stillLoading(QWidget* window);

// Whether a visible control of the window (a label, button, field, combo box,
// or a cell or heading of a table or list in view) shows `text`.
bool showsText(QWidget* window, const QString& text);
// Scrolls the page that holds `text` (out of view below the fold) until its
// holder is in view, as a user scrolls to it; false when nothing holds it.
bool scrollToText(QWidget* window, const QString& text);

// The window as drawn, saved as <dir>/<name>.png when PELLOMAR_SHOT_DIR
// names a folder; the file's path, or empty when none was written.
QString saveShot(QWidget* window, const QString& name);

}  // namespace testsupport
