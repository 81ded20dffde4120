/*
 * Draws a fixed set of symbols as vector shapes, so that they scale with the box and take the
 * colour asked for. paint first asks isDrawn, then fits a square into the box and picks the shape
 * by comparing strings. Positions and sizes are fractions of that square's side. pixmap runs the
 * same drawing on a transparent square.
 */
#include "ui/drawn_symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace app::symbols {

// Keep this list in step with the branches of paint: a symbol accepted here without a branch of
// its own there falls to the last one and shows as the crossed box.
bool isDrawn(const QString& symbol) {
    return symbol == kLocation || symbol == kInfo || symbol == kBrokenPicture || symbol == kBin ||
           symbol == kPersonAdd || symbol == kSearch;
}

bool paint(QPainter& p, const QString& symbol, const QRectF& box, const QColor& colour) {
    if (!isDrawn(symbol)) return false;
    // The square takes 82% of the shorter side, centred: a 40 by 20 box gives a side of 16.4, from
    // 11.8 to 28.2 across and 1.8 to 18.2 down.
    const qreal side = qMin(box.width(), box.height()) * 0.82;
    const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Strokes grow with the symbol but stay at least 1.2 wide, which applies below a side of 13.2.
    const qreal pen = qMax(1.2, side / 11);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    if (symbol == kLocation) {
        // A ring with a dot and four ticks.
        const qreal ring = side * 0.3;
        p.drawEllipse(c, ring, ring);
        p.setBrush(colour);
        p.drawEllipse(c, side * 0.08, side * 0.08);
        // Each tick runs from the square's edge to the ring: at side 100 the ring's radius is 30,
        // so a tick is 20 long.
        QPainterPath ticks;
        ticks.moveTo(c.x(), r.top());
        ticks.lineTo(c.x(), c.y() - ring);
        ticks.moveTo(c.x(), c.y() + ring);
        ticks.lineTo(c.x(), r.bottom());
        ticks.moveTo(r.left(), c.y());
        ticks.lineTo(c.x() - ring, c.y());
        ticks.moveTo(c.x() + ring, c.y());
        ticks.lineTo(r.right(), c.y());
        p.setBrush(Qt::NoBrush);
        p.drawPath(ticks);
    } else if (symbol == kInfo) {
        // A circle with an "i": its dot and its stem.
        const qreal radius = side / 2 - pen / 2;
        // Half the pen is taken off the radius because a stroke straddles its line; the outer edge
        // then just touches the square.
        p.drawEllipse(c, radius, radius);
        // Filled without an outline, or the stroke would thicken both parts and close the gap
        // between them: at side 100 the dot spans 23 to 37 down and the stem 43 to 76.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(c.x(), c.y() - side * 0.2), side * 0.07, side * 0.07);
        p.drawRoundedRect(QRectF(c.x() - side * 0.06, c.y() - side * 0.07, side * 0.12, side * 0.33), side * 0.04,
                          side * 0.04);
    } else if (symbol == kBin) {
        // A lid with its handle over a tapering body with two ribs.
        const qreal lidY = r.top() + side * 0.22;
        // At side 100 the lid lies at 22 down, its handle rises to 8, the body runs from 30 to 96
        // and the ribs from 42 to 84.
        p.drawLine(QPointF(r.left() + side * 0.1, lidY), QPointF(r.right() - side * 0.1, lidY));
        QPainterPath handle;
        handle.moveTo(c.x() - side * 0.13, lidY);
        handle.lineTo(c.x() - side * 0.13, r.top() + side * 0.08);
        handle.lineTo(c.x() + side * 0.13, r.top() + side * 0.08);
        handle.lineTo(c.x() + side * 0.13, lidY);
        p.drawPath(handle);
        QPainterPath body;
        body.moveTo(r.left() + side * 0.2, lidY + side * 0.08);
        body.lineTo(r.left() + side * 0.27, r.bottom() - side * 0.04);
        body.lineTo(r.right() - side * 0.27, r.bottom() - side * 0.04);
        body.lineTo(r.right() - side * 0.2, lidY + side * 0.08);
        p.drawPath(body);
        const qreal ribTop = lidY + side * 0.2, ribBottom = r.bottom() - side * 0.16;
        p.drawLine(QPointF(c.x() - side * 0.09, ribTop), QPointF(c.x() - side * 0.09, ribBottom));
        p.drawLine(QPointF(c.x() + side * 0.09, ribTop), QPointF(c.x() + side * 0.09, ribBottom));
    } else if (symbol == kSearch) {
        // A ring with a handle down to the right.
        const qreal ring = side * 0.28;
        const QPointF lens(r.left() + side * 0.4, r.top() + side * 0.4);
        p.drawEllipse(lens, ring, ring);
        p.setPen(QPen(colour, pen * 1.6, Qt::SolidLine, Qt::RoundCap));
        // 0.7071 is the cosine of 45 degrees, so the handle starts on the ring itself: at side 100
        // the ring's radius is 28 and the start lies 19.8 right of and below its centre.
        const qreal out = ring * 0.7071;
        p.drawLine(QPointF(lens.x() + out, lens.y() + out), QPointF(r.right() - side * 0.08, r.bottom() - side * 0.08));
    } else if (symbol == kPersonAdd) {
        // A head and shoulders on the left, a plus on the right.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        const qreal headX = r.left() + side * 0.36;
        p.drawEllipse(QPointF(headX, r.top() + side * 0.3), side * 0.17, side * 0.17);
        QPainterPath shoulders;
        shoulders.moveTo(r.left() + side * 0.02, r.bottom());
        // The curve climbs only three quarters of the way to its control points: at side 100 its
        // top is at 62.5 down, clear of the head, which ends at 47.
        shoulders.cubicTo(QPointF(r.left() + side * 0.02, r.top() + side * 0.5),
                          QPointF(r.left() + side * 0.7, r.top() + side * 0.5), QPointF(r.left() + side * 0.7, r.bottom()));
        shoulders.closeSubpath();
        p.drawPath(shoulders);
        // The pen was switched off for the filled shapes and must be set again for the plus.
        p.setPen(QPen(colour, pen * 1.1, Qt::SolidLine, Qt::RoundCap));
        const QPointF plus(r.right() - side * 0.14, r.top() + side * 0.36);
        const qreal arm = side * 0.13;
        p.drawLine(QPointF(plus.x() - arm, plus.y()), QPointF(plus.x() + arm, plus.y()));
        p.drawLine(QPointF(plus.x(), plus.y() - arm), QPointF(plus.x(), plus.y() + arm));
    } else {
        // A box crossed from corner to corner.
        const QRectF b = r.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        // Inset by half the pen, so that the outline stays inside the square.
        p.drawRoundedRect(b, side * 0.08, side * 0.08);
        p.drawLine(b.topLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomLeft());
    }
    // Gives the caller's painter its pen, brush and hints back; a refused symbol returns before
    // the save, so the two stay paired.
    p.restore();
    return true;
}

QPixmap pixmap(const QString& symbol, const QColor& colour, int side) {
    QPixmap pm(side, side);
    // A new pixmap's contents are undefined until filled; for a symbol that paint refuses, this
    // transparent square is the result.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, symbol, QRectF(0, 0, side, side), colour);
    return pm;
}

}  // namespace app::symbols
