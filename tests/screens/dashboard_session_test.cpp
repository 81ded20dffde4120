// The session heartbeat: its interval, the application lifecycle, the end
// of session sent once, and a covered dashboard pausing its heartbeat.
#include "dashboard_fixture.h"

#include "login/login_screen.h"
#include "manage_clients/manage_clients_screen.h"
#include "menus/app_lifecycle.h"
#include "shell/detached_task.h"
#include "shell/write_check.h"
#include "ui/area_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <QElapsedTimer>
#include <QScopeGuard>

namespace TEST_FILE_SCOPE {

using namespace dashtest;
using app::AppLifecycle;
using app::AppLifecycleState;
using app::UserSessionService;

namespace {

class HeartbeatService : public DashboardFixture {};
class HeartbeatDashboard : public DashboardFixture {};

void lifecycle(AppLifecycleState s) { AppLifecycle::instance().notify(s); }

// The first start after a run that was killed while changes were under way:
// the login screen, with the changes that run left in the preferences.
class RestartNotice : public DashboardFixture {
protected:
    const QString kLeftText = QStringLiteral(
        "These changes may not have been sent: the new password, the shop logo. Look before sending them again.");

    app::LoginScreen* start() {
        app::Preferences::instance().setString(app::WriteGate::kUnderwayKey,
                                               QStringLiteral("the new password\nthe shop logo"));
        server.on(
            app::LoginScreenState::kLoginPath,
            Answer::json(R"({"status":"success","branchCode":"BR01","login_type":"Premium","user_type":"Owner"})"));
        frame = std::make_unique<app::MyApp>([] { return new app::LoginScreen; });
        frame->resize(900, 700);
        EXPECT_TRUE(testsupport::showActive(frame.get()));
        app::navigatorKey().attach(frame.get());
        // Each time the notice comes up, what the window shows then.
        QObject::connect(frame->notices(), &app::NoticeHost::noticeShown, frame.get(),
                         [this](const QString&, const QString& message, app::NoticeKind) {
                             if (message != kLeftText) return;
                             QString card;
                             for (auto* l : frame->findChildren<QLabel*>(QStringLiteral("NoticeMessage")))
                                 if (l->isVisible()) card = l->text();
                             shown.append({qobject_cast<app::MenusScreen*>(nav()->top()), card});
                         });
        return qobject_cast<app::LoginScreen*>(nav()->top());
    }
    // The user's login by keys: each field typed and left by Return, the last one sends.
    app::MenusScreen* logIn(app::LoginScreen* login) {
        testsupport::inLoop([login] { login->userIdField()->setFocus(Qt::OtherFocusReason); });
        const std::pair<QLineEdit*, const char*> fields[] = {
            {login->userIdField(), "1001"}, {login->loginNameField(), "owner"}, {login->passwordField(), "owner@123"}};
        for (const auto& [field, text] : fields) {
            EXPECT_TRUE(testsupport::waitUntil([field = field] { return testsupport::focusedIn(field); }));
            testsupport::inLoop([field = field, text = text] { QTest::keyClicks(field, QString::fromLatin1(text)); });
            testsupport::keyClick(field, Qt::Key_Return);
        }
        return waitTop<app::MenusScreen>();
    }
    // Manage Clients opened from its tile and left by its back arrow: a new dashboard, once its
    // start-up work has passed the notice (it asks the bell's count right after).
    app::MenusScreen* throughAnArea(app::MenusScreen* from) {
        app::MenusScreen* next = nullptr;
        [&] {
            QAbstractButton* tile = nullptr;
            for (QAbstractButton* b : from->tiles())
                if (b->text() == QLatin1String("Manage Clients")) tile = b;
            ASSERT_NE(tile, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) >= asked; }));
            testsupport::mouseClick(tile, Qt::LeftButton);
            auto* area = waitTop<app::AreaFrame>();
            ASSERT_NE(area, nullptr);
            testsupport::mouseClick(area->backButton(), Qt::LeftButton);
            next = waitTop<app::MenusScreen>();
            ASSERT_NE(next, nullptr);
            ASSERT_NE(next, from);
            ++asked;
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) >= asked; }));
        }();
        return next;
    }
    int posted() const { return noticeTexts().count(kLeftText); }

    struct Shown {
        QPointer<app::MenusScreen> over;  // the dashboard on top, if one was
        QString card;                     // the text the card showed
    };
    QList<Shown> shown;
    int asked = 2;  // the bell's count: asked by the login, then once by each dashboard
};

}  // namespace

TEST_F(HeartbeatService, BeatsEveryIntervalWithDeviceFieldsNA) {
    UserSessionService::setIntervalForTesting(40ms);
    UserSessionService service(QStringLiteral("1001"));
    service.initialize();
    testsupport::pump(5);
    EXPECT_EQ(server.count(kHeartbeat), 0);  // the first one waits an interval
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kHeartbeat) >= 3; }));
    for (const auto& r : server.requestsTo(kHeartbeat))
        EXPECT_EQ(ScriptedServer::formFields(r.body),
                  (QList<QPair<QString, QString>>{{"userid", "1001"}, {"device_name", "N/A"}, {"model", "N/A"}}));
    service.disposeService();
    const int sent = server.count(kHeartbeat);
    testsupport::pump(150);
    EXPECT_LE(server.count(kHeartbeat), sent + 1);  // one may have been in flight
    EXPECT_EQ(server.count(kEndSession), 0);  // disposing sends nothing
}

TEST_F(HeartbeatService, LifecycleDecidesWhenTheSessionEnds) {
    using S = AppLifecycleState;
    struct Case {
        QList<S> events;
        bool closeAfter;  // the dashboard closes: endSession, then dispose
        int ends;
        bool beating;  // before the close
    } cases[] = {
        {{S::detached, S::detached}, false, 1, false},
        {{S::detached, S::resumed, S::detached}, false, 2, false},
        {{S::detached}, true, 1, false},
        {{S::detached, S::resumed}, false, 1, true},
        {{S::inactive, S::hidden, S::paused}, false, 0, true},
        {{S::inactive, S::hidden, S::paused}, true, 1, true},
    };
    for (const auto& c : cases) {
        server.clear();
        UserSessionService::resetForTesting();
        auto* service = new UserSessionService(QStringLiteral("1001"));
        service->initialize();
        for (S s : c.events) lifecycle(s);
        EXPECT_EQ(service->heartbeatRunning(), c.beating) << c.events.size();
        if (c.closeAfter) {
            service->endSession();
            service->disposeService();
            EXPECT_FALSE(service->heartbeatRunning());
        }
        testsupport::waitUntil([&] { return server.count(kEndSession) >= c.ends; });
        testsupport::pump(60);
        EXPECT_EQ(server.count(kEndSession), c.ends) << c.events.size() << " close " << c.closeAfter;
        for (const auto& r : server.requestsTo(kEndSession))
            EXPECT_EQ(ScriptedServer::formFields(r.body), (QList<QPair<QString, QString>>{{"userid", "1001"}}));
        delete service;
    }
}

TEST_F(HeartbeatService, AResumeRestartsTheInterval) {
    UserSessionService::setIntervalForTesting(600ms);
    UserSessionService service(QStringLiteral("1001"));
    service.initialize();
    testsupport::pump(350);
    QElapsedTimer sinceResume;
    sinceResume.start();
    lifecycle(AppLifecycleState::resumed);
    // The first timer would beat about 250 ms after the resume; the restarted
    // one a whole interval later (a coarse timer may fire 5 % early). A busy
    // machine only makes the beat later, never earlier.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kHeartbeat) >= 1; }));
    EXPECT_GE(sinceResume.elapsed(), 560);
}

TEST_F(HeartbeatService, FailuresAreSwallowedAndTheTimerGoesOn) {
    UserSessionService::setIntervalForTesting(30ms);
    server.on(kHeartbeat, Answer::closed());
    UserSessionService service(QStringLiteral("1001"));
    service.initialize();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kHeartbeat) >= 2; }));
    EXPECT_TRUE(service.heartbeatRunning());
}

TEST_F(HeartbeatService, AHeartbeatOrSessionEndNeverAnsweredIsGivenUp) {
    // Neither answer is read, but a request the server never answers must not
    // stay held for good (one more each interval for heartbeats).
    UserSessionService::setAnswerLimitForTesting(testsupport::kSilenceLimit);
    const auto usualLimit = qScopeGuard([] { UserSessionService::setAnswerLimitForTesting(30s); });
    for (const QString& path : {kHeartbeat, kEndSession}) {
        SCOPED_TRACE(path.toStdString());
        server.clear();
        UserSessionService::resetForTesting();
        server.on(path, Answer::silent());
        UserSessionService::setIntervalForTesting(path == kHeartbeat ? 40ms : 1h);
        {
            UserSessionService service(QStringLiteral("1001"));
            service.initialize();
            if (path == kEndSession) app::startDetached(service.endSession());
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(path) >= 1; }));
            service.disposeService();
        }
        EXPECT_TRUE(testsupport::waitUntil([] {
            return UserSessionService::requestsInFlight() == 0 && app::detachedTaskCount() == 0;
        })) << UserSessionService::requestsInFlight() << " in flight, " << app::detachedTaskCount() << " held";
    }
}

TEST_F(HeartbeatDashboard, BeatsWhileOnTopAndPausesWhileCovered) {
    UserSessionService::setIntervalForTesting(30ms);
    auto* s = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kHeartbeat) >= 2; }));
    s->openArea(app::Area::ManageClients);
    ASSERT_NE(waitTop<app::ManageClientsScreen>(), nullptr);
    EXPECT_TRUE(s->state()->covered());
    // One may have been in flight when the area opened: let it land first.
    ASSERT_TRUE(testsupport::waitUntil([] { return UserSessionService::requestsInFlight() == 0; }));
    const int paused = server.count(kHeartbeat);
    testsupport::pump(150);
    EXPECT_EQ(server.count(kHeartbeat), paused);
    nav()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kHeartbeat) >= paused + 2; }));
    EXPECT_EQ(server.count(kEndSession), 0);
}

TEST_F(HeartbeatDashboard, TheSessionEndIsSentOnceWhenADashboardFollowsAnother) {
    // The area's back arrow builds a new dashboard and removes the old one;
    // the new one carries the session on, and quitting (the detach) and
    // closing the frame end it once.
    for (bool detachFirst : {true, false}) {
        server.clear();
        UserSessionService::resetForTesting();
        QPointer<app::MenusScreen> first = open();
        first->openArea(app::Area::ManageClients);
        auto* clients = waitTop<app::ManageClientsScreen>();
        ASSERT_NE(clients, nullptr);
        click(clients->backButton());
        auto* second = waitTop<app::MenusScreen>();
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, first);
        EXPECT_EQ(nav()->depth(), 1);
        EXPECT_FALSE(second->state()->covered());
        ASSERT_TRUE(testsupport::waitUntil([&] { return first.isNull(); }));
        testsupport::pump(30);
        EXPECT_EQ(server.count(kEndSession), 0);  // the old dashboard went, the session goes on
        if (detachFirst) lifecycle(AppLifecycleState::detached);
        frame.reset();
        testsupport::waitUntil([&] { return server.count(kEndSession) >= 1; });
        testsupport::pump(60);
        EXPECT_EQ(server.count(kEndSession), 1) << "detach first: " << detachFirst;
    }
}

TEST_F(HeartbeatDashboard, LeavingOnlyANewDashboardKeepsTheSession) {
    auto* s = open();
    s->openArea(app::Area::Payments);
    auto* payments = waitTop<app::AreaFrame>();
    ASSERT_NE(payments, nullptr);
    click(payments->backButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == 1 && dashboard() && dashboard() != s; }));
    testsupport::pump(60);
    EXPECT_EQ(server.count(kEndSession), 0);  // the new dashboard carries the session on
    frame.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kEndSession) >= 1; }));
    testsupport::pump(60);
    EXPECT_EQ(server.count(kEndSession), 1);
}

// After a killed run, the first dashboard names what may not have been sent, on a card over it, and
// only once: the next dashboard says nothing of it, and the list has left the preferences.
TEST_F(RestartNotice, TheFirstDashboardAfterLoginNamesWhatWasNotSentOnce) {
    app::MenusScreen* first = logIn(start());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first().over, first);
    EXPECT_EQ(shown.first().card, kLeftText);
    EXPECT_EQ(frame->notices()->history().at(noticeTexts().indexOf(kLeftText)).kind, app::NoticeKind::warning);
    EXPECT_FALSE(app::Preferences::instance().contains(app::WriteGate::kUnderwayKey));
    ASSERT_TRUE(settled(first));
    app::MenusScreen* second = throughAnArea(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(posted(), 1);
    EXPECT_EQ(shown.size(), 1);
}

// The user leaves the dashboard before the notice's turn came (the login's own notice still up): a
// notice of a screen left is dropped, so the list stays for the next dashboard, which shows it.
TEST_F(RestartNotice, ADashboardLeftBeforeTheNoticesTurnLeavesItToTheNext) {
    const int displayMs = app::NoticeHost::displayMs();
    const auto restore = qScopeGuard([displayMs] { app::NoticeHost::setDisplayMsForTesting(displayMs); });
    app::NoticeHost::setDisplayMsForTesting(3600 * 1000);  // each notice stays until closed
    app::MenusScreen* first = logIn(start());
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted() == 1; }));
    ASSERT_NE(frame->notices()->current(), nullptr);
    EXPECT_EQ(frame->notices()->current()->message, QStringLiteral("Login successful!"));
    ASSERT_TRUE(settled(first));
    app::MenusScreen* second = throughAnArea(first);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(app::Preferences::instance().contains(app::WriteGate::kUnderwayKey));
    // The login's notice closed by its mark: the next dashboard's notice comes up.
    testsupport::mouseClick(frame->findChild<QToolButton*>(QStringLiteral("NoticeClose")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown.first().over, second);
    EXPECT_EQ(shown.first().card, kLeftText);
    EXPECT_FALSE(app::Preferences::instance().contains(app::WriteGate::kUnderwayKey));
    testsupport::mouseClick(frame->findChild<QToolButton*>(QStringLiteral("NoticeClose")), Qt::LeftButton);
    app::MenusScreen* third = throughAnArea(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace TEST_FILE_SCOPE
