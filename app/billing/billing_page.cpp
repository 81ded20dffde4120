#include "billing/billing_page.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "billing/bill_entry_screen.h"
#include "billing/bill_widgets.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"
#include "ui/focus_mark.h"

namespace app {

namespace billing_page {

namespace {
int gPulseMs = 150;
}

void AnimatedServiceTile::setPulseMsForTesting(int ms) { gPulseMs = ms; }

AnimatedServiceTile::AnimatedServiceTile(const QString& title, BillKind icon, QRgb colour, std::function<void()> onTap,
                                         QWidget* parent)
    : QAbstractButton(parent), icon_(icon), colour_(colour), onTap_(std::move(onTap)),
      controller_(new QVariantAnimation(this)) {
    setText(title);
    setObjectName(QStringLiteral("ServiceTile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    controller_->setStartValue(1.0);
    controller_->setEndValue(1.06);
    controller_->setEasingCurve(QEasingCurve::OutCubic);
    connect(controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        scale_ = v.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &AnimatedServiceTile::_onTap);
}

void AnimatedServiceTile::_onTap() {
    // Grow, shrink back, then open the screen if the tile is still shown.
    controller_->stop();
    controller_->setDuration(gPulseMs);
    controller_->setDirection(QAbstractAnimation::Forward);
    controller_->start();
    QPointer<AnimatedServiceTile> self(this);
    QTimer::singleShot(gPulseMs, this, [this] {
        controller_->setDirection(QAbstractAnimation::Backward);
        controller_->start();
    });
    QTimer::singleShot(2 * gPulseMs, this, [this] {
        if (isVisible() && onTap_) onTap_();
    });
}

void AnimatedServiceTile::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void AnimatedServiceTile::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void AnimatedServiceTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(8, 4, -8, -12);
    p.translate(r.center());
    p.scale(scale_, scale_);
    p.translate(-r.center());
    if (hovered_) {
        QColor shadow = withAlpha(colour_, 0.25);
        for (int i = 4; i > 0; --i) {
            shadow.setAlphaF(0.25 / i);
            p.setPen(Qt::NoPen);
            p.setBrush(shadow);
            p.drawRoundedRect(r.translated(0, 6).adjusted(-i, -i, i, i), 20 + i, 20 + i);
        }
    }
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, withAlpha(colour_, 0.20));
    g.setColorAt(1, withAlpha(colour_, 0.06));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 20, 20);
    p.setBrush(g);
    p.drawRoundedRect(r, 20, 20);
    if (hasFocus()) focusmark::paint(p, r, 20);
    const double circle = qMin(96.0, r.height() * 0.55);
    const QRectF c(r.center().x() - circle / 2, r.top() + r.height() * 0.14, circle, circle);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(colour_, 0.10));
    p.drawEllipse(c);
    const int iconSize = int(qMin(54.0, circle * 0.6));
    p.drawPixmap(QPointF(c.center().x() - iconSize / 2.0, c.center().y() - iconSize / 2.0),
                 billKindIcon(icon_, QColor::fromRgba(colour_), iconSize));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(hovered_ ? 18 : 16);
    const QRectF textBox(r.left() + 6, c.bottom() + 6, r.width() - 12, r.bottom() - c.bottom() - 8);
    const int w = QFontMetrics(f).horizontalAdvance(text());
    if (w > textBox.width()) f.setPixelSize(qMax(8, int(f.pixelSize() * textBox.width() / w)));  // shrink, never grow
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 222));
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, text());
}

}  // namespace billing_page

BillingPage::BillingPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent), ctx_{std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)} {
    setObjectName(QStringLiteral("BillingPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BillingBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#BillingBar{background:#11518A;}"));
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("BillingBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    back->setStyleSheet(QStringLiteral("QToolButton{color:white;font-size:22px;border:2px solid transparent;border-radius:8px;}") +
                        focusmark::style(QStringLiteral("QToolButton")));
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    back_ = back;
    row->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Billing"), bar);
    title->setStyleSheet(QStringLiteral("color:white;font-size:24px;"));
    row->addWidget(title, 1);
    col->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    focusmark::followFocus(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    grid_ = new QWidget(scroll);
    for (BillKind kind : BillKinds::displayOrder()) {
        const BillKindInfo& k = BillKinds::of(kind);
        auto* tile = new billing_page::AnimatedServiceTile(k.tileTitle, kind, k.accent, [this, kind] {
            if (Navigator* nav = Navigator::of(this)) nav->push(makeBillEntryScreen(kind, ctx_));
        }, grid_);
        tile->setObjectName(QStringLiteral("ServiceTile_") + k.folder);
        tiles_ << tile;
    }
    scroll->setWidget(grid_);
    col->addWidget(scroll, 1);
    if (ctx_.showsAdvert()) {
        advert_ = new QuenbysBannerAd(this);
        col->addWidget(advert_, 0, Qt::AlignHCenter);
        col->addSpacing(8);
    }
    layoutTiles();
}

void BillingPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutTiles();
}

void BillingPage::layoutTiles() {
    const int margin = 16, gap = 16;
    const int available = width();
    columns_ = available >= 600 ? 4 : 2;
    const int cell = qMax(80, (available - 2 * margin - gap * (columns_ - 1)) / columns_);
    for (int i = 0; i < tiles_.size(); ++i) {
        const int r = i / columns_, c = i % columns_;
        tiles_[i]->setGeometry(margin + c * (cell + gap), margin + r * (cell + gap), cell, cell);
    }
    const int rows = (int(tiles_.size()) + columns_ - 1) / columns_;
    grid_->setMinimumHeight(2 * margin + rows * cell + (rows - 1) * gap);
}

}  // namespace app
