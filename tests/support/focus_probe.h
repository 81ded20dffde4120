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
inline int focusMarkGain(QWidget* w, QWidget* elsewhere) {
    elsewhere->setFocus(Qt::TabFocusReason);
    pump(20);
    const int without = focusMarkPixels(w);
    w->setFocus(Qt::TabFocusReason);
    pump(20);
    if (!w->hasFocus()) return -1;
    return focusMarkPixels(w) - without;
}

// A ring around the widget: at least its half perimeter in marked pixels.
inline int ringPixels(const QWidget* w) { return w->width() + w->height(); }

}  // namespace testsupport
