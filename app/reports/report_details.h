#pragma once
#include "reports/report_frame.h"

namespace app {

// The Details tab: one row per cloth line of the period's bills, with its
// quantity, rate and amount, the totals, and both exports.
class ReportDetailsScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/revudavedaraz/reports/detail_report.php");

    ReportDetailsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
    // The bill type as the server takes it: one of the four types in any
    // letter case, "All" for anything else.
    static QString billTypeToApi(const QString& type);
};

}  // namespace app
