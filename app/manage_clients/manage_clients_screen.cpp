#include "manage_clients/manage_clients_screen.h"

#include "manage_clients/client_table_screen.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/new_client_screen.h"

namespace app {

ManageClientsScreen::ManageClientsScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Manage Clients"), parent) {
    setObjectName(QStringLiteral("ManageClientsScreen"));
    setBackAction(Back::ReplaceWithDashboard);
    QStringList labels{QStringLiteral("New Client")};
    if (!context().isEmployee()) labels << QStringLiteral("Edit Client");  // by the user type alone
    labels << QStringLiteral("All Clients");
    QList<Tab> tabs;
    for (const QString& label : labels) tabs.append({label, QString(), [this, label] { return buildTab(label); }});
    setTabs(tabs);
}

// The tab screens: "New Client" and "Edit Client" take the user id, branch
// code and login type; "All Clients" the branch code and login type.
QWidget* ManageClientsScreen::buildTab(const QString& label) const {
    const UserContext& c = context();
    if (label == QLatin1String("New Client")) return new NewClientScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Edit Client")) return new EditClientScreen(c.userId, c.branchCode, c.loginType);
    return new ClientTableScreen(c.branchCode, c.loginType);
}

}  // namespace app
