// The booking detail screen against a scripted server: the load and its
// failures, every status's chip and controls, the status steps with their
// fields on the wire, the bill going first at Workdone, the no-bill and void
// dialogs answered from inside the event loop, the payment hand-over, the
// bill sheet's kind variants, the item quantities and the keyboard.
#include "billing_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "fake_plugins.h"
#include "press_again.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/no_bill_payment_screen.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "shell/write_check.h"
#include "tracking/booking_detail_screen.h"
#include "ui/modal_overlay.h"
#include "ui/busy_action.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;
using billtest::field;
using billtest::names;

namespace {

const QString kLoad = QStringLiteral("/applications/varorivova/booking/shop_fetch_booking_detail.php");
const QString kStatus = QStringLiteral("/applications/varorivova/booking/shop_update_booking_status.php");
const QString kBillStatus = QStringLiteral("/applications/varorivova/booking/shop_update_bill_status.php");
const QString kQty = QStringLiteral("/applications/varorivova/booking/shop_update_delivered_qty.php");
const QString kBill = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");

// A load answer: the booking's own members added to a client with a mobile.
QByteArray booking(const QString& members, const QString& items = QStringLiteral(R"([{"service_type":"Dry-Clean","quantity":"5.0","deliv_qty":"2","booking_id":"41"}])"),
                   const QString& billing = QStringLiteral("{}")) {
    // The three fragments go in by one call, so a percent sign and digit inside a fragment is not
    // taken for another place. Empty members give a booking object with no keys at all.
    return QStringLiteral(R"({"status":"success","booking":{%1},"items":%2,
 "client":{"c_name":"Meera Iyer","c_mobileno1":"+91 98765-43210","c_houseNo":"12","c_city":"Pune"},"billing":%3})")
        .arg(members, items, billing)
        .toUtf8();
}

// Returns a marker when the label does not exist, so a test can tell a label that is absent from
// one that is empty.
QString text(QWidget* root, const char* name) {
    auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

using Result = billtest::PageResult;
using billtest::awaitPage;

class BookingDetail : public billtest::BillFrame {
protected:
    // The base must run first, as it resets the application's state and builds the frame. A limit
    // of zero means the usual one, so a short limit set by an earlier test does not carry over.
    void SetUp() override {
        BillFrame::SetUp();
        app::BookingDetailScreenState::setRequestLimitForTesting(0ms);
        testsupport::FakePlugins::instance().reset();
    }
    // The answer stays in force for every later load too, until the test scripts another. A reload
    // after a step therefore reads the same booking again, which several tests rely on to show
    // that nothing was saved.
    app::BookingDetailScreen* open(const QByteArray& answer) {
        server.on(kLoad, Answer::json(answer));
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        nav()->push(app::makeBookingDetail(ctx, QStringLiteral("BK7")));
        auto* s = top<app::BookingDetailScreen>();
        // An EXPECT, because gtest's ASSERT macros can only be used in functions that return void.
        EXPECT_TRUE(testsupport::waitUntil([s] { return !s->state()->_loading; }));
        return s;
    }
    QPushButton* button(QWidget* root, const char* name) { return root->findChild<QPushButton*>(QString::fromLatin1(name)); }
    void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Waits for one overlay by name, because one can follow another: the bill or no-bill sheet
    // gives way to the no-bill dialog. If another overlay or none is open when the wait runs out,
    // the result is null, which callers assert on before using it.
    app::ModalOverlay* waitForOverlay(const QString& name) {
        app::ModalOverlay* found = nullptr;
        testsupport::waitUntil([&] {
            found = app::ModalOverlay::openIn(frame.get());
            return found && found->objectName() == name && found->isVisible();
        });
        return found && found->objectName() == name ? found : nullptr;
    }
    // Both flags are needed, since a step can be followed by a reload. It is true at once when
    // nothing has begun, so first wait for a sign of the step, such as its request.
    bool idle(app::BookingDetailScreen* s) {
        return testsupport::waitUntil([s] { return !s->state()->_busy && !s->state()->_loading; });
    }
};

}  // namespace

// Each round opens a new screen on one bad answer. A 500 is reported by its code, whatever the
// body; an error status joins the message and the error code with a dash; an empty message falls
// back to a fixed text; a body that is not JSON and a timeout have texts of their own.
TEST_F(BookingDetail, LoadSendsItsFieldsAndEachFailureShowsItsText) {
    struct Case {
        Answer answer;
        const char* shown;
    } cases[] = {
        {Answer::json("{}", 500), "Exception: HTTP 500"},
        {Answer::json(R"({"status":"error","message":"Not yours","error":"E7"})"), "Exception: Not yours - E7"},
        {Answer::json(R"({"status":"error","message":""})"), "Exception: Failed to load"},
        {Answer::json("<html>"), "FormatException: Invalid server response."},
        {Answer::silent(), "Request timed out. Pull to refresh."},
    };
    for (const auto& c : cases) {
        server.clear();
        server.on(kLoad, c.answer);
        // A short limit only for the answer that never comes.
        app::BookingDetailScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        nav()->push(app::makeBookingDetail(ctx, QStringLiteral("BK7")));
        auto* s = top<app::BookingDetailScreen>();
        // The longer wait leaves room for the silent answer, which fails only once the request
        // limit has passed.
        ASSERT_TRUE(testsupport::waitUntil([s] { return s->errorView()->isVisible(); }, 5s)) << c.shown;
        EXPECT_EQ(s->errorText()->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(text(s, "BookingRetryHint"), QStringLiteral("Pull down to retry."));
        // Compares the raw body, so the order and the encoding of the fields count as well. The
        // server is cleared every round, which makes the first request this round's.
        EXPECT_EQ(server.requestsTo(kLoad).first().body, QByteArray("booking_no=BK7&branch_code=BR01"));
        nav()->pop();
    }
}

// The letter case of a status does not matter: approved and IN PROCESS are both recognised.
// Progress rises by 0.2 for each step from Pending at 0 to Delivered at 1, while rejected and void
// stay at 0. A status that is not recognised is shown in capitals with no step to press. A missing
// status reads PENDING on the chip but, unlike a real Pending, offers no Accept or Reject.
TEST_F(BookingDetail, EveryStatusShowsItsChipProgressAndControls) {
    struct Case {
        const char* status;  // nullptr: no status key
        const char* chip;
        const char* progress;
        bool acceptReject;
        const char* allowed;  // step chips that can be pressed
        const char* finalChip;
        bool updates;  // items' Update buttons
    } cases[] = {
        {"Pending", "PENDING", "0", true, "", nullptr, false},
        {"approved", "APPROVED", "0.2", false, "StepPicked", nullptr, false},
        {"Picked", "PICKED", "0.4", false, "StepInProcess", nullptr, false},
        {"IN PROCESS", "IN PROCESS", "0.6", false, "StepVoid StepWorkdone", nullptr, false},
        {"Workdone", "WORKDONE", "0.8", false, "StepDelivered", nullptr, false},
        {"Delivered", "DELIVERED", "1", false, "", "DELIVERED", true},
        {"rejected", "REJECTED", "0", false, "", "REJECTED", false},
        {"void", "VOID", "0", false, "", "VOID", false},
        {"26", "26", "0", false, "", nullptr, true},
        {"booked", "BOOKED", "0", false, "", nullptr, false},
        {nullptr, "PENDING", "0", false, "", nullptr, false},
    };
    for (const auto& c : cases) {
        // With no status the booking has no members at all, which is a different case from an
        // empty status text.
        const QString members = c.status ? QStringLiteral(R"("status":"%1")").arg(c.status) : QString();
        auto* s = open(booking(members));
        ASSERT_TRUE(s->loadedView()->isVisible()) << c.chip;
        EXPECT_EQ(text(s, "BookingStatusChip"), QString::fromUtf8(c.chip));
        // The graph is painted, so its progress is read from its accessible name.
        EXPECT_EQ(s->findChild<QWidget*>(QStringLiteral("MiniStatusGraph"))->accessibleName(), QString::fromUtf8(c.progress))
            << c.chip;
        EXPECT_EQ(button(s, "BookingAccept") != nullptr, c.acceptReject) << c.chip;
        EXPECT_EQ(button(s, "BookingReject") != nullptr, c.acceptReject) << c.chip;
        // Gathers the enabled chips in the order of the list below, so the table must name them in
        // that order: StepVoid comes before StepWorkdone. A chip that does not exist counts as one
        // that cannot be pressed.
        QStringList pressable;
        for (const char* step : {"StepPicked", "StepInProcess", "StepVoid", "StepWorkdone", "StepDelivered"})
            if (auto* chip = button(s, step); chip && chip->isEnabled()) pressable << QString::fromLatin1(step);
        EXPECT_EQ(pressable.join(' '), QString::fromUtf8(c.allowed)) << c.chip;
        EXPECT_EQ(text(s, "FinalStatusChip"), c.finalChip ? QString::fromUtf8(c.finalChip) : QStringLiteral("<none>")) << c.chip;
        // The default items hold one line, so its button, number 0, stands for the whole list.
        EXPECT_EQ(button(s, "ItemUpdate0") != nullptr, c.updates) << c.chip;
        nav()->pop();
    }
}

// In Process is the one status that leaves two ways on, Void and Workdone. Steps already passed
// look done, and Delivered stays locked until Workdone is reached.
TEST_F(BookingDetail, InProcessShowsItsChipLooksAndTheNote) {
    auto* s = open(booking(R"("status":"in process")"));
    const struct {
        const char* chip;
        const char* look;
    } looks[] = {{"StepPicked", "done"}, {"StepInProcess", "current"}, {"StepVoid", "allowed"},
                 {"StepWorkdone", "allowed"}, {"StepDelivered", "locked"}};
    for (const auto& l : looks) EXPECT_EQ(button(s, l.chip)->property("look").toString(), QString::fromLatin1(l.look)) << l.chip;
    EXPECT_EQ(text(s, "TimelineNote"), QStringLiteral("available now from In Process"));
    // The booking has no pickup members, so a dash stands in for each of the two values.
    EXPECT_EQ(text(s, "BookingPickup"), QStringLiteral("Pickup: - • -"));
    // The booking does not say that billing is required, so the no-bill label shows. The space at
    // the end is part of the expected text.
    EXPECT_EQ(text(s, "BookingNoBill"), QStringLiteral("No Bill "));
    EXPECT_EQ(text(s, "ItemService"), QStringLiteral("Dry-Clean"));
    EXPECT_EQ(text(s, "ItemQty"), QStringLiteral("Qty: 5"));  // "5.0" is five
    // Of the address, the answer holds just the house number and the city; the two are joined by a
    // comma with no gaps left for other parts.
    EXPECT_EQ(text(s, "ClientAddress"), QStringLiteral("📍 12, Pune"));
}

TEST_F(BookingDetail, AcceptSendsItsFieldsOnceAndKeepsTheOldStatusWithoutAnAnswer) {
    auto* s = open(booking(R"("status":"Pending")"));
    Answer slow = Answer::json(R"({"status":"success"})");
    // The delay keeps the request running long enough to see the busy state and to try a second
    // update meanwhile.
    slow.delayMs = 200;
    server.on(kStatus, slow);
    click(button(s, "BookingAccept"));
    ASSERT_TRUE(testsupport::waitUntil([s] { return s->state()->_busy; }));
    EXPECT_TRUE(app::BusyAction::isBusy(button(s, "BookingAccept")));  // takes presses without acting, and keeps the focus
    // Called on the state directly, past the busy button, so it is the state's own guard that has
    // to stop it.
    s->state()->_updateStatus(QStringLiteral("approve"));  // a second tap while it runs does nothing
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(server.count(kStatus), 1);
    // Accept sends neither new_status nor client_mobile, unlike the later steps; the server is
    // told by the action alone.
    EXPECT_EQ(names(lastFields(kStatus)), (QStringList{"booking_no", "branch_code", "action", "user_id"}));
    EXPECT_EQ(field(lastFields(kStatus), "action"), QStringLiteral("booking_approved"));
    // The answer has no new_status, so the notice and the controls keep the status held before,
    // Pending.
    EXPECT_EQ(lastNotice().message, QStringLiteral("Booking PENDING"));
    EXPECT_NE(button(s, "BookingAccept"), nullptr);
    EXPECT_EQ(server.count(kLoad), 1);  // no reload

    // Here success is the boolean true instead of the text, and it is accepted just the same.
    server.on(kStatus, Answer::json(R"({"status":true,"new_status":"Rejected","billing_required":"No"})"));
    click(button(s, "BookingReject"));
    // The standing load answer still says Pending, so REJECTED can only have come from new_status
    // in this answer.
    ASSERT_TRUE(testsupport::waitUntil([s] { return text(s, "BookingStatusChip") == QStringLiteral("REJECTED"); }));
    EXPECT_EQ(field(lastFields(kStatus), "action"), QStringLiteral("booking_rejected"));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Booking REJECTED"));
    EXPECT_EQ(text(s, "FinalStatusChip"), QStringLiteral("REJECTED"));
}

// Two kinds of failure are told apart. A JSON answer that refuses, or a 500, is final and shown as
// a failure. A gateway's page or silence leaves open whether the write went through, so the
// booking is read again and the outcome comes as a warning.
TEST_F(BookingDetail, StatusRequestFailuresShowTheirNotices) {
    struct Case {
        Answer answer;
        const char* message;
        NoticeKind kind;
    } cases[] = {
        {Answer::json("{}", 500), "Exception: HTTP 500", NoticeKind::failure},
        {Answer::json(R"({"status":"error","message":"Not now"})"), "Exception: Not now", NoticeKind::failure},
        // A gateway's page: the booking, read again, still reads Approved.
        {Answer::json("<html>", 502), "It was not saved. You can send it again.", NoticeKind::warning},
        {Answer::json(R"({"status":"error"})"), "Exception: Update failed", NoticeKind::failure},
        // A lost answer: the booking, read again, still reads Approved.
        {Answer::silent(), "It was not saved. You can send it again.", NoticeKind::warning},
    };
    // One screen serves all the cases, so each failure must also leave the Picked step ready to be
    // pressed again.
    auto* s = open(booking(R"("status":"approved")"));
    for (const auto& c : cases) {
        server.on(kStatus, c.answer);
        // Two cases end in the same text, so the wait below looks for a new notice and not just
        // for the words.
        const int before = noticeCount();
        // Only the silent write gets a short limit; the booking's reload that
        // checks it answers, so it gets the usual one back when the check begins.
        app::BookingDetailScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        // It must be a named object: it then lives until the end of the round, where a temporary
        // would be gone before the click.
        const testsupport::PressAgainOn usualLimit(frame->notices(), [] { app::BookingDetailScreenState::setRequestLimitForTesting(0ms); });
        QPushButton* picked = button(s, "StepPicked");
        ASSERT_NE(picked, nullptr) << c.message;
        click(picked);
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > before && !s->state()->_busy; }, 5s)) << c.message;
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.message));
        EXPECT_EQ(lastNotice().kind, c.kind);
        EXPECT_EQ(text(s, "BookingStatusChip"), QStringLiteral("APPROVED"));
    }
    // These are the fields of the last case, the silent one: the request reached the server though
    // no answer came back.
    EXPECT_EQ(names(lastFields(kStatus)),
              (QStringList{"booking_no", "branch_code", "action", "new_status", "user_id", "client_mobile"}));
    // The plus sign, the space and the dash of +91 98765-43210 are dropped, while the country code
    // stays, which makes 12 digits.
    EXPECT_EQ(field(lastFields(kStatus), "client_mobile"), QStringLiteral("919876543210"));  // every digit kept
}

TEST_F(BookingDetail, WorkdoneSendsTheBillFirstAndStopsWhenItFails) {
    // The billId of 57 is there to show that it is not used in place of bill_id: no bill request
    // may go out for it.
    const QString billed = QStringLiteral(R"("status":"In Process","billing_required":"Y","bill_id":"0","billId":"57")");
    // bill_id 0: the booking has no bill id; only the booking status goes.
    auto* s = open(booking(billed));
    server.on(kStatus, Answer::json(R"({"status":"success","new_status":"Workdone"})"));
    click(button(s, "StepWorkdone"));
    // The first load is the opening of the screen; the second is the reload that follows a step
    // that went through.
    ASSERT_TRUE(waitForRequests(kLoad, 2));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(server.count(kBillStatus), 0);
    EXPECT_EQ(field(lastFields(kStatus), "new_status"), QStringLiteral("Workdone"));
    nav()->pop();

    // A bill id: the bill goes first; its failure stops the step.
    server.clear();
    // The server was cleared just before, so the counts below cover this part alone. Here
    // billing_required is the word yes, where the part above had Y.
    s = open(booking(R"("status":"In Process","billing_required":"yes","bill_id":"57")"));
    server.on(kBillStatus, Answer::json(R"({"status":"error","message":"Bill locked"})"));
    click(button(s, "StepWorkdone"));
    ASSERT_TRUE(waitForRequests(kBillStatus));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Exception: Bill locked"));
    EXPECT_EQ(names(lastFields(kBillStatus)), (QStringList{"bill_id", "branch_code", "action", "new_work_status", "user_id"}));
    // Booking and bill must not drift apart: when the bill refuses Workdone, the booking's request
    // is not sent, and there is no reload either.
    EXPECT_EQ(server.count(kStatus), 0);
    EXPECT_EQ(server.count(kLoad), 1);

    // The server moved the booking with its bill: one reload and no booking request.
    server.on(kBillStatus, Answer::json(R"({"status":"success"})"));
    // Must be scripted before the click, as the reload follows the bill's answer at once. It is
    // this Workdone in the reloaded booking that makes a request for the booking needless.
    server.on(kLoad, Answer::json(booking(R"("status":"Workdone","billing_required":"yes","bill_id":"57")")));
    click(button(s, "StepWorkdone"));
    ASSERT_TRUE(waitForRequests(kLoad, 2));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(server.count(kStatus), 0);
    // Looks through all the notices, as the bill's need not be the last one.
    EXPECT_TRUE(noticeTexts().contains(QStringLiteral("Bill updated to Workdone")));
    EXPECT_EQ(text(s, "BookingStatusChip"), QStringLiteral("WORKDONE"));
}

// A lost answer to the bill's Workdone: the bill named in the booking is read
// again, though its sheet was never opened; it shows whether the bill moved.
TEST_F(BookingDetail, WorkdoneWhoseBillAnswerIsLostReadsTheBillAgain) {
    // The bill's number and service type are given because the check has to find the bill by them;
    // no sheet has been opened that could have supplied them.
    const QString billed = QStringLiteral(R"("status":"In Process","billing_required":"yes","bill_id":"57","bill_no":"BR01/2022-23/0007","service_type":"Dry Clean")");
    struct Case {
        const char* name;
        const char* billStatus;
        const char* notice;
        const char* chip;
        int bookingRequests;
    } const cases[] = {
        // The server moved the booking with its bill: no booking request.
        {"stored", "Workdone", "Bill updated to Workdone", "WORKDONE", 0},
        {"not stored", "in_process", "It was not saved. You can send it again.", "IN PROCESS", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        auto* s = open(booking(billed));
        // A short limit for the lost bill answer only: the reads that check it answer.
        app::BookingDetailScreenState::setRequestLimitForTesting(testsupport::kSilenceLimit);
        const testsupport::PressAgainOn usualLimit(frame->notices(), [] { app::BookingDetailScreenState::setRequestLimitForTesting(0ms); });
        // The request arrives but is never answered, so the screen cannot tell from it whether the
        // bill moved.
        server.on(kBillStatus, Answer::silent());
        // The work_status of this reading settles the matter: Workdone means the lost write was
        // stored, in_process means it was not.
        server.on(kBill, Answer::json(QStringLiteral(R"({"success":true,"work_status":"%1","data":[{"cloth_name":"Shirt","qty":"1"}]})")
                                          .arg(QString::fromLatin1(c.billStatus))
                                          .toUtf8()));
        // Goes through QByteArray to compare the letters; two plain character pointers would be
        // compared by address.
        const bool stored = QByteArray(c.name) == "stored";
        // Replaces the answer the screen was opened with. Only in the stored case does the booking
        // now read Workdone; in the other it is unchanged.
        server.on(kLoad, Answer::json(booking(stored ? QStringLiteral(R"("status":"Workdone","billing_required":"yes","bill_id":"57","bill_no":"BR01/2022-23/0007","service_type":"Dry Clean")")
                                                     : billed)));
        click(button(s, "StepWorkdone"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kBill) >= 1 && !s->state()->_busy; }, 5s));
        ASSERT_TRUE(idle(s));
        // A lost write is checked by reading and not by sending it again, so one request is all
        // there may be.
        EXPECT_EQ(server.count(kBillStatus), 1);
        EXPECT_EQ(field(lastFields(kBill), "billNo"), QStringLiteral("BR01/2022-23/0007"));
        EXPECT_TRUE(noticeTexts().contains(QString::fromUtf8(c.notice))) << noticeTexts().join(" | ").toStdString();
        // The reading gave a clear answer in both cases, so the notice for an outcome still
        // unknown must not appear.
        EXPECT_FALSE(noticeTexts().contains(app::WriteCheck::kStillUnknownText));
        EXPECT_EQ(server.count(kStatus), c.bookingRequests);
        EXPECT_EQ(text(s, "BookingStatusChip"), QString::fromLatin1(c.chip));
        nav()->pop();
    }
}

// The suggested quantity is the sum of the items, where a quantity that is not a number adds
// nothing: 2 + 3 + x gives 5. The amount starts empty, as the booking names none.
TEST_F(BookingDetail, NoBillDialogChecksItsFieldsAndSendsThem) {
    auto* s = open(booking(R"("status":"picked")", QStringLiteral(R"([{"quantity":"2"},{"quantity":"3"},{"quantity":"x"}])")));
    server.on(kStatus, Answer::json(R"({"status":"success","new_status":"In Process"})"));
    click(button(s, "StepInProcess"));
    auto* sheet = waitForOverlay(QStringLiteral("BillNoBillSheet"));
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QPushButton*>(QStringLiteral("SheetNoBill")));
    auto* dialog = waitForOverlay(QStringLiteral("NoBillDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* qty = dialog->findChild<QLineEdit*>(QStringLiteral("NoBillQuantity"));
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("NoBillAmount"));
    EXPECT_EQ(qty->text(), QStringLiteral("5"));
    EXPECT_TRUE(amount->text().isEmpty());
    // The quantity is checked before the amount. Zero and 2.5 are refused, so it must be a whole
    // number above zero. In the last row the spaces around 3 are accepted, and the check goes on
    // to the empty amount.
    struct Try {
        const char* qty;
        const char* amount;
        const char* warning;
    } tries[] = {{"0", "1", "Enter a valid Quantity"}, {"2.5", "1", "Enter a valid Quantity"}, {" 3 ", "", "Enter a valid Amount"}};
    for (const auto& t : tries) {
        testsupport::inLoop([&] {
            qty->setText(QString::fromUtf8(t.qty));
            amount->setText(QString::fromUtf8(t.amount));
        });
        click(dialog->findChild<QPushButton*>(QStringLiteral("NoBillSave")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QString::fromUtf8(t.warning); })) << t.qty;
        // A warning leaves the dialog open, so what was typed can be corrected.
        EXPECT_TRUE(dialog->isVisible());
    }
    // Three decimals cannot be typed.
    testsupport::inLoop([&] {
        amount->clear();
        amount->setFocus();
        QTest::keyClicks(amount, QStringLiteral("12.345"));
    });
    // The third decimal is refused as it is typed, so the value is cut and not rounded: 12.345
    // stays at 12.34.
    EXPECT_EQ(amount->text(), QStringLiteral("12.34"));
    // Zero is a valid amount, though it is not a valid quantity. The quantity field still holds
    // the 3 with its spaces from the last try.
    testsupport::inLoop([&] { amount->setText(QStringLiteral("0")); });
    click(dialog->findChild<QPushButton*>(QStringLiteral("NoBillSave")));
    ASSERT_TRUE(waitForRequests(kStatus));
    ASSERT_TRUE(idle(s));
    // Quantity and amount each go out under two names, the booking's own and a no_bill one,
    // together with the billing flag.
    EXPECT_EQ(names(lastFields(kStatus)),
              (QStringList{"booking_no", "branch_code", "action", "new_status", "user_id", "billing_required", "quantity",
                           "payable_amt", "no_bill", "no_bill_qty", "no_bill_amount", "client_mobile"}));
    // Sent without the spaces that were typed around it.
    EXPECT_EQ(field(lastFields(kStatus), "quantity"), QStringLiteral("3"));
    // The amount always goes out with two decimals, even when 0 was typed.
    EXPECT_EQ(field(lastFields(kStatus), "payable_amt"), QStringLiteral("0.00"));
    EXPECT_EQ(text(s, "BookingStatusChip"), QStringLiteral("IN PROCESS"));
    EXPECT_EQ(text(s, "BookingPayable"), QStringLiteral("Payable: ₹ 0.00"));
    EXPECT_EQ(server.count(kLoad), 1);  // updated in place
}

TEST_F(BookingDetail, AFailedInProcessOpensNoEntryScreen) {
    auto* s = open(booking(R"("status":"picked","service_type":"Press")"));
    server.on(kStatus, Answer::json(R"({"status":"error","message":"Closed"})"));
    // Taken before the click, so an entry screen pushed by mistake would show as one level more.
    const int depth = nav()->depth();
    click(button(s, "StepInProcess"));
    auto* sheet = waitForOverlay(QStringLiteral("BillNoBillSheet"));
    ASSERT_NE(sheet, nullptr);
    // Choosing the bill first sends the In Process step; the entry screen may follow only when the
    // server has accepted it.
    click(sheet->findChild<QPushButton*>(QStringLiteral("SheetBill")));
    ASSERT_TRUE(waitForRequests(kStatus));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(nav()->depth(), depth);
    EXPECT_EQ(lastNotice().message, QStringLiteral("Exception: Closed"));
}

// Two dialogs stand between the press and the first request: one for the reason and one to
// confirm. With a bill id both the bill and the booking are told, and each gets the reason.
TEST_F(BookingDetail, VoidAsksAReasonAndConfirmation) {
    auto* s = open(booking(R"("status":"In Process","billing_required":"Y","bill_id":"57")"));
    server.on(kBillStatus, Answer::json(R"({"status":"success"})"));
    server.on(kStatus, Answer::json(R"({"status":"success","new_status":"Void"})"));
    click(button(s, "StepVoid"));
    auto* ask = waitForOverlay(QStringLiteral("VoidReasonDialog"));
    ASSERT_NE(ask, nullptr);
    auto* reason = ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason"));
    // A reason of nothing but spaces counts as empty and is refused.
    testsupport::inLoop([&] { reason->setPlainText(QStringLiteral("   ")); });
    click(ask->findChild<QPushButton*>(QStringLiteral("VoidSubmit")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Please enter a reason"); }));
    // The spaces around the word are there to show that it is trimmed before sending; both
    // requests below must carry just torn.
    testsupport::inLoop([&] { reason->setPlainText(QStringLiteral("  torn  ")); });
    click(ask->findChild<QPushButton*>(QStringLiteral("VoidSubmit")));
    auto* confirm = waitForOverlay(QStringLiteral("ConfirmVoidDialog"));
    ASSERT_NE(confirm, nullptr);
    click(confirm->findChild<QPushButton*>(QStringLiteral("ConfirmVoidYes")));
    ASSERT_TRUE(waitForRequests(kLoad, 2));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(field(lastFields(kBillStatus), "void_reason"), QStringLiteral("torn"));
    EXPECT_EQ(field(lastFields(kStatus), "new_status"), QStringLiteral("Void"));
    EXPECT_EQ(field(lastFields(kStatus), "void_reason"), QStringLiteral("torn"));
    // Counts back from the end: exactly two requests, the booking's status and the reload, come
    // after the bill's.
    EXPECT_EQ(server.requests().at(server.requests().size() - 3).path, kBillStatus);  // the bill went first
}

TEST_F(BookingDetail, DeliveredOpensThePaymentScreenOfItsKind) {
    // Without a bill id: the no-bill payment screen with the booking's values; nothing handed back, no reload.
    auto* s = open(booking(R"("status":"Workdone","payable_amt":"n/a")",
                           QStringLiteral(R"([{"quantity":"2"},{"quantity":"3"},{"quantity":"x"}])")));
    click(button(s, "StepDelivered"));
    // The page is looked up again after the wait, and a wait that runs out gives null for the
    // assertion below.
    auto* noBill = testsupport::waitUntil([&] { return top<app::NoBillPaymentScreen>() != nullptr; }) ? top<app::NoBillPaymentScreen>() : nullptr;
    ASSERT_NE(noBill, nullptr);
    EXPECT_EQ(noBill->bookingNo(), QStringLiteral("BK7"));
    // The quantity that is not a number adds nothing, so the total is 2 + 3 = 5.
    EXPECT_EQ(noBill->quantity(), 5);
    // A payable amount that cannot be read as a number, here n/a, counts as zero.
    EXPECT_EQ(noBill->payable(), 0.0);
    nav()->pop();
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(server.count(kLoad), 1);
    nav()->pop();

    // A bill id with its number: the bill's payment screen, a reload when it closes.
    server.clear();
    // The bill id decides which screen opens: although billing_required says no, the bill's
    // payment screen is used.
    s = open(booking(R"("status":"Workdone","billing_required":"no","bill_id":"57","bill_no":"BR01/2024-25/0012")"));
    click(button(s, "StepDelivered"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::BillPaymentLinkScreen>() != nullptr; }));
    EXPECT_EQ(top<app::BillPaymentLinkScreen>()->billNo(), QStringLiteral("BR01/2024-25/0012"));
    EXPECT_EQ(top<app::BillPaymentLinkScreen>()->billType(), QStringLiteral("Dry Clean"));
    nav()->pop();
    // The page was closed without a result, and the booking is still read again, unlike after the
    // no-bill screen above.
    ASSERT_TRUE(waitForRequests(kLoad, 2));
    nav()->pop();

    // A bill id without a number opens nothing.
    s = open(booking(R"("status":"Workdone","bill_id":"57")"));
    const int depth = nav()->depth();
    click(button(s, "StepDelivered"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Bill number not available yet."); }));
    EXPECT_EQ(lastNotice().kind, NoticeKind::warning);
    // No page was pushed: the warning takes the place of the payment screen.
    EXPECT_EQ(nav()->depth(), depth);
}

TEST_F(BookingDetail, BillSheetTriesTheKindVariantsInOrder) {
    // The kinds come from two places: the bill_type of the billing part gives Dry Clean and
    // Dryclean, and the booking's own service type, press, gives the third. The bill number has
    // spaces around it to show that they are trimmed.
    auto* s = open(booking(R"("status":"Workdone","billing_required":"Y","service_type":"press","bill_no":" B/1 ")",
                           QStringLiteral("[]"), QStringLiteral(R"({"bill_type":"Dry-Clean"})")));
    // Queued answers are used up one by one, so each of the three tries gets its own.
    server.queue(kBill, Answer::json(R"({"success":false})"));
    // A server error does not end the search; the next kind is still tried.
    server.queue(kBill, Answer::json("{}", 500));
    server.queue(kBill, Answer::json(R"({"success":"true","data":[]})"));  // text true: not found
    click(button(s, "BookingViewBill"));
    auto* sheet = waitForOverlay(QStringLiteral("BillDetailsSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->findChild<QLabel*>(QStringLiteral("BillSheetError")) != nullptr; }));
    QStringList tried;
    for (const auto& r : server.requestsTo(kBill)) tried << field(testsupport::ScriptedServer::formFields(r.body), "billType");
    EXPECT_EQ(tried, (QStringList{"Dry Clean", "Dryclean", "Press"}));
    EXPECT_EQ(names(lastFields(kBill)), (QStringList{"branch_code", "billNo", "billType"}));
    EXPECT_EQ(field(lastFields(kBill), "billNo"), QStringLiteral("B/1"));
    // "Exception: " once.
    EXPECT_EQ(text(sheet, "BillSheetError"), QStringLiteral("Exception: HTTP 500"));

    // Retry: the second variant finds it.
    server.clear();
    // Retry starts again from the first kind, which misses once more, so the bill below belongs to
    // the second.
    server.queue(kBill, Answer::json(R"({"success":false})"));
    server.queue(kBill, Answer::json(R"({"success":true,"work_status":"in_process","bill_date":"2025-01-10","tot_qty":"3.0",
 "bill_amt":"400","tot_gst_rate":"18.5","tot_gst_amt":"74","grand_amt":"474",
 "data":[{"cloth_name":"Shirt","work_type":"Steam","qty":"3","rate":"100","amount":"300"}]})"));
    click(sheet->findChild<QPushButton*>(QStringLiteral("BillSheetRetry")));
    // Retry shows its result in a new overlay, so the wait looks for one other than the old sheet
    // that already has its status label. A sheet still loading does not satisfy it.
    app::ModalOverlay* again = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        again = app::ModalOverlay::openIn(frame.get());
        return again && again != sheet && again->findChild<QLabel*>(QStringLiteral("BillSheetStatus"));
    }));
    // The server's in_process is turned into the wording used on screen.
    EXPECT_EQ(text(again, "BillSheetStatus"), QStringLiteral("⟳  In Process"));
    EXPECT_EQ(text(again, "BillSheetTotalQty"), QStringLiteral("Total Qty: 3"));
    // The rate is shown as a whole number, so 18.5 rounds up to 19, while amounts keep two
    // decimals and the quantity 3.0 loses its own.
    EXPECT_EQ(text(again, "BillSheetGstRate"), QStringLiteral("Gst Rate: 19 %"));
    EXPECT_EQ(text(again, "BillSheetGrandAmt"), QStringLiteral("Grand Amt: 474.00"));
}

// The items mix numbers, texts and null, and the second has no booking id. Each dialog suggests
// what is still to be handed over: 3 - 1 = 2 for the first, and 4 for the second, where null
// counts as nothing delivered.
TEST_F(BookingDetail, ItemQuantitiesPostWithAndWithoutBookingId) {
    auto* s = open(booking(R"("status":"26")",
                           QStringLiteral(R"([{"service_type":"Washing","quantity":3,"deliv_qty":1,"booking_id":"41"},
                                             {"service_type":"Press","quantity":"4","deliv_qty":null}])")));
    server.on(kQty, Answer::json(R"({"status":"success"})"));
    for (int item : {0, 1}) {
        click(button(s, item == 0 ? "ItemUpdate0" : "ItemUpdate1"));
        auto* dialog = waitForOverlay(QStringLiteral("DeliveredQtyDialog"));
        ASSERT_NE(dialog, nullptr);
        // This local hides the helper of the same name inside the loop.
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("QtyField"));
        EXPECT_EQ(field->text(), item == 0 ? QStringLiteral("2") : QStringLiteral("4"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("QtyUpdate")));
        ASSERT_TRUE(waitForRequests(kQty, item + 1));
        // The dialog must be gone and the reload finished before the next round looks up its
        // button.
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr && !s->state()->_loading; }));
    }
    const auto reqs = server.requestsTo(kQty);
    EXPECT_EQ(names(testsupport::ScriptedServer::formFields(reqs[0].body)),
              (QStringList{"booking_no", "branch_code", "booking_id", "service_type", "add_qty", "user_id"}));
    // Without a booking id the field is left out altogether and not sent empty.
    EXPECT_EQ(names(testsupport::ScriptedServer::formFields(reqs[1].body)),
              (QStringList{"booking_no", "branch_code", "service_type", "add_qty", "user_id"}));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Delivered quantity updated successfully."));
}

// Another copy of the program (the staff's) may move the same booking while
// this one's answer is lost: the check takes the move for this one only when
// the booking holds the status it asked for; the status it held before is
// "not saved"; any other is said as found, with nothing claimed.
TEST_F(BookingDetail, AMoveWhoseAnswerIsLostClaimsOnlyTheStatusItAskedFor) {
    const QString rejected = QStringLiteral("The booking is Rejected now: another change was made. Look at it before "
                                            "sending yours again.");
    // Each row gives the button pressed, the status another reading finds after the lost answer,
    // and the notice that must follow. The booking is Pending before each press.
    const struct {
        const char* what;
        const char* button;
        const char* found;  // the status the check reads
        QString said;
    } cases[] = {
        {"accept found", "BookingAccept", "Approved", QStringLiteral("Booking APPROVED")},
        {"accept absent", "BookingAccept", "Pending", app::WriteCheck::kNotSavedText},
        {"accept, the other copy rejected", "BookingAccept", "Rejected", rejected},
        {"reject, the other copy accepted", "BookingReject", "Approved",
         QStringLiteral("The booking is Approved now: another change was made. Look at it before sending yours again.")},
    };
    // Short timings let every case settle well inside the 10 s wait below.
    app::WriteCheck::setSpacingForTesting(10ms);
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear();
        // Each case is a bill or booking of its own: no write of an earlier case is in doubt.
        app::WriteGate::clearForTesting();
        // The connection closes without an answer, so the write is in doubt at once and no short
        // request limit is needed.
        server.on(kStatus, Answer::closed());
        // The status request itself is the turning point: loads before it read Pending, loads
        // after it read the row's status. The handler refers to the current row, so it is valid
        // only for its own round.
        server.onRequest(kLoad, [&](const testsupport::RecordedRequest&) {
            const QString status = server.count(kStatus) == 0 ? QStringLiteral("Pending") : QString::fromLatin1(c.found);
            return Answer::json(booking(QStringLiteral(R"("status":"%1")").arg(status)));
        });
        // The screen is pushed by hand because open() would put a fixed load answer in place of
        // the handler.
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        nav()->push(app::makeBookingDetail(ctx, QStringLiteral("BK7")));
        auto* s = top<app::BookingDetailScreen>();
        ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_loading && !s->state()->_busy; }));
        // Notices of earlier rounds stay in the history, so only those from this point on are
        // looked at.
        const int first = noticeCount();
        click(button(s, c.button));
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().mid(first).contains(c.said); }, 10s))
            << noticeTexts().mid(first).join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(idle(s));
        const QStringList said = noticeTexts().mid(first);
        // Never a success notice for another copy's move.
        EXPECT_EQ(said.filter(QStringLiteral("Booking ")).size(), c.said.startsWith(QStringLiteral("Booking ")) ? 1 : 0)
            << said.join(QStringLiteral(" | ")).toStdString();
        // However the check turns out, the write is not sent a second time on its own.
        EXPECT_EQ(server.count(kStatus), 1);
        nav()->pop();
    }
}

// The same for a piece handed over from a booking's item: the rise of that
// item's count since the read just before the send must be this write's pieces.
TEST_F(BookingDetail, AHandOverWhoseAnswerIsLostClaimsOnlyItsOwnPieces) {
    const QString success = QStringLiteral("Delivered quantity updated successfully.");
    // One piece is sent each time, and the count just before is 2. A reading of 3 is a rise of 1,
    // this write's own; 2 is no rise, so nothing was saved; 4 is a rise of 2, more than was sent,
    // so it cannot be claimed.
    const struct {
        const char* what;
        int checked;  // the Washing item's pieces as the check reads them (2 before the send)
        QString said;
    } cases[] = {
        {"its own pieces", 3, success},
        {"absent", 2, app::WriteCheck::kNotSavedText},
        {"another copy's piece and this one's", 4,
         QStringLiteral("The delivered count changed by 2, not by your 1: another change was made. Look at the booking "
                        "before sending yours again.")},
    };
    app::WriteCheck::setSpacingForTesting(10ms);
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear();
        // Each case is a bill or booking of its own: no write of an earlier case is in doubt.
        app::WriteGate::clearForTesting();
        server.on(kQty, Answer::closed());
        // The screen opens on 1, a later reading before the send gives 2, and those after the send
        // give the row's count. The step from 1 to 2 matters: measured from the 1 on screen, the
        // absent case would look like a rise of 1 and be reported as a success.
        int loads = 0;
        server.onRequest(kLoad, [&](const testsupport::RecordedRequest&) {
            // Loaded with one Washing piece handed over; another copy hands one more over before the press.
            const int washing = ++loads == 1 ? 1 : server.count(kQty) == 0 ? 2 : c.checked;
            // The Press item stays at 3 throughout, as only the count of the item being handed
            // over may decide the outcome.
            return Answer::json(booking(QStringLiteral(R"("status":"26")"),
                                        QStringLiteral(R"([{"service_type":"Washing","quantity":5,"deliv_qty":%1,"booking_id":"41"},)"
                                                       R"({"service_type":"Press","quantity":"4","deliv_qty":"3"}])")
                                            .arg(washing)));
        });
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        nav()->push(app::makeBookingDetail(ctx, QStringLiteral("BK7")));
        auto* s = top<app::BookingDetailScreen>();
        ASSERT_TRUE(testsupport::waitUntil([s] { return !s->state()->_loading; }));
        click(button(s, "ItemUpdate0"));
        auto* dialog = waitForOverlay(QStringLiteral("DeliveredQtyDialog"));
        ASSERT_NE(dialog, nullptr);
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("QtyField"));
        testsupport::inLoop([field] {
            // The field already holds a suggested quantity; selecting it makes the typed 1 replace
            // it instead of being added to its digits.
            field->selectAll();
            QTest::keyClicks(field, QStringLiteral("1"));
        });
        const int first = noticeCount();
        click(dialog->findChild<QPushButton*>(QStringLiteral("QtyUpdate")));
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().mid(first).contains(c.said); }, 10s))
            << noticeTexts().mid(first).join(QStringLiteral(" | ")).toStdString();
        // The notice can come before the work is over, so the update and any reload are waited for
        // before the page is popped.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->_qtyUpdating && !s->state()->_loading; }));
        const QStringList said = noticeTexts().mid(first);
        // The success text may appear only when the rise was exactly the one piece sent; in the
        // other two rows it would claim too much.
        EXPECT_EQ(said.contains(success), c.said == success) << said.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(server.count(kQty), 1);
        nav()->pop();
    }
}

// Walks the steps without a mouse. Return on a focused chip must do what a click does, both for a
// step that sends at once and for one that opens a sheet.
TEST_F(BookingDetail, KeyboardRoadAndF5) {
    auto* s = open(booking(R"("status":"approved")"));
    server.on(kStatus, Answer::json(R"({"status":"success","new_status":"Picked"})"));
    auto* picked = button(s, "StepPicked");
    testsupport::inLoop([&] { picked->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(picked, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return text(s, "BookingStatusChip") == QStringLiteral("PICKED"); }));
    ASSERT_TRUE(idle(s));
    // In Process now takes the focus by Tab; Enter opens its sheet, Escape closes it.
    auto* inProcess = button(s, "StepInProcess");
    ASSERT_TRUE(inProcess->focusPolicy() & Qt::TabFocus);
    // A locked step is left out of the Tab order, so the keyboard reaches only steps that can be
    // taken.
    EXPECT_FALSE(button(s, "StepDelivered")->focusPolicy() & Qt::TabFocus);
    testsupport::inLoop([&] { inProcess->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(inProcess, Qt::Key_Return);
    auto* sheet = waitForOverlay(QStringLiteral("BillNoBillSheet"));
    ASSERT_NE(sheet, nullptr);
    testsupport::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    testsupport::keyClick(s, Qt::Key_F5);
    // The opening of the screen was the first load, so F5 must bring the count to at least two.
    EXPECT_TRUE(waitForRequests(kLoad, 2));
}

// F5 pressed on a focused control reaches the screen and reloads; the back
// arrow and Alt+Left both hand true back to the opener, once.
TEST_F(BookingDetail, F5FromAControlReloadsAndLeavingHandsTrueBack) {
    struct Case {
        const char* name;
        bool altLeft;
    };
    for (const Case c : {Case{"back arrow", false}, Case{"Alt+Left", true}}) {
        SCOPED_TRACE(c.name);
        server.on(kLoad, Answer::json(booking(R"("status":"approved")")));
        auto result = std::make_shared<Result>();
        // Built directly and not through open(), because the page has to be pushed by an opener
        // that waits for its result.
        auto* s = new app::BookingDetailScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                               QStringLiteral("Owner"), QStringLiteral("BK7"));
        // The coroutine runs up to its wait during this call, so the page is already pushed when
        // the next line runs. It resumes once the page has handed back its result.
        awaitPage(nav(), s, result);
        ASSERT_TRUE(idle(s));
        auto* picked = button(s, "StepPicked");
        ASSERT_NE(picked, nullptr);
        testsupport::inLoop([&] { picked->setFocus(Qt::TabFocusReason); });
        // The server is not cleared between the two rounds, so the reload is counted from here.
        const int loads = server.count(kLoad);
        testsupport::keyClick(picked, Qt::Key_F5);
        ASSERT_TRUE(waitForRequests(kLoad, loads + 1));
        ASSERT_TRUE(idle(s));
        // A reload must not hand anything back; the opener is still waiting.
        EXPECT_EQ(result->resumed, 0);
        if (c.altLeft)
            testsupport::keyClick(s, Qt::Key_Left, Qt::AltModifier);
        else
            click(s->backButton());
        // Exactly one resumption is expected, whichever way the page was left.
        ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
        ASSERT_TRUE(result->value.has_value());
        // The type is checked as well, since other values, such as a number other than zero, would
        // also convert to true.
        EXPECT_EQ(result->value->typeId(), QMetaType::Bool);
        EXPECT_TRUE(result->value->toBool());
        EXPECT_EQ(top<app::BookingDetailScreen>(), nullptr);
    }
}

}  // namespace TEST_FILE_SCOPE
