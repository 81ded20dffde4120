#include "manage_clients/new_client_screen.h"

namespace app {

NewClientScreen::NewClientScreen(QString userId, QString branchCode, QString loginType, QWidget* parent) : QWidget(parent) {
    Q_UNUSED(userId);
    Q_UNUSED(branchCode);
    Q_UNUSED(loginType);
}

}  // namespace app
