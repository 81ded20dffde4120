// The demo shop's bookings on the detail screen against the stand-in
// server, through widgets and keys only: a pending booking is accepted,
// picked, billed on the entry screen and finished with its bill; another
// goes In Process without a bill; a third is voided with its reason; a
// booking with a bill, found through the booking search, is delivered
// through its bill's payment, and a booking without a bill through the
// no-bill payment: each reads back delivered with its items, once.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "fake_plugins.h"
#include "payments/bill_payment_form.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/no_bill_payment_screen.h"
#include "scripted_server.h"
#include "search/booking_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "shell/write_check.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/booking_detail_screen.h"
#include "ui/modal_overlay.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;

namespace {

class BookingDetailE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        testsupport::FakePlugins::instance().reset();
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        app::BookingWiseScreenState::setDebounceMsForTesting(50);
    }
    void TearDown() override {
        app::BookingWiseScreenState::setDebounceMsForTesting(500);
        StandinFixture::TearDown();
    }
    // The mode chosen on the open selector sheet by Enter on its button.
    static void pick(QWidget* root, const QString& value) {
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            sheet = root->window()->findChild<app::SelectorSheet*>();
            return sheet && sheet->isVisible();
        }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return root->window()->findChild<app::SelectorSheet*>() == nullptr; }));
        ASSERT_TRUE(testsupport::showActive(root->window()));  // the offscreen platform does not give it back
    }
    // "Delivered: n" of each item card, in order, and whether any offers "Update".
    static QStringList itemsDelivered(QWidget* s) {
        QStringList out;
        for (auto* l : s->findChildren<QLabel*>(QStringLiteral("ItemDelivered"))) out << l->text();
        for (auto* b : s->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("ItemUpdate"))) out << b->text();
        return out;
    }
    // The booking open again, as a user opens it later, reads the same.
    QStringList reopened(const QString& bookingNo) {
        frame.reset();
        auto* again = openBooking(bookingNo);
        if (!again) return {QStringLiteral("<not opened>")};
        return QStringList{label(again, "BookingStatusChip")} + itemsDelivered(again);
    }
    // The booking opened as the booking search opens it.
    app::BookingDetailScreen* openBooking(const QString& bookingNo) {
        start([bookingNo] {
            return app::makeBookingDetail(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"),
                                                           QStringLiteral("Owner"), QStringLiteral("Owner")},
                                          bookingNo);
        });
        auto* s = waitFor<app::BookingDetailScreen>();
        if (s) EXPECT_TRUE(settled(s));
        return s;
    }
    static bool settled(app::BookingDetailScreen* s) {
        return testsupport::waitUntil([s] { return s->loadedView()->isVisible() && !s->state()->_busy && !s->state()->_loading; },
                                      10s);
    }
    static QString label(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QString();
    }
    static QPushButton* button(QWidget* root, const char* name) { return root->findChild<QPushButton*>(QString::fromLatin1(name)); }
    app::ModalOverlay* overlayNamed(const char* name) {
        app::ModalOverlay* o = nullptr;
        testsupport::waitUntil([&] {
            o = app::ModalOverlay::openIn(frame.get());
            return o && o->objectName() == QLatin1String(name) && o->isVisible();
        });
        return o && o->objectName() == QLatin1String(name) ? o : nullptr;
    }
    bool chipReads(app::BookingDetailScreen* s, const char* chip) {
        return testsupport::waitUntil([&] { return label(s, "BookingStatusChip") == QLatin1String(chip) && !s->state()->_busy; }, 10s);
    }
    QList<QPair<QString, QString>> lastFieldsTo(const std::string& suffix) const {
        QList<QPair<QString, QString>> out;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() && r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out = testsupport::ScriptedServer::formFields(QByteArray::fromStdString(r.body));
        return out;
    }
    static QString fieldOf(const QList<QPair<QString, QString>>& fields, const char* name) {
        for (const auto& f : fields)
            if (f.first == QLatin1String(name)) return f.second;
        return QStringLiteral("<missing>");
    }
};

}  // namespace

TEST_F(BookingDetailE2E, APendingBookingIsAcceptedPickedBilledAndFinishedWithItsBill) {
    auto* s = openBooking(QStringLiteral("BK0001"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(label(s, "BookingStatusChip"), QStringLiteral("PENDING"));
    EXPECT_EQ(label(s, "ClientName"), QStringLiteral("Meera Iyer"));
    click(button(s, "BookingAccept"));
    ASSERT_TRUE(chipReads(s, "APPROVED"));
    click(button(s, "StepPicked"));
    ASSERT_TRUE(chipReads(s, "PICKED"));
    EXPECT_EQ(fieldOf(lastFieldsTo("shop_update_booking_status.php"), "client_mobile"), QStringLiteral("9876543210"));

    // In Process with a bill: the dry-clean entry screen with the booking and the client's number.
    click(button(s, "StepInProcess"));
    auto* sheet = overlayNamed("BillNoBillSheet");
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QPushButton*>(QStringLiteral("SheetBill")));
    auto* entry = waitFor<app::BillEntryScreen>();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entry->nameField()->text() == QStringLiteral("Meera Iyer"); }, 10s));
    EXPECT_EQ(entry->mobileField()->text(), QStringLiteral("9876543210"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !entry->deliveryDateValue()->text().isEmpty(); }, 10s));
    click(entry->startBillingButton());
    ASSERT_NE(waitFor<app::BillItemsScreen>(), nullptr);
    const auto created = lastFieldsTo("create_bill.php");
    EXPECT_EQ(fieldOf(created, "booking_no"), QStringLiteral("BK0001"));
    EXPECT_EQ(fieldOf(created, "from_booking"), QStringLiteral("1"));

    // The booking again: In Process with its bill; Workdone moves the bill first, the booking follows.
    s = openBooking(QStringLiteral("BK0001"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(label(s, "BookingStatusChip"), QStringLiteral("IN PROCESS"));
    EXPECT_TRUE(label(s, "BookingBillNo").startsWith(QStringLiteral("Bill No: BR01/"))) << label(s, "BookingBillNo").toStdString();
    const int bookingRequests = requestsTo("shop_update_booking_status.php");
    click(button(s, "StepWorkdone"));
    ASSERT_TRUE(chipReads(s, "WORKDONE"));
    EXPECT_EQ(requestsTo("shop_update_bill_status.php"), 1);
    EXPECT_EQ(requestsTo("shop_update_booking_status.php"), bookingRequests);  // the server moved it with its bill
    EXPECT_TRUE(button(s, "StepDelivered")->isEnabled());
}

// The server closes its kept-alive connection just as the booking is read again (F5): the read is
// sent once more and the booking shows, with no failure. A step pressed on such a connection is
// sent once: not stored, said not saved, and the booking stays as it was.
TEST_F(BookingDetailE2E, AConnectionClosedAsARequestArrivesResendsTheReadButNotTheStep) {
    auto* s = openBooking(QStringLiteral("BK0001"));
    ASSERT_NE(s, nullptr);
    const std::string load = app::BookingDetailScreenState::kLoadPath.toStdString();
    const int loads = requestsTo(load);
    closeKeptAlive(app::BookingDetailScreenState::kLoadPath);
    testsupport::keyClick(s, Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(load) == loads + 2; }, 10s)) << requestsTo(load);
    ASSERT_TRUE(settled(s));
    EXPECT_FALSE(s->errorView()->isVisible());
    EXPECT_EQ(label(s, "BookingStatusChip"), QStringLiteral("PENDING"));
    EXPECT_EQ(label(s, "ClientName"), QStringLiteral("Meera Iyer"));

    const std::string step = app::BookingDetailScreenState::kStatusPath.toStdString();
    closeKeptAlive(app::BookingDetailScreenState::kStatusPath);
    app::WriteCheck::setSpacingForTesting(50ms);
    const int noticesBefore = int(noticeTexts().size());
    const auto said = [&] { return noticeTexts().mid(noticesBefore); };
    click(button(s, "BookingAccept"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return said().contains(app::WriteCheck::kNotSavedText) && !s->state()->_busy; }, 30s))
        << said().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(said().first(), app::WriteCheck::kCheckingText);
    EXPECT_EQ(requestsTo(step), 1);
    EXPECT_EQ(label(s, "BookingStatusChip"), QStringLiteral("PENDING"));
    EXPECT_EQ(reopened(QStringLiteral("BK0001")).first(), QStringLiteral("PENDING"));
}

TEST_F(BookingDetailE2E, APickedBookingGoesInProcessWithoutABill) {
    auto* s = openBooking(QStringLiteral("BK0010"));
    ASSERT_NE(s, nullptr);
    click(button(s, "StepInProcess"));
    auto* sheet = overlayNamed("BillNoBillSheet");
    ASSERT_NE(sheet, nullptr);
    click(sheet->findChild<QPushButton*>(QStringLiteral("SheetNoBill")));
    auto* dialog = overlayNamed("NoBillDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("NoBillQuantity"))->text(), QStringLiteral("2"));
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("NoBillAmount"));
    testsupport::inLoop([amount] {
        amount->setFocus();
        QTest::keyClicks(amount, QStringLiteral("150.5"));
    });
    testsupport::keyClick(amount, Qt::Key_Return);
    ASSERT_TRUE(chipReads(s, "IN PROCESS"));
    EXPECT_EQ(label(s, "BookingPayable"), QStringLiteral("Payable: ₹ 150.50"));
    // The server keeps it.
    testsupport::keyClick(s, Qt::Key_F5);
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(label(s, "BookingPayable"), QStringLiteral("Payable: ₹ 150.50"));
    EXPECT_EQ(label(s, "BookingNoBill"), QStringLiteral("No Bill "));
    EXPECT_TRUE(button(s, "StepWorkdone")->isEnabled());
}

TEST_F(BookingDetailE2E, ABilledBookingIsVoidedWithItsReason) {
    auto* s = openBooking(QStringLiteral("BK0005"));
    ASSERT_NE(s, nullptr);
    click(button(s, "StepVoid"));
    auto* ask = overlayNamed("VoidReasonDialog");
    ASSERT_NE(ask, nullptr);
    testsupport::inLoop([ask] {
        auto* reason = ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason"));
        reason->setFocus();
        QTest::keyClicks(reason, QStringLiteral("Client moved away"));
    });
    click(ask->findChild<QPushButton*>(QStringLiteral("VoidSubmit")));
    auto* confirm = overlayNamed("ConfirmVoidDialog");
    ASSERT_NE(confirm, nullptr);
    click(confirm->findChild<QPushButton*>(QStringLiteral("ConfirmVoidYes")));
    ASSERT_TRUE(chipReads(s, "VOID"));
    EXPECT_EQ(label(s, "BookingVoidReason"), QStringLiteral("ⓘ Reason: Client moved away"));
    EXPECT_EQ(label(s, "FinalStatusChip"), QStringLiteral("VOID"));
    EXPECT_EQ(fieldOf(lastFieldsTo("shop_update_bill_status.php"), "void_reason"), QStringLiteral("Client moved away"));
    // The bill was voided too: its sheet says so.
    click(button(s, "BookingViewBill"));
    auto* sheet = overlayNamed("BillDetailsSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->findChild<QLabel*>(QStringLiteral("BillSheetStatus")) != nullptr; }, 10s));
    EXPECT_TRUE(label(sheet, "BillSheetStatus").endsWith(QStringLiteral("Void")));
    EXPECT_EQ(label(sheet, "BillSheetVoidReason"), QStringLiteral("ⓘ Void Reason: Client moved away"));
}

// BK0011: Meera's washing without a bill, 4 pieces, 350.00 paid in cash.
TEST_F(BookingDetailE2E, ABookingWithoutABillIsDeliveredWithItsItemsOnce) {
    auto* s = openBooking(QStringLiteral("BK0011"));
    ASSERT_NE(s, nullptr);
    click(button(s, "StepDelivered"));
    auto* pay = waitFor<app::NoBillPaymentScreen>();
    ASSERT_NE(pay, nullptr);
    using Amount = app::NoBillPaymentScreen::Amount;
    ASSERT_TRUE(testsupport::waitUntil([&] { return pay->amountField(Amount::CurrentPaid)->hasFocus(); }, 10s));
    EXPECT_EQ(pay->quantityField()->text(), QStringLiteral("4"));
    type(pay->amountField(Amount::CurrentPaid), QStringLiteral("350"));
    testsupport::keyClick(pay->amountField(Amount::CurrentPaid), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pay->modeButton()->hasFocus(); }));
    testsupport::keyClick(pay->modeButton(), Qt::Key_Return);
    pick(pay, QStringLiteral("Cash"));
    testsupport::keyClick(pay->deliverButton(), Qt::Key_D, Qt::ControlModifier);

    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() == s; }, 10s));
    ASSERT_TRUE(chipReads(s, "DELIVERED"));
    ASSERT_TRUE(settled(s));
    // All four pieces handed over: no item offers "Update" for a second delivery.
    EXPECT_EQ(itemsDelivered(s), QStringList{QStringLiteral("Delivered: 4")});
    EXPECT_EQ(reopened(QStringLiteral("BK0011")), (QStringList{QStringLiteral("DELIVERED"), QStringLiteral("Delivered: 4")}));
}

// BK0006: Arjun's booking, Workdone, with its bill BR01/2022-23/0008 (29.50; Arjun owes 150.00).
// Found as a user finds it: the search hub's Bookings tab, every date, its number typed, Enter on its card.
TEST_F(BookingDetailE2E, ABookingWithABillIsDeliveredThroughItsBillsPayment) {
    start([] {
        return app::makeSearch(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                                QStringLiteral("Owner")});
    });
    auto* hub = waitFor<app::SearchScreen>();
    ASSERT_NE(hub, nullptr);
    QTabBar* bar = hub->tabBar();
    testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
    app::BookingWiseScreen* tab = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (tab = qobject_cast<app::BookingWiseScreen*>(hub->currentPage())) != nullptr; }));
    // The list starts at the last 30 days: "Clear" searches every date.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading; }, 10s));
    click(tab->findChild<QPushButton*>(QStringLiteral("RangeClear")));
    type(tab->findChild<QLineEdit*>(QStringLiteral("BookingSearchBox")), QStringLiteral("BK0006"));
    auto* cards = tab->cards();
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return !tab->state()->loading && cards->isVisible() && cards->count() == 1 &&
                   cards->card(0).title == QStringLiteral("Booking #BK0006");
        },
        10s))
        << cards->count() << " cards, the first " << (cards->count() ? cards->card(0).title.toStdString() : "");
    testsupport::inLoop([cards] { cards->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(cards, Qt::Key_Return);
    auto* s = waitFor<app::BookingDetailScreen>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(label(s, "BookingStatusChip"), QStringLiteral("WORKDONE"));
    ASSERT_EQ(itemsDelivered(s), QStringList{QStringLiteral("Delivered: 0")});

    click(button(s, "StepDelivered"));
    auto* link = waitFor<app::BillPaymentLinkScreen>();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return link->state()->loaded(); }, 10s));
    auto* form = link->form();
    using Field = app::BillPaymentForm::Field;
    EXPECT_EQ(form->field(Field::PayableAmount)->text(), QStringLiteral("179.50"));
    type(form->field(Field::CurrentPaid), QStringLiteral("179.50"));
    testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->modeButton()); }));
    testsupport::keyClick(form->modeButton(), Qt::Key_Return);
    pick(form, QStringLiteral("Cash"));
    EXPECT_EQ(form->field(Field::CurrentPending)->text(), QStringLiteral("0.00"));
    // This screen binds no Ctrl+D (its underlined letters stand for no key): the mode's sheet
    // leaves the focus on "Delivered", and Enter there delivers.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(form->deliverButton()); }));
    testsupport::keyClick(form->deliverButton(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return noticeTexts().contains(QStringLiteral("Bill Delivered Successfully!")); }, 10s))
        << noticeTexts().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return link->state()->loaded() && link->state()->deliveredOrVoid(); }, 10s));

    // Back: the booking reloads delivered with its piece, and no chip offers a second delivery.
    click(link->backButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() == s; }, 10s));
    ASSERT_TRUE(chipReads(s, "DELIVERED"));
    ASSERT_TRUE(settled(s));
    EXPECT_EQ(itemsDelivered(s), QStringList{QStringLiteral("Delivered: 1")});
    auto* again = button(s, "StepDelivered");
    EXPECT_TRUE(!again || !again->isVisible() || !again->isEnabled());
    EXPECT_EQ(label(s, "FinalStatusChip"), QStringLiteral("DELIVERED"));
    EXPECT_EQ(reopened(QStringLiteral("BK0006")),
              (QStringList{QStringLiteral("DELIVERED"), QStringLiteral("Delivered: 1")}));
}

}  // namespace TEST_FILE_SCOPE
