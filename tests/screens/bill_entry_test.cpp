/*
 * Drives the bill entry screen through its widgets against a scripted server and checks the
 * requests sent, the notices posted, the state flags and the screen that follows. The fixture
 * gives the delivery-days and client look-up paths default answers, pushes the screen and can fill
 * in a client; a test then scripts further answers before the click or key that triggers the
 * request. Several cases often share one screen, one server and one running list of notices, so
 * the tests compare counts with those taken just before the action. A wait on a condition shows
 * that something happened, while a fixed pump gives an unwanted request or notice time to appear.
 */
#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTime>

#include "press_again.h"
#include "shell/write_check.h"
#include "billing_test_support.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;
using app::NoticeKind;

namespace {

// The delivery-days and look-up paths come from the code under test, so these two follow a change
// there. The creation, header and search paths are spelt out in the tests instead, and a change to
// one of those fails here.
const QString kDays = app::BillKinds::kDeliveryDaysPath;
const QString kLookup = app::BillKinds::kClientLookupPath;
// A different number for the four kinds, so a screen that reads another kind's key shows a wrong
// date. Strings and numbers are mixed on purpose: "3" must count as 3 just as the plain 2 does.
const QByteArray kDaysBody = R"({"success":true,"data":{"washing":2,"dryclean":"3","press":"1","other":4}})";
// The row has no branch code and is still accepted as this shop's client. Its name differs from
// the one typed by ready(), so the name field shows which of the two filled it.
const QByteArray kFound = R"({"status":"success","data":[{"c_name":"Asha Rao","mobile":"9876543210"}]})";
const QString kNetworkText = QStringLiteral("No internet connection. Please check your network and try again.");

// The date so many days from today, in the form both shown on the screen and sent in the creation.
// It is worked out at the call, and months roll over: offset 3 on the 30th of a 31-day month gives
// the 2nd of the next. Offset 0 is what the screen shows when no proposal was usable.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("dd-MM-yyyy")); }

// Adds to the billing frame the default answers and the steps that most tests begin with: open()
// for an untouched screen, ready() for a form that can be sent, waitForItems() for the screen
// after a creation.
class BillEntry : public BillFrame {
protected:
    // The base set-up goes first, so that the answers and the spacing set here come on top of what
    // it prepares.
    void SetUp() override {
        BillFrame::SetUp();
        // The lost-creation tests wait through the whole write check, so its spacing is cut to 10
        // ms to keep them well inside their limits of a few seconds.
        app::WriteCheck::setSpacingForTesting(std::chrono::milliseconds(10));
        // An answer given with on() holds for repeated requests of its path until another on()
        // replaces it, and it outlives server.clear(), which resets the recorded requests. That is
        // why tests can clear between rounds and still get these defaults.
        server.on(kDays, Answer::json(kDaysBody));
        server.on(kLookup, Answer::json(kFound));
    }
    // Pushes a new screen and returns once its content is shown; the answers it asks for may still
    // be on their way. The wait uses EXPECT because a fatal ASSERT needs a function returning
    // void.
    app::BillEntryScreen* open(BillKind kind, std::optional<QString> booking = std::nullopt,
                               std::optional<QString> mobile = std::nullopt, const QString& loginType = QStringLiteral("Owner")) {
        // The first two values reappear in the requests as user_id 1001 and branch_code BR01. The
        // login type is left to the caller because the advert depends on it.
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), loginType, QStringLiteral("Owner")};
        auto* s = app::makeBillEntryScreen(kind, ctx, booking, mobile);
        nav()->push(s);
        EXPECT_TRUE(testsupport::waitUntil([&] { return s->state()->showContent; }));
        return s;
    }
    // Fills a valid client and waits for the delivery-days answer.
    app::BillEntryScreen* ready(BillKind kind) {
        // Sets the texts directly and never presses OK, so no look-up runs: the client does not
        // count as found and the name stays editable.
        auto* s = open(kind);
        s->mobileField()->setText(QStringLiteral("9876543210"));
        s->nameField()->setText(QStringLiteral("Ravi Kumar"));
        // This shows only that the request reached the server. The short pump after it lets the
        // answer come back and the date be set, so that it does not land in the middle of a test's
        // own steps.
        EXPECT_TRUE(waitForRequests(kDays));
        testsupport::pump(30);
        return s;
    }
    // Returns null when no items screen came in time, having already recorded the failure, so a
    // caller that goes on to use the result has to assert it first.
    app::BillItemsScreen* waitForItems() {
        EXPECT_TRUE(testsupport::waitUntil([&] { return top<app::BillItemsScreen>() != nullptr; }));
        return top<app::BillItemsScreen>();
    }
};

}  // namespace

// Eight rounds: four kinds, both from the plain page and from a booking. The two ways differ in
// where the client comes from, a typed name against one looked up, and in the booking fields that
// are sent.
TEST_F(BillEntry, EachKindPostsToItsOwnEndpointsFromThePageAndFromABooking) {
    const struct {
        BillKind kind;
        const char* createPath;
        const char* billType;
        // The value kDaysBody holds for the kind, for example 3 for dry clean. It sets the date on
        // the screen, the one sent and the one passed on to the items screen.
        int days;
        // Compared with the run-time class name, since finding a BillItemsScreen on top would also
        // succeed for the items screen of another kind.
        const char* itemsClass;
    } kinds[] = {
        {BillKind::DryClean, "/applications/varorivova/billing/dryclean/create_bill.php", "Dry Clean", 3,
         "app::DryCleanBillingDetailScreen"},
        {BillKind::Press, "/applications/varorivova/billing/press/create_bill.php", "Press", 1,
         "app::PressBillingDetailScreen"},
        {BillKind::Washing, "/applications/varorivova/billing/washing/create_bill.php", "Washing", 2,
         "app::WashingBillingDetailScreen"},
        {BillKind::Other, "/applications/varorivova/billing/other/create_bill.php", "Other", 4,
         "app::OtherBillingDetailScreen"},
    };
    // Anchored at both ends, so the field must be a plain time with seconds and nothing around it.
    // Only its form is checked, as the exact second of the click is not known to the test.
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    for (const auto& k : kinds) {
        for (const bool fromBooking : {false, true}) {
            SCOPED_TRACE(std::string(k.billType) + (fromBooking ? " booking" : " page"));
            server.clear();
            // The capital S and the bare numbers are deliberate: the status is accepted in this
            // spelling too, and 5 and 77 must reach the route as the strings "5" and "77".
            server.on(k.createPath, Answer::json(R"({"status":"Success","bill_no":5,"bill_id":77})"));
            app::BillEntryScreen* s = nullptr;
            if (fromBooking) {
                // The booking's number arrives with spaces and a country code. Its digits are
                // 919876543210, and the last ten, 9876543210, are what the field shows and the
                // look-up sends.
                s = open(k.kind, QStringLiteral("BK-12"), QStringLiteral(" +91 98765 43210 "));
                // The booking's client is looked up at once and the focus waits on Start Billing.
                ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->clientFound; }));
                EXPECT_EQ(s->mobileField()->text(), QStringLiteral("9876543210"));
                // OK has not been pressed here, so this request can only come from opening the
                // screen with a booking number and a mobile number.
                EXPECT_EQ(lastFields(kLookup),
                          (QList<QPair<QString, QString>>{{"mobile_no", "9876543210"}, {"branch_code", "BR01"}}));
                ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));
            } else {
                // Without a booking the number is typed key by key, formatting included. Only the
                // later check of whatsapp_no shows that it is sent as ten digits.
                s = open(k.kind);
                s->mobileField()->setFocus();
                QTest::keyClicks(s->mobileField(), QStringLiteral("+91 98765-43210"));
                s->nameField()->setText(QStringLiteral("Ravi Kumar"));
            }
            // The proposal has to be in before the click. Until then the screen shows today, and
            // the creation would carry that date instead of the one expected below.
            ASSERT_TRUE(testsupport::waitUntil([&] { return s->deliveryDateValue()->text() == day(k.days); }));
            EXPECT_EQ(lastFields(kDays), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}}));
            testsupport::mouseClick(s->startBillingButton(), Qt::LeftButton);
            app::BillItemsScreen* items = waitForItems();
            ASSERT_TRUE(items);

            const auto f = lastFields(k.createPath);
            // Compared as an ordered list, so a missing, an extra or a misplaced field fails,
            // which checks of single values would not notice.
            QStringList expected{"bill_type", "client_name", "whatsapp_no", "user_id", "branch_code",
                                 "bill_date", "bill_time",   "deliv_date"};
            // From the plain page these three are left out altogether, not sent with empty values.
            if (fromBooking) expected << "booking_no" << "from_booking" << "client_mobile";
            EXPECT_EQ(names(f), expected);
            EXPECT_EQ(field(f, "bill_type"), QString::fromUtf8(k.billType));
            // From the booking nobody typed a name, so it must be the one the look-up returned. On
            // the page no look-up ran and the typed name is sent.
            EXPECT_EQ(field(f, "client_name"), fromBooking ? QStringLiteral("Asha Rao") : QStringLiteral("Ravi Kumar"));
            EXPECT_EQ(field(f, "whatsapp_no"), QStringLiteral("9876543210"));
            EXPECT_EQ(field(f, "user_id"), QStringLiteral("1001"));
            EXPECT_EQ(field(f, "branch_code"), QStringLiteral("BR01"));
            EXPECT_EQ(field(f, "bill_date"), day(0));
            EXPECT_TRUE(clock.match(field(f, "bill_time")).hasMatch()) << field(f, "bill_time").toStdString();
            EXPECT_EQ(field(f, "deliv_date"), day(k.days));
            if (fromBooking) {
                EXPECT_EQ(field(f, "booking_no"), QStringLiteral("BK-12"));
                EXPECT_EQ(field(f, "from_booking"), QStringLiteral("1"));
                EXPECT_EQ(field(f, "client_mobile"), QStringLiteral("9876543210"));
            }
            // The items screen of the same kind replaced the entry screen.
            EXPECT_STREQ(items->metaObject()->className(), k.itemsClass);
            // The route is what the items screen works from. It combines the ids of the answer
            // with the dates and the number of the form, and its booking number stays unset, not
            // empty, without a booking.
            const app::BillRoute& r = items->state()->route();
            EXPECT_EQ(r.billId, QStringLiteral("77"));
            EXPECT_EQ(r.billNo, QStringLiteral("5"));
            EXPECT_EQ(r.bdate, day(0));
            EXPECT_EQ(r.delidate, day(k.days));
            EXPECT_EQ(r.whatsappNo, QStringLiteral("9876543210"));
            EXPECT_EQ(r.bookingNo, fromBooking ? std::optional<QString>(QStringLiteral("BK-12")) : std::nullopt);
            EXPECT_EQ(nav()->depth(), 2);  // the dashboard, then the items screen
            // Back to the dashboard, so that the next round starts from the same stack and its
            // depth is again 2.
            nav()->pop();
        }
    }
}

// Shows which answers count as a proposal. The status must be 200, success must be told by either
// "success":true or "status":"success", and the kind's value must be a whole number. Otherwise the
// date stays today, mostly without a word; only a list in place of the data object is reported. A
// null data is silent.
TEST_F(BillEntry, DeliveryDateProposal) {
    const struct {
        const char* body;
        int status;
        BillKind kind;
        // Days from today, with 0 for a proposal that was not used: the text "3.0" counts as 3,
        // while 2.5 is not rounded and leaves 0. A negative value is taken as it is, so "-1" gives
        // yesterday.
        int days;
        const char* notice;  // empty: none
    } cases[] = {
        {R"({"success":true,"data":{"dryclean":"3"}})", 200, BillKind::DryClean, 3, ""},
        {R"({"success":true,"data":{"dryclean":"3"}})", 200, BillKind::Washing, 0, ""},
        {R"({"status":"success","data":{"press":1}})", 200, BillKind::Press, 1, ""},
        {R"({"success":true,"data":{"dryclean":"3.0"}})", 200, BillKind::DryClean, 3, ""},
        {R"({"success":true,"data":{"dryclean":2.5}})", 200, BillKind::DryClean, 0, ""},
        {R"({"success":true,"data":{"other":"-1"}})", 200, BillKind::Other, -1, ""},
        {R"({"success":true,"data":{"dryclean":"3"}})", 500, BillKind::DryClean, 0, ""},
        {R"({"success":false,"data":{"dryclean":"3"}})", 200, BillKind::DryClean, 0, ""},
        {R"({"success":true,"data":null})", 200, BillKind::DryClean, 0, ""},
        {R"(not json)", 200, BillKind::DryClean, 0, ""},
        {R"({"success":true,"data":[3]})", 200, BillKind::DryClean, 0, "Something went wrong. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.clear();
        const int before = noticeCount();
        // A queued answer is used up by one request and goes before the fixture's standing one, so
        // it has to be in place before open() pushes the screen that asks for it.
        server.queue(kDays, Answer::json(c.body, c.status));
        auto* s = open(c.kind);
        ASSERT_TRUE(waitForRequests(kDays));
        // Time for the answer to be handled. Many cases expect no notice and an unchanged date,
        // and for these there is no condition to wait on.
        testsupport::pump(60);
        EXPECT_EQ(s->deliveryDateValue()->text(), day(c.days));
        if (*c.notice) {
            // Fatal, because without a new notice the checks below would read one left by an
            // earlier case.
            ASSERT_EQ(noticeCount(), before + 1);
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
            EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
        } else {
            EXPECT_EQ(noticeCount(), before);
        }
        // A server error or an unreadable body is still an answer, so none of these cases may put
        // the screen offline.
        EXPECT_FALSE(s->state()->isOffline());
        nav()->pop();
    }
}

// The user's choice wins over a proposal that arrives later. The answer is delayed so that the
// date is picked while the request is still running, and the test then waits until the answer must
// have been handled.
TEST_F(BillEntry, APickedDeliveryDateOutlivesTheProposal) {
    Answer slow = Answer::json(kDaysBody);
    // Long enough to open the picker and choose a date first; the pump of 500 ms further down is
    // longer than this delay on purpose.
    slow.delayMs = 400;
    server.on(kDays, slow);
    auto* s = open(BillKind::DryClean);
    testsupport::mouseClick(s->deliveryTile(), Qt::LeftButton);
    auto* picker = app::ModalOverlay::openIn(s);
    ASSERT_TRUE(picker);
    auto* calendar = picker->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    // The earliest date is today, even though a proposal from the server may lie before it, as the
    // "-1" case of the proposal test shows.
    EXPECT_EQ(calendar->minimumDate(), QDate::currentDate());
    EXPECT_EQ(calendar->maximumDate(), QDate(2101, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());  // the proposal has not arrived yet
    calendar->setSelectedDate(QDate::currentDate().addDays(-2));  // days before today cannot be chosen
    EXPECT_GE(calendar->selectedDate(), QDate::currentDate());
    calendar->setSelectedDate(QDate::currentDate().addDays(10));
    testsupport::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("DatePickerOk")), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->deliveryDateValue()->text() == day(10); }));
    ASSERT_TRUE(waitForRequests(kDays));
    // By now the answer with its 3 days has come in, so a screen that let it overwrite the choice
    // would show day(3) instead of day(10).
    testsupport::pump(500);
    EXPECT_EQ(s->deliveryDateValue()->text(), day(10));

    // A dismissed picker changes nothing.
    testsupport::mouseClick(s->deliveryTile(), Qt::LeftButton);
    picker = app::ModalOverlay::openIn(s);
    ASSERT_TRUE(picker);
    // The key goes to the calendar inside the overlay, so Escape has to close the picker even when
    // that child receives it.
    testsupport::keyClick(picker->findChild<QCalendarWidget*>(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(s) == nullptr; }));
    EXPECT_EQ(s->deliveryDateValue()->text(), day(10));
}

// One look-up per case on a single screen. The name starts as "Typed", so the name afterwards
// shows whether the look-up replaced it. The order of the cases matters: the two offline ones
// follow each other to show that the warning comes once, and the last one shows that an answer
// ends the offline spell.
TEST_F(BillEntry, ClientLookupOutcomes) {
    const struct {
        Answer answer;
        const char* notice;  // empty: none
        NoticeKind kind;
        // "Typed" means the field was left alone. A found client whose name is null empties it,
        // which is why one case expects an empty text.
        const char* name;    // the name field afterwards
        // Also decides whether the name is read-only. Found does not mean ready to bill: with a
        // null name the client counts as found, yet Start Billing stays disabled because the name
        // is empty.
        bool found;
        // Set only by the answers that stand for a missing network. A closed connection is a
        // failure with its own text and leaves this false.
        bool offline;
    } cases[] = {
        {Answer::json(kFound), "", NoticeKind::success, "Asha Rao", true, false},
        {Answer::json(R"({"status":"success","data":[{"c_name":null}]})"), "", NoticeKind::success, "", true, false},
        {Answer::json(R"({"status":"success","data":[]})"),
         "Client not found. Enter Client Name (will be saved on Start Billing).", NoticeKind::warning, "Typed", false, false},
        {Answer::json(R"({"status":"failed","data":[{"c_name":"X"}]})"),
         "Client not found. Enter Client Name (will be saved on Start Billing).", NoticeKind::warning, "Typed", false, false},
        {Answer::json(kFound, 500), "Error fetching client details. Please try again.", NoticeKind::failure, "Typed", false, false},
        {Answer::json("oops"), "Invalid server response. Please try again.", NoticeKind::failure, "Typed", false, false},
        {Answer::json(R"([{"status":"success"}])"), "Invalid server response. Please try again.", NoticeKind::failure, "Typed",
         false, false},
        {Answer::json(R"({"status":"success","data":[5]})"), "Something went wrong. Please try again.", NoticeKind::failure,
         "Typed", false, false},
        // A client of another shop (a server that answers every shop's clients) is never this bill's.
        {Answer::json(R"({"status":"success","data":[{"c_name":"Other Shop","branch_code":"2002"}]})"),
         "Client not found. Enter Client Name (will be saved on Start Billing).", NoticeKind::warning, "Typed", false,
         false},
        {Answer::json(R"({"status":"success","data":[{"c_name":"Other Shop","branch_code":"2002"},)"
                      R"({"c_name":"Asha Rao","branch_code":" BR01 "}]})"),
         "", NoticeKind::success, "Asha Rao", true, false},
        // A server that closed the connection with the network up: said so, nothing offline, Start Billing usable.
        {Answer::closed(), "Could not reach the server. Please try again.", NoticeKind::failure, "Typed", false, false},
        {Answer::offline(), "No internet connection. Please check your network and try again.", NoticeKind::warning,
         "Typed", false, true},
        {Answer::offline(), "", NoticeKind::warning, "Typed", false, true},  // one warning per offline spell
        {Answer::json(R"({"status":"success","data":[]})"),
         "Client not found. Enter Client Name (will be saved on Start Billing).", NoticeKind::warning, "Typed", false, false},
    };
    // Kept for all the cases, since the offline spell is a state of the screen that has to carry
    // over from one look-up to the next.
    auto* s = ready(BillKind::DryClean);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.body.toStdString());
        s->state()->mobileCursorMoved();  // a found name becomes editable again
        s->nameField()->setText(QStringLiteral("Typed"));
        // Every request of the path gets this answer: the client resends a
        // request whose reused connection was closed.
        server.on(kLookup, c.answer);
        // Taken after the form is prepared and before the click, so that only what the look-up
        // itself posts and sends is counted.
        const int before = noticeCount();
        const int sent = server.count(kLookup);
        testsupport::mouseClick(s->okButton(), Qt::LeftButton);
        // Both conditions are needed: the fetching flag is also false before the look-up has
        // started, so on its own it could end the wait too early.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kLookup) > sent && !s->state()->isFetchingClient; }));
        testsupport::pump(20);
        if (*c.notice) {
            ASSERT_EQ(noticeCount(), before + 1);
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
            EXPECT_EQ(lastNotice().kind, c.kind);
        } else {
            EXPECT_EQ(noticeCount(), before);
        }
        EXPECT_EQ(s->nameField()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(s->nameField()->isReadOnly(), c.found);
        EXPECT_EQ(s->state()->clientFound, c.found);
        EXPECT_EQ(s->offlineBanner()->isOffline(), c.offline);
        // Offline disables Start Billing only; the look-up stays usable.
        EXPECT_TRUE(s->okButton()->isActive());
        // Active needs a connection and a name that is not blank. "Typed" after a server error
        // gives true, "Typed" while offline gives false, and the empty name of a found client
        // gives false.
        EXPECT_EQ(s->startBillingButton()->isActive(), !c.offline && !QString::fromUtf8(c.name).trimmed().isEmpty());
        // Offline is no missing field: the hint names none that is filled.
        if (c.offline) EXPECT_FALSE(s->requiredHint()->isVisible());
        // Whatever the outcome, the focus ends on Start Billing.
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));
    }
}

// Failed creations must leave the number, the name and the date as they were, with the entry
// screen still on top. The cases split in two: a plain refusal or a status 500 leaves no doubt,
// while a success without its number or id means that a bill may exist. A server's message is
// shown as it is unless it is missing or shows server internals, when a general text replaces it.
TEST_F(BillEntry, CreationFailuresKeepTheForm) {
    const QString create = QStringLiteral("/applications/varorivova/billing/press/create_bill.php");
    const QString header = QStringLiteral("/applications/varorivova/billing/press/get_press_bill_header.php");
    const struct {
        Answer answer;
        // Given where the creation returns a number but no usable id. The screen then asks the
        // bill's header for the id, and these answers do not supply it. Without a number there is
        // nothing to ask by, so no header request is expected.
        std::optional<Answer> headerAnswer;
        const char* notice;
        NoticeKind kind;
        bool offline;
        bool doubt = false;  // the bill may exist: the next start asks first
    } cases[] = {
        {Answer::json(R"({"status":"success"})", 500), {}, "Server is not responding. Please try again.", NoticeKind::failure, false},
        {Answer::json(R"({"status":"error","message":"Daily bill limit reached"})"), {}, "Daily bill limit reached",
         NoticeKind::warning, false},
        {Answer::json(R"({"status":"error","message":"Warning: mysqli in /srv/create_bill.php"})"), {},
         "Unable to complete the request. Please try again.", NoticeKind::warning, false},
        {Answer::json(R"({"status":"error","message":null})"), {}, "Unable to complete the request. Please try again.",
         NoticeKind::warning, false},
        {Answer::json(R"({"status":"success","bill_id":9})"), {}, "Bill created but number missing.", NoticeKind::warning, false,
         true},
        {Answer::json(R"({"status":"success","bill_no":"BR01/2025-26/000009"})"), Answer::json("{}", 500),
         "Bill created but id missing.", NoticeKind::failure, false, true},
        {Answer::json(R"({"status":"success","bill_no":"BR01/2025-26/000009","bill_id":""})"),
         Answer::json(R"({"success":true,"data":[]})"), "Bill created but id missing.", NoticeKind::failure, false, true},
    };
    // One form goes through all the failures in turn, so damage done by one case would also show
    // in the next.
    auto* s = ready(BillKind::Press);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notice);
        server.on(create, c.answer);
        if (c.headerAnswer) server.on(header, *c.headerAnswer);
        const int sent = server.count(create);
        const int headers = server.count(header);
        const int before = noticeCount();
        // The checks follow directly, without a wait, because run() comes back only when the
        // creation and a header request it led to are finished.
        testsupport::run(s->state()->startBillingClicked());
        // A request whose reused connection is closed unanswered is sent once more by the client.
        EXPECT_GE(server.count(create), sent + 1);
        EXPECT_LE(server.count(create), sent + (c.answer.close ? 2 : 1));
        EXPECT_EQ(server.count(header), headers + (c.headerAnswer ? 1 : 0));
        if (c.headerAnswer) {
            // The number goes out exactly as the creation returned it, slashes included, together
            // with the shop's code.
            EXPECT_EQ(lastFields(header),
                      (QList<QPair<QString, QString>>{{"billNo", "BR01/2025-26/000009"}, {"branch_code", "BR01"}}));
        }
        ASSERT_EQ(noticeCount(), before + 1);
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        EXPECT_EQ(lastNotice().kind, c.kind);
        EXPECT_EQ(s->state()->isOffline(), c.offline);
        EXPECT_FALSE(s->state()->isCreating);
        EXPECT_EQ(nav()->top(), s);
        // Checked after each failure, because the user is meant to press Start Billing again
        // without typing anything anew.
        EXPECT_EQ(s->mobileField()->text(), QStringLiteral("9876543210"));
        EXPECT_EQ(s->nameField()->text(), QStringLiteral("Ravi Kumar"));
        EXPECT_EQ(s->deliveryDateValue()->text(), day(1));
        EXPECT_EQ(s->state()->creationInDoubt(), c.doubt);
        // The doubt has to go before the next case, whose start would otherwise stop at the repeat
        // question and never reach the server.
        if (c.doubt) {
            // Another number and back: a new client, no doubt left.
            s->mobileField()->setText(QStringLiteral("9876543211"));
            s->mobileField()->setText(QStringLiteral("9876543210"));
            // The first number stands in the field again, yet the doubt does not return: it ended
            // with the change and is not tied to the digits.
            EXPECT_FALSE(s->state()->creationInDoubt());
        }
    }
    // Any answer ends the offline spell; then a bill whose answer lacks the id
    // goes on with the header's id.
    server.queue(kLookup, Answer::json(R"({"status":"success","data":[]})"));
    // An empty result keeps the typed name, so Start Billing has all it needs again once the
    // look-up is done.
    testsupport::run(s->state()->fetchClientDetails());
    ASSERT_FALSE(s->state()->isOffline());
    EXPECT_TRUE(s->startBillingButton()->isActive());
    // The status is the boolean true here, which counts as success just like the word. The missing
    // id makes the header request necessary.
    server.on(create, Answer::json(R"({"status":true,"bill_no":"BR01/2025-26/000010"})"));
    // Unlike in the failing case above, the data is an object that holds the id. The number 55
    // becomes the route's "55", while the bill number is still the one from the creation.
    server.on(header, Answer::json(R"({"status":"success","data":{"bill_id":55}})"));
    testsupport::run(s->state()->startBillingClicked());
    app::BillItemsScreen* items = waitForItems();
    ASSERT_TRUE(items);
    EXPECT_EQ(items->state()->route().billId, QStringLiteral("55"));
    EXPECT_EQ(items->state()->route().billNo, QStringLiteral("BR01/2025-26/000010"));
}

// After a creation whose outcome is unknown, Start Billing asks before it
// sends anything again: Cancel sends nothing, "Create Anyway" sends once.
TEST_F(BillEntry, AnUncertainCreationAsksBeforeCreatingAgain) {
    const QString create = QStringLiteral("/applications/varorivova/billing/dryclean/create_bill.php");
    const QString header = QStringLiteral("/applications/varorivova/billing/dryclean/get_dryclean_bill_header.php");
    // The timed-out creation's answer is held back until the limit has passed.
    const Answer late = Answer::json(R"({"status":"success","bill_no":"1","bill_id":"1"})").heldBack();
    // Four ways into the same doubt: an answer without the number, one without the id, one that
    // comes too late and a connection that closes. What follows must be the same for all of them.
    const struct {
        const char* what;
        Answer answer;
        std::optional<Answer> headerAnswer;
    } cases[] = {
        {"number missing", Answer::json(R"({"status":"success","bill_id":9})"), {}},
        {"id missing", Answer::json(R"({"status":"success","bill_no":"D/9"})"), Answer::json("{}", 500)},
        {"timed out", late, {}},
        {"connection lost", Answer::closed(), {}},
    };
    Answer created = Answer::json(R"({"status":"success","bill_no":"D/10","bill_id":"10"})");
    // Keeps the repeated creation running for a moment, so that the second click, made right after
    // the confirming one, really falls into it.
    created.delayMs = 150;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear();
        server.on(create, c.answer);
        if (c.headerAnswer) server.on(header, *c.headerAnswer);
        auto* s = ready(BillKind::DryClean);
        // A short limit only for the creation whose answer is held back, set once the client's look-up
        // and the delivery days are in: a loaded machine's answers may take seconds.
        app::BillEntryScreenState::setRequestLimitForTesting(std::chrono::milliseconds(c.answer.held ? 250 : 0));
        QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
        // The creating flag is false before the click takes effect as well, so the count is
        // checked with it. It is "at least one" because a request on a closed connection may be
        // sent again by the client.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(create) >= 1 && !s->state()->isCreating; }));
        server.release(create);  // the late answer comes after the limit
        // Zero brings the usual limit back. It must happen before the look-up and the second
        // creation, which are not meant to time out.
        app::BillEntryScreenState::setRequestLimitForTesting(std::chrono::milliseconds(0));
        testsupport::pump(30);
        ASSERT_TRUE(s->state()->creationInDoubt());
        if (s->state()->isOffline()) {
            // Any answer ends the offline spell: look the client up again.
            QTest::mouseClick(s->okButton(), Qt::LeftButton);
            ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isOffline() && !s->state()->isFetchingClient; }));
            EXPECT_TRUE(s->state()->creationInDoubt());  // the same number
        }
        ASSERT_TRUE(s->startBillingButton()->isActive());
        // Counted only now, when resends of the first creation are over; the checks below are
        // relative to this number.
        const int sent = server.count(create);
        // From here on a creation would succeed, so one sent without the user's consent would
        // raise the count and bring up the items screen.
        server.on(create, created);

        // Start Billing asks; Cancel leaves everything as it was.
        testsupport::inLoop([&] { QTest::mouseClick(s->startBillingButton(), Qt::LeftButton); });
        app::ModalOverlay* ask = nullptr;
        // The assignment inside the condition is intended: the overlay found by the wait is kept
        // for the checks that follow.
        ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(s)) != nullptr; }));
        EXPECT_EQ(ask->objectName(), QStringLiteral("RepeatBillDialog"));
        EXPECT_TRUE(ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"))->text().contains(QStringLiteral("may already exist")));
        testsupport::inLoop([&] { QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillCancel")), Qt::LeftButton); });
        // The overlay may be gone a moment before the state has finished asking. Waiting for both
        // keeps the next key press from falling into the old question.
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(s) == nullptr && !s->state()->askingRepeat(); }));
        // Gives a creation sent in spite of Cancel the time to reach the server before the count
        // is compared.
        testsupport::pump(50);
        EXPECT_EQ(server.count(create), sent);
        EXPECT_TRUE(s->state()->creationInDoubt());
        EXPECT_EQ(nav()->top(), s);

        // Enter asks too; a second press while the question is open does nothing more.
        s->startBillingButton()->setFocus();
        testsupport::inLoop([&] { QTest::keyClick(s->startBillingButton(), Qt::Key_Return); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(s)) != nullptr; }));
        // Key and click both go to the button beneath the open question, straight past the
        // overlay, so the state itself has to ignore them.
        testsupport::inLoop([&] {
            QTest::keyClick(s->startBillingButton(), Qt::Key_Return);
            QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
        });
        testsupport::pump(30);
        EXPECT_EQ(ask, app::ModalOverlay::openIn(s));
        int openOverlays = 0;
        // Looks through the whole frame, since openIn() returns just one overlay and would hide a
        // second. Closed ones are left out because the cancelled question may still be among the
        // children.
        for (const app::ModalOverlay* o : frame->findChildren<app::ModalOverlay*>()) openOverlays += o->isClosed() ? 0 : 1;
        EXPECT_EQ(openOverlays, 1);
        // Going on sends exactly one request, even when clicked twice.
        auto* goOn = ask->findChild<QPushButton*>(QStringLiteral("RepeatBillConfirm"));
        testsupport::inLoop([&] {
            QTest::mouseClick(goOn, Qt::LeftButton);
            QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
        });
        ASSERT_TRUE(waitForItems());
        // Three clicks and two key presses since the count was taken, and a single request: the
        // one that was confirmed.
        EXPECT_EQ(server.count(create), sent + 1);
        // The id 10 belongs to the second creation, so the screen was not opened by what the first
        // one had returned.
        EXPECT_EQ(top<app::BillItemsScreen>()->state()->route().billId, QStringLiteral("10"));
        nav()->pop();
    }
}

// A creation without a readable answer looks up the client's newest bill: made
// at the time it was sent, it is offered ("Open" first, Create Anyway last);
// another bill, or none, means none was made and Start Billing sends again;
// no answer to the look-up either leaves the doubt and its question.
TEST_F(BillEntry, ALostCreationLooksUpTheClientsNewestBill) {
    const QString create = QStringLiteral("/applications/varorivova/billing/washing/create_bill.php");
    const QString header = QStringLiteral("/applications/varorivova/billing/washing/get_wash_bill_header.php");
    const QString search = QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php");
    // The row carries nothing but the number. The time has to come from the bill's header, so a
    // row without a date must not be passed over.
    const QByteArray newest = R"({"success":true,"data":{"bills":[{"bill_no":"BR01/2025-26/000011"}],"total_bills":1}})";
    // The late creation's answer is held back until the check has begun.
    const Answer late =
        Answer::json(R"({"status":"success","bill_no":"BR01/2025-26/000011","bill_id":"11"})").heldBack();
    // A lost creation is "not saved" once the reads agree, without waiting out a slow server's time.
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    // The window is shared beyond this test, and a failed ASSERT leaves the function early, so a
    // guard puts it back instead of a last line.
    const auto usualWindow = qScopeGuard([] { app::WriteCheck::setUnsettledWindowForTesting(std::nullopt); });
    // What the check is given to see: a header with the creation's own time, a header with another
    // time, or a search that fails.
    enum class Found { Made, Other, NoAnswer };
    const struct {
        const char* what;
        Answer answer;
        Found found;
    } cases[] = {
        {"cut, made", Answer::closed(), Found::Made},
        {"late, made", late, Found::Made},
        {"unreadable, made", Answer::json("<html>"), Found::Made},
        {"cut, an older bill", Answer::closed(), Found::Other},
        {"cut, no look-up", Answer::closed(), Found::NoAnswer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear();
        server.on(create, c.answer);
        server.on(search, c.found == Found::NoAnswer ? Answer::json("{}", 500) : Answer::json(newest));
        // The header of the newest bill: made at the time the creation was sent, or earlier.
        server.onRequest(header, [&, found = c.found](const testsupport::RecordedRequest&) {
            // The creation's time is not known when the answers are scripted, so the handler reads
            // it from the recorded request at the moment the header is asked for.
            QString sentTime;
            for (const auto& [k, v] : ScriptedServer::formFields(server.requestsTo(create).last().body))
                if (k == QLatin1String("bill_time")) sentTime = v;
            // Being the same bill is decided by the time: equal to the one sent means this
            // creation made it, a fixed early hour stands for an older bill.
            const QString time = found == Found::Made ? sentTime : QStringLiteral("08:00:00");
            return Answer::json(QStringLiteral(R"({"status":"success","data":{"bill_id":"11","bill_time":"%1"}})")
                                    .arg(time)
                                    .toUtf8());
        });
        auto* s = ready(BillKind::Washing);
        // A short limit only for the creation held back; the check's reads are answered and get the usual one.
        if (c.answer.held) app::BillEntryScreenState::setRequestLimitForTesting(testsupport::kSilenceLimit);
        // The position of the first notice after the click in the list of texts; it must be the
        // one that announces the check.
        const int first = noticeCount();
        // Start Billing does nothing while it looks: pressed again the moment
        // the checking notice is posted, when the look is surely still running.
        {
            const testsupport::PressAgainOn again(frame->notices(), [&] {
                // The creation's short limit has done its work once the check is announced. Left
                // in place, it would also apply to the reads of the check.
                app::BillEntryScreenState::setRequestLimitForTesting(std::chrono::milliseconds(0));
                QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
            });
            QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
            // Waited for while the helper still exists, as it makes the second press only when the
            // notice is posted.
            ASSERT_TRUE(testsupport::waitUntil([&] { return again.pressed(); }, std::chrono::seconds(5)));
        }
        EXPECT_EQ(noticeTexts().value(first), app::WriteCheck::kCheckingText);
        // The flag stays set from the click through the whole look-up, which is what makes Start
        // Billing do nothing in between. Its fall means that the check has reached its result.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isCreating; }, std::chrono::seconds(5)));
        server.release(create);  // the late answer comes after the creation's limit
        // The press made during the check sent nothing, and neither did the check itself: reading
        // is all it may do.
        EXPECT_EQ(server.count(create), 1);
        EXPECT_FALSE(s->state()->isOffline());
        EXPECT_FALSE(s->requiredHint()->isVisible());
        if (c.found == Found::Made) {
            app::ModalOverlay* ask = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(s)) != nullptr; }))
                << noticeTexts().join(QStringLiteral(" | ")).toStdString() << "; look-ups " << server.count(search) << ", headers "
                << server.count(header) << ", asking " << s->state()->askingRepeat() << ", in doubt " << s->state()->creationInDoubt();
            EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"))->text(),
                      QStringLiteral("A bill was created: BR01/2025-26/000011. Open it?"));
            // Its buttons in order: Open, Cancel, Create Anyway last.
            QList<QPushButton*> buttons = ask->findChildren<QPushButton*>();
            // Sorted by position, because the order of the children need not be the order on the
            // screen, and that one is what the test is about.
            std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
            QStringList order;
            for (QPushButton* b : buttons) order << b->text();
            EXPECT_EQ(order, (QStringList{"Open", "Cancel", "Create Anyway"}));
            testsupport::inLoop([&] { QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillOpen")), Qt::LeftButton); });
            app::BillItemsScreen* items = waitForItems();
            ASSERT_TRUE(items);
            // The id comes from the header and the number from the search. Together they are
            // enough to open the bill without an answer from the creation.
            EXPECT_EQ(items->state()->route().billId, QStringLiteral("11"));
            EXPECT_EQ(items->state()->route().billNo, QStringLiteral("BR01/2025-26/000011"));
            EXPECT_EQ(server.count(create), 1);
            nav()->pop();
        } else if (c.found == Found::Other) {
            // The header says 08:00:00, which is not the time that was sent, so the newest bill is
            // another one and this creation counts as not saved.
            EXPECT_EQ(lastNotice().message, app::WriteCheck::kNotSavedText);
            EXPECT_FALSE(s->state()->creationInDoubt());
            // Sent again at once: not made before, so nothing to ask.
            server.on(create, Answer::json(R"({"status":"success","bill_no":"BR01/2025-26/000012","bill_id":"12"})"));
            testsupport::inLoop([&] { QTest::mouseClick(s->startBillingButton(), Qt::LeftButton); });
            ASSERT_TRUE(waitForItems());
            // The lost request and the new one. The second was sent straight away, as no doubt was
            // left to ask about.
            EXPECT_EQ(server.count(create), 2);
            nav()->pop();
        } else {
            // A failed search proves nothing either way, so the doubt has to stay and with it the
            // question before the next creation.
            EXPECT_EQ(lastNotice().message, app::WriteCheck::kStillUnknownText);
            EXPECT_TRUE(s->state()->creationInDoubt());
            nav()->pop();
        }
    }
}

// Another copy of the program (the staff's, on the same shop) may create a
// bill for the same client while this one's answer is lost: the check reads
// every bill of the client made that day, newest first, and takes the one
// sent at this creation's time with its values. Two such bills, one at its
// time with other values, or one whose header shows no time could be either
// copy's: it says so, claims nothing and sends nothing by itself; the next
// Start Billing asks before creating again.
TEST_F(BillEntry, ALostCreationIsToldFromAnotherCopysBillOfTheClient) {
    const QString create = QStringLiteral("/applications/varorivova/billing/washing/create_bill.php");
    const QString header = QStringLiteral("/applications/varorivova/billing/washing/get_wash_bill_header.php");
    const QString search = QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php");
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    const auto usualWindow = qScopeGuard([] { app::WriteCheck::setUnsettledWindowForTesting(std::nullopt); });
    // The search rows and headers give the day in ISO form, while the form sends day-month-year,
    // so the check has to recognise the same day in both.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
    // A header as the server gives it: `time` "sent" is the creation's own, "" none.
    struct Bill {
        const char* no;
        QString day;
        // A word for the handler below, not a time: "sent" becomes the creation's own time,
        // "later" five seconds after it, and the empty text a header that shows none.
        const char* time;
        // The same name that ready() types, so a bill agrees with the form unless a case says
        // otherwise.
        const char* name = "Ravi Kumar";
    };
    // Opened offers exactly one bill, NotSaved rules them all out, and Unclear means that a bill
    // could be this one's but cannot be told for certain.
    enum class End { Opened, NotSaved, Unclear };
    const struct {
        const char* what;
        // The handler goes by number, so the order matters for the search list alone, where the
        // right bill need not stand first.
        QList<Bill> bills;  // newest first
        End end;
        const char* opened = nullptr;
    } cases[] = {
        // The staff's bill, made five seconds later, stands first: this one's is the second.
        {"another copy's bill is newer", {{"BR01/2025-26/0012", today, "later"}, {"BR01/2025-26/0011", today, "sent"}},
         End::Opened, "BR01/2025-26/0011"},
        // Only another copy's bill of the day, and an older one of yesterday at the same time of day.
        {"only another copy's bill", {{"BR01/2025-26/0012", today, "later"}, {"BR01/2025-26/0003", yesterday, "sent"}},
         End::NotSaved},
        {"two bills sent as this one", {{"BR01/2025-26/0012", today, "sent"}, {"BR01/2025-26/0011", today, "sent"}},
         End::Unclear},
        {"at its time, for another name", {{"BR01/2025-26/0012", today, "sent", "Ravi K"}}, End::Unclear},
        {"a header with no time", {{"BR01/2025-26/0012", today, ""}, {"BR01/2025-26/0011", today, "sent"}},
         End::Unclear},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear();
        // Each case is a bill or booking of its own: no write of an earlier case is in doubt.
        app::WriteGate::clearForTesting();
        // The answer is lost by a closed connection in all the cases; only the bills found
        // afterwards differ.
        server.on(create, Answer::closed());
        QStringList rows;
        for (const Bill& b : c.bills)
            rows << QStringLiteral(R"({"bill_no":"%1","bill_date":"%2"})").arg(QString::fromLatin1(b.no), b.day);
        server.on(search, Answer::json(QStringLiteral(R"({"success":true,"data":{"bills":[%1],"total_bills":%2}})")
                                           .arg(rows.join(QLatin1Char(',')))
                                           .arg(rows.size())
                                           .toUtf8()));
        // Plays the server's header page: it takes the bill number from the request, finds that
        // bill in the case and fills in its time relative to the recorded creation.
        server.onRequest(header, [&, bills = c.bills](const testsupport::RecordedRequest& r) {
            QString sentTime, asked;
            const auto sent = server.requestsTo(create);
            // Without a creation there is no time to work from, so a header asked for too early
            // gets an error instead of a made-up bill.
            if (sent.isEmpty()) return Answer::json("{}", 500);
            for (const auto& [k, v] : ScriptedServer::formFields(sent.last().body))
                if (k == QLatin1String("bill_time")) sentTime = v;
            for (const auto& [k, v] : ScriptedServer::formFields(r.body))
                if (k == QLatin1String("billNo")) asked = v;
            for (const Bill& b : bills) {
                if (asked != QLatin1String(b.no)) continue;
                const QString t = QLatin1String(b.time);
                // "later" for a creation sent at 10:15:58 gives 10:16:03. The default text of
                // QTime has the same form as the time that was sent, so the two can be compared as
                // they are.
                const QString time = t == QLatin1String("sent")    ? sentTime
                                     : t == QLatin1String("later") ? QTime::fromString(sentTime).addSecs(5).toString()
                                                                   : QString();
                // The id is the last two characters of the number, "12" for BR01/2025-26/0012, so
                // two bills of a case never share one.
                return Answer::json(QStringLiteral(R"({"status":"success","data":{"bill_id":"%1","bill_no":"%2",)"
                                                   R"("client_name":"%3","bill_date":"%4","bill_time":"%5"}})")
                                        .arg(asked.right(2), asked, QString::fromLatin1(b.name), b.day, time)
                                        .toUtf8());
            }
            return Answer::json(R"({"success":false,"message":"Bill not found"})");
        });
        auto* s = ready(BillKind::Washing);
        const int first = noticeCount();
        QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isCreating; }, std::chrono::seconds(10)));
        // Only the notices of this case, which also serve as the explanation when a later check
        // fails.
        const QStringList said = noticeTexts().mid(first);
        EXPECT_EQ(said.value(0), app::WriteCheck::kCheckingText);
        // The bills of another day are never read.
        for (const auto& r : server.requestsTo(header))
            for (const auto& [k, v] : ScriptedServer::formFields(r.body))
                if (k == QLatin1String("billNo")) EXPECT_NE(v, QStringLiteral("BR01/2025-26/0003"));
        // The bill that is newer by five seconds has to be passed over and the second one offered,
        // so taking the first row would fail here.
        if (c.end == End::Opened) {
            app::ModalOverlay* ask = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(s)) != nullptr; }))
                << said.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"))->text(),
                      QStringLiteral("A bill was created: %1. Open it?").arg(QLatin1String(c.opened)));
            testsupport::inLoop([&] { QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillOpen")), Qt::LeftButton); });
            app::BillItemsScreen* items = waitForItems();
            ASSERT_TRUE(items);
            EXPECT_EQ(items->state()->route().billNo, QLatin1String(c.opened));
            nav()->pop();
        } else if (c.end == End::NotSaved) {
            // Today's bill has another time, and yesterday's is ruled out by its day although its
            // time of day is the same. Nothing is left that could be this creation.
            EXPECT_EQ(lastNotice().message, app::WriteCheck::kNotSavedText);
            EXPECT_FALSE(s->state()->creationInDoubt());
            nav()->pop();
        } else {
            // What it found, and nothing more: no bill offered, not "not saved", the form as typed.
            EXPECT_EQ(lastNotice().message, app::BillEntryScreenState::kLookAlikeBillText)
                << said.join(QStringLiteral(" | ")).toStdString();
            // Checked over all the notices of the case, not just the last: a "not saved" that was
            // shown briefly would already invite the user to bill twice.
            EXPECT_FALSE(said.contains(app::WriteCheck::kNotSavedText));
            // No question may open by itself here; it comes only with the next press of Start
            // Billing.
            EXPECT_EQ(app::ModalOverlay::openIn(s), nullptr);
            EXPECT_EQ(s->nameField()->text(), QStringLiteral("Ravi Kumar"));
            EXPECT_TRUE(s->state()->creationInDoubt());
            EXPECT_EQ(server.count(create), 1);
            // Start Billing looks again and then asks; nothing is sent without the user's word.
            testsupport::inLoop([&] { QTest::mouseClick(s->startBillingButton(), Qt::LeftButton); });
            app::ModalOverlay* ask = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(s)) != nullptr; }));
            // The general question about a bill that may exist, not the offer to open one, since
            // the second look finds the same unclear bills.
            EXPECT_EQ(ask->objectName(), QStringLiteral("RepeatBillDialog"));
            EXPECT_TRUE(ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"))->text().contains(QStringLiteral("may already exist")));
            testsupport::inLoop([&] { QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillCancel")), Qt::LeftButton); });
            ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(s) == nullptr; }));
            // Neither the second look nor Cancel sent a creation: the first, lost one is still the
            // only one.
            EXPECT_EQ(server.count(create), 1);
            nav()->pop();
        }
    }
}

// The doubt belongs to one client. Typing another number drops it, and the bill for the new client
// goes out without the repeat question.
TEST_F(BillEntry, ANewClientNumberEndsTheDoubt) {
    const QString create = QStringLiteral("/applications/varorivova/billing/press/create_bill.php");
    // A success without a number is the shortest way into doubt: the answer is readable, so no
    // time limit has to run out.
    server.on(create, Answer::json(R"({"status":"success","bill_id":9})"));
    auto* s = ready(BillKind::Press);
    QTest::mouseClick(s->startBillingButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->creationInDoubt() && !s->state()->isCreating; }));
    server.on(create, Answer::json(R"({"status":"success","bill_no":"P/2","bill_id":"2"})"));
    // With the old number selected, the first digit typed replaces it, as it would for a user.
    s->mobileField()->selectAll();
    QTest::keyClicks(s->mobileField(), QStringLiteral("9123456780"));
    // Checked before the name changes, so it is the number alone that ends the doubt.
    EXPECT_FALSE(s->state()->creationInDoubt());
    s->nameField()->setText(QStringLiteral("Meera"));
    testsupport::inLoop([&] { QTest::mouseClick(s->startBillingButton(), Qt::LeftButton); });
    ASSERT_TRUE(waitForItems());  // no question for another client
    EXPECT_EQ(server.count(create), 2);
    // The second bill must carry the new number, not the one kept from the creation in doubt.
    EXPECT_EQ(field(lastFields(create), "whatsapp_no"), QStringLiteral("9123456780"));
}

// From the first field to the items screen with the keyboard alone. Return goes from the number to
// OK, from there through the look-up to Start Billing, and then creates the bill.
TEST_F(BillEntry, KeyboardRoadWithoutAMouse) {
    const QString create = QStringLiteral("/applications/varorivova/billing/washing/create_bill.php");
    Answer slow = Answer::json(R"({"status":"success","bill_no":"W/1","bill_id":"3"})");
    // Keeps the creation open long enough for the second Return to arrive while it is running.
    slow.delayMs = 250;
    server.on(create, slow);
    auto* s = open(BillKind::Washing);
    // The test sets no focus itself: the screen must put it on the number when it opens.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->mobileField()); }));
    QTest::keyClicks(s->mobileField(), QStringLiteral("98765abc43210"));  // letters are refused
    EXPECT_EQ(s->mobileField()->text(), QStringLiteral("9876543210"));
    testsupport::keyClick(s->mobileField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(s->okButton()));
    testsupport::keyClick(s->okButton(), Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter does nothing
    testsupport::pump(50);
    // Covers three things at once: typing ten digits, Return in the field and the keypad's Enter
    // on OK all send no look-up.
    EXPECT_EQ(server.count(kLookup), 0);
    testsupport::keyClick(s->okButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("Asha Rao"));
    testsupport::keyClick(s->startBillingButton(), Qt::Key_Return);
    testsupport::keyClick(s->startBillingButton(), Qt::Key_Return);  // ignored while the bill is being created
    // Confirms that the second Return really came during the creation; otherwise the count of one
    // further down would prove little.
    EXPECT_TRUE(s->state()->isCreating);
    const int notices = noticeCount();
    ASSERT_TRUE(waitForItems());
    EXPECT_EQ(server.count(create), 1);
    // Neither the ignored Return nor the successful creation posts a notice.
    EXPECT_EQ(noticeCount(), notices);
}

// A click on OK and Return on OK treat a bad number differently: the click complains and the key
// quietly moves on, so that a keyboard user is not held up. Start Billing then reports what is
// missing.
TEST_F(BillEntry, EnterOnAnInvalidFormAndTheOkRules) {
    auto* s = open(BillKind::DryClean);
    s->mobileField()->setText(QStringLiteral("987654321"));  // nine digits
    // OK by click warns; OK by Enter sends nothing, says nothing, moves on.
    testsupport::mouseClick(s->okButton(), Qt::LeftButton);
    EXPECT_EQ(lastNotice().message, QStringLiteral("Enter valid 10-digit mobile number"));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // Taken after the click's warning, so that the silence of the Return key is measured on its
    // own.
    const int before = noticeCount();
    s->okButton()->setFocus();
    testsupport::keyClick(s->okButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));
    EXPECT_EQ(noticeCount(), before);
    // Zero for the click and the key together: a number with nine digits never reaches the server.
    EXPECT_EQ(server.count(kLookup), 0);
    // Enter on the disabled Start Billing warns and is consumed.
    testsupport::keyClick(s->startBillingButton(), Qt::Key_Return);
    // Start Billing still takes the focus and the key while it is disabled, which is how a
    // keyboard user gets to see this warning.
    EXPECT_EQ(lastNotice().message, QStringLiteral("Please fill required fields"));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // OK by click rewrites a formatted number to its ten digits before the look-up.
    s->mobileField()->setText(QStringLiteral("+91 98765-43210"));
    testsupport::mouseClick(s->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForRequests(kLookup));
    // The field itself is changed, not just the value sent, so the user sees the number that was
    // looked up.
    EXPECT_EQ(s->mobileField()->text(), QStringLiteral("9876543210"));
    EXPECT_EQ(lastFields(kLookup),
              (QList<QPair<QString, QString>>{{"mobile_no", "9876543210"}, {"branch_code", "BR01"}}));
}

// The hint and the button must agree: with a delivery date set and no offline spell, the hint is
// visible exactly when Start Billing is disabled.
TEST_F(BillEntry, RequiredHintNamesTheRequiredInputs) {
    auto* s = open(BillKind::Other);
    // The proposed delivery date is in: the hint names only what is missing, never a filled field.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->selectedDeliveryDate.has_value(); }));
    // A name made of spaces counts as missing, and five digits are no valid number. 09876543210
    // has eleven digits but passes, since without its leading zero it is the ten-digit number.
    const struct {
        const char* mobile;
        const char* name;
        bool hint;
        const char* text;
    } cases[] = {
        {"", "", true, "Required: Valid 10-digit Mobile, Client Name"},
        {"98765", "Ravi", true, "Required: Valid 10-digit Mobile"},
        {"9876543210", "", true, "Required: Client Name"},
        {"9876543210", "   ", true, "Required: Client Name"},
        {"09876543210", "Ravi", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mobile);
        s->mobileField()->setText(QString::fromUtf8(c.mobile));
        s->nameField()->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(s->requiredHint()->isVisible(), c.hint);
        EXPECT_EQ(s->startBillingButton()->isActive(), !c.hint);
        if (c.hint) EXPECT_EQ(s->requiredHint()->text(), QString::fromUtf8(c.text));
    }
}

// A name that came from the server is locked as long as the number it belongs to stands. Editing
// the number unlocks the name but keeps its text.
TEST_F(BillEntry, AFoundNameIsReadOnlyUntilTheNumberChanges) {
    auto* s = ready(BillKind::DryClean);
    // Removes the name typed by ready(), so that the text checked at the end can only come from
    // the look-up.
    s->nameField()->clear();
    testsupport::mouseClick(s->okButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->clientFound; }));
    EXPECT_TRUE(s->nameField()->isReadOnly());
    // The clear button would be a way round the read-only field, so it has to disappear along with
    // the editing.
    EXPECT_FALSE(s->nameClearAction()->isVisible());
    s->mobileField()->setFocus();
    // Puts the cursor at the end without selecting, so Backspace takes away one digit and not the
    // whole number. Adding 1 then makes it 9876543211.
    s->mobileField()->end(false);
    testsupport::keyClick(s->mobileField(), Qt::Key_Backspace);
    QTest::keyClicks(s->mobileField(), QStringLiteral("1"));
    EXPECT_FALSE(s->nameField()->isReadOnly());
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("Asha Rao"));
    EXPECT_TRUE(s->nameClearAction()->isVisible());
}

// The line under the title and the advert, for three ways of opening the screen. A booking made
// only of spaces reads like none, while a real one is shown with its spaces untouched.
TEST_F(BillEntry, HeaderLineAndAdvert) {
    const struct {
        std::optional<QString> booking;
        const char* loginType;
        const char* subtitle;
        // Expected for "Standard" without a booking. The lower-case "standard" with a blank
        // booking and the owner with a booking get none.
        bool advert;
    } cases[] = {
        {std::nullopt, "Standard", "Enter client details and start billing.", true},
        {QStringLiteral("   "), "standard", "Enter client details and start billing.", false},
        {QStringLiteral(" BK7 "), "Owner", "Booking:  BK7 ", false},
    };
    for (const auto& c : cases) {
        auto* s = open(BillKind::Washing, c.booking, std::nullopt, QString::fromUtf8(c.loginType));
        EXPECT_EQ(s->headerSubtitle()->text(), QString::fromUtf8(c.subtitle));
        // Asks whether the advert exists at all: without one the screen returns null, not a hidden
        // widget.
        EXPECT_EQ(s->advert() != nullptr, c.advert);
        nav()->pop();
    }
}

// A name read from the server must not stay behind when the next look-up fails, or it could end up
// on another client's bill. A name the user typed over it is theirs and stays.
TEST_F(BillEntry, AFailedLookUpTakesBackTheNameTheLastOneRead) {
    const struct {
        const char* what;
        const char* second;  // the number of the second look-up
        bool typedOver;      // the user typed a name over the one read
        Answer answer;
        const char* nameAfter;
    } cases[] = {
        {"another number, nobody", "9876543211", false, Answer::json(R"({"status":"success","data":[]})"), ""},
        {"same number, server error", "9876543210", false, Answer::json("{}", 500), ""},
        {"same number, no network", "9876543210", false, Answer::closed(), ""},
        {"another number, bad answer", "9876543211", false, Answer::json("<html>"), ""},
        {"a typed name stays", "9876543211", true, Answer::json(R"({"status":"success","data":[]})"), "Asha R"},
    };
    auto* s = open(BillKind::DryClean);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a successful look-up, so the standing answer left by the case
        // before has to be replaced first.
        server.on(kLookup, Answer::json(kFound));
        s->mobileField()->setText(QStringLiteral("9876543210"));
        testsupport::run(s->state()->okClicked());
        ASSERT_TRUE(s->state()->clientFound);
        ASSERT_EQ(s->nameField()->text(), QStringLiteral("Asha Rao"));
        // A changed number alone leaves the name standing, so an empty field at the end is the
        // work of the failed look-up.
        s->mobileField()->setText(QString::fromUtf8(c.second));
        // The number has changed and the name is editable again, so this stands for the user's own
        // correction. It must be kept although it resembles the name that was read.
        if (c.typedOver) s->nameField()->setText(QStringLiteral("Asha R"));
        server.on(kLookup, c.answer);
        // Enter on OK: the look-up runs on the field as it stands.
        s->okButton()->setFocus();
        testsupport::keyClick(s->okButton(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isFetchingClient; }));
        EXPECT_EQ(s->nameField()->text(), QString::fromUtf8(c.nameAfter));
        EXPECT_FALSE(s->state()->clientFound);
        EXPECT_FALSE(s->nameField()->isReadOnly());
        // Only the typed name leaves something to bill with; in the other cases the name is now
        // empty and the button is disabled.
        EXPECT_EQ(s->startBillingButton()->isActive(), c.typedOver);
    }
}

// The number is changed while its look-up is still running. Whatever comes back, a client, nobody
// or an error, concerns a number no longer in the field and must leave no trace.
TEST_F(BillEntry, AnAnswerForAnEarlierNumberIsDropped) {
    const struct {
        const char* what;
        QByteArray body;
        int status;
    } cases[] = {
        {"found", kFound, 200},
        {"nobody", R"({"status":"success","data":[]})", 200},
        {"server error", "{}", 500},
    };
    auto* s = open(BillKind::Press);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s->mobileField()->setText(QStringLiteral("9876543210"));
        s->nameField()->setText(QStringLiteral("Ravi Kumar"));
        Answer slow = Answer::json(c.body, c.status);
        // Leaves time to change the number between the request's arrival and its answer.
        slow.delayMs = 250;
        server.on(kLookup, slow);
        const int before = noticeCount();
        const int sent = server.count(kLookup);
        testsupport::mouseClick(s->okButton(), Qt::LeftButton);
        // The request must have left with the old number before the field changes; otherwise the
        // answer would not be an outdated one.
        ASSERT_TRUE(waitForRequests(kLookup, sent + 1));
        s->mobileField()->setText(QStringLiteral("9123456780"));  // typed while the look-up runs
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isFetchingClient; }));
        testsupport::pump(20);
        // Even the server error stays unreported, as it would be read as a failure for the number
        // now in the field.
        EXPECT_EQ(noticeCount(), before);
        EXPECT_EQ(s->nameField()->text(), QStringLiteral("Ravi Kumar"));
        EXPECT_FALSE(s->state()->clientFound);
        EXPECT_FALSE(s->nameField()->isReadOnly());
        // The form is complete with the new number and the typed name, so the dropped answer must
        // not leave the button blocked.
        EXPECT_TRUE(s->startBillingButton()->isActive());
    }
}

}  // namespace TEST_FILE_SCOPE
