// The settings hub and its delivery-days, GST and cloth-rates tabs against a
// scripted server: the tabs per user type, the request fields byte for byte,
// every failure and its text, the typing filters, the rate table's sort, the
// cloth picker and the keyboard roads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include "shell/write_check.h"
#include "fake_plugins.h"
#include "scripted_server.h"
#include "settings/cloth_rate_screen.h"
#include "settings/cloth_rates_model.h"
#include "settings/delivery_days_screen.h"
#include "settings/gst_screen.h"
#include "settings/settings_kit.h"
#include "settings/settings_page.h"
#include "settings/settings_request.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/cloth_picker.h"
#include "ui/modal_overlay.h"
#include "ui/offline_banner.h"
#include "ui/pill_tab_bar.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

// Paths are taken from the endpoint constants the app itself sends with, so a script, a request
// count and the screen under test agree on the same string. The user-facing texts below are
// spelled out instead, so a changed wording makes a case fail.
const QString kGetDays = app::settings_api::kGetDeliveryDays.path;
const QString kUpdateDays = app::settings_api::kUpdateDeliveryDays.path;
const QString kGetGst = app::settings_api::kGetGst.path;
const QString kUpdateGst = app::settings_api::kUpdateGst.path;
const QString kAllRates = app::settings_api::kAllClothRates.path;
const QString kOneRate = app::settings_api::kClothRate.path;
const QString kUpdateRate = app::settings_api::kUpdateClothRate.path;
const QString kCloths = app::settings_api::kClothList.path;
const QString kNetwork = QStringLiteral("No internet connection. Please check your network and try again.");
const QString kTimeout = QStringLiteral("Request timed out. Please try again.");
const QString kFallback = QStringLiteral("Unable to complete the request. Please try again.");
const QString kSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");

// The counts mix JSON numbers with one quoted string ("3"), since the screen has to show both
// forms alike. Press is 1 here, which is what a save of 12 is later compared with when its answer
// is lost.
const QByteArray kDays = R"({"success":true,"data":{"washing":2,"dryclean":"3","press":1,"other":4},"message":"ok"})";
// A complete record, again with one rate as a number and one as a string. With no required field
// missing, Save Changes is enabled right after the load, which the double-click and refusal cases
// rely on.
const QByteArray kGst = R"({"status":"success","user_data":{"user_shopNm":"Quenby's","user_gst_no":"27AB",
  "user_s_gst_rate":2.5,"user_c_gst_rate":"9","user_gst_status":"Applicable"}})";
// The rows are uneven on purpose of the table tests: the second has no press rate, the third has a
// null one, a numeric wash rate and "abc" as dry-clean rate. The expected column orders and the
// "0" cells below are worked out from these rows, so changing one means working them out again.
const QByteArray kRates = R"({"status":"success","bills":[
  {"sno":1,"c_name":"Shirt","wash_rate":"20","dc_rate":"60.00","press_rate":"10","other_rate":"20"},
  {"sno":2,"c_name":"blanket","wash_rate":"100","dc_rate":"300","other_rate":"100"},
  {"sno":3,"c_name":"Apron","wash_rate":9.5,"dc_rate":"abc","press_rate":null,"other_rate":"5"}]})";
// Saree is in this list but not in the rate table above, so the rates shown after choosing it can
// only come from the look-up of a single cloth.
const QByteArray kClothList = R"({"status":"success","data":[{"cloth_name":"Shirt"},{"cloth_name":"Saree"},
  {"cloth_name":"Blanket"}]})";
const QByteArray kSareeRate =
    R"({"status":"success","bills":[{"cloth_name":"Saree","wash_rate":"60","dc_rate":"150","press_rate":"30","other_rate":"50"}]})";

// Puts the notice's kind in front of its text as a number, so that one string comparison checks
// both: a right text shown as a warning instead of a failure still fails the case.
QString kindText(NoticeKind k, const QString& text) { return QString::number(int(k)) + QStringLiteral(" ") + text; }

// The frame, a scripted server and one settings screen on it.
template <typename Screen>
struct Harness {
    // Members are destroyed in reverse order, so the server outlives the frame whose screens send
    // requests to it. Keep it declared first.
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    // Becomes null by itself when the screen is destroyed. The harness doesn't delete the screen;
    // it only hands it to the navigator in open().
    QPointer<Screen> screen;

    // The script has to run in here, before a screen is opened, because a screen may send its
    // first request as soon as it is pushed, and because the request limit chosen further down
    // depends on whether the script holds an answer that never comes.
    explicit Harness(std::function<void(ScriptedServer&)> script = {}) {
        testsupport::resetAppState();
        // Each harness's screens begin with no write in doubt, and a lost write is "not saved" once
        // the reads agree, without waiting out a slow server's time: these cases look at the outcomes.
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
        testsupport::useServer(server.baseUrl());
        // Notices are shown for a millisecond only, so tests read them from the history through
        // notices() and not from what is on the screen.
        app::NoticeHost::setDisplayMsForTesting(1);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::ClothRateScreen::setDelaysForTesting(0, 0);
        app::WriteCheck::setSpacingForTesting(10ms);  // the reads of a check after a lost answer
        if (script) script(server);
        // A short limit only where an answer never comes: on a loaded machine
        // a real answer can take longer than any short limit.
        app::setSettingsRequestLimitForTesting(server.scriptsSilence() ? 2500ms : 25s);
        frame.resize(900, 1300);
        frame.show();
        // Keyboard focus needs an active window: without one QApplication::focusWidget() returns
        // null and the keyboard cases can't work. EXPECT is used because gtest's ASSERT macros
        // return from the function, which a constructor doesn't allow.
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    // Puts back the request limit and the spacing of the write check, which are global to the
    // process. The other test settings are not restored here; the next harness sets them again in
    // its constructor.
    ~Harness() {
        app::setSettingsRequestLimitForTesting(25s);
        app::WriteCheck::setSpacingForTesting(2500ms);
    }

    // Has to come before find() and bannerShown(), which both go through `screen`.
    void open(Screen* s) {
        screen = s;
        frame.navigator()->push(s);
    }
    // Looks the widget up by object name among the screen's descendants. Hidden widgets are found
    // too, so a null result means that the widget doesn't exist at the moment, not that it is out
    // of sight.
    template <typename W = QLineEdit>
    W* find(const QString& name) const {
        return screen->template findChild<W*>(name);
    }
    // Runs the event loop briefly first, so that notices still on their way are counted. The
    // result is the whole history since the harness began, not just the new entries: a second call
    // in the same test repeats what the first one returned.
    QStringList notices() {
        testsupport::pump(30);
        QStringList out;
        for (const app::Notice& n : frame.notices()->history()) out << kindText(n.kind, n.message);
        return out;
    }
    bool bannerShown() const { return screen->template findChild<app::OfflineBanner*>()->isOffline(); }
    // At least one request to `path` must have arrived, since last() needs a non-empty list. Wait
    // for the load or for the server's count before calling it.
    QByteArray lastBody(const QString& path) const { return server.requestsTo(path).last().body; }
};

// Types into `field` as a user does: focus, select all, the keys.
void typeInto(QLineEdit* field, const QString& text) {
    // Real key events are sent instead of calling setText(), because QLineEdit reports textEdited
    // only for a user's editing. Backspace removes the selected text before the new keys, so an
    // empty `text` simply clears the field.
    testsupport::inLoop([field, text] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    });
}

// Gives an empty string both when there is no error label and when it is hidden, so an old text
// left in a hidden label doesn't count as an error on display.
QString errorText(QWidget* screen) {
    auto* label = screen->findChild<QLabel*>(QStringLiteral("ErrorText"));
    return label && label->isVisible() ? label->text() : QString();
}

// A scripted answer per failure the tables go through.
Answer status500(const QByteArray& body = "{}") { return Answer::json(body, 500); }
Answer notJson() { return Answer::json("<html>oops</html>"); }

}  // namespace

// ---- The hub -----------------------------------------------------------------------

TEST(SettingsHub, TabsFollowTheUserTypeAndATabShownAgainLoadsAgain) {
    // The order matters beyond this test: the keyboard case for delivery days reaches its tab by
    // four steps from Password.
    const QStringList nine{"Password", "Personal",    "Business",  "GST",      "Delivery Days",
                           "Clothes Rates", "Shop Timing", "Broadcast", "Employees"};
    const QStringList two{"Password", "Personal"};
    // The short list belongs to the word "employee" after trimming and without regard to case.
    // "employees" shows that the whole word is compared and not its beginning, and "staff" that
    // another type gets the full list.
    struct Case {
        const char* userType;
        QStringList tabs;
    } const cases[] = {{"Owner", nine}, {" EMPLOYEE ", two}, {"employee", two}, {"employees", nine},
                       {"staff", nine}, {"", nine}};
    for (const Case& c : cases) {
        // Built without a frame or a server: the tabs are settled by the constructor's arguments
        // alone.
        app::SettingsPage page(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                               QString::fromUtf8(c.userType));
        EXPECT_EQ(page.tabLabels(), c.tabs) << c.userType;
        EXPECT_EQ(page.tabBar()->count(), c.tabs.size()) << c.userType;
    }

    Harness<app::SettingsPage> h([](ScriptedServer& s) {
        s.on(kGetDays, Answer::json(kDays));
        s.on(kGetGst, Answer::json(kGst));
    });
    h.open(new app::SettingsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                 QStringLiteral("Owner")));
    // Ctrl+Tab steps to the next tab.
    auto select = [&](const QString& label) {
        // Ends only if the label exists and Ctrl+Tab wraps from the last tab to the first. Going
        // from Delivery Days (index 4) back to GST (index 3) takes eight steps round the end,
        // passing the other seven tabs.
        while (h.screen->tabLabels().value(h.screen->currentTab()) != label)
            testsupport::keyClick(h.screen->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    };
    select(QStringLiteral("Delivery Days"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kGetDays) == 1; }));
    // The server's count rises when the request arrives, before the screen has the answer, so the
    // text needs a wait of its own. The null test comes first because the field may not exist yet
    // while the page is being put in place.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.find(QStringLiteral("Washing Days")) && h.find(QStringLiteral("Washing Days"))->text() == "2"; }));
    // A 9 that differs from the loaded 2 makes the last check of this test meaningful: if the page
    // were kept, or its input restored, the field would show 9.
    typeInto(h.find(QStringLiteral("Washing Days")), QStringLiteral("9"));
    select(QStringLiteral("GST"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kGetGst) == 1; }));
    // find() sees hidden widgets as well, so null here proves that leaving the tab removed its
    // page instead of hiding it.
    EXPECT_EQ(h.find(QStringLiteral("Washing Days")), nullptr);
    select(QStringLiteral("Delivery Days"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kGetDays) == 2; }));
    // The new screen loaded afresh: what was typed and not saved is gone.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.find(QStringLiteral("Washing Days")) && h.find(QStringLiteral("Washing Days"))->text() == "2"; }));
}

// The expected bar is 56 times the text scale, with the scale held between 1.0 and 1.25: 0.9 still
// gives 56, 1.1 gives 61.6, and 1.5 stops at the 70 that 1.25 gives. The area is the bar plus 18,
// so 61.6 becomes 79.6.
TEST(SettingsHub, TabBarHeightFollowsTheTextScale) {
    struct Case {
        double scale, bar, area;
    } const cases[] = {{0.9, 56, 74}, {1.0, 56, 74}, {1.1, 61.6, 79.6}, {1.25, 70, 88}, {1.5, 70, 88}};
    for (const Case& c : cases) {
        // Compared with a tolerance because products such as 56 × 1.1 have no exact binary form.
        EXPECT_NEAR(app::pillTabBarHeight(c.scale), c.bar, 1e-9) << c.scale;
        EXPECT_NEAR(app::pillTabBarArea(c.scale), c.area, 1e-9) << c.scale;
    }
    app::PillTabBar bar;
    EXPECT_EQ(bar.height(), 56);  // this desktop's scale is 1.0
}

// ---- The request layer -----------------------------------------------------------------

TEST(SettingsRequests, EveryEndingIsClassifiedOnce) {
    using app::SettingsOutcome;
    // Builds the result of a request that did get an answer. Transport failures come from
    // ApiResult::failed() instead, so the table below can mix both kinds.
    auto answered = [](int status, const char* body) {
        app::ApiResult r;
        r.failure = app::ApiFailure::None;
        r.status = status;
        r.body = body;
        return r;
    };
    auto networkDown = [](app::ApiResult r) {
        r.networkDown = true;
        return r;
    };
    // `object` is expected separately from the outcome because a bad status doesn't discard a
    // readable body: the 500 is BadStatus and still carries its object, which the delivery-days
    // save makes use of. The status is judged before the body, so a 404 with plain text is
    // BadStatus and not NotJson. ApiFailure::Network gives Network with or without the networkDown
    // flag, while ApiFailure::Other does so only with it: "errno = 101" in the text alone stays
    // Other.
    struct Case {
        app::ApiResult result;
        SettingsOutcome outcome;
        bool object;
    } const cases[] = {
        {answered(200, R"({"status":"success"})"), SettingsOutcome::Object, true},
        {answered(200, "{\"message\":\"caf\xC3\xA9 \xFF\"}"), SettingsOutcome::Object, true},  // bad UTF-8 replaced
        {answered(500, R"({"success":true})"), SettingsOutcome::BadStatus, true},
        {answered(404, "Not Found"), SettingsOutcome::BadStatus, false},
        {answered(200, "<html>"), SettingsOutcome::NotJson, false},
        {answered(200, ""), SettingsOutcome::NotJson, false},
        {answered(200, R"([{"status":"success"}])"), SettingsOutcome::NotObject, false},
        {app::ApiResult::failed(app::ApiFailure::Timeout, "timed out"), SettingsOutcome::Timeout, false},
        // A network failure only while the connectivity check says the network is down.
        {networkDown(app::ApiResult::failed(app::ApiFailure::Network, "Connection refused")), SettingsOutcome::Network, false},
        {networkDown(app::ApiResult::failed(app::ApiFailure::Other, "OS Error: errno = 101")), SettingsOutcome::Network, false},
        {app::ApiResult::failed(app::ApiFailure::Network, "Connection refused"), SettingsOutcome::Network, false},
        {app::ApiResult::failed(app::ApiFailure::Other, "OS Error: errno = 101"), SettingsOutcome::Other, false},
        {app::ApiResult::failed(app::ApiFailure::Other, "SSL handshake failed"), SettingsOutcome::Other, false},
    };
    for (const Case& c : cases) {
        const app::SettingsAnswer a = app::classifySettingsAnswer(c.result);
        // Compared as ints so that a failed case prints readable numbers for the enum class.
        EXPECT_EQ(int(a.outcome), int(c.outcome)) << c.result.body.constData() << c.result.errorText.toStdString();
        EXPECT_EQ(a.object.has_value(), c.object) << c.result.body.constData();
    }
    // Each endpoint's own success test.
    struct Test {
        // Held by reference, so a row must name an endpoint that outlives the table, as the
        // constants do.
        const app::SettingsEndpoint& endpoint;
        const char* body;
        bool done;
    } const tests[] = {
        {app::settings_api::kGetDeliveryDays, R"({"success":true})", true},
        {app::settings_api::kGetDeliveryDays, R"({"success":"TRUE"})", true},
        {app::settings_api::kGetDeliveryDays, R"({"success":1})", false},
        {app::settings_api::kGetDeliveryDays, R"({"status":"success"})", false},
        {app::settings_api::kGetGst, R"({"status":"success"})", true},
        {app::settings_api::kGetGst, R"({"status":"Success"})", false},
        {app::settings_api::kGetGst, R"({"success":true})", false},
        {app::settings_api::kUpdateClothRate, R"({"status":"success"})", true},
        {app::settings_api::kUpdateClothRate, R"({"status":" success"})", false},
    };
    // Delivery days reads `success`, as the boolean true or as the word in either case, but not
    // the number 1. GST and cloth rates read `status` and want exactly "success": a capital S or a
    // leading blank makes it a refusal. The same body can therefore succeed for one endpoint and
    // fail for another.
    for (const Test& t : tests)
        EXPECT_EQ(app::classifySettingsAnswer(answered(200, t.body)).succeeded(t.endpoint), t.done) << t.body;
}

// ---- Delivery days ---------------------------------------------------------------------

TEST(DeliveryDays, LoadsTheRecordAndSavesTheFourCountsInOrder) {
    // The load leaves out the "other" count and the save's answer has no message, so this one run
    // also covers a missing field and the default success text.
    Harness<app::DeliveryDaysScreen> h([](ScriptedServer& s) {
        s.on(kGetDays, Answer::json(R"({"success":"TRUE","data":{"washing":2,"dryclean":"3","press":1}})"));
        s.on(kUpdateDays, Answer::json(R"({"success":"true"})"));
    });
    h.open(new app::DeliveryDaysScreen(QStringLiteral("BR 01+&"), QStringLiteral("Standard")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }));
    // The blank, the plus and the ampersand must be escaped. In a form body a bare + is read as a
    // blank and a bare & starts the next field, so the server would see a different branch code.
    EXPECT_EQ(h.lastBody(kGetDays), "branch_code=BR%2001%2B%26");
    QStringList shown;
    // Field indexes follow the order washing, dry clean, press, other, the same as in the request.
    // A count missing from the record is shown as an empty field and not as 0, so that nobody
    // saves a zero the server didn't send.
    for (int i = 0; i < 4; ++i) shown << h.screen->field(i)->text();
    EXPECT_EQ(shown, (QStringList{"2", "3", "1", ""}));
    // The missing day: the hint shows and the button is inert.
    auto* save = h.screen->saveButton();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isVisible());
    // Zero counts as filled in: the required check asks for some text, not for a positive number.
    typeInto(h.screen->field(3), QStringLiteral("0"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isVisible());

    testsupport::mouseClick(save, Qt::LeftButton);
    // Both conditions are needed. The count alone is reached when the request arrives, before its
    // answer is handled, and !saving() alone could hold before a save has begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateDays) == 1 && !h.screen->saving(); }));
    EXPECT_EQ(h.lastBody(kUpdateDays), "branch_code=BR%2001%2B%26&washing=2&dryclean=3&press=1&other=0");
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::success, "Saved successfully")});
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{kSound});
    EXPECT_EQ(h.server.count(kGetDays), 1);  // a save does not reload

    // Clearing a field with its clear button is like deleting its text.
    QAction* clear = h.screen->field(1)->findChild<QAction*>(QStringLiteral("Clear"));
    ASSERT_NE(clear, nullptr);
    testsupport::inLoop([clear] { clear->trigger(); });
    // The clear action has to run the same check as typing does, otherwise Save would stay enabled
    // with a required count missing.
    EXPECT_EQ(h.screen->field(1)->text(), "");
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isVisible());
}

TEST(DeliveryDays, EveryFetchFailureShowsItsText) {
    // A server's own message is shown trimmed, but one that looks technical, like the PDOException
    // text, is replaced by the fallback, as is a missing one. Refusals and bad answers appear only
    // in the error text; the time-out and the network failure raise a notice as well, and the
    // network failure alone turns on the offline banner. The 500 carries a valid record to show
    // that the body of a failed load is not used.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QStringList notices;
        bool offline;
    } const cases[] = {
        {"500", status500(kDays), "Server is not responding right now. Please try again later.", {}, false},
        {"not json", notJson(), "Invalid server response. Please try again later.", {}, false},
        {"a list", Answer::json(R"([{"success":true}])"), "Invalid server response. Please try again later.", {}, false},
        {"refusal", Answer::json(R"({"success":false,"message":"  Shop is closed  "})"), "Shop is closed", {}, false},
        {"refusal without message", Answer::json(R"({"success":false})"), kFallback, {}, false},
        {"technical message", Answer::json(R"({"success":false,"message":"PDOException in x.php"})"), kFallback, {}, false},
        {"data not an object", Answer::json(R"({"success":true,"data":[2,3]})"), kFallback, {}, false},
        {"time-out", Answer::silent(), kTimeout, {kindText(NoticeKind::failure, kTimeout)}, false},
        {"network", Answer::offline(), kNetwork, {kindText(NoticeKind::warning, kNetwork)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness<app::DeliveryDaysScreen> h([&](ScriptedServer& s) { s.on(kGetDays, c.answer); });
        h.open(new app::DeliveryDaysScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
        // The silent case ends when the harness's request limit of 2500 ms runs out, so the wait
        // has to be longer than that. Raise the two together.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }, 3s));
        EXPECT_EQ(errorText(h.screen), c.error);
        EXPECT_EQ(h.notices(), c.notices);
        EXPECT_EQ(h.bannerShown(), c.offline);
        // After a failed load there is nothing to save, and the empty fields aren't the user's
        // omission, so neither the button nor the hint may ask for them.
        EXPECT_FALSE(h.screen->saveButton()->isEnabled());
        EXPECT_FALSE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isVisible());
    }
}

TEST(DeliveryDays, OneWarningPerOfflineSpellAndRetryBringsTheFormBack) {
    Harness<app::DeliveryDaysScreen> h([](ScriptedServer& s) {
        // Two failed loads; each read meets a closed connection twice (it is sent once more).
        for (int i = 0; i < 4; ++i) s.queue(kGetDays, Answer::offline());
        // Takes over once the four queued answers are used up: two loads of two sends each fail,
        // and the third load gets this record.
        s.on(kGetDays, Answer::json(kDays));
        s.on(kUpdateDays, Answer::closed());
    });
    h.open(new app::DeliveryDaysScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
    // The first round sees the opening load fail and the second sees the first retry fail. The
    // click that ends the second round starts the load that succeeds.
    for (int i = 0; i < 2; ++i) {
        auto* retry = h.find<QPushButton>(QStringLiteral("Retry"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading() && retry->isVisible(); }, 3s));
        EXPECT_TRUE(h.bannerShown());
        testsupport::mouseClick(retry, Qt::LeftButton);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading() && h.screen->field(0)->isVisible(); }, 3s));
    EXPECT_FALSE(h.bannerShown());
    // Two loads failed but one warning is expected: the second failure belongs to the same offline
    // spell and stays quiet.
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::warning, kNetwork)});
    // A save whose connection is lost is no offline spell: the record, fetched again, holds
    // the days sent, so it was saved.
    testsupport::mouseClick(h.screen->saveButton(), Qt::LeftButton);
    // The count stays at 1 although the connection was closed. Unlike a read, a write isn't sent
    // again by itself, since the server may have carried it out already; its outcome is found by
    // reading the record.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateDays) == 1 && !h.screen->saving(); }, 3s));
    // The history still begins with the warning from the offline spell. The save adds two entries,
    // first that it is being checked and then the success, because the days read back equal the
    // days sent.
    EXPECT_EQ(h.notices(), (QStringList{kindText(NoticeKind::warning, kNetwork),
                                        kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                                        kindText(NoticeKind::success, "Saved successfully")}));
    EXPECT_FALSE(h.bannerShown());
    EXPECT_EQ(h.screen->field(0)->text(), "2");
}

TEST(DeliveryDays, EverySaveOutcomeKeepsWhatWasTyped) {
    // No readable answer: the record, fetched again, does not hold the change, so it was not saved.
    const QStringList notSaved{kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                               kindText(NoticeKind::warning, app::WriteCheck::kNotSavedText)};
    // For this endpoint the body outweighs the status: a 500 that says success counts as saved,
    // whereas a cloth-rate save with a 500 fails. A refusal without a message gets a text of its
    // own, while a technical message is replaced by the general fallback. Answers that can't be
    // read go through the write check, which reads the record again.
    struct Case {
        const char* name;
        Answer answer;
        QStringList notices;
        bool sound;
    } const cases[] = {
        {"500 with a success object", status500(R"({"success":true,"message":"Delivery days saved"})"),
         {kindText(NoticeKind::success, "Delivery days saved")}, true},
        // Every write is answered with an object: a list says nothing of the outcome.
        {"json list", Answer::json("[1]"), notSaved, false},
        {"refusal", Answer::json(R"({"success":false,"message":"Not your shop"})"), {kindText(NoticeKind::warning, "Not your shop")}, false},
        {"refusal without message", Answer::json(R"({"success":false})"), {kindText(NoticeKind::warning, "Unable to save changes.")}, false},
        {"technical refusal", Answer::json(R"({"success":"no","message":"Warning: update.php"})"), {kindText(NoticeKind::warning, kFallback)}, false},
        {"not json", notJson(), notSaved, false},
        {"time-out", Answer::silent(), notSaved, false},
        {"network", Answer::closed(), notSaved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness<app::DeliveryDaysScreen> h([&](ScriptedServer& s) {
            s.on(kGetDays, Answer::json(kDays));
            s.on(kUpdateDays, c.answer);
        });
        h.open(new app::DeliveryDaysScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }));
        // The stored press count is 1, so the 12 sent here is missing from the record when it is
        // read again. That difference is what turns a lost answer into "not saved"; with an
        // unchanged value the same answer would end as a success.
        typeInto(h.screen->field(2), QStringLiteral("12"));
        testsupport::mouseClick(h.screen->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateDays) == 1 && !h.screen->saving(); }, 3s));
        EXPECT_EQ(h.notices(), c.notices);
        EXPECT_EQ(FakePlugins::instance().sounds.size(), c.sound ? 1 : 0);
        // Holds for the successful case as well: the form keeps the typed value and isn't filled
        // again from the server, whose scripted record still says 1.
        EXPECT_EQ(h.screen->field(2)->text(), "12");
        // Save problems are told by notices only. The error text belongs to loading, and showing
        // it here would take the place of a form that is still usable.
        EXPECT_TRUE(errorText(h.screen).isEmpty());
    }
}

TEST(DeliveryDays, JunkNeverEntersADayField) {
    Harness<app::DeliveryDaysScreen> h([](ScriptedServer& s) { s.on(kGetDays, Answer::json(kDays)); });
    h.open(new app::DeliveryDaysScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }));
    QLineEdit* f = h.screen->field(0);
    // Only the digits of the typed keys get through, in their order: "a1.-2 b+" leaves "12".
    typeInto(f, QStringLiteral("a1.-2 b+"));
    EXPECT_EQ(f->text(), "12");
    // Pasting is a separate way into the field and needs the same filter: "x3,5 days" contributes
    // "35".
    QApplication::clipboard()->setText(QStringLiteral("x3,5 days"));
    testsupport::inLoop([f] {
        f->setFocus();
        // Moves the cursor to the end without selecting, so that the paste adds to the 12 instead
        // of replacing it and gives "1235".
        f->end(false);
        QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier);
    });
    EXPECT_EQ(f->text(), "1235");
}

TEST(DeliveryDays, SavedByKeyboardAloneInsideTheHub) {
    Harness<app::SettingsPage> h([](ScriptedServer& s) {
        s.on(kGetDays, Answer::json(kDays));
        s.on(kUpdateDays, Answer::json(R"({"success":true,"message":"Saved"})"));
    });
    h.open(new app::SettingsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                                 QStringLiteral("Owner")));
    // Four steps from Password, the first tab, to Delivery Days. If the tab order changes, the
    // cast below gives null and the test stops there.
    for (int i = 0; i < 4; ++i) testsupport::keyClick(h.screen->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
    auto* days = qobject_cast<app::DeliveryDaysScreen*>(h.screen->currentPage());
    ASSERT_NE(days, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !days->loading(); }));
    // The click only puts the focus into the first field; from here on the test uses nothing but
    // keys.
    testsupport::mouseClick(days->field(0), Qt::LeftButton);
    for (const char* count : {"5", "6", "7", "8"}) {
        // Asked anew in each round, because the Tab at the end of the previous round moved the
        // focus. The loop doesn't name the fields, so the saved body also proves the tab order: 5,
        // 6, 7 and 8 have to land in washing, dry clean, press and other.
        QWidget* f = QApplication::focusWidget();
        testsupport::inLoop([f, count] {
            QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(f, QString::fromLatin1(count));
            QTest::keyClick(f, Qt::Key_Tab);
        });
    }
    // Tab passes over disabled widgets, so reaching Save also shows that the four counts enabled
    // it.
    ASSERT_EQ(QApplication::focusWidget(), days->saveButton());
    testsupport::keyClick(days->saveButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateDays) == 1 && !days->saving(); }));
    EXPECT_EQ(h.lastBody(kUpdateDays), "branch_code=BR01&washing=5&dryclean=6&press=7&other=8");
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::success, "Saved")});
}

// ---- GST -----------------------------------------------------------------------------

TEST(GstDetails, LoadsSavesAndNeedsOnlyTheNameWhenNotApplicable) {
    Harness<app::GSTScreen> h([](ScriptedServer& s) {
        s.on(kGetGst, Answer::json(kGst));
        // The message is there to be disregarded: a saved GST form shows its own fixed text,
        // unlike delivery days, which shows the server's message if there is one.
        s.on(kUpdateGst, Answer::json(R"({"status":"success","message":"ignored"})"));
    });
    h.open(new app::GSTScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }));
    EXPECT_EQ(h.find(QStringLiteral("Company Name"))->text(), "Quenby's");
    EXPECT_EQ(h.find(QStringLiteral("SGST Rate"))->text(), "2.5");
    EXPECT_EQ(h.find(QStringLiteral("CGST Rate"))->text(), "9");
    auto* status = h.find<QComboBox>(QStringLiteral("GST Status"));
    EXPECT_EQ(status->currentText(), "Applicable");

    // Digits and points pass the rate field's filter, and the letter, percent sign and minus are
    // dropped, which leaves "18.". The trailing point is kept, as it is a normal stage in typing a
    // decimal.
    typeInto(h.find(QStringLiteral("SGST Rate")), QStringLiteral("1a8%-."));
    EXPECT_EQ(h.find(QStringLiteral("SGST Rate"))->text(), "18.");
    // With the status still Applicable, an emptied GST number must block the save. The next step
    // then lifts the block by changing the status alone.
    typeInto(h.find(QStringLiteral("GST Number")), QString());
    EXPECT_FALSE(h.screen->saveButton()->isEnabled());
    EXPECT_TRUE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isVisible());
    // Not Applicable: the company name alone is enough, and every field still goes out.
    testsupport::inLoop([status] { status->setFocus(); QTest::keyClick(status, Qt::Key_Down); });
    ASSERT_EQ(status->currentText(), "Not Applicable");
    EXPECT_TRUE(h.screen->saveButton()->isEnabled());
    typeInto(h.find(QStringLiteral("Company Name")), QStringLiteral("  A & B+Sons "));
    testsupport::mouseClick(h.screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateGst) == 1 && !h.screen->saving(); }));
    // The company name goes out trimmed and escaped: "  A & B+Sons " becomes A%20%26%20B%2BSons.
    // The emptied GST number is sent as an empty field instead of being left out, and the rate
    // "18." goes out as typed, without being rewritten as a number.
    EXPECT_EQ(h.lastBody(kUpdateGst),
              "branch_code=BR01&shopName=A%20%26%20B%2BSons&userGstNo=&userSGstRate=18.&userCGstRate=9"
              "&userGstStatus=Not%20Applicable");
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::success, "GST details updated successfully!")});
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{kSound});
    // Applicable again with an empty GST number: the hint, and no button.
    testsupport::inLoop([status] { QTest::keyClick(status, Qt::Key_Up); });
    EXPECT_FALSE(h.screen->saveButton()->isEnabled());
    EXPECT_TRUE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isVisible());
}

TEST(GstDetails, StatusIsReadTrimmedAndCaseBlind) {
    // The stored text counts as Not Applicable only if it equals those two words after trimming
    // and without regard to case. "N/A" and "NotApplicable" don't match and read as Applicable,
    // the stricter state, in which the form asks for the tax fields too.
    struct Case {
        const char* stored;
        const char* shown;
    } const cases[] = {{"Applicable", "Applicable"},         {"Not Applicable", "Not Applicable"},
                       {" not applicable ", "Not Applicable"}, {"NOT APPLICABLE", "Not Applicable"},
                       {"applicable", "Applicable"},         {"N/A", "Applicable"},
                       {"NotApplicable", "Applicable"},      {"", "Applicable"}};
    for (const Case& c : cases) EXPECT_EQ(app::GSTScreen::readStatus(QString::fromUtf8(c.stored)), c.shown) << c.stored;

    Harness<app::GSTScreen> h([](ScriptedServer& s) {
        s.on(kGetGst, Answer::json(R"({"status":"success","user_data":{"user_shopNm":"S","user_gst_status":" NOT applicable"}})"));
    });
    h.open(new app::GSTScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }));
    EXPECT_EQ(h.find<QComboBox>(QStringLiteral("GST Status"))->currentText(), "Not Applicable");
    // The record has only a shop name and a status. Save is enabled although the number and both
    // rates are missing, since the name is enough once GST isn't applicable.
    EXPECT_TRUE(h.screen->saveButton()->isEnabled());
}

TEST(GstDetails, RefusalsShowTheirTexts) {
    // `error` is the text of a failed load and `notice` that of a refused save; a row tests one of
    // the two. A successful status without user_data still counts as a failed load and shows the
    // server's message. Refused saves are failures on this screen, where delivery days raises a
    // warning.
    struct Case {
        const char* name;
        QByteArray fetch;
        QByteArray save;
        QString error;
        QString notice;
    } const cases[] = {
        {"Success with a capital", R"({"status":"Success","user_data":{}})", "", "Unable to fetch GST details.", ""},
        {"no user_data", R"({"status":"success","message":"No shop"})", "", "No shop", ""},
        {"technical save refusal", kGst, R"({"status":"error","message":"Warning: update_gst_detail.php"})", "",
         kindText(NoticeKind::failure, kFallback)},
        {"save refusal", kGst, R"({"status":"failed","message":"GST number is invalid"})", "",
         kindText(NoticeKind::failure, "GST number is invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness<app::GSTScreen> h([&](ScriptedServer& s) {
            s.on(kGetGst, Answer::json(c.fetch));
            s.on(kUpdateGst, Answer::json(c.save));
        });
        h.open(new app::GSTScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading(); }));
        EXPECT_EQ(errorText(h.screen), c.error);
        // A row without a notice tests the load alone, so there is no save to press; the harness
        // is torn down and the next row begins.
        if (c.notice.isEmpty()) continue;
        testsupport::mouseClick(h.screen->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateGst) == 1 && !h.screen->saving(); }));
        EXPECT_EQ(h.notices(), QStringList{c.notice});
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    }
}

// A double click on Save Changes saves once, also when the first save's answer is in before the
// double click's second press (a server that answers within a few milliseconds): the window
// system's own events, as QTest makes them, with a clock of the test's own so that the second
// press falls within the double-click interval whenever the machine lets it arrive. A click of
// its own, later, saves again.
TEST(GstDetails, ADoubleClickSavesOnceAlsoWhenTheFirstAnswerComesBetweenItsPresses) {
    Harness<app::GSTScreen> h([](ScriptedServer& s) {
        s.on(kGetGst, Answer::json(kGst));
        s.on(kUpdateGst, Answer::json(R"({"status":"success"})"));
    });
    h.open(new app::GSTScreen(QStringLiteral("BR01"), QStringLiteral("Standard")));
    QPushButton* save = h.screen->saveButton();
    // The button has to be visible before its centre is mapped to the window, since its position
    // is only settled once it is laid out, and enabled so that the first press counts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading() && save->isVisible() && save->isEnabled(); }));
    QWindow* window = save->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPointF at = save->mapTo(save->window(), save->rect().center());
    // Starts well past the last time QTest used, so that the first press here can't pair up with a
    // click made by an earlier test.
    int clock = QTest::lastMouseTimestamp + 1000;
    const auto mouse = [&](QEvent::Type type) {
        // The buttons argument is the state after the event: the left button is held after a press
        // and no button after a release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        const int time = ++clock;
        testsupport::inLoop([&] {
            // Hands the event to Qt at window-system level with the given time. Qt then decides by
            // itself, from position and time, whether a press makes a double click; sending a
            // ready-made event to the widget would skip that decision, which is what this test is
            // about.
            qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type, Qt::NoModifier, time);
        });
    };
    const auto saved = [&](int n) { return h.server.count(kUpdateGst) == n && !h.screen->saving(); };
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    // The first save has to be finished, and the button free again, before the second press.
    // Otherwise a check for a save in progress would already stop it, and the test would show
    // nothing about the double click.
    ASSERT_TRUE(testsupport::waitUntil([&] { return saved(1); }));
    // The second press, a millisecond later on the events' clock: Qt makes the pair a double click.
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    // A save it started would run now; the one request, and one notice.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->saving(); }));
    EXPECT_EQ(h.server.count(kUpdateGst), 1);
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::success, "GST details updated successfully!")});

    // Moves the clock past the double-click interval, so the next press counts as a new click and
    // must save again. This guards against a button that simply stops working after its first
    // save.
    clock += QTest::mouseDoubleClickInterval;
    mouse(QEvent::MouseButtonPress);
    mouse(QEvent::MouseButtonRelease);
    EXPECT_TRUE(testsupport::waitUntil([&] { return saved(2); }));
    // Leaves QTest's own clock ahead of the times used here, so that the next click it makes isn't
    // joined with the last press of this test. The check above is an EXPECT, so a failure there
    // still reaches this line.
    QTest::lastMouseTimestamp = clock + QTest::mouseDoubleClickInterval;
}

// ---- Cloth rates -------------------------------------------------------------------------

namespace {

using RatesHarness = Harness<app::ClothRateScreen>;

// Waits for the rate table and for the cloth list behind the picker, which are separate requests.
// Three seconds cover a table answer that never comes and ends at the 2500 ms limit. A failed
// ASSERT leaves this helper only; the calling test goes on.
void openRates(RatesHarness& h) {
    h.open(new app::ClothRateScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.screen->loading() && h.screen->pickerReady(); }, 3s));
}

// Reads the cells from the model row by row, so the result follows the current sort order. Column
// 0 is the running number, 1 the cloth name, and 2 to 5 are the rates.
QStringList column(app::ClothRateScreen* s, int col) {
    QStringList out;
    for (int r = 0; r < s->model()->rowCount(); ++r) out << s->model()->index(r, col).data().toString();
    return out;
}

void clickHeader(app::ClothRateScreen* s, int section) {
    QHeaderView* header = s->table()->horizontalHeader();
    // The middle of the section, away from its edges, where a press would start resizing the
    // column. The position is that of the viewport, which receives the header's mouse events, and
    // so allows for scrolling.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    testsupport::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// Chooses `cloth` in the picker by keyboard from the focused cloth button.
void chooseByKeyboard(RatesHarness& h, const QString& typed) {
    testsupport::inLoop([&] { h.screen->clothButton()->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(h.screen->clothButton(), Qt::Key_Return);
    app::ClothPicker* picker = nullptr;
    // The picker isn't taken to be open right after the key press, so it is polled for. It belongs
    // to the frame and not to the screen, which is why openIn() is asked about the frame.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return (picker = qobject_cast<app::ClothPicker*>(app::ModalOverlay::openIn(&h.frame))) != nullptr;
    }));
    // The typed text narrows the list, without regard to case, and Return then takes the match:
    // "SA" chooses Saree and "blank" Blanket. Use a text that fits one cloth only.
    testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), typed); });
    testsupport::keyClick(picker->searchField(), Qt::Key_Return);
}

}  // namespace

TEST(ClothRates, SortAsNumbersWhenBothAreNumbersElseAsTextWithTheArrow) {
    // Two numbers compare by value, whether they come as JSON numbers or strings: "20" is below
    // "100" and "010" is not below "9", though text order says the opposite in both cases. Commas
    // are ignored, so "1,500" is 1500 and not below 200. If either side isn't a number, text order
    // applies, in which capitals come before small letters: "blanket" follows "Shirt". "0.50" and
    // ".5" are equal, so neither is less.
    struct Case {
        QJsonValue a, b;
        bool less;
    } const cases[] = {
        {"20", "100", true},      {QJsonValue(20), "100", true}, {"9.5", QJsonValue(10), true},
        {"1,500", "200", false},  {"abc", "20", false},          {"20", "abc", true},
        {QJsonValue(), "5", false}, {"5", QJsonValue(), true},   {"Apron", "Shirt", true},
        {"blanket", "Shirt", false}, {"010", "9", false},        {"0.50", ".5", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::ClothRatesModel::lessThan(c.a, c.b), c.less) << c.a.toVariant().toString().toStdString() << " < "
                                                                   << c.b.toVariant().toString().toStdString();

    RatesHarness h([](ScriptedServer& s) {
        s.on(kAllRates, Answer::json(kRates));
        s.on(kCloths, Answer::json(kClothList));
    });
    openRates(h);
    EXPECT_EQ(h.lastBody(kAllRates), "branch_code=BR01");
    EXPECT_EQ(h.lastBody(kCloths), "userId=1001");
    // Before a header is pressed the rows stand in the order the server sent them.
    EXPECT_EQ(column(h.screen, 1), (QStringList{"Shirt", "blanket", "Apron"}));
    EXPECT_EQ(column(h.screen, 4), (QStringList{"10", "0", "0"}));  // missing and null show 0
    EXPECT_EQ(column(h.screen, 2), (QStringList{"20", "100", "9.5"}));

    // The first press sorts descending, the next on any header reverses.
    clickHeader(h.screen, 2);
    EXPECT_EQ(column(h.screen, 1), (QStringList{"blanket", "Shirt", "Apron"}));
    // The first column numbers the positions and isn't the record's `sno`: blanket, whose `sno` is
    // 2, now stands first and shows 1.
    EXPECT_EQ(column(h.screen, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(h.screen->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Washing Rate ↓");
    clickHeader(h.screen, 1);
    // The second press reverses the direction to ascending although it is on another column. The
    // small b puts blanket after Shirt, since names compare by case.
    EXPECT_EQ(column(h.screen, 1), (QStringList{"Apron", "Shirt", "blanket"}));
    EXPECT_EQ(h.screen->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Cloth Name ↑");
    // The arrow stays with the sorted column only, so the earlier header must go back to its plain
    // text.
    EXPECT_EQ(h.screen->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "Washing Rate");
    EXPECT_EQ(h.screen->model()->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), "Sort by Dry Clean Rate");
    clickHeader(h.screen, 3);  // "abc" against numbers: text order, descending
    // Only the pairs with "abc" compare as text. 300 and 60.00 are both numbers and compare by
    // value, which puts 300 first; in text order 60.00 would stand before it.
    EXPECT_EQ(column(h.screen, 3), (QStringList{"abc", "300", "60.00"}));
}

TEST(ClothRates, EveryListFailureShowsItsText) {
    // A refusal isn't treated as a broken screen here: its text goes into the table's area, with a
    // warning, and the error text stays empty. A JSON list as the whole answer is handled the same
    // way. An empty list is a normal result without a notice, while `bills` of the wrong type is
    // an error.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QString empty;  // the table area's text when there is no error
        QStringList notices;
        bool offline;
    } const cases[] = {
        {"500", status500(kRates), "Server is not responding right now. Please try again later.", "", {}, false},
        {"not json", notJson(), "Invalid server response. Please try again later.", "", {}, false},
        {"refusal", Answer::json(R"({"status":"error","message":"No rates yet"})"), "", "No rates yet",
         {kindText(NoticeKind::warning, "No rates yet")}, false},
        {"refusal without message", Answer::json(R"({"status":"error"})"), "", kFallback,
         {kindText(NoticeKind::warning, kFallback)}, false},
        {"a list", Answer::json(R"([1])"), "", kFallback, {kindText(NoticeKind::warning, kFallback)}, false},
        {"empty", Answer::json(R"({"status":"success","bills":[]})"), "", "No rates found.", {}, false},
        {"bills not a list", Answer::json(R"({"status":"success","bills":{}})"), "Something went wrong. Please try again.",
         "", {kindText(NoticeKind::failure, "Something went wrong. Please try again.")}, false},
        {"time-out", Answer::silent(), kTimeout, "", {kindText(NoticeKind::failure, kTimeout)}, false},
        {"network", Answer::offline(), kNetwork, "", {kindText(NoticeKind::warning, kNetwork)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RatesHarness h([&](ScriptedServer& s) {
            s.on(kAllRates, c.answer);
            // The cloth list succeeds in each case, because openRates() waits for the picker and
            // the table's failure has to be seen on its own.
            s.on(kCloths, Answer::json(kClothList));
        });
        openRates(h);
        EXPECT_EQ(errorText(h.screen), c.error);
        auto* empty = h.find<QLabel>(QStringLiteral("RatesEmpty"));
        EXPECT_EQ(empty->isVisible() ? empty->text() : QString(), c.empty);
        EXPECT_EQ(h.notices(), c.notices);
        EXPECT_EQ(h.bannerShown(), c.offline);
        EXPECT_EQ(h.screen->saveButton()->isEnabled(), false);
    }
}

TEST(ClothRates, ChosenAndSavedByKeyboardThenTheEditorResets) {
    RatesHarness h([](ScriptedServer& s) {
        s.on(kAllRates, Answer::json(kRates));
        s.on(kCloths, Answer::json(kClothList));
        s.on(kOneRate, Answer::json(kSareeRate));
        s.on(kUpdateRate, Answer::json(R"({"status":"success","message":"Saved"})"));
    });
    openRates(h);
    // isHidden() asks whether the hint itself was hidden, not whether it can be seen at the
    // moment, so the check doesn't depend on its parents being shown.
    EXPECT_FALSE(h.find<QWidget>(QStringLiteral("RequiredHint"))->isHidden());
    chooseByKeyboard(h, QStringLiteral("SA"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kOneRate) == 1 && !h.screen->loading(); }));
    EXPECT_EQ(h.lastBody(kOneRate), "cloth_name=Saree&branch_code=BR01");
    EXPECT_EQ(h.screen->selectedCloth(), "Saree");
    // The focus moves to the first rate once the look-up is done, which can come a little later
    // than the end of loading, so it is waited for separately.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == h.screen->rateField(0); }));
    QStringList filled;
    for (int i = 0; i < 4; ++i) filled << h.screen->rateField(i)->text();
    EXPECT_EQ(filled, (QStringList{"60", "150", "30", "50"}));
    // Focus selects the whole rate, so typing replaces it; Enter walks to Save.
    for (const char* rate : {"065.50", "150.", "0", "52"}) {
        QWidget* f = QApplication::focusWidget();
        testsupport::pump(10);  // the selection follows the focus on the next turn
        testsupport::inLoop([f, rate] {
            QTest::keyClicks(f, QString::fromLatin1(rate));
            QTest::keyClick(f, Qt::Key_Return);
        });
    }
    // Four Enters, one for each rate, have to end on Save, which can only take the focus if it is
    // enabled.
    ASSERT_EQ(QApplication::focusWidget(), h.screen->saveButton());
    // Enter on the number pad is a different key to Qt than Return, so it is pressed here to cover
    // the second one.
    testsupport::keyClick(h.screen->saveButton(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateRate) == 1 && !h.screen->saving(); }));
    // The rates go out exactly as typed: "065.50" keeps its leading zero and "150." its point. The
    // field names are the server's own spellings and differ from those in the look-up.
    EXPECT_EQ(h.lastBody(kUpdateRate),
              "userid=1001&branch_code=BR01&clthname=Saree&washrat=065.50&dcrat=150.&pressrat=0&otherrat=52");
    // One request for the opening and one after the save: unlike delivery days, this screen
    // reloads both the cloth list and the table. The counts are read without a further wait, so
    // the reloads must have reached the server by the time saving() is false.
    EXPECT_EQ(h.server.count(kCloths), 2);
    EXPECT_EQ(h.server.count(kAllRates), 2);
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::success, "Cloth Rate Saved Successfully!")});
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{kSound});
    // With no cloth chosen, selectedCloth() gives the button's prompt, not an empty string. The
    // focus returns to the button, so the next cloth can be entered without the mouse.
    EXPECT_EQ(h.screen->selectedCloth(), "Select Cloth");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.screen->rateField(i)->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), h.screen->clothButton());
}

TEST(ClothRates, PickerClosedWithoutAChoiceChangesNothing) {
    RatesHarness h([](ScriptedServer& s) {
        s.on(kAllRates, Answer::json(kRates));
        s.on(kCloths, Answer::json(kClothList));
        s.on(kOneRate, Answer::json(kSareeRate));
    });
    openRates(h);
    // Starts from a chosen cloth with its rates filled in, so that closing the picker has
    // something it could wrongly clear or load again.
    chooseByKeyboard(h, QStringLiteral("saree"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kOneRate) == 1 && !h.screen->loading(); }));
    struct Way {
        const char* name;
        std::function<void(app::ClothPicker*)> close;
    } const ways[] = {
        {"Escape", [](app::ClothPicker* p) { testsupport::keyClick(p->searchField(), Qt::Key_Escape); }},
        {"click outside", [](app::ClothPicker* p) { testsupport::mouseClick(p, Qt::LeftButton, {}, QPoint(3, 3)); }},
        {"Enter on no match", [](app::ClothPicker* p) {
             testsupport::inLoop([p] { QTest::keyClicks(p->searchField(), QStringLiteral("zzz")); });
             // Return without a match must leave the picker open; the Escape that follows closes
             // it and needs it to be there still.
             testsupport::keyClick(p->searchField(), Qt::Key_Return);
             testsupport::keyClick(p->searchField(), Qt::Key_Escape);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        testsupport::mouseClick(h.screen->clothButton(), Qt::LeftButton);
        app::ClothPicker* picker = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return (picker = qobject_cast<app::ClothPicker*>(app::ModalOverlay::openIn(&h.frame))) != nullptr;
        }));
        w.close(picker);
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(&h.frame) == nullptr; }));
        testsupport::pump(20);
        EXPECT_EQ(h.screen->selectedCloth(), "Saree");
        EXPECT_EQ(h.screen->rateField(0)->text(), "60");
        // Still the single look-up from the start: closing the picker must not fetch the chosen
        // cloth's rates again.
        EXPECT_EQ(h.server.count(kOneRate), 1);
    }
}

TEST(ClothRates, AFailedLookUpEmptiesTheFourFields) {
    // Most rows report by notice and leave the error text empty; the unreadable answer does the
    // reverse. In every row the previous cloth's rates must go, or they could be saved under the
    // newly chosen name.
    struct Case {
        const char* name;
        Answer answer;
        QStringList notices;
        QString error;
    } const cases[] = {
        {"500", status500(kSareeRate), {kindText(NoticeKind::failure, "Server is not responding. Try again.")}, ""},
        {"not json", notJson(), {}, "Invalid server response. Please try again later."},
        {"no rates", Answer::json(R"({"status":"success","bills":[],"message":"No rate found for this cloth."})"),
         {kindText(NoticeKind::warning, "No rate found for this cloth.")}, ""},
        {"refusal", Answer::json(R"({"status":"error"})"), {kindText(NoticeKind::warning, kFallback)}, ""},
        {"time-out", Answer::silent(), {kindText(NoticeKind::failure, kTimeout)}, ""},
        {"network", Answer::offline(), {kindText(NoticeKind::warning, kNetwork)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RatesHarness h([&](ScriptedServer& s) {
            s.on(kAllRates, Answer::json(kRates));
            s.on(kCloths, Answer::json(kClothList));
            // The first look-up succeeds and fills the fields; the case's own answer is queued
            // behind it for the second.
            s.queue(kOneRate, Answer::json(kSareeRate));
            s.queueRead(kOneRate, c.answer);
        });
        openRates(h);
        chooseByKeyboard(h, QStringLiteral("saree"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kOneRate) == 1 && !h.screen->loading(); }));
        // Proves that the fields were filled, so that finding them empty later shows they were
        // cleared.
        ASSERT_EQ(h.screen->rateField(3)->text(), "50");
        chooseByKeyboard(h, QStringLiteral("blank"));
        // A read whose connection is closed is sent once more, so the network case reaches 1 + 2 =
        // 3 requests where a plain answer ends at 2. Waiting for a fixed number would stop too
        // early or never.
        const int sent = 1 + ScriptedServer::sendsOfRead(c.answer);
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kOneRate) == sent && !h.screen->loading(); }, 3s));
        EXPECT_EQ(h.screen->selectedCloth(), "Blanket");
        for (int i = 0; i < 4; ++i) EXPECT_EQ(h.screen->rateField(i)->text(), "") << i;
        EXPECT_EQ(h.notices(), c.notices);
        EXPECT_EQ(errorText(h.screen), c.error);
        EXPECT_FALSE(h.screen->saveButton()->isEnabled());
    }
}

TEST(ClothRates, ValidationMessagesInOrderAndSaveFailuresKeepTheInput) {
    RatesHarness h([](ScriptedServer& s) {
        s.on(kAllRates, Answer::json(kRates));
        s.on(kCloths, Answer::json(kClothList));
        s.on(kOneRate, Answer::json(kSareeRate));
    });
    openRates(h);
    EXPECT_EQ(h.screen->validate().value_or("none"), "Please select a cloth.");
    chooseByKeyboard(h, QStringLiteral("saree"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kOneRate) == 1 && !h.screen->loading(); }));
    // Empty fields are looked for first, across all four, and then the numbers from wash to other,
    // with the first bad one named: in the second row both wash and press are wrong and wash is
    // reported. A lone point isn't a number, but ".5" and "5." are, and zero is allowed. The last
    // row is valid, and its values stay in the fields for the rest of the test.
    struct Case {
        const char* rates[4];
        const char* message;
    } const cases[] = {
        {{"1", "", "1", "1"}, "Please fill all rate fields."},
        {{"1.2.3", "1", ".", "1"}, "Enter valid Wash Rate (>= 0)"},
        {{"1", "1..", ".", "1"}, "Enter valid DC Rate (>= 0)"},
        {{"1", "2", ".", "1.1.1"}, "Enter valid Press Rate (>= 0)"},
        {{"1", "2", "3", "."}, "Enter valid Other Rate (>= 0)"},
        {{".5", "5.", "0", "0"}, nullptr},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 4; ++i) typeInto(h.screen->rateField(i), QString::fromLatin1(c.rates[i]));
        EXPECT_EQ(h.screen->validate().value_or("none"), c.message ? QString::fromUtf8(c.message) : QString("none"));
    }
    // A rate with two points keeps Save enabled; pressing it warns and sends nothing.
    typeInto(h.screen->rateField(1), QStringLiteral("1.2.3"));
    ASSERT_TRUE(h.screen->saveButton()->isEnabled());
    testsupport::mouseClick(h.screen->saveButton(), Qt::LeftButton);
    EXPECT_EQ(h.notices(), QStringList{kindText(NoticeKind::warning, "Enter valid DC Rate (>= 0)")});
    // Checked after notices(), which runs the event loop, so a request sent by mistake would have
    // had time to arrive.
    EXPECT_EQ(h.server.count(kUpdateRate), 0);
    typeInto(h.screen->rateField(1), QStringLiteral("5"));

    // A lost or unreadable answer: the cloth's rates, read again, are not the ones sent.
    const QStringList notSaved{kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                               kindText(NoticeKind::warning, app::WriteCheck::kNotSavedText)};
    // A 500 is a failure here even though its body says success. In the rows that end as not
    // saved, the look-up still answers 60, 150, 30 and 50 while .5, 5, 0 and 0 were sent, so the
    // check finds a difference.
    struct Failure {
        const char* name;
        Answer answer;
        QStringList notices;
    } const failures[] = {
        {"500", status500(R"({"status":"success"})"), {kindText(NoticeKind::failure, "Server is not responding. Try again.")}},
        {"not json", notJson(), notSaved},
        {"refusal", Answer::json(R"({"status":"error","message":"Only the shop owner can change cloth rates."})"),
         {kindText(NoticeKind::failure, "Only the shop owner can change cloth rates.")}},
        {"time-out", Answer::silent(), notSaved},
        {"network", Answer::closed(), notSaved},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        h.frame.notices()->clear();
        // Counted after the clear, and only later entries are compared, so the expectations don't
        // depend on whether clearing also empties the history.
        const int before = int(h.frame.notices()->history().size());
        h.server.queue(kUpdateRate, f.answer);
        // The harness chose its limit from the opening script, which had no silent answer, and
        // these are queued later. The limit is therefore set again for each row, or the silent one
        // would outlast the three-second wait.
        app::setSettingsRequestLimitForTesting(f.answer.never ? 2500ms : 25s);
        const int sent = h.server.count(kUpdateRate);
        testsupport::mouseClick(h.screen->saveButton(), Qt::LeftButton);
        // One harness serves all the rows, so the count is taken relative to `sent`. Exactly one
        // more request is expected: a save with a lost answer is checked by reading, not by
        // sending it again.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdateRate) == sent + 1 && !h.screen->saving(); }, 3s));
        const QStringList all = h.notices();
        EXPECT_EQ(all.mid(before), f.notices);
        EXPECT_EQ(h.screen->selectedCloth(), "Saree");
        EXPECT_EQ(h.screen->rateField(0)->text(), ".5");
        EXPECT_EQ(h.screen->rateField(1)->text(), "5");
        EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    }
}

}  // namespace TEST_FILE_SCOPE
