// The shop-timing tab against a scripted server: the three loads at start, the offline spell,
// times and days as the server wrote them, the save that turns into an update, the holiday and
// closure forms with their pickers, the deletes' identifiers, every write's outcome, and the
// keyboard roads through the inner tabs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QUrl>

#include "shell/write_check.h"
#include "fake_plugins.h"
#include "scripted_server.h"
#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "settings/shop_timing_screen.h"
#include "settings/time_picker_overlay.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/quenbys_banner_ad.h"
#include "test_env.h"
#include "ui/date_picker.h"
#include "ui/modal_overlay.h"
#include "ui/offline_banner.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using app::ShopTimingScreen;
using State = app::ShopTimingScreenState;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

// Scripted answers, request counts and bodies are all looked up by these paths. They come from the
// app's own request definitions, so a changed path needs no change here.
const QString kGetTiming = app::settings_api::kGetShopTiming.path;
const QString kSaveTiming = app::settings_api::kSaveShopTiming.path;
const QString kUpdateTiming = app::settings_api::kUpdateShopTiming.path;
const QString kGetHolidays = app::settings_api::kGetHolidays.path;
const QString kAddHoliday = app::settings_api::kAddHoliday.path;
const QString kDeleteHoliday = app::settings_api::kDeleteHoliday.path;
const QString kGetClosures = app::settings_api::kGetTempClosures.path;
const QString kAddClosure = app::settings_api::kAddTempClose.path;
const QString kDeleteClosure = app::settings_api::kDeleteTempClosure.path;
const QString kNetwork = QStringLiteral("No internet connection. Please check your network and try again.");
const QString kTimeout = QStringLiteral("Request timed out. Please try again.");
const QString kSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");

// The answer standardLoads gives for the timing unless told otherwise. Its message is shown as a
// warning, which is why many expected notice lists begin with "Timing not set".
const QByteArray kNoTiming = R"({"status":"error","message":"Timing not set"})";
// One time with seconds and one without, one lunch time empty and one null, and a blank after the
// comma between the days: the tab has to read all of these forms.
const QByteArray kTiming = R"({"status":"success","data":{"open_time":"09:30:00","close_time":"19:00",
  "lunch_start":"","lunch_end":null,"working_days":"Mon, Wed"}})";
const QByteArray kEmptyList = R"({"status":"success","data":[]})";
const QByteArray kDone = R"({"status":"success","message":"Done"})";

// Joins kind and text, so comparing two lists checks both, and the order too. The number is the
// enum's value.
QString kindText(NoticeKind k, const QString& text) { return QString::number(int(k)) + QStringLiteral(" ") + text; }

// The frame, a scripted server and the tab on it. The branch code holds a blank and a "+",
// which the reads must escape and the writes must send as they are.
struct Harness {
    // Declared before the frame and so destroyed after it: the server is still there while the
    // frame and its screens go away.
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    // Turns null when the screen is deleted, which the last test uses to see that a pop really
    // destroyed it.
    QPointer<ShopTimingScreen> screen;

    // Sets the shared state, then runs the script, then shows the frame. The tab is not made here,
    // so no load can run ahead of its answer, and a test can still change the network or the limit
    // before it opens the tab.
    explicit Harness(std::function<void(ScriptedServer&)> script) {
        testsupport::resetAppState();
        // Each harness's screens begin with no write in doubt, and a lost write is "not saved" once
        // the reads agree, without waiting out a slow server's time: these cases look at the outcomes.
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
        testsupport::useServer(server.baseUrl());
        // Lets a queue of notices pass quickly; the tests read the history and not what is on
        // show.
        app::NoticeHost::setDisplayMsForTesting(1);
        // open() waits for buttonReady(), so a delay would be added to each test that uses it.
        ShopTimingScreen::setButtonDelayForTesting(0);
        // The product's limit: a loaded machine's answers may take seconds. A case whose answer
        // never comes sets a short one itself.
        app::setSettingsRequestLimitForTesting(25s);
        script(server);
        frame.resize(900, 1300);
        frame.show();
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    // The limit is shared by all tests, so a case that shortened it must not leave it short for
    // the next one.
    ~Harness() { app::setSettingsRequestLimitForTesting(25s); }

    // Follows the QPointer without a check, so it may be used only while the tab is open.
    State& state() { return *screen->state(); }
    // Opens the tab and waits for its three loads.
    void open(const QString& loginType = QStringLiteral("Standard")) {
        screen = new ShopTimingScreen(QStringLiteral("BR 01+"), loginType);
        frame.navigator()->push(screen);
        // Waits for the button as well as the three loads, so a test can look at its state at
        // once. A failed ASSERT leaves only open() and not the test that called it.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return !state().timingLoading() && !state().holidaysLoading() && !state().closuresLoading() &&
                   state().buttonReady();
        }));
    }
    QStringList notices() {
        // Gives notices still on their way time to arrive, so one too many is seen as well.
        testsupport::pump(30);
        QStringList out;
        for (const app::Notice& n : frame.notices()->history()) out << kindText(n.kind, n.message);
        return out;
    }
    // Needs at least one request on the path, since last() must not be called on an empty list:
    // wait for the count first.
    QByteArray lastBody(const QString& path) const { return server.requestsTo(path).last().body; }
    bool bannerShown() const { return screen->findChild<app::OfflineBanner*>()->isOffline(); }
    void selectTab(int index) {
        testsupport::inLoop([this, index] { screen->innerTabs()->setCurrentIndex(index); });
    }
    // Opens a picker tile with Enter and waits for its overlay.
    template <typename T>
    T* openPicker(QWidget* tile) {
        // The tile gets the focus before the key, so a picker that gives the focus back on closing
        // gives it to the tile.
        tile->setFocus();
        testsupport::keyClick(tile, Qt::Key_Return);
        T* o = nullptr;
        // An overlay of another type counts as none. When the wait runs out o is null, which the
        // callers check.
        testsupport::waitUntil([&] { return (o = qobject_cast<T*>(app::ModalOverlay::openIn(&frame))) != nullptr; });
        return o;
    }
    // A time typed into the picker, then Enter.
    void pickTime(State::TimeField field, const char* digits) {
        auto* picker = openPicker<app::TimePickerOverlay>(screen->timeTile(field));
        ASSERT_NE(picker, nullptr);
        testsupport::inLoop([picker, digits] { QTest::keyClicks(picker->timeEdit(), QString::fromLatin1(digits)); });
        testsupport::keyClick(picker->timeEdit(), Qt::Key_Return);
        // Reads exactly four digits, two for the hours and two for the minutes: "2030" gives 20
        // and 30. A shorter string must not be passed.
        const app::TimeOfDay typed{QByteArray(digits, 2).toInt(), QByteArray(digits + 2, 2).toInt()};
        // Waits for the time to reach the state and not just for the overlay to close, as the
        // tests go on to read the state or the button.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h().time(field) == typed; }));
    }
    State& h() { return state(); }
    // A day `steps` after the one the picker opens on, by arrow keys and Enter; gives that day.
    QDate pickDay(QWidget* tile, int steps) {
        auto* picker = openPicker<app::DatePickerOverlay>(tile);
        if (!picker) return {};
        // Taken before any key is sent, as the base to count from: a start on 30 March and 2 steps
        // give 1 April.
        const QDate start = picker->calendar()->selectedDate();
        // The keys go where the focus is: the calendar's grid of days.
        QWidget* days = QApplication::focusWidget();
        // With 0 steps no arrow is sent, and Enter takes the day the picker opened on.
        for (int i = 0; i < steps; ++i) testsupport::keyClick(days, Qt::Key_Right);
        testsupport::keyClick(days, Qt::Key_Return);
        const QDate day = start.addDays(steps);
        // A static_cast checks nothing, so the caller has to pass a TimingPickerTile.
        auto* shown = static_cast<app::TimingPickerTile*>(tile);
        // The C locale gives English month names on any machine, as in 08-Nov-2026.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return shown->valueText() == QLocale::c().toString(day, QStringLiteral("dd-MMM-yyyy")); }));
        return day;
    }
    void cancelPicker(QWidget* tile) {
        // Asks for the base type only, so it serves the time pickers and the date pickers alike.
        auto* picker = openPicker<app::ModalOverlay>(tile);
        ASSERT_NE(picker, nullptr);
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Until the overlay is gone openIn would still find it, and the next openPicker could take
        // it for its own.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app::ModalOverlay::openIn(&frame); }));
    }
    void type(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            // Selecting everything and pressing Backspace empties the field, so a second call
            // replaces the text and does not add to it.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    void typeReason(const QString& text) {
        QPlainTextEdit* f = screen->reasonField();
        testsupport::inLoop([f, text] {
            f->setFocus(Qt::OtherFocusReason);
            f->selectAll();
            QTest::keyClick(f, Qt::Key_Backspace);
            QTest::keyClicks(f, text);
        });
    }
    // One button serves all three inner tabs: what a press sends depends on the tab selected
    // before it.
    void press() { testsupport::mouseClick(screen->bottomButton(), Qt::LeftButton); }
    void clickBin(app::RowTableView* table, int row) {
        // The bin is an area the table works out for a row and not a widget, so the click goes to
        // the viewport at that place.
        testsupport::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(row).center());
    }
};

// Sets one standing answer for each of the three loads. A later on() for the same path takes its
// place, which is how a test changes one load and keeps the others.
void standardLoads(ScriptedServer& s, const QByteArray& timing = kNoTiming) {
    s.on(kGetTiming, Answer::json(timing));
    s.on(kGetHolidays, Answer::json(kEmptyList));
    s.on(kGetClosures, Answer::json(kEmptyList));
}

// Holds an answer back, so a test can look at the busy state or act while the request is still
// open.
Answer late(const QByteArray& body, int ms) {
    Answer a = Answer::json(body);
    a.delayMs = ms;
    return a;
}

}  // namespace

TEST(ShopTiming, OfflineAtStartWarnsOnceAndRetryLoadsOnlyItsOwnTab) {
    Harness h([](ScriptedServer& s) { standardLoads(s, kTiming); });
    // Nothing listens there: every connection is refused, and the connectivity check says the network is down.
    testsupport::useServer(QStringLiteral("http://127.0.0.1:1"));
    // This and the address have to be set before open(), since the loads start with the tab.
    testsupport::FakePlugins::instance().connectivity = {QStringLiteral("none")};
    h.open();
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::warning, kNetwork)});  // one, not three
    EXPECT_TRUE(h.bannerShown());
    // Each load failed by itself, so each tab keeps its own error though one notice spoke for all
    // three.
    for (int tab : {State::TimingTab, State::HolidayTab, State::TempCloseTab}) {
        EXPECT_EQ(h.state().error(tab), kNetwork) << tab;
        h.selectTab(tab);
        EXPECT_FALSE(h.screen->bottomButton()->isEnabled()) << tab;
        // isHidden() looks at the hint's own flag, so a hidden parent could not make this pass.
        EXPECT_TRUE(h.screen->findChild<QWidget*>(QStringLiteral("RequiredHint"))->isHidden()) << tab;
    }
    // The tab with the error shows its panel in place of the list; the add form stays.
    auto* panel = h.screen->closureTable()->parentWidget()->parentWidget()->findChild<app::SettingsErrorPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->text(), kNetwork);
    EXPECT_TRUE(h.screen->reasonField()->isVisible());

    h.selectTab(State::HolidayTab);
    auto* retry =
        h.screen->holidayTable()->parentWidget()->parentWidget()->findChild<app::SettingsErrorPanel*>()->retryButton();
    ASSERT_TRUE(retry->isVisible());
    // Server and connectivity are both back before the click, so the retry meets a working
    // network.
    testsupport::useServer(h.server.baseUrl());
    testsupport::FakePlugins::instance().connectivity = {QStringLiteral("wifi")};
    testsupport::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return !h.state().hasError(State::HolidayTab) && !h.state().holidaysLoading(); }));
    // The loads at the start went to another address and are not counted here: 1, 0 and 0 show
    // that the retry read its own list alone.
    EXPECT_EQ(h.server.count(kGetHolidays), 1);
    EXPECT_EQ(h.server.count(kGetTiming), 0);
    EXPECT_EQ(h.server.count(kGetClosures), 0);
    EXPECT_FALSE(h.bannerShown());                              // an answer ends the spell
    EXPECT_EQ(h.state().error(State::TempCloseTab), kNetwork);  // the other tabs keep theirs
    EXPECT_TRUE(h.screen->findChild<QWidget*>(QStringLiteral("HolidayPage"))
                    ->findChild<QLabel*>(QStringLiteral("EmptyText"))
                    ->isVisible());
    // A read names the shop in its one query parameter, escaped.
    EXPECT_EQ(h.server.requestsTo(kGetHolidays).first().query, "user_branch_code=BR%2001%2B");

    // The next spell warns again.
    testsupport::useServer(QStringLiteral("http://127.0.0.1:1"));
    testsupport::FakePlugins::instance().connectivity = {QStringLiteral("none")};
    // The timing tab still holds its error from the start, so its retry button is there to press.
    h.selectTab(State::TimingTab);
    auto* timingRetry = h.screen->findChild<QWidget*>(QStringLiteral("TimingPage"))
                            ->findChild<app::SettingsErrorPanel*>()
                            ->retryButton();
    ASSERT_TRUE(timingRetry->isVisible());
    testsupport::mouseClick(timingRetry, Qt::LeftButton);
    // The holiday answer had taken the banner down, so seeing it again marks a new spell and not
    // the rest of the old one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.bannerShown() && !h.state().timingLoading(); }));
    EXPECT_EQ(h.notices(),
              (QStringList{kindText(NoticeKind::warning, kNetwork), kindText(NoticeKind::warning, kNetwork)}));
}

TEST(ShopTiming, EveryLoadFailureShowsItsTextAndOnlyRequestFailuresANotice) {
    // error is the text that each failed tab keeps. notices is what one failed load posts, and it
    // stays empty where the text appears on the tab alone.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QStringList notices;
    } const cases[] = {
        {"500", Answer::json(kTiming, 500), "Server is not responding right now. Please try again later.", {}},
        {"not json", Answer::json("<html>"), "Invalid server response. Please try again later.", {}},
        {"array", Answer::json("[1]"), "Invalid server response. Please try again later.", {}},
        {"time-out", Answer::silent(), kTimeout, {kindText(NoticeKind::failure, kTimeout)}},
        {"data not an object",
         Answer::json(R"({"status":"success","data":[1]})"),
         "Something went wrong. Please try again.",
         {kindText(NoticeKind::failure, "Something went wrong. Please try again.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The later calls replace two of the three standard answers. The closures still load, so
        // two loads fail and not three.
        Harness h([&](ScriptedServer& s) {
            standardLoads(s);
            s.on(kGetTiming, c.answer);
            s.on(kGetHolidays, c.answer);
        });
        // A silent server ends a request only through the limit. The short one has to be set after
        // the harness is built, as its constructor puts 25 s in place, and before open(), as the
        // loads are what must time out.
        if (c.answer.never) app::setSettingsRequestLimitForTesting(testsupport::kSilenceLimit);
        h.open();
        EXPECT_EQ(h.state().error(State::TimingTab), c.error);
        EXPECT_EQ(h.state().error(State::HolidayTab), c.error);
        EXPECT_TRUE(h.state().holidays().isEmpty());
        EXPECT_FALSE(h.state().timingLoaded());
        EXPECT_FALSE(h.bannerShown());
        QStringList expected = c.notices;
        if (!expected.isEmpty()) expected << expected;  // one per failed load
        // Both entries hold the same text, so it does not matter which load fails first.
        EXPECT_EQ(h.notices(), expected);
        EXPECT_FALSE(h.screen->findChild<QWidget*>(QStringLiteral("TimingForm"))->isVisible());
    }
    // A list that is refused, or whose data is no list, is empty without a text.
    for (const QByteArray body :
         {QByteArray(R"({"status":"error","message":"x"})"), QByteArray(R"({"status":"success","data":{}})")}) {
        Harness h([&](ScriptedServer& s) {
            standardLoads(s);
            s.on(kGetHolidays, Answer::json(body));
        });
        h.open();
        h.selectTab(State::HolidayTab);
        EXPECT_FALSE(h.state().hasError(State::HolidayTab));
        EXPECT_TRUE(h.screen->findChild<QWidget*>(QStringLiteral("HolidayPage"))
                        ->findChild<QLabel*>(QStringLiteral("EmptyText"))
                        ->isVisible());
        // The odd list adds no notice of its own: the one here comes from the timing.
        EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::warning, "Timing not set")});
    }
}

TEST(ShopTiming, TimesAndDaysShowAsTheServerWroteThem) {
    Harness h([](ScriptedServer& s) { standardLoads(s, kTiming); });
    h.open();
    EXPECT_TRUE(h.state().timingLoaded());
    EXPECT_EQ(h.screen->bottomButton()->text(), "Update Timing");
    EXPECT_EQ(h.screen->findChild<QWidget*>(QStringLiteral("TimingForm"))
                  ->findChild<QLabel*>(QStringLiteral("SectionTitleText"))
                  ->text(),
              "Shop Timing (Loaded)");
    // The server wrote 09:30:00 and 19:00: both read right, with seconds or without.
    EXPECT_EQ(h.state().time(State::ShopOpens), (app::TimeOfDay{9, 30}));
    EXPECT_EQ(h.state().time(State::ShopCloses), (app::TimeOfDay{19, 0}));
    EXPECT_FALSE(h.screen->timeTile(State::ShopOpens)->isUnset());
    // An empty string and a null both leave a tile unset, so neither is shown as midnight.
    EXPECT_EQ(h.screen->timeTile(State::LunchFrom)->valueText(), "Select");
    EXPECT_EQ(h.screen->timeTile(State::LunchTo)->valueText(), "Select");
    // The days came as "Mon, Wed": the blank after the comma has to be dropped, or the Wed chip
    // would find no match.
    QStringList on;
    for (const QString& d : State::kWeekDays)
        if (h.screen->dayChip(d)->isChecked()) on << d;
    EXPECT_EQ(on, (QStringList{"Mon", "Wed"}));
    EXPECT_EQ(h.notices(), QStringList{});
}

TEST(ShopTiming, UnknownDaysAreKeptAndSentBackAndAnEmptyListSelectsAllSeven) {
    // list is what the state holds and sent is the end of the body. In "mon,Fri" the small-letter
    // mon matches no chip, so one chip is on, yet both names go back as they came.
    struct Case {
        const char* days;
        QStringList list;
        int chips;
        QByteArray sent;
    } const cases[] = {{R"("mon,Fri")", {"mon", "Fri"}, 1, "working_days=mon%2CFri"},
                       {R"("")", State::kWeekDays, 7, "working_days=Mon%2CTue%2CWed%2CThu%2CFri%2CSat%2CSun"},
                       {"null", State::kWeekDays, 7, "working_days=Mon%2CTue%2CWed%2CThu%2CFri%2CSat%2CSun"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        Harness h([&](ScriptedServer& s) {
            standardLoads(
                s, QByteArray(R"({"status":"success","data":{"open_time":"09:00","close_time":"x:y","working_days":)") +
                       c.days + "}}");
            s.on(kUpdateTiming, Answer::json(kDone));
        });
        h.open();
        EXPECT_EQ(h.state().workingDays(), c.list);
        int chips = 0;
        for (const QString& d : State::kWeekDays) chips += h.screen->dayChip(d)->isChecked();
        EXPECT_EQ(chips, c.chips);
        EXPECT_EQ(h.state().time(State::ShopCloses), (app::TimeOfDay{0, 0}));  // letters read as 0
        // An unknown day still counts as a working day.
        ASSERT_TRUE(h.screen->bottomButton()->isEnabled());
        h.press();
        // The count alone becomes 1 when the request reaches the server, before its answer is
        // handled. Waiting for saving to end as well makes sure the outcome is in place.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return h.server.count(kUpdateTiming) == 1 && !h.state().saving(State::TimingTab); }));
        // x:y was read as 0 and 0, so it goes back as 00:00:00 with its colons escaped as %3A.
        // endsWith also fixes the order of the fields and that nothing follows the days.
        EXPECT_TRUE(h.lastBody(kUpdateTiming).endsWith("&close_time=00%3A00%3A00&lunch_start=&lunch_end=&" + c.sent))
            << h.lastBody(kUpdateTiming).toStdString();
    }
}

TEST(ShopTiming, FirstSaveThenUpdateByKeyboardWithTheSoundAfterTheUpdateOnly) {
    Harness h([](ScriptedServer& s) {
        standardLoads(s);
        // No message here but one in the update's answer: the notices checked further down tell
        // the tab's own text from the server's.
        s.on(kSaveTiming, Answer::json(R"({"status":"success"})"));
        s.on(kUpdateTiming, Answer::json(R"({"status":"success","message":"Timing updated"})"));
    });
    h.open();
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::warning, "Timing not set")});
    EXPECT_EQ(h.screen->bottomButton()->text(), "Save Timing");
    EXPECT_FALSE(h.screen->bottomButton()->isEnabled());
    auto* hint = h.screen->findChild<QLabel*>(QStringLiteral("RequiredHintText"));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), "Required: Open Time, Close Time, Working Days");

    h.pickTime(State::ShopOpens, "0905");
    EXPECT_EQ(QApplication::focusWidget(), h.screen->timeTile(State::ShopOpens));  // back on its tile
    // One of the two required times is still missing.
    EXPECT_FALSE(h.screen->bottomButton()->isEnabled());
    h.pickTime(State::ShopCloses, "2030");
    h.cancelPicker(h.screen->timeTile(State::LunchFrom));  // a cancel sets nothing
    EXPECT_TRUE(h.screen->timeTile(State::LunchFrom)->isUnset());
    // Lunch is unset and the button is on all the same: it needs the two shop times and at least
    // one day, and all seven days are selected from the start.
    EXPECT_TRUE(h.screen->bottomButton()->isEnabled());
    EXPECT_FALSE(hint->isVisible());

    // Mon off and on again: it is sent last. Space toggles the focused chip.
    QPushButton* mon = h.screen->dayChip(QStringLiteral("Mon"));
    mon->setFocus();
    testsupport::keyClick(mon, Qt::Key_Space);
    EXPECT_FALSE(mon->isChecked());
    testsupport::keyClick(mon, Qt::Key_Space);
    EXPECT_TRUE(mon->isChecked());
    // Tab walks from the last chip to the button; Enter saves.
    QPushButton* sun = h.screen->dayChip(QStringLiteral("Sun"));
    sun->setFocus();
    testsupport::keyClick(sun, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), h.screen->bottomButton());
    testsupport::keyClick(h.screen->bottomButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return h.server.count(kSaveTiming) == 1 && !h.state().saving(State::TimingTab); }));
    // The picker takes hours and minutes while the body carries seconds too: 0905 becomes
    // 09:05:00, sent as 09%3A05%3A00. An unset lunch time is sent as an empty value and not left
    // out.
    EXPECT_EQ(h.lastBody(kSaveTiming),
              "user_branch_code=BR%2001%2B&open_time=09%3A05%3A00&close_time=20%3A30%3A00&lunch_start=&lunch_end=&"
              "working_days=Tue%2CWed%2CThu%2CFri%2CSat%2CSun%2CMon");
    // The successful save itself makes the timing count as stored, though the scripted read would
    // still say that none is set. From here the same button uses the update path.
    EXPECT_EQ(h.screen->bottomButton()->text(), "Update Timing");
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());

    h.pickTime(State::LunchFrom, "1300");
    testsupport::keyClick(h.screen->bottomButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return h.server.count(kUpdateTiming) == 1 && !h.state().saving(State::TimingTab); }));
    EXPECT_EQ(h.server.count(kSaveTiming), 1);
    // One end of the lunch break may be set without the other; the missing one stays empty.
    EXPECT_TRUE(h.lastBody(kUpdateTiming).contains("&lunch_start=13%3A00%3A00&lunch_end=&"));
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{kSound});
    // A success without a message is told with the tab's own words, not a failure text.
    EXPECT_EQ(h.notices(), (QStringList{kindText(NoticeKind::warning, "Timing not set"),
                                        kindText(NoticeKind::success, "Shop timing saved successfully"),
                                        kindText(NoticeKind::success, "Timing updated")}));

    // Unselecting every day turns the button off with the hint.
    for (const QString& d : State::kWeekDays) testsupport::mouseClick(h.screen->dayChip(d), Qt::LeftButton);
    EXPECT_FALSE(h.screen->bottomButton()->isEnabled());
    EXPECT_TRUE(hint->isVisible());
}

TEST(ShopTiming, EveryWriteOutcomeShowsItsTextAndKeepsWhatWasTyped) {
    // Each case gives the same answer to all three writes. An empty notice text means that the
    // answer settles nothing and the outcome is told by the search that follows, for which
    // lostAdds expects its own notices.
    struct Case {
        const char* name;
        Answer answer;
        QString timingNotice, holidayNotice, closureNotice;
        bool offline = false;
        bool listPanel = false;  // the holiday and closure lists show the error panel
        // No readable answer to a write: the timing and each add are looked for, found absent.
        bool lostAdds = false;
    } const cases[] = {
        {"refused", Answer::json(R"({"status":"error","message":" Shop closed for audit "})"),
         kindText(NoticeKind::failure, "Shop closed for audit"), kindText(NoticeKind::failure, "Shop closed for audit"),
         kindText(NoticeKind::failure, "Shop closed for audit")},
        {"refused without a message", Answer::json(R"({"status":"fail"})"),
         kindText(NoticeKind::failure, "Save failed"), kindText(NoticeKind::failure, "Unable to save holiday"),
         kindText(NoticeKind::failure, "Unable to save")},
        {"technical message", Answer::json(R"({"status":"error","message":"Warning: x.php line 3"})"),
         kindText(NoticeKind::failure, "Unable to complete the request. Please try again."),
         kindText(NoticeKind::failure, "Unable to complete the request. Please try again."),
         kindText(NoticeKind::failure, "Unable to complete the request. Please try again.")},
        {"not json", Answer::json("<br>Fatal error"), QString(), QString(), QString(), false, false, true},
        {"500 with a refusal", Answer::json(R"({"status":"error","message":"Busy"})", 500),
         kindText(NoticeKind::failure, "Busy"), kindText(NoticeKind::failure, "Busy"),
         kindText(NoticeKind::failure, "Busy")},
        {"time-out", Answer::silent(), QString(), QString(), QString(), false, false, true},
        {"network", Answer::closed(), QString(), QString(), QString(), false, false, true},
    };
    // The time between the reads that look for a lost write. Three cases lose three writes each,
    // so the waits would add up.
    app::WriteCheck::setSpacingForTesting(std::chrono::milliseconds(10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h([&](ScriptedServer& s) {
            standardLoads(s);
            s.on(kSaveTiming, c.answer);
            s.on(kAddHoliday, c.answer);
            s.on(kAddClosure, c.answer);
        });
        h.open();
        // Set after open(), so the loads keep the full limit and only the writes run into the
        // short one. Each pass needs it afresh, since the harness puts 25 s back.
        if (c.answer.never) app::setSettingsRequestLimitForTesting(testsupport::kSilenceLimit);
        h.pickTime(State::ShopOpens, "0800");
        h.pickTime(State::ShopCloses, "1800");
        h.press();
        // Even a write whose answer was lost is sent once: it is looked for by reading and not by
        // sending it again.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return h.server.count(kSaveTiming) == 1 && !h.state().saving(State::TimingTab); }));
        // The form stays with its times; no error panel for a failed write.
        EXPECT_FALSE(h.state().hasError(State::TimingTab));
        EXPECT_TRUE(h.screen->findChild<QWidget*>(QStringLiteral("TimingForm"))->isVisible());
        EXPECT_EQ(h.state().time(State::ShopOpens), (app::TimeOfDay{8, 0}));
        // A failed write does not count as stored, so the next press would save and not update.
        EXPECT_FALSE(h.state().timingLoaded());
        EXPECT_EQ(h.bannerShown(), c.offline);

        h.selectTab(State::HolidayTab);
        h.type(h.screen->holidayNameField(), QStringLiteral("Diwali"));
        const QDate day = h.pickDay(h.screen->holidayDateTile(), 0);
        h.press();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return h.server.count(kAddHoliday) == 1 && !h.state().saving(State::HolidayTab); }));
        EXPECT_EQ(h.screen->holidayNameField()->text(), "Diwali");
        EXPECT_EQ(h.state().holidayDate(), day);
        EXPECT_EQ(h.state().hasError(State::HolidayTab), c.listPanel);
        EXPECT_EQ(h.screen->bottomButton()->isEnabled(), !c.listPanel);  // an error turns this tab's button off

        h.selectTab(State::TempCloseTab);
        h.typeReason(QStringLiteral("Renovation"));
        h.pickDay(h.screen->closeStartTile(), 0);
        // One day after the start, so the form's own check of the dates does not stand in the way
        // of the write.
        h.pickDay(h.screen->closeEndTile(), 1);
        h.press();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return h.server.count(kAddClosure) == 1 && !h.state().saving(State::TempCloseTab); }));
        EXPECT_EQ(h.screen->reasonField()->toPlainText(), "Renovation");
        // Both dates are still set, so the same closure could be sent again without picking
        // anything.
        EXPECT_TRUE(h.state().closeStart() && h.state().closeEnd());

        QStringList expected{kindText(NoticeKind::warning, "Timing not set")};
        if (!c.timingNotice.isEmpty()) expected << c.timingNotice;
        if (!c.holidayNotice.isEmpty()) expected << c.holidayNotice << c.closureNotice;  // one warning per spell
        const QString checking = kindText(NoticeKind::warning, app::WriteCheck::kCheckingText);
        const QString notSaved = kindText(NoticeKind::warning, app::WriteCheck::kNotSavedText);
        // Each lost write posts one notice that it is being looked for and one that it was not
        // saved. Timing, holiday and closure make three pairs.
        if (c.lostAdds) expected << checking << notSaved << checking << notSaved << checking << notSaved;
        EXPECT_EQ(h.notices(), expected);
        // Nothing reloads after a refused add; a lost one is looked for (three reads agree it is absent),
        // then the list shows what is stored.
        EXPECT_EQ(h.server.count(kGetHolidays), c.lostAdds ? 5 : 1);
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    }
}

// An add whose answer is lost is looked for in the list fetched again as its row shows it: a row holds
// no branch, and a closure is listed up to its last day's end though it is sent as that day's midnight.
TEST(ShopTiming, ALostAddIsFoundInTheListAsItsRowShowsIt) {
    app::WriteCheck::setSpacingForTesting(std::chrono::milliseconds(10));
    Harness h([&](ScriptedServer& s) {
        standardLoads(s);
        // The connection ends without an answer, so the outcome can only be learnt from the list.
        s.on(kAddHoliday, Answer::closed());
        s.on(kAddClosure, Answer::closed());
    });
    h.open();
    h.selectTab(State::HolidayTab);
    h.type(h.screen->holidayNameField(), QStringLiteral("Diwali"));
    const QDate day = h.pickDay(h.screen->holidayDateTile(), 2);
    // Changed only now, after the tab has read an empty list: the row is new since then and can be
    // taken for the lost add.
    h.server.on(kGetHolidays, Answer::json(R"({"status":"success","data":[{"id":9,"holiday_name":"Diwali","holiday_date":")" +
                                           day.toString(Qt::ISODate).toLatin1() + R"("}]})"));
    h.press();
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kAddHoliday) == 1 && !h.state().saving(State::HolidayTab); }));

    h.selectTab(State::TempCloseTab);
    h.typeReason(QStringLiteral("Renovation"));
    const QDate start = h.pickDay(h.screen->closeStartTile(), 1);
    const QDate end = h.pickDay(h.screen->closeEndTile(), 3);
    h.server.on(kGetClosures, Answer::json(R"({"status":"success","data":[{"id":3,"reason":"Renovation","close_start":")" +
                                           start.toString(Qt::ISODate).toLatin1() + R"( 00:00:00","close_end":")" +
                                           end.toString(Qt::ISODate).toLatin1() + R"( 23:59:59"}]})"));
    h.press();
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kAddClosure) == 1 && !h.state().saving(State::TempCloseTab); }));

    const QString checking = kindText(NoticeKind::warning, app::WriteCheck::kCheckingText);
    // Each search ends in the tab's own success text, as the lost answer brought no message to
    // show.
    EXPECT_EQ(h.notices(), (QStringList{kindText(NoticeKind::warning, "Timing not set"), checking,
                                        kindText(NoticeKind::success, "Holiday added successfully"), checking,
                                        kindText(NoticeKind::success, "Temporary close saved successfully")}));
    // Found at the first read of each list; then the list shows it and each form starts afresh.
    EXPECT_EQ(h.server.count(kGetHolidays), 3);
    // Three reads: the one at the start, the one that finds the closure, and the one that reloads
    // the list.
    EXPECT_EQ(h.server.count(kGetClosures), 3);
    EXPECT_EQ(h.screen->holidayNameField()->text(), "");
    EXPECT_EQ(h.screen->reasonField()->toPlainText(), "");
    ASSERT_EQ(h.screen->holidayTable()->rowCount(), 1);
    ASSERT_EQ(h.screen->closureTable()->rowCount(), 1);
    // The spacing is static and outlives the harness, so it is not left at 10 ms for what runs
    // next.
    app::WriteCheck::setSpacingForTesting(std::chrono::milliseconds(2500));
}

// With no list shown before the send and none read then, a lost add could never be told from an
// older holiday on that day listed later: it is not sent, and the screen says so.
TEST(ShopTiming, AnAddWithNoListReadIsNotSent) {
    Harness h([&](ScriptedServer& s) {
        standardLoads(s);
        // A refused read shows as an empty list, but nothing is known from it; an empty list that
        // the server sent could serve for comparing.
        s.on(kGetHolidays, Answer::json(R"({"status":"error","message":"Try later"})"));
        s.on(kAddHoliday, Answer::closed());
    });
    h.open();
    h.selectTab(State::HolidayTab);
    h.type(h.screen->holidayNameField(), QStringLiteral("Diwali"));
    const QDate day = h.pickDay(h.screen->holidayDateTile(), 2);
    // The read before the send is refused too; any later one would show a Diwali on that day.
    h.server.on(kGetHolidays, Answer::json(R"({"status":"success","data":[{"id":9,"holiday_name":"Diwali","holiday_date":")" +
                                           day.toString(Qt::ISODate).toLatin1() + R"("}]})"));
    // The queued answer is used up by the next read, and the standing one set above serves those
    // after it. So the read before the send is refused, while a further one would find a Diwali
    // that was never sent.
    h.server.queue(kGetHolidays, Answer::json(R"({"status":"error","message":"Try later"})"));
    // Counted here and not taken to be 1, so the checks below speak only of the reads the press
    // causes.
    const int reads = h.server.count(kGetHolidays);
    h.press();
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kGetHolidays) == reads + 1 && !h.state().saving(State::HolidayTab); }));
    const QStringList said = h.notices();
    EXPECT_TRUE(said.contains(kindText(NoticeKind::failure, app::WriteCheck::kNotSentText))) << said.join(" | ").toStdString();
    EXPECT_FALSE(said.contains(kindText(NoticeKind::success, "Holiday added successfully")));
    // The list was read once before the send, and nothing was sent.
    EXPECT_EQ(h.server.count(kGetHolidays), reads + 1);
    EXPECT_EQ(h.server.count(kAddHoliday), 0);
    // The form keeps what was typed, as nothing was sent.
    EXPECT_EQ(h.screen->holidayNameField()->text(), "Diwali");
}

TEST(ShopTiming, AHolidayAddSendsItsFieldsThenEmptiesTheFormAndReloads) {
    Harness h([](ScriptedServer& s) {
        standardLoads(s);
        // The queued answer serves the read at the start and the standing one the reload after the
        // add. Its delay of 150 ms keeps the tab busy long enough to try a second Enter.
        s.queue(kGetHolidays, Answer::json(kEmptyList));
        s.on(
            kGetHolidays,
            late(R"({"status":"success","data":[{"id":4,"holiday_name":"Diwali","holiday_date":"2026-11-08"}]})", 150));
        s.on(kAddHoliday, Answer::json(R"({"status":"success","message":"Holiday added"})"));
    });
    h.open();
    h.selectTab(State::HolidayTab);
    EXPECT_EQ(h.screen->bottomButton()->text(), "Add Holiday");
    EXPECT_EQ(h.screen->findChild<QLabel*>(QStringLiteral("RequiredHintText"))->text(),
              "Required: Holiday Name and Holiday Date");
    EXPECT_EQ(h.screen->holidayDateTile()->valueText(), "Select Date");
    h.type(h.screen->holidayNameField(), QStringLiteral("   "));
    const QDate day = h.pickDay(h.screen->holidayDateTile(), 3);
    EXPECT_EQ(h.screen->holidayDateTile()->valueText(), QLocale::c().toString(day, QStringLiteral("dd-MMM-yyyy")));
    EXPECT_FALSE(h.screen->bottomButton()->isEnabled());  // a name of blanks is no name
    // A cancelled picker clears the day picked before.
    h.cancelPicker(h.screen->holidayDateTile());
    // Compares the text on the tile, which shows that the earlier day is gone from the form and
    // not just from the picker.
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.screen->holidayDateTile()->valueText() == "Select Date"; }));
    EXPECT_EQ(h.pickDay(h.screen->holidayDateTile(), 3), day);

    // The body below has Diwali alone, so the blanks around a name are cut off before it is sent.
    h.type(h.screen->holidayNameField(), QStringLiteral("  Diwali "));
    // Tab from the date to the button; Enter adds.
    h.screen->holidayDateTile()->setFocus();
    testsupport::keyClick(h.screen->holidayDateTile(), Qt::Key_Tab);
    // The list has no rows yet and Tab passes it by; with rows in it, it takes the focus between
    // the date and the button, as the test of the deletes shows.
    ASSERT_EQ(QApplication::focusWidget(), h.screen->bottomButton());
    testsupport::keyClick(h.screen->bottomButton(), Qt::Key_Return);
    // The read at the start plus the reload: the second request has arrived, but its answer is
    // still held back.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kGetHolidays) == 2; }));
    // Busy until the reloaded list arrives: a second Enter sends nothing.
    EXPECT_TRUE(h.state().saving(State::HolidayTab));
    testsupport::keyClick(h.screen->bottomButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state().saving(State::HolidayTab); }));
    EXPECT_EQ(h.server.count(kAddHoliday), 1);
    EXPECT_EQ(h.lastBody(kAddHoliday),
              "user_branch_code=BR%2001%2B&holiday_name=Diwali&holiday_date=" + day.toString(Qt::ISODate).toLatin1());
    EXPECT_EQ(h.screen->holidayNameField()->text(), "");
    EXPECT_EQ(h.screen->holidayDateTile()->valueText(), "Select Date");
    // The emptied form turned the button off: the keys go on at the name, ready for the next.
    EXPECT_TRUE(testsupport::focusedIn(h.screen->holidayNameField()));
    ASSERT_EQ(h.screen->holidayTable()->rowCount(), 1);
    EXPECT_EQ(h.screen->holidayTable()->text(0, 0), "Diwali");
    // The row comes from the reloaded list, whose 2026-11-08 is shown as 08-Nov-2026, and not from
    // the day picked in the form.
    EXPECT_EQ(h.screen->holidayTable()->text(0, 1), "08-Nov-2026");
    EXPECT_EQ(h.notices(), (QStringList{kindText(NoticeKind::warning, "Timing not set"),
                                        kindText(NoticeKind::success, "Holiday added")}));
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());  // adds play no sound
}

TEST(ShopTiming, AClosureNeedsAnEndNotBeforeItsStartAndSendsMidnights) {
    Harness h([](ScriptedServer& s) {
        standardLoads(s);
        s.on(kAddClosure, Answer::json(R"({"status":"success","message":"Saved"})"));
    });
    h.open();
    h.selectTab(State::TempCloseTab);
    EXPECT_EQ(h.screen->bottomButton()->text(), "Save Temporary Close");
    auto* hint = h.screen->findChild<QLabel*>(QStringLiteral("RequiredHintText"));
    EXPECT_EQ(hint->text(), "Required: Reason, Start Date, End Date");
    h.typeReason(QStringLiteral(" Staff shortage "));
    // Both pickers open on today, so 2 steps here and 1 below put the end one day before the
    // start.
    const QDate start = h.pickDay(h.screen->closeStartTile(), 2);
    h.pickDay(h.screen->closeEndTile(), 1);  // before the start
    EXPECT_FALSE(h.screen->bottomButton()->isEnabled());
    EXPECT_TRUE(hint->isVisible());
    // Run anyway, the action warns and sends nothing.
    testsupport::run(h.state().saveTempClose());
    // The button was off and the action was called directly, so the rule is kept in the action
    // itself and not only in the button's state.
    EXPECT_EQ(h.server.count(kAddClosure), 0);
    // The end equals the start, the shortest closure the form accepts.
    h.pickDay(h.screen->closeEndTile(), 2);  // the same day
    EXPECT_TRUE(h.screen->bottomButton()->isEnabled());
    EXPECT_FALSE(hint->isVisible());
    // Tab leaves the reason for the start tile.
    h.screen->reasonField()->setFocus();
    testsupport::keyClick(h.screen->reasonField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), h.screen->closeStartTile());
    h.press();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return h.server.count(kAddClosure) == 1 && !h.state().saving(State::TempCloseTab); }));
    // Start and end are the same day and both are sent as its midnight, so one escaped value
    // serves for both: the blank becomes %20 and each colon %3A.
    const QByteArray midnight = QUrl::toPercentEncoding(start.toString(Qt::ISODate) + QStringLiteral(" 00:00:00"));
    EXPECT_EQ(h.lastBody(kAddClosure),
              "user_branch_code=BR%2001%2B&reason=Staff%20shortage&close_start=" + midnight + "&close_end=" + midnight);
    EXPECT_EQ(h.screen->reasonField()->toPlainText(), "");
    EXPECT_TRUE(h.screen->closeStartTile()->isUnset());
    EXPECT_TRUE(testsupport::focusedIn(h.screen->reasonField()));
    // The read at the start and the reload after the save.
    EXPECT_EQ(h.server.count(kGetClosures), 2);
    EXPECT_EQ(h.notices(), (QStringList{kindText(NoticeKind::warning, "Timing not set"),
                                        kindText(NoticeKind::warning, "End Date cannot be before Start Date"),
                                        kindText(NoticeKind::success, "Saved")}));

    // The pickers offer 2024 up to the later of 2030 and five years on, and open on today.
    auto* picker = h.openPicker<app::DatePickerOverlay>(h.screen->closeStartTile());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2024, 1, 1));
    // On 1 March 2024 five years on is 2029, so the fixed 1 January 2030 holds; on 1 March 2026
    // the limit is 1 March 2031 and moves on with the day.
    EXPECT_EQ(picker->calendar()->maximumDate(), std::max(QDate(2030, 1, 1), QDate::currentDate().addYears(5)));
    // The save emptied the form, so the picker opens on today and not on the day picked before.
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate::currentDate());
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

TEST(ShopTiming, DeletesSendTheIdentifierTheRowIsShownWithAndNeverNothing) {
    // Four ways a row may be known: a number under id, a text under holiday_id, a date with no
    // identifier, and neither of them, for which there is nothing to send.
    const QByteArray holidays = R"({"status":"success","data":[
      {"id":5,"holiday_name":"A","holiday_date":"2026-01-01"},
      {"holiday_id":"7","name":"B","date":"2026-01-02"},
      {"name":"C","date":"2026-01-03"},
      {"holiday_name":"D"}]})";
    // The first closure has an identifier, the second only its start and end, and the third a
    // start alone, which is not enough to name it.
    const QByteArray closures = R"({"status":"success","data":[
      {"temp_close_id":9,"close_reason":"E","start":"2026-02-01","end":"2026-02-02"},
      {"reason":"F","start":"2026-03-01 00:00:00","end":"2026-03-02 00:00:00"},
      {"reason":"G","close_start":"2026-04-01 00:00:00"}]})";
    Harness h([&](ScriptedServer& s) {
        standardLoads(s);
        s.on(kGetHolidays, Answer::json(holidays));
        s.on(kGetClosures, Answer::json(closures));
        // The delay keeps the first row's delete running while its bin is clicked a second time.
        s.on(kDeleteHoliday, late(kDone, 120));
        s.on(kDeleteClosure, Answer::json(R"({"status":"error","message":"Not found"})"));
    });
    h.open();
    h.selectTab(State::HolidayTab);
    app::RowTableView* table = h.screen->holidayTable();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->text(3, 1), "N/A");
    EXPECT_TRUE(table->rows()->actionOff(3));
    // The last row's bin is off and its click sends nothing; the other three deletes run side by
    // side, without waiting for each other.
    for (int row : {0, 1, 2, 3}) h.clickBin(table, row);
    // The first row's delete runs: its bin is off and a second click sends nothing.
    EXPECT_TRUE(table->rows()->actionOff(0));
    h.clickBin(table, 0);
    // Each of the three deletes reloads the list, which with the read at the start makes 4.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return h.server.count(kDeleteHoliday) == 3 && h.server.count(kGetHolidays) >= 4; }));
    // Gives a wrongly sent fourth delete time to show itself, and the bins time to come back on.
    testsupport::pump(200);
    QList<QByteArray> bodies;
    for (const auto& r : h.server.requestsTo(kDeleteHoliday)) bodies << r.body;
    std::sort(bodies.begin(), bodies.end());  // three deletes at once may arrive in any order
    // The first row's plain id is sent as holiday_id too, and the row without one goes by its
    // date. Sorted, the date comes first, since "holiday_d" is before "holiday_i".
    EXPECT_EQ(bodies, (QList<QByteArray>{"user_branch_code=BR%2001%2B&holiday_date=2026-01-03",
                                         "user_branch_code=BR%2001%2B&holiday_id=5",
                                         "user_branch_code=BR%2001%2B&holiday_id=7"}));
    // The scripted list still holds this row after its delete, so its bin has to work again.
    EXPECT_FALSE(table->rows()->actionOff(0));

    // With the form filled, Tab from the date passes through the list to the button.
    h.type(h.screen->holidayNameField(), QStringLiteral("Holi"));
    // Tab skips a disabled button, which is why the form has to be complete before the keys are
    // tried.
    h.pickDay(h.screen->holidayDateTile(), 1);
    h.screen->holidayDateTile()->setFocus();
    testsupport::keyClick(h.screen->holidayDateTile(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), table);
    testsupport::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), h.screen->bottomButton());

    h.selectTab(State::TempCloseTab);
    app::RowTableView* closed = h.screen->closureTable();
    ASSERT_EQ(closed->rowCount(), 3);
    EXPECT_EQ(closed->text(0, 0), "E");
    // The server wrote 2026-03-02 00:00:00: the list shows the day without its time.
    EXPECT_EQ(closed->text(1, 2), "02-Mar-2026");
    EXPECT_TRUE(closed->rows()->actionOff(2));
    // Enter on a row deletes it as its bin does.
    closed->setFocus();
    // The test chooses no row: the first one is current, as temp_close_id=9 in the first request
    // shows.
    testsupport::keyClick(closed, Qt::Key_Return);
    h.clickBin(closed, 1);
    // This row has its bin off, so the count below stays at 2.
    h.clickBin(closed, 2);
    // A row's delete is enabled again once its answer has been handled, so both refusals are
    // through when this ends.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return h.server.count(kDeleteClosure) == 2 && h.state().closureDeleteEnabled(0) &&
               h.state().closureDeleteEnabled(1);
    }));
    testsupport::pump(50);
    EXPECT_EQ(h.server.requestsTo(kDeleteClosure)[0].body, "user_branch_code=BR%2001%2B&temp_close_id=9");
    // Without an identifier a closure is named by its start and end together, with the times as
    // the server wrote them.
    EXPECT_EQ(h.server.requestsTo(kDeleteClosure)[1].body,
              "user_branch_code=BR%2001%2B&close_start=2026-03-01%2000%3A00%3A00&close_end=2026-03-02%2000%3A00%3A00");
    EXPECT_EQ(h.server.count(kGetClosures), 1);  // a refused delete reloads nothing
    EXPECT_TRUE(h.notices().endsWith(kindText(NoticeKind::failure, "Not found")));
    EXPECT_TRUE(h.notices().contains(kindText(NoticeKind::success, "Done")));
}

TEST(ShopTiming, TheBottomAreaFollowsTheTabAndTheTimingLoadHoldsItOnEveryTab) {
    Harness h([](ScriptedServer& s) {
        standardLoads(s);
        // Late enough for the holidays to arrive and for all three tabs to be looked at while the
        // timing still loads.
        s.on(kGetTiming, late(kTiming, 1500));
    });
    app::setSettingsRequestLimitForTesting(5s);  // the timing comes late, not too late
    // Made by hand, because open() would wait for the timing load as well.
    h.screen = new ShopTimingScreen(QStringLiteral("BR01"), QStringLiteral("Premium"));
    h.frame.navigator()->push(h.screen);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state().buttonReady() && !h.state().holidaysLoading(); }));
    // Had the timing already arrived, the checks in the loop would look at the wrong state, so the
    // test stops here.
    ASSERT_TRUE(h.state().timingLoading());
    EXPECT_TRUE(h.screen->findChild<QWidget*>(QStringLiteral("Spinner"))->isVisible());
    auto* hint = h.screen->findChild<QWidget*>(QStringLiteral("RequiredHint"));
    const QStringList labels{"Save Timing", "Add Holiday", "Save Temporary Close"};
    for (int tab : {0, 1, 2}) {
        h.selectTab(tab);
        // The button says Save Timing as long as no stored timing has been read, and Update Timing
        // once it has arrived.
        EXPECT_EQ(h.screen->bottomButton()->text(), labels[tab]);
        EXPECT_FALSE(h.screen->bottomButton()->isEnabled()) << tab;
        // The holiday and closure forms are empty and yet no hint shows: while the timing loads,
        // it is the load that holds the button and not the missing fields.
        EXPECT_TRUE(hint->isHidden()) << tab;
    }
    // The loop left the closure tab selected, so the next check looks at that tab's hint.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state().timingLoading(); }));
    EXPECT_FALSE(hint->isHidden());  // the closure form is empty
    h.selectTab(State::TimingTab);
    EXPECT_EQ(h.screen->bottomButton()->text(), "Update Timing");
    EXPECT_TRUE(h.screen->bottomButton()->isEnabled());
    EXPECT_TRUE(hint->isHidden());
    // Left and Right on the focused tab bar change the inner tab.
    h.screen->innerTabs()->setFocus();
    testsupport::keyClick(h.screen->innerTabs(), Qt::Key_Right);
    EXPECT_EQ(h.state().tab(), State::HolidayTab);
    EXPECT_EQ(h.screen->bottomButton()->text(), "Add Holiday");
    EXPECT_EQ(h.server.count(kGetTiming) + h.server.count(kGetHolidays) + h.server.count(kGetClosures),
              3);                                                      // none on a tab change
    EXPECT_EQ(h.screen->findChild<app::QuenbysBannerAd*>(), nullptr);  // not "Standard"
}

TEST(ShopTiming, NothingIsShownAfterTheTabCloses) {
    Harness h([](ScriptedServer& s) {
        standardLoads(s);
        // The delay leaves time to close the tab between request and answer. This answer would
        // post "Timing not set" if it were still handled, so an empty history means something.
        s.on(kGetTiming, late(kNoTiming, 150));
    });
    h.screen = new ShopTimingScreen(QStringLiteral("BR01"), QStringLiteral("Standard"));
    h.frame.navigator()->push(h.screen);
    // The request has to be on its way before the pop, or there would be no late answer to drop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kGetTiming) == 1; }));
    testsupport::inLoop([&] { h.frame.navigator()->pop(); });
    // Twice the answer's delay, so it has time to arrive after the tab has gone.
    testsupport::pump(300);
    // The pop deleted the screen, so h.state() must not be used from here on; notices() reads the
    // frame, which is still there.
    EXPECT_EQ(h.screen, nullptr);
    EXPECT_EQ(h.notices(), QStringList{});
}

}  // namespace TEST_FILE_SCOPE
