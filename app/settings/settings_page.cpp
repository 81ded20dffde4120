#include "settings/settings_page.h"

namespace app {

SettingsPage::SettingsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Settings"), parent) {
    setObjectName(QStringLiteral("SettingsPage"));
    setBackAction(Back::ReplaceWithDashboard);
    const QList<QPair<QString, QString>> all{
        {QStringLiteral("Password"), QStringLiteral("assets/icons/pass.png")},
        {QStringLiteral("Personal"), QStringLiteral("assets/icons/profile.png")},
        {QStringLiteral("Business"), QString()},
        {QStringLiteral("GST"), QStringLiteral("assets/icons/gst.png")},
        {QStringLiteral("Delivery Days"), QStringLiteral("assets/icons/days.png")},
        {QStringLiteral("Clothes Rates"), QStringLiteral("assets/icons/prices.png")},
        {QStringLiteral("Shop Timing"), QStringLiteral("assets/icons/time.png")},
        {QStringLiteral("Broadcast"), QString()},
        {QStringLiteral("Employees"), QString()},
    };
    const int count = context().isEmployee() ? 2 : int(all.size());  // by the user type alone
    QList<Tab> tabs;
    for (int i = 0; i < count; ++i) {
        const QString label = all[i].first;
        tabs.append({label, all[i].second, [this, label] { return buildTab(label); }});
    }
    setTabs(tabs);
}

QWidget* SettingsPage::buildTab(const QString& label) const { return emptyPage(label); }

}  // namespace app
