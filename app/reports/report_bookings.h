#pragma once
#include "reports/report_frame.h"

namespace app {

// The Booking tab: the bookings whose pickup date lies in the period, by
// type, process, paid status and booking status, with the chips of the
// active filters, quantity and amount totals, and both exports.
class ReportBookingsScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/bookings_report.php");

    ReportBookingsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

// The row readers the table and both exports share.
namespace bookingrows {
// The first of `keys` whose value is not blank, trimmed; "" when none is.
QString pick(const RawJson& row, std::initializer_list<QStringView> keys);
QString clientName(const RawJson& row);
QString mobileNo(const RawJson& row);
// "Bill" for a `billing_required` of yes in any case; "No Bill" otherwise.
QString processType(const RawJson& row);
// "Dry Clean" for "Dryclean"; any other service as it came.
QString displayServiceType(const RawJson& row);
// The base of both file names: the four choices without spaces, the period and the kind
// ("PDF" or "Excel"), cleaned.
QString fileBaseName(const ReportQuery& q, const QString& kind);
}  // namespace bookingrows

}  // namespace app
