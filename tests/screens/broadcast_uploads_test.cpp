// The broadcast tab, the logo and photo uploads and the personal tab
// against a scripted server: validation as a table, the list's readings,
// create, update (with `id`) and delete on the wire, the keyboard road; each
// upload refusal at and just past its limit, the parts and names sent, the
// upload's time limit ending at the answer's headers; the personal save.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include "fake_plugins.h"
#include "scripted_server.h"
#include "settings/broadcast_message_screen.h"
#include "settings/business_profile_screen.h"
#include "settings/personal_profile_screen.h"
#include "settings/picture_upload.h"
#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "settings/time_picker_overlay.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "shell/write_check.h"
#include "test_env.h"
#include "ui/date_picker.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::BroadcastMessageSettingsScreenState;
using app::NoticeKind;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

// The paths come from the app's own request constants, so a path changed there moves the scripts
// and the counts in these tests along with it.
const QString kList = app::settings_api::kBroadcastList.path;
const QString kSave = app::settings_api::kBroadcastSave.path;
const QString kDelete = app::settings_api::kBroadcastDelete.path;
const QString kFetchBusiness = app::settings_api::kFetchBusinessProfile.path;
const QString kLogo = app::settings_api::kUploadShopLogo.path;
const QString kFetchPersonal = app::settings_api::kFetchPersonalProfile.path;
const QString kUpdatePersonal = app::settings_api::kUpdatePersonalProfile.path;
const QString kPhoto = app::settings_api::kUploadUserPhoto.path;

// The kind's number goes in front of the text, so one string comparison checks both the kind and
// the wording. SaveFailuresKeepTheForm also reads the kind back off the front of such a string.
QString kindText(NoticeKind k, const QString& text) { return QString::number(int(k)) + QStringLiteral(" ") + text; }

// One server and one app window for a case. The server is declared before the frame, so it is
// built first and destroyed last, and the window with its screens is gone before the server goes.
// The tables build a new Harness inside their loop where request counts and notices must start
// from nothing.
struct Harness {
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};

    // The server and the frame already exist when this body runs. The order inside matters: the
    // reset comes before the settings, and the script before the limits that are worked out from
    // it.
    explicit Harness(std::function<void(ScriptedServer&)> script) {
        testsupport::resetAppState();
        // Each harness's screens begin with no write in doubt, and a lost write is "not saved" once
        // the reads agree, without waiting out a slow server's time: these cases look at the outcomes.
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
        testsupport::useServer(server.baseUrl());
        // A notice leaves the window after 1 ms. The cases read the host's history and not what is
        // on display, so this loses nothing.
        app::NoticeHost::setDisplayMsForTesting(1);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::WriteCheck::setSpacingForTesting(10ms);  // the reads of a check after a lost answer
        // The script has to run before the scriptsSilence questions below, which can only find a
        // silent answer that is already registered.
        script(server);
        // A short limit only where an answer never comes: every other answer comes from this
        // server on the test's own thread, which a loaded machine can keep from turning for long.
        // An upload that never answers shortens the uploads' limit alone, not the profile's reads.
        const auto upload = [](const QString& path) { return path == kLogo || path == kPhoto; };
        // The two questions split the paths between them. With a silent list answer only
        // otherSilence is true, so the requests get kSilenceLimit and the uploads keep 40 s; with
        // a silent logo answer it is the other way round, and the profile's read keeps its 25 s.
        const bool uploadSilence = server.scriptsSilence(upload);
        const bool otherSilence = server.scriptsSilence([&](const QString& path) { return !upload(path); });
        app::setSettingsRequestLimitForTesting(otherSilence ? testsupport::kSilenceLimit : 25s);
        app::PictureUploadState::setUploadLimitForTesting(uploadSilence ? testsupport::kSilenceLimit : 40s);
        frame.resize(900, 1600);
        frame.show();
        // The window must be active, or the focus checks and the key clicks in the cases would not
        // reach its fields. It is an EXPECT because GoogleTest's ASSERT macros return from the
        // function, which a constructor does not allow.
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    // The limits are set through static setters and outlive the harness, so they are put back
    // here. That also covers the short upload limit which the slow-body case sets after its
    // harness is built.
    ~Harness() {
        app::setSettingsRequestLimitForTesting(25s);
        app::PictureUploadState::setUploadLimitForTesting(40s);
        app::WriteCheck::setSpacingForTesting(2500ms);
    }
    // Hands back the same pointer with its own type, so a test can create a screen, push it and go
    // on using it in one line. The tests never delete the screen themselves.
    template <typename S>
    S* open(S* s) {
        frame.navigator()->push(s);
        return s;
    }
    // The short pump lets queued work post its notice before the history is read. The list covers
    // the harness's whole life, oldest first: a test compares all of it to prove nothing else was
    // said, or takes last() for the newest.
    QStringList notices() {
        testsupport::pump(30);
        QStringList out;
        for (const app::Notice& n : frame.notices()->history()) out << kindText(n.kind, n.message);
        return out;
    }
    // The form fields of the latest request to the path, as "name=value" in the order they were
    // sent, so a comparison checks the order too.
    QStringList fields(const QString& path) const {
        QStringList out;
        const auto sent = server.requestsTo(path);
        // With no request there is no last() to take. The text returned instead makes the failed
        // comparison say what went wrong.
        if (sent.isEmpty()) return {QStringLiteral("nothing sent to ") + path};
        for (const auto& [k, v] : ScriptedServer::formFields(sent.last().body)) out << k + "=" + v;
        return out;
    }
};

// Replaces the field's text through real key events, so the field reacts as it does to a user,
// reformatting included. The Backspace clears the old text even when the new text is empty and no
// further key follows.
void typeInto(QWidget* field, const QString& text) {
    testsupport::inLoop([field, text] {
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    });
}

// Text in any other layout gives an invalid QDateTime, not an error.
QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), "yyyy-MM-dd HH:mm:ss"); }

// An image file of the given size in pixels, padded with trailing bytes to `bytes` when asked.
QString imageFile(const QTemporaryDir& dir, const QString& name, int w, int h, const char* format, qint64 bytes = 0) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(img.save(path, format));
    // Only the missing bytes are added: a 900-byte PNG asked to be 2097152 bytes gets 2096252
    // zeros. The size asked for must be larger than the encoded image, or nothing is added. The
    // zeros follow the end of the picture data, so the file still reads as an image.
    if (bytes > 0) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(bytes - f.size(), '\0'));
    }
    return path;
}

// Writes the bytes as they are under whatever name is given, so the name and the content can
// disagree, as with text in "fake.jpg". No bytes give a file of length zero. The file is closed
// when `f` goes out of scope, before the caller uses the path.
QString rawFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
}

}  // namespace

// ---- Broadcasts ---------------------------------------------------------------------

TEST(Broadcast, ValidationRules) {
    const auto start = at("2030-01-01 10:00:00");
    // An empty optional is a date not chosen, and a null error means the input passes. Spaces
    // around the message do not count: " ab " is 2 characters and too short, "abc" passes. The
    // limit counts UTF-16 units: 799 letters and one emoji, which takes two units, make 801 and
    // are refused.
    struct Case {
        QString message;
        std::optional<QDateTime> start, end;
        const char* error;
    } const cases[] = {
        {"   ", start, start.addSecs(3600), "Please enter message"},
        {" ab ", start, start.addSecs(3600), "Message is too short"},
        {"abc", start, start.addSecs(3600), nullptr},
        {QString(800, 'x'), start, start.addSecs(3600), nullptr},
        {QString(801, 'x'), start, start.addSecs(3600), "Message is too long (max 800 characters)"},
        {QString(799, 'x') + QStringLiteral("😀"), start, start.addSecs(3600), "Message is too long (max 800 characters)"},
        {"hello", std::nullopt, start, "Please select Start date & time"},
        {"hello", start, std::nullopt, "Please select End date & time"},
        {"hello", start, start.addSecs(-1), "End time cannot be before start time"},
        {"hello", start, start, "Duration must be at least 5 minutes"},
        {"hello", start, start.addSecs(299), "Duration must be at least 5 minutes"},
        {"hello", start, start.addSecs(300), nullptr},
        {"hello", QDateTime::currentDateTime(), QDateTime::currentDateTime().addSecs(86400), nullptr},
    };
    for (const Case& c : cases) {
        // An accepted input gives no value, which value_or turns into the empty string that a null
        // error also becomes. The message's length is printed on failure, since 800 equal letters
        // would tell a reader little.
        const auto got = BroadcastMessageSettingsScreenState::validate(c.message, c.start, c.end);
        EXPECT_EQ(got.value_or(QString()), QString::fromUtf8(c.error ? c.error : "")) << c.message.size();
    }
    // The display form puts the day first and uses the 12-hour clock, so 15:04 reads 03:04 PM.
    // Text that is no date comes back unchanged; the list relies on that for an entry whose start
    // is "someday".
    EXPECT_EQ(BroadcastMessageSettingsScreenState::fmtServerDtUi("2030-01-02 15:04:00"), QStringLiteral("02-01-2030 03:04 PM"));
    EXPECT_EQ(BroadcastMessageSettingsScreenState::fmtServerDtUi("soon"), QStringLiteral("soon"));
    EXPECT_EQ(BroadcastMessageSettingsScreenState::fmtDtApi(at("2030-01-02 15:04:00")), QStringLiteral("2030-01-02 15:04:00"));
}

TEST(Broadcast, ListIsReadAsItComes) {
    // A missing status with a data array is read as a good list, and a data value that is an
    // object counts as no entries and no error. A 500 is an error here even when the body says
    // success, while a save with the same mix counts as saved.
    struct Case {
        Answer answer;
        int entries;
        const char* error;
    } const cases[] = {
        {Answer::json(R"({"data":[{"id":7,"message":"Hi there","start_at":"2030-01-01 10:00:00","end_at":"2030-01-01 12:00:00"}]})"), 1, ""},
        {Answer::json(R"({"status":"success"})"), 0, ""},
        {Answer::json(R"({"status":"success","data":{"id":1}})"), 0, ""},
        {Answer::json(R"({"status":"error","data":[]})"), 0, "Unable to load broadcast messages. Please try again."},
        {Answer::json(R"({"status":"success","data":[]})", 500), 0, "Unable to load broadcast messages. Please try again."},
        {Answer::json("nope"), 0, "Unable to load broadcast messages. Please try again."},
        {Answer::silent(), 0, "Request timed out. Please try again."},
    };
    for (const Case& c : cases) {
        Harness h([&](ScriptedServer& s) { s.on(kList, c.answer); });
        auto* screen = h.open(new app::BroadcastMessageSettingsScreen("1001", "BR01", "Premium"));
        // The count keeps the check from running before the request is out, and the flag keeps it
        // from running before the answer is read. The 3 s must stay above kSilenceLimit, because
        // the silent case ends only when that limit does.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kList) == 1 && !screen->state()->listLoading(); }, 3s));
        // The list is asked for with the branch code in the query, so this looks at the query and
        // not at form fields.
        EXPECT_EQ(h.server.requestsTo(kList).last().query, QByteArray("user_branch_code=BR01"));
        EXPECT_EQ(screen->state()->items().size(), c.entries) << c.error;
        EXPECT_EQ(screen->state()->listError(), QString::fromUtf8(c.error));
        EXPECT_TRUE(h.notices().isEmpty());  // a list failure shows in the card, not as a notice
    }
}

TEST(Broadcast, KeyboardRoadCreatesUpdatesAndDeletes) {
    // The two entries differ on purpose: one id is a string and the other a number, yet both are
    // looked up as text; one has is_active "0" and the other has none; one title is empty and is
    // shown as "Broadcast".
    const QByteArray list = R"({"status":"success","data":[
      {"id":"5","title":"Sale","message":"Half price","start_at":"2030-01-01 10:00:00","end_at":"2030-01-03 10:00:00","is_active":"0"},
      {"id":6,"title":"","message":"Bad dates","start_at":"someday","end_at":"2030-01-01 10:00:00"}]})";
    Harness h([&](ScriptedServer& s) {
        // The list's answer stays the same whatever is saved or deleted, so entries 5 and 6 are
        // there again after each reload and can be used in the later steps.
        s.on(kList, Answer::json(list));
        // The empty message makes the screen fall back to its own words, which is why "Saved
        // successfully" and later "Updated successfully" are expected.
        s.on(kSave, Answer::json(R"({"status":"success","message":""})"));
        s.on(kDelete, Answer::json(R"({"status":"success"})"));
    });
    auto* screen = h.open(new app::BroadcastMessageSettingsScreen("1001", "BR01", "Premium"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->entry("6") != nullptr; }));
    EXPECT_EQ(screen->entry("6")->findChild<QLabel*>("EntryStart")->text(), QStringLiteral("Start: someday"));
    EXPECT_EQ(screen->entry("6")->findChild<QLabel*>("EntryTitle")->text(), QStringLiteral("Broadcast"));
    EXPECT_TRUE(screen->entry("6")->findChild<QLabel*>("BellActive"));   // no is_active: active
    EXPECT_TRUE(screen->entry("5")->findChild<QLabel*>("BellInactive"));

    // A new message, by keys alone: the default period passes.
    typeInto(screen->titleField(), QStringLiteral("  Diwali  "));
    testsupport::keyClick(screen->titleField(), Qt::Key_Tab);
    ASSERT_TRUE(testsupport::focusedIn(screen->messageField()));
    testsupport::inLoop([&] { QTest::keyClicks(screen->messageField(), QStringLiteral(" Open all day ")); });
    // Each Tab goes to whatever holds the focus at that moment, so the loop walks from the message
    // field to the Save button. It would stop short if the message field took Tab as text, or if a
    // control were added between them.
    for (int i = 0; i < 4; ++i) testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), screen->saveButton());
    testsupport::keyClick(screen->saveButton(), Qt::Key_Return);
    // Waits for the second list request as well, since a successful save reads the list again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kSave) == 1 && !screen->state()->saving() && h.server.count(kList) == 2; }));
    QStringList sent = h.fields(kSave);
    // This must be an ASSERT, because the lines below index into the list. Seven fields also show
    // that a new message is sent without an `id`.
    ASSERT_EQ(sent.size(), 7) << sent.join(" ").toStdString();
    EXPECT_EQ(sent.mid(0, 3), QStringList({"user_branch_code=BR01", "title=Diwali", "message=Open all day"}));
    // mid(9) cuts off "start_at=" and mid(7) cuts off "end_at=", which leaves the bare dates.
    const QDateTime start = QDateTime::fromString(sent[3].mid(9), "yyyy-MM-dd HH:mm:ss");
    const QDateTime end = QDateTime::fromString(sent[4].mid(7), "yyyy-MM-dd HH:mm:ss");
    // The default period depends on the clock, so only its length is fixed: 86400 seconds, one
    // day.
    EXPECT_EQ(start.secsTo(end), 86400);
    EXPECT_EQ(sent.mid(5), QStringList({"is_active=1", "created_by=1001"}));
    // The whole history is compared, so a second notice beside this one would fail the test.
    EXPECT_EQ(h.notices(), QStringList({kindText(NoticeKind::success, "Saved successfully")}));
    EXPECT_TRUE(screen->titleField()->text().isEmpty());

    // An entry's button, once the list shows the entry again (a save reloads the list).
    const auto entryButton = [&](const char* id, const char* name) {
        // The entry is looked up afresh on each try, so no button from before a reload is used.
        // The check is an EXPECT because the lambda returns a value, which rules out ASSERT; after
        // a timeout the result is null.
        QToolButton* button = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            QWidget* entry = screen->entry(QString::fromLatin1(id));
            return (button = entry ? entry->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr) != nullptr;
        })) << id << " " << name;
        return button;
    };
    // An entry whose dates do not parse cannot be edited; another is loaded and updated with its id.
    testsupport::mouseClick(entryButton("6", "EditEntry"), Qt::LeftButton);
    EXPECT_EQ(h.notices().last(), kindText(NoticeKind::warning, "Unable to edit this message (invalid date/time)."));
    testsupport::mouseClick(entryButton("5", "EditEntry"), Qt::LeftButton);
    ASSERT_EQ(screen->state()->editingId, QStringLiteral("5"));
    EXPECT_EQ(screen->titleField()->text(), QStringLiteral("Sale"));
    // The server's "0" has to reach the switch, or the update below would send is_active=1 and
    // switch the message on unasked.
    EXPECT_FALSE(screen->activeSwitch()->isChecked());
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Update"));
    testsupport::mouseClick(screen->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kSave) == 2 && !screen->state()->saving(); }));
    // Nothing was changed in the form, so the update must send back the values the server gave,
    // dates in the same layout, with the id added at the end.
    EXPECT_EQ(h.fields(kSave), QStringList({"user_branch_code=BR01", "title=Sale", "message=Half price",
                                            "start_at=2030-01-01 10:00:00", "end_at=2030-01-03 10:00:00",
                                            "is_active=0", "created_by=1001", "id=5"}));
    EXPECT_EQ(h.notices().last(), kindText(NoticeKind::success, "Updated successfully"));

    // Deleting the edited entry returns the form to a new message; Cancel in the question sends nothing.
    testsupport::mouseClick(entryButton("5", "EditEntry"), Qt::LeftButton);
    // Waits for the question, presses the named button and waits until the question is gone. A
    // failed ASSERT in here leaves only this lambda; the test goes on after the call.
    auto answer = [&](const char* button) {
        QDialog* d = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (d = screen->findChild<QDialog*>("DeleteBroadcastDialog")) && d->isVisible(); }));
        testsupport::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !d->isVisible(); }));
    };
    testsupport::mouseClick(entryButton("5", "DeleteEntry"), Qt::LeftButton);
    answer("DeleteCancel");
    // Gives a request sent by mistake the time to arrive, since a count of 0 read at once would
    // prove nothing.
    testsupport::pump(50);
    EXPECT_EQ(h.server.count(kDelete), 0);
    testsupport::mouseClick(entryButton("5", "DeleteEntry"), Qt::LeftButton);
    answer("DeleteConfirm");
    // The request arrives before its answer is handled, so the notice is awaited too. endsWith
    // skips the kind's number in front of the text.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kDelete) == 1 && h.notices().last().endsWith("Deleted"); }));
    EXPECT_EQ(h.fields(kDelete), QStringList({"user_branch_code=BR01", "id=5"}));
    EXPECT_FALSE(screen->state()->isEditing());
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save"));
    // The tab plays no sound.
    EXPECT_TRUE(FakePlugins::instance().sounds.isEmpty());
}

// Walks through both overlays twice by keyboard, first finishing with a time and then leaving the
// clock with Escape. Only the finished walk may change the start.
TEST(Broadcast, ThePeriodIsADayThenATimeOnTheTwelveHourClock) {
    Harness h([](ScriptedServer& s) { s.on(kList, Answer::json(R"({"status":"success","data":[]})")); });
    auto* screen = h.open(new app::BroadcastMessageSettingsScreen("1001", "BR01", "Premium"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kList) == 1 && !screen->state()->listLoading(); }));
    // The default start depends on the clock, so the expected values below are worked out from
    // what the screen holds and not from a fixed date.
    const QDateTime before = screen->state()->start.value_or(QDateTime());
    ASSERT_TRUE(before.isValid());
    // One walk: open the days, go one day on, accept, then answer the clock with Return or leave
    // it with Escape. It can run twice because the first walk keeps the hour and minute that it
    // compares with `before`.
    auto pick = [&](bool answerTime) {
        testsupport::mouseClick(screen->findChild<QPushButton*>("StartPicker"), Qt::LeftButton);
        app::DatePickerOverlay* days = nullptr;
        // openIn returns whichever overlay is open, and the cast gives null for another kind. The
        // wait therefore ends only when the day picker itself is up, and the wait for the clock
        // below works the same way.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (days = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(&h.frame))); }));
        // The keys below go to the focus widget, so the focus must first be inside the calendar.
        // Otherwise the Right key could land on the button that opened it.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return days->calendar()->isAncestorOf(QApplication::focusWidget()); }));
        const QDate opened = days->calendar()->selectedDate();
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        ASSERT_EQ(days->calendar()->selectedDate(), opened.addDays(1));
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        app::TimePickerOverlay* time = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (time = qobject_cast<app::TimePickerOverlay*>(app::ModalOverlay::openIn(&h.frame))); }));
        QTimeEdit* edit = time->timeEdit();
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(edit); }));
        // The broadcast's times read on the 12-hour clock, opened on the period's time.
        EXPECT_EQ(edit->displayFormat(), QStringLiteral("hh:mm AP"));
        // The default start may carry seconds, which the clock does not show, so only hour and
        // minute are compared: 10:15:42 opens as 10:15.
        EXPECT_EQ(edit->time(), QTime(before.time().hour(), before.time().minute()));
        EXPECT_EQ(edit->text(), edit->time().toString(QStringLiteral("hh:mm AP")));
        testsupport::keyClick(edit, answerTime ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app::ModalOverlay::openIn(&h.frame); }));
    };
    // One day on, with the seconds dropped: from 1 March 10:15:42 the expected start is 2 March
    // 10:15:00.
    const QDateTime picked(before.date().addDays(1), QTime(before.time().hour(), before.time().minute()));
    pick(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->state()->start.value_or(QDateTime()) == picked; }))
        << screen->state()->start.value_or(QDateTime()).toString(Qt::ISODate).toStdString();
    // The days open on the new start and move one further before Escape, so a day taken over too
    // early would show up as a wrong date.
    pick(false);  // a day without a time changes nothing
    testsupport::pump(50);
    EXPECT_EQ(screen->state()->start.value_or(QDateTime()), picked);
}

TEST(Broadcast, SaveFailuresKeepTheForm) {
    // A lost or unreadable answer: the list, read again, does not hold the message.
    const QStringList notSaved{kindText(NoticeKind::warning, app::WriteCheck::kCheckingText),
                               kindText(NoticeKind::warning, app::WriteCheck::kNotSavedText)};
    // The first expected notice also tells the loop whether the save counted. The body's status
    // decides that, not the HTTP code: a 500 with "success" is saved, though its own message is
    // replaced by the general text. An answer with only a message is a failure that shows that
    // message.
    struct Case {
        Answer answer;
        QStringList notices;
    } const cases[] = {
        {Answer::json(R"({"status":"success","message":"see /x/add.php"})", 500),
         {kindText(NoticeKind::success, "Unable to complete the request. Please try again.")}},
        {Answer::json(R"({"status":"error"})"), {kindText(NoticeKind::failure, "Save failed")}},
        {Answer::json(R"({"message":"Only the shop owner can change this."})"),
         {kindText(NoticeKind::failure, "Only the shop owner can change this.")}},
        {Answer::json("<html>"), notSaved},
        {Answer::silent(), notSaved},
        {Answer::closed(), notSaved},
    };
    for (const Case& c : cases) {
        Harness h([&](ScriptedServer& s) {
            // The list is empty on every read, so the check that follows a lost answer finds no
            // such message and ends with kNotSavedText.
            s.on(kList, Answer::json(R"({"status":"success","data":[]})"));
            s.on(kSave, c.answer);
        });
        auto* screen = h.open(new app::BroadcastMessageSettingsScreen("1001", "BR01", "Premium"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kList) == 1 && !screen->state()->listLoading(); }));
        typeInto(screen->messageField(), QStringLiteral("Hello all"));
        testsupport::mouseClick(screen->saveButton(), Qt::LeftButton);
        // The count must be exactly 1: a lost save is checked by reading the list, not by sending
        // it again. The 3 s cover the silent case, which first has to run out its limit.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kSave) == 1 && !screen->state()->saving(); }, 3s));
        EXPECT_EQ(h.notices(), c.notices);
        const QString notice = c.notices.first();
        // Reads the expected outcome from the kind's number in front. The message field must be
        // empty exactly when the save counted, so a failed one leaves the user's text to try
        // again.
        const bool saved = notice.startsWith(QString::number(int(NoticeKind::success)));
        EXPECT_EQ(screen->messageField()->toPlainText().isEmpty(), saved) << notice.toStdString();
        // A silent, closed or unreadable answer to the save alone must not put the screen into its
        // offline state.
        EXPECT_FALSE(screen->state()->isOffline()) << notice.toStdString();
    }
}

// ---- Uploads ------------------------------------------------------------------------

TEST(Uploads, EachCheckRefusesAtItsLimitAndSendsNothing) {
    // Declared before the harness so that the files outlive the screens that read them; the
    // directory is removed at the end of the test.
    QTemporaryDir dir;
    // 2097152 bytes. A file of exactly this size is accepted and one byte more is refused, and
    // both sizes are shown as 2.00 MB.
    const qint64 limit = 2 * 1024 * 1024;
    Harness h([](ScriptedServer& s) {
        s.on(kFetchBusiness, Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"My Shop"}})"));
    });
    auto* screen = h.open(new app::BusinessProfileScreen("1001", "BR01", "Premium"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->loading(); }));
    app::PictureUploadBlock* block = screen->logoBlock();
    // The rows share one block and run in order, so each starts from what the row before it left.
    // The small WEBP row depends on SQUARE.PNG having been taken just before it. A null selection
    // means the line is not checked.
    struct Case {
        QString path;
        bool pickFails;
        QString notice;  // empty: accepted
        const char* selection;
    } const cases[] = {
        {rawFile(dir, "a.gif", "GIF89a\x01\x00\x01\x00"), false,
         kindText(NoticeKind::warning, "Invalid logo format. Allowed: JPG, PNG, WEBP"), "No new logo selected"},
        {imageFile(dir, "a.bmp", 300, 300, "BMP"), false,
         kindText(NoticeKind::warning, "Invalid logo format. Allowed: JPG, PNG, WEBP"), "No new logo selected"},
        {rawFile(dir, "empty.png", {}), false, kindText(NoticeKind::warning, "Selected file is empty"), "No new logo selected"},
        {imageFile(dir, "big.png", 300, 300, "PNG", limit + 1), false,
         kindText(NoticeKind::warning, "Logo is too large (2.00 MB). Max allowed: 2 MB"), "No new logo selected"},
        {imageFile(dir, "thin.png", 200, 199, "PNG"), false,
         kindText(NoticeKind::warning, "Logo is too small (200×199). Use at least 200×200"), "No new logo selected"},
        {rawFile(dir, "fake.jpg", "not an image"), false,
         kindText(NoticeKind::failure, "Unable to pick logo. Please try again."), "No new logo selected"},
        {QString(), true, kindText(NoticeKind::failure, "Permission denied to access photos"), "No new logo selected"},
        {imageFile(dir, "SQUARE.PNG", 200, 200, "PNG", limit), false, QString(), "Selected: SQUARE.PNG • 2.00 MB"},
        // A refused pick leaves the earlier one in place.
        {imageFile(dir, "tiny.webp", 100, 100, "WEBP"), false,
         kindText(NoticeKind::warning, "Logo is too small (100×100). Use at least 200×200"), "Selected: SQUARE.PNG • 2.00 MB"},
        {imageFile(dir, "ok.webp", 240, 200, "WEBP"), false, QString(), nullptr},
    };
    // How many notices earlier rows have produced. The history keeps growing, so n.mid(shown) is
    // what this row added: after the first refusal `shown` is 1, and the second row compares from
    // index 1 on.
    int shown = 0;
    for (const Case& c : cases) {
        FakePlugins::instance().pickedFile = c.path;
        FakePlugins::instance().pickFails = c.pickFails;
        testsupport::mouseClick(block->pickButton(), Qt::LeftButton);
        // The pick ends with a notice (refused) or with the file taken.
        const QString name = c.path.mid(c.path.lastIndexOf(QLatin1Char('/')) + 1);
        // An accepted file is known by its name, which works because no two accepted rows share
        // one. Any new notice ends the wait too, so an unexpected refusal fails in the comparison
        // below with its text and not as a timeout.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return h.notices().size() > shown || (c.notice.isEmpty() && block->state()->pickedName() == name);
        })) << c.path.toStdString();
        const QStringList n = h.notices();
        EXPECT_EQ(n.mid(shown), c.notice.isEmpty() ? QStringList() : QStringList({c.notice})) << c.path.toStdString();
        shown = int(n.size());
        if (c.selection)
            EXPECT_EQ(block->findChild<QLabel*>("SelectionLine")->text(), QString::fromUtf8(c.selection)) << c.path.toStdString();
    }
    // The last accepted pick has replaced SQUARE.PNG.
    EXPECT_TRUE(block->state()->pickedName() == QStringLiteral("ok.webp"));
    EXPECT_TRUE(block->showsImage());
    EXPECT_EQ(block->findChild<QLabel*>("NameLine")->text(), QStringLiteral("My Shop"));
    // Picking alone sends nothing, whether the file is taken or refused.
    EXPECT_EQ(h.server.count(kLogo), 0);
    // Remove returns the preview to the placeholder.
    testsupport::mouseClick(block->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(block->removeButton()->isVisible());
    EXPECT_FALSE(block->uploadButton()->isEnabled());
    EXPECT_FALSE(block->showsImage());
}

TEST(Uploads, PartsNamesAndTheLimitThatEndsAtTheHeaders) {
    QTemporaryDir dir;
    const QString logo = imageFile(dir, "Shop.PNG", 256, 256, "PNG");
    // The picture the server hands out as the stored logo, made in memory. A buffer has no file
    // name to take a format from, so save() is told "PNG".
    QByteArray served;
    {
        QImage img(256, 256, QImage::Format_RGB32);
        img.fill(Qt::red);
        QBuffer b(&served);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    // `done` means the upload counted, and the sound, the selection line and the kept file are all
    // checked against it. As with a broadcast's save, a 500 whose body says success counts as
    // done.
    struct Case {
        Answer answer;
        QString notice;
        bool done;
    } const cases[] = {
        {Answer::json(R"({"status":"success","logo_url":"@/applications/user_logos/new.png"})", 500),
         kindText(NoticeKind::success, "Logo uploaded successfully!"), true},
        // The body may come slowly once the headers are in: the limit is met.
        {[] {
             Answer a = Answer::json(R"({"status":"success","logo_url":""})");
             a.trickleMs = 125;  // 36 bytes over ~4.5 s, far past the case's 2 s limit
             return a;
         }(),
         kindText(NoticeKind::success, "Logo uploaded successfully!"), true},
        // A lost or unreadable answer: no read shows an upload, so it cannot tell.
        {Answer::silent(), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
        {Answer::json("<html>", 200), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
        {Answer::json(R"({"status":"error","message":"Only the shop owner can change this."})"),
         kindText(NoticeKind::failure, "Only the shop owner can change this."), false},
        {Answer::closed(), kindText(NoticeKind::failure, app::WriteCheck::kStillUnknownText), false},
    };
    for (const Case& c : cases) {
        // The harness sets the upload limit from its script, so a case that needs another limit
        // must set it after this line. The harness is destroyed at the end of each round, which
        // puts the usual limit back.
        Harness h([&](ScriptedServer& s) {
            s.on(kFetchBusiness, Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"S"}})"));
            Answer a = c.answer;
            // The server's address is known only once it runs, so the table writes "@" and each
            // round fills it in on its own copy of the answer.
            a.body.replace("@", s.baseUrl().toUtf8());
            s.on(kLogo, a);
            // Answer::json only carries the bytes here; the content type is then changed to that
            // of a picture.
            Answer img = Answer::json(served);
            img.contentType = "image/png";
            s.on("/applications/user_logos/new.png", img);
        });
        // The slow body's case shows that the limit ends at the headers; the others keep the usual limit.
        if (c.answer.trickleMs > 0) app::PictureUploadState::setUploadLimitForTesting(testsupport::kSilenceLimit);
        auto* screen = h.open(new app::BusinessProfileScreen("1001", "BR01", "Premium"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->loading(); }));
        app::PictureUploadBlock* block = screen->logoBlock();
        FakePlugins::instance().pickedFile = logo;
        testsupport::mouseClick(block->pickButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return block->uploadButton()->isEnabled(); }));
        testsupport::mouseClick(block->uploadButton(), Qt::LeftButton);
        testsupport::mouseClick(block->uploadButton(), Qt::LeftButton);  // no second upload while one runs
        // The slow body alone takes over 4 s, so the wait has to be longer than that as well as
        // longer than kSilenceLimit.
        ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kLogo) == 1 && !block->state()->uploading(); }, 5s))
            << h.server.count(kLogo) << " " << block->state()->uploading() << " " << h.notices().join("|").toStdString();
        // Leaves time for a second upload, should the second click have started one, to arrive
        // before the count is read.
        testsupport::pump(100);
        EXPECT_EQ(h.server.count(kLogo), 1);
        const testsupport::RecordedRequest req = h.server.requestsTo(kLogo).last();
        EXPECT_TRUE(req.headers.value("content-type").startsWith("multipart/form-data"));
        EXPECT_TRUE(req.body.contains("name=\"userid\"\r\n\r\n1001\r\n"));
        EXPECT_TRUE(req.body.contains("name=\"branch_code\"\r\n\r\nBR01\r\n"));
        // The file is sent under the branch code with a lower-case extension, so the picked
        // Shop.PNG goes out as BR01.png and the user's own file name does not appear here.
        EXPECT_TRUE(req.body.contains("name=\"logo\"; filename=\"BR01.png\""));
        EXPECT_TRUE(req.body.contains("Content-Type: application/octet-stream"));
        EXPECT_EQ(h.notices(), QStringList({c.notice}));
        // The sound belongs to a finished upload alone. The expected list has one entry even in
        // the second successful case, so the record starts empty with each harness.
        EXPECT_EQ(FakePlugins::instance().sounds, c.done ? QStringList({"quenbys_dhwani/Zovo done.wav"}) : QStringList());
        const QString line = block->findChild<QLabel*>("SelectionLine")->text();
        EXPECT_TRUE(c.done ? line == QStringLiteral("No new logo selected") : line.startsWith(QStringLiteral("Selected: Shop.PNG • ")))
            << line.toStdString();
        // After a failure the picked file stays, so the user can press Upload again without
        // picking; after a success it is let go.
        EXPECT_EQ(block->state()->picked(), !c.done);
        if (c.done) {
            // The address carries the `t` parameter even when the server's logo_url is empty.
            EXPECT_TRUE(block->state()->address().contains("?t="));
            // A loadable new address shows the stored picture; an empty one leaves the placeholder.
            const bool loadable = c.answer.body.contains("new.png");
            if (loadable) {
                EXPECT_TRUE(testsupport::waitUntil([&] { return block->showsImage(); }));
            } else {
                testsupport::pump(300);  // a load that fails leaves the placeholder; more time only confirms it
                EXPECT_FALSE(block->showsImage());
            }
        }
    }
}

// ---- Personal profile ---------------------------------------------------------------

TEST(PersonalProfile, LoadsSavesCopiesAndShares) {
    Harness h([](ScriptedServer& s) {
        // The answer leaves out personal_profile and gives a gender that is not among the box's
        // choices. Both must load without error, and the checks below follow what becomes of them.
        s.on(kFetchPersonal, Answer::json(R"({"status":"success","user_details":{"user_id":1002,"user_name":"ravi kumar",
            "user_loginNm":"staff","user_mbno1":"98","user_email":"r@x","user_gender":"Unknown","user_photo_url":""}})"));
        s.on(kUpdatePersonal, Answer::json(R"({"status":"success"})"));
    });
    auto* s = h.open(new app::PersonalProfileScreen("1002", "BR01", "Premium"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->loading() && s->saveButton()->isVisible(); }));
    EXPECT_EQ(h.fields(kFetchPersonal), QStringList({"userid=1002", "branch_code=BR01"}));
    EXPECT_EQ(s->field("User ID")->text(), QStringLiteral("1002"));
    EXPECT_EQ(s->field("Full Name")->text(), QStringLiteral("ravi kumar"));  // not rewritten until edited
    EXPECT_TRUE(s->field("User ID")->isReadOnly());
    // No choice matches "Unknown", so the box shows none. The loaded value must still be kept,
    // because the save sends it back.
    EXPECT_EQ(s->genderBox()->currentIndex(), -1);
    // No personal_profile: empty country code and link; the button waits for a country code.
    EXPECT_FALSE(s->saveButton()->isEnabled());
    // The spaces are typed on purpose: the field is sent as "+91".
    typeInto(s->field("Country Code"), QStringLiteral(" +91 "));
    // The name is put in order while it is typed: the leading space goes, the double space becomes
    // one and each word gets a capital. The letter after the apostrophe stays small.
    typeInto(s->field("Full Name"), QStringLiteral(" john  o'brien"));
    EXPECT_EQ(s->field("Full Name")->text(), QStringLiteral("John O'brien"));
    ASSERT_TRUE(s->saveButton()->isEnabled());

    // Copy and Share act on the field's text.
    QLineEdit* link = s->findChild<QLineEdit*>("ZavLink");
    // Share on an empty link only warns. The wait further down for a recorded share therefore
    // belongs to the second press.
    testsupport::inLoop([link] { link->findChild<QAction*>("Share")->trigger(); });
    EXPECT_EQ(h.notices().last(), kindText(NoticeKind::warning, "ZAV link is empty"));
    typeInto(link, QStringLiteral(" https://zav.example/ravi "));
    testsupport::inLoop([link] { link->findChild<QAction*>("Copy")->trigger(); });
    // The link was typed with spaces around it, and the copy comes without them.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://zav.example/ravi"));
    EXPECT_EQ(h.notices().last(), kindText(NoticeKind::success, "ZAV link copied to clipboard"));
    testsupport::inLoop([link] { link->findChild<QAction*>("Share")->trigger(); });
    // The fake plugin records the share, which may come after the trigger returns, so it is
    // awaited.
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));

    testsupport::keyClick(s->saveButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kUpdatePersonal) == 1 && !s->saving(); }));
    // The unknown gender goes back unchanged; the user id is the screen's, not the field's.
    EXPECT_EQ(h.fields(kUpdatePersonal), QStringList({"userid=1002", "branch_code=BR01", "user_name=John O'brien",
                                                      "user_gender=Unknown", "user_zav_link=https://zav.example/ravi",
                                                      "user_country_code=+91"}));
    EXPECT_EQ(h.notices().last(), kindText(NoticeKind::success, "Personal profile updated!"));
    // Exactly one sound, for the save: neither the copy nor the share added one.
    EXPECT_EQ(FakePlugins::instance().sounds, QStringList({"quenbys_dhwani/Zovo done.wav"}));
}

}  // namespace TEST_FILE_SCOPE
