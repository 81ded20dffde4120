#include "reports/reports_screen.h"

namespace app {

const QStringList& ReportsScreen::tabTitles() {
    static const QStringList t{
        QStringLiteral("Summary"),       QStringLiteral("Details"),         QStringLiteral("Status"),
        QStringLiteral("Job Type"),      QStringLiteral("History"),         QStringLiteral("Delivered"),
        QStringLiteral("Pend Delivered"), QStringLiteral("Paid Bills"),     QStringLiteral("Pendings"),
        QStringLiteral("Pend Paids"),    QStringLiteral("Advance"),         QStringLiteral("Advance Spend"),
        QStringLiteral("Advance Remains"), QStringLiteral("Booking"),       QStringLiteral("Expenses"),
        QStringLiteral("GST"),           QStringLiteral("Revenue"),         QStringLiteral("Net Profit"),
    };
    return t;
}

ReportsScreen::ReportsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Reports"), parent) {
    setObjectName(QStringLiteral("ReportsScreen"));
    setBackAction(Back::ReplaceWithDashboard);
    QList<Tab> tabs;
    for (const QString& label : tabTitles()) tabs.append({label, QString(), [this, label] { return buildTab(label); }});
    setTabs(tabs);
}

QWidget* ReportsScreen::buildTab(const QString& label) const { return emptyPage(label); }

}  // namespace app
