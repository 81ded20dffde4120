#pragma once
#include "reports/report_frame.h"

namespace app {

// The Advance tab: advance payments taken in a period, with their count and total.
class ReportAdvanceAmtScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/advance_amt_report.php");

    ReportAdvanceAmtScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
