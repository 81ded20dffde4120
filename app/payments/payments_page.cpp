#include "payments/payments_page.h"

namespace app {

PaymentsPage::PaymentsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Payments"), parent) {
    setObjectName(QStringLiteral("PaymentsPage"));
    setBackAction(Back::LeaveOnlyDashboard);
    QList<Tab> tabs;
    for (const QString& label : {QStringLiteral("Bill Payment"), QStringLiteral("Pay Pending"),
                                 QStringLiteral("Advance Payment"), QStringLiteral("Daily Expenses")})
        tabs.append({label, QString(), [this, label] { return buildTab(label); }});
    setTabs(tabs);
}

// The tabs take the user id, branch code and login type (not the user type).
QWidget* PaymentsPage::buildTab(const QString& label) const { return emptyPage(label); }

}  // namespace app
