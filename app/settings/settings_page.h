#pragma once
#include "ui/area_frame.h"

namespace app {

// The settings area's top screen: nine tabs, only "Password" and "Personal"
// for an employee. Its back arrow puts a new dashboard in its place.
class SettingsPage : public AreaFrame {
    Q_OBJECT
public:
    SettingsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

private:
    QWidget* buildTab(const QString& label) const;
};

}  // namespace app
