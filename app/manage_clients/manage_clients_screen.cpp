#include "manage_clients/manage_clients_screen.h"

#include "ui/drawn_symbols.h"

#include "manage_clients/client_table_screen.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/new_client_screen.h"
#include "ui/pill_tab_bar.h"

namespace app {

ManageClientsScreen::ManageClientsScreen(QString userId, QString branchCode, QString loginType, QString userType,
                                         QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Manage Clients"), parent) {
    setObjectName(QStringLiteral("ManageClientsScreen"));
    setBackAction(Back::LeaveOnlyDashboard);
    // Person with a plus, pencil, list; "Edit Client" is left out for an employee (by the user type alone).
    QList<QPair<QString, QString>> shown{{QStringLiteral("New Client"), symbols::kPersonAdd}};
    if (!context().isEmployee()) shown.append({QStringLiteral("Edit Client"), QStringLiteral("✎")});
    shown.append({QStringLiteral("All Clients"), QStringLiteral("☰")});
    QList<Tab> tabs;
    for (const auto& [label, icon] : shown)
        tabs.append({label, icon, [this, label = label] { return buildTab(label); }});
    setTabs(tabs);
    // 56 high at the text scale, held between 1 and 1.25; the app bar's tab area 18 higher.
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
