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
#include "test_env.h"

using testsupport::FakePlugins;

namespace {

class BootLoginE2E : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        server = std::make_unique<standin::StandinServer>(standin::ServerOptions{0, "", true, true});
        server->start();
        testsupport::useServer(QStringLiteral("http://127.0.0.1:%1").arg(server->port()));
        app::SplashScreenState::setDelaysForTesting(0, 50);
        app::NoticeHost::setDisplayMsForTesting(10);
    }
    void TearDown() override {
        frame.reset();
        server->stop();
    }
    void boot() {
        frame = std::make_unique<app::MyApp>([] { return new app::SplashScreen; });
        frame->resize(1000, 700);
        frame->show();
    }
    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        testsupport::waitUntil([&] { return (found = qobject_cast<T*>(frame->navigator()->top())) != nullptr; }, std::chrono::seconds(10));
        return found;
    }
    void login(app::LoginScreen* screen, const QString& id, const QString& name, const QString& pw) {
        screen->userIdField()->setText(id);
        screen->loginNameField()->setText(name);
        screen->passwordField()->setText(pw);
        testsupport::run(screen->state()->handleLogin());
    }
    int requestsTo(const std::string& suffix) const {
        int n = 0;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0) ++n;
        return n;
    }

    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace

TEST_F(BootLoginE2E, OwnerLogsInAndARestartResumesTheSession) {
    boot();
    auto* login1 = waitFor<app::LoginScreen>();
    ASSERT_NE(login1, nullptr);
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
    EXPECT_EQ(requestsTo("/users/login_authentic.php"), 1);
    EXPECT_EQ(requestsTo("/users/login_kirya.php"), 1);
}

TEST_F(BootLoginE2E, WrongPasswordShowsTheServersText) {
    boot();
    auto* screen = waitFor<app::LoginScreen>();
    ASSERT_NE(screen, nullptr);
    login(screen, QStringLiteral("1001"), QStringLiteral("owner"), QStringLiteral("wrong"));
    ASSERT_FALSE(frame->notices()->history().isEmpty());
    const auto& last = frame->notices()->history().last();
    EXPECT_EQ(last.kind, app::NoticeKind::failure);
    EXPECT_TRUE(last.message.contains(QStringLiteral("Invalid login details"))) << last.message.toStdString();
    EXPECT_TRUE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/incorrect pass.wav")));
    EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("user_id")));
}

TEST_F(BootLoginE2E, OfflineStartRecoversWhenTheNetworkReturns) {
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    boot();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* s = qobject_cast<app::SplashScreen*>(frame->navigator()->top());
        return s && s->state()->offline();
    }));
    EXPECT_EQ(requestsTo("/lumo_ver_cnt.php"), 0);
    FakePlugins::instance().setConnectivity({QStringLiteral("ethernet")});
    ASSERT_NE(waitFor<app::LoginScreen>(), nullptr);
    EXPECT_EQ(requestsTo("/lumo_ver_cnt.php"), 1);
}
