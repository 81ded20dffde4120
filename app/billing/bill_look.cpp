/*
 * Builds the small widgets and icons the bill screens have in common. A kind is mapped to a
 * service icon, the icon is drawn as a pixmap, and the header card places that pixmap beside its
 * title. The widgets hold no state here; callers fill in the changing texts.
 */
#include "billing/bill_look.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/service_icons.h"
#include "ui/tint.h"

namespace app {

// With no default label, compilers can warn when a new kind is not handled.
ServiceIcon serviceIconOf(BillKind kind) {
    switch (kind) {
        case BillKind::DryClean: return ServiceIcon::DryClean;
        case BillKind::Press: return ServiceIcon::Press;
        case BillKind::Washing: return ServiceIcon::Washing;
        case BillKind::Other: break;
    }
    return ServiceIcon::Other;
}

QPixmap billKindIcon(BillKind kind, const QColor& colour, int size) { return serviceIcon(serviceIconOf(kind), colour, size); }

QWidget* billHeaderCard(BillKind kind, QRgb badgeTint, const QString& title, QLabel** subtitle, QWidget* parent) {
    const BillKindInfo& k = BillKinds::of(kind);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("BillCard"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    auto* badge = new QLabel(card);
    badge->setFixedSize(52, 52);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(billKindIcon(kind, QColor::fromRgba(k.accent), 30));
    // The radius is half of 52, which makes the square a circle. HexArgb keeps the alpha in the
    // colour's name; the plain form would drop it and paint a solid badge.
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:26px;").arg(withAlpha(badgeTint, 0.10).name(QColor::HexArgb)));
    row->addWidget(badge);
    auto* col = new QVBoxLayout;
    auto* t = new QLabel(title, card);
    t->setObjectName(QStringLiteral("HeaderTitle"));
    t->setTextFormat(Qt::PlainText);
    QFont f = t->font();
    f.setBold(true);
    f.setPixelSize(18);
    t->setFont(f);
    col->addWidget(t);
    auto* s = new QLabel(card);
    s->setObjectName(QStringLiteral("HeaderSubtitle"));
    s->setTextFormat(Qt::PlainText);
    col->addWidget(s);
    row->addLayout(col, 1);
    // The subtitle starts empty and belongs to the card; pass null if it is not needed.
    if (subtitle) *subtitle = s;
    return card;
}

QLabel* billRequiredHint(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("RequiredHint"));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setProperty("look", "billHint");
    return l;
}

}  // namespace app
