/*
 * Builds the payments area as one framed page of tabs, each known by its label. The constructor
 * hands the frame a label, an icon and a builder for every tab; a builder calls buildTab() with
 * its own label, which picks the widget to create. The label is therefore both the caption and the
 * key.
 */
#include "payments/payments_page.h"

#include <QShortcut>

#include "payments/bill_payment_tab.h"
#include "payments/client_payment_tab.h"
#include "payments/daily_expense_tab.h"

namespace app {

PaymentsPage::PaymentsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Payments"), parent) {
    setObjectName(QStringLiteral("PaymentsPage"));
    setBackAction(Back::LeaveOnlyDashboard);
    const std::pair<QString, QString> tabs[] = {
        {QStringLiteral("Bill Payment"), QStringLiteral("🧾")},
        {QStringLiteral("Pay Pending"), QStringLiteral("☑")},
        {QStringLiteral("Advance Payment"), QStringLiteral("🐷")},
        {QStringLiteral("Daily Expenses"), QStringLiteral("💸")},
    };
    QList<Tab> list;
    // Each builder keeps its own copy of the label, as the array ends with the constructor and a
    // reference into it would dangle.
    for (const auto& [label, icon] : tabs) list.append({label, icon, [this, label = label] { return buildTab(label); }});
    setTabs(list);
    // The system back request: a fresh dashboard alone, as the back arrow.
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    // Alt+Left acts only while the focus is in this page or one of its children.
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, &AreaFrame::goBack);
}

// The tabs take the user id, branch code and login type (not the user type).
QWidget* PaymentsPage::buildTab(const QString& label) const {
    const UserContext& c = context();
    // These texts must equal the constructor's labels exactly; a label changed in one place only
    // ends at emptyPage().
    if (label == QLatin1String("Bill Payment")) return new BillPaymentTab(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Pay Pending")) return new PayPendingTab(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Advance Payment")) return new AdvaceAmountTab(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Daily Expenses")) return new DailyExpenseTab(c.userId, c.branchCode, c.loginType);
    return emptyPage(label);
}

}  // namespace app
