#pragma once
// The one keyboard focus mark of the program, and Enter on a focused button.
#include <QColor>
#include <QRectF>
#include <QString>

#include "shell/theme.h"

class QKeyEvent;
class QPainter;
class QWidget;

namespace app::focusmark {

// Amber: it stands out on the white cards and on the blue gradients alike.
inline const QRgb kColour = theme::kFocusMark.rgba();
inline constexpr qreal kWidth = 2.5;

// Draws the mark as a rounded ring just inside `r`.
void paint(QPainter& p, const QRectF& r, qreal radius);
// Draws the ring the mark is over a control that draws none of its own, in
// `r` (its rect): what a widget lying over a focused control draws in its
// place.
void paintRing(QPainter& p, const QRectF& r);
// A style sheet rule that draws the mark on `selector` while it has the focus
// ("QPushButton", "#SelectionTile").
QString style(const QString& selector);

// `w` decides for itself what Enter and the keypad's Enter do (a screen that
// tells them apart): the frame leaves both keys to it.
void keepOwnEnter(QWidget* w);
bool keepsOwnEnter(const QWidget* w);

// Enter or the keypad's Enter that no widget took, inside `frame`: clicks the
// focused button as Space would. True when it did.
bool activateFocusedButton(QWidget* frame, QKeyEvent* e);
// Starts following key presses for activateFocusedButton, and the focus for
// the mark (a frame calls it once): every control that has the keyboard focus
// shows the mark, drawn over it by one ring that follows the focus, unless it
// draws the mark itself (ownMark). A scroll area whose page holds a control
// that takes the focus by Tab is no Tab stop of its own: Tab goes to its
// controls, and the area scrolls to each (followFocus).
void watchKeys();

// `w` draws the mark itself while it has the focus (a tile, a painted
// button): the ring leaves it alone.
void ownMark(QWidget* w);
bool drawsOwnMark(const QWidget* w);

// Moves the focus to the next (or previous) Tab stop inside `box`, round to
// its first (last) one after its last (first): Tab never leaves a drawer or a
// dialog laid over the screen. Always true: the key is taken.
bool moveFocusWithin(QWidget* box, bool next);

// Scrolls every scroll area to whatever inside it takes the keyboard focus
// (a table: to its current row), however the focus got there (Tab, Shift+Tab,
// Enter moving on, a screen's own focus request), but not on a click. Started
// once for the whole program, by watchKeys; tests of screens without the
// program's frame start it alone.
void followFocus();

}  // namespace app::focusmark
