// The dashboard against the stand-in server over loopback: the demo owner
// logs in, sees the shop and a broadcast, opens every area and comes back,
// and logs out.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "billing/billing_page.h"
#include "fake_plugins.h"
#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "ui/area_frame.h"
#include "menus/dashboard_dialogs.h"
#include "menus/menus_screen.h"
#include "menus/menus_screen_state.h"
#include "menus/menus_widgets.h"
#include "ui/service_tile.h"
#include "server/server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "standin_fixture.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace std::chrono_literals;

class DashboardE2E : public e2e::StandinFixture {
protected:
    // The base set-up comes first, and the pulse is set before boot() so that it already holds
    // when the first tiles are built.
    void SetUp() override {
        StandinFixture::SetUp();
        app::AnimatedServiceTile::setPulseMsForTesting(1);
    }
    // Matches the whole title exactly and gives nullptr when no tile has it, so callers wait until
    // the tiles exist.
    static QAbstractButton* tile(app::MenusScreen* s, const QString& title) {
        for (QAbstractButton* b : s->tiles())
            if (b->text() == title) return b;
        return nullptr;
    }
};

}  // namespace

TEST_F(DashboardE2E, OwnerSeesTheShopOpensEveryAreaAndLogsOut) {
    boot();
    auto* login = waitFor<app::LoginScreen>();
    ASSERT_NE(login, nullptr);
    this->login(login, QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("owner@123"));

    auto* menus = waitFor<app::MenusScreen>();
    ASSERT_NE(menus, nullptr);
    // Shop name and broadcasts are awaited together because either may arrive last; the checks
    // below read the screen once, without waiting.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return menus->state()->_shopName == QStringLiteral("Quenby's Demo Laundry") &&
               !menus->state()->_broadcasts.isEmpty();
    }, 10s));
    EXPECT_TRUE(menus->drawerText().contains(QStringLiteral("Quenby's Demo Laundry")));
    EXPECT_TRUE(menus->broadcastPanel()->pageTitles().contains(QStringLiteral("Welcome")));
    EXPECT_FALSE(menus->broadcastPanel()->pageTitles().contains(QStringLiteral("Shift")));  // the employee's own
    EXPECT_EQ(menus->state()->_userName, QStringLiteral("Asha Quenby"));
    // An assertion, as the loop below takes its titles from this list and waits for the same
    // number of tiles, six.
    ASSERT_EQ(menus->tileTitles(), (QStringList{"Manage Clients", "Billing", "Search", "Payments", "Reports", "Settings"}));
    EXPECT_EQ(requestsTo("/get_employee_permissions.php"), 0);  // an owner

    for (const QString& title : menus->tileTitles()) {
        // Fetched again each round, since coming back from an area may put a different menus
        // screen on top than the one first found.
        auto* current = qobject_cast<app::MenusScreen*>(nav()->top());
        ASSERT_NE(current, nullptr) << title.toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return current->tiles().size() == 6; }, 10s));
        testsupport::mouseClick(tile(current, title), Qt::LeftButton);
        QWidget* area = nullptr;
        // The condition also stores the top screen in area, so when the wait succeeds area is the
        // newly opened screen.
        ASSERT_TRUE(testsupport::waitUntil([&] { return (area = nav()->top()) != current; }, 10s)) << title.toStdString();
        QAbstractButton* back = nullptr;
        // The two kinds of area offer their back button through different types; any other screen
        // leaves back null and fails below with the tile's title.
        if (auto* frameArea = qobject_cast<app::AreaFrame*>(area)) back = frameArea->backButton();
        else if (auto* billing = qobject_cast<app::BillingPage*>(area)) back = qobject_cast<QAbstractButton*>(billing->backButton());
        ASSERT_NE(back, nullptr) << title.toStdString();
        testsupport::mouseClick(back, Qt::LeftButton);
        ASSERT_NE(waitFor<app::MenusScreen>(), nullptr) << title.toStdString();
    }

    auto* last = waitFor<app::MenusScreen>();
    ASSERT_NE(last, nullptr);
    last->setDrawerOpen(true);
    testsupport::mouseClick(last->drawerButton(QStringLiteral("Logout")), Qt::LeftButton);
    // Hidden dialogs are found by findChildren too, so only a visible one counts as the open
    // question.
    app::ExitQuestionDialog* question = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (auto* d : last->findChildren<app::ExitQuestionDialog*>())
            if (d->isVisible()) question = d;
        return question != nullptr;
    }));
    // findChild matches the object name "Yes", not the button's caption.
    testsupport::mouseClick(question->findChild<QPushButton*>(QStringLiteral("Yes")), Qt::LeftButton);
    ASSERT_NE(waitFor<app::LoginScreen>(), nullptr);
    EXPECT_EQ(requestsTo("/users/logout_vadoz.php"), 1);
    // Logging out removes the user's id but keeps the branch code.
    EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("user_id")));
    EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("user_branch_code")), QStringLiteral("BR01"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("/users/end_session.php") == 1; }));
    // The wait above ends at the first request; pumping events a little longer gives a repeated
    // one time to arrive and be counted.
    testsupport::pump(100);
    EXPECT_EQ(requestsTo("/users/end_session.php"), 1);
}

}  // namespace TEST_FILE_SCOPE
