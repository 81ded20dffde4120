// The payment screen of a booking without a bill against a scripted server:
// each load answer, each delivery answer, the delivery checks in order with
// their texts, the split as the tiles show it, the request with its headers
// and fields in order, and the result handed back only on success.
#include "billing_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "payments/no_bill_payment_screen.h"
#include "ui/selector_sheet.h"
#include "ui/busy_action.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;
using Amount = app::NoBillPaymentScreen::Amount;

namespace {

// Both paths come from the screen's own constants, so a changed path moves the scripted answers
// and the request counts along with it.
const QString kLoad = app::NoBillPaymentScreenState::kLoadPath;
const QString kDeliver = app::NoBillPaymentScreenState::kDeliverPath;

// The defaults make a booking that owes 500 + 100 and holds 200 in advance, so 400 is left to pay.
// `extra` goes in just before the closing brace and must bring its own leading comma. With the
// default `extra` the word "true" stands only at `success`, which lets tests swap it with a plain
// replace; "Workdone" and "BK11" are swapped the same way.
QByteArray booking(const QString& extra = {}, const char* payable = "500", const char* pend = "100", const char* adv = "200") {
    return QStringLiteral(R"({"success":true,"booking_no":"BK11","pickup_date":"2025-01-11","status":"Workdone","quantity":"4",)"
                          R"("payable_amt":"%1","pend_amt":"%2","adv_amt":"%3"%4})")
        .arg(QString::fromLatin1(payable), QString::fromLatin1(pend), QString::fromLatin1(adv), extra)
        .toUtf8();
}

using Result = billtest::PageResult;
using billtest::awaitPage;

// Opens one payment screen at a time in the test frame and keeps its outcome in `result`. Tests
// script the server first, open the screen, then drive it by keys and read the notices, the
// request fields and `result`.
class NoBillPayment : public billtest::BillFrame {
protected:
    // The base frame is set up first. The short request limit bounds how long an unanswered
    // request can hold a test, and the zero select delay takes out the pause that TearDown puts
    // back as 50.
    void SetUp() override {
        BillFrame::SetUp();
        app::NoBillPaymentScreenState::setRequestLimitForTesting(2s);
        app::NoBillPaymentScreen::setSelectDelayForTesting(0);
    }
    // These settings are static and outlive the fixture, so they are put back here; otherwise
    // later tests in the same process would run with the short limit and no delay.
    void TearDown() override {
        app::NoBillPaymentScreenState::setRequestLimitForTesting(std::nullopt);
        app::NoBillPaymentScreen::setSelectDelayForTesting(50);
        BillFrame::TearDown();
    }
    // Each call makes a fresh `result`, so `resumed` counts from zero for this screen alone. A
    // test that opens several screens must wait for the old one to resume before calling this
    // again, since the member then points to the new result.
    app::NoBillPaymentScreen* open(const QString& no = QStringLiteral("BK11"), int qty = 4, double payable = 500) {
        result = std::make_shared<Result>();
        auto* s = new app::NoBillPaymentScreen(no, QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), qty, payable);
        awaitPage(nav(), s, result);
        return s;
    }
    // Opened and loaded with `answer`.
    app::NoBillPaymentScreen* loaded(const QByteArray& answer) {
        // The answer is scripted before the screen opens, because opening with a booking number
        // starts the load at once.
        server.on(kLoad, Answer::json(answer));
        auto* s = open();
        // An EXPECT and not an ASSERT: gtest's fatal checks need a function returning void, and
        // this one returns the screen. A failed load therefore still hands the pointer back.
        EXPECT_TRUE(testsupport::waitUntil([&] { return s->state()->loaded() && !s->state()->loading; }));
        return s;
    }
    // Replaces the field's whole content through real key events, so the screen's handlers run as
    // they would for a user. The Backspace clears the selection by itself, which is why an empty
    // `text` leaves the field empty.
    static void typeInto(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    // Picks a mode through the sheet by keyboard. The sheet's buttons are found by object name,
    // which is the mode's text, such as "From Advance". A fatal check in here ends only this
    // helper, not the calling test, so the caller goes on to its own checks.
    void chooseMode(app::NoBillPaymentScreen* s, const QString& mode) {
        testsupport::inLoop([s] { s->modeButton()->setFocus(Qt::OtherFocusReason); });
        testsupport::keyClick(s->modeButton(), Qt::Key_Return);
        app::SelectorSheet* sheet = nullptr;
        // The sheet is looked up again on each poll, since it does not exist until the key press
        // has been handled; the assignment inside the condition keeps the pointer for the next
        // step.
        ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(mode), Qt::Key_Return);
        // Waits until the sheet is gone from the object tree and not merely hidden, so the next
        // chooseMode cannot pick up the old one. The frame is then made active again, as focus
        // checks and key presses rely on it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame->findChild<app::SelectorSheet*>() == nullptr; }));
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // Presses Ctrl+D and waits for a new notice with no save running. The count is taken before
    // the press because `saving` alone proves nothing: a delivery refused by a local check may
    // leave it false throughout. It reads `s` while waiting, so it suits only deliveries that
    // leave the screen open.
    bool deliverAndWait(app::NoBillPaymentScreen* s, int notices = 1) {
        const int before = noticeCount();
        testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
        return testsupport::waitUntil([&] { return noticeCount() >= before + notices && !s->state()->saving; }, 5s);
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Shared with the code awaiting the page. `resumed` tells that the page has closed, and
    // `value` is empty when it closed without a delivery.
    std::shared_ptr<Result> result;
};

TEST_F(NoBillPayment, LoadAnswers) {
    // The screen is opened with quantity 4 and payable 500, so other figures must come from the
    // answer: "2.5" shows as 3, "3 pcs" as 3, "1,250.50" as 1250.50, and missing amounts as 0.00.
    // A missing status shows a dash. For `success` the words "SUCCESS" and "1" and the number 1
    // pass, while the text "true" in the refused case does not.
    struct Case {
        const char* name;
        Answer answer;
        bool ok;
        const char* error;      // error card and failure notice
        QStringList shown;      // quantity, payable, pending, advance, status chip, pickup
    } cases[] = {
        {"success word in capitals", Answer::json(booking().replace("true", "\"SUCCESS\"")), true, "",
         {"4", "500.00", "100.00", "200.00", "workdone", "📅 11-01-2025"}},
        {"success 1", Answer::json(booking().replace("true", "1")), true, "", {"4", "500.00", "100.00", "200.00", "workdone", "📅 11-01-2025"}},
        {"success \"1\"", Answer::json(booking().replace("true", "\"1\"")), true, "", {"4", "500.00", "100.00", "200.00", "workdone", "📅 11-01-2025"}},
        {"delivQty when deliv_qty is missing", Answer::json(booking(QStringLiteral(R"(,"delivQty":"3")"))), true, "",
         {"3", "500.00", "100.00", "200.00", "workdone", "📅 11-01-2025"}},
        {"decimal quantity, grouped amounts", Answer::json(R"({"success":true,"quantity":"2.5","payable_amt":"1,250.50","status":"VOID"})"), true, "",
         {"3", "1250.50", "0.00", "0.00", "void", ""}},
        {"quantity with letters", Answer::json(R"({"success":true,"quantity":"3 pcs","deliv_qty":" "})"), true, "",
         {"3", "0.00", "0.00", "0.00", "—", ""}},
        {"refused without message", Answer::json(R"({"success":false})"), false, "Exception: Booking not found.", {}},
        {"refused with message", Answer::json(R"({"success":"true","message":"Closed <b>now</b>"})"), false, "Exception: Closed <b>now</b>", {}},
        {"status 500", Answer::json("{}", 500), false, "Exception: HTTP 500", {}},
        {"a list", Answer::json(R"([{"success":true}])"), false, "Exception: Invalid response format", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing also resets the request count, which the wait below needs in order to see
        // exactly one load per case.
        server.clear();
        server.on(kLoad, c.answer);
        auto* s = open();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kLoad) == 1 && !s->state()->loading; }));
        // The lists are compared in order, so this checks the order of the fields as well as their
        // values.
        EXPECT_EQ(lastFields(kLoad), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"booking_no", "BK11"}}));
        EXPECT_EQ(s->state()->loaded(), c.ok);
        auto* error = s->findChild<QLabel*>(QStringLiteral("NoBillErrorText"));
        if (c.ok) {
            auto* chip = s->findChild<QLabel*>(QStringLiteral("NoBillStatusChip"));
            auto* pickup = s->findChild<QLabel*>(QStringLiteral("NoBillPickupDate"));
            // All six texts are compared as one list, so a failure prints the whole row and not
            // just the first wrong field.
            EXPECT_EQ((QStringList{s->quantityField()->text(), s->amountField(Amount::Payable)->text(),
                                   s->amountField(Amount::Pending)->text(), s->amountField(Amount::Advance)->text(), chip->text(),
                                   pickup->text()}),
                      c.shown);
            EXPECT_TRUE(chip->isVisible());
            EXPECT_FALSE(error->isVisible());
            EXPECT_TRUE(s->quantityField()->isVisible());
        } else {
            EXPECT_TRUE(error->isVisible());
            // The expected text holds the server's message with its tags as they came; the same
            // string must reach both the error card and the notice.
            EXPECT_EQ(error->text(), QString::fromUtf8(c.error));
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.error));
            EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
            // A failed load hides the entry fields, so nothing can be typed for a booking that was
            // not read.
            EXPECT_FALSE(s->quantityField()->isVisible());
        }
        nav()->pop();
        // Going back must resume the caller exactly once and with no value, which is how the
        // caller tells it from a delivery. The wait also has to end before the next open()
        // replaces `result`.
        ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
        EXPECT_FALSE(result->value.has_value());
    }

    // Retry loads again; a booking that is delivered or void locks the quantity and keeps the focus.
    server.clear();
    // The queued answer serves the first load only; the standing one below then answers the retry.
    server.queue(kLoad, Answer::json(R"({"success":false})"));
    // A status of "26" is treated as delivered, as the notice at the end of this test shows.
    server.on(kLoad, Answer::json(booking().replace("Workdone", "26")));
    auto* s = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->retryButton()->isVisible(); }));
    click(s->retryButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->loaded(); }));
    EXPECT_TRUE(s->quantityField()->isReadOnly());
    // An open booking gets the focus on this field after loading, as KeyboardRoad checks; a locked
    // one must not.
    EXPECT_FALSE(s->amountField(Amount::CurrentPaid)->hasFocus());
    // An amount and a mode are set first, because Cash with nothing paid is refused at the sheet
    // and a delivery without a mode is refused for that reason. What remains to stop this delivery
    // is the booking's status.
    typeInto(s->amountField(Amount::CurrentPaid), QStringLiteral("10"));
    chooseMode(s, QStringLiteral("Cash"));
    ASSERT_TRUE(deliverAndWait(s));
    EXPECT_EQ(lastNotice().message, QStringLiteral("This Booking No. is already Delivered."));
}

TEST_F(NoBillPayment, OpenedWithoutABookingLoadsNothing) {
    // A null booking number with quantity 0 and payable -5: both figures must leave their fields
    // blank and not show as "0" or a negative amount.
    auto* s = open(QString(), 0, -5);
    // Gives a wrongly started load time to reach the server before the count is read.
    testsupport::pump(50);
    EXPECT_EQ(server.count(kLoad), 0);
    EXPECT_EQ(s->quantityField()->text(), QString());
    EXPECT_EQ(s->amountField(Amount::Payable)->text(), QString());
    ASSERT_TRUE(deliverAndWait(s));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Please load a booking first."));
    // From Advance needs a booking.
    chooseMode(s, QStringLiteral("From Advance"));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Please load a booking first."));
    // The refused mode was not taken: the button still shows its prompt.
    EXPECT_EQ(s->modeButton()->text(), QStringLiteral("👛  Select MOP  ▾"));
    // Unpaid is worked out before any load.
    typeInto(s->amountField(Amount::Payable), QStringLiteral("80"));
    chooseMode(s, QStringLiteral("Unpaid"));
    // The 80 typed is the whole sum due, as there are no earlier dues and no advance, and with
    // Unpaid all of it becomes pending.
    EXPECT_EQ(s->summary(), (QStringList{"₹ 80.00", "₹ 0.00", "₹ 80.00", "₹ 0.00"}));
}

TEST_F(NoBillPayment, SplitPerModeAsTheTilesShowIt) {
    // The sum due is payable + pending - advance, not below zero: 500 + 100 - 200 = 400. Paying
    // 450 adds 50 to the advance, paying 300 leaves 100 pending. Unpaid leaves the advance alone,
    // so 600 stays due and the 200 is kept. An advance of 600 against 500 leaves 100, and 50 paid
    // in cash on top makes 150.
    struct Case {
        const char* name;
        const char *payable, *pend, *adv;
        const char* paid;  // typed before the mode ("" none)
        const char* mode;
        QStringList tiles;  // final payable, paid, current pending, current advance
        const char* notice;  // the last notice ("" none)
    } cases[] = {
        {"cash 400", "500", "100", "200", "400", "Cash", {"₹ 400.00", "₹ 400.00", "₹ 0.00", "₹ 0.00"}, ""},
        {"cash 450", "500", "100", "200", "450", "Cash", {"₹ 400.00", "₹ 450.00", "₹ 0.00", "₹ 50.00"}, ""},
        {"cash 300", "500", "100", "200", "300", "Cash", {"₹ 400.00", "₹ 300.00", "₹ 100.00", "₹ 0.00"}, ""},
        {"unpaid", "500", "100", "200", "", "Unpaid", {"₹ 600.00", "₹ 0.00", "₹ 600.00", "₹ 200.00"}, ""},
        {"from advance covering", "500", "0", "600", "", "From Advance", {"₹ 0.00", "₹ 0.00", "₹ 0.00", "₹ 100.00"}, ""},
        {"cash while covered", "500", "0", "600", "50", "Cash", {"₹ 0.00", "₹ 50.00", "₹ 0.00", "₹ 150.00"},
         "Advance already covers the full amount.\nPlease use 'From Advance' or 'Mix Payment'."},
        {"cash with nothing paid", "500", "100", "200", "", "Cash", {"₹ 400.00", "₹ 0.00", "₹ 400.00", "₹ 0.00"},
         "Paid amount must be greater than 0 for Cash payment."},
        {"from advance with a paid amount", "500", "100", "200", "20", "From Advance", {"₹ 400.00", "₹ 20.00", "₹ 380.00", "₹ 0.00"},
         "You have entered a paid amount. Please use Mix Payment option."},
        {"from advance without advance", "500", "100", "0", "", "From Advance", {"₹ 600.00", "₹ 0.00", "₹ 600.00", "₹ 0.00"},
         "Advance amount does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The standing load answer is replaced for each case; the wait inside looks at the new
        // screen's state, so the server need not be cleared.
        auto* s = loaded(booking({}, c.payable, c.pend, c.adv));
        ASSERT_NE(s, nullptr);
        // Dues and advance are the server's.
        EXPECT_TRUE(s->amountField(Amount::Pending)->isReadOnly());
        EXPECT_TRUE(s->amountField(Amount::Advance)->isReadOnly());
        // Counted before typing, so that in the cases without a notice one raised by the typing
        // fails the test too.
        const int before = noticeCount();
        // Typed with the cover hint's clock in mind: a hint may show on typing already.
        if (*c.paid) typeInto(s->amountField(Amount::CurrentPaid), QString::fromLatin1(c.paid));
        chooseMode(s, QString::fromUtf8(c.mode));
        EXPECT_EQ(s->summary(), c.tiles);
        if (*c.notice)
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
        else
            EXPECT_EQ(noticeCount(), before);
        nav()->pop();
        ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
    }
}

TEST_F(NoBillPayment, DeliveryChecksInOrder) {
    // Each row meets one delivery check. Card is chosen with 10 typed and the amount is then set
    // to 0, so it is the delivery and not the sheet that finds nothing paid. Mix needs no such
    // step: the sheet lets it through with no amount.
    struct Case {
        const char* name;
        QByteArray answer;
        const char* qty;   // typed ("" leaves it)
        const char* paid;  // typed before the mode
        const char* mode;  // "" none
        const char* paidAfter;  // typed after the mode ("" leaves it)
        const char* text;
        NoticeKind kind;
        const char* focus;  // object name of the focus afterwards ("" not checked)
    } cases[] = {
        {"no mode", booking(), "", "", "", "", "Please select Mode of Payment.", NoticeKind::warning, "NoBillModeButton"},
        {"delivered", booking().replace("Workdone", "Delivered"), "", "", "Unpaid", "", "This Booking No. is already Delivered.",
         NoticeKind::help, ""},
        {"void", booking().replace("Workdone", "Void"), "", "", "Unpaid", "", "This booking is Void. Cannot deliver.", NoticeKind::warning, ""},
        {"no quantity", booking(), "0", "", "Unpaid", "", "Enter a valid Quantity", NoticeKind::failure, ""},
        {"card with nothing paid", booking(), "", "10", "Card", "0", "For Card, Paid Amount should be greater than 0.", NoticeKind::help,
         "NoBillCurrentPaid"},
        {"mix with nothing paid", booking(), "", "", "Mix", "", "For Mix payment, Current Paid Amount must be greater than 0.",
         NoticeKind::warning, "NoBillCurrentPaid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = loaded(c.answer);
        ASSERT_NE(s, nullptr);
        // The order of these steps matters: what is typed before the mode is seen by the sheet's
        // checks, and what is typed after it only by the delivery's.
        if (*c.qty) typeInto(s->quantityField(), QString::fromLatin1(c.qty));
        if (*c.paid) typeInto(s->amountField(Amount::CurrentPaid), QString::fromLatin1(c.paid));
        if (*c.mode) chooseMode(s, QString::fromUtf8(c.mode));
        if (*c.paidAfter) typeInto(s->amountField(Amount::CurrentPaid), QString::fromLatin1(c.paidAfter));
        ASSERT_TRUE(deliverAndWait(s));
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.text));
        EXPECT_EQ(lastNotice().kind, c.kind);
        // The failure raised by a local check is plain, unlike the failures from a server answer
        // in DeliveryAnswersAndTheResultMap.
        if (c.kind == NoticeKind::failure) EXPECT_TRUE(lastNotice().plain);
        // Polled, because the focus may move after the notice is shown, and for a moment no widget
        // may have it at all.
        if (*c.focus) EXPECT_TRUE(testsupport::waitUntil([&] {
            return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == QLatin1String(c.focus);
        }));
        // The server is not cleared between cases, so a zero here covers the earlier rows as well:
        // a refused check sends nothing.
        EXPECT_EQ(server.count(kDeliver), 0);
        nav()->pop();
        ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
    }

    // The cover check: Cash chosen while the advance does not cover, then a reload finds it covered.
    server.clear();
    // At first 100 is due against an advance of 50, so 50 is left and Cash with 10 is accepted.
    // The reload raises the advance to 500, which covers the 100 while Cash is still chosen.
    server.queue(kLoad, Answer::json(booking({}, "100", "0", "50")));
    server.on(kLoad, Answer::json(booking({}, "100", "0", "500")));
    auto* s = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->loaded(); }));
    typeInto(s->amountField(Amount::CurrentPaid), QStringLiteral("10"));
    chooseMode(s, QStringLiteral("Cash"));
    // Ctrl+O loads the same booking again.
    testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kLoad) == 2 && !s->state()->loading; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->amountField(Amount::CurrentPaid)); }));
    // The reload reset the paid amount with the hint; the delivery's own hint, asked for
    // within 1.5 s of it, is not shown again.
    const QString hint = QStringLiteral("Advance already covers the full amount.\nPlease use 'From Advance' or 'Mix Payment'.");
    EXPECT_EQ(s->amountField(Amount::CurrentPaid)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(noticeTexts().count(hint), 1);
    // deliverAndWait would time out here, since no new notice is due. The sign that the delivery
    // was refused is the focus moving to the mode button.
    testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->modeButton()); }));
    EXPECT_EQ(noticeTexts().count(hint), 1);
    // Too many pieces: the field puts the total back at once.
    typeInto(s->quantityField(), QStringLiteral("12"));
    // The limit is the booking's quantity of 4: the 1 is within it, and the 2 that makes it 12
    // goes over.
    EXPECT_EQ(s->quantityField()->text(), QStringLiteral("4"));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Delivered Quantity cannot be greater than 4."));
    EXPECT_EQ(server.count(kDeliver), 0);
}

TEST_F(NoBillPayment, DeliveryAnswersAndTheResultMap) {
    // A lost delivery is found absent as soon as its checks agree.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    // Unlike the load, a delivery takes only a JSON true as success; the text "true" is a failure.
    // A message and an error are joined with ": ", and an empty error adds nothing. In the last
    // three rows the booking is read again through the load path, which still answers "Workdone",
    // so the delivery counts as not stored.
    struct Case {
        const char* name;
        Answer answer;
        const char* text;  // nullptr: "Network error: " and the failure's description
    } cases[] = {
        {"status text true", Answer::json(R"({"status":"true"})"), "Failed to mark delivered"},
        {"refused with error", Answer::json(R"({"status":false,"message":"No <i>luck</i>","error":"ledger"})"), "No <i>luck</i>: ledger"},
        {"refused, empty error", Answer::json(R"({"status":0,"message":"Busy","error":""})"), "Busy"},
        {"status 500", Answer::json("{}", 500), "Server error: 500"},
        // Not the object a write is answered with: the booking is read to find out.
        {"a list", Answer::json("[]"), "It was not saved. You can send it again."},
        // No readable answer: the booking, loaded again, is not delivered, so it was not stored.
        {"not JSON", Answer::json("<html>"), "It was not saved. You can send it again."},
        {"closed", Answer::closed(), "It was not saved. You can send it again."},
    };
    // One screen serves all the rows, which itself shows that a failed delivery leaves it usable
    // and its entries ready to send again.
    auto* s = loaded(booking());
    typeInto(s->quantityField(), QStringLiteral("3"));
    typeInto(s->amountField(Amount::CurrentPaid), QStringLiteral("450"));
    chooseMode(s, QStringLiteral("Cash"));
    // 500 + 100 - 200 leaves 400 due, so 50 of the 450 goes to the advance.
    EXPECT_EQ(s->summary(), (QStringList{"₹ 400.00", "₹ 450.00", "₹ 0.00", "₹ 50.00"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kDeliver, c.answer);
        const int sent = server.count(kDeliver);
        ASSERT_TRUE(deliverAndWait(s));
        // Exactly one more request: an unclear answer leads to reading the booking, not to sending
        // the delivery a second time.
        EXPECT_EQ(server.count(kDeliver), sent + 1);
        if (c.text)
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.text));
        else
            EXPECT_TRUE(lastNotice().message.startsWith(QStringLiteral("Network error: "))) << lastNotice().message.toStdString();
        // On red (amber when not stored), the screen stays with what was entered.
        EXPECT_EQ(lastNotice().kind, QString::fromUtf8(c.text ? c.text : "").startsWith(QStringLiteral("It was not saved"))
                                         ? NoticeKind::warning
                                         : NoticeKind::failure);
        EXPECT_FALSE(lastNotice().plain);
        EXPECT_EQ(result->resumed, 0);
        // The text must be just as typed, "450" and not "450.00", so the fields were neither reset
        // nor filled again.
        EXPECT_EQ(s->amountField(Amount::CurrentPaid)->text(), QStringLiteral("450"));
        EXPECT_EQ(s->quantityField()->text(), QStringLiteral("3"));
    }
    // Only `status` true closes the screen, with the map.
    server.on(kDeliver, Answer::json(R"({"status":true})"));
    // Success closes the screen, so the wait watches `result` and leaves `s` alone; deliverAndWait
    // would go on reading it.
    testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
    ASSERT_TRUE(result->value.has_value());
    // `payable` in the map is the 400 left after the advance, while the request below sends 600.00
    // as `payable_amt`, the 500 and the 100 before the advance is taken off.
    EXPECT_EQ(result->value->toMap(), (QVariantMap{{"confirm", true}, {"quantity", 3}, {"payable", 400.0}, {"paid", 450.0}, {"mop", "Cash"}}));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Delivered updated successfully"));
    EXPECT_EQ(lastNotice().kind, NoticeKind::success);

    // The failed rows above went to the same path, so the last request is the one that succeeded.
    const auto reqs = server.requestsTo(kDeliver);
    EXPECT_EQ(reqs.last().headers.value("content-type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
    EXPECT_EQ(reqs.last().headers.value("accept"), QByteArray("application/json"));
    EXPECT_EQ(lastFields(kDeliver), (QList<QPair<QString, QString>>{{"booking_no", "BK11"}, {"branch_code", "BR01"}, {"user_id", "1001"},
                                                                    {"deliv_qty", "3"}, {"payable_amt", "600.00"}, {"paid_amt", "450.00"},
                                                                    {"pendingAmt", "0.00"}, {"advanceAmt", "50.00"}, {"mop", "Cash"}}));
}

TEST_F(NoBillPayment, ADeliveryFoundDoneIsClaimedOnlyWhenTheHistoryNamesThisUser) {
    // The answer is lost and the booking, read again, is delivered: the shop's history of status
    // changes says by whom. Another copy of the program may have delivered it.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    const QString history = QStringLiteral("/applications/varorivova/reports/employee_history_report.php");
    // One history entry. The time is fixed, and the notice naming another user must show it day
    // first: 2026-12-18 becomes 18-12-2026.
    const auto row = [](const char* no, const char* status, const char* user, const char* name) {
        return QStringLiteral(R"({"changed_at":"2026-12-18 10:15:00","event_type":"booking","reference_no":"%1",)"
                              R"("old_status":"Workdone","new_status":"%2","changed_by_user_id":"%3","changed_by_name":"%4"})")
            .arg(QLatin1String(no), QLatin1String(status), QLatin1String(user), QLatin1String(name));
    };
    const auto list = [](const QStringList& rows) {
        return QStringLiteral(R"({"status":"success","history":[%1]})").arg(rows.join(QLatin1Char(','))).toUtf8();
    };
    const QString other = QStringLiteral("The booking was delivered by Ravi at 18-12-2026 10:15:00, not by this delivery. "
                                         "Look at the booking before delivering it again.");
    const QString nobody = QStringLiteral("The booking is delivered now, but nothing shows whether by this delivery or "
                                          "another one. Look at the booking before delivering it again.");
    // The screen is opened as user 1001. BK21 is claimed for its "Delivered" row by that user, not
    // for the "Workdone" row before it; BK22 names user 1002. BK230 contains BK23 but is another
    // booking, so that case ends with nobody known. BK24 closes the screen without reading the
    // history.
    struct Case {
        const char* no;
        Answer deliver;
        QByteArray history;  // empty: the history is not read
        QString text;
        bool closes;
    } cases[] = {
        {"BK21", Answer::closed(), list({row("BK21", "Workdone", "1001", "Owner"), row("BK21", "Delivered", "1001", "Owner")}),
         QStringLiteral("Delivered updated successfully"), true},
        {"BK22", Answer::closed(), list({row("BK22", "Delivered", "1002", "Ravi")}), other, false},
        // The reference matches by part: another booking's change says nothing of this one.
        {"BK23", Answer::closed(), list({row("BK230", "Delivered", "1001", "Owner")}), nobody, false},
        // Refused as delivered already: this send did not do it, so its figures are not claimed.
        {"BK24", Answer::json(R"({"status":false,"message":"This Booking No. is already Delivered."})"), {},
         QStringLiteral("This Booking No. is already Delivered."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.no);
        const QString no = QString::fromLatin1(c.no);
        // The booking first loads as "Workdone", so the quantity can be edited and the delivery
        // passes the local status check.
        server.on(kLoad, Answer::json(booking().replace("BK11", c.no)));
        auto* s = open(no);
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->loaded() && !s->state()->loading; }));
        typeInto(s->quantityField(), QStringLiteral("3"));
        typeInto(s->amountField(Amount::CurrentPaid), QStringLiteral("450"));
        chooseMode(s, QStringLiteral("Cash"));
        server.on(kDeliver, c.deliver);
        // Swapped only after the screen has loaded, so that the delivered status is met by the
        // read that follows the lost answer and not by the screen's own load.
        server.on(kLoad, Answer::json(booking().replace("BK11", c.no).replace("Workdone", "Delivered")));
        if (!c.history.isEmpty()) server.on(history, Answer::json(c.history));
        // The server keeps its counts over the cases, so whether the history was read is judged by
        // the rise from here.
        const int reads = server.count(history);
        // The screen closes within each case if all goes well. The guarded pointer becomes null
        // once it is destroyed, so the pop at the end runs only for a screen that still exists.
        const QPointer<app::NoBillPaymentScreen> screen(s);
        const int from = noticeCount();
        // The notices since this case began. The expected text is searched for among them, as it
        // need not be the last one.
        const auto said = [&] { return noticeTexts().mid(from); };
        testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return said().contains(c.text); }, 10s)) << said().join(" | ").toStdString();
        if (c.closes) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
            ASSERT_TRUE(result->value.has_value());
            // With no history to name this user only `confirm` is returned; when the history does
            // name them, the amounts entered are returned too.
            if (c.history.isEmpty())
                EXPECT_EQ(result->value->toMap(), (QVariantMap{{"confirm", true}}));
            else
                EXPECT_EQ(result->value->toMap().value("paid"), QVariant(450.0));
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->saving; }));
            EXPECT_EQ(result->resumed, 0);
            EXPECT_FALSE(said().contains(QStringLiteral("Delivered updated successfully")));
            // The booking is delivered, so telling the user that nothing was saved would invite a
            // second delivery.
            EXPECT_FALSE(said().contains(app::WriteCheck::kNotSavedText));
            EXPECT_EQ(s->amountField(Amount::CurrentPaid)->text(), QStringLiteral("450"));
            // Pressed again once the check's window is past, it goes to the server, which refuses it:
            // the booking is delivered, and this payment is not claimed.
            server.on(kDeliver, Answer::json(R"({"status":false,"message":"This Booking No. is already Delivered."})"));
            testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
            ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }, 10s)) << said().join(" | ").toStdString();
            EXPECT_EQ(result->value->toMap(), (QVariantMap{{"confirm", true}}));
            EXPECT_TRUE(said().contains(QStringLiteral("This Booking No. is already Delivered.")));
            // `said` covers both presses, so the success text must be missing from the second one
            // as well.
            EXPECT_FALSE(said().contains(QStringLiteral("Delivered updated successfully")));
        }
        EXPECT_EQ(server.count(history) > reads, !c.history.isEmpty());
        if (screen) nav()->pop();
    }
}

TEST_F(NoBillPayment, OneDeliveryAtATimeAndStaleLoadsDropped) {
    // A slow first load answered after a second one: the second's booking stays.
    Answer slow = Answer::json(booking({}, "999"));
    slow.delayMs = 400;
    server.queue(kLoad, slow);
    server.on(kLoad, Answer::json(booking()));
    auto* s = open();
    // The first load must have reached the server before the second is asked for, so that the slow
    // queued answer goes to the first.
    ASSERT_TRUE(waitForRequests(kLoad));
    testsupport::keyClick(s, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kLoad) == 2 && s->state()->loaded() && !s->state()->loading; }));
    // Longer than the 400 ms delay, so the late answer with 999 has arrived by the time the amount
    // is read.
    testsupport::pump(600);
    EXPECT_EQ(s->amountField(Amount::Payable)->text(), QStringLiteral("500.00"));

    // Cash with nothing paid is refused at the sheet; cleared after choosing, it goes with 0.00.
    typeInto(s->amountField(Amount::CurrentPaid), QStringLiteral("5"));
    chooseMode(s, QStringLiteral("Cash"));
    typeInto(s->amountField(Amount::CurrentPaid), QString());
    Answer held = Answer::json(R"({"status":false,"message":"Later"})");
    // The delay keeps the delivery open long enough to see `saving` and to press twice more.
    held.delayMs = 300;
    server.on(kDeliver, held);
    testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->saving; }));
    EXPECT_TRUE(app::BusyAction::isBusy(s->deliverButton()));  // takes presses without acting, and keeps the focus
    // The second attempt is made by shortcut and by mouse, as both ways must be held off while the
    // first delivery runs.
    testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
    click(s->deliverButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->saving; }));
    // Leaves time for a press that was put off and not dropped to show up as a second request.
    testsupport::pump(200);
    EXPECT_EQ(server.count(kDeliver), 1);
    EXPECT_EQ(billtest::field(lastFields(kDeliver), "paid_amt"), QStringLiteral("0.00"));
    // The blank amount counts as zero, so the whole 400 stays pending.
    EXPECT_EQ(billtest::field(lastFields(kDeliver), "pendingAmt"), QStringLiteral("400.00"));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Later"));
}

TEST_F(NoBillPayment, KeyboardRoad) {
    server.on(kDeliver, Answer::json(R"({"status":true})"));
    auto* s = loaded(booking());
    // The load puts the focus on "Current Paid Amount"; Enter goes to the mode button, Enter opens the sheet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->amountField(Amount::CurrentPaid)); }));
    // Typed straight in, without the clearing that typeInto does: after the load the field must
    // take new digits in place of what it shows, so it reads just 150.
    QTest::keyClicks(s->amountField(Amount::CurrentPaid), QStringLiteral("150"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->amountField(Amount::CurrentPaid)->text() == QLatin1String("150"); }));
    testsupport::keyClick(s->amountField(Amount::CurrentPaid), Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(s->modeButton()));
    // The steps of chooseMode are written out here because that helper sets the focus on the
    // button itself, which would hide whether Enter had brought it there.
    testsupport::keyClick(s->modeButton(), Qt::Key_Return);
    app::SelectorSheet* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
    testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("Online")), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return frame->findChild<app::SelectorSheet*>() == nullptr; }));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    // Choosing a mode moves the focus on to the deliver button, so the whole road needs no mouse.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->deliverButton()); }));
    // 150 of the 400 due is paid, so 250 stays pending and nothing goes to the advance.
    EXPECT_EQ(s->summary(), (QStringList{"₹ 400.00", "₹ 150.00", "₹ 250.00", "₹ 0.00"}));
    // The shortcut is sent to the deliver button here, not to the amount field as elsewhere: it
    // must work wherever the road ends.
    testsupport::keyClick(s->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return result->resumed == 1; }));
    EXPECT_EQ(result->value->toMap().value(QStringLiteral("mop")), QStringLiteral("Online"));
    EXPECT_EQ(billtest::field(lastFields(kDeliver), "pendingAmt"), QStringLiteral("250.00"));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
