// The boot and the login against the stand-in server over loopback.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "fake_plugins.h"
#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "menus/menus_screen.h"
#include "server/server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "standin_fixture.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using testsupport::FakePlugins;

namespace {

// The fixture adds no set-up of its own: each test calls boot() itself, so it can arrange the
// connectivity or the stored session first.
class BootLoginE2E : public e2e::StandinFixture {};

}  // namespace

TEST_F(BootLoginE2E, OwnerLogsInAndARestartResumesTheSession) {
    boot();
    auto* login1 = waitFor<app::LoginScreen>();
    ASSERT_NE(login1, nullptr);
    // The id is typed with a space on each side; the stored user_id checked below must be plain
    // "1001", so the spaces may not survive the login.
    login(login1, QStringLiteral(" 1001 "), QStringLiteral("owner"), QStringLiteral("owner@123"));
    auto* menus = waitFor<app::MenusScreen>();
    ASSERT_NE(menus, nullptr);
    EXPECT_EQ(menus->context().branchCode, QStringLiteral("BR01"));
    EXPECT_EQ(menus->context().userType, QStringLiteral("Owner"));
    EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("user_id")), QStringLiteral("1001"));

    // A new start with the stored session goes straight to the dashboard.
    frame.reset();
    app::Preferences::instance().reload();
    boot();
    auto* resumed = waitFor<app::MenusScreen>();
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->context().userId, QStringLiteral("1001"));
    // The count runs over both boots: a total of one means the restart resumed without sending the
    // login again.
    EXPECT_EQ(requestsTo("/users/login_authentic.php"), 1);
    EXPECT_EQ(requestsTo("/users/login_kirya.php"), 1);
}

TEST_F(BootLoginE2E, WrongPasswordShowsTheServersText) {
    boot();
    auto* screen = waitFor<app::LoginScreen>();
    ASSERT_NE(screen, nullptr);
    login(screen, QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("wrong"));
    // The reply comes asynchronously, and last() needs a non-empty history, so a timeout has to
    // end the test here.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !frame->notices()->history().isEmpty(); }));
    const auto& last = frame->notices()->history().last();
    EXPECT_EQ(last.kind, app::NoticeKind::failure);
    EXPECT_TRUE(last.message.contains(QStringLiteral("Invalid login details"))) << last.message.toStdString();
    EXPECT_TRUE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/incorrect pass.wav")));
    // A stored user_id would let the next start resume a session, so a refused login must leave
    // none.
    EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("user_id")));
}

TEST_F(BootLoginE2E, OfflineStartRecoversWhenTheNetworkReturns) {
    // Set before boot(), so that the splash already finds no network at its first check.
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    boot();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The cast gives null while another screen is on top, and the wait then simply polls
        // again.
        auto* s = qobject_cast<app::SplashScreen*>(frame->navigator()->top());
        return s && s->state()->offline();
    }));
    EXPECT_EQ(requestsTo("/lumo_ver_cnt.php"), 0);
    FakePlugins::instance().setConnectivity({QStringLiteral("ethernet")});
    ASSERT_NE(waitFor<app::LoginScreen>(), nullptr);
    // Zero requests while offline and one now: the start goes on by itself once connectivity
    // changes, and asks only once.
    EXPECT_EQ(requestsTo("/lumo_ver_cnt.php"), 1);
}

}  // namespace TEST_FILE_SCOPE
