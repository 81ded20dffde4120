#pragma once
#include "reports/report_frame.h"

namespace app {

// The History tab: the status changes employees made on bookings, bills or
// both in the period, for one employee and one reference when given, and
// both exports.
class ReportEmployeeHistoryScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/employee_history_report.php");

    ReportEmployeeHistoryScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
    // The row's service as the table names it: "Washing", "Dry Clean", "Press",
    // "Other", another text as it came, "Booking" or "-" when there is none.
    static QString serviceLabel(const RawJson& row);
};

}  // namespace app
