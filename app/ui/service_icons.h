#pragma once
// The icons of the four services (dry clean, press, washing, other), drawn
// with paths: the bill screens' kinds and the work-type tiles show them.
#include <QColor>
#include <QPixmap>

namespace app {

enum class ServiceIcon { DryClean, Press, Washing, Other };

// The service's icon, drawn in `colour` on a transparent square of `size` pixels.
QPixmap serviceIcon(ServiceIcon kind, const QColor& colour, int size);

}  // namespace app
