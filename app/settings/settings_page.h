#pragma once
#include "ui/area_frame.h"

namespace app {

// The settings area's top screen: nine tabs, only "Password" and "Personal"
// for an employee (by the user type alone, whatever the access flags). A
// tab's screen lives while its tab is shown, so a tab chosen again loads
// afresh. Its back arrow leaves a new dashboard alone on the stack.
class SettingsPage : public AreaFrame {
    Q_OBJECT
public:
    SettingsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    // The tabs' labels in order, for a user type.
    static QStringList tabLabelsFor(const QString& userType);

private:
    QWidget* buildTab(const QString& label) const;
};

// The settings hub's screen under its other name; the page is the screen.
using SettingsScreen = SettingsPage;

}  // namespace app
