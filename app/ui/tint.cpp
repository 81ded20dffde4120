/*
 * Recolours a converted copy of a picture pixel by pixel, leaving the source as it was: tinted
 * takes the shape from the alpha alone, symbolIn from how white each pixel is.
 */
#include "ui/tint.h"

#include <algorithm>

namespace app {

QImage tinted(const QImage& picture, const QColor& colour) {
    // This format stores each pixel as one QRgb with colour not premultiplied, which the cast
    // below relies on.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(line[x]) * colour.alpha() / 255);
    }
    return out;
}

QImage symbolIn(const QImage& picture, const QColor& colour) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = line[x];
            const int low = std::min({qRed(px), qGreen(px), qBlue(px)});
            // White has all three channels high; a coloured tile has one low (under 0.35).
            const double whiteness = low / 255.0;
            // A ramp from 0 at whiteness 0.55 to 1 at 0.9 keeps edges smooth: a lowest channel of
            // 185 gives about 0.5, so an opaque pixel ends near alpha 128.
            const double alpha = std::clamp((whiteness - 0.55) / 0.35, 0.0, 1.0) * qAlpha(px) * colour.alphaF();
            line[x] = qRgba(colour.red(), colour.green(), colour.blue(), qRound(alpha));
        }
    }
    return out;
}

}  // namespace app
