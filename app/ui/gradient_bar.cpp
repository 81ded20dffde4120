/*
 * Paints the whole widget with a two-colour diagonal gradient, worked out from the current size at
 * each paint.
 */
#include "ui/gradient_bar.h"
#include "shell/theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace app {

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, theme::kPrimary);
    g.setColorAt(1, theme::kAccent);
    p.fillRect(rect(), g);
}

}  // namespace app
