#pragma once
#include "reports/report_frame.h"

namespace app {

// The Expenses tab: the shop's expense entries of a period, their count and sum.
class ReportDailyExpenseScreen : public ReportFrame {
    Q_OBJECT
public:
    static inline const QString kPath = QStringLiteral("/applications/varorivova/reports/expenses_report.php");

    ReportDailyExpenseScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);

    static const ReportSpec& spec();
};

}  // namespace app
