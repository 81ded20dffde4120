// The payments hub, the bill payment tab and the bill payment link screen
// against a scripted server: the look-up and its failures, the form and its
// split, the delivery with its checks and outcomes, one delivery at a time,
// stale answers dropped, the PDFs, and the keyboard road.
#include "shell/write_check.h"
#include "billing_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QUrl>

#include "delivered_answers.h"
#include "fake_plugins.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/bill_payment_tab.h"
#include "payments/delivery_check.h"
#include "payments/payments_page.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::NoticeKind;
using billtest::Answer;
using testsupport::FakePlugins;
using Field = app::BillPaymentForm::Field;

namespace {

// The scripted server is told its answers by these paths and counts requests by them, so each must
// equal the path the program asks for, or the waits on that path run out.
const QString kLookup = QStringLiteral("/applications/varorivova/payments/view_all_bill_details.php");
const QString kDeliver = QStringLiteral("/applications/varorivova/payments/bill_delivered_vadoz.php");
const QString kPrint = QStringLiteral("/applications/varorivova/search/get_all_bill_print.php");
const QString kShare = QStringLiteral("/applications/varorivova/search/get_all_bill_share.php");
// The year the tab is expected to send in its look-up. It goes with the date of 1 June 2025 that
// SetUp pins, so the two change together.
const QString kFy = QStringLiteral("2025-26");

// A bill answer: grand 500, dues 100, advance 200 unless replaced.
QByteArray billAnswer(const QString& status = QStringLiteral("Workdone"), const QString& extra = QString()) {
    // `extra` goes in after the last pair and so has to bring its own leading comma, as in
    // `,"deliv_qty":"12"`. Several tests cut or swap exact pieces of this text, such as the
    // bill_no pair or the client's name. QByteArray::replace changes nothing when the piece is not
    // found, so a change of spelling or spacing here must be carried into those calls.
    return QStringLiteral(R"({"success":true,"bill_id":41,"bill_no":"BR01/2025-26/0007","fy_year":"2025-26",
 "bill_date":"2025-04-03","deliv_date":"3/4/25","client_name":"Meera Iyer","work_status":"%1","tot_qty":"12",
 "bill_amt":"423.73","gst_amt":"76.27","grand_amt":"500","pend_amt":"100","adv_amt":"200"%2})")
        .arg(status, extra)
        .toUtf8();
}
// A small body with the PDF signature in front and the end mark behind, for the answers that are
// to be taken as a file.
QByteArray pdfBytes() { return QByteArrayLiteral("%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"); }

// The fixture drives the screens through keys and mouse clicks and reads the results from the
// state, the widgets, the notices and the requests the server got. Its helpers return nothing
// where they use ASSERT, and a failed ASSERT leaves only the helper, so the test that called it
// runs on to its own checks.
class BillPayment : public billtest::BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        // These setters are static, so a value outlives the test that set it. SetUp therefore sets
        // every one of them again, whatever the test before left behind.
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::BillPaymentTabState::setTodayForTesting(QDate(2025, 6, 1));
        app::BillPaymentTabState::setRequestLimitForTesting(std::nullopt);
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        app::BillPaymentLinkScreenState::setRequestLimitForTesting(std::nullopt);
        // The fake plugins are one shared instance. Left over, a launched address or a share from
        // an earlier test would end the waits for a non-empty list before this test had printed or
        // shared.
        FakePlugins::instance().reset();
    }
    void TearDown() override {
        // This also runs after a failed ASSERT, so a test that stops halfway through its table of
        // answers does not hand its short request limit or the pinned date to tests outside this
        // fixture.
        app::BillPaymentTabState::setTodayForTesting(std::nullopt);
        app::BillPaymentTabState::setRequestLimitForTesting(std::nullopt);
        app::BillPaymentLinkScreenState::setRequestLimitForTesting(std::nullopt);
        BillFrame::TearDown();
    }

    // Opens the payments page as its user would find it and gives back the tab once it can be
    // typed into. The page owns the tab, so the pointer is good only while the page is on the
    // stack. EXPECT stands here since ASSERT does not compile in a function that returns a value.
    app::BillPaymentTab* openTab() {
        nav()->push(new app::PaymentsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")));
        auto* page = top<app::PaymentsPage>();
        app::BillPaymentTab* tab = nullptr;
        // The page's current widget may not be the tab at once, so the cast is tried again until
        // it succeeds; the lambda leaves its result in `tab`.
        EXPECT_TRUE(testsupport::waitUntil([&] { return (tab = qobject_cast<app::BillPaymentTab*>(page->currentPage())) != nullptr; }));
        // Waiting for the focus as well as the button matters: a test that sends keys earlier
        // could have the focus moved under it.
        EXPECT_TRUE(testsupport::waitUntil([&] { return tab->loadButton()->isVisible() && testsupport::focusedIn(tab->serialField()); }));
        return tab;
    }
    // Picks in the open sheet with the keyboard, as a user does.
    void pick(const QString& value) {
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // Looked up anew on each try, because the sheet comes into being only after the click
            // or key that asked for it.
            sheet = frame->findChild<app::SelectorSheet*>();
            return sheet && sheet->isVisible();
        })) << value.toStdString();
        // The tile is found by its object name, which has to equal the option's text, for example
        // "Dry Clean" or "Cash".
        auto* tile = sheet->findChild<QPushButton*>(value);
        ASSERT_NE(tile, nullptr) << value.toStdString();
        testsupport::keyClick(tile, Qt::Key_Return);
        // Waits until the sheet is gone as an object, not merely hidden. Otherwise the next pick
        // could find the old sheet.
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame->findChild<app::SelectorSheet*>() == nullptr; }));
        // The offscreen platform does not give the window back its activation.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    void chooseType(app::BillPaymentTab* tab, const QString& type) {
        click(tab->typeButton());
        pick(type);
    }
    // Kind, serial and Enter; waits for the answer.
    void load(app::BillPaymentTab* tab, const QByteArray& answer, const QString& serial = QStringLiteral("7")) {
        // The answer stays in force after this look-up. Later reads of the same bill, such as the
        // checks after a lost delivery, get it too until a test sets another.
        server.on(kLookup, Answer::json(answer));
        // The kind is chosen only when it differs, so that a second load in the same test does not
        // go through the sheet again.
        if (tab->state()->billType != QStringLiteral("Dry Clean")) chooseType(tab, QStringLiteral("Dry Clean"));
        // Counted before Enter, so that the wait is for this look-up. `loading` alone would not
        // do: it is also false before the request has gone out.
        const int before = server.count(kLookup);
        typeInto(tab->serialField(), serial);
        testsupport::keyClick(tab->serialField(), Qt::Key_Return);
        ASSERT_TRUE(waitForRequests(kLookup, before + 1));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading; }));
    }
    // Replaces the field's text by real key presses. Selecting and deleting first makes an empty
    // `text` clear the field, and typing, unlike setText, runs the field's input rules and the
    // signals of a user's edit. The split, the quantity limit and the dropping of a loaded bill
    // are tested through this.
    static void typeInto(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Paid amount typed, Enter to the mode button, Enter for the sheet, the mode picked.
    void pay(app::BillPaymentForm* form, const QString& paid, const QString& mode) {
        // An empty `paid` leaves the amount as the form shows it.
        if (!paid.isEmpty()) typeInto(form->field(Field::CurrentPaid), paid);
        testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
        // The second Enter has to reach the mode button, so the move of the focus is waited for
        // and thereby tested as well.
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->modeButton()); }));
        testsupport::keyClick(form->modeButton(), Qt::Key_Return);
        pick(mode);
    }
    QString value(app::BillPaymentForm* form, Field f) { return form->field(f)->text(); }
    // Looks through all the notices collected so far, not only new ones. Where the same text may
    // have come up before, a test takes noticeCount() first and searches from there with mid().
    bool noticeSeen(const QString& text) {
        return testsupport::waitUntil([&] { return noticeTexts().contains(text); });
    }
};

}  // namespace

TEST_F(BillPayment, HubOpensOnBillPaymentAndBackLeavesOneDashboard) {
    auto* tab = openTab();
    auto* page = top<app::PaymentsPage>();
    // The order counts, since the page is expected to start at index 0, which is Bill Payment.
    EXPECT_EQ(page->tabLabels(), (QStringList{"Bill Payment", "Pay Pending", "Advance Payment", "Daily Expenses"}));
    EXPECT_EQ(page->currentTab(), 0);
    EXPECT_EQ(page->tabBar()->height(), 56);
    EXPECT_EQ(tab->state()->userId, QStringLiteral("1001"));
    // The system back request, from inside the tab, leaves a fresh dashboard alone.
    testsupport::keyClick(tab->serialField(), Qt::Key_Left, Qt::AltModifier);
    // A depth of 1 shows that the dashboard took the place of the whole stack; a dashboard pushed
    // on top of the payments page would also be the top screen but leave a greater depth.
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::MenusScreen>() != nullptr && nav()->depth() == 1; }));
}

TEST_F(BillPayment, LookUpSendsItsFieldsAndFillsTheForm) {
    auto* tab = openTab();
    load(tab, billAnswer());
    // Compared as a list of pairs, so the order of the fields is fixed too. The tab sends the
    // serial as typed, "7"; the padding to four digits shows only in the bill number.
    EXPECT_EQ(lastFields(kLookup), (QList<QPair<QString, QString>>{
                                       {"branch_code", "BR01"}, {"billType", "Dry Clean"}, {"serial", "7"}, {"fy_year", kFy}}));
    auto* form = tab->form();
    ASSERT_EQ(tab->panel()->currentWidget(), form->parentWidget());
    EXPECT_EQ(form->headerNumber()->text(), QStringLiteral("BR01/2025-26/0007"));
    // The answer writes its two dates differently, 2025-04-03 and 3/4/25. Both have to come out as
    // 03-04-2025, which means the short one is read day first.
    EXPECT_EQ(value(form, Field::BillDate), QStringLiteral("03-04-2025"));
    EXPECT_EQ(value(form, Field::DeliveryDate), QStringLiteral("03-04-2025"));
    EXPECT_EQ(value(form, Field::DeliveredQty), QStringLiteral("12"));
    // Payable is the grand amount plus dues less advance: 500 + 100 - 200 = 400. With nothing paid
    // yet, the whole 400 is also the current pending amount.
    EXPECT_EQ(value(form, Field::PayableAmount), QStringLiteral("400.00"));
    EXPECT_EQ(value(form, Field::CurrentPending), QStringLiteral("400.00"));
    EXPECT_EQ(value(form, Field::CurrentPaid), QStringLiteral("0.00"));
    EXPECT_TRUE(form->statusBadge()->text().endsWith(QStringLiteral("Workdone")));
    EXPECT_EQ(form->statusBadge()->property("statusColour").toString(), QStringLiteral("#00796b"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->field(Field::CurrentPaid)); }));
    // Typing splits at once; 15 pieces of a 12-piece bill turn back into 12.
    typeInto(form->field(Field::CurrentPaid), QStringLiteral("450"));
    // 450 paid against 400 payable leaves nothing pending, and the 50 over becomes the new
    // advance. Checked straight after the typing, with no wait, because the split has to follow
    // each key.
    EXPECT_EQ(value(form, Field::CurrentPending), QStringLiteral("0.00"));
    EXPECT_EQ(value(form, Field::CurrentAdvance), QStringLiteral("50.00"));
    typeInto(form->field(Field::DeliveredQty), QStringLiteral("15"));
    // The first key gives 1, which is allowed; the second gives 15, above the bill's 12, and the
    // field is set back to 12 at once.
    EXPECT_EQ(value(form, Field::DeliveredQty), QStringLiteral("12"));
    EXPECT_TRUE(noticeSeen(QStringLiteral("Delivered Quantity cannot be greater than 12.")));
    // Without a bill number in the answer the printed one stands in.
    load(tab, QByteArray(billAnswer()).replace("\"bill_no\":\"BR01/2025-26/0007\",", ""), QStringLiteral("12"));
    EXPECT_EQ(tab->form()->headerNumber()->text(), QStringLiteral("BR01/2025-26/0012"));
}

TEST_F(BillPayment, LookUpOutcomes) {
    auto* tab = openTab();
    // In each row exactly one of `error` and `notice` is set, and the loop chooses its checks by
    // which one it is. Trouble with the server or its answer fills the error panel and offers
    // Retry; a refusal by the server is a passing notice.
    struct Case {
        const char* name;
        Answer answer;
        const char* error;   // in the error panel
        const char* notice;  // or as a notice
    } cases[] = {
        {"status 500", Answer::json("{}", 500), "Server is not responding right now. Please try again later.", nullptr},
        {"no JSON", Answer::json("<html>"), "Invalid server response. Please try again later.", nullptr},
        {"a list", Answer::json("[1]"), "Invalid server response. Please try again later.", nullptr},
        {"refused", Answer::json(R"({"success":false,"message":" No such bill "})"), nullptr, "No such bill"},
        {"refused without message", Answer::json(R"({"success":false})"), nullptr, "Bill not found for current FY."},
        {"technical message", Answer::json(R"({"success":"no","message":"Warning in /x.php"})"), nullptr,
         "Unable to complete the request. Please try again."},
        {"client name no text", Answer::json(R"({"success":true,"client_name":5})"), "Something went wrong. Please try again.", nullptr},
        {"closed", Answer::offline(), "No internet connection. Please check your network and try again.", nullptr},
        {"silent", Answer::silent(), "Request timed out. Please try again.", nullptr},
    };
    // The kind is chosen once and has to survive each failure, since the loop types only the
    // serial again.
    chooseType(tab, QStringLiteral("Press"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the answer that never comes needs the short limit. The other rows run with the
        // normal one, so that a slow test machine does not turn them into timeouts.
        app::BillPaymentTabState::setRequestLimitForTesting(c.answer.never ? std::optional(testsupport::kSilenceLimit) : std::nullopt);
        server.on(kLookup, c.answer);
        const int before = noticeCount();
        typeInto(tab->serialField(), QStringLiteral("3"));
        testsupport::keyClick(tab->serialField(), Qt::Key_Return);
        // The end of loading is not enough by itself, as it also holds before the request starts.
        // The error or a further notice has to be there too, and counting notices works even if
        // two rows had the same text.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading && (c.error ? tab->state()->hasError() : noticeCount() > before); }, 5s));
        if (c.error) {
            // The error panel is recognised as the parent of its Retry button.
            EXPECT_EQ(tab->panel()->currentWidget(), tab->retryButton()->parentWidget());
            EXPECT_EQ(tab->errorText()->text(), QString::fromUtf8(c.error));
        } else {
            EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.notice));
            EXPECT_EQ(lastNotice().kind, NoticeKind::failure);
        }
        EXPECT_FALSE(tab->state()->loaded());
        // After each failure the cursor is back in the serial field, ready for another try without
        // the mouse.
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->serialField()); }));
    }
    // The text "TRUE" loads; Retry loads again.
    server.on(kLookup, Answer::json(QByteArray(billAnswer()).replace("\"success\":true", "\"success\":\"TRUE\"")));
    // Ctrl+O asks again with what the last row left in place, Press and serial 3, although that
    // row ended in the error panel.
    testsupport::keyClick(tab->serialField(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded(); }));
    // Refused serials send nothing.
    const int sent = server.count(kLookup);
    typeInto(tab->serialField(), QString());
    testsupport::keyClick(tab->serialField(), Qt::Key_Return);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Enter Bill No (e.g., 0001).")));
    typeInto(tab->serialField(), QStringLiteral("12a345"));
    // The letter is dropped and the field is full after four digits, so of 12a345 the keys 1, 2, 3
    // and 4 remain.
    EXPECT_EQ(tab->serialField()->text(), QStringLiteral("1234"));
    // Neither Enter on the empty field nor the typing that followed sent a look-up.
    EXPECT_EQ(server.count(kLookup), sent);
}

TEST_F(BillPayment, KeyboardRoadDeliversWithTheSplitAndReloads) {
    auto* tab = openTab();
    load(tab, billAnswer());
    auto* form = tab->form();
    // 300 of the 400 payable leaves 100 pending and no advance; the request is checked against
    // these figures further down.
    pay(form, QStringLiteral("300"), QStringLiteral("Cash"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->deliverButton()); }));
    EXPECT_EQ(form->modeButton()->text(), QStringLiteral("💳  Cash  ▾"));
    // The delivery answers late: a second Ctrl+D meanwhile sends nothing.
    server.on(kDeliver, Answer::json(R"({"success":true,"already_delivered":false})").heldBack());
    // Set while the delivery is still held back, because the tab reads the bill again as soon as
    // it learns of the success. Set after the release, it could come too late and the form would
    // load as Workdone.
    server.on(kLookup, Answer::json(billAnswer(QStringLiteral("Delivered"), QStringLiteral(R"(,"deliv_qty":"12")"))));
    testsupport::keyClick(form->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    // The first delivery has to be at the server before the second press, otherwise the test would
    // not show a press during a running delivery.
    ASSERT_TRUE(waitForRequests(kDeliver));
    testsupport::keyClick(form->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    // The number of answers let go. A second delivery sent in the meantime would have made it 2.
    EXPECT_EQ(server.release(kDeliver), 1);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Bill Delivered Successfully!")));
    EXPECT_EQ(server.count(kDeliver), 1);
    const auto fields = lastFields(kDeliver);
    EXPECT_EQ(billtest::names(fields), (QStringList{"request_id", "billType", "branch_code", "serial", "bill_id", "bill_no", "fy_year",
                                                    "date", "time", "userId", "paidAmt", "pendingAmt", "advanceAmt", "mop",
                                                    "deliv_qty"}));
    const QStringList wanted{"Dry Clean", "BR01", "7", "41", "BR01/2025-26/0007", "2025-26"};
    // The wanted values start at index 1, since index 0 is the request id. The date and time at 7
    // and 8 come from the moment of sending and are checked by name only.
    for (int i = 0; i < wanted.size(); ++i) EXPECT_EQ(fields[i + 1].second, wanted[i]) << i;
    // The id ends in the user 1001 and the bill id 41; what stands before them changes from send
    // to send and is left open.
    EXPECT_TRUE(fields[0].second.endsWith(QStringLiteral("_1001_41")));
    EXPECT_EQ(fields[9].second, QStringLiteral("1001"));
    EXPECT_EQ((QStringList{fields[10].second, fields[11].second, fields[12].second, fields[13].second, fields[14].second}),
              (QStringList{"300.00", "100.00", "0.00", "Cash", "12"}));
    // The form reloads read-only; Delivered now refuses.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded() && tab->state()->deliveredOrVoid(); }));
    EXPECT_TRUE(form->field(Field::CurrentPaid)->isReadOnly());
    // A delivered bill no longer shows its earlier dues, and its paid amount cannot be edited.
    EXPECT_FALSE(form->field(Field::PendingAmount)->isVisible());
    EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(tab->serialField()); }));
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    // The reload has cleared the mode, and the mode is checked before the bill's status. That is
    // why this delivered bill asks for a mode; with one picked, it is refused as already
    // delivered, as the checks in DeliveryChecksAndOutcomes show.
    EXPECT_TRUE(noticeSeen(QStringLiteral("Please select Mode of Payment.")));

    // Print and share write the bill's file.
    server.on(kPrint, Answer{200, pdfBytes(), "Application/PDF; charset=binary"});
    server.on(kShare, Answer{200, pdfBytes(), "application/pdf"});
    testsupport::keyClick(tab->serialField(), Qt::Key_P, Qt::ControlModifier);
    // The file has been accepted although the print answer names its type in capitals and with a
    // charset behind it, so only the type itself counts, in either case.
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
    // The space in the kind and the slashes in the bill number turn into underscores, as a slash
    // would otherwise split the name into folders.
    EXPECT_TRUE(QUrl(FakePlugins::instance().launchedUrls.last()).toLocalFile().endsWith(QStringLiteral("/bills/Bill_Dry_Clean_BR01_2025-26_0007.pdf")));
    EXPECT_EQ(lastFields(kPrint), (QList<QPair<QString, QString>>{
                                      {"billType", "Dry Clean"}, {"billNo", "BR01/2025-26/0007"}, {"branch_code", "BR01"}}));
    testsupport::keyClick(tab->serialField(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));
    EXPECT_EQ(FakePlugins::instance().shares.last().value(QStringLiteral("subject")).toString(), QStringLiteral("Bill BR01_2025-26_0007"));
    EXPECT_EQ(FakePlugins::instance().shares.last().value(QStringLiteral("text")).toString(),
              QStringLiteral("Here is your bill: Bill_Dry_Clean_BR01_2025-26_0007.pdf"));
    // A status of 200 with JSON in place of a PDF is a failure of its own, with another text than
    // the 502 below.
    server.on(kPrint, Answer::json(R"({"success":false})"));
    testsupport::keyClick(tab->serialField(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Unable to generate bill PDF right now. Please try again.")));
    server.on(kShare, Answer::json("{}", 502));
    testsupport::keyClick(tab->serialField(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Server is not responding right now. Please try again.")));
}

// Delivered, the bill is read again: a press of Delivered meanwhile sends
// nothing and says nothing (no "Please load a bill first." about a bill just delivered).
TEST_F(BillPayment, APressWhileTheDeliveredBillIsReadAgainSaysNothing) {
    auto* tab = openTab();
    load(tab, billAnswer());
    auto* form = tab->form();
    pay(form, QStringLiteral("300"), QStringLiteral("Cash"));
    server.on(kDeliver, Answer::json(R"({"success":true})"));
    // Held back so that the test can act in the gap between the stored delivery and the bill read
    // again. It has to be set before the delivery goes out.
    server.on(kLookup, Answer::json(billAnswer(QStringLiteral("Delivered"))).heldBack());
    const int lookUps = server.count(kLookup);
    testsupport::keyClick(form->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    // Once this request is in, the delivery is over and the second reading is under way, which is
    // the state the press has to meet.
    ASSERT_TRUE(waitForRequests(kLookup, lookUps + 1));
    ASSERT_TRUE(noticeSeen(QStringLiteral("Bill Delivered Successfully!")));
    const int before = noticeCount();
    testsupport::inLoop([tab] { tab->serialField()->setFocus(Qt::OtherFocusReason); });
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    // The absence of a notice cannot be waited for, so the event loop runs for a short while to
    // let a wrong one appear.
    testsupport::pump(50);
    EXPECT_EQ(noticeTexts().mid(before), QStringList());
    EXPECT_EQ(server.count(kDeliver), 1);
    EXPECT_EQ(server.release(kLookup), 1);
    // The ignored press must not have spoiled the reading: the bill still arrives and shows as
    // delivered.
    EXPECT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded() && tab->state()->deliveredOrVoid(); }));
}

TEST_F(BillPayment, DeliveryChecksAndOutcomes) {
    // A lost delivery is found absent as soon as its checks agree.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    auto* tab = openTab();
    // Before a kind or a bill.
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    // The checks go in the order kind, then loaded bill, so the same press gives another notice
    // once a kind is chosen.
    EXPECT_TRUE(noticeSeen(QStringLiteral("Please select a bill type.")));
    chooseType(tab, QStringLiteral("Dry Clean"));
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Please load a bill first.")));

    // The order of the rows matters: the comparison of the request ids after the loop relies on
    // which send came after a lost answer.
    struct Outcome {
        const char* name;
        Answer answer;
        const char* text;
        NoticeKind kind;
    } outcomes[] = {
        {"refused", Answer::json(R"({"success":false,"message":"Bill is locked"})"), "Bill Delivery Failed: Bill is locked", NoticeKind::failure},
        {"text true is no success", Answer::json(R"({"success":"true"})"), "Bill Delivery Failed: Unable to complete the request. Please try again.",
         NoticeKind::failure},
        {"status 500", Answer::json("{}", 500), "Server is not responding right now. Please try again.", NoticeKind::failure},
        // No readable answer: the bill, looked up again, is not delivered, so it was not stored.
        {"no JSON", Answer::json("oops"), "It was not saved. You can send it again.", NoticeKind::warning},
        {"silent", Answer::silent(), "It was not saved. You can send it again.", NoticeKind::warning},
        {"closed", Answer::closed(), "It was not saved. You can send it again.", NoticeKind::warning},
        {"already", Answer::json(R"({"success":true,"already_delivered":true})"), "Already delivered (no changes).", NoticeKind::help},
        {"refused as delivered", Answer::json(R"({"success":false,"message":"This bill is already delivered."})"),
         "Already delivered (no changes).", NoticeKind::help},
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.name);
        // Short only for the silent answer.
        app::BillPaymentTabState::setRequestLimitForTesting(o.answer.never ? std::optional(testsupport::kSilenceLimit) : std::nullopt);
        // Each row begins with the bill loaded afresh as Workdone. The same answer also serves the
        // checks after a lost delivery, which is how they come to find the bill undelivered.
        load(tab, billAnswer());
        pay(tab->form(), QStringLiteral("100"), QStringLiteral("Online"));
        server.on(kDeliver, o.answer);
        const int before = noticeCount();
        click(tab->form()->deliverButton());
        // A lost delivery first gives a notice that it is being checked. Waiting for `delivering`
        // to end as well leaves the final outcome as the last notice.
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > before && !tab->state()->delivering; }, 5s));
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(o.text));
        EXPECT_EQ(lastNotice().kind, o.kind);
    }
    // A delivery sent again after its answer was lost goes with the request id of the first
    // send; one after an answer gets its own.
    const auto sends = server.requestsTo(kDeliver);
    // One send for each row: the checks after a lost answer are look-ups and never repeat the
    // delivery by themselves.
    ASSERT_EQ(sends.size(), 8);
    const auto idOf = [&](int i) { return billtest::field(testsupport::ScriptedServer::formFields(sends[i].body), "request_id"); };
    // The sends count from 0 in the order of the rows. Sends 1 and 2 were answered, if only by a
    // refusal and a status 500, so 2 and 3 each get a new id. Sends 3, 4 and 5 lost their answers,
    // so 4, 5 and 6 repeat the id of 3. Send 6 was answered, so 7 starts afresh.
    EXPECT_NE(idOf(1), idOf(2));
    EXPECT_NE(idOf(2), idOf(3));
    EXPECT_EQ(idOf(3), idOf(4));
    EXPECT_EQ(idOf(4), idOf(5));
    EXPECT_EQ(idOf(5), idOf(6));
    EXPECT_NE(idOf(6), idOf(7));

    // The bill's own refusals, and the split's.
    struct Check {
        // A status may come as a code or as a word: "26" has to be refused as delivered just as
        // the word Delivered would be.
        const char* status;
        const char* paid;
        const char* mode;
        const char* text;
    } checks[] = {
        {"26", nullptr, "Unpaid", "This Bill No. is already Delivered."},
        {"VOID", nullptr, "Unpaid", "This bill is Void. Cannot deliver."},
        {"Workdone", nullptr, "Mix", "For Mix payment, Current Paid Amount must be greater than 0."},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.status);
        load(tab, billAnswer(QString::fromUtf8(c.status)));
        // The mode is picked straight from its button, since pay() goes through the paid field,
        // which is read-only on a delivered bill. The amount stays at 0.00, and that is what the
        // Mix row needs to be refused.
        click(tab->form()->modeButton());
        pick(QString::fromUtf8(c.mode));
        const int sent = server.count(kDeliver);
        click(tab->form()->deliverButton());
        EXPECT_TRUE(noticeSeen(QString::fromUtf8(c.text)));
        // These refusals come from the program itself, before anything is sent.
        EXPECT_EQ(server.count(kDeliver), sent);
    }
}

TEST_F(BillPayment, AnotherKindOrSerialLeavesTheLoadedBillAndStaleAnswersAreDropped) {
    auto* tab = openTab();
    load(tab, billAnswer());
    ASSERT_TRUE(tab->state()->loaded());
    typeInto(tab->serialField(), QStringLiteral("8"));
    // Typing another serial is enough to let go of the bill, even before Enter. Otherwise
    // Delivered could act on bill 7 while the field reads 8.
    EXPECT_FALSE(tab->state()->loaded());
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(noticeSeen(QStringLiteral("Please load a bill first.")));
    EXPECT_EQ(server.count(kDeliver), 0);

    // A slow answer to serial 8, then a quick one to 9: only 9's bill shows.
    Answer slow = Answer::json(QByteArray(billAnswer()).replace("Meera Iyer", "Slow Client"));
    slow.delayMs = 300;
    // Queued for the next request alone, so that serial 8 gets the slow answer while the standing
    // one can be changed for serial 9.
    server.queue(kLookup, slow);
    testsupport::keyClick(tab->serialField(), Qt::Key_Return);
    // The first look-up was in load(), so the second is that for serial 8. Once it has arrived it
    // has taken the slow answer, and the quick one can be set without mixing them up.
    ASSERT_TRUE(waitForRequests(kLookup, 2));
    server.on(kLookup, Answer::json(QByteArray(billAnswer()).replace("Meera Iyer", "Quick Client")));
    typeInto(tab->serialField(), QStringLiteral("9"));
    testsupport::keyClick(tab->serialField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded(); }));
    // Longer than the 300 ms of the slow answer, so that it has time to come in after the quick
    // one and would overwrite the form if it were not dropped.
    testsupport::pump(400);
    EXPECT_EQ(value(tab->form(), Field::ClientName), QStringLiteral("Quick Client"));

    // Another kind clears it too.
    chooseType(tab, QStringLiteral("Press"));
    EXPECT_FALSE(tab->state()->loaded());
}

// ---- The link screen ----------------------------------------------------------------------

TEST(BillPaymentLinkParts, NumberPartsAndComparison) {
    using State = app::BillPaymentLinkScreenState;
    // A link with a bare number carries no year, so the state falls back on that of the current
    // date. The expected label is computed in the same way and holds in any year.
    const QString today = app::BillNumber::fiscalYearLabel(QDate::currentDate());
    // The parts and the comparison follow different rules. The serial is padded to four digits or
    // cut to its last four, so 12345 gives 2345, and one that is no number gives 0000. The
    // comparison leaves a bare number and a serial such as X as they are. With more than three
    // parts the first two and the last count. Spaces stay in the branch and year parts but are
    // trimmed for comparing, where 2025-2026 also becomes 2025-26.
    struct Case {
        const char* billNo;
        QString branch, fy, serial, compare;
    } cases[] = {
        {"BR1/2025-26/12", "BR1", "2025-26", "0012", "BR1/2025-26/0012"},
        {"157", "OWN", today, "0157", "157"},
        {"12345", "OWN", today, "2345", "12345"},
        {"A/B/C/0042", "A", "B", "0042", "A/B/0042"},
        {" BR1 / 2025-2026 / 7 ", " BR1 ", " 2025-2026 ", "0007", "BR1/2025-26/0007"},
        {"BR1/2025-26/X", "BR1", "2025-26", "0000", "BR1/2025-26/X"},
        {"/2025-26/12", "", "2025-26", "0012", "/2025-26/0012"},
    };
    for (const Case& c : cases) {
        // No parent and no event loop are needed: the parts are worked out when the state is
        // built.
        const State s(nullptr, {"1001", "OWN", "Owner", QString::fromUtf8(c.billNo), "Dry Clean"});
        EXPECT_EQ(s.branchPart, c.branch) << c.billNo;
        EXPECT_EQ(s.fyYear, c.fy) << c.billNo;
        EXPECT_EQ(s.serial, c.serial) << c.billNo;
        EXPECT_EQ(State::normalizeBillNoForCompare(QString::fromUtf8(c.billNo)), c.compare) << c.billNo;
    }
    // The short form keeps the last two digits of the second year, so 2100 becomes 00 even across
    // the century.
    EXPECT_EQ(State::normalizeFyToShort(QStringLiteral("2099-2100")), QStringLiteral("2099-00"));
    EXPECT_EQ(State::normalizeFyToShort(QStringLiteral(" 2025 / 26 ")), QStringLiteral("2025-26"));
    const State empty(nullptr, {"1001", "OWN", "Owner", "/2025-26/12", "Dry Clean"});
    // The branch part itself stays empty, as the table shows; only what is sent falls back on the
    // user's own branch.
    EXPECT_EQ(empty.branchSent(), QStringLiteral("OWN"));
}

// A delivery lost on the link screen belongs to its bill: the Bill Payment tab,
// delivering the same bill with other figures while it is checked, waits for
// it, sends nothing, and says the bill was delivered already once it is found
// (delivered at the moment the link screen's delivery sent).
TEST_F(BillPayment, ALostDeliveryOfTheLinkScreenHoldsTheTabsDeliveryOfTheSameBill) {
    app::WriteCheck::setUnsettledWindowForTesting(60s);  // still in doubt when the tab presses
    testsupport::deliveredAtTheMomentSent(server, kDeliver, app::delivery::kBillDetailPath);
    // The bill must read Workdone for both screens at first. It is changed to Delivered only after
    // the tab has been told to wait.
    server.on(kLookup, Answer::json(billAnswer()));
    nav()->push(new app::BillPaymentLinkScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                               QStringLiteral("BR01/2025-2026/7"), QStringLiteral("Dry Clean")));
    auto* link = top<app::BillPaymentLinkScreen>();
    // The link names the bill as BR01/2025-2026/7, while the tab will hold it as
    // BR01/2025-26/0007. Both deliveries still have to be seen as belonging to one bill.
    ASSERT_TRUE(testsupport::waitUntil([&] { return link->state()->loaded(); }));
    // 250 by card here and 400 in cash on the tab: the second delivery is held by the bill it is
    // for, not by equal figures.
    pay(link->form(), QStringLiteral("250"), QStringLiteral("Card"));
    server.on(kDeliver, Answer::closed());
    click(link->form()->deliverButton());
    // The loss has to be noticed and the check begun before the tab comes into play, or there
    // would be nothing for it to wait for.
    ASSERT_TRUE(noticeSeen(app::WriteCheck::kCheckingText));

    auto* tab = openTab();
    load(tab, billAnswer());
    pay(tab->form(), QStringLiteral("400"), QStringLiteral("Cash"));
    // Taken before the press, so that the notices of the link screen's check are not mistaken for
    // those of the tab's.
    const int before = noticeCount();
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return noticeTexts().mid(before).contains(app::WriteCheck::kStillCheckingText); }));
    // The link screen's delivery reaches the bill.
    server.on(kLookup, Answer::json(billAnswer(QStringLiteral("Delivered"))));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return noticeTexts().mid(before).contains(QStringLiteral("Already delivered (no changes).")); }, 15s))
        << noticeTexts().join(QStringLiteral(" | ")).toStdString();
    // This one comes from the link screen, whose delivery was found stored; the tab's own press
    // ends in "Already delivered".
    EXPECT_TRUE(noticeSeen(QStringLiteral("Bill Delivered Successfully!")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded() && tab->state()->deliveredOrVoid(); }));
    // The link screen's send is the only one. A second here would mean the bill was delivered
    // twice with different figures.
    EXPECT_EQ(server.count(kDeliver), 1);
}

// Another copy of the program delivers the bill while this one's delivery is lost: the bill reads
// delivered, at a moment a second after the one this delivery sent. Neither "delivered" nor "not
// saved": what was found, and the tab's Delivered free again; nothing sent again.
TEST_F(BillPayment, ABillDeliveredAtAnotherMomentIsNotClaimed) {
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    // The last argument puts the bill's moment of delivery one second off the moment sent, and
    // that is the only difference from a delivery found to be its own.
    testsupport::deliveredAtTheMomentSent(server, kDeliver, app::delivery::kBillDetailPath, 1);
    auto* tab = openTab();
    load(tab, billAnswer());
    pay(tab->form(), QStringLiteral("400"), QStringLiteral("Cash"));
    server.on(kDeliver, Answer::closed());
    const int before = noticeCount();
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    // The bill is switched to Delivered only after the check has begun, as the tab has to load and
    // send it as undelivered first.
    ASSERT_TRUE(noticeSeen(app::WriteCheck::kCheckingText));
    server.on(kLookup, Answer::json(billAnswer(QStringLiteral("Delivered"))));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QStringList said = noticeTexts().mid(before);
        // The moment in the middle of the notice changes with each run, so only the text before
        // and after it is compared.
        return std::any_of(said.cbegin(), said.cend(), [](const QString& n) {
            return n.startsWith(QStringLiteral("The bill is delivered now, at ")) &&
                   n.endsWith(QStringLiteral(", not at the moment this delivery was sent: it may be another one. Look at "
                                             "the bill before delivering it again."));
        });
    }, 15s)) << noticeTexts().mid(before).join(QStringLiteral(" | ")).toStdString();
    // The notice can come before the state is free again, so the end of the delivery has its own
    // wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->delivering; }));
    const QStringList said = noticeTexts().mid(before);
    EXPECT_FALSE(said.contains(QStringLiteral("Bill Delivered Successfully!")));
    EXPECT_FALSE(said.contains(app::WriteCheck::kNotSavedText));
    EXPECT_EQ(server.count(kDeliver), 1);
}

TEST_F(BillPayment, LinkScreenLooksUpDeliversAndKeepsItsMode) {
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    // A delivered quantity of 5 comes beside the total of 12, to show which of them the form
    // takes.
    server.on(kLookup, Answer::json(billAnswer(QStringLiteral("Workdone"), QStringLiteral(R"(,"deliv_qty":"5")"))));
    nav()->push(new app::BillPaymentLinkScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                               QStringLiteral("BR01/2025-2026/7"), QStringLiteral("Dry Clean")));
    auto* s = top<app::BillPaymentLinkScreen>();
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->loaded(); }));
    // Unlike the tab, this screen sends a padded serial and also the bill number and year, both in
    // the long form the link had.
    EXPECT_EQ(lastFields(kLookup), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"billType", "Dry Clean"}, {"serial", "0007"},
                                                                  {"bill_no", "BR01/2025-2026/7"}, {"fy_year", "2025-2026"}}));
    auto* form = s->form();
    // The delivered quantity in the answer goes before the total and becomes the limit too: 6 is
    // turned back to 5, although the bill has 12 pieces.
    EXPECT_EQ(value(form, Field::DeliveredQty), QStringLiteral("5"));
    typeInto(form->field(Field::DeliveredQty), QStringLiteral("6"));
    EXPECT_EQ(value(form, Field::DeliveredQty), QStringLiteral("5"));
    EXPECT_TRUE(noticeSeen(QStringLiteral("Delivered Quantity cannot be greater than 5.")));
    // No shortcuts here.
    testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_D, Qt::ControlModifier);
    pay(form, QStringLiteral("250"), QStringLiteral("Card"));

    // All rows use the one form without loading it again, so paid amount and mode have to outlast
    // each failure. Here the server's refusal is shown word for word, where the tab replaces a
    // technical message. The stored row has to come last, as it ends with the bill read again.
    struct Outcome {
        const char* name;
        Answer answer;
        const char* text;
    } outcomes[] = {
        {"status 503", Answer::json("{}", 503), "Server error: 503"},
        {"refused", Answer::json(R"({"success":false,"message":"Warning in /x.php"})"), "Bill Delivery Failed: Warning in /x.php"},
        {"no JSON", Answer::json("<html>"), "It was not saved. You can send it again."},
        {"closed", Answer::closed(), "It was not saved. You can send it again."},
        {"stored", Answer::json(R"({"success":true})"), "Bill Delivered Successfully!"},
    };
    for (const Outcome& o : outcomes) {
        SCOPED_TRACE(o.name);
        server.on(kDeliver, o.answer);
        const int before = noticeCount();
        click(form->deliverButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > before && !s->state()->delivering; }, 5s));
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(o.text));
    }
    const auto fields = lastFields(kDeliver);
    EXPECT_EQ(billtest::field(fields, "serial"), QStringLiteral("0007"));
    // The delivery goes out with the bill's number in its short form, not with the 2025-2026/7 of
    // the link.
    EXPECT_EQ(billtest::field(fields, "bill_no"), QStringLiteral("BR01/2025-26/0007"));
    EXPECT_EQ(billtest::field(fields, "paidAmt"), QStringLiteral("250.00"));
    // 400 payable less the 250 paid.
    EXPECT_EQ(billtest::field(fields, "pendingAmt"), QStringLiteral("150.00"));
    EXPECT_EQ(billtest::field(fields, "deliv_qty"), QStringLiteral("5"));
    // The reload after the delivery keeps the mode. Look-ups: the first, three
    // agreeing checks after each lost answer ("no JSON", "closed"), one more
    // before each send after "not saved" ("closed", "stored"), the reload.
    const int lookups = 1 + app::WriteCheck::kAgreeingReads + (1 + app::WriteCheck::kAgreeingReads) + (1 + 1);
    // The count is compared for equality, so one look-up too many fails here as well as one too
    // few.
    EXPECT_TRUE(testsupport::waitUntil([&] { return server.count(kLookup) == lookups && s->state()->loaded(); }));
    EXPECT_EQ(s->state()->split.mode, QStringLiteral("Card"));
    EXPECT_EQ(form->modeButton()->text(), QStringLiteral("💳  Card  ▾"));

    // A failed print is one plain notice.
    server.on(kPrint, Answer::json("{}"));
    click(form->printButton());
    EXPECT_TRUE(noticeSeen(QStringLiteral("Failed to open bill PDF. Please try again.")));
    EXPECT_EQ(lastNotice().title, QString());
    // Print goes by the number as the link wrote it, and its fields come in another order than the
    // tab's.
    EXPECT_EQ(lastFields(kPrint), (QList<QPair<QString, QString>>{
                                      {"branch_code", "BR01"}, {"billType", "Dry Clean"}, {"billNo", "BR01/2025-2026/7"}}));
}

TEST_F(BillPayment, LinkScreenRefusesAnotherBill) {
    // The first two rows are successful answers that still must not load: a bill with another
    // number, or with none, could be delivered in place of the linked one. The wanted number
    // appears in its padded form, 0007 for the link's 7. The text "true" is no success on this
    // screen, though the tab's look-up accepts it.
    struct Case {
        const char* name;
        Answer answer;
        const char* text;
    } cases[] = {
        {"another number", Answer::json(QByteArray(billAnswer()).replace("0007", "0008")),
         "Exception: Linked bill mismatch.\nExpected: BR01/2025-26/0007\nGot: BR01/2025-26/0008"},
        {"no number", Answer::json(QByteArray(billAnswer()).replace("\"bill_no\":\"BR01/2025-26/0007\",", "")),
         "Exception: Linked bill mismatch.\nExpected: BR01/2025-26/0007\nGot: "},
        {"text true", Answer::json(R"({"success":"true","message":"Nope"})"), "Exception: Nope"},
        {"refused without message", Answer::json(R"({"success":false})"), "Exception: Bill not found."},
        {"status 500", Answer::json("{}", 500), "Exception: HTTP 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kLookup, c.answer);
        // The screen looks the bill up by itself when it opens, so the answer has to be set before
        // the push, and each row needs a new screen.
        nav()->push(new app::BillPaymentLinkScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                                   QStringLiteral("BR01/2025-26/7"), QStringLiteral("Dry Clean")));
        auto* s = top<app::BillPaymentLinkScreen>();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->errorText.isEmpty(); }));
        EXPECT_EQ(s->errorText()->text(), QString::fromUtf8(c.text));
        // The same text stands in the panel and comes as a notice.
        EXPECT_EQ(lastNotice().message, QString::fromUtf8(c.text));
        EXPECT_EQ(s->mainCard()->currentWidget(), s->retryButton()->parentWidget());
        // Called on the state directly, since the error panel is showing in place of the form with
        // its button. The refusal has to hold for this way in too.
        testsupport::inLoop([s] { s->state()->delivBill(); });
        EXPECT_TRUE(noticeSeen(QStringLiteral("Please load a bill first.")));
        nav()->pop();
        // The old screen has to be gone before the next push, or top() could hand the next row a
        // screen that already carries an error text.
        ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::BillPaymentLinkScreen>() == nullptr; }));
    }
    // Over all the rows, nothing was delivered for a bill that did not load.
    EXPECT_EQ(server.count(kDeliver), 0);
}

}  // namespace TEST_FILE_SCOPE
