// The dashboard's actions: logout, the exit question, the rating prompt and
// its counters, the store listing, and the share sheet.
#include "dashboard_fixture.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

#include "login/login_screen.h"
#include "manage_clients/manage_clients_screen.h"
#include "menus/dashboard_dialogs.h"
#include "shell/build_settings.h"
#include "shell/detached_task.h"

namespace TEST_FILE_SCOPE {

using namespace dashtest;

namespace {

class DashboardLogout : public DashboardFixture {
protected:
    void SetUp() override {
        DashboardFixture::SetUp();
        auto& p = app::Preferences::instance();
        p.setStrings({{"user_id", "1001"}, {"user_branch_code", "BR01"}, {"login_type", "Premium"}, {"user_type", "Owner"},
                      {"device_id", "dev-1"}, {"dashboard_open_count", "2"}});
    }
    // Drawer, "Logout", then the exit question answered with `answer`.
    void logout(app::MenusScreen* s, const char* answer) {
        s->setDrawerOpen(true);
        click(s->drawerButton(QStringLiteral("Logout")));
        auto* q = waitDialog<app::ExitQuestionDialog>(s);
        ASSERT_NE(q, nullptr);
        click(q->findChild<QPushButton*>(QString::fromLatin1(answer)));
    }
};
class DashboardRating : public DashboardFixture {
protected:
    void TearDown() override {
        app::MenusScreen::setQuestionDelayForTesting(0ms);
        DashboardFixture::TearDown();
    }
    static app::StarRatingDialog* shownPrompt(app::MenusScreen* s) {
        if (!s) return nullptr;
        for (auto* d : s->findChildren<app::StarRatingDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    static QAbstractButton* tile(app::MenusScreen* s, const QString& title) {
        for (QAbstractButton* b : s->tiles())
            if (b->text() == title) return b;
        return nullptr;
    }
    static bool promptShownStored() {
        return app::Preferences::instance().getBool(QStringLiteral("rate_prompt_shown")).value_or(false);
    }
};

// Notes when each of the dashboard's questions (the rating prompt, the
// permission question) starts to show, on the test's clock.
class QuestionLog : public QObject {
public:
    QuestionLog() {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~QuestionLog() override { qApp->removeEventFilter(this); }
    QList<qint64> shown;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show &&
            (qobject_cast<app::StarRatingDialog*>(o) || qobject_cast<app::PermissionDeniedDialog*>(o)))
            shown << clock.elapsed();
        return false;
    }
};

// Keeps the rating prompt off the screen: from its showing on, nothing of it
// is painted (as before its window is mapped).
class PromptUnpainted : public QObject {
public:
    PromptUnpainted() { qApp->installEventFilter(this); }
    ~PromptUnpainted() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::Show && qobject_cast<app::StarRatingDialog*>(w)) {
            // Filtered before what the dashboard installed as it opened the prompt.
            qApp->removeEventFilter(this);
            qApp->installEventFilter(this);
        }
        return e->type() == QEvent::Paint && qobject_cast<app::StarRatingDialog*>(w->window());
    }
};
class DashboardShare : public DashboardFixture {};
class DashboardPermissions : public DashboardFixture {};

}  // namespace

TEST_F(DashboardLogout, SuccessRemovesOnlyTheUserIdAndShowsTheLogin) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    logout(s, "Yes");
    ASSERT_NE(waitTop<app::LoginScreen>(), nullptr);
    const auto fields = ScriptedServer::formFields(server.requestsTo(kLogout).first().body);
    ASSERT_EQ(fieldNames(server.requestsTo(kLogout).first().body), (QStringList{"userid", "logout_datetime"}));
    EXPECT_EQ(fields[0].second, QStringLiteral("1001"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$")).match(fields[1].second).hasMatch());
    auto& p = app::Preferences::instance();
    EXPECT_FALSE(p.contains(QStringLiteral("user_id")));
    for (const char* kept : {"user_branch_code", "login_type", "user_type", "device_id", "dashboard_open_count"})
        EXPECT_TRUE(p.contains(QString::fromLatin1(kept))) << kept;
    EXPECT_TRUE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/thanku.wav")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kEndSession) == 1; }));
    testsupport::pump(50);
    EXPECT_EQ(server.count(kEndSession), 1);
    EXPECT_EQ(nav()->depth(), 1);
}

TEST_F(DashboardLogout, AnythingButLogoutSuccessIsAFailureShownToTheUser) {
    struct Case {
        Answer answer;
        QString notice;
        bool prefix;
    } cases[] = {
        {Answer::json(R"({"status":"Logout_Success"})"), "Logout_Success", false},
        {Answer::json(R"({"message":"bye"})"), "Logout failed. Please try again.", false},
        {Answer::json(R"({"status":"logout_success"})", 500), "Server error. Please try again later.", false},
        {Answer::json(R"({"status":1})"), "Error: ", true},
    };
    auto* s = open();
    ASSERT_TRUE(settled(s));
    for (const auto& c : cases) {
        server.queue(kLogout, c.answer);
        const int before = int(notices().size());
        logout(s, "Yes");
        ASSERT_TRUE(testsupport::waitUntil([&] { return notices().size() > before; })) << c.notice.toStdString();
        const app::Notice n = notices().last();
        EXPECT_EQ(n.kind, app::NoticeKind::failure);
        if (c.prefix) EXPECT_TRUE(n.message.startsWith(c.notice) && n.message.size() > c.notice.size()) << n.message.toStdString();
        else EXPECT_EQ(n.message, c.notice);
        EXPECT_EQ(nav()->top(), s);
        EXPECT_EQ(app::Preferences::instance().value(QStringLiteral("user_id")), QStringLiteral("1001"));
        EXPECT_FALSE(s->state()->loggingOut());
    }
    EXPECT_EQ(server.count(kEndSession), 0);
    EXPECT_FALSE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/thanku.wav")));
}

// A logout whose answer is lost (none in time, the connection cut, an answer that cannot be read) may
// have ended the session on the server: it ends here too, as after success (a second logout is harmless).
TEST_F(DashboardLogout, ALostAnswerEndsTheSessionAsASuccessDoes) {
    const Answer lost[] = {Answer::silent(), Answer::closed(), Answer::json("<html>")};
    for (const Answer& answer : lost) {
        SCOPED_TRACE(answer.never ? "no answer" : answer.close ? "cut" : "unreadable");
        app::Preferences::instance().setString(QStringLiteral("user_id"), QStringLiteral("1001"));
        server.on(kLogout, answer);
        auto* s = open();
        ASSERT_TRUE(settled(s));
        const int before = int(notices().size());
        logout(s, "Yes");
        ASSERT_NE(waitTop<app::LoginScreen>(), nullptr);
        EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("user_id")));
        for (const app::Notice& n : notices().mid(before)) EXPECT_NE(n.kind, app::NoticeKind::failure) << n.message.toStdString();
        EXPECT_TRUE(FakePlugins::instance().sounds.contains(QStringLiteral("quenbys_dhwani/thanku.wav")));
    }
}

TEST_F(DashboardLogout, NoOrEscapeSendsNothingAndTheBackActionAsksFirst) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    logout(s, "No");
    s->setDrawerOpen(true);
    click(s->drawerButton(QStringLiteral("Logout")));
    auto* q = waitDialog<app::ExitQuestionDialog>(s);
    testsupport::keyClick(q, Qt::Key_Escape);
    testsupport::pump(30);
    EXPECT_EQ(server.count(kLogout), 0);
    EXPECT_EQ(nav()->top(), s);

    // The back action over another screen: "No" stays, "Yes" goes back.
    nav()->push(new app::MenusScreen("1001", "BR01", "Premium", "Owner"));
    auto* top = waitTop<app::MenusScreen>();
    for (const char* answer : {"No", "Yes"}) {
        testsupport::keyClick(top, Qt::Key_Left, Qt::AltModifier);
        auto* d = waitDialog<app::ExitQuestionDialog>(top);
        ASSERT_NE(d, nullptr);
        click(d->findChild<QPushButton*>(QString::fromLatin1(answer)));
        testsupport::pump(30);
    }
    EXPECT_EQ(nav()->top(), s);
    EXPECT_EQ(server.count(kLogout), 0);
}

// The exit question and the rating prompt stand alone over the dimmed
// dashboard: the drawer the question came from closes, and the dim goes with
// the answer.
TEST_F(DashboardLogout, TheExitQuestionStandsOverTheDimmedDashboardWithTheDrawerClosed) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    const auto dim = [&]() -> QWidget* {
        for (QWidget* w : s->window()->findChildren<QWidget*>(QStringLiteral("DimBehind")))
            if (w->isVisible()) return w;
        return nullptr;
    };
    s->setDrawerOpen(true);
    click(s->drawerButton(QStringLiteral("Logout")));
    auto* q = waitDialog<app::ExitQuestionDialog>(s);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(s->drawerOpen());
    ASSERT_NE(dim(), nullptr);
    EXPECT_EQ(dim()->geometry(), s->window()->rect());
    // Over everything of the window: the dim is its last child drawn.
    EXPECT_EQ(s->window()->childAt(s->window()->rect().center()), dim());
    click(q->findChild<QPushButton*>(QStringLiteral("No")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return dim() == nullptr; }));
    EXPECT_EQ(server.count(kLogout), 0);
}

TEST_F(DashboardRating, ThePromptComesAtTheFourthOpeningAndCountsStopAfterIt) {
    for (int opening = 1; opening <= 5; ++opening) {
        auto* s = open();
        ASSERT_TRUE(settled(s));
        app::StarRatingDialog* dialog = nullptr;
        if (opening == 4) {
            dialog = waitDialog<app::StarRatingDialog>(s);
        } else {
            // The counter runs once the badge has its answer.
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) == opening; }));
            ASSERT_TRUE(testsupport::waitUntil([&] {
                return app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")) == std::min(opening, 4);
            }));
            testsupport::pump(60);
        }
        EXPECT_EQ(s->findChild<app::StarRatingDialog*>() != nullptr, opening == 4) << opening;
        EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")), std::min(opening, 4));
        if (dialog) {
            EXPECT_NE(s->window()->findChild<QWidget*>(QStringLiteral("DimBehind")), nullptr);
            EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("StarTitle"))->text(), QStringLiteral("Enjoying the app?"));
            EXPECT_EQ(dialog->choiceText(), QStringLiteral("5/5"));
            click(dialog->starButtons().at(2));
            EXPECT_EQ(dialog->choiceText(), QStringLiteral("3/5"));
            EXPECT_EQ(dialog->starButtons().at(2)->text(), QStringLiteral("★"));
            EXPECT_EQ(dialog->starButtons().at(3)->text(), QStringLiteral("☆"));
            click(dialog->submitButton());
            ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
            EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("rate_prompt_selected_rating")), 3);
            EXPECT_EQ(app::Preferences::instance().getBool(QStringLiteral("rate_prompt_shown")), true);
            EXPECT_TRUE(testsupport::waitUntil([&] { return s->window()->findChild<QWidget*>(QStringLiteral("DimBehind")) == nullptr; }));
        }
    }
    EXPECT_EQ(FakePlugins::instance().launchedUrls, QStringList{app::BuildSettings::storeAppUrl()});
}

TEST_F(DashboardRating, NotNowOrTheDrawersRatingEndTheAutomaticPrompt) {
    // "Not now" at the fourth opening: never again, nothing stored.
    app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 3);
    auto* s = open();
    auto* dialog = waitDialog<app::StarRatingDialog>(s);
    ASSERT_NE(dialog, nullptr);
    click(dialog->notNowButton());
    for (int i = 0; i < 2; ++i) {
        const int unread = server.count(kUnread);
        s = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) > unread; }));
        testsupport::pump(60);
        EXPECT_EQ(s->findChild<app::StarRatingDialog*>(), nullptr);
    }
    EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("rate_prompt_selected_rating")));
    EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")), 4);

    // The drawer's "Rate Us" before the fourth opening stops the prompt for good.
    testsupport::resetAppState();
    s = open();
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")) == 1; }));
    s->setDrawerOpen(true);
    click(s->drawerButton(QStringLiteral("Rate Us")));
    dialog = waitDialog<app::StarRatingDialog>(s);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("StarTitle"))->text(), QStringLiteral("Rate Us"));
    click(dialog->starButtons().at(0));
    click(dialog->submitButton());
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
    EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("manual_rate_selected_rating")), 1);
    for (int i = 0; i < 4; ++i) {
        const int unread = server.count(kUnread);
        s = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) > unread; }));
        testsupport::pump(60);
        EXPECT_EQ(s->findChild<app::StarRatingDialog*>(), nullptr);
    }
    EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")), 1);
}

// The prompt belongs to a dashboard the user sees: one covered by an area
// right after its first frame neither shows it over the area nor keeps
// waiting for it; the next dashboard that stays on top asks. One covered
// while its prompt is open closes it unanswered. Either way none of its work
// stays held.
TEST_F(DashboardRating, ACoveredDashboardLeavesThePromptAndEndsItsStartUpWork) {
    for (bool promptOpenFirst : {false, true}) {
        SCOPED_TRACE(promptOpenFirst);
        testsupport::resetAppState();
        app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 3);
        // Without a prompt open first, the wait outlasts the test: only covering ends it.
        app::MenusScreen::setQuestionDelayForTesting(promptOpenFirst ? 0ms : 1h);
        QPointer<app::MenusScreen> s = open();
        ASSERT_TRUE(settled(s));
        ASSERT_TRUE(testsupport::waitUntil([] {
            return app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")) == 4;
        }));
        if (promptOpenFirst) {
            ASSERT_NE(waitDialog<app::StarRatingDialog>(s), nullptr);
            ASSERT_TRUE(testsupport::waitUntil(  // on screen
                [] { return app::Preferences::instance().getBool(QStringLiteral("rate_prompt_shown")) == true; }));
            // Another screen covers the dashboard (a tapped notification opens one so).
            nav()->push(new QWidget);
        } else {
            QAbstractButton* clients = nullptr;
            for (QAbstractButton* b : s->tiles())
                if (b->text() == QStringLiteral("Manage Clients")) clients = b;
            click(clients);
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() != s.data(); }));
        ASSERT_TRUE(testsupport::waitUntil([] { return app::detachedTaskCount() == 0; }))
            << app::detachedTaskCount() << " pieces of the dashboard's work still held";
        EXPECT_EQ(shownPrompt(s), nullptr);
        EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("rate_prompt_selected_rating")));
        if (promptOpenFirst) {
            // Shown once, closed unanswered: it never comes again, on top or not.
            EXPECT_EQ(app::Preferences::instance().getBool(QStringLiteral("rate_prompt_shown")), true);
            nav()->pop();
            ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() == s.data(); }));
            testsupport::pump(60);
            EXPECT_EQ(shownPrompt(s), nullptr);
            continue;
        }
        EXPECT_FALSE(app::Preferences::instance().contains(QStringLiteral("rate_prompt_shown")));
        // The area's back arrow builds a new dashboard in place of the covered
        // one, which asks: the first later opening that stays on top.
        app::MenusScreen::setQuestionDelayForTesting(0ms);
        auto* area = waitTop<app::ManageClientsScreen>();
        ASSERT_NE(area, nullptr);
        click(area->backButton());
        auto* next = waitTop<app::MenusScreen>();
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next, s.data());
        EXPECT_EQ(nav()->depth(), 1);
        auto* prompt = waitDialog<app::StarRatingDialog>(next);
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")), 5);
        EXPECT_EQ(shownPrompt(s), nullptr);
        click(prompt->notNowButton());
        EXPECT_TRUE(testsupport::waitUntil([] { return app::detachedTaskCount() == 0; }))
            << app::detachedTaskCount() << " pieces of work still held";
        EXPECT_TRUE(s.isNull());  // removed with the area
    }
}

// A question comes only over a dashboard left alone for a moment. A tile
// pressed as soon as the dashboard is back from an area, and held past the
// wait, opens its area on release: the question never takes the click, and
// the next dashboard left alone asks it.
TEST_F(DashboardRating, AQuestionNeverTakesATileClickMadeRightAfterComingBack) {
    struct Case {
        const char* name;
        bool rating;  // else the permission question
    } cases[] = {{"rating prompt", true}, {"permission question", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::resetAppState();
        FakePlugins& fake = FakePlugins::instance();
        if (c.rating) {
            app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 3);
        } else {
            app::Preferences::instance().setBool(QStringLiteral("rate_prompt_shown"), true);
            fake.permissionStates.insert(QStringLiteral("phone"), QStringLiteral("permanentlyDenied"));
        }
        // The first dashboard is left at once; its question stays due.
        app::MenusScreen::setQuestionDelayForTesting(1h);
        QuestionLog questions;
        auto* s = open();
        ASSERT_TRUE(settled(s));
        click(tile(s, QStringLiteral("Manage Clients")));
        // Held by a guard: once the area is gone a new one may take its address.
        QPointer<app::ManageClientsScreen> area = waitTop<app::ManageClientsScreen>();
        ASSERT_NE(area, nullptr);

        const auto wait = 50ms;
        app::MenusScreen::setQuestionDelayForTesting(wait);
        // Back; the new dashboard's tile is pressed on the turn it shows on.
        QPointer<QAbstractButton> pressed;
        const auto onTop = QObject::connect(nav(), &app::Navigator::topChanged, frame.get(), [&](QWidget* top) {
            auto* next = qobject_cast<app::MenusScreen*>(top);
            if (!next) return;
            QTimer::singleShot(0, next, [&pressed, next] {
                QAbstractButton* t = tile(next, QStringLiteral("Manage Clients"));
                ASSERT_TRUE(t && t->isVisible() && !t->rect().isEmpty());
                QTest::mousePress(t, Qt::LeftButton, {}, t->rect().center());
                pressed = t;
            });
        });
        click(area->backButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !pressed.isNull(); }));
        QObject::disconnect(onTop);
        // The question's wait has begun (its opening counted, its permissions
        // asked), and runs out six times over with the button held.
        if (c.rating)
            ASSERT_TRUE(testsupport::waitUntil(
                [] { return app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")) == 5; }));
        else
            ASSERT_TRUE(testsupport::waitUntil([&] { return fake.permissionCalls.size() == 12; }));
        testsupport::pump(int(6 * wait.count()));
        EXPECT_TRUE(questions.shown.isEmpty()) << "asked under the held button";
        testsupport::inLoop([&] { QTest::mouseRelease(pressed, Qt::LeftButton, {}, pressed->rect().center()); });
        auto* again = waitTop<app::ManageClientsScreen>();
        ASSERT_NE(again, nullptr) << "the click did not open the area";
        EXPECT_NE(again, area.data()) << "the first area is still on top";
        EXPECT_TRUE(questions.shown.isEmpty()) << "asked over the area";
        if (c.rating) EXPECT_FALSE(promptShownStored());

        // The next dashboard, left alone, asks.
        click(again->backButton());
        auto* next = waitTop<app::MenusScreen>();
        ASSERT_NE(next, nullptr);
        if (c.rating) {
            auto* prompt = waitDialog<app::StarRatingDialog>(next);
            ASSERT_NE(prompt, nullptr);
            EXPECT_TRUE(testsupport::waitUntil([] { return promptShownStored(); }));
            click(prompt->notNowButton());
        } else {
            auto* question = waitDialog<app::PermissionDeniedDialog>(next);
            ASSERT_NE(question, nullptr);
            click(question->findChild<QPushButton*>(QStringLiteral("Open Settings")));
        }
        EXPECT_EQ(questions.shown.size(), 1);
        EXPECT_TRUE(testsupport::waitUntil([] { return app::detachedTaskCount() == 0; }))
            << app::detachedTaskCount() << " pieces of work still held";
    }
}

// Each key pressed on the dashboard starts the wait again: the prompt comes a
// whole wait after the last key, never sooner.
TEST_F(DashboardRating, EachKeyPressedOnTheDashboardStartsTheWaitAgain) {
    const auto wait = 300ms;
    app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 3);
    app::MenusScreen::setQuestionDelayForTesting(wait);
    QuestionLog questions;
    QList<qint64> keys;
    QPointer<app::MenusScreen> s = open();
    // A key every 100 ms, from the dashboard's first turns, eight of them or
    // until the prompt shows.
    QTimer typist;
    typist.setInterval(100);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!questions.shown.isEmpty() || keys.size() == 8 || !s) return typist.stop();
        keys << questions.clock.elapsed();
        QTest::keyClick(s, Qt::Key_Down);
    });
    typist.start();
    auto* prompt = waitDialog<app::StarRatingDialog>(s);
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(questions.shown.size(), 1);
    const qint64 at = questions.shown.first();
    qint64 lastKey = -1;
    for (qint64 k : keys)
        if (k <= at) lastKey = k;
    ASSERT_GE(lastKey, 0);
    // A timer may end up to 5 % early.
    EXPECT_GE(at - lastKey, wait.count() * 9 / 10)
        << "keys at " << testing::PrintToString(keys) << ", prompt at " << at;
    click(prompt->notNowButton());
}

// The drawer open is the user at the dashboard: the prompt waits until it has closed and a whole
// wait has passed untouched, never coming up over the open drawer.
TEST_F(DashboardRating, ThePromptWaitsForTheDrawerToClose) {
    const auto wait = 200ms;
    app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 3);
    app::MenusScreen::setQuestionDelayForTesting(wait);
    QuestionLog questions;
    QPointer<app::MenusScreen> s = open();
    testsupport::mouseClick(s->findChild<QAbstractButton*>(QStringLiteral("DrawerButton")), Qt::LeftButton);
    ASSERT_TRUE(s->drawerOpen());
    // The fourth opening is counted right before the wait starts; the drawer stays open for many waits.
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return app::Preferences::instance().getInt(QStringLiteral("dashboard_open_count")) == 4; }));
    testsupport::pump(int(5 * wait.count()));
    EXPECT_TRUE(questions.shown.isEmpty()) << "the prompt came up over the open drawer";
    const qint64 closed = questions.clock.elapsed();
    QWidget* focused = s->window()->focusWidget();
    testsupport::keyClick(focused ? focused : s.data(), Qt::Key_Escape);
    ASSERT_FALSE(s->drawerOpen());
    auto* prompt = waitDialog<app::StarRatingDialog>(s);
    ASSERT_NE(prompt, nullptr);
    ASSERT_EQ(questions.shown.size(), 1);
    EXPECT_GE(questions.shown.first() - closed, wait.count() * 9 / 10);  // a timer may end up to 5 % early
    click(prompt->notNowButton());
}

// A prompt closed before it was on screen (its dashboard covered at once) is
// not counted as shown: a later dashboard offers it again.
TEST_F(DashboardRating, APromptClosedUnseenIsOfferedAgain) {
    app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 3);
    {
        PromptUnpainted unpainted;
        QPointer<app::MenusScreen> s = open();
        QPointer<app::StarRatingDialog> prompt = waitDialog<app::StarRatingDialog>(s);
        ASSERT_NE(prompt, nullptr);
        nav()->push(new QWidget);  // covered, as a tapped notification does
        ASSERT_TRUE(testsupport::waitUntil([&] { return !prompt || !prompt->isVisible(); }));
        EXPECT_FALSE(promptShownStored());
    }
    auto* later = open();
    auto* prompt = waitDialog<app::StarRatingDialog>(later);
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([] { return promptShownStored(); }));  // painted: seen
    click(prompt->notNowButton());
    // Seen once: never again.
    const int unread = server.count(kUnread);
    auto* after = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kUnread) > unread; }));
    testsupport::pump(60);
    EXPECT_EQ(shownPrompt(after), nullptr);
}

TEST_F(DashboardRating, TheStoreAppAddressComesFirstThenTheWebListing) {
    for (bool launches : {true, false}) {
        FakePlugins::instance().reset();
        FakePlugins::instance().launchSucceeds = launches;
        auto* s = open();
        ASSERT_TRUE(settled(s));
        testsupport::run(s->state()->_openPlayStoreListing());
        const QString web = app::BuildSettings::storeUrl();
        EXPECT_EQ(FakePlugins::instance().launchedUrls,
                  launches ? QStringList{app::BuildSettings::storeAppUrl()} : QStringList({web, web}));
    }
}

TEST_F(DashboardShare, EachEntryHandsItsInvitationToTheShareSheet) {
    const QString program = QStringLiteral(
                                "I'm using Quenby's Sorvel Mirado (Lumo Edition) and I'm really satisfied with it.\n\n"
                                "It makes laundry billing and management very easy and organized.\n\n"
                                "You should try it too.\n\nUse Reference User ID = 1001\n\nDownload the app here:\n") +
                            app::BuildSettings::storeUrl();
    const QString booking = QStringLiteral(
                                "Book laundry pickup with Quenby's Sorvel Mirado (Ferrow Edition).\n\n"
                                "Track orders and bills, get notifications and manage bookings.\n\n"
                                "Set Branch Code = BR01\n\nDownload App:\n") +
                            app::BuildSettings::customerAppUrl();
    struct Case {
        const char* entry;
        QString text;
    } cases[] = {{"Quenby's Sorvel Mirado (Lumo Edition)", program}, {"Quenby's Sorvel Mirado (Ferrow Edition)", booking}};
    auto* s = open();
    ASSERT_TRUE(settled(s));
    for (const auto& c : cases) {
        FakePlugins::instance().shares.clear();
        click(s->shareButton());
        QPointer<app::ShareAppSheet> sheet = waitDialog<app::ShareAppSheet>(s);
        ASSERT_NE(sheet, nullptr);
        click(sheet->findChild<QPushButton*>(QString::fromLatin1(c.entry)));
        ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));
        EXPECT_FALSE(sheet && sheet->isVisible());
        const QVariantMap call = FakePlugins::instance().shares.first();
        EXPECT_EQ(call.value("method").toString(), QStringLiteral("shareText"));
        EXPECT_EQ(call.value("text").toString(), c.text);
    }
    // Closing the sheet shares nothing.
    FakePlugins::instance().shares.clear();
    click(s->shareButton());
    auto* sheet = waitDialog<app::ShareAppSheet>(s);
    click(sheet->findChild<QToolButton*>(QStringLiteral("ShareClose")));
    testsupport::pump(30);
    EXPECT_TRUE(FakePlugins::instance().shares.isEmpty());
}

TEST_F(DashboardPermissions, AskedOnceEachAndThePermanentRefusalOffersRetry) {
    struct Case {
        const char* name;
        const char* phone;  // the phone permission's state; the others are granted
        QStringList calls;  // what the dashboard asked, through one Open Settings at most
        bool dialog;
    } cases[] = {
        {"all granted", "granted", {"status location", "status storage", "status phone"}, false},
        {"denied", "denied",
         {"status location", "status storage", "status phone", "request location", "request storage", "request phone"}, false},
        {"permanently denied", "permanentlyDenied",
         {"status location", "status storage", "status phone", "request location", "request storage", "request phone",
          "request location", "request storage", "request phone"},
         true},
    };
    for (const auto& c : cases) {
        FakePlugins& fake = FakePlugins::instance();
        fake.reset();
        fake.permissionStates.insert(QStringLiteral("phone"), QString::fromLatin1(c.phone));
        auto* s = open();
        if (c.dialog) {
            // Retry asks again; Open Settings ends the round (this desktop has no such page).
            auto* first = waitDialog<app::PermissionDeniedDialog>(s);
            ASSERT_NE(first, nullptr) << c.name;
            QPointer<app::PermissionDeniedDialog> firstGuard(first);
            testsupport::mouseClick(first->findChild<QPushButton*>(QStringLiteral("Retry")), Qt::LeftButton);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !firstGuard || !firstGuard->isVisible(); })) << c.name;
            auto* second = waitDialog<app::PermissionDeniedDialog>(s);
            ASSERT_NE(second, nullptr) << c.name;
            testsupport::mouseClick(second->findChild<QPushButton*>(QStringLiteral("Open Settings")), Qt::LeftButton);
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return fake.permissionCalls.size() >= c.calls.size(); })) << c.name;
        testsupport::pump(50);
        EXPECT_EQ(fake.permissionCalls, c.calls) << c.name;
        bool open = false;
        for (auto* d : s->findChildren<app::PermissionDeniedDialog*>()) open = open || d->isVisible();
        EXPECT_FALSE(open) << c.name;
    }
}

}  // namespace TEST_FILE_SCOPE
