#include "manage_clients/client_table_screen.h"

namespace app {

ClientTableScreen::ClientTableScreen(QString branchCode, QString loginType, QWidget* parent) : QWidget(parent) {
    Q_UNUSED(branchCode);
    Q_UNUSED(loginType);
}

}  // namespace app
