#pragma once
#include "reports/report_frame.h"

namespace app {

// The Advance Spend tab: money spent out of clients' advances in a period,
// by service type and six text filters, with its count and total.
class AdvanceSpendReportScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/advance_spend_report.php");

    AdvanceSpendReportScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
