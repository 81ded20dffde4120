#pragma once
#include <QWidget>

namespace app {

// The shop's clients as a table, with export.
class ClientTableScreen : public QWidget {
    Q_OBJECT
public:
    ClientTableScreen(QString branchCode, QString loginType, QWidget* parent = nullptr);
};

}  // namespace app
