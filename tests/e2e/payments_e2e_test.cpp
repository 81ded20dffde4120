// Bill payment against the stand-in server, through widgets and keys only:
// a demo bill of this fiscal year delivered from the payments tab and paid
// in part, the client's stored dues then those the split sent; a second
// counter delivering the same bill hears it is delivered already; and the
// bill detail's Delivered opens the link screen, which delivers its bill.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "fake_plugins.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/bill_payment_tab.h"
#include "payments/payment_split.h"
#include "payments/payments_page.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/billing_detail_screen.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using Field = app::BillPaymentForm::Field;

namespace {

// Kept at namespace scope so that the lambdas given to start() and to the second window can use it
// without a capture.
const app::UserContext kOwner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};

// Tests on this fixture load or open a bill, choose a mode, deliver the bill and then compare the
// notice, the reloaded form and, in places, the request as sent. Several helpers are static and
// work from the widget they are given, so they serve a second window as well as the fixture's own.
class PaymentsE2E : public e2e::StandinFixture {
protected:
    // The three delays are set to zero before a test builds its screen. The fake plugins are one
    // shared instance, so they are reset to keep an earlier test's traces out of this one.
    void SetUp() override {
        StandinFixture::SetUp();
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        testsupport::FakePlugins::instance().reset();
    }

    static void pick(QWidget* root, const QString& value) {
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // The search starts from the window that `root` is in, so with two counters open the
            // sheet of the right one is found.
            sheet = root->window()->findChild<app::SelectorSheet*>();
            return sheet && sheet->isVisible();
        }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        // Waits until the sheet is gone from the window and not merely hidden. The search above
        // takes the first sheet it finds, so an old one left behind could be picked next time.
        ASSERT_TRUE(testsupport::waitUntil([&] { return root->window()->findChild<app::SelectorSheet*>() == nullptr; }));
        // The offscreen platform does not give the window back its activation.
        ASSERT_TRUE(testsupport::showActive(root->window()));
    }
    static app::BillPaymentTab* tabOf(QWidget* top) {
        auto* page = qobject_cast<app::PaymentsPage*>(top);
        app::BillPaymentTab* tab = nullptr;
        // A page of another type makes the wait run out and the result null, which the tests
        // assert on.
        testsupport::waitUntil([&] { return page && (tab = qobject_cast<app::BillPaymentTab*>(page->currentPage())) != nullptr; });
        if (tab) EXPECT_TRUE(testsupport::waitUntil([&] { return tab->loadButton()->isVisible(); }));
        return tab;
    }
    // The kind by its sheet, the serial typed, Enter; the bill shown.
    static void loadBill(app::BillPaymentTab* tab, const QString& kind, const QString& serial) {
        click(tab->typeButton());
        pick(tab, kind);
        type(tab->serialField(), serial);
        testsupport::keyClick(tab->serialField(), Qt::Key_Return);
        // The form's parent is one of the pages of the panel; when it is the current one, the bill
        // has taken the place of what was shown before.
        ASSERT_TRUE(testsupport::waitUntil([&] { return tab->panel()->currentWidget() == tab->form()->parentWidget(); }, 10s));
    }
    // The paid amount, Enter to the mode button, Enter for its sheet, the mode.
    static void pay(app::BillPaymentForm* form, const QString& paid, const QString& mode) {
        // An empty amount leaves the field as it is. Enter is sent in either case, because it is
        // what moves the focus to the mode button.
        if (!paid.isEmpty()) type(form->field(Field::CurrentPaid), paid);
        testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
        // The next Enter opens the sheet only if the mode button has the focus by then.
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->modeButton()); }));
        testsupport::keyClick(form->modeButton(), Qt::Key_Return);
        pick(form, mode);
    }
    static QString text(app::BillPaymentForm* form, Field f) { return form->field(f)->text(); }
    // The last request body to a path, as sent.
    QString lastBody(const std::string& suffix) const {
        QString body;
        // Runs through the whole log without stopping, so the last match stays; with no match the
        // body is empty. The sizes are compared first, because subtracting a longer suffix would
        // wrap round and make compare() throw.
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                body = QString::fromStdString(r.body);
        return body;
    }
};

}  // namespace

TEST_F(PaymentsE2E, ABillIsDeliveredPaidInPartAndTheLedgerAgrees) {
    start([] { return app::makePayments(kOwner); });
    auto* tab = tabOf(nav()->top());
    ASSERT_NE(tab, nullptr);
    // Arjun's dry-clean bill of this year: 224.20 (190.00 and 18 % GST), dues 150.00, no advance.
    loadBill(tab, QStringLiteral("Dry Clean"), QStringLiteral("1"));
    auto* form = tab->form();
    EXPECT_EQ(text(form, Field::ClientName), QStringLiteral("Arjun Mehta"));
    EXPECT_EQ(text(form, Field::GrandAmount), QStringLiteral("224.20"));
    EXPECT_EQ(text(form, Field::PendingAmount), QStringLiteral("150.00"));
    // The bill and the old dues together: 224.20 + 150.00 = 374.20.
    EXPECT_EQ(text(form, Field::PayableAmount), QStringLiteral("374.20"));
    pay(form, QStringLiteral("300"), QStringLiteral("Cash"));
    // What remains after 300 is paid: 374.20 - 300.00 = 74.20.
    EXPECT_EQ(text(form, Field::CurrentPending), QStringLiteral("74.20"));
    // Kept before delivering, since the reload afterwards fills the form again from the server.
    const QString engineDues = text(form, Field::CurrentPending);
    testsupport::keyClick(form->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Bill Delivered Successfully!")); }, 10s));
    const QString sent = lastBody("/payments/bill_delivered_vadoz.php");
    // Matched as one piece, so the order of the fields and the two decimals are checked along with
    // the amounts.
    EXPECT_TRUE(sent.contains(QStringLiteral("paidAmt=300.00&pendingAmt=74.20&advanceAmt=0.00&mop=Cash&deliv_qty=3"))) << sent.toStdString();
    // The reload shows the bill delivered and the server's dues: those the split sent.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded() && tab->state()->deliveredOrVoid(); }, 10s));
    EXPECT_TRUE(form->statusBadge()->text().endsWith(QStringLiteral("Delivered")));
    // The 74.20 worked out in the form has become the client's stored dues, in place of the
    // earlier 150.00.
    EXPECT_EQ(text(form, Field::PendingAmount), engineDues);
    EXPECT_EQ(text(form, Field::AdvanceAmount), QStringLiteral("0.00"));
}

TEST_F(PaymentsE2E, ASecondCounterHearsTheBillIsDeliveredAlready) {
    start([] { return app::makePayments(kOwner); });
    auto* first = tabOf(nav()->top());
    ASSERT_NE(first, nullptr);
    // A second counter: another window of the program on the same shop.
    app::MyApp second([] { return app::makePayments(kOwner); });
    second.resize(1000, 900);
    // Keys and focus need an active window, so the test activates each window before it works in
    // it.
    ASSERT_TRUE(testsupport::showActive(&second));
    auto* other = tabOf(second.navigator()->top());
    ASSERT_NE(other, nullptr);
    // The second counter loads the bill before the first one delivers it. Loaded afterwards, its
    // form would already show the bill as delivered and the clash would not arise.
    loadBill(other, QStringLiteral("Press"), QStringLiteral("3"));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    loadBill(first, QStringLiteral("Press"), QStringLiteral("3"));
    pay(first->form(), QStringLiteral("47.20"), QStringLiteral("Online"));
    testsupport::keyClick(first->form()->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Bill Delivered Successfully!")); }, 10s));

    ASSERT_TRUE(testsupport::showActive(&second));
    // This form still holds the bill as it was before the first counter's delivery, so it can be
    // paid and sent again.
    pay(other->form(), QStringLiteral("47.20"), QStringLiteral("Online"));
    testsupport::keyClick(other->form()->deliverButton(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // Read from the second window's own history, since the answer belongs to that counter and
        // not to the fixture's frame.
        const auto& h = second.notices()->history();
        return !h.isEmpty() && h.last().message == QStringLiteral("Already delivered (no changes).");
    }, 10s));
    // Both presses reached the server, so the second counter learned of the delivery from its
    // answer and not from a check in the form.
    EXPECT_EQ(requestsTo("/payments/bill_delivered_vadoz.php"), 2);
    // After that answer the second counter's form must show the bill as delivered too.
    ASSERT_TRUE(testsupport::waitUntil([&] { return other->state()->deliveredOrVoid(); }, 10s));
}

TEST_F(PaymentsE2E, TheBillDetailsDeliveredOpensTheLinkScreenWhichDeliversItsBill) {
    start([] { return app::makeBillDetail(kOwner, QStringLiteral("BR01/2022-23/0002"), QStringLiteral("Washing")); });
    auto* detail = waitFor<app::BillingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    QPushButton* delivered = nullptr;
    // The button is looked up again on each poll, as it may not exist yet, and it must be enabled
    // before a click can count.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        delivered = detail->findChild<QPushButton*>(QStringLiteral("StepDelivered"));
        return delivered && delivered->isVisible() && delivered->isEnabled();
    }, 10s));
    click(delivered);
    auto* link = waitFor<app::BillPaymentLinkScreen>();
    ASSERT_NE(link, nullptr);
    // The form is filled by the load, so its amounts are read only after this.
    ASSERT_TRUE(testsupport::waitUntil([&] { return link->state()->loaded(); }, 10s));
    auto* form = link->form();
    // Arjun's washing bill: 259.60 with his 150.00 dues; left unpaid.
    EXPECT_EQ(text(form, Field::GrandAmount), QStringLiteral("259.60"));
    EXPECT_EQ(text(form, Field::PendingAmount), QStringLiteral("150.00"));
    // No amount is typed: the mode button is clicked directly and Unpaid chosen, so the whole sum
    // becomes dues: 259.60 + 150.00 = 409.60.
    click(form->modeButton());
    pick(form, QStringLiteral("Unpaid"));
    EXPECT_EQ(text(form, Field::CurrentPending), QStringLiteral("409.60"));
    click(form->deliverButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().contains(QStringLiteral("Bill Delivered Successfully!")); }, 10s));
    // Waits for the reload, so that the dues read next are the server's and not those the form
    // worked out before delivery.
    ASSERT_TRUE(testsupport::waitUntil([&] { return link->state()->loaded() && link->state()->deliveredOrVoid(); }, 10s));
    EXPECT_EQ(text(form, Field::PendingAmount), QStringLiteral("409.60"));
    click(link->backButton());
    // Compares pointers: going back must return to the same detail screen, not to a new one.
    ASSERT_EQ(waitFor<app::BillingDetailScreen>(), detail);
    // This screen was loaded before the delivery, so the chip can read DELIVERED only if the
    // screen brought itself up to date after the return.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* chip = detail->findChild<QLabel*>(QStringLiteral("FinalStatusChip"));
        return chip && chip->text() == QStringLiteral("DELIVERED");
    }, 10s));
}

}  // namespace TEST_FILE_SCOPE
