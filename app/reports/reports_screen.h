#pragma once
#include "ui/area_frame.h"

namespace app {

// The report hub: the app bar "Reports" and eighteen report tabs, each given
// the user id, branch code and login type. Its back arrow leaves a new
// dashboard alone on the stack.
class ReportsScreen : public AreaFrame {
    Q_OBJECT
public:
    ReportsScreen(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent = nullptr);

    static const QStringList& tabTitles();

private:
    QWidget* buildTab(const QString& label) const;
};

}  // namespace app
