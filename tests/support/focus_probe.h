#pragma once
// Whether a widget shows the keyboard focus mark: pixels of the mark's colour
// in its picture while it has the focus, against while it has not.
#include <QApplication>
#include <QImage>
#include <QWidget>

#include "test_env.h"
#include "ui/focus_mark.h"

namespace testsupport {

// Pixels close to the focus mark's colour in `w`'s picture.
inline int focusMarkPixels(QWidget* w) {
    const QImage img = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor mark = QColor::fromRgba(app::focusmark::kColour);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (qAbs(c.red() - mark.red()) < 40 && qAbs(c.green() - mark.green()) < 40 && qAbs(c.blue() - mark.blue()) < 40)
                ++n;
        }
    return n;
}

// Mark pixels `w` gains when it takes the focus from `elsewhere`.
// The marks are drawn only in the active window, which a loaded machine may have left inactive:
// it is made active first, and each focus change is waited for.
inline int focusMarkGain(QWidget* w, QWidget* elsewhere) {
    if (!showActive(w->window())) return -1;
    elsewhere->setFocus(Qt::TabFocusReason);
    if (!waitUntil([elsewhere] { return elsewhere->hasFocus(); })) return -1;
    pump(20);
    const int without = focusMarkPixels(w);
    w->setFocus(Qt::TabFocusReason);
    if (!waitUntil([w] { return w->hasFocus(); })) return -1;
    pump(20);
    return focusMarkPixels(w) - without;
}

// A ring around the widget: at least its half perimeter in marked pixels.
inline int ringPixels(const QWidget* w) { return w->width() + w->height(); }

}  // namespace testsupport
