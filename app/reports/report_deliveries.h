#pragma once
#include "reports/report_frame.h"

namespace app {

// The Delivered tab: the bills whose clothes were handed over in the period,
// with their quantities, amounts and mode of payment, and both exports.
class DeliveredClothesReportScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/reports/delivered_clothes_report.php");

    DeliveredClothesReportScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

// The Pend Delivered tab: each hand-over of clothes left over after a
// delivery, with who received them and which employee gave them out.
class PendingClothesDeliveriesReportScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath =
        QStringLiteral("/applications/revudavedaraz/reports/pending_clothes_deliveries_report.php");

    PendingClothesDeliveriesReportScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

// What the two delivery reports share.
namespace deliveryreports {
inline const QString kServiceType = QStringLiteral("serviceType");
// "Client(C12)" for a row with a code but no name; "N/A" with neither.
QString clientName(const RawJson& row);
// "User(7)" for a row with a user id but no name; "N/A" with neither.
QString employeeName(const RawJson& row);
// A delivered bill's three quantities, each read once as a real number; the
// pending one is Total - Delivered when it is missing or no number.
struct Quantities {
    double total = 0, delivered = 0, pending = 0;
    explicit Quantities(const RawJson& row);
};
}  // namespace deliveryreports

}  // namespace app
