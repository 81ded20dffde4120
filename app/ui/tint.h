#pragma once
#include <QColor>
#include <QImage>

namespace app {

// `colour` with its alpha set to `alpha` (0 to 1).
inline QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}
inline QColor withAlpha(QRgb rgb, double alpha) { return withAlpha(QColor::fromRgba(rgb), alpha); }

// `picture`'s shape (its alpha) filled with `colour`: a multicoloured symbol
// in one colour.
QImage tinted(const QImage& picture, const QColor& colour);

// The white symbol of a packaged icon drawn on a coloured tile (the key on a
// purple square), alone and in `colour`: the tile goes, what is white takes
// the colour, the tile's colour showing through the symbol goes with it.
QImage symbolIn(const QImage& picture, const QColor& colour);

}  // namespace app
