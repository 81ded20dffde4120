// The unread badge, the notification router with its pending notification
// and the employee's access flags, and the notification list.
#include "dashboard_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "billing/billing_page.h"
#include "focus_probe.h"
#include "login/login_screen.h"
#include "shell/theme.h"
#include "manage_clients/manage_clients_screen.h"
#include "shell/api_client.h"
#include "ui/icon_button_with_badge.h"
#include "notifications/notifications_screen.h"
#include "payments/payments_page.h"
#include "reports/reports_screen.h"
#include "settings/settings_page.h"
#include "tracking/booking_detail_screen.h"

namespace TEST_FILE_SCOPE {

using namespace dashtest;
using app::NotificationRouter;

namespace {

class NotificationBadge : public DashboardFixture {};
class NotificationRouting : public DashboardFixture {
protected:
    void storeSession(const QString& userType = QStringLiteral("Owner")) {
        app::Preferences::instance().setStrings({{"user_id", "1001"}, {"user_branch_code", "BR01"}, {"login_type", "Premium"},
                                                 {"user_type", userType}});
    }
    void tap(const QString& payload) { testsupport::run(NotificationRouter::handleFromLocalPayload(payload)); }
};
class NotificationList : public DashboardFixture {
protected:
    app::NotificationsScreen* openList(const QByteArray& answer) {
        server.on(kUnread, Answer::json(answer));
        open();
        // The dashboard's own badge refresh first, so counts below are the list's.
        testsupport::waitUntil([&] { return server.count(kUnread) >= 1; });
        testsupport::pump(30);
        nav()->push(new app::NotificationsScreen("1001", "BR01", "Premium", "Owner"));
        auto* list = waitTop<app::NotificationsScreen>();
        testsupport::waitUntil([&] { return !list->state()->loading(); });
        return list;
    }
    // The reads of a hundred thousand unread are answered (19 MB each, the list's and the bell's at
    // once, both served by this thread): they wait for their answers, with no limit of the fixture's.
    // Its 2 s, meant for answers that never come, ran out under the sanitizers (the exchange took 1-4 s).
    static void answeredReadsWaitForTheirAnswer() {
        app::NotificationsScreenState::setLimitsForTesting(0ms, kLimit);
        app::NotificationBadgeProvider::setLimitForTesting(0ms);
    }
    static QStringList titles(app::NotificationsScreen* list) {
        QStringList out;
        for (const app::RawJson& n : list->state()->notifications()) out << n.value(u"title").text();
        return out;
    }
};

const QByteArray kThree = R"({"status":"success","notifications":[
  {"notif_id":"11","title":"New booking <b>B-7</b>","body":"Pickup at 5","noti_type":"new_booking","booking_no":"B-7","created_at":"2024-03-05 15:07:00"},
  {"notif_id":"12","title":"Paid","type":"payment","created_at":1709651220000},
  {"notif_id":"","title":"No id","booking_no":"B-9"}]})";

}  // namespace

// ---------------------------------------------------------------------------

TEST_F(NotificationBadge, TheCountIsTheNumberOfUnreadNotifications) {
    auto& badge = app::notificationBadgeProvider();
    struct Case {
        Answer answer;
        int count;
    } cases[] = {
        {Answer::json(R"({"status":true,"notifications":[{},{},{}]})"), 3},
        {Answer::json(R"({"status":"SUCCESS","notifications":[{}]})"), 1},
        {Answer::json(R"({"status":true})"), 0},
        {Answer::json(R"([{"status":"success","notifications":[{},{}]}])"), 2},
        {Answer::json(R"({"status":"error","notifications":[{}]})"), -1},
        {Answer::json(R"({"status":true,"notifications":{"a":1}})"), -1},
        {Answer::json(R"({"status":true,"notifications":[{}]})", 500), -1},
        {Answer::json("nope"), -1},
        {Answer::silent(), -1},
    };
    testsupport::run(badge.setBranchCode(QStringLiteral("BR01")));
    for (const auto& c : cases) {
        server.queue(kUnread, Answer::json(R"({"status":true,"notifications":[{},{},{},{},{},{},{}]})"));
        testsupport::run(badge.refreshUnreadFromServer());
        ASSERT_EQ(badge.unreadCount(), 7);
        int changes = 0;
        auto conn = QObject::connect(&badge, &app::NotificationBadgeProvider::changed, [&] { ++changes; });
        server.queue(kUnread, c.answer);
        testsupport::run(badge.refreshUnreadFromServer());
        QObject::disconnect(conn);
        EXPECT_EQ(badge.unreadCount(), c.count < 0 ? 7 : c.count) << c.answer.body.constData();
        EXPECT_EQ(changes, c.count < 0 ? 0 : 1);
    }
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kUnread).first().body),
              (QList<QPair<QString, QString>>{{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "0"}}));
    badge.reset();
    EXPECT_EQ(badge.unreadCount(), 0);
}

TEST_F(NotificationBadge, TheLatestRefreshDecides) {
    auto& badge = app::notificationBadgeProvider();
    testsupport::run(badge.setBranchCode(QStringLiteral("BR01")));
    Answer slow = Answer::json(R"({"status":true,"notifications":[{},{},{},{},{}]})");
    slow.delayMs = 200;
    server.queue(kUnread, slow);
    server.queue(kUnread, Answer::json(R"({"status":true,"notifications":[{},{}]})"));
    const int before = server.count(kUnread);
    auto first = badge.refreshUnreadFromServer();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) == before + 1; }));
    testsupport::run(badge.refreshUnreadFromServer());
    testsupport::run(std::move(first));
    EXPECT_EQ(badge.unreadCount(), 2);
}

TEST_F(NotificationBadge, TheBellShowsTheCountAndRefreshesWhenTheListCloses) {
    server.on(kUnread, Answer::json(R"({"status":"success","notifications":[{"title":"a"},{"title":"b"}]})"));
    auto* s = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->bell()->count() == 2; }));
    EXPECT_EQ(s->bell()->toolTip(), QStringLiteral("Notifications (2)"));
    EXPECT_EQ(s->bell()->badgeText(), QStringLiteral("2"));
    click(s->bell());
    auto* list = waitTop<app::NotificationsScreen>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->context().branchCode, QStringLiteral("BR01"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list->state()->loading(); }));
    const int before = server.count(kUnread);
    server.on(kUnread, Answer::json(R"({"status":"success","notifications":[]})"));
    nav()->pop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) == before + 1 && s->bell()->count() == 0; }));
    EXPECT_FALSE(s->bell()->badgeVisible());
    EXPECT_EQ(s->bell()->toolTip(), QStringLiteral("Notifications"));
}

// ---------------------------------------------------------------------------

TEST_F(NotificationRouting, EachAreaOpensOnTopWithTheStoredSession) {
    storeSession();
    struct Case {
        const char* payload;
        const char* screen;  // object name of the pushed screen
    } cases[] = {
        {R"({"route":"payments"})", "PaymentsPage"},
        {R"({"route":"billing"})", "BillingPage"},
        {R"({"screen":"reports"})", "ReportsScreen"},
        {R"({"route":null,"screen":"settings"})", "SettingsPage"},
        {R"({"route":"manage_clients","screen":"settings"})", "ManageClientsScreen"},
        {R"({"route":"Billing"})", "NotificationsScreen"},
        {R"({"route":5})", "NotificationsScreen"},
        {R"({})", "NotificationsScreen"},
    };
    open();
    for (const auto& c : cases) {
        const int depth = nav()->depth();
        tap(QString::fromLatin1(c.payload));
        ASSERT_EQ(nav()->depth(), depth + 1) << c.payload;
        EXPECT_EQ(nav()->top()->objectName(), QString::fromLatin1(c.screen)) << c.payload;
        if (auto* area = qobject_cast<app::AreaFrame*>(nav()->top())) {
            EXPECT_EQ(area->context().userId, QStringLiteral("1001"));
            EXPECT_EQ(area->context().branchCode, QStringLiteral("BR01"));
            EXPECT_EQ(area->context().userType, QStringLiteral("Owner"));
        }
        if (auto* billing = qobject_cast<app::BillingPage*>(nav()->top())) {
            const app::UserContext want{"1001", "BR01", "Premium", "Owner"};
            EXPECT_EQ(billing->context().userId, want.userId);
            EXPECT_EQ(billing->context().branchCode, want.branchCode);
            EXPECT_EQ(billing->context().loginType, want.loginType);
            EXPECT_EQ(billing->context().userType, want.userType);
        }
    }
    for (const char* bad : {"", "not json", "[1,2]", "\"text\""}) {
        const int depth = nav()->depth();
        tap(QString::fromLatin1(bad));
        EXPECT_EQ(nav()->depth(), depth) << bad;
    }
    testsupport::run(NotificationRouter::handleFromLocalPayload(std::nullopt));
    EXPECT_FALSE(NotificationRouter::pending().has_value());
    EXPECT_EQ(server.count(kPerms), 0);  // an owner's routes need no flags
}

TEST_F(NotificationRouting, ATapWithoutNavigatorOrSessionWaitsAndTheLatestWins) {
    tap(R"({"route":"reports"})");  // before the first frame
    tap(R"({"route":"payments"})");
    ASSERT_TRUE(NotificationRouter::pending().has_value());
    EXPECT_EQ(NotificationRouter::areaOf(*NotificationRouter::pending()), QStringLiteral("payments"));

    // A navigator but an incomplete session (empty texts count as present).
    open();
    app::Preferences::instance().setStrings({{"user_id", ""}, {"user_branch_code", "BR01"}, {"login_type", "Premium"}});
    testsupport::run(NotificationRouter::handlePending());
    EXPECT_TRUE(NotificationRouter::pending().has_value());
    EXPECT_EQ(nav()->depth(), 1);

    app::Preferences::instance().setString("user_type", "Owner");
    testsupport::run(NotificationRouter::handlePending());
    EXPECT_FALSE(NotificationRouter::pending().has_value());
    EXPECT_NE(waitTop<app::PaymentsPage>(), nullptr);
    EXPECT_EQ(qobject_cast<app::PaymentsPage*>(nav()->top())->context().userId, QString());
}

TEST_F(NotificationRouting, ATapBeforeAnyLoginOpensItsAreaAfterTheLogin) {
    const QString login = app::LoginScreenState::kLoginPath;
    server.on(login, Answer::json(R"({"status":"success","branchCode":"BR01","login_type":"Premium","user_type":"Owner"})"));
    app::LoginScreenState::setReadyDelayForTesting(0);
    frame = std::make_unique<app::MyApp>([] { return new app::LoginScreen; });
    frame->resize(900, 700);
    frame->show();
    tap(R"({"route":"settings"})");  // no navigator yet
    app::navigatorKey().attach(frame.get());
    tap(R"({"route":"manage_clients"})");  // a navigator, no session: replaces the first
    ASSERT_TRUE(NotificationRouter::pending().has_value());
    auto* screen = qobject_cast<app::LoginScreen*>(nav()->top());
    screen->userIdField()->setText("1001");
    screen->loginNameField()->setText("owner");
    screen->passwordField()->setText("owner@123");
    testsupport::run(screen->state()->handleLogin());
    auto* clients = waitTop<app::ManageClientsScreen>();
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(nav()->depth(), 2);
    EXPECT_NE(qobject_cast<app::MenusScreen*>(nav()->screens().first()), nullptr);  // over the dashboard
    EXPECT_EQ(clients->tabLabels(), (QStringList{"New Client", "Edit Client", "All Clients"}));
    EXPECT_FALSE(NotificationRouter::pending().has_value());
}

TEST_F(NotificationRouting, AnEmployeeReachesOnlyTheAreasTheFlagsAllow) {
    storeSession(QStringLiteral("Employee"));
    const QString cacheKey = QStringLiteral("employee_permissions_cache_1001_BR01");
    struct Case {
        Answer perms;
        const char* cache;  // stored before, or null
        const char* route;
        const char* screen;
        bool restricted;
    } cases[] = {
        {Answer::json(R"({"status":"success","permissions":{"can_payments":1}})"), nullptr, "payments", "PaymentsPage", false},
        {Answer::json(R"({"status":"success","permissions":{"can_payments":1}})"), nullptr, "settings", "NotificationsScreen", true},
        {Answer::json(R"({"status":"success","permissions":{"can_billing":"1"}})"), nullptr, "billing", "BillingPage", false},
        {Answer::json(R"({"status":"success","permissions":{"can_billing":1.0}})"), nullptr, "billing", "NotificationsScreen", true},
        {Answer::json(R"({"status":"success","permission_row_found":0,"permissions":{"can_reports":1}})"),
         R"({"can_reports":1})", "reports", "NotificationsScreen", true},
        {Answer::silent(), R"({"can_reports":1})", "reports", "ReportsScreen", false},
        {Answer::silent(), nullptr, "reports", "NotificationsScreen", true},
        {Answer::json("{}", 404), R"({"can_reports":1})", "nothing", "NotificationsScreen", false},
    };
    ASSERT_TRUE(settled(open(employee())));
    for (const auto& c : cases) {
        app::Preferences::instance().remove(cacheKey);
        if (c.cache) app::Preferences::instance().setString(cacheKey, QString::fromLatin1(c.cache));
        server.queue(kPerms, c.perms);
        const int before = int(notices().size());
        tap(QStringLiteral(R"({"route":"%1"})").arg(QString::fromLatin1(c.route)));
        EXPECT_EQ(nav()->top()->objectName(), QString::fromLatin1(c.screen)) << c.route;
        testsupport::pump(20);
        const bool warned = notices().size() > before &&
                            notices().last().message == QStringLiteral("Your access is restricted. Please contact Owner.");
        EXPECT_EQ(warned, c.restricted) << c.route;
    }
}

// ---------------------------------------------------------------------------

TEST_F(NotificationList, ListsInTheServersOrderAndReadsEachRow) {
    auto* list = openList(kThree);
    ASSERT_EQ(titles(list), (QStringList{"New booking <b>B-7</b>", "Paid", "No id"}));
    ASSERT_EQ(list->rows().size(), 3);
    const auto fields = ScriptedServer::formFields(server.requestsTo(kUnread).last().body);
    EXPECT_EQ(fields, (QList<QPair<QString, QString>>{{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "0"}}));
    QWidget* first = list->rows().first();
    auto* title = first->findChild<QLabel*>(QStringLiteral("NotificationTitle"));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("KindChip"))->text().endsWith(QLatin1String("NEW BOOKING")), true);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("KindIcon"))->property("icon").toString(), QStringLiteral("shopping_bag"));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("BookingChip"))->text(), QStringLiteral("Booking: B-7"));
    EXPECT_EQ(list->rows().at(2)->findChild<QLabel*>(QStringLiteral("KindChip")), nullptr);  // no kind
}

TEST_F(NotificationList, LoadOutcomes) {
    struct Case {
        Answer answer;
        int rows;  // -1: the previous list stays
    } cases[] = {
        {Answer::json(R"({"status":"success"})"), 0},
        {Answer::json(R"({"status":"error","notifications":[{"title":"x"}]})"), 0},
        {Answer::json(R"({"status":true,"notifications":[{"title":"x"}]})"), 1},
        {Answer::json(kThree, 500), -1},
        {Answer::json("<html>"), -1},
        {Answer::json(R"({"status":"success","notifications":"x"})"), -1},
        {Answer::silent(), -1},
    };
    auto* list = openList(kThree);
    for (const auto& c : cases) {
        server.queue(kUnread, Answer::json(kThree));
        testsupport::run(list->state()->fetchNotifications());
        ASSERT_EQ(list->state()->notifications().size(), 3);
        server.queue(kUnread, c.answer);
        testsupport::run(list->state()->fetchNotifications());
        EXPECT_EQ(list->state()->notifications().size(), c.rows < 0 ? 3 : c.rows) << c.answer.body.constData();
        EXPECT_FALSE(list->state()->loading());
        if (c.rows == 0) EXPECT_TRUE(list->findChild<QWidget*>(QStringLiteral("NotificationsEmpty"))->isVisible());
    }
}

TEST_F(NotificationList, ATapMarksReadRefreshesTheBadgeAndOpensTheBooking) {
    struct Case {
        Answer answer;
        bool removed;
        bool lost = false;  // the list and the badge are read again to find out
    } cases[] = {
        {Answer::json(R"({"status":"success"})"), true},  {Answer::json(R"({"status":"ALREADY_READ"})"), true},
        {Answer::json(R"({"status":true})"), true},       {Answer::json(R"({"status":"error"})"), false},
        {Answer::json(R"({"status":"success"})", 500), false}, {Answer::silent(), false, true},
    };
    for (const auto& c : cases) {
        server.clear();
        server.on(kMarkRead, c.answer);
        auto* list = openList(kThree);
        const int unread = server.count(kUnread);
        testsupport::mouseClick(list->rows().first(), Qt::LeftButton);
        auto* booking = waitTop<app::BookingDetailScreen>();
        ASSERT_NE(booking, nullptr) << c.answer.body.constData();
        EXPECT_EQ(booking->bookingNo(), QStringLiteral("B-7"));
        EXPECT_EQ(booking->context().branchCode, QStringLiteral("BR01"));
        EXPECT_EQ(booking->context().loginType, QStringLiteral("Premium"));
        EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kMarkRead).first().body),
                  (QList<QPair<QString, QString>>{{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"notif_id", "11"}}));
        EXPECT_EQ(titles(list).contains(QStringLiteral("New booking <b>B-7</b>")), !c.removed);
        if (c.lost)
            EXPECT_GT(server.count(kUnread), unread);  // read again
        else
            EXPECT_EQ(server.count(kUnread), unread + (c.removed ? 1 : 0));  // the badge refresh
        click(booking->backButton());
        EXPECT_EQ(waitTop<app::NotificationsScreen>(), list);
    }
}

// Tab reaches a row, and Return, the keypad's Enter or Space opens it as a tap does.
TEST_F(NotificationList, ARowOpensByKeyboard) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& k : keys) {
        server.clear();
        server.on(kMarkRead, Answer::json(R"({"status":"success"})"));
        auto* list = openList(kThree);
        QWidget* row = list->rows().first();
        EXPECT_TRUE(row->focusPolicy() & Qt::TabFocus);
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(row); }));
        testsupport::keyClick(row, k.key, k.modifiers);
        auto* booking = waitTop<app::BookingDetailScreen>();
        ASSERT_NE(booking, nullptr) << k.key;
        EXPECT_EQ(booking->bookingNo(), QStringLiteral("B-7"));
        click(booking->backButton());
        EXPECT_EQ(waitTop<app::NotificationsScreen>(), list);
    }
}

// A row opened from the keyboard goes from the list: the focus rests, marked, on the row now in its
// place, on the one before it when it was the last, and on the empty list after the only one.
TEST_F(NotificationList, AfterARowOpenedByKeyTheFocusRestsOnTheNextRow) {
    server.on(kMarkRead, Answer::json(R"({"status":"success"})"));
    auto* list = openList(R"({"status":"success","notifications":[
      {"notif_id":"31","title":"One","type":"payment"},
      {"notif_id":"32","title":"Two","type":"payment"},
      {"notif_id":"33","title":"Three","type":"payment"}]})");
    ASSERT_TRUE(testsupport::showActive(list->window()));
    auto rowOf = [&](const QString& id) -> QWidget* {
        for (QWidget* r : list->rows())
            if (r->property("notifId").toString() == id) return r;
        return nullptr;
    };
    const struct {
        const char* open;
        Qt::Key key;
        const char* rests;  // "" = the empty list
    } steps[] = {{"31", Qt::Key_Space, "32"}, {"33", Qt::Key_Return, "32"}, {"32", Qt::Key_Space, ""}};
    int left = 3;
    for (const auto& st : steps) {
        SCOPED_TRACE(st.open);
        QWidget* row = rowOf(QString::fromLatin1(st.open));
        ASSERT_NE(row, nullptr);
        row->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(row); }));
        testsupport::keyClick(row, st.key);
        --left;
        ASSERT_TRUE(testsupport::waitUntil([&] { return list->state()->notifications().size() == left; }));
        QWidget* want = *st.rests ? rowOf(QString::fromLatin1(st.rests))
                                  : list->findChild<QWidget*>(QStringLiteral("NotificationsEmpty"));
        ASSERT_NE(want, nullptr);
        testsupport::waitUntil([&] {
            return testsupport::focusedIn(want) && testsupport::focusMarkPixels(want) > testsupport::ringPixels(want);
        });
        EXPECT_TRUE(testsupport::focusedIn(want));
        EXPECT_GT(testsupport::focusMarkPixels(want), testsupport::ringPixels(want));
    }
}

TEST_F(NotificationList, RowsWithoutIdOrBookingAndAClosedList) {
    auto* list = openList(kThree);
    // No id: the booking opens without any request.
    testsupport::mouseClick(list->rows().at(2), Qt::LeftButton);
    auto* booking = waitTop<app::BookingDetailScreen>();
    ASSERT_NE(booking, nullptr);
    EXPECT_EQ(booking->bookingNo(), QStringLiteral("B-9"));
    EXPECT_EQ(server.count(kMarkRead), 0);
    nav()->pop();
    list = waitTop<app::NotificationsScreen>();
    // No booking: marked read, nothing opens.
    server.on(kMarkRead, Answer::json(R"({"status":"success"})"));
    testsupport::mouseClick(list->rows().at(1), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->state()->notifications().size() == 2; }));
    testsupport::pump(30);
    EXPECT_EQ(nav()->top(), list);
    // Closed while the mark-read runs: nothing opens.
    Answer slow = Answer::json(R"({"status":"success"})");
    slow.delayMs = 150;
    server.on(kMarkRead, slow);
    testsupport::mouseClick(list->rows().at(0), Qt::LeftButton);
    EXPECT_TRUE(list->rows().at(0)->findChild<QWidget*>(QStringLiteral("MarkingProgress")) != nullptr);
    nav()->pop();
    testsupport::pump(300);
    EXPECT_NE(dashboard(), nullptr);
    EXPECT_EQ(nav()->depth(), 1);
}

// A double click on a row, made from the window system's events: the first click marks it read and
// the list drops it, so the second press lands on the next row, which it must leave unread.
TEST_F(NotificationList, ADoubleClickOnARowMarksThatRowAlone) {
    server.on(kMarkRead, Answer::json(R"({"status":"success"})"));
    auto* list = openList(R"({"status":"success","notifications":[
      {"notif_id":"21","title":"Paid","type":"payment"},
      {"notif_id":"22","title":"Paid again","type":"payment"},
      {"notif_id":"23","title":"Paid once more","type":"payment"}]})");
    ASSERT_EQ(list->rows().size(), 3);
    QWidget* first = list->rows().first();
    QWindow* window = list->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QPointF at = first->mapTo(first->window(), first->rect().center());
    int clock = QTest::lastMouseTimestamp + 1000;
    const auto click = [&] {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            const int time = ++clock;
            testsupport::inLoop([&] {
                qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier, time);
            });
        }
    };
    click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->rows().size() == 2 && !list->state()->isMarking("21"); }));
    // The list lays the rows out again on a later turn: the next row moves up to where the first was.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return list->rows().first()->geometry().contains(
            list->rows().first()->parentWidget()->mapFrom(list->window(), at.toPoint()));
    })) << "the next row stands where the first was";
    click();  // the double click's second press, on the row that moved up
    EXPECT_FALSE(list->state()->isMarking("22"));
    // A click of its own on the last row: the requests sent are the first row's and this one's.
    clock += 2 * QTest::mouseDoubleClickInterval;
    QWidget* last = list->rows().at(1);
    at = last->mapTo(last->window(), last->rect().center());
    click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles(list) == QStringList{"Paid again"}; }));
    QStringList marked;
    for (const auto& r : server.requestsTo(kMarkRead)) marked << ScriptedServer::formFields(r.body).last().second;
    EXPECT_EQ(marked, (QStringList{"21", "23"}));
    EXPECT_EQ(nav()->top(), list);
    QTest::lastMouseTimestamp = clock + 2 * QTest::mouseDoubleClickInterval;
}

// The unread list of a shop that never opened it: each notification with its text, the whole above
// the 8 MiB cap of a record's answer.
QByteArray manyUnread(int n) {
    QByteArray body = R"({"status":"success","notifications":[)";
    body.reserve(qsizetype(n) * 190 + 64);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) body += ',';
        body += R"({"notif_id":")" + QByteArray::number(i) + R"(","title":"Booking B-)" + QByteArray::number(i) +
                R"( accepted","body":"Pickup at the counter between ten and six; the client asked for a call before",)"
                R"("type":"accepted","created_at":"2024-03-05 15:07:00"})";
    }
    return body + "]}";
}

// The unread list at any size a shop reaches: it opens, one past the list cap says it is
// too large, and a list not read is never "all caught up"; the bell keeps its count meanwhile.
TEST_F(NotificationList, AHundredThousandUnreadOpenAndAListNotReadIsNeverAllCaughtUp) {
    answeredReadsWaitForTheirAnswer();
    const QByteArray many = manyUnread(100000);
    ASSERT_GT(many.size(), app::ApiClient::kDefaultMaxAnswer);
    auto* list = openList(many);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list->state()->loading(); }));
    EXPECT_EQ(list->state()->notifications().size(), 100000);
    // The cards near the view are made; scrolled to its end, the list makes the next ones, up to 200.
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->rows().size() >= app::NotificationsScreen::kFirstCards; }));
    testsupport::pump(100);
    EXPECT_LT(list->rows().size(), app::NotificationsScreenState::kShownCards / 2);
    auto* bar = list->findChild<QScrollArea*>(QStringLiteral("NotificationsScroll"))->verticalScrollBar();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        bar->setValue(bar->maximum());
        return list->rows().size() == app::NotificationsScreenState::kShownCards;
    }));
    QStringList ids;
    for (QWidget* row : list->rows()) ids << row->property("notifId").toString();
    EXPECT_EQ(ids.first(), QStringLiteral("1"));
    EXPECT_EQ(ids.last(), QStringLiteral("200"));
    EXPECT_EQ(ids.removeDuplicates(), 0);
    auto* more = list->findChild<QLabel*>(QStringLiteral("NotificationsMore"));
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->text(), QStringLiteral("Showing 200 of 1,00,000 unread notifications."));
    EXPECT_FALSE(list->findChild<QWidget*>(QStringLiteral("NotificationsEmpty"))->isVisible());
    nav()->pop();
    auto* menus = waitTop<app::MenusScreen>();
    ASSERT_NE(menus, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return menus->bell()->count() == 100000; }));

    const QString tooLarge = QStringLiteral("This list is too large to show here. Narrow the search.");
    struct Case {
        const char* name;
        Answer answer;
        QString text;
    } const cases[] = {
        {"past the list cap", Answer::declaring(app::ApiClient::kListMaxAnswer + 1), tooLarge},
        {"server error", Answer::json("{}", 500), QStringLiteral("Server is not responding right now. Please try again later.")},
        {"not json", Answer::json("<html>"), QStringLiteral("Invalid server response. Please try again later.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kUnread, c.answer);
        const int before = server.count(kUnread);
        click(menus->bell());
        list = waitTop<app::NotificationsScreen>();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) == before + 1 && !list->state()->loading(); }));
        EXPECT_FALSE(list->findChild<QWidget*>(QStringLiteral("NotificationsEmpty"))->isVisible());
        auto* error = list->findChild<QLabel*>(QStringLiteral("NotificationsErrorText"));
        ASSERT_NE(error, nullptr);
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), c.text);
        // Retry reads it again.
        testsupport::mouseClick(list->findChild<QPushButton*>(QStringLiteral("NotificationsRetry")), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) == before + 2 && !list->state()->loading(); }));
        EXPECT_TRUE(error->isVisible());
        // The bell is counted again when the list closes; a count not read leaves it as it was.
        nav()->pop();
        ASSERT_EQ(waitTop<app::MenusScreen>(), menus);
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) >= before + 3; }));
        EXPECT_EQ(menus->bell()->count(), 100000);
        EXPECT_TRUE(menus->bell()->badgeVisible());
    }
}

// A mark-read whose answer is lost, on a list of a hundred thousand unread: the check reads the list
// as the screen does (the list's cap, off the UI thread) and finds the card marked, without reading
// the list again. A check that cannot read holds the card back only until its time is past: the next
// tap sends the mark again (marked twice, it is "already_read").
TEST_F(NotificationList, AHundredThousandUnreadALostMarkReadIsCheckedAndNeverHoldsTheCardForGood) {
    app::WriteCheck::setSpacingForTesting(50ms);
    app::WriteCheck::setUnsettledWindowForTesting(500ms);
    answeredReadsWaitForTheirAnswer();  // the mark-reads keep the short limit: they are never answered
    const QByteArray many = manyUnread(100000);
    auto* list = openList(many);
    ASSERT_EQ(list->state()->notifications().size(), 100000);
    // Whether the list is read again (its spinner shown, its view put back at its top).
    const auto reloaded = std::make_shared<bool>(false);
    const QPointer<app::NotificationsScreenState> state = list->state();
    QObject::connect(state, &app::NotificationsScreenState::changed, state,
                     [reloaded, state] { *reloaded = *reloaded || (state && state->loading()); });
    const auto firstId = [&] { return list->rows().first()->property("notifId").toString(); };

    // Lost; the list, read again, no longer holds the first card.
    QByteArray withoutFirst = many;
    const qsizetype cardEnd = withoutFirst.indexOf("},{") + 2;
    withoutFirst.remove(withoutFirst.indexOf('[') + 1, cardEnd - withoutFirst.indexOf('[') - 1);
    ASSERT_GT(withoutFirst.size(), app::ApiClient::kDefaultMaxAnswer);
    server.on(kMarkRead, Answer::silent());
    server.on(kUnread, Answer::json(withoutFirst));
    ASSERT_EQ(firstId(), QStringLiteral("1"));
    testsupport::mouseClick(list->rows().first(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list->state()->isMarking("1"); }, 30s));
    EXPECT_EQ(list->state()->notifications().size(), 99999);
    EXPECT_EQ(firstId(), QStringLiteral("2"));
    EXPECT_FALSE(*reloaded) << "the list was read again";
    EXPECT_EQ(server.count(kMarkRead), 1);

    // Lost again, and the list cannot be read: once the mark's time is past, the next tap sends it.
    server.on(kUnread, Answer::json(R"({"status":"error"})", 500));
    testsupport::mouseClick(list->rows().first(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->state()->isMarking("2"); }));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !list->state()->isMarking("2") && !list->state()->loading(); }, 30s));
    ASSERT_EQ(firstId(), QStringLiteral("2"));
    EXPECT_EQ(server.count(kMarkRead), 2);
    server.on(kMarkRead, Answer::json(R"({"status":"already_read"})"));
    testsupport::mouseClick(list->rows().first(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstId() == QStringLiteral("3"); }, 30s));
    EXPECT_EQ(server.count(kMarkRead), 3);
    EXPECT_EQ(list->state()->notifications().size(), 99998);
    app::WriteCheck::setSpacingForTesting(2500ms);
}

// Under the application style sheet the list's scroll area once filled with
// the default grey instead of the screen's own colour.
TEST_F(NotificationList, TheListStandsOnTheScreensOwnBackground) {
    auto* list = openList(kThree);
    ASSERT_EQ(list->rows().size(), 3);
    testsupport::pump(20);
    const QImage shot = list->grab().toImage();
    // Below the last row, near the bottom edge: the list's empty space.
    const QPoint below(list->width() / 2, list->height() - 4);
    EXPECT_EQ(QColor(shot.pixel(below)).name(), app::theme::kFieldFill.name());
}

// A card is as tall as its lines: no band under the text, no chip stretched.
TEST_F(NotificationList, EachCardIsAsTallAsItsLines) {
    auto* list = openList(kThree);
    ASSERT_EQ(list->rows().size(), 3);
    for (int width : {1280, 1920}) {
        list->window()->resize(width, 720);
        testsupport::pump(20);
        for (QWidget* row : list->rows()) {
            int bottom = 0;
            int chipHint = 0;  // the chips of a card share the tallest one's height
            for (auto* l : row->findChildren<QLabel*>())
                if (l->objectName().endsWith(QLatin1String("Chip"))) chipHint = std::max(chipHint, l->sizeHint().height());
            for (auto* l : row->findChildren<QLabel*>()) {
                if (!l->isVisible()) continue;
                bottom = std::max(bottom, l->geometry().bottom());
                if (l->objectName().endsWith(QLatin1String("Chip")))
                    EXPECT_LE(l->height(), chipHint + 2) << l->objectName().toStdString() << " at " << width;
                if (l->objectName() == QLatin1String("NotificationTitle") || l->objectName() == QLatin1String("NotificationBody"))
                    EXPECT_LE(l->height(), l->heightForWidth(l->width()) + 2) << l->objectName().toStdString() << " at " << width;
            }
            EXPECT_LE(row->height() - bottom, 16) << "at " << width;
        }
    }
}

}  // namespace TEST_FILE_SCOPE
