#pragma once
#include "reports/report_frame.h"

namespace app {

// The Advance Remains tab: clients' unspent advances now, narrowed and
// sorted by the server, with their count and total.
class ReportAdvanceRemainsScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/advance_remain_report.php");

    ReportAdvanceRemainsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
