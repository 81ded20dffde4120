#pragma once
#include <QWidget>

namespace app {

// The form that adds a client.
class NewClientScreen : public QWidget {
    Q_OBJECT
public:
    NewClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);
};

}  // namespace app
