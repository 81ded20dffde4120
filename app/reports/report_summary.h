#pragma once
#include "reports/report_frame.h"

namespace app {

// The Summary tab: one row per bill of the period, with quantities,
// amounts, GST, work status and delivery, its totals, and both exports.
class ReportSummaryScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/reports/summary_report.php");

    ReportSummaryScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

// What the bill reports share: the bill-type selector, its icons and colours,
// the status colours, and the prefix of their file names.
namespace billreports {
inline const QString kBillType = QStringLiteral("billType");
ReportChoice billTypeChoice();
// The field's icon of a bill type (select-all for "All" and anything unknown).
QString billTypeIcon(const QString& type);
QColor billTypeColour(const QString& type);
QColor billStatusColour(const QString& status);
// The picked bill type ready for file names, "Report" when there is none.
QString filePrefix(const ReportQuery& q);
}  // namespace billreports

}  // namespace app
