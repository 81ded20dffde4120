// The rest of the shop's money against the stand-in server, through widgets
// and keys only: a demo booking without a bill delivered from its detail
// with part of its payment, the dues that leaves paid on "Pay Pending"; an
// advance saved and then spent by "From Advance" on a bill; an expense added
// and removed. The server's ledger is read back through the screens.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "fake_plugins.h"
#include "payments/bill_payment_tab.h"
#include "payments/client_payment_tab.h"
#include "payments/daily_expense_tab.h"
#include "payments/no_bill_payment_screen.h"
#include "payments/payments_page.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/booking_detail_screen.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"
#include "ui/searchable_list_dialog.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using Amount = app::NoBillPaymentScreen::Amount;
using Field = app::BillPaymentForm::Field;

namespace {

// The user id and branch code come back in the request body checked after the delivery, as
// user_id=1001 and branch_code=BR01.
const app::UserContext kOwner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
// The phone number by which the payment tabs look the client up.
const QString kMeera = QStringLiteral("9876543210");

// Helpers for working the payment screens as a user would. Amounts saved through one screen are
// checked by looking them up again on another, so the figures come from the server's ledger and
// not from the form that sent them.
class ShopMoneyE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        // The fake plugins are one shared instance, so what an earlier test recorded is cleared
        // first.
        testsupport::FakePlugins::instance().reset();
        app::ClientPaymentTab::setReadyDelayForTesting(0);
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setFocusDelayForTesting(0);
    }
    // Chooses `value` in the selector sheet that the caller has just opened. The sheet is searched
    // for from the window, since it need not be a child of `root`, and the option's button is
    // found by its object name, which equals the text. ASSERT macros need a void function, and a
    // failure leaves only this helper.
    void pick(QWidget* root, const QString& value) {
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            sheet = root->window()->findChild<app::SelectorSheet*>();
            return sheet && sheet->isVisible();
        }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        // Waits until the sheet is destroyed, not merely hidden, so that a later pick cannot find
        // the old one.
        ASSERT_TRUE(testsupport::waitUntil([&] { return root->window()->findChild<app::SelectorSheet*>() == nullptr; }));
        // The window is made active again because the key presses that follow depend on keyboard
        // focus.
        ASSERT_TRUE(testsupport::showActive(root->window()));
    }
    // Selects a tab of the payments page and returns it as `T`: 0 is bill payment, 1 "Pay
    // Pending", 2 advance and 3 daily expenses. Null when the top screen is not the payments page
    // or the page shown is not a `T`, so an index that does not fit the type shows up as null.
    template <typename T>
    T* tab(int index) {
        auto* page = qobject_cast<app::PaymentsPage*>(nav()->top());
        if (!page) return nullptr;
        page->selectTab(index);
        T* t = nullptr;
        testsupport::waitUntil([&] { return (t = qobject_cast<T*>(page->currentPage())) != nullptr; });
        return t;
    }
    // A client looked up by number on "Pay Pending" or "Advance Payment"; the card's current amount.
    QString lookUp(app::ClientPaymentTab* t, const QString& number) {
        type(t->numberField(), number);
        testsupport::keyClick(t->numberField(), Qt::Key_Return);
        testsupport::waitUntil([&] { return !t->state()->loading && server->requestLog().size() > 0; }, 10s);
        return t->currentField()->text();
    }
    // Enters the amount, picks the payment mode in its sheet and pays with Ctrl+P. `saved` is the
    // exact text of the success notice, and its appearance ends the wait.
    void payOnTab(app::ClientPaymentTab* t, const QString& paid, const QString& mode, const QString& saved) {
        type(t->paidField(), paid);
        click(t->modeTile());
        pick(t, mode);
        testsupport::keyClick(t->paidButton(), Qt::Key_P, Qt::ControlModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(saved); }, 10s));
    }
    // Body of the latest request whose path ends in `suffix`, or an empty string when there is
    // none. Later matches overwrite earlier ones. The body is returned undecoded, so comparisons
    // also cover field order and number format.
    QString lastBody(const std::string& suffix) const {
        QString body;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                body = QString::fromStdString(r.body);
        return body;
    }
};

}  // namespace

// Follows one amount across two screens: 350.00 payable less 300.00 paid leaves 50.00, which must
// then appear as the client's dues and be cleared by a second payment.
TEST_F(ShopMoneyE2E, ABookingWithoutABillIsDeliveredAndItsDuesPaid) {
    start([] { return app::makeBookingDetail(kOwner, QStringLiteral("BK0011")); });
    auto* detail = waitFor<app::BookingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    // The step button is used only after the booking is shown and the screen is no longer busy.
    ASSERT_TRUE(testsupport::waitUntil([&] { return detail->loadedView()->isVisible() && !detail->state()->_busy; }, 10s));
    auto* step = detail->findChild<QPushButton*>(QStringLiteral("StepDelivered"));
    ASSERT_TRUE(step && step->isEnabled());
    click(step);
    auto* pay = waitFor<app::NoBillPaymentScreen>();
    ASSERT_NE(pay, nullptr);
    // The screen puts the focus on the paid amount by itself. Waiting for that keeps the typing
    // below from starting before the form is ready.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(pay->amountField(Amount::CurrentPaid)); }, 10s));
    // Meera's washing: 350.00, four pieces; she owes nothing and has no advance.
    EXPECT_EQ(pay->quantityField()->text(), QStringLiteral("4"));
    EXPECT_EQ(pay->amountField(Amount::Payable)->text(), QStringLiteral("350.00"));
    EXPECT_EQ(pay->amountField(Amount::Pending)->text(), QStringLiteral("0.00"));
    EXPECT_EQ(pay->amountField(Amount::Advance)->text(), QStringLiteral("0.00"));
    type(pay->amountField(Amount::CurrentPaid), QStringLiteral("300"));
    // Return in the amount moves the focus on to the mode button, and Return there opens the
    // sheet.
    testsupport::keyClick(pay->amountField(Amount::CurrentPaid), Qt::Key_Return);
    ASSERT_TRUE(testsupport::focusedIn(pay->modeButton()));
    testsupport::keyClick(pay->modeButton(), Qt::Key_Return);
    pick(pay, QStringLiteral("Cash"));
    // In order: payable, paid, pending and advance, with 350.00 - 300.00 = 50.00 pending. The same
    // four figures are expected in the request body below.
    EXPECT_EQ(pay->summary(), (QStringList{"₹ 350.00", "₹ 300.00", "₹ 50.00", "₹ 0.00"}));
    testsupport::keyClick(pay->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    // The detail is back on top and reloads the booking, delivered.
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() == detail; }, 10s));
    // The chip is looked up on each poll instead of being held, so one replaced during the reload
    // would still be found.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* chip = detail->findChild<QLabel*>(QStringLiteral("BookingStatusChip"));
        return chip && chip->text() == QStringLiteral("DELIVERED") && !detail->state()->_busy;
    }, 10s));
    // The whole body is compared, so a changed field name, order or number of decimals fails. The
    // typed "300" must go out as 300.00.
    EXPECT_EQ(lastBody("/booking/mark_delivered.php"),
              QStringLiteral("booking_no=BK0011&branch_code=BR01&user_id=1001&deliv_qty=4&payable_amt=350.00&paid_amt=300.00&"
                             "pendingAmt=50.00&advanceAmt=0.00&mop=Cash"));
    EXPECT_TRUE(noticeTexts().contains(QStringLiteral("Delivered updated successfully")));

    // The 50.00 left is Meera's dues now; paid on "Pay Pending", none are left.
    frame.reset();
    // A new frame replaces the one just destroyed, so `detail` and `pay` must not be used from
    // here on. The server keeps running and still holds the dues from the delivery.
    start([] { return app::makePayments(kOwner); });
    auto* dues = tab<app::PayPendingTab>(1);
    ASSERT_NE(dues, nullptr);
    EXPECT_EQ(lookUp(dues, kMeera), QStringLiteral("50.00"));
    payOnTab(dues, QStringLiteral("50"), QStringLiteral("Cash"), QStringLiteral("Pending Amount Paid Successfully!"));
    // The returned amount is ignored here, because with no dues left the result to wait for is the
    // error text.
    lookUp(dues, kMeera);
    EXPECT_TRUE(testsupport::waitUntil([&] { return dues->errorText()->text() == QStringLiteral("No pending amount found."); }, 10s));
}

// The advance goes from 0.00 to 100.00 and, after a bill of 47.20, to 52.80. Each figure is read
// on a screen, and the last one comes from a fresh look-up.
TEST_F(ShopMoneyE2E, AnAdvanceSavedIsSpentFromAdvanceOnABill) {
    start([] { return app::makePayments(kOwner); });
    auto* adv = tab<app::AdvaceAmountTab>(2);
    ASSERT_NE(adv, nullptr);
    // The starting balance must be zero for the exact sums below to hold.
    EXPECT_EQ(lookUp(adv, kMeera), QStringLiteral("0.00"));
    payOnTab(adv, QStringLiteral("100"), QStringLiteral("Online"), QStringLiteral("Advance Amount Saved Successfully!"));

    // Meera's press bill of this year, 47.20, paid from her advance.
    auto* bills = tab<app::BillPaymentTab>(0);
    ASSERT_NE(bills, nullptr);
    // The tab's controls are used only once its load button is visible.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bills->loadButton()->isVisible(); }));
    click(bills->typeButton());
    pick(bills, QStringLiteral("Press"));
    type(bills->serialField(), QStringLiteral("3"));
    // The bill type and the serial number together choose the bill, and Return in the serial field
    // loads it.
    testsupport::keyClick(bills->serialField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bills->state()->loaded(); }, 10s));
    auto* form = bills->form();
    // The advance saved on the other tab has come back with the bill.
    EXPECT_EQ(form->field(Field::AdvanceAmount)->text(), QStringLiteral("100.00"));
    // Nothing is typed into the paid amount. Return just passes over it, and the mode picked next
    // makes the advance cover the bill.
    testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
    testsupport::keyClick(form->modeButton(), Qt::Key_Return);
    pick(form, QStringLiteral("From Advance"));
    // 100.00 - 47.20 = 52.80, already shown before the bill is delivered.
    EXPECT_EQ(form->field(Field::CurrentAdvance)->text(), QStringLiteral("52.80"));
    testsupport::keyClick(form->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Bill Delivered Successfully!")); }, 10s));

    // The advance tab is selected and the client looked up again, so the balance is the server's
    // and not the one the bill form worked out.
    adv = tab<app::AdvaceAmountTab>(2);
    ASSERT_NE(adv, nullptr);
    EXPECT_EQ(lookUp(adv, kMeera), QStringLiteral("52.80"));
}

// Adds an expense by keys, finds its row in the reloaded table and removes that same row. The
// description is the mark by which the row is recognised, so it must differ from those of the demo
// entries.
TEST_F(ShopMoneyE2E, AnExpenseIsAddedAndRemoved) {
    start([] { return app::makePayments(kOwner); });
    auto* t = tab<app::DailyExpenseTab>(3);
    ASSERT_NE(t, nullptr);
    // The expense names must have arrived as well, since the dialog opened below is searched by
    // name. Only then is the row count a usable baseline.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !t->state()->loading && !t->state()->names.isEmpty(); }, 10s));
    const int before = t->table()->rowCount();
    testsupport::inLoop([t] { t->expenseTile()->setFocus(Qt::OtherFocusReason); });
    testsupport::keyClick(t->expenseTile(), Qt::Key_Return);
    app::SearchableListDialog* d = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // Only a visible dialog counts, as the tab may also own hidden ones.
        for (auto* x : t->findChildren<app::SearchableListDialog*>())
            if (x->isVisible()) d = x;
        return d != nullptr;
    }));
    // Part of the name is enough to search by. Return takes the match, which is checked later as
    // "Transport" in column 3.
    QTest::keyClicks(d->searchField(), QStringLiteral("transp"));
    testsupport::keyClick(d->searchField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->isVisible(); }));
    // With the dialog hidden, the window has to be active again before the description field can
    // receive the focus.
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(t->descriptionField()); }));
    QTest::keyClicks(t->descriptionField(), QStringLiteral("Auto to the market"));
    testsupport::keyClick(t->descriptionField(), Qt::Key_Return);
    QTest::keyClicks(t->amountField(), QStringLiteral("99.5"));
    // Return in the description leads on to the amount, and Return in the amount saves the
    // expense.
    testsupport::keyClick(t->amountField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Expense Saved Successfully!")); }, 10s));
    // The day's list was reloaded before the notice: the new entry is in it.
    const int count = t->table()->rowCount();
    EXPECT_GE(count, before + 1);
    // Stays -1 when the entry is not in the table, and the assertion below then stops the test
    // before the value is used as a row.
    int row = -1;
    for (int r = 0; r < count; ++r)
        if (t->table()->text(r, 4) == QStringLiteral("Auto to the market")) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(t->table()->text(row, 3), QStringLiteral("Transport"));
    EXPECT_EQ(t->table()->text(row, 4), QStringLiteral("Auto to the market"));
    EXPECT_TRUE(t->totalLine()->text().startsWith(QStringLiteral("Exp Amt: ₹")));

    // Delete acts on the table's current row, so the focus and the current index are both set
    // before the key is sent.
    testsupport::inLoop([t, row] {
        t->table()->setFocus(Qt::OtherFocusReason);
        t->table()->setCurrentIndex(t->table()->rows()->index(row, 0));
    });
    testsupport::keyClick(t->table(), Qt::Key_Delete);
    app::ModalOverlay* ask = nullptr;
    // Delete only opens a confirmation. Nothing is removed until its button is clicked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = app::ModalOverlay::openIn(t)) != nullptr; }));
    click(ask->findChild<QPushButton*>(QStringLiteral("RemoveExpenseConfirm")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Expense removed")); }, 10s));
    // One row fewer, together with the description being gone, shows that the right entry was
    // removed and no other.
    EXPECT_EQ(t->table()->rowCount(), count - 1);
    for (int r = 0; r < t->table()->rowCount(); ++r) EXPECT_NE(t->table()->text(r, 4), QStringLiteral("Auto to the market"));
    // Only the start is compared, because the test does not know the number given to the new
    // expense.
    EXPECT_TRUE(lastBody("/expenses/daily_exp_remove.php").startsWith(QStringLiteral("expno=")));
}

}  // namespace TEST_FILE_SCOPE
