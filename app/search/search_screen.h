#pragma once
#include "ui/area_frame.h"

namespace app {

// The search hub: "All Bills", "Bill wise", "Mob No. wise", "Date wise" and
// "Bookings", each given all four values. Its back arrow leaves a new
// dashboard alone on the stack.
class SearchScreen : public AreaFrame {
    Q_OBJECT
public:
    SearchScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

private:
    QWidget* buildTab(const QString& label) const;
};

}  // namespace app
