/*
 * Sets up the settings area from one ordered table of tabs. The user type decides how many tabs
 * are taken from the front of that table, and both the public label list and the page itself use
 * that count, so they agree. The page gives its frame a label, an icon and a builder for each tab;
 * when a builder runs, it picks the screen by label and passes it the identifiers from the user
 * context.
 */
#include "settings/settings_page.h"

#include "settings/cloth_rate_screen.h"
#include "settings/delivery_days_screen.h"
#include "settings/gst_screen.h"
#include "settings/shop_timing_screen.h"
#include "settings/business_profile_screen.h"
#include "settings/password_screen.h"
#include "settings/employee_access_screen.h"
#include "settings/broadcast_message_screen.h"
#include "settings/personal_profile_screen.h"

namespace app {

namespace {
struct TabSpec {
    QString label;
    QString icon;  // a packaged asset, or a glyph where the tab has none
};
// The order carries a rule: employees get the first two entries, so moving or inserting a tab at
// the front changes what they can open. Each label is also the key buildTab() compares with, so a
// renamed tab must be renamed there too.
const QList<TabSpec>& allTabs() {
    static const QList<TabSpec> tabs{
        {QStringLiteral("Password"), QStringLiteral("assets/icons/pass.png")},
        {QStringLiteral("Personal"), QStringLiteral("assets/icons/profile.png")},
        {QStringLiteral("Business"), QStringLiteral("🏪")},
        {QStringLiteral("GST"), QStringLiteral("assets/icons/gst.png")},
        {QStringLiteral("Delivery Days"), QStringLiteral("assets/icons/days.png")},
        {QStringLiteral("Clothes Rates"), QStringLiteral("assets/icons/prices.png")},
        {QStringLiteral("Shop Timing"), QStringLiteral("assets/icons/time.png")},
        {QStringLiteral("Broadcast"), QStringLiteral("📣")},
        {QStringLiteral("Employees"), QStringLiteral("🪪")},
    };
    return tabs;
}
// Only the user type is filled in, since the employee test is asked here without a page or a
// signed-in context at hand.
int tabCount(const QString& userType) {
    return UserContext{{}, {}, {}, userType}.isEmployee() ? 2 : int(allTabs().size());
}
}  // namespace

QStringList SettingsPage::tabLabelsFor(const QString& userType) {
    QStringList out;
    for (int i = 0; i < tabCount(userType); ++i) out << allTabs()[i].label;
    return out;
}

SettingsPage::SettingsPage(QString userId, QString branchCode, QString loginType, QString userType, QWidget* parent)
    : AreaFrame({std::move(userId), std::move(branchCode), std::move(loginType), std::move(userType)},
                QStringLiteral("Settings"), parent) {
    setObjectName(QStringLiteral("SettingsPage"));
    setBackAction(Back::LeaveOnlyDashboard);
    QList<Tab> tabs;
    // The type is read from context() because the userType parameter was already moved into the
    // base class.
    for (int i = 0; i < tabCount(context().userType); ++i) {
        const QString label = allTabs()[i].label;
        // The label is captured by value: the builder can run after this loop has ended, when a
        // reference to the local would dangle.
        tabs.append({label, allTabs()[i].icon, [this, label] { return buildTab(label); }});
    }
    setTabs(tabs);
}

QWidget* SettingsPage::buildTab(const QString& label) const {
    const UserContext& c = context();
    if (label == QLatin1String("GST")) return new GSTScreen(c.branchCode, c.loginType);
    if (label == QLatin1String("Delivery Days")) return new DeliveryDaysScreen(c.branchCode, c.loginType);
    if (label == QLatin1String("Clothes Rates")) return new ClothRateScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Shop Timing")) return new ShopTimingScreen(c.branchCode, c.loginType);
    if (label == QLatin1String("Business")) return new BusinessProfileScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Password")) return new PasswordScreen(c.userId, c.loginType);
    if (label == QLatin1String("Employees")) return new EmployeeAccessScreen(c.userId, c.branchCode);
    if (label == QLatin1String("Personal")) return new PersonalProfileScreen(c.userId, c.branchCode, c.loginType);
    if (label == QLatin1String("Broadcast"))
        return new BroadcastMessageSettingsScreen(c.userId, c.branchCode, c.loginType);
    // Reached only by a label with no match above, such as a table entry added without its screen.
    return emptyPage(label);
}

}  // namespace app
