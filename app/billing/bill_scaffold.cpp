/*
 * Lays out the frame of a bill screen as one column: a gradient bar at the top and, once setBody
 * is called, the screen's own body filling the rest. The constructor builds the bar at once, so
 * the body can be created afterwards as a child of the scaffold. The login values are kept in
 * ctx_, which both the back arrow and the kind switches pass on to the screen they open.
 */
#include "billing/bill_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/bill_entry_screen.h"
#include "billing/bill_look.h"
#include "ui/gradient_bar.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "shell/theme.h"

namespace app {

// Builds the frame through the other constructor first, then places the body, because setBody adds
// to the column layout that the other constructor makes.
BillScaffold::BillScaffold(QWidget* body, QString title, QString userId, QString branchCode, QString loginType,
                           QString userType, QWidget* parent)
    : BillScaffold(std::move(title), std::move(userId), std::move(branchCode), std::move(loginType),
                   std::move(userType), parent) {
    setBody(body);
}

BillScaffold::BillScaffold(QString title, QString userId, QString branchCode, QString loginType, QString userType,
                           QWidget* parent)
    : QWidget(parent), ctx_{std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)} {
    setObjectName(QStringLiteral("BillScaffold"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new GradientBar(this);
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 8, 0);
    back_ = new QToolButton(bar);
    back_->setObjectName(QStringLiteral("BillBack"));
    back_->setText(QStringLiteral("←"));
    back_->setToolTip(QStringLiteral("Back"));
    back_->setAutoRaise(true);
    back_->setProperty("look", "billBarBack");
    // Leaves billing: a new dashboard alone, the bill's screens and the dashboard below them gone.
    connect(back_, &QToolButton::clicked, this, [this] { leaveForNewDashboard(this, ctx_); });
    row->addWidget(back_);
    auto* t = new QLabel(title, bar);
    t->setObjectName(QStringLiteral("BillTitle"));
    t->setTextFormat(Qt::PlainText);
    row->addWidget(t, 1);
    for (BillKind kind : BillKinds::displayOrder()) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QStringLiteral("BillSwitch_") + BillKinds::of(kind).iconName);
        b->setToolTip(BillKinds::of(kind).title);
        b->setIcon(QIcon(billKindIcon(kind, theme::kWhite70, 24)));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setProperty("look", "billSwitch");
        // kind is captured by value, as the loop variable is gone by the time of a click. The
        // navigator is looked up at the click, since the scaffold may not be inside one yet while
        // it is being built.
        connect(b, &QToolButton::clicked, this, [this, kind] {
            if (Navigator* nav = Navigator::of(this)) nav->push(makeBillEntryScreen(kind, ctx_));
        });
        row->addWidget(b);
        switches_.append({kind, b});
    }
    col->addWidget(bar);
}

// Needs a non-null body. A body with another parent, or none, is taken over by the scaffold;
// stretch 1 gives it all the height below the bar.
void BillScaffold::setBody(QWidget* body) {
    body_ = body;
    if (body_->parentWidget() != this) body_->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
}

QToolButton* BillScaffold::kindSwitch(BillKind kind) const {
    for (const auto& [k, b] : switches_)
        if (k == kind) return b;
    return nullptr;
}

}  // namespace app
