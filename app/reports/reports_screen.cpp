/*
 * Builds the report hub from one static list of labels and glyphs. The constructor turns each
 * entry into a tab with a builder callback, and the callback passes the label to buildTab(), which
 * picks the report screen by comparing text. The label is therefore both the caption and the
 * lookup key. The user's details are moved into the AreaFrame base and read back through context()
 * when a tab is built.
 */
#include "reports/reports_screen.h"

#include "reports/report_advance_amt.h"
#include "reports/report_advance_remains.h"
#include "reports/report_advance_spend.h"
#include "reports/report_bills_paid.h"
#include "reports/report_expenses.h"
#include "reports/report_net_profit.h"
#include "reports/report_pend_paid.h"
#include "reports/report_revenue.h"
#include "reports/report_details.h"
#include "reports/report_gst.h"
#include "reports/report_pending_amt.h"
#include "reports/report_bills_status.h"
#include "reports/report_job_types.h"
#include "reports/report_bookings.h"
#include "reports/report_deliveries.h"
#include "reports/report_employee_history.h"
#include "reports/report_summary.h"

namespace app {

namespace {

// One tab of the hub. The label must match a comparison in buildTab() exactly, including case and
// spaces.
struct HubTab {
    QString label;
    QString icon;  // a glyph
};

// The order here is the order in which tabs are added and in which tabTitles() lists them. A new
// report needs an entry here and a branch in buildTab(); with the entry alone, its tab shows the
// empty page.
const QList<HubTab>& hubTabs() {
    static const QList<HubTab> t{
        {QStringLiteral("Summary"), QStringLiteral("▤")},        {QStringLiteral("Details"), QStringLiteral("ⓘ")},
        {QStringLiteral("Status"), QStringLiteral("▦")},         {QStringLiteral("Job Type"), QStringLiteral("♨")},
        {QStringLiteral("History"), QStringLiteral("↺")},        {QStringLiteral("Delivered"), QStringLiteral("➜")},
        {QStringLiteral("Pend Delivered"), QStringLiteral("⇢")}, {QStringLiteral("Paid Bills"), QStringLiteral("₹")},
        {QStringLiteral("Pendings"), QStringLiteral("⌛")},      {QStringLiteral("Pend Paids"), QStringLiteral("✔")},
        {QStringLiteral("Advance"), QStringLiteral("◈")},        {QStringLiteral("Advance Spend"), QStringLiteral("⇄")},
        {QStringLiteral("Advance Remains"), QStringLiteral("⚖")}, {QStringLiteral("Booking"), QStringLiteral("✆")},
        {QStringLiteral("Expenses"), QStringLiteral("⊘")},       {QStringLiteral("GST"), QStringLiteral("%")},
        {QStringLiteral("Revenue"), QStringLiteral("▮")},        {QStringLiteral("Net Profit"), QStringLiteral("↗")},
    };
    return t;
}

}  // namespace

// Derived from hubTabs() instead of being written out again, so the title at index 0 is "Summary",
// just like the first tab. The list is filled once, on the first call.
const QStringList& ReportsScreen::tabTitles() {
    static const QStringList t = [] {
        QStringList out;
        for (const HubTab& tab : hubTabs()) out << tab.label;
        return out;
    }();
    return t;
}

ReportsScreen::ReportsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Reports"), parent) {
    // The constructor's string arguments have already been moved into the base, so code added here
    // should read context() and not the parameters.
    setObjectName(QStringLiteral("ReportsScreen"));
    setBackAction(Back::LeaveOnlyDashboard);
    QList<Tab> tabs;
    for (const HubTab& t : hubTabs()) {
        const QString label = t.label;
        // The tab receives a callback, not a finished widget, so the frame decides when a report
        // is built. The label is captured by value and does not depend on the loop variable; the
        // captured this means the callback must not be run after the hub is destroyed.
        tabs.append({label, t.icon, [this, label] { return buildTab(label); }});
    }
    setTabs(tabs);
}

// Each call creates a new screen and passes no parent, so whoever receives the pointer has to take
// it over. The order of the tests does not matter, because whole labels are compared: "Advance"
// does not catch "Advance Spend". The user type stays in the context and is not handed to the
// reports.
QWidget* ReportsScreen::buildTab(const QString& label) const {
    // Each tab screen gets the user id, the branch code and the login type;
    // a tab whose report is not built yet shows an empty page.
    const UserContext& c = context();
    if (label == QLatin1String("Summary")) return new ReportSummaryScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Details")) return new ReportDetailsScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Paid Bills")) return new ReportBillsPaidScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("GST")) return new ReportGstScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Pendings")) return new ReportPendingAmtScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Status")) return new ReportBillsStausScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Job Type")) return new ReportJobTypesScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Delivered")) return new DeliveredClothesReportScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Pend Delivered"))
        return new PendingClothesDeliveriesReportScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("History")) return new ReportEmployeeHistoryScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Booking")) return new ReportBookingsScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Pend Paids")) return new ReportPendPaidScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Advance")) return new ReportAdvanceAmtScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Advance Spend")) return new AdvanceSpendReportScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Advance Remains"))
        return new ReportAdvanceRemainsScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Expenses")) return new ReportDailyExpenseScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Revenue")) return new RevenueReportScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Net Profit")) return new ReportNetProfitScreen(c.userId, c.branchCode, c.loginType);
    // Every label now in hubTabs() has a branch above, so only a label that matches none of them
    // ends here, for instance after a caption was renamed in the list alone.
    return emptyPage(label);
}

}  // namespace app
