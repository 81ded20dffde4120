#pragma once
#include <QColor>

namespace app {

// `colour` with its alpha set to `alpha` (0 to 1).
inline QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}
inline QColor withAlpha(QRgb rgb, double alpha) { return withAlpha(QColor::fromRgba(rgb), alpha); }

}  // namespace app
