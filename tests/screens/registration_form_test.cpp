// The self-registration form against a scripted server: the two requests,
// every answer and failure, the offline state, enabling and the keyboard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QHostAddress>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "scripted_server.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "ui/message_dialog.h"
#include "ui/picker_tile.h"
#include "ui/selector_sheet.h"
#include "ui/searchable_list_dialog.h"
#include "signin/user_registration_form.h"
#include "shell/write_check.h"
#include "test_env.h"
#include "ui/busy_action.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::UserRegistrationForm;
using Input = app::UserRegistrationFormState::Input;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;

namespace {

// Answers are scripted and requests counted per path, so the tests can tell a branch-code check
// from a registration. Several of them rely on that to prove that a check was sent while the
// registration was not.
const QString kCheckPath = QStringLiteral("/applications/varorivova/users/check_branch_code.php");
const QString kRegisterPath = QStringLiteral("/applications/varorivova/users/signintemp_vadoz.php");
// Compared with the label's text as it stands, so "Required: " is part of the label. kOffline is
// in the form notices() builds instead: the notice's title, a colon, then its message.
const QString kHint = QStringLiteral("Required: Fill all fields and accept Terms & Conditions");
const QString kOffline = QStringLiteral("Warning: No internet connection. Please check your network and try again.");

// A success that comes only when the test releases it: after the limit, or after the form is gone.
Answer late() { return Answer::json(R"({"success":true})").heldBack(); }

// A frame holding the form, pointed at a scripted server.
struct Harness {
    // Declared before the frame and therefore destroyed after it: members go in reverse order, so
    // the frame is torn down while the server still exists.
    ScriptedServer server;
    app::MyApp frame{[] { return new QWidget; }};
    // A guarded pointer, because the navigator can delete the form while the harness lives on. It
    // then reads null, which is how the back-arrow test sees that the form has gone. state(),
    // field(), tile() and the dialog helpers go through it and must not be used after that.
    QPointer<UserRegistrationForm> form;

    // The order matters: state is reset and the server address set before the form exists, and the
    // constructor returns only once the form reports itself ready, so a test can type at once. The
    // checks are EXPECT_ because ASSERT_ returns from its function, which a constructor does not
    // allow.
    Harness() {
        testsupport::resetAppState();
        // Each harness is the program started afresh: no registration of an earlier one is in doubt.
        app::WriteGate::clearForTesting();
        testsupport::useServer(server.baseUrl());
        // Notices leave after a millisecond, so noticesAfterSettling(), which waits until none is
        // shown or queued, ends quickly even when several follow one another.
        app::NoticeHost::setDisplayMsForTesting(1);
        frame.resize(900, 1400);
        frame.show();
        activate();
        form = new UserRegistrationForm;
        frame.navigator()->push(form);
        EXPECT_TRUE(testsupport::waitUntil([&] { return state()->ready(); }));
    }

    // Makes the frame the active window, which the keyboard tests need. closeMessage() and
    // chooseInSheet() call it again after their dialog has closed; a test that closes a dialog in
    // some other way has to do so itself, as the state and city test does.
    void activate() {
        EXPECT_TRUE(testsupport::showActive(&frame));
    }
    app::UserRegistrationFormState* state() const { return form->state(); }
    // Widgets are found by object name, so these names tie the tests to the form. A wrong name
    // gives null, and most callers use the result without checking it.
    QLineEdit* field(const char* name) const { return form->findChild<QLineEdit*>(QLatin1String(name)); }
    QAbstractButton* submit() const { return form->findChild<QAbstractButton*>(QStringLiteral("SubmitButton")); }
    QLabel* hint() const { return form->findChild<QLabel*>(QStringLiteral("RequiredHint")); }
    app::DecoratedPickerTile* tile(const char* name) const {
        return form->findChild<app::DecoratedPickerTile*>(QLatin1String(name));
    }
    // Qt gives the child of the frame that was last given focus, even while another window is
    // active. A test usually has to wait for it after a sheet or a check, as focus moves on only
    // once those have finished.
    QWidget* focused() const { return frame.focusWidget(); }

    // Notices shown so far, as "Title: message".
    QStringList notices() const {
        // The history runs from the start of the harness and is not emptied by reading. A second
        // submission in the same test therefore has to expect the earlier notices as well, or look
        // at last() or count().
        QStringList out;
        for (const app::Notice& n : frame.notices()->history()) out << n.title + QStringLiteral(": ") + n.message;
        return out;
    }
    QStringList noticesAfterSettling() {
        // The pump comes first so that a notice still about to be raised gets its chance. Without
        // it the wait below could find nothing shown and nothing queued, and end before the notice
        // appeared.
        testsupport::pump(60);
        testsupport::waitUntil([&] { return !frame.notices()->current() && frame.notices()->queued() == 0; });
        return notices();
    }

    // Sets just what the Submit button requires of an owner, directly in the form's state and
    // without the widgets. Gender is left at its default, Male, and state and city stay empty
    // because they are not required. Tests that change one thing afterwards can put a change of
    // the button down to that one thing.
    void fillOwner() {
        auto* s = state();
        s->setText(Input::FullName, QStringLiteral("Asha"));
        s->setText(Input::LoginName, QStringLiteral("asha1"));
        s->chooseUserType(QStringLiteral("Owner"));
        s->setText(Input::LaundryName, QStringLiteral("Sparkle"));
        s->setText(Input::Phone, QStringLiteral("9876543210"));
        s->setText(Input::EmailId, QStringLiteral("a@b.in"));
        s->setText(Input::AreaName, QStringLiteral("MG Road"));
        s->setText(Input::PinCode, QStringLiteral("560001"));
        s->setText(Input::ReferenceUserId, QStringLiteral("1001"));
        s->setTermsAccepted(true);
    }

    // Clicks Submit and waits for the registration request to settle.
    void submitAndSettle() {
        // A click on a disabled button does nothing, and busy() would then be false from the
        // start, so the wait below would pass with nothing sent. This check makes such a case fail
        // visibly.
        EXPECT_TRUE(submit()->isEnabled());
        testsupport::mouseClick(submit(), Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !state()->busy(); }, 3000ms));
    }

    // Polls the form's descendants for up to three seconds and gives back a visible D, or null.
    // Hidden ones are passed over, so a dialog that has been closed but not yet deleted is not
    // mistaken for a new one.
    template <typename D>
    D* waitForDialog() {
        D* found = nullptr;
        testsupport::waitUntil([&] {
            for (D* d : form->findChildren<D*>())
                if (d->isVisible()) found = d;
            return found != nullptr;
        }, 3000ms);
        return found;
    }
    // Reads the open message dialog, presses OK and gives back its title and text.
    QString closeMessage() {
        auto* d = waitForDialog<app::MessageDialog>();
        // A text no test expects, so a missing dialog shows up as a readable mismatch in the
        // caller's comparison instead of a null pointer being used.
        if (!d) return QStringLiteral("<no dialog>");
        // Read before OK is pressed, while the dialog is certainly still there. The result has the
        // same "Title: text" form as notices(), for example "Notice: Shop closed".
        const QString text = d->findChild<QLabel*>(QStringLiteral("DialogTitle"))->text() + QStringLiteral(": ") +
                             d->findChild<QLabel*>(QStringLiteral("DialogText"))->text();
        testsupport::mouseClick(d->findChild<QPushButton*>(QStringLiteral("OkButton")), Qt::LeftButton);
        testsupport::waitUntil([&] { return !d->isVisible(); });
        activate();
        return text;
    }
    // Picks `value` in the open choice sheet with the keyboard.
    void chooseInSheet(const QString& value) {
        auto* sheet = waitForDialog<app::SelectorSheet>();
        // Leaves this helper only, not the test that called it. The failure is recorded, but the
        // caller carries on with nothing chosen.
        ASSERT_NE(sheet, nullptr);
        // Each choice in the sheet is a button whose object name is its value, so the value is
        // enough to find it and Return picks it.
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        testsupport::waitUntil([&] { return !sheet->isVisible(); });
        activate();
    }

    // Takes the user's way through the tile and the sheet instead of setting the state, because
    // the tests that follow need the focus this leaves in the branch-code field: moving out of
    // that field is what starts a check. The wait is needed as focus arrives after the sheet has
    // closed.
    void becomeEmployee() {
        tile("UserTypeTile")->setFocus();
        testsupport::keyClick(tile("UserTypeTile"), Qt::Key_Return);
        chooseInSheet(QStringLiteral("Employee"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return focused() == field("BranchCode"); }));
    }
};

// Keeps order and duplicates, so comparing the result with a list also proves the order of the
// fields and that none is sent twice.
QStringList names(const QList<QPair<QString, QString>>& fields) {
    QStringList out;
    for (const auto& f : fields) out << f.first;
    return out;
}

}  // namespace

// ---- the registration request ----------------------------------------------------

TEST(RegistrationRequest, OwnerFieldsGoInOrderEncodedByteExactAndSuccessClearsTheForm) {
    Harness h;
    // "Elsewhere" differs from the name typed further down. Finding it in the field shows that the
    // check wrote it, and not finding it in the request shows that the owner's own text was sent.
    h.server.on(kCheckPath, Answer::json(R"({"success":true,"exists":true,"shop_name":"Elsewhere"})"));
    h.server.on(kRegisterPath, Answer::json(R"({"success":true})"));
    // A code typed as an employee is not sent once the user is an owner.
    h.becomeEmployee();
    QTest::keyClicks(h.field("BranchCode"), QStringLiteral("42"));
    h.tile("UserTypeTile")->setFocus();  // leaving the field checks the code
    // Both conditions are needed. The count rises when the request arrives, which is before its
    // answer has been handled, and checking() alone is also false before the check has begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kCheckPath) == 1 && !h.state()->checking(); }));
    testsupport::keyClick(h.tile("UserTypeTile"), Qt::Key_Return);
    h.chooseInSheet(QStringLiteral("Owner"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field("LaundryName"); }));
    // Laundry Name is editable again and keeps what the check put there.
    EXPECT_FALSE(h.field("LaundryName")->isReadOnly());
    EXPECT_EQ(h.field("LaundryName")->text(), QStringLiteral("Elsewhere"));
    EXPECT_FALSE(h.field("BranchCode")->isVisible());
    EXPECT_TRUE(h.field("BranchCode")->text().isEmpty());
    // Key clicks insert into the text already there, so without this the typed name would be
    // joined to "Elsewhere".
    h.field("LaundryName")->clear();

    // Chosen to show trimming and encoding together. Spaces at the ends are dropped and inner ones
    // kept, so " +91 98-765 " is sent as "+91 98-765", while "+", "&" and "=" would change the
    // meaning of a form body if they were sent raw.
    const std::pair<const char*, QString> typed[] = {
        {"FullName", QStringLiteral("  Asha K+R & Co  ")}, {"LoginName", QStringLiteral("asha+1 &= x")},
        {"LaundryName", QStringLiteral("Sparkle & Shine")}, {"Phone", QStringLiteral(" +91 98-765 ")},
        {"EmailId", QStringLiteral("a+b@x.in")},           {"AreaName", QStringLiteral("MG Road")},
        {"PinCode", QStringLiteral("560001")},             {"ReferenceUserId", QStringLiteral("1001")},
    };
    for (const auto& [name, text] : typed) QTest::keyClicks(h.field(name), text);
    h.form->findChild<QCheckBox*>(QStringLiteral("TermsCheck"))->click();
    h.submitAndSettle();

    // Stops the test here if nothing arrived, because first() on an empty list is not allowed.
    ASSERT_EQ(h.server.count(kRegisterPath), 1);
    const testsupport::RecordedRequest req = h.server.requestsTo(kRegisterPath).first();
    EXPECT_EQ(req.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    const auto fields = ScriptedServer::formFields(req.body);
    EXPECT_EQ(names(fields),
              QStringList({"uname", "shopname", "mobileno", "email_id", "logname", "user_type", "branch_code", "usergender",
                           "state", "city", "area", "pin", "refer_user_id", "device_id", "device_name", "manufacturer",
                           "model", "android_version", "api_version", "ip_address", "regretted", "editionName"}));
    // Covers fields 0 to 18, from uname to api_version. Fields 19 and 20, the address and the
    // time, differ from run to run and are matched by kind below; field 21 is compared on its own.
    const QStringList expected{"Asha K+R & Co", "Sparkle & Shine", "+91 98-765", "a+b@x.in", "asha+1 &= x", "Owner", "",
                               "Male", "", "", "MG Road", "560001", "1001", "N/A", "N/A", "N/A", "N/A", "N/A", "N/A"};
    // value() gives an empty pair past the end of the list, so a field that is missing shows as a
    // mismatch and not as a crash. The field's name is printed with it.
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(fields.value(i).second, expected[i]) << fields.value(i).first.toStdString();
    // With a connection the address is an IPv4 address of this machine.
    EXPECT_EQ(QHostAddress(fields.value(19).second).protocol(), QAbstractSocket::IPv4Protocol) << fields.value(19).second.toStdString();
    // Accepts the two forms formatRequestTime() can give: three decimals, or six when there are
    // microseconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"))
                    .match(fields.value(20).second).hasMatch()) << fields.value(20).second.toStdString();
    EXPECT_EQ(fields.value(21).second, QStringLiteral("Lumo"));
    // "+", "&", "=" and spaces travel percent-encoded, never raw.
    EXPECT_TRUE(req.body.startsWith("uname=Asha%20K%2BR%20%26%20Co&shopname=Sparkle%20%26%20Shine&mobileno=%2B91%2098-765&"
                                    "email_id=a%2Bb%40x.in&logname=asha%2B1%20%26%3D%20x&user_type=Owner&branch_code=&"))
        << req.body.constData();

    EXPECT_EQ(h.noticesAfterSettling(), QStringList{QStringLiteral(
        "Success: Congratulations! You have completed step one. Check your WhatsApp for further process")});
    // Success does not leave the screen. The form stays on top and goes back to its starting
    // values, gender to Male and the user type to none, so Submit is disabled again and the same
    // registration cannot be sent twice by another press.
    EXPECT_EQ(h.frame.navigator()->top(), h.form.data());
    EXPECT_TRUE(h.field("FullName")->text().isEmpty());
    EXPECT_TRUE(h.field("LaundryName")->text().isEmpty());
    EXPECT_EQ(h.tile("UserTypeTile")->shownText(), QStringLiteral("Select Type"));
    EXPECT_EQ(h.tile("GenderTile")->shownText(), QStringLiteral("Male"));
    EXPECT_FALSE(h.form->findChild<QCheckBox*>(QStringLiteral("TermsCheck"))->isChecked());
    EXPECT_TRUE(h.hint()->isVisible());
    EXPECT_FALSE(h.submit()->isEnabled());
}

// Follows an employee from the check to the registration: the owner's "Sparkle" from fillOwner()
// gives way to the server's shop name, trimmed, and that name is what is sent.
TEST(RegistrationRequest, EmployeeSendsTheCheckedCodeTheServersShopNameAndNoAddressWhenOffline) {
    Harness h;
    h.server.on(kCheckPath, Answer::json(R"({"success":true,"exists":true,"shop_name":"  Sparkle Laundry "})"));
    h.server.on(kRegisterPath, Answer::json(R"({"success":true})"));
    h.fillOwner();
    h.becomeEmployee();
    // The leading zeros matter: the code is handled as text. Turned into a number on the way, it
    // would reach the server as 42, and both the checks and the registration below would fail to
    // match.
    QTest::keyClicks(h.field("BranchCode"), QStringLiteral("0042"));
    testsupport::keyClick(h.field("BranchCode"), Qt::Key_Return);
    // After a check that passes, Enter moves to Phone and skips the laundry name, which is
    // read-only for an employee.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field("Phone"); }));
    EXPECT_EQ(h.field("LaundryName")->text(), QStringLiteral("Sparkle Laundry"));
    // The state comes first because choosing a state drops the city chosen before it.
    h.state()->chooseState(QStringLiteral("Karnataka"));
    h.state()->chooseCity(QStringLiteral("Mysuru"));
    // Only what the device reports about its network changes; the local server can still be
    // reached. The registration therefore succeeds, and just the address field falls back to
    // "N/A".
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    h.submitAndSettle();

    // The submission checks the code once more, then registers.
    ASSERT_EQ(h.server.count(kCheckPath), 2);
    for (const auto& r : h.server.requestsTo(kCheckPath)) EXPECT_EQ(r.body, QByteArray("branch_code=0042"));
    ASSERT_EQ(h.server.count(kRegisterPath), 1);
    const auto fields = ScriptedServer::formFields(h.server.requestsTo(kRegisterPath).first().body);
    EXPECT_EQ(fields.value(1).second, QStringLiteral("Sparkle Laundry"));
    EXPECT_EQ(fields.value(5).second, QStringLiteral("Employee"));
    EXPECT_EQ(fields.value(6).second, QStringLiteral("0042"));
    EXPECT_EQ(fields.value(8).second, QStringLiteral("Karnataka"));
    EXPECT_EQ(fields.value(9).second, QStringLiteral("Mysuru"));
    EXPECT_EQ(fields.value(19), (QPair<QString, QString>{QStringLiteral("ip_address"), QStringLiteral("N/A")}));
}

TEST(RegistrationRequest, TimeCarriesMicrosecondsOnlyWhenThereAreAny) {
    // The date is made in local time and the expected texts are local too, so the test holds in
    // any time zone. The function takes microseconds: 45 ms times 1000 leaves no remainder and
    // gives ".045", and 7 more gives ".045007".
    const qint64 ms = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 45)).toMSecsSinceEpoch();
    EXPECT_EQ(app::UserRegistrationFormState::formatRequestTime(ms * 1000), QStringLiteral("2024-03-05 07:08:09.045"));
    EXPECT_EQ(app::UserRegistrationFormState::formatRequestTime(ms * 1000 + 7), QStringLiteral("2024-03-05 07:08:09.045007"));
}

// ---- answers and failures ----------------------------------------------------------

TEST(RegistrationAnswers, EachAnswerAndFailureShowsItsTextAndKeepsTheFields) {
    // One row is one answer to the registration, with the notices it must produce in order. In
    // each row the form must keep what was typed and leave Submit enabled for another try.
    struct Case {
        const char* name;
        Answer answer;
        QStringList notices;
        bool offline;
        bool useBadAddress = false;
    };
    Answer timeout = late();
    // Success needs the JSON value true; the text "true" counts as a refusal. A refusal shows the
    // server's message as a warning, with a general text in its place if there is none or if it
    // looks technical. A failing status wins over the body, so 500 with "success":true is still an
    // error. Where the answer is lost or unreadable, the outcome is reported as unknown.
    const Case cases[] = {
        {"refused as text true", Answer::json(R"({"success":"true","message":"Login name already taken"})"),
         {"Warning: Login name already taken"}, false},
        {"refused without message", Answer::json(R"({"success":false})"), {"Warning: Something went wrong."}, false},
        {"refused with a technical message",
         Answer::json(R"({"success":false,"message":"Warning: mysqli_query() in /applications/x/signintemp_vadoz.php"})"),
         {"Warning: Unable to complete the request. Please try again."}, false},
        {"refused with bad UTF-8", Answer::json("{\"success\":false,\"message\":\"Name \xff taken\"}"),
         {QStringLiteral("Warning: Name \uFFFD taken")}, false},
        // Every write is answered with an object: an array says nothing of the outcome.
        {"an array is no object", Answer::json(R"([{"success":true}])"),
         {"Error: Could not find out whether it was saved. Look before sending it again."}, false},
        // An answer that cannot be read: as lost.
        {"not JSON", Answer::json("<html>oops</html>"),
         {"Error: Could not find out whether it was saved. Look before sending it again."}, false},
        {"server error", Answer::json(R"({"success":true})", 500), {"Error: Server Error! Please try again later."}, false},
        // A lost answer may have stored it: no read shows a registration, so the form says it cannot tell.
        {"time-out", timeout, {"Error: Could not find out whether it was saved. Look before sending it again."}, false},
        {"connection closed", Answer::closed(),
         {"Error: Could not find out whether it was saved. Look before sending it again."}, false},
        {"other failure", Answer{}, {"Error: Something went wrong. Please try again.",
                                     "Error: An error occurred. Please check your internet connection."}, false, true},
    };
    // A new harness for each row, so the notice history starts empty and a registration left in
    // doubt by one row cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.server.on(kRegisterPath, c.answer);
        // A short limit only for the answer held back past it.
        if (c.answer.held) h.state()->requestLimit = testsupport::kSilenceLimit;
        // Has to come after the harness, whose constructor points the program at the scripted
        // server. With no scheme in the address the request fails before reaching any server, so
        // the outcome is not in doubt and the texts differ from those of a lost answer.
        if (c.useBadAddress) testsupport::useServer(QStringLiteral("no-scheme-here"));
        h.fillOwner();
        h.submitAndSettle();
        h.server.release(kRegisterPath);  // the late answer comes after the limit
        EXPECT_EQ(h.noticesAfterSettling(), c.notices);
        EXPECT_EQ(h.state()->offline(), c.offline);
        EXPECT_EQ(h.submit()->isEnabled(), !c.offline);
        EXPECT_EQ(h.field("FullName")->text(), QStringLiteral("Asha"));
        EXPECT_EQ(h.field("LaundryName")->text(), QStringLiteral("Sparkle"));
        EXPECT_TRUE(h.form->findChild<QCheckBox*>(QStringLiteral("TermsCheck"))->isChecked());
    }
}

// Sent again after a lost answer, the same registration is refused as a login name taken: the first
// send may have taken it, or another copy of the program may have, and nothing tells which. The screen
// says so and keeps the form, never "Congratulations!". The refusal of another name stays one.
TEST(RegistrationAnswers, ANameTakenAfterALostAnswerIsNeverClaimedAsTheRegistrationsOwn) {
    const QString unknown = QStringLiteral("Error: Could not find out whether it was saved. Look before sending it again.");
    const QString taken = QStringLiteral("This login name is already taken. Please choose another.");
    // The two rows differ in the login name of the second send. "asha1" is the name already sent,
    // so its refusal could be caused by the first send. "asha2" was not sent before, so the
    // server's own text is shown unchanged. The form is kept in both.
    struct Case {
        const char* name;
        QString secondLogin;
        QString shown;
        bool cleared;
    } const cases[] = {
        {"the same name", QStringLiteral("asha1"),
         QStringLiteral("Warning: ") + app::UserRegistrationFormState::kTakenUnclearText, false},
        {"another name", QStringLiteral("asha2"), QStringLiteral("Warning: ") + taken, false},
    };
    // Sent again once the first can no longer land (its time is past at once here).
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        // The queued answer is used up first and the standing one below serves what follows: the
        // first send loses its answer, the second is refused.
        h.server.queue(kRegisterPath, Answer::closed());
        h.server.on(kRegisterPath, Answer::json(R"({"success":false,"message":")" + taken.toUtf8() + R"("})"));
        h.fillOwner();
        h.submitAndSettle();
        ASSERT_EQ(h.noticesAfterSettling(), QStringList{unknown});
        h.state()->setText(Input::LoginName, c.secondLogin);
        h.submitAndSettle();
        // Both notices are expected because the history still holds the one from the first send.
        EXPECT_EQ(h.noticesAfterSettling(), (QStringList{unknown, c.shown}));
        EXPECT_EQ(h.server.count(kRegisterPath), 2);
        EXPECT_EQ(h.field("FullName")->text().isEmpty(), c.cleared);
    }
}

// The fields are checked before the terms: on the empty form both are wrong, yet only the notice
// about the fields appears. The terms are reported once the fields are in order, and neither case
// sends a request.
TEST(RegistrationAnswers, ValidationAndTermsStopTheSubmissionWithTheirTexts) {
    Harness h;
    // Called directly because the Submit button is disabled on an empty form, so a click would not
    // get as far as the validation.
    testsupport::run(h.state()->_submitForm());
    EXPECT_EQ(h.noticesAfterSettling(), QStringList{QStringLiteral("Help: Please fill in all required fields")});
    auto error = [&](const char* name) { return h.form->findChild<QLabel*>(QLatin1String(name))->text(); };
    EXPECT_EQ(error("FullNameError"), QStringLiteral("Full Name * is required"));
    EXPECT_EQ(error("PinCodeError"), QStringLiteral("PIN Code * is required"));
    EXPECT_EQ(error("LaundryNameError"), QStringLiteral("Laundry Name is required"));
    EXPECT_EQ(h.tile("UserTypeTile")->errorText(), QStringLiteral("User Type is required"));
    // Gender starts as Male and so cannot be missing.
    EXPECT_TRUE(h.tile("GenderTile")->errorText().isEmpty());

    h.fillOwner();
    EXPECT_TRUE(error("FullNameError").isEmpty());
    h.state()->setTermsAccepted(false);
    testsupport::run(h.state()->_submitForm());
    // The last entry only, since the notice from the first call is still in the history.
    EXPECT_EQ(h.noticesAfterSettling().last(), QStringLiteral("Warning: Please agree to the Terms & Conditions"));
    EXPECT_EQ(h.server.count(kRegisterPath), 0);
}

// ---- branch-code check ---------------------------------------------------------------

TEST(RegistrationBranchCheck, EachOutcomeFillsOrEmptiesTheLaundryNameAndExplainsItself) {
    // One row is one answer to the check. The dialog text decides which way a row goes: empty
    // means the check passes and focus moves on, otherwise the dialog must show that text and
    // focus must return to the code.
    struct Case {
        const char* name;
        Answer answer;
        QString laundry;        // after the check
        QString dialog;         // empty: the check passes
        QStringList notices;
    };
    // A code passes only if both success and exists are true as JSON values. The shop name is not
    // needed for that: a blank one still passes the check but leaves the laundry name empty, which
    // keeps Submit disabled. Only the rows that got no answer at all raise a notice besides the
    // dialog.
    const Case cases[] = {
        {"passes", Answer::json(R"({"success":true,"exists":true,"shop_name":"  Sparkle  "})"), "Sparkle", "", {}},
        {"passes with a blank name", Answer::json(R"({"success":true,"exists":true,"shop_name":"   "})"), "", "", {}},
        {"unknown code", Answer::json(R"({"success":true,"exists":false})"), "", "Notice: Branch code not found.", {}},
        {"unknown with message", Answer::json(R"({"success":false,"exists":false,"message":"No such shop"})"), "",
         "Notice: No such shop", {}},
        {"true as text", Answer::json(R"({"success":"true","exists":true,"shop_name":"X"})"), "",
         "Notice: Branch code not found.", {}},
        {"technical message", Answer::json(R"({"success":false,"message":"SQL exception at line 3"})"), "",
         "Notice: Unable to complete the request. Please try again.", {}},
        {"not JSON", Answer::json("oops"), "", "Notice: Invalid server response.", {}},
        {"server error", Answer::json(R"({"success":true,"exists":true})", 503), "",
         "Notice: Server error while checking Branch Code.", {}},
        {"time-out", late(), "", "Notice: Request timed out while checking Branch Code.",
         {"Error: Request timed out. Please try again."}},
        {"connection closed, the network up", Answer::closed(), "", "Notice: Error checking Branch Code. Please try again.",
         {"Error: Could not reach the server. Please try again."}},
        {"connection closed, the network down", Answer::offline(), "",
         "Notice: Error checking Branch Code. Please try again.", {kOffline}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.server.on(kCheckPath, c.answer);
        // A short limit only for the answer held back past it.
        if (c.answer.held) h.state()->requestLimit = testsupport::kSilenceLimit;
        // Fills the other required inputs first, so that whether Submit is enabled at the end
        // depends on the check alone.
        h.fillOwner();
        h.becomeEmployee();
        QTest::keyClicks(h.field("BranchCode"), QStringLiteral("77"));
        // Put in after the code, because typing a code empties the laundry name. The check has to
        // replace this text with the server's name or with nothing, whichever way it ends.
        h.state()->setText(Input::LaundryName, QStringLiteral("stale"));
        testsupport::keyClick(h.field("BranchCode"), Qt::Key_Return);
        if (c.dialog.isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field("Phone"); }, 3000ms));
            EXPECT_FALSE(h.state()->branchError().has_value());
        } else {
            auto* d = h.waitForDialog<app::MessageDialog>();
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(h.state()->checking());  // the check answers once the dialog is closed
            EXPECT_EQ(h.closeMessage(), c.dialog);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->checking(); }));
            EXPECT_EQ(h.focused(), h.field("BranchCode"));
            // mid(8) cuts off "Notice: ", which is eight characters long, so "Notice: No such
            // shop" leaves "No such shop". The error kept for the field is the same text the
            // dialog showed.
            EXPECT_EQ(h.state()->branchError().value_or(QString()), c.dialog.mid(8));
        }
        h.server.release(kCheckPath);  // the late answer comes after the limit
        EXPECT_EQ(h.field("LaundryName")->text(), c.laundry);
        EXPECT_TRUE(h.field("LaundryName")->isReadOnly());
        EXPECT_EQ(h.submit()->isEnabled(), !c.laundry.isEmpty());
        EXPECT_EQ(h.noticesAfterSettling(), c.notices);
        // One check was sent (Qt's HTTP layer itself resends once over a dropped connection).
        if (!c.answer.close) EXPECT_EQ(h.server.count(kCheckPath), 1);
    }
}

TEST(RegistrationBranchCheck, LeavingTheFieldChecksEachCodeOnceWhileCheckAndEnterAlwaysAsk) {
    Harness h;
    h.server.on(kCheckPath, Answer::json(R"({"success":true,"exists":true,"shop_name":"Sparkle"})"));
    h.becomeEmployee();
    QLineEdit* code = h.field("BranchCode");
    // The field keeps digits only, at most 19 of them.
    QTest::keyClicks(code, QStringLiteral("12ab34"));
    EXPECT_EQ(code->text(), QStringLiteral("1234"));
    // Moves out of the field with Tab. If no check starts, the wait ends at once, so the short
    // pump after it gives an unwanted request time to reach the server before the count is read.
    auto leave = [&] {
        code->setFocus();
        testsupport::keyClick(code, Qt::Key_Tab);
        testsupport::waitUntil([&] { return !h.state()->checking(); });
        testsupport::pump(20);
    };
    leave();
    EXPECT_EQ(h.server.count(kCheckPath), 1);
    // "1234" has just been checked and was not edited, so leaving the field again sends nothing.
    // The Check button and Enter below ask again for the same code, taking the count to 2 and then
    // 3.
    leave();
    EXPECT_EQ(h.server.count(kCheckPath), 1);
    testsupport::mouseClick(h.form->findChild<QToolButton*>(QStringLiteral("CheckBranchButton")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kCheckPath) == 2 && !h.state()->checking(); }));
    code->setFocus();
    testsupport::keyClick(code, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kCheckPath) == 3 && !h.state()->checking(); }));
    // Typing forgets the checked code and the laundry name it brought.
    EXPECT_EQ(h.field("LaundryName")->text(), QStringLiteral("Sparkle"));
    code->setFocus();
    // Four digits are already there, so only 15 of the 30 nines fit within the limit of 19. That
    // is the code the last request must carry.
    QTest::keyClicks(code, QString(30, QLatin1Char('9')));
    EXPECT_EQ(code->text().size(), 19);
    EXPECT_TRUE(h.field("LaundryName")->text().isEmpty());
    leave();
    EXPECT_EQ(h.server.count(kCheckPath), 4);
    EXPECT_EQ(h.server.requestsTo(kCheckPath).last().body, QByteArray("branch_code=1234999999999999999"));
}

// The code is changed from 12 to 123 while the answer for 12 is on its way. Taking that answer
// would put a shop's name beside a code that was not checked, so neither the name nor an error may
// be set.
TEST(RegistrationBranchCheck, AnAnswerForACodeEditedMeanwhileChangesNothing) {
    Harness h;
    Answer slow = Answer::json(R"({"success":true,"exists":true,"shop_name":"Sparkle"})");
    // Long enough for the extra digit to be typed while the check is still running; the ASSERT
    // below makes sure that it is.
    slow.delayMs = 250;
    h.server.on(kCheckPath, slow);
    h.becomeEmployee();
    QTest::keyClicks(h.field("BranchCode"), QStringLiteral("12"));
    testsupport::keyClick(h.field("BranchCode"), Qt::Key_Return);
    ASSERT_TRUE(h.state()->checking());
    QTest::keyClicks(h.field("BranchCode"), QStringLiteral("3"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->checking(); }));
    EXPECT_TRUE(h.field("LaundryName")->text().isEmpty());
    EXPECT_FALSE(h.state()->branchError().has_value());
    EXPECT_EQ(h.field("BranchCode")->text(), QStringLiteral("123"));
    EXPECT_EQ(h.focused(), h.field("BranchCode"));  // a check that did not pass does not move on
}

// The code passes when it is entered and fails when the submission checks it again, as if the shop
// had closed in between. The second answer decides: no registration goes out.
TEST(RegistrationBranchCheck, AFailedCheckAtSubmissionSendsNothing) {
    Harness h;
    h.server.queue(kCheckPath, Answer::json(R"({"success":true,"exists":true,"shop_name":"Sparkle"})"));
    h.server.on(kCheckPath, Answer::json(R"({"success":true,"exists":false,"message":"Shop closed"})"));
    h.fillOwner();
    h.becomeEmployee();
    QTest::keyClicks(h.field("BranchCode"), QStringLiteral("5"));
    testsupport::keyClick(h.field("BranchCode"), Qt::Key_Return);
    // Submit becoming enabled is the sign that the first check passed and used up the queued
    // answer, so the next check gets the standing refusal.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.submit()->isEnabled(); }));
    testsupport::mouseClick(h.submit(), Qt::LeftButton);
    EXPECT_TRUE(app::BusyAction::isBusy(h.submit()));  // one submission at a time: presses do nothing
    EXPECT_EQ(h.closeMessage(), QStringLiteral("Notice: Shop closed"));
    // A check made by a submission gives its reason twice, in the dialog and again as a warning.
    // The same refusal for a code entered in the field shows the dialog only.
    EXPECT_EQ(h.noticesAfterSettling(), QStringList{QStringLiteral("Warning: Shop closed")});
    EXPECT_EQ(h.server.count(kCheckPath), 2);
    EXPECT_EQ(h.server.count(kRegisterPath), 0);
    EXPECT_FALSE(h.submit()->isEnabled());  // until the code is edited or passes
}

// ---- offline -----------------------------------------------------------------------

TEST(RegistrationOffline, LeftOnAnyServerAnswerAndWhenTheNetworkReturns) {
    // Goes through two offline spells, one begun by a registration and ended by the network coming
    // back, the other begun by failed checks and ended by an answer from the server.
    Harness h;
    h.server.on(kCheckPath, Answer::offline());
    h.fillOwner();
    // Nothing listens there and the network is down: the connection is refused, the registration never left.
    testsupport::useServer(QStringLiteral("http://127.0.0.1:1"));
    FakePlugins::instance().connectivity = {QStringLiteral("none")};
    h.submitAndSettle();
    // Back to the scripted server now that the registration has settled, so the checks further
    // down get their scripted answers.
    testsupport::useServer(h.server.baseUrl());
    auto* banner = h.form->findChild<QFrame*>(QStringLiteral("OfflineBanner"));
    ASSERT_TRUE(h.state()->offline());
    // The banner opens and closes through its maximum height, 44 when open and 0 when closed. Both
    // ends are waited for because the height need not be there as soon as offline() changes.
    EXPECT_TRUE(testsupport::waitUntil([&] { return banner->maximumHeight() == 44; }));
    EXPECT_FALSE(h.submit()->isEnabled());
    EXPECT_FALSE(h.hint()->isVisible());  // the required rule itself holds

    // A losing connectivity report changes nothing; a returning one ends the spell.
    FakePlugins::instance().setConnectivity({QStringLiteral("none")});
    testsupport::pump(20);
    EXPECT_TRUE(h.state()->offline());
    FakePlugins::instance().setConnectivity({QStringLiteral("wifi")});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->offline(); }));
    EXPECT_TRUE(h.submit()->isEnabled());
    EXPECT_TRUE(testsupport::waitUntil([&] { return banner->maximumHeight() == 0; }));

    // Offline again through two failed checks: the offline notice shows once.
    h.becomeEmployee();
    QTest::keyClicks(h.field("BranchCode"), QStringLiteral("8"));
    // Enter asks again even for an unchanged code, so the second round is a real second failure
    // within the same spell. Each round waits until checking() is false, which happens only after
    // its dialog has been closed.
    for (int i = 0; i < 2; ++i) {
        testsupport::keyClick(h.field("BranchCode"), Qt::Key_Return);
        EXPECT_EQ(h.closeMessage(), QStringLiteral("Notice: Error checking Branch Code. Please try again."));
        testsupport::waitUntil([&] { return !h.state()->checking(); });
    }
    EXPECT_TRUE(h.state()->offline());
    EXPECT_EQ(h.noticesAfterSettling().count(kOffline), 2);  // one from the registration, one from this spell

    // Any answer of the branch check ends the offline state too.
    h.server.on(kCheckPath, Answer::json(R"({"success":true,"exists":true,"shop_name":"Sparkle"})"));
    // The same code now passes, which ends the spell and also brings the laundry name that Submit
    // needs for an employee.
    testsupport::keyClick(h.field("BranchCode"), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !h.state()->offline() && !h.state()->checking(); }));
    EXPECT_TRUE(h.submit()->isEnabled());
}

// ---- enabling and keyboard ---------------------------------------------------------

TEST(RegistrationForm, SubmitAndRequiredHintFollowTheRequiredInputs) {
    // Built without the harness, which returns only when the form is ready; here the form has to
    // be seen before that, while Submit and the hint are still hidden. It is the frame's first
    // screen and not pushed on top of another.
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    app::MyApp frame([] { return new UserRegistrationForm; });
    frame.show();
    auto* form = frame.navigator()->topAs<UserRegistrationForm>();
    auto* hint = form->findChild<QLabel*>(QStringLiteral("RequiredHint"));
    auto* submit = form->findChild<QAbstractButton*>(QStringLiteral("SubmitButton"));
    EXPECT_FALSE(hint->isVisible());  // neither exists before the form is ready
    EXPECT_FALSE(submit->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return submit->isVisible(); }));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), kHint);
    EXPECT_FALSE(submit->isEnabled());

    auto* s = form->state();
    s->setText(Input::FullName, QStringLiteral("Asha"));
    s->setText(Input::LoginName, QStringLiteral("asha1"));
    s->chooseUserType(QStringLiteral("Owner"));
    s->setText(Input::LaundryName, QStringLiteral("Sparkle"));
    // Short and badly formed values on purpose, such as "98" for the phone and "5" for the PIN
    // code. The button asks only that each required input is not blank and does not judge its
    // format.
    s->setText(Input::Phone, QStringLiteral("98"));
    s->setText(Input::EmailId, QStringLiteral("not-an-address"));
    s->setText(Input::AreaName, QStringLiteral("MG Road"));
    s->setText(Input::PinCode, QStringLiteral("5"));
    s->setText(Input::ReferenceUserId, QStringLiteral("1"));
    EXPECT_FALSE(submit->isEnabled());  // terms not accepted
    s->setTermsAccepted(true);
    EXPECT_TRUE(submit->isEnabled());   // no state or city needed, no address format
    EXPECT_FALSE(hint->isVisible());
    // Spaces alone count as empty, so the button and the hint switch back together.
    s->setText(Input::AreaName, QStringLiteral("   "));
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_TRUE(hint->isVisible());
    s->setText(Input::AreaName, QStringLiteral("MG Road"));
    // The other inputs are still filled, so it is the missing branch code and check that disable
    // Submit. Going back to Owner makes the laundry name editable again.
    s->chooseUserType(QStringLiteral("Employee"));  // needs a branch code and a checked laundry name
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_TRUE(form->findChild<QLineEdit*>(QStringLiteral("LaundryName"))->isReadOnly());
    s->chooseUserType(QStringLiteral("Owner"));
    EXPECT_FALSE(form->findChild<QLineEdit*>(QStringLiteral("LaundryName"))->isReadOnly());
    EXPECT_FALSE(form->findChild<QLineEdit*>(QStringLiteral("BranchCode"))->isVisible());
}

// Fills the form with the keyboard alone. Each step checks where the focus is before typing, so an
// Enter that moved to the wrong place fails at the next field, under that field's name.
TEST(RegistrationForm, EnterWalksTheFormAndSubmitsOnceWithTheMainEnterKey) {
    Harness h;
    Answer slow = Answer::json(R"({"success":true})");
    // Keeps the first submission unfinished while the repeated presses at the end arrive. With an
    // instant answer those presses might come after it and prove nothing.
    slow.delayMs = 200;
    h.server.on(kRegisterPath, slow);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field("FullName"); }));
    auto typeAndEnter = [&](const char* name, const QString& text) {
        EXPECT_EQ(h.focused(), h.field(name)) << name;
        QTest::keyClicks(h.field(name), text);
        testsupport::keyClick(h.field(name), Qt::Key_Return);
    };
    typeAndEnter("FullName", QStringLiteral("Asha"));
    typeAndEnter("LoginName", QStringLiteral("asha1"));
    ASSERT_EQ(h.focused(), h.tile("UserTypeTile"));
    testsupport::keyClick(h.tile("UserTypeTile"), Qt::Key_Return);
    h.chooseInSheet(QStringLiteral("Owner"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.focused() == h.field("LaundryName"); }));
    typeAndEnter("LaundryName", QStringLiteral("Sparkle"));
    // The phone field drops the letter as it is typed.
    typeAndEnter("Phone", QStringLiteral("98x76"));
    EXPECT_EQ(h.field("Phone")->text(), QStringLiteral("9876"));
    typeAndEnter("EmailId", QStringLiteral("a@b.in"));
    ASSERT_EQ(h.focused(), h.tile("GenderTile"));
    testsupport::keyClick(h.tile("GenderTile"), Qt::Key_Return);
    h.chooseInSheet(QStringLiteral("Female"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return h.tile("GenderTile")->shownText() == QLatin1String("Female"); }));
    // Tab is used from here because Enter on a tile opens its list. State and city are passed over
    // empty, as they are not required.
    testsupport::keyClick(h.tile("GenderTile"), Qt::Key_Tab);
    EXPECT_EQ(h.focused(), h.tile("StateTile"));
    testsupport::keyClick(h.tile("StateTile"), Qt::Key_Tab);
    testsupport::keyClick(h.tile("CityTile"), Qt::Key_Tab);
    typeAndEnter("AreaName", QStringLiteral("MG Road"));
    // Thirteen digits typed, ten kept: the PIN code field stops at its limit.
    typeAndEnter("PinCode", QStringLiteral("5600011234567"));
    EXPECT_EQ(h.field("PinCode")->text(), QStringLiteral("5600011234"));
    typeAndEnter("ReferenceUserId", QStringLiteral("1001"));
    auto* terms = h.form->findChild<QCheckBox*>(QStringLiteral("TermsCheck"));
    ASSERT_EQ(h.focused(), terms);
    // Return ticks the box but leaves the focus on it, so Tab is needed to reach Submit.
    testsupport::keyClick(terms, Qt::Key_Return);
    EXPECT_TRUE(terms->isChecked());
    testsupport::keyClick(terms, Qt::Key_Tab);
    ASSERT_EQ(h.focused(), h.submit());
    testsupport::keyClick(h.submit(), Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter does not submit
    // Gives an unwanted request time to arrive; without it the count of zero would prove little.
    testsupport::pump(30);
    EXPECT_EQ(h.server.count(kRegisterPath), 0);
    testsupport::keyClick(h.submit(), Qt::Key_Return);
    testsupport::keyClick(h.submit(), Qt::Key_Return);
    testsupport::mouseClick(h.submit(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kRegisterPath) == 1 && !h.state()->submitting(); }));
    // Waits a little longer after the first submission has ended, in case one of the extra presses
    // was only put off and sends a second registration.
    testsupport::pump(50);
    EXPECT_EQ(h.server.count(kRegisterPath), 1);
    EXPECT_EQ(ScriptedServer::formFields(h.server.requests().last().body).value(7).second, QStringLiteral("Female"));
}

TEST(RegistrationForm, StateAndCityPickersWorkWithTheKeyboard) {
    Harness h;
    // The lists are set by the test so that the entries are known. Their order is that of the JSON
    // text, not alphabetical, which the check of the shown entries relies on, and Lakshadweep has
    // no cities.
    h.state()->setStateCities(*app::parseStateCities(
        R"({"Kerala": ["Kochi", "Kozhikode"], "Karnataka": ["Bengaluru", "Mysuru", "Hubli"], "Lakshadweep": []})"));
    // No city before a state.
    h.tile("CityTile")->setFocus();
    testsupport::keyClick(h.tile("CityTile"), Qt::Key_Return);
    EXPECT_EQ(h.noticesAfterSettling(), QStringList{QStringLiteral("Help: Please select State first")});

    testsupport::keyClick(h.tile("StateTile"), Qt::Key_Return);
    auto* d = h.waitForDialog<app::SearchableListDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Select State"));
    EXPECT_EQ(d->shownEntries(), (QStringList{"Kerala", "Karnataka", "Lakshadweep"}));
    // The search ignores case and the space in front. Only Karnataka contains "kar", so Return in
    // the search field chooses it.
    QTest::keyClicks(d->searchField(), QStringLiteral(" KAR"));
    testsupport::keyClick(d->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->state().has_value(); }));
    EXPECT_EQ(h.tile("StateTile")->shownText(), QStringLiteral("Karnataka"));
    h.activate();

    h.tile("CityTile")->setFocus();
    testsupport::keyClick(h.tile("CityTile"), Qt::Key_Return);
    d = h.waitForDialog<app::SearchableListDialog>();
    ASSERT_NE(d, nullptr);
    // The list starts on its first entry, Bengaluru, so one Down reaches Mysuru. The focus can
    // stay in the search field throughout.
    testsupport::keyClick(d->searchField(), Qt::Key_Down);
    testsupport::keyClick(d->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.state()->city() == QStringLiteral("Mysuru"); }));
    EXPECT_EQ(h.tile("CityTile")->shownText(), QStringLiteral("Mysuru"));
    h.activate();

    // A state without cities: the city list is empty and nothing changes.
    h.state()->chooseState(QStringLiteral("Lakshadweep"));
    // Mysuru belonged to the state chosen before, so changing the state puts the city back to
    // none.
    EXPECT_EQ(h.tile("CityTile")->shownText(), QStringLiteral("Select City"));
    h.tile("CityTile")->setFocus();
    testsupport::keyClick(h.tile("CityTile"), Qt::Key_Return);
    EXPECT_EQ(h.closeMessage(), QStringLiteral("No options available: Please try again later."));
    EXPECT_FALSE(h.state()->city().has_value());

    // Without any lists the state picker has nothing to offer.
    h.state()->setStateCities({});
    h.tile("StateTile")->setFocus();
    testsupport::keyClick(h.tile("StateTile"), Qt::Key_Return);
    EXPECT_EQ(h.closeMessage(), QStringLiteral("No options available: Please try again later."));
    // A picker with nothing to offer leaves the earlier choice alone, even though that state is no
    // longer in any list.
    EXPECT_EQ(h.state()->state(), QStringLiteral("Lakshadweep"));
}

TEST(RegistrationForm, TermsLinkOpensTheWebPageAndClearButtonsEmptyFields) {
    // Set before the form is created. The value ends in a slash, and the address expected below
    // still has just one slash before the page name.
    qputenv("PELLOMAR_WEB_URL", "https://web.example/");
    Harness h;
    // The fake reports a failed launch but still records the address, so one click shows both
    // which page was asked for and that the failure stays silent.
    FakePlugins::instance().launchSucceeds = false;
    testsupport::mouseClick(h.form->findChild<QPushButton*>(QStringLiteral("ViewTermsLink")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
    EXPECT_EQ(FakePlugins::instance().launchedUrls, QStringList{QStringLiteral("https://web.example/lumo_terms.php")});
    EXPECT_TRUE(h.noticesAfterSettling().isEmpty());  // a page that cannot open is ignored

    QLineEdit* name = h.field("FullName");
    auto clearAction = [&] {
        for (QAction* a : name->actions())
            if (a->toolTip() == QLatin1String("Clear")) return a;
        // The cast gives both returns of the lambda the same type; a plain nullptr would not match
        // the QAction* above and the return type could not be deduced.
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(clearAction(), nullptr);
    QTest::keyClicks(name, QStringLiteral("   "));
    EXPECT_FALSE(clearAction()->isVisible());  // blank text has nothing to clear
    QTest::keyClicks(name, QStringLiteral("Asha"));
    EXPECT_TRUE(clearAction()->isVisible());
    // The action must empty the form's state as well as the field, since the state is what Submit
    // checks and what is sent.
    clearAction()->trigger();
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(h.state()->text(Input::FullName).isEmpty());
}

// The user leaves while the registration is on its way. Its answer then finds no form, and must
// neither crash nor show a notice on the screen below.
TEST(RegistrationForm, BackArrowReturnsToTheScreenBelowAndLateAnswersChangeNothing) {
    Harness h;
    h.server.on(kRegisterPath, late());
    h.fillOwner();
    testsupport::mouseClick(h.submit(), Qt::LeftButton);
    // Waits until the server has the request, so that the form is certainly left with a
    // registration on its way and not before it was sent.
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.server.count(kRegisterPath) == 1; }));
    testsupport::mouseClick(h.form->findChild<QToolButton*>(QStringLiteral("BackButton")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return h.form.isNull(); }));
    EXPECT_EQ(h.frame.navigator()->depth(), 1);
    h.server.release(kRegisterPath);  // the answer comes after the form has gone
    // Time for the released answer to come back and be handled; the check for no notices means
    // something only after that. notices() may still be used here because it reads the frame and
    // not the form.
    testsupport::pump(500);
    EXPECT_TRUE(h.notices().isEmpty());
}

// The text a button shows: Qt takes a single "&" as a shortcut marker and
// shows "&&" as one "&".
static QString shownButtonText(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Works through the text character by character: "View T&&C" gives "View T&C", while "View
        // T&C" gives "View TC", so a label whose "&" was not doubled fails the comparison. The
        // extra step after a pair keeps its second "&" from being read as the start of another.
        if (text.at(i) != QLatin1Char('&')) {
            out += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            out += QLatin1Char('&');
            ++i;
        }
    }
    return out;
}

TEST(RegistrationForm, ButtonsShowTheirWholeTexts) {
    Harness h;
    // The branch-code field is shown only to an employee, so its Check button is tested in that
    // state.
    h.state()->chooseUserType(QStringLiteral("Employee"));
    const struct {
        QAbstractButton* button;
        const char* shown;
    } cases[] = {
        {h.form->findChild<QCheckBox*>(QStringLiteral("TermsCheck")), "I agree with Terms & Conditions. "},
        {h.form->findChild<QPushButton*>(QStringLiteral("ViewTermsLink")), "View T&C"},
        {h.form->findChild<QToolButton*>(QStringLiteral("CheckBranchButton")), "Check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_NE(c.button, nullptr);
        EXPECT_EQ(shownButtonText(c.button->text()), QString::fromUtf8(c.shown));
        // Qt gives an empty key sequence when the text has no shortcut marker. This also catches a
        // marker that the comparison of the shown text would let through.
        EXPECT_TRUE(QKeySequence::mnemonic(c.button->text()).isEmpty());  // no letter taken as a shortcut
    }
    auto* check = h.form->findChild<QToolButton*>(QStringLiteral("CheckBranchButton"));
    // With an icon only, the word would not be drawn even though text() still returned it.
    EXPECT_NE(check->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(check->toolTip(), QStringLiteral("Check"));
    // Wide enough for its word.
    EXPECT_GE(check->sizeHint().width(), check->fontMetrics().horizontalAdvance(QStringLiteral("Check")));
}

}  // namespace TEST_FILE_SCOPE
