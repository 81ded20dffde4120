#pragma once
#include "reports/report_frame.h"

namespace app {

// The Revenue tab: the server's six daily revenue figures of a period and
// its totals of them.
class RevenueReportScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/reports/revenue_report.php");

    RevenueReportScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
