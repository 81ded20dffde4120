#pragma once
#include "reports/report_frame.h"

namespace app {

// The Pend Paids tab: payments of pending dues in a period for one mode of
// payment or all, their count and sum.
class ReportPendPaidScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/veltraneappapi/reports/pend_paid_report.php");

    ReportPendPaidScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
