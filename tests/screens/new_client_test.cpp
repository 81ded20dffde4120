// The new client form against a scripted server: the save request, every
// answer and failure, the WhatsApp duplicate check, the required hint, the
// location data and the keyboard road through the form.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "shell/write_check.h"
#include "fake_plugins.h"
#include "manage_clients/new_client_screen.h"
#include "scripted_server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/quenbys_banner_ad.h"
#include "shell/notices.h"
#include "ui/message_dialog.h"
#include "ui/modal_overlay.h"
#include "ui/searchable_list_dialog.h"
#include "test_env.h"
#include "ui/busy_action.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::ClientField;
using app::NewClientScreen;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

const QString kCheckPath = app::NewClientScreenState::kCheckPath;
const QString kSavePath = app::NewClientScreenState::kSavePath;
// The keys are deliberately not alphabetical: the state picker test expects Kerala, Goa, Assam, so
// the form has to keep the order of the text. Goa has no cities, for the dialog that says there is
// nothing to choose.
const QString kLocations = QStringLiteral(R"({"Kerala":["Kochi","Kollam"],"Goa":[],"Assam":["Guwahati"]})");

// One form on a live frame, talking to a server the test scripts. Members are destroyed in reverse
// order, so the server outlives the frame and its pages. The page is held by a QPointer because a
// test may delete it early; after that, state(), field() and the other accessors that go through
// it must not be called.
struct Harness {
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    QPointer<NewClientScreen> screen;

    // The server address, delays, location text and lookup answer are all in place before the page
    // is constructed, because the page starts loading with them. The checks are EXPECT, as gtest's
    // ASSERT macros return from the function and cannot be used in a constructor.
    explicit Harness(const QString& loginType = QStringLiteral("Owner"), const QByteArray& locations = kLocations.toUtf8(),
                     int hintDelayMs = 80) {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        // Tests read notices from the history and not from the screen, so a display time of one
        // millisecond loses nothing.
        app::NoticeHost::setDisplayMsForTesting(1);
        app::NewClientScreenState::setHintDelayForTesting(hintDelayMs);
        app::NewClientScreenState::setLocationJsonForTesting(locations);
        // The shop's client of the number, read before a save so a lost answer can be told: none yet.
        server.on(app::NewClientScreenState::kFetchPath,
                  Answer::json(R"({"status":"error","message":"Client not found"})"));
        frame.resize(700, 1400);
        // Focus events reach only an active window, and much of the form's behaviour hangs on
        // focus entering and leaving fields, so the frame must be active before the page is
        // pushed.
        EXPECT_TRUE(testsupport::showActive(&frame));
        screen = new NewClientScreen(QStringLiteral("1002"), QStringLiteral("BR01"), loginType);
        frame.navigator()->push(screen);
        // Past this point a test can rely on the location text having been read, whether it was
        // accepted or refused.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !state()->loadingLocations(); }));
    }
    // The location text is set through a static call and would otherwise stay in force for the
    // next form built in this process.
    ~Harness() { app::NewClientScreenState::clearLocationJsonForTesting(); }

    app::NewClientScreenState* state() const { return screen->state(); }
    QLineEdit* field(ClientField f) const { return screen->field(f); }
    QPushButton* save() const { return screen->saveButton(); }
    QLabel* hint() const { return screen->findChild<QLabel*>(QStringLiteral("RequiredHint")); }
    // Asks the frame and not the application, so it names the form's own focus widget even while a
    // dialog in another window is the active one. It can be null.
    QWidget* focused() const { return frame.focusWidget(); }

    QList<app::Notice> notices() const { return frame.notices()->history(); }
    QString lastNotice() const { return notices().isEmpty() ? QString() : notices().last().message; }

    // Fills just the two fields that decide whether Save is enabled. The text is set directly, so
    // focus does not move between the fields on the way.
    void fillRequired(const QString& name = QStringLiteral("Blue River"), const QString& wa = QStringLiteral("9811122233")) {
        field(ClientField::Name)->setText(name);
        field(ClientField::WhatsApp)->setText(wa);
    }
    // The request count is taken before the click, and both conditions are needed: saving() alone
    // could still be false because the save has not started, and the count alone rises while the
    // answer is outstanding. With Save disabled nothing is sent, and the expectation fails after
    // three seconds.
    void saveAndSettle() {
        const int before = server.count(kSavePath);
        testsupport::mouseClick(save(), Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.count(kSavePath) > before && !state()->saving(); }, 3000ms));
    }
    // Focus in the WhatsApp field, then out of it (to the second mobile field).
    void leaveWhatsApp() {
        // Focus has to enter the field before it can leave it: moving focus away from a field that
        // never had it sends no focus-out event, and so would start no check.
        field(ClientField::WhatsApp)->setFocus(Qt::OtherFocusReason);
        field(ClientField::Mobile2)->setFocus(Qt::OtherFocusReason);
        // The result is ignored on purpose, since several callers expect no check at all; the wait
        // then ends at once. The short pump afterwards lets events still queued by a finished
        // check, such as opening a dialog, run.
        testsupport::waitUntil([&] { return !state()->checkingMobile(); }, 3000ms);
        testsupport::pump(30);
    }
    // Waits up to two seconds for a visible dialog of the given type below the screen and gives
    // null when none comes, so callers assert on the result before using it.
    template <typename D>
    D* openDialog() {
        D* found = nullptr;
        testsupport::waitUntil([&] { return (found = shownDialog<D>()) != nullptr; }, 2000ms);
        return found;
    }
    // The dialog shown now, without waiting for one.
    template <typename D>
    D* shownDialog() const {
        // The search covers all descendants of the screen. The visibility test matters because a
        // closed dialog may still exist as a child until it is deleted.
        for (D* d : screen->findChildren<D*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
};

QStringList keys(const QList<QPair<QString, QString>>& fields) {
    QStringList out;
    for (const auto& [k, v] : fields) out << k;
    return out;
}

}  // namespace

TEST(NewClientRules, TitleCaseAndPickerDates) {
    // Leading blanks go, inner runs shrink to one blank, and a trailing run shrinks to one blank
    // but is kept, so a user pausing after a word does not lose the space. QString compares null
    // and empty as equal, so the last two rows accept either.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("  blue   RIVER "), QStringLiteral("Blue River ")},
        {QStringLiteral("blue river  "), QStringLiteral("Blue River ")},
        {QStringLiteral(" blue   RIVER"), QStringLiteral("Blue River")},
        {QStringLiteral("x"), QStringLiteral("X")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
    };
    for (const auto& [in, out] : names) EXPECT_EQ(app::clientform::toTitleCase(in), out) << in.toStdString();

    // A fixed day is passed in so that the upper limit, and every case falling back to today,
    // gives the same result whenever the test runs.
    const QDate today(2025, 6, 15);
    // Out-of-range days and months roll over first, and the result is then held between 1 January
    // 1900 and today. Text without three numeric parts, such as "1-2" or "a-b-c", starts the
    // picker on today.
    const std::pair<QString, QDate> starts[] = {
        {QString(), today},
        {QStringLiteral("05-03-1990"), QDate(1990, 3, 5)},
        {QStringLiteral("32-01-2000"), QDate(2000, 2, 1)},   // day 32 carries into February
        {QStringLiteral("01-13-2000"), QDate(2001, 1, 1)},   // month 13 carries into the next year
        {QStringLiteral("01-01-1800"), QDate(1900, 1, 1)},   // before the range
        {QStringLiteral("01-01-2030"), today},               // after it
        {QStringLiteral("1-2"), today},
        {QStringLiteral("a-b-c"), today},
    };
    for (const auto& [text, date] : starts) EXPECT_EQ(app::clientform::pickerStartDate(text, today), date) << text.toStdString();
    EXPECT_EQ(app::clientform::formatPickedDate(QDate(1990, 3, 5)), QStringLiteral("05-03-1990"));
}

TEST(NewClientForm, RequiredHintAfterDelayAndSaveFollowsTyping) {
    // A delay long enough that building and loading the form under load ends well before it.
    Harness h(QStringLiteral("Owner"), kLocations.toUtf8(), 1500);
    // Built and loaded, but the hint waits for its delay.
    EXPECT_FALSE(h.hint()->isVisible());
    EXPECT_FALSE(h.save()->isEnabled());
    // The limit is far above the 1500 ms delay, so a slow machine delays this step without failing
    // it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.hint()->isVisible(); }, 5000ms));

    // Two digits are enough for the number here: with the name set to "A" below, Save becomes
    // enabled while the number is still "98". Only blankness counts, not length.
    h.fillRequired(QStringLiteral("   "), QStringLiteral("98"));
    EXPECT_TRUE(h.hint()->isVisible());  // a name of blanks counts as missing
    EXPECT_FALSE(h.save()->isEnabled());
    h.field(ClientField::Name)->setText(QStringLiteral("A"));
    // Checked without waiting: the delay applies to the hint's first appearance, while hiding it
    // follows the typing at once.
    EXPECT_FALSE(h.hint()->isVisible());
    EXPECT_TRUE(h.save()->isEnabled());
}

TEST(NewClientForm, InputRulesAndNameTitleCasedOnLeaving) {
    Harness h;
    // Each row gives the keys pressed and the text that must remain. The pin stops at six digits,
    // so the seventh key of 5600012 is dropped. The country code field already holds "+91", and
    // the letter and the hyphen are refused, so "a+9 1-" leaves "+91" followed by "+9 1".
    struct Case {
        ClientField field;
        const char* typed;
        const char* kept;
    } const cases[] = {
        {ClientField::WhatsApp, "98ab76", "9876"},
        {ClientField::Mobile2, "9x1", "91"},
        {ClientField::Pin, "5600012", "560001"},
        {ClientField::CountryCode, "a+9 1-", "+91+9 1"},
    };
    for (const Case& c : cases) {
        QLineEdit* e = h.field(c.field);
        // This focus reason does not select the existing text, whereas arriving by Tab would, and
        // the first key would then replace the "+91" in the country code field.
        e->setFocus(Qt::OtherFocusReason);
        // Real key presses, one at a time: a refused character drops out and the ones after it
        // still arrive, so "98ab76" becomes 9876.
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        EXPECT_EQ(e->text(), QString::fromLatin1(c.kept)) << c.typed;
    }

    QLineEdit* name = h.field(ClientField::Name);
    name->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(name, QStringLiteral("  blue   RIVER "));
    h.field(ClientField::Email)->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(name->text(), QStringLiteral("Blue River "));
    // Rewriting the text on leaving must not strand the cursor in the middle of the name.
    EXPECT_EQ(name->cursorPosition(), name->text().size());
    // The field keeps one trailing blank, but the record that is sent does not: "Blue River " on
    // screen becomes "Blue River" in the first pair.
    EXPECT_EQ(h.state()->clientRecord().first().second, QStringLiteral("Blue River"));
}

TEST(NewClientForm, SaveSendsTheTwentyTwoFieldsInOrderThenResets) {
    Harness h;
    h.server.on(kSavePath, Answer::json(R"({"status":"success","message":"Client saved."})"));
    h.server.on(kCheckPath, Answer::json(R"({"message":null})"));
    // The number and the email carry blanks at both ends to show that the request trims them. The
    // country code and the country are not typed, so the "+91" and "Bharat" expected below come
    // from the form itself.
    const std::pair<ClientField, const char*> typed[] = {
        {ClientField::Name, "Blue River"}, {ClientField::WhatsApp, " 9811122233 "}, {ClientField::Mobile2, "9000011111"},
        {ClientField::Email, " b@r.in "},  {ClientField::House, "12"},              {ClientField::Apt, "Palm"},
        {ClientField::Building, "B2"},     {ClientField::Nearby, "Park"},           {ClientField::Street, "Beach Rd"},
        {ClientField::Landmark, "Church"}, {ClientField::Area, "Fort"},             {ClientField::Pin, "682001"},
        {ClientField::Gst, "32abCDE"},
    };
    for (const auto& [f, t] : typed) h.field(f)->setText(QString::fromLatin1(t));
    h.screen->findChild<QComboBox*>(QStringLiteral("GenderBox"))->setCurrentText(QStringLiteral("Female"));
    // The state has to come before the city, because choosing a state forgets the city.
    h.state()->chooseState(QStringLiteral("Kerala"));
    h.state()->chooseCity(QStringLiteral("Kochi"));
    // Set through the state object, since the date field is read-only and otherwise takes its
    // value from the picker.
    h.state()->setText(ClientField::Dob, QStringLiteral("05-03-1990"));
    h.saveAndSettle();

    const auto sent = ScriptedServer::formFields(h.server.requestsTo(kSavePath).first().body);
    // A list of pairs and not a map, so the comparison covers the order and would also catch a
    // doubled or extra field. The untouched anniversary is still sent, as an empty value.
    const QList<QPair<QString, QString>> expected{
        {"client_name", "Blue River"}, {"country_code", "+91"}, {"whatsapp_no", "9811122233"}, {"mobile_no", "9000011111"},
        {"email", "b@r.in"},           {"gender", "Female"},    {"state", "Kerala"},          {"city", "Kochi"},
        {"dob", "05-03-1990"},         {"anniversary", ""},     {"country", "Bharat"},        {"area", "Fort"},
        {"houseno", "12"},             {"aptname", "Palm"},     {"buildno", "B2"},            {"nearby", "Park"},
        {"street", "Beach Rd"},        {"landmark", "Church"},  {"pin", "682001"},            {"gst_no", "32abCDE"},
        {"user_id", "1002"},           {"branch_code", "BR01"},
    };
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(h.server.requestsTo(kSavePath).first().headers.value("content-type"), "application/x-www-form-urlencoded");

    EXPECT_EQ(h.lastNotice(), QStringLiteral("Client saved."));
    EXPECT_EQ(h.notices().last().kind, NoticeKind::success);
    // Comparing the whole list shows that the sound played exactly once for this save.
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList{QStringLiteral("quenbys_dhwani/added.wav")});
    // Emptied for the next client: "+91", "Male", no state or city, focus in the name.
    for (const auto& [f, t] : typed) EXPECT_EQ(h.field(f)->text(), QString()) << t;
    EXPECT_EQ(h.field(ClientField::Dob)->text(), QString());
    EXPECT_EQ(h.field(ClientField::CountryCode)->text(), QStringLiteral("+91"));
    EXPECT_EQ(h.state()->gender(), QStringLiteral("Male"));
    EXPECT_FALSE(h.state()->state().has_value());
    EXPECT_FALSE(h.state()->city().has_value());
    // Waited for and not checked at once, as the focus may move only after saving() has turned
    // false.
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field(ClientField::Name); }));

    // Without a message the fixed success text shows.
    h.server.on(kSavePath, Answer::json(R"({"status":"success","message":null})"));
    h.fillRequired();
    h.saveAndSettle();
    EXPECT_EQ(h.lastNotice(), QStringLiteral("Client added successfully!"));
}

TEST(NewClientForm, FailedSavesKeepTheFormAndSayWhy) {
    Harness h;
    h.server.on(kCheckPath, Answer::json(R"({"message":null})"));
    // After a lost answer the shop's client of the number is looked up: none, so it was not saved.
    h.server.on(app::NewClientScreenState::kFetchPath, Answer::json(R"({"status":"error","message":"Client not found"})"));
    app::WriteCheck::setSpacingForTesting(std::chrono::milliseconds(10));
    // "Not saved" once three reads found it absent, with no wait for a slow server.
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    // Readable refusals give one failure notice, with the server's own words unless they look
    // technical, as the file path in the second row does. Status 500 wins over a body that says
    // success. The last three rows leave it unknown whether the client was stored, so the form
    // looks the number up before it says anything final.
    struct Case {
        const char* what;
        Answer answer;
        QString notice;
        NoticeKind kind;
        bool offline;
        bool lost = false;  // no readable answer: the check's notice comes first
    } const cases[] = {
        {"refusal in a 200 answer", Answer::json(R"({"status":"error","message":"A client with this WhatsApp number already exists."})"),
         QStringLiteral("A client with this WhatsApp number already exists."), NoticeKind::failure, false},
        {"refusal with a technical text", Answer::json(R"({"status":"error","message":"Warning: mysqli in /var/www/x.php"})"),
         QStringLiteral("Unable to complete the request. Please try again."), NoticeKind::failure, false},
        {"success false", Answer::json(R"({"success":false})"),
         QStringLiteral("Unable to complete the request. Please try again."), NoticeKind::failure, false},
        {"server error", Answer::json(R"({"status":"success"})", 500), QStringLiteral("Server error. Please try again."),
         NoticeKind::failure, false},
        {"not JSON", Answer::json("<html>oops</html>"), app::WriteCheck::kNotSavedText, NoticeKind::warning, false, true},
        {"connection closed", Answer::closed(), app::WriteCheck::kNotSavedText, NoticeKind::warning, false, true},
        {"no answer in time", Answer::silent(), app::WriteCheck::kNotSavedText, NoticeKind::warning, false, true},
    };
    h.fillRequired();
    h.field(ClientField::Gst)->setText(QStringLiteral("GST1"));
    // Kept so that every row but the silent one runs with the normal limit, and so that the limit
    // can be put back after the loop.
    const std::chrono::milliseconds usualLimit = h.state()->requestLimit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        h.server.queue(kSavePath, c.answer);
        // A short limit only for the answer that never comes.
        h.state()->requestLimit = c.answer.never ? testsupport::kSilenceLimit : usualLimit;
        const int noticesBefore = h.notices().size();
        h.saveAndSettle();
        // An assertion and not an expectation, because the next line indexes the list. A lost
        // answer adds two notices, the one saying that a check is running and then the verdict; a
        // readable refusal adds one.
        ASSERT_EQ(h.notices().size(), noticesBefore + (c.lost ? 2 : 1));
        if (c.lost) EXPECT_EQ(h.notices()[noticesBefore].message, app::WriteCheck::kCheckingText);
        EXPECT_EQ(h.lastNotice(), c.notice);
        EXPECT_EQ(h.notices().last().kind, c.kind);
        EXPECT_EQ(h.state()->offline(), c.offline);
        EXPECT_EQ(h.screen->findChild<QLabel*>(QStringLiteral("OfflineStrip"))->isVisible(), c.offline);
        // After a failure the typed values must survive and Save must be enabled again, so the
        // user can retry without filling in the form a second time. The GST number stands for the
        // optional fields.
        EXPECT_EQ(h.field(ClientField::Name)->text(), QStringLiteral("Blue River"));
        EXPECT_EQ(h.field(ClientField::Gst)->text(), QStringLiteral("GST1"));
        EXPECT_TRUE(h.save()->isEnabled());
    }
    // The sound belongs to a successful save, so seven failures in a row leave the list empty.
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
    h.state()->requestLimit = usualLimit;

    // A lost answer is no offline spell: each one is checked and said, and the form stays usable.
    h.server.queue(kSavePath, Answer::closed());
    h.saveAndSettle();
    h.server.queue(kSavePath, Answer::closed());
    // Counted after the first lost answer, so the difference of two belongs to the second alone:
    // it gets its own check and its own verdict.
    const int before = h.notices().size();
    h.saveAndSettle();
    EXPECT_EQ(h.notices().size(), before + 2);
    EXPECT_FALSE(h.state()->offline());
    EXPECT_TRUE(h.save()->isEnabled());

    // Blank required fields: a help notice and nothing sent.
    h.field(ClientField::WhatsApp)->setText(QStringLiteral("  "));
    const int sent = h.server.count(kSavePath);
    // Called directly and not through the button, to show that the method itself refuses blank
    // fields and does not rely on Save being disabled.
    testsupport::run(h.state()->saveClient());
    EXPECT_EQ(h.server.count(kSavePath), sent);
    EXPECT_EQ(h.lastNotice(), QStringLiteral("Client name and WhatsApp number are required."));
    EXPECT_EQ(h.notices().last().kind, NoticeKind::help);
}

TEST(NewClientForm, OneSaveAtATimeAndLateAnswerAfterCloseChangesNothing) {
    auto h = std::make_unique<Harness>();
    Answer slow = Answer::json(R"({"status":"success"})");
    // Long enough to start a second save and delete the page while the first answer is still on
    // its way.
    slow.delayMs = 200;
    h->server.on(kSavePath, slow);
    h->fillRequired();
    testsupport::mouseClick(h->save(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h->state()->saving(); }));
    EXPECT_TRUE(app::BusyAction::isBusy(h->save()));  // takes presses without acting, and keeps the focus
    testsupport::run(h->state()->saveClient());  // dropped while the first runs
    // The request must have reached the server before the page goes; otherwise the test would
    // cover a save that was never sent, not a late answer.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h->server.count(kSavePath) == 1; }));
    // Deleting the page clears the QPointer, so from here the test looks only at the server, the
    // frame's notices and the sounds.
    delete h->screen;
    // Outlasts the 200 ms delay, so the answer arrives after the page is gone. The single request
    // also shows that the second save was dropped and not queued.
    testsupport::pump(400);
    EXPECT_EQ(h->server.count(kSavePath), 1);
    EXPECT_TRUE(h->notices().isEmpty());
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
}

TEST(NewClientForm, WhatsAppCheckOnLeavingTheField) {
    Harness h;
    // The answer comes with status 404 and is still treated as a proper reply: its message is
    // shown, trimmed, and no failure is reported.
    h.server.on(kCheckPath, Answer::json(R"({"status":"exists","message":" Number already registered "})", 404));
    h.field(ClientField::WhatsApp)->setText(QStringLiteral("9811122233"));
    h.leaveWhatsApp();
    ASSERT_EQ(h.server.count(kCheckPath), 1);
    EXPECT_EQ(ScriptedServer::formFields(h.server.requestsTo(kCheckPath).first().body),
              (QList<QPair<QString, QString>>{{"mobileNo", "9811122233"}}));
    auto* notice = h.openDialog<app::MessageDialog>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("DialogTitle"))->text(), QStringLiteral("Notice"));
    EXPECT_EQ(notice->findChild<QLabel*>(QStringLiteral("DialogText"))->text(), QStringLiteral("Number already registered"));
    testsupport::mouseClick(notice->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
    // The dialog took the activation, so the frame is made active again before asking where the
    // focus went.
    ASSERT_TRUE(testsupport::showActive(&h.frame));
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field(ClientField::WhatsApp); }));

    // The same number again: no second check. Empty: none.
    h.leaveWhatsApp();
    h.field(ClientField::WhatsApp)->clear();
    h.leaveWhatsApp();
    EXPECT_EQ(h.server.count(kCheckPath), 1);

    // A failed check is tried again on the next leave; a blank message shows nothing.
    h.server.queue(kCheckPath, Answer::offline());
    h.server.queue(kCheckPath, Answer::offline());  // the check, a read, is sent once more
    h.server.on(kCheckPath, Answer::json(R"({"message":"  "})"));
    h.field(ClientField::WhatsApp)->setText(QStringLiteral("9000000001"));
    h.leaveWhatsApp();
    EXPECT_EQ(h.lastNotice(), QStringLiteral("No internet connection. Please check your network and try again."));
    EXPECT_TRUE(h.state()->offline());
    h.leaveWhatsApp();
    EXPECT_EQ(h.server.count(kCheckPath), 4);
    EXPECT_FALSE(h.state()->offline());  // an answer ends the offline spell
    // Looks without waiting, as leaveWhatsApp() has already let the finished check settle.
    EXPECT_EQ(h.shownDialog<app::MessageDialog>(), nullptr);

    // An answer that is not JSON is a failure; a technical message is replaced.
    h.server.queue(kCheckPath, Answer::json("oops"));
    h.field(ClientField::WhatsApp)->setText(QStringLiteral("9000000002"));
    h.leaveWhatsApp();
    EXPECT_EQ(h.lastNotice(), QStringLiteral("Something went wrong. Please try again."));
    h.server.queue(kCheckPath, Answer::json(R"({"message":"SocketException at /applications/x"})"));
    h.field(ClientField::WhatsApp)->setText(QStringLiteral("9000000003"));
    h.leaveWhatsApp();
    auto* replaced = h.openDialog<app::MessageDialog>();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->findChild<QLabel*>(QStringLiteral("DialogText"))->text(),
              QStringLiteral("Unable to complete the request. Please try again."));
    replaced->reject();
}

TEST(NewClientForm, EnterWalksTheFormToSave) {
    Harness h;
    h.server.on(kCheckPath, Answer::json(R"({"message":null})"));
    h.server.on(kSavePath, Answer::json(R"({"status":"success"})"));
    // The order in which Enter moves through the text fields. Gender, dates, state and city are
    // not on this road; they are reached by Tab or mouse.
    const ClientField road[] = {ClientField::Name,     ClientField::CountryCode, ClientField::WhatsApp, ClientField::Mobile2,
                                ClientField::Email,    ClientField::House,       ClientField::Apt,      ClientField::Building,
                                ClientField::Nearby,   ClientField::Street,      ClientField::Landmark, ClientField::Area,
                                ClientField::Pin,      ClientField::Gst};
    h.field(ClientField::Name)->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(h.field(ClientField::Name), QStringLiteral("asha"));
    for (size_t i = 0; i < std::size(road); ++i) {
        // Asserted before each key press, so a wrong step stops the test at its index and does not
        // send the remaining keys to the wrong widget.
        ASSERT_EQ(h.focused(), h.field(road[i])) << i;
        // Save needs the number as well as the name. While it is disabled it cannot take the
        // focus, and the walk could not end there.
        if (road[i] == ClientField::WhatsApp) QTest::keyClicks(h.focused(), QStringLiteral("9811122233"));
        testsupport::keyClick(h.focused(), Qt::Key_Return);
    }
    EXPECT_EQ(h.focused(), h.save());
    // The Enter that leaves the last field only moves the focus to Save; saving takes a press of
    // its own.
    EXPECT_EQ(h.server.count(kSavePath), 0);
    testsupport::keyClick(h.save(), Qt::Key_Enter);  // the keypad's Enter
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.server.count(kSavePath) == 1 && !h.state()->saving(); }));
    EXPECT_EQ(ScriptedServer::formFields(h.server.requestsTo(kSavePath).first().body).first().second, QStringLiteral("Asha"));
}

TEST(NewClientForm, LocationDataButtonsAndDialogs) {
    {
        // The value is a string where a list of cities is expected, which must be refused as a
        // whole. This form lives in its own block because its destructor clears the location text;
        // ending later, it would wipe the text set for the next form.
        Harness bad(QStringLiteral("Owner"), QByteArray(R"({"Kerala":"Kochi"})"));
        auto* error = bad.screen->findChild<QLabel*>(QStringLiteral("LocationError"));
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), QStringLiteral("Unable to load location data. Please try again."));
        bad.fillRequired();
        // Both required fields are filled, so it is the failed location data alone that keeps Save
        // disabled.
        EXPECT_FALSE(bad.save()->isEnabled());
        // Longer than the harness's default hint delay of 80 ms, so a hint that was going to
        // appear would be showing by now.
        testsupport::pump(150);
        EXPECT_FALSE(bad.hint()->isVisible());
        // Retry reads again.
        app::NewClientScreenState::setLocationJsonForTesting(kLocations.toUtf8());
        testsupport::mouseClick(bad.screen->findChild<QPushButton*>(QStringLiteral("RetryButton")), Qt::LeftButton);
        EXPECT_FALSE(error->isVisible());
        EXPECT_TRUE(bad.save()->isEnabled());
    }
    Harness h(QStringLiteral("Owner"), QByteArray("{}"));
    auto* stateButton = h.screen->findChild<QPushButton*>(QStringLiteral("StateButton"));
    auto* cityButton = h.screen->findChild<QPushButton*>(QStringLiteral("CityButton"));
    // An empty map is valid data with nothing to choose from, so the button is disabled.
    EXPECT_FALSE(stateButton->isEnabled());  // an empty map
    app::NewClientScreenState::setLocationJsonForTesting(kLocations.toUtf8());
    // Reads the new text at once: the buttons are checked on the next lines without waiting. The
    // city stays disabled until a state is chosen.
    h.state()->loadStateCities();
    EXPECT_TRUE(stateButton->isEnabled());
    EXPECT_FALSE(cityButton->isEnabled());

    testsupport::mouseClick(stateButton, Qt::LeftButton);
    auto* dialog = h.openDialog<app::SearchableListDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->shownEntries(), (QStringList{"Kerala", "Goa", "Assam"}));
    // The filter ignores case, and "as" occurs in Assam only. Return then takes that remaining
    // entry without any arrow key.
    QTest::keyClicks(dialog->searchField(), QStringLiteral("AS"));
    EXPECT_EQ(dialog->shownEntries(), QStringList{"Assam"});
    testsupport::keyClick(dialog->searchField(), Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.state()->state() == QStringLiteral("Assam"); }));
    EXPECT_TRUE(stateButton->text().contains(QStringLiteral("Assam")));
    h.state()->chooseCity(QStringLiteral("Guwahati"));
    h.state()->chooseState(QStringLiteral("Assam"));  // the same state again still forgets the city
    EXPECT_FALSE(h.state()->city().has_value());

    // A state without cities opens "No options available".
    h.state()->chooseState(QStringLiteral("Goa"));
    ASSERT_TRUE(testsupport::showActive(&h.frame));
    testsupport::mouseClick(cityButton, Qt::LeftButton);
    QDialog* none = nullptr;
    testsupport::waitUntil([&] {
        none = h.screen->findChild<QDialog*>(QStringLiteral("NoOptionsDialog"));
        return none && none->isVisible();
    });
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->windowTitle(), QStringLiteral("No options available"));
    // Closing this dialog must not count as choosing a city.
    none->reject();
    EXPECT_FALSE(h.state()->city().has_value());
}

// The state and city pickers reopen on the value chosen now, scrolled into
// view, so that Return at once keeps it: twenty states and twelve cities,
// each chosen far below the rows the list shows first.
TEST(NewClientForm, PickersReopenOnTheChosenValue) {
    QStringList states, cities;
    // Numbers are padded to two digits, so "state 17" and "city 11" each match a single entry when
    // typed into the search field.
    for (int i = 1; i <= 20; ++i) states << QStringLiteral("State %1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 12; ++i) cities << QStringLiteral("City %1").arg(i, 2, 10, QLatin1Char('0'));
    QStringList pairs;
    // Builds the JSON text by hand. State 17 gets all twelve cities, joined by a quote, comma and
    // quote so that they fill the single quoted slot as separate strings; every other state gets
    // just "Town".
    for (const QString& s : states)
        pairs << QStringLiteral("\"%1\":[\"%2\"]")
                     .arg(s, s == QStringLiteral("State 17") ? cities.join(QStringLiteral("\",\""))
                                                             : QStringLiteral("Town"));
    Harness h(QStringLiteral("Owner"), (QLatin1Char('{') + pairs.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8());
    auto* stateButton = h.screen->findChild<QPushButton*>(QStringLiteral("StateButton"));
    auto* cityButton = h.screen->findChild<QPushButton*>(QStringLiteral("CityButton"));

    // Returns a pointer, so it uses EXPECT: ASSERT works only in functions returning void. The
    // frame is activated first because a dialog closed before may have left it inactive.
    const auto open = [&](QPushButton* button) {
        EXPECT_TRUE(testsupport::showActive(&h.frame));
        testsupport::mouseClick(button, Qt::LeftButton);
        return h.openDialog<app::SearchableListDialog>();
    };
    // A failed ASSERT in here leaves the lambda only, not the test, which is why the chosen value
    // is asserted again after each call.
    const auto choose = [&](QPushButton* button, const QString& typed) {
        const QPointer<app::SearchableListDialog> d = open(button);
        ASSERT_NE(d, nullptr);
        QTest::keyClicks(d->searchField(), typed);
        testsupport::keyClick(d->searchField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !d; }));  // deleted once the choice is taken
    };
    // Checks the highlight against the position in the full list, so State 17 must be at index 16
    // and City 11 at index 10. The value comes as a function because it has to be read after the
    // dialog has closed, not before.
    const auto reopenAndKeep = [&](QPushButton* button, const QStringList& entries, const QString& chosen,
                                   const std::function<std::optional<QString>()>& value) {
        const QPointer<app::SearchableListDialog> d = open(button);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->highlighted(), entries.indexOf(chosen)) << chosen.toStdString();
        auto* list = d->findChild<QListWidget*>(QStringLiteral("EntryList"));
        ASSERT_NE(list, nullptr);
        // Waits because scrolling may follow the opening. The whole row has to lie inside the
        // viewport; a partly visible one does not count.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            QListWidgetItem* row = list->currentItem();
            return row && row->text() == chosen && list->viewport()->rect().contains(list->visualItemRect(row));
        })) << chosen.toStdString()
            << " is not highlighted in view";
        // Nothing is typed or moved first: Return must confirm the highlighted row, leaving the
        // value as it was.
        testsupport::keyClick(d->searchField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !d; }));
        EXPECT_EQ(value(), chosen);
    };

    choose(stateButton, QStringLiteral("state 17"));
    ASSERT_EQ(h.state()->state(), QStringLiteral("State 17"));
    reopenAndKeep(stateButton, states, QStringLiteral("State 17"), [&] { return h.state()->state(); });
    choose(cityButton, QStringLiteral("city 11"));
    ASSERT_EQ(h.state()->city(), QStringLiteral("City 11"));
    reopenAndKeep(cityButton, cities, QStringLiteral("City 11"), [&] { return h.state()->city(); });
}

TEST(NewClientForm, DatePickerWritesDayMonthYear) {
    Harness h;
    QLineEdit* dob = h.field(ClientField::Dob);
    EXPECT_TRUE(dob->isReadOnly());
    testsupport::mouseClick(dob, Qt::LeftButton);
    app::ModalOverlay* picker = nullptr;
    // The condition also stores the overlay it finds, so the pointer is set once the wait
    // succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(h.screen)) != nullptr; }));
    auto* calendar = picker->findChild<QCalendarWidget*>(QStringLiteral("DatePickerCalendar"));
    ASSERT_NE(calendar, nullptr);
    // The field is empty at this point, so the picker starts on today, which is also the latest
    // day it offers.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate());
    calendar->setSelectedDate(QDate(1990, 3, 5));
    testsupport::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("DatePickerOk")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return dob->text() == QStringLiteral("05-03-1990"); }));

    // Reopened on the field's date; cancelling changes nothing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(h.screen) == nullptr; }));
    testsupport::mouseClick(dob, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(h.screen)) != nullptr; }));
    EXPECT_EQ(picker->findChild<QCalendarWidget*>()->selectedDate(), QDate(1990, 3, 5));
    testsupport::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("DatePickerCancel")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(h.screen) == nullptr; }));
    // Gives a wrong late write time to reach the field before the text is compared.
    testsupport::pump(30);
    EXPECT_EQ(dob->text(), QStringLiteral("05-03-1990"));
}

TEST(NewClientForm, AdvertOnlyForStandard) {
    // The match is exact, including case: "standard" gets no advert. Each type needs a form of its
    // own, since the login type is given when the page is constructed.
    for (const auto& [type, shown] : {std::pair{"Standard", true}, std::pair{"standard", false}, std::pair{"Premium", false}}) {
        Harness h{QString::fromLatin1(type)};
        EXPECT_EQ(h.screen->findChild<app::QuenbysBannerAd*>() != nullptr, shown) << type;
    }
}

// The whole form by keyboard: Tab and Enter between the fields, the date
// picker and the selection dialog worked with arrows and the main Enter (the
// keypad's Enter chooses nothing there), and Enter on Save.
TEST(NewClientForm, KeyboardAloneFillsPicksAndSaves) {
    Harness h;
    h.server.on(kCheckPath, Answer::json(R"({"message":null})"));
    h.server.on(kSavePath, Answer::json(R"({"status":"success"})"));
    // Presses Tab until the named widget has the focus. The limit of 40 stops the walk when the
    // name is never reached, and the assertion then reports which one was missing.
    const auto tabTo = [&](const QString& name) {
        for (int i = 0; i < 40 && (!h.focused() || h.focused()->objectName() != name); ++i)
            testsupport::keyClick(h.focused(), Qt::Key_Tab);
        ASSERT_TRUE(h.focused() && h.focused()->objectName() == name) << name.toStdString();
    };
    const auto key = [](QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { testsupport::keyClick(w, k, m); };
    h.field(ClientField::Name)->setFocus(Qt::OtherFocusReason);  // where the user starts
    QTest::keyClicks(h.focused(), QStringLiteral("asha rao"));

    tabTo(QStringLiteral("GenderBox"));
    key(h.focused(), Qt::Key_Down);
    EXPECT_EQ(h.state()->gender(), QStringLiteral("Female"));

    tabTo(QStringLiteral("DobField"));
    key(h.focused(), Qt::Key_Return);
    app::ModalOverlay* picker = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(h.screen)) != nullptr; }));
    // The picker may be visible before it has taken the focus, and arrow keys sent too early would
    // go to the form behind it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() && picker->isAncestorOf(h.focused()); }));
    key(h.focused(), Qt::Key_Left);  // the day before today
    key(h.focused(), Qt::Key_Return);
    const QString yesterday = app::clientform::formatPickedDate(QDate::currentDate().addDays(-1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.field(ClientField::Dob)->text() == yesterday; }));

    tabTo(QStringLiteral("StateButton"));
    key(h.focused(), Qt::Key_Space);
    auto* states = h.openDialog<app::SearchableListDialog>();
    ASSERT_NE(states, nullptr);
    // With three states the highlight goes from row 0 to 1 to 2, and the third press leaves it at
    // 2, which is Assam.
    for (int i = 0; i < 3; ++i) key(states->searchField(), Qt::Key_Down);  // the last row stays the last
    EXPECT_EQ(states->highlighted(), 2);
    // Sent with the keypad modifier to tell it from the main Enter. The pump gives a wrong choice
    // time to close the dialog before its visibility is checked.
    key(states->searchField(), Qt::Key_Enter, Qt::KeypadModifier);
    testsupport::pump(30);
    EXPECT_TRUE(states->isVisible());
    key(states->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->state() == QStringLiteral("Assam"); }));
    ASSERT_TRUE(testsupport::showActive(&h.frame));

    tabTo(QStringLiteral("CityButton"));
    key(h.focused(), Qt::Key_Space);
    auto* cities = h.openDialog<app::SearchableListDialog>();
    ASSERT_NE(cities, nullptr);
    QTest::keyClicks(cities->searchField(), QStringLiteral("GUW"));
    key(cities->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->city() == QStringLiteral("Guwahati"); }));
    ASSERT_TRUE(testsupport::showActive(&h.frame));

    tabTo(QStringLiteral("WhatsAppField"));
    QTest::keyClicks(h.focused(), QStringLiteral("9811122233"));
    // Eleven presses lead from WhatsApp through Mobile2, Email, House, Apt, Building, Nearby,
    // Street, Landmark, Area and Pin to Gst.
    for (int i = 0; i < 11; ++i) key(h.focused(), Qt::Key_Return);  // down to the GST field
    ASSERT_EQ(h.focused(), h.field(ClientField::Gst));
    key(h.focused(), Qt::Key_Return);
    ASSERT_EQ(h.focused(), h.save());
    key(h.focused(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kSavePath) == 1 && !h.state()->saving(); }));
    const auto sent = ScriptedServer::formFields(h.server.requestsTo(kSavePath).first().body);
    // Positions in the request as fixed by the field order of the save test: 0 is the name, 5 the
    // gender, 6 the state, 7 the city and 8 the date of birth. The name was typed in lower case
    // and is title-cased on leaving its field.
    const QStringList picked{sent[0].second, sent[5].second, sent[6].second, sent[7].second, sent[8].second};
    EXPECT_EQ(picked, (QStringList{"Asha Rao", "Female", "Assam", "Guwahati", yesterday}));
}

}  // namespace TEST_FILE_SCOPE
