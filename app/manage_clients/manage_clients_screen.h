#pragma once
#include "ui/area_frame.h"

namespace app {

// The clients area's top screen: "New Client", "Edit Client" (not for an
// employee) and "All Clients". Its back arrow leaves a new dashboard alone on the stack.
class ManageClientsScreen : public AreaFrame {
    Q_OBJECT
public:
    ManageClientsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

private:
    QWidget* buildTab(const QString& label) const;
};

}  // namespace app
