#pragma once
// Shared set-up of the dashboard and notification tests: a scripted server
// answering every dashboard request, and a root frame whose home screen is
// the dashboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "session/area_screens.h"
#include "session/employee_permissions.h"
#include "menus/menus_screen.h"
#include "menus/menus_screen_state.h"
#include "menus/menus_widgets.h"
#include "ui/service_tile.h"
#include "menus/user_session_service.h"
#include "session/notification_badge_provider.h"
#include "session/notification_router.h"
#include "notifications/notifications_screen.h"
#include "scripted_server.h"
#include "shell/api_client.h"
#include <QNetworkAccessManager>
#include "shell/app_globals.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/preferences.h"
#include "test_env.h"

namespace dashtest {

using namespace std::chrono_literals;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

inline const QString kDetails = app::MenusScreenState::kDetailsPath;
inline const QString kBroadcasts = app::MenusScreenState::kBroadcastPath;
inline const QString kLogout = app::MenusScreenState::kLogoutPath;
inline const QString kPerms = app::EmployeeAccess::kPath;
inline const QString kHeartbeat = app::UserSessionService::kHeartbeatPath;
inline const QString kEndSession = app::UserSessionService::kEndSessionPath;
inline const QString kUnread = app::NotificationBadgeProvider::kUnreadPath;
inline const QString kMarkRead = QStringLiteral("/applications/bookingapi/notification/mark_notification_read.php");

inline const char* kOwnerDetails = R"({"status":"success",
  "user_details":{"user_name":"ravi kumar","user_photo":"no_image.png","user_regis_date":"2024-03-05"},
  "shop_details":{"user_shopNm":"Sparkle <b>Laundry</b>","user_shop_logo":""}})";

struct Ctx {
    QString userId = QStringLiteral("1001");
    QString branch = QStringLiteral("BR01");
    QString loginType = QStringLiteral("Premium");
    QString userType = QStringLiteral("Owner");
};

inline Ctx employee() { return {QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Premium"), QStringLiteral("Employee")}; }

inline QStringList fieldNames(const QByteArray& body) {
    QStringList out;
    for (const auto& f : ScriptedServer::formFields(body)) out << f.first;
    return out;
}

class DashboardFixture : public ::testing::Test {
protected:
    static constexpr std::chrono::milliseconds kLimit{2000};

    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(5);
        app::UserSessionService::resetForTesting();
        app::UserSessionService::setIntervalForTesting(1h);
        app::UserSessionService::setAnswerLimitForTesting(30s);
        app::MenusScreenState::setCarouselIntervalForTesting(1h);
        app::MenusScreen::setQuestionDelayForTesting(0ms);
        app::AnimatedServiceTile::setPulseMsForTesting(1);
        app::NotificationRouter::clearPending();
        // A request that gets no answer fails after kLimit (a closed
        // keep-alive connection would be retried by Qt, so failures are
        // scripted as silence). The limit is far above a loopback answer:
        // a test process's first paint can hold the event loop for a while.
        app::MenusScreenState::setLimitsForTesting(kLimit);
        app::NotificationBadgeProvider::setLimitForTesting(kLimit);
        app::NotificationsScreenState::setLimitsForTesting(kLimit, kLimit);
        server.on(kDetails, Answer::json(kOwnerDetails));
        server.on(kBroadcasts, Answer::json(R"({"status":"success","messages":[]})"));
        server.on(kUnread, Answer::json(R"({"status":true,"notifications":[]})"));
        server.on(kHeartbeat, Answer::json(R"({"status":"success"})"));
        server.on(kEndSession, Answer::json(R"({"status":"success"})"));
        server.on(kLogout, Answer::json(R"({"status":"logout_success"})"));
    }
    void TearDown() override {
        app::navigatorKey().detach();
        frame.reset();
        // Let what is in flight (the session's end, unanswered requests) finish
        // and close the idle connections, so nothing is left for the exit.
        testsupport::waitUntil([] { return app::UserSessionService::requestsInFlight() == 0; }, 1000ms);
        testsupport::pump(300);
        app::ApiClient::instance().network()->clearConnectionCache();
        testsupport::pump(20);
    }

    // Opens a root frame whose home is a dashboard with `c`.
    app::MenusScreen* open(const Ctx& c = {}, QSize size = QSize(900, 700)) {
        frame.reset();
        frame = std::make_unique<app::MyApp>(
            [c] { return new app::MenusScreen(c.userId, c.branch, c.loginType, c.userType); });
        frame->resize(size);
        frame->show();
        app::navigatorKey().attach(frame.get());
        return dashboard();
    }
    app::MenusScreen* dashboard() const { return qobject_cast<app::MenusScreen*>(nav()->top()); }
    app::Navigator* nav() const { return frame->navigator(); }
    template <typename T>
    T* waitTop() {
        T* found = nullptr;
        testsupport::waitUntil([&] { return (found = qobject_cast<T*>(nav()->top())) != nullptr; });
        return found;
    }
    // Waits until the dashboard's loads have come back.
    bool settled(app::MenusScreen* s) {
        return testsupport::waitUntil([&] {
            return server.count(kDetails) > 0 && !s->state()->_permissionsLoading && !s->state()->_broadcastsLoading &&
                   server.count(kBroadcasts) > 0;
        });
    }
    QList<app::Notice> notices() const { return frame->notices()->history(); }
    QStringList noticeTexts() const {
        QStringList out;
        for (const auto& n : notices()) out << n.message;
        return out;
    }
    // The open dialog of type T (waits for it).
    template <typename T>
    T* waitDialog(QWidget* owner) {
        T* found = nullptr;
        testsupport::waitUntil([&] {
            for (T* d : owner->findChildren<T*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    static void click(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

}  // namespace dashtest
