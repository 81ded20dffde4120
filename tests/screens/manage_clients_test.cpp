// The clients area's tab host: its tabs by user type, each with its icon,
// and the tab bar's height at the text scale.
#include <gtest/gtest.h>

#include <QTabBar>

#include "manage_clients/manage_clients_screen.h"
#include "shell/build_settings.h"
#include "test_env.h"
#include "ui/pill_tab_bar.h"

namespace TEST_FILE_SCOPE {

TEST(ManageClientsScreen, TabsWithIconsAndTheScaledTabBar) {
    const struct {
        const char* userType;
        QStringList tabs;
    } cases[] = {
        {"Owner", {"New Client", "Edit Client", "All Clients"}},
        {" EMPLOYEE ", {"New Client", "All Clients"}},
        {"", {"New Client", "Edit Client", "All Clients"}},
    };
    for (const auto& c : cases) {
        app::ManageClientsScreen s(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                   QString::fromLatin1(c.userType));
        EXPECT_EQ(s.tabLabels(), c.tabs) << c.userType;
        EXPECT_EQ(s.currentTab(), 0);
        for (int i = 0; i < s.tabBar()->count(); ++i) EXPECT_FALSE(s.tabBar()->tabIcon(i).isNull()) << i;
        // 56 at the text scale held within 1 and 1.25; the app bar's tab area 18 higher.
        const int expected = int(std::lround(56 * std::clamp(app::BuildSettings::textScale(), 1.0, 1.25)));
        EXPECT_EQ(s.tabBar()->height(), expected);
        EXPECT_EQ(s.tabBar()->parentWidget()->height(), expected + 18);
    }
    // The clamp of the one height rule (its table is in the settings hub's tests).
    EXPECT_EQ(qRound(app::pillTabBarHeight()), int(std::lround(56 * std::clamp(app::BuildSettings::textScale(), 1.0, 1.25))));
}

}  // namespace TEST_FILE_SCOPE
