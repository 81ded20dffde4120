/*
 * Ties the dashboard areas to their titles, permission keys, icons and colours, and builds the
 * widget for a chosen one. One table, made on first use and kept for the whole run, serves both
 * the listing and the lookup by area, while a separate switch creates the screens. A new area
 * therefore needs a row in the table and a case in the switch. The permission keys must also stand
 * in EmployeeAccess::keys(), because a key missing there is not read from the server's answer and
 * counts as denied.
 */
#include "menus/area_screens.h"

#include "billing/billing_page.h"
#include "manage_clients/manage_clients_screen.h"
#include "payments/payments_page.h"
#include "reports/reports_screen.h"
#include "search/search_screen.h"
#include "settings/settings_page.h"

namespace app {

const QList<AreaEntry>& dashboardAreas() {
    static const QList<AreaEntry> areas{
        {Area::ManageClients, QStringLiteral("Manage Clients"), QStringLiteral("can_manage_clients"),
         QStringLiteral("assets/icons/clients.png"), QColor(0x2196F3)},
        {Area::Billing, QStringLiteral("Billing"), QStringLiteral("can_billing"), QStringLiteral("assets/icons/billing.png"),
         QColor(0x4CAF50)},
        {Area::Search, QStringLiteral("Search"), QStringLiteral("can_search"), QStringLiteral("assets/icons/search.png"),
         QColor(0xFF9800)},
        {Area::Payments, QStringLiteral("Payments"), QStringLiteral("can_payments"),
         QStringLiteral("assets/icons/payments.png"), QColor(0xF44336)},
        {Area::Reports, QStringLiteral("Reports"), QStringLiteral("can_reports"), QStringLiteral("assets/icons/reports.png"),
         QColor(0x9C27B0)},
        {Area::Settings, QStringLiteral("Settings"), QStringLiteral("can_settings"),
         QStringLiteral("assets/icons/settings.png"), QColor(0x3F51B5)},
    };
    return areas;
}

const AreaEntry& areaEntry(Area area) {
    for (const AreaEntry& e : dashboardAreas())
        if (e.area == area) return e;
    // An area without a row falls back to the first one, Manage Clients, so the returned reference
    // is valid for any argument.
    return dashboardAreas().first();
}

// Makes a new screen on each call and gives it no parent, so the caller has to place it under one
// or delete it.
QWidget* makeAreaScreen(Area area, const UserContext& c) {
    switch (area) {
        case Area::ManageClients: return new ManageClientsScreen(c.userId, c.branchCode, c.loginType, c.userType);
        case Area::Search: return new SearchScreen(c.userId, c.branchCode, c.loginType, c.userType);
        case Area::Payments: return new PaymentsPage(c.userId, c.branchCode, c.loginType, c.userType);
        case Area::Reports: return new ReportsScreen(c.userId, c.branchCode, c.loginType, c.userType);
        case Area::Settings: return new SettingsPage(c.userId, c.branchCode, c.loginType, c.userType);
        case Area::Billing: return new BillingPage(c.userId, c.branchCode, c.loginType, c.userType);
    }
    return nullptr;
}

}  // namespace app
