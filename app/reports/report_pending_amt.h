#pragma once
#include "reports/report_frame.h"

namespace app {

// The "Pendings" tab: the branch's clients who owe money, as the server
// lists them (no dates, no filters), with their count and sum.
class ReportPendingAmtScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/veltraneappapi/reports/pending_amt_report.php");

    ReportPendingAmtScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
