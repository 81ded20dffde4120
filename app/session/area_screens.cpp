#include "session/area_screens.h"

#include "shell/routes.h"
#include "shell/theme.h"

namespace app {

const QList<AreaEntry>& dashboardAreas() {
    static const QList<AreaEntry> areas{
        {Area::ManageClients, QStringLiteral("Manage Clients"), QStringLiteral("can_manage_clients"),
         QStringLiteral("assets/icons/clients.png"), theme::kBlue},
        {Area::Billing, QStringLiteral("Billing"), QStringLiteral("can_billing"), QStringLiteral("assets/icons/billing.png"),
         theme::kSuccess},
        {Area::Search, QStringLiteral("Search"), QStringLiteral("can_search"), QStringLiteral("assets/icons/search.png"),
         theme::kAmber},
        {Area::Payments, QStringLiteral("Payments"), QStringLiteral("can_payments"),
         QStringLiteral("assets/icons/payments.png"), theme::kRed},
        {Area::Reports, QStringLiteral("Reports"), QStringLiteral("can_reports"), QStringLiteral("assets/icons/reports.png"),
         theme::kPurple},
        {Area::Settings, QStringLiteral("Settings"), QStringLiteral("can_settings"),
         QStringLiteral("assets/icons/settings.png"), theme::kIndigo},
    };
    return areas;
}

const AreaEntry& areaEntry(Area area) {
    for (const AreaEntry& e : dashboardAreas())
        if (e.area == area) return e;
    return dashboardAreas().first();
}

QWidget* makeAreaScreen(Area area, const UserContext& c) {
    switch (area) {
        case Area::ManageClients: return makeManageClients(c);
        case Area::Search: return makeSearch(c);
        case Area::Payments: return makePayments(c);
        case Area::Reports: return makeReports(c);
        case Area::Settings: return makeSettings(c);
        case Area::Billing: return makeBillingPage(c);
    }
    return nullptr;
}

}  // namespace app
