#pragma once
#include "ui/area_frame.h"

namespace app {

// The payments area's top screen: "Bill Payment", "Pay Pending", "Advance
// Payment" and "Daily Expenses". Its back action leaves a new dashboard
// alone on the stack.
class PaymentsPage : public AreaFrame {
    Q_OBJECT
public:
    PaymentsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

private:
    QWidget* buildTab(const QString& label) const;
};

}  // namespace app
