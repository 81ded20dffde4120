#pragma once
// The stand-in server on loopback with the demo shop, and the program's
// frame, shared by the end-to-end tests.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <chrono>
#include <memory>

#include "login/login_screen.h"
#include "login/splash_screen.h"
#include "server/server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"

namespace e2e {

class StandinFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        server = std::make_unique<standin::StandinServer>(standin::ServerOptions{0, "", true, true});
        server->start();
        testsupport::useServer(QStringLiteral("http://127.0.0.1:%1").arg(server->port()));
        app::SplashScreenState::setDelaysForTesting(0, 50);
        app::LoginScreenState::setReadyDelayForTesting(0);
        app::NoticeHost::setDisplayMsForTesting(10);
    }
    void TearDown() override {
        frame.reset();
        testsupport::pump(100);  // lets the last requests (session end) leave
        server->stop();
    }

    // Starts the program at `first` in an active window.
    void start(std::function<QWidget*()> first) {
        frame = std::make_unique<app::MyApp>(std::move(first));
        frame->resize(1000, 900);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // Starts the program from its splash screen.
    void boot() {
        start([] { return new app::SplashScreen; });
    }

    app::Navigator* nav() const { return frame->navigator(); }
    template <typename T>
    T* waitFor() {
        T* found = nullptr;
        testsupport::waitUntil([&] { return (found = qobject_cast<T*>(nav()->top())) != nullptr; },
                               std::chrono::seconds(10));
        return found;
    }
    void login(app::LoginScreen* screen, const QString& id, const QString& name, const QString& pw) {
        screen->userIdField()->setText(id);
        screen->loginNameField()->setText(name);
        screen->passwordField()->setText(pw);
        testsupport::run(screen->state()->handleLogin());
    }
    QStringList noticeTexts() const {
        QStringList out;
        for (const auto& n : frame->notices()->history()) out << n.message;
        return out;
    }
    // Requests the server has answered whose path ends with `suffix`.
    int requestsTo(const std::string& suffix) const {
        int n = 0;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++n;
        return n;
    }

    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace e2e
