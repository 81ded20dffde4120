/*
 * Reads a colour from text and paints a work type as a row with a badge, a name and a chevron. The
 * constructor starts loadIcon without waiting for it, so the tile can be painted before the image
 * is there. Until one arrives, or if the fetch gives none, paintEvent draws the service's icon; a
 * fetched image lands in image_ and a repaint swaps it in.
 */
#include "ui/work_type_tile.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "shell/detached_task.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "ui/remote_image.h"
#include "ui/tint.h"

namespace app {

// ---- Colours and icons -------------------------------------------------------------

namespace WorkTypeLook {

QRgb parseHexColor(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return kDefaultColour;
    t.remove(QLatin1Char('#'));
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) t = t.mid(2);
    // Six digits carry no alpha, so an opaque one is put in front: "#1E88E5" becomes "FF1E88E5".
    if (t.size() == 6) t.prepend(QLatin1String("FF"));
    if (t.size() != 8) return kDefaultColour;
    // Length alone is not enough: "+1234567" also has eight characters, and toUInt could accept
    // its sign.
    for (const QChar c : t)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127) return kDefaultColour;
    return t.toUInt(nullptr, 16);
}

}  // namespace WorkTypeLook

// ---- Tile -------------------------------------------------------------------------

WorkTypeTile::WorkTypeTile(ServiceIcon icon, QRgb colour, const QString& iconAddress, const QString& name, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), colour_(colour) {
    setText(name);
    setObjectName(QStringLiteral("WorkTypeTile"));
    setCursor(Qt::PointingHandCursor);
    focusmark::keepOwnEnter(this);  // the sheet chooses with the main Enter key only
    focusmark::ownMark(this);
    startDetached(loadIcon(iconAddress));
}

// The address is taken by value because the coroutine goes on after the constructor's reference
// may have ended.
QCoro::Task<> WorkTypeTile::loadIcon(QString address) {
    QPointer<WorkTypeTile> self(this);
    const std::optional<QImage> image = co_await RemoteImage::fetch(address, WorkTypeLook::kMaxIconBytes);
    // The tile may be gone by now; a failed fetch leaves image_ null and so keeps the service's
    // icon.
    if (!self || !image) co_return;
    image_ = *image;
    update();
}

// withAlpha replaces the alpha the colour came with, so the badge has the same strength for
// "RRGGBB" and "AARRGGBB".
QColor WorkTypeTile::badgeFill() const { return withAlpha(colour_, 0.12); }
QColor WorkTypeTile::badgeEdge() const { return withAlpha(colour_, 0.55); }

QSize WorkTypeTile::sizeHint() const { return {320, 60}; }

void WorkTypeTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(theme::kCardBorder, 1));
    p.setBrush(underMouse() ? theme::kTileHover : QColor(Qt::white));
    p.drawRoundedRect(card, 12, 12);
    if (hasFocus()) focusmark::paint(p, card, 12);
    const QRectF badge(card.left() + 10, card.center().y() - 20, 40, 40);
    p.setPen(QPen(badgeEdge(), 1));
    p.setBrush(badgeFill());
    p.drawRoundedRect(badge, 10, 10);
    if (!image_.isNull()) {
        const QRectF box(badge.center().x() - 14, badge.center().y() - 14, 28, 28);
        // Scaled to cover the square, then cropped in the middle: a 100 by 50 image becomes 56 by
        // 28, and the crop starts at x = 14.
        const QImage scaled = image_.scaled(28, 28, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QRect crop((scaled.width() - 28) / 2, (scaled.height() - 28) / 2, 28, 28);
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        // The restore below lifts the clip; otherwise the name and the chevron, which lie outside
        // it, would not appear.
        p.save();
        p.setClipPath(clip);
        p.drawImage(box, scaled, crop);
        p.restore();
    } else {
        p.drawPixmap(QPointF(badge.center().x() - 11, badge.center().y() - 11),
                     serviceIcon(icon_, QColor::fromRgba(colour_), 22));
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    // The box starts 62 from the card's left edge and ends 38 before its right edge, clear of the
    // chevron, which starts 30 before it.
    const QRectF textBox(badge.right() + 12, card.top(), card.width() - badge.width() - 60, card.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width())));
    p.setPen(Qt::gray);
    p.drawText(QRectF(card.right() - 30, card.top(), 24, card.height()), Qt::AlignCenter, QStringLiteral("›"));
}

}  // namespace app
