#pragma once
#include "reports/report_frame.h"

namespace app {

// The Net Profit tab: the server's income, expenses and net profit of a
// period in one row, and a summary of revenue, expense and profit.
class ReportNetProfitScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/net_profit_report.php");

    ReportNetProfitScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
