#pragma once
#include "reports/report_frame.h"

namespace app {

// The Status tab: one row per bill of the period narrowed by bill type and
// work status, with quantities, amounts, GST parts and the status as the
// server wrote it, its totals, and both exports. (The class name is spelt
// as the rest of the system knows it.)
class ReportBillsStausScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/reports/bill_status_report.php");
    static inline const QString kBillStatus = QStringLiteral("billStatus");

    ReportBillsStausScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
    // The colour of a work status as received: the four known statuses in
    // any case around blanks; anything else the table's black.
    static QColor statusColour(const QString& status);
};

}  // namespace app
