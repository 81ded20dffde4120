#pragma once
#include "reports/report_frame.h"

namespace app {

// The "Paid Bills" tab: payments taken against bills between two paid
// dates, narrowed by bill type, mode of payment and eight text filters,
// loaded 50 at a time as the rows are scrolled to their end. Its exports
// fetch every page again, 500 at a time.
class ReportBillsPaidScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/veltraneappapi/reports/bill_paid_report.php");
    static inline const QString kBillMop = QStringLiteral("billMOP");

    ReportBillsPaidScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
