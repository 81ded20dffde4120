#include "ui/gradient_bar.h"

#include <QLinearGradient>
#include <QPainter>

namespace app {

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x11518A));
    g.setColorAt(1, QColor(0x00BFA6));
    p.fillRect(rect(), g);
}

}  // namespace app
