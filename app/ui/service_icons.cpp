/*
 * Paints the service icons as vector shapes and keeps the finished pixmaps for reuse. serviceIcon
 * builds a key from everything that changes the picture and calls drawServiceIcon only when the
 * key is new. The cache is a static map without a lock and holds QPixmaps, so calls belong on the
 * GUI thread. It starts empty for each application object and is cleared when that object is
 * destroyed.
 */
#include "ui/service_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <map>
#include <tuple>

namespace app {

namespace {

QPixmap drawServiceIcon(ServiceIcon kind, const QColor& colour, int size, qreal dpr) {
    // The pixmap holds device pixels, while its ratio keeps the painter in logical units: size 22
    // at ratio 2 gives 44 by 44 pixels, still painted as 22 by 22.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined content, so the background must be cleared before shapes are
    // drawn over it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);  // drawn on a 24-unit grid
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath path;
    switch (kind) {
        case ServiceIcon::DryClean: {  // a shirt on a hanger
            p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The hook is an open curve to be stroked; with a brush set, drawPath would fill it as
            // well.
            p.setBrush(Qt::NoBrush);
            QPainterPath hook;
            hook.moveTo(10.5, 4.5);
            hook.cubicTo(10.5, 2.5, 13.5, 2.5, 13.5, 4.5);
            hook.cubicTo(13.5, 5.8, 12, 6, 12, 7.5);
            p.drawPath(hook);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            path.moveTo(12, 7.5);
            path.lineTo(20, 11);
            path.lineTo(18.5, 13.5);
            path.lineTo(17, 12.8);
            path.lineTo(17, 21);
            path.lineTo(7, 21);
            path.lineTo(7, 12.8);
            path.lineTo(5.5, 13.5);
            path.lineTo(4, 11);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case ServiceIcon::Press: {  // an iron
            path.moveTo(2, 18);
            path.lineTo(22, 18);
            path.lineTo(22, 13);
            path.cubicTo(22, 10, 20, 9, 17, 9);
            path.lineTo(8, 9);
            path.cubicTo(4.5, 9, 2, 13, 2, 18);
            path.closeSubpath();
            path.addRoundedRect(QRectF(9, 4.5, 11, 2.2), 1.1, 1.1);
            path.addRect(QRectF(17.5, 5.5, 2, 4));
            p.drawPath(path);
            break;
        }
        case ServiceIcon::Washing: {  // a washing machine
            path.addRoundedRect(QRectF(4, 2, 16, 20), 2.5, 2.5);
            // Subtracting cuts real holes, so whatever lies behind the icon shows through the door
            // and the two knobs. The disc of radius 3 drawn afterwards leaves a clear ring out to
            // radius 5.
            QPainterPath hole;
            hole.addEllipse(QPointF(12, 13.5), 5, 5);
            hole.addEllipse(QRectF(6, 4, 2, 2));
            hole.addEllipse(QRectF(9, 4, 2, 2));
            p.drawPath(path.subtracted(hole));
            p.drawEllipse(QPointF(12, 13.5), 3, 3);
            break;
        }
        case ServiceIcon::Other: {  // a gear
            const QPointF c(12, 12);
            for (int i = 0; i < 8; ++i) {
                // Each tooth starts from the saved transform; without the restore the moves and
                // turns would add up. A tooth spans 6.5 to 10.5 units from the centre and so
                // overlaps the body of radius 7.5.
                p.save();
                p.translate(c);
                p.rotate(i * 45.0);
                p.drawRoundedRect(QRectF(-1.8, -10.5, 3.6, 4), 0.8, 0.8);
                p.restore();
            }
            path.addEllipse(c, 7.5, 7.5);
            QPainterPath hole;
            hole.addEllipse(c, 3, 3);
            p.drawPath(path.subtracted(hole));
            break;
        }
    }
    return pm;
}

}  // namespace

// Drawn once per kind, colour, size and pixel ratio: every bill screen's bar
// shows the four kinds' icons, and the program asks for a few sizes only.
QPixmap serviceIcon(ServiceIcon kind, const QColor& colour, int size) {
    // Without an application object there is no pixel ratio to ask for and no signal to clear the
    // cache, so the icon is drawn uncached.
    if (!qApp) return drawServiceIcon(kind, colour, size, 1.0);
    const qreal dpr = qApp->devicePixelRatio();
    // Emptied with the application: no pixmap outlives it.
    static std::map<std::tuple<int, quint64, int, qreal>, QPixmap> drawn;
    // The map is empty only just before an entry goes in, so each application object gets one
    // connection.
    if (drawn.empty()) QObject::connect(qApp, &QObject::destroyed, [] { drawn.clear(); });
    // The colour counts with its alpha, so two shades that differ only in opacity get separate
    // entries.
    const auto key = std::make_tuple(int(kind), quint64(colour.rgba64()), size, dpr);
    auto at = drawn.find(key);
    if (at == drawn.end()) at = drawn.emplace(key, drawServiceIcon(kind, colour, size, dpr)).first;
    return at->second;
}

}  // namespace app
