/*
 * Builds the billing area page: a bar with a back button, a scrolling grid with a tile for each
 * bill kind, and an advert below it when the user context asks for one. The tiles stand in no
 * layout, so layoutTiles places them once construction has filled the list and again on each
 * resize. A tile pushes its kind's entry screen with the page's user context, and the back button
 * pops. Both look up the Navigator at the click and do nothing when there is none.
 */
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
#include "billing/bill_look.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"

namespace app {

BillingPage::BillingPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : QWidget(parent), ctx_{std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)} {
    setObjectName(QStringLiteral("BillingPage"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BillingBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("BillingBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    back->setProperty("look", "billBarBack");
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) nav->pop();
    });
    back_ = back;
    row->addWidget(back);
    auto* title = new QLabel(QStringLiteral("Billing"), bar);
    title->setObjectName(QStringLiteral("BillingTitle"));
    row->addWidget(title, 1);
    col->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    grid_ = new QWidget(scroll);
    for (BillKind kind : BillKinds::displayOrder()) {
        const BillKindInfo& k = BillKinds::of(kind);
        const QColor accent = QColor::fromRgba(k.accent);
        auto icon = [kind, accent](int side) { return billKindIcon(kind, accent, side); };
        auto* tile = new AnimatedServiceTile(k.tileTitle, icon, accent, [this, kind] {
            if (Navigator* nav = Navigator::of(this)) nav->push(makeBillEntryScreen(kind, ctx_));
        }, AnimatedServiceTile::Look::billing(), grid_);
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

// At width 400 there are 2 columns and the cell is (400 - 32 - 16) / 2 = 176; at 600 there are 4
// and it is (600 - 32 - 48) / 4 = 130. Below 208 the floor of 80 takes over and the right column
// runs past the edge.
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
    // Without a layout, this minimum is what tells the scroll area how tall the content is. Five
    // tiles at width 600 need two rows: 32 + 2 * 130 + 16 = 308.
    grid_->setMinimumHeight(2 * margin + rows * cell + (rows - 1) * gap);
}

}  // namespace app
