#pragma once
#include <QWidget>

namespace app {

// Finds a client by number and edits its details.
class EditClientScreen : public QWidget {
    Q_OBJECT
public:
    EditClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent = nullptr);
};

}  // namespace app
