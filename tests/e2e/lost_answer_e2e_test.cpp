// Every write of the program whose answer is lost, against the stand-in server
// with its lost-answer control: the answer later than the time limit, the
// connection cut after the write was stored, or cut before it reached the
// server. Each row drives the screen through widgets and keys, presses the
// action a second time while the program checks, and then reads the server:
// the write is stored exactly once (or not at all, and stored once when the
// user sends it again), and the screen said so.
#include <gtest/gtest.h>

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "fake_plugins.h"
#include "payments/bill_payment_form.h"
#include "payments/bill_payment_tab.h"
#include "payments/client_payment_tab.h"
#include "payments/daily_expense_tab.h"
#include "payments/no_bill_payment_screen.h"
#include "payments/payments_page.h"
#include "settings/delivery_days_screen.h"
#include "settings/settings_form_frame.h"
#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "shell/json_text.h"
#include "shell/money.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "shell/write_check.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/booking_detail_screen.h"
#include "ui/cloth_picker.h"
#include "ui/modal_overlay.h"
#include "ui/searchable_list_dialog.h"
#include "ui/selector_sheet.h"

using namespace std::chrono_literals;
using app::BillKind;
using app::WriteCheck;
using Amount = app::NoBillPaymentScreen::Amount;
using Field = app::BillPaymentForm::Field;

namespace {

const app::UserContext kOwner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                              QStringLiteral("Owner")};
const QString kMeera = QStringLiteral("9876543210");
const QString kArjun = QStringLiteral("9123456780");
// Longer than every time limit the rows set below.
constexpr int kLateMs = 6000;
constexpr auto kLimit = 2000ms;

enum class Loss { Late, CutAfterStored, CutBeforeServer };

const char* lossName(Loss l) {
    switch (l) {
        case Loss::Late: return "Late";
        case Loss::CutAfterStored: return "CutAfterStored";
        case Loss::CutBeforeServer: return "CutBeforeServer";
    }
    return "";
}

class LostAnswerE2E;

// One write of the program: how to reach it, the key or click that sends it,
// what the server holds of it, and what the screen says once it is done.
struct Write {
    const char* name;
    QString path;  // the write's own path
    std::function<void(LostAnswerE2E&)> open;
    std::function<void(LostAnswerE2E&)> press;
    std::function<int(LostAnswerE2E&)> stored;
    QString doneText;
    // What the screen shows once it is done, beyond the notice (none: nothing more).
    std::function<bool(LostAnswerE2E&)> shownDone;
};

class LostAnswerE2E : public e2e::StandinFixture, public ::testing::WithParamInterface<std::tuple<int, Loss>> {
public:
    // The rows below drive the program through the fixture's own steps.
    using StandinFixture::click;
    using StandinFixture::frame;
    using StandinFixture::nav;
    using StandinFixture::openBill;
    using StandinFixture::overlay;
    using StandinFixture::start;
    using StandinFixture::type;
    using StandinFixture::waitFor;

    void SetUp() override {
        StandinFixture::SetUp();
        testsupport::FakePlugins::instance().reset();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::WriteCheck::setSpacingForTesting(50ms);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillEntryScreenState::setRequestLimitForTesting(kLimit);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setRequestLimitForTesting(kLimit);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        app::DailyExpenseTab::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setFocusDelayForTesting(0);
        app::DailyExpenseTabState::setRequestLimitForTesting(kLimit);
        app::ClientPaymentTab::setReadyDelayForTesting(0);
        app::ClientPaymentState::setRequestLimitForTesting(kLimit);
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::BillPaymentTabState::setRequestLimitForTesting(kLimit);
        app::NoBillPaymentScreenState::setRequestLimitForTesting(kLimit);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::setSettingsRequestLimitForTesting(kLimit);
    }

    // The server's answer to a read of the test's own, as an object.
    app::RawJson ask(const QString& path, const app::FormFields& fields) {
        const app::ApiResult r = testsupport::run(app::ApiClient::instance().postForm(path, fields, 10s));
        EXPECT_TRUE(r.answered() && r.status == 200) << path.toStdString();
        return app::RawJson::parseObject(r.body).value_or(app::RawJson());
    }

    static void pick(QWidget* root, const QString& value) {
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            sheet = root->window()->findChild<app::SelectorSheet*>();
            return sheet && sheet->isVisible();
        }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return root->window()->findChild<app::SelectorSheet*>() == nullptr; }));
        ASSERT_TRUE(testsupport::showActive(root->window()));
    }
    template <typename T>
    T* paymentsTab(int index) {
        auto* page = qobject_cast<app::PaymentsPage*>(nav()->top());
        if (!page) return nullptr;
        page->selectTab(index);
        T* t = nullptr;
        testsupport::waitUntil([&] { return (t = qobject_cast<T*>(page->currentPage())) != nullptr; });
        return t;
    }

    // Filled in by the rows' open steps.
    app::BillEntryScreen* entry = nullptr;
    app::BillItemsScreen* items = nullptr;
    app::DailyExpenseTab* expenses = nullptr;
    app::ClientPaymentTab* client = nullptr;
    app::BillPaymentTab* bills = nullptr;
    app::NoBillPaymentScreen* noBill = nullptr;
    app::BookingDetailScreen* booking = nullptr;
    app::DeliveryDaysScreen* days = nullptr;
    QString expenseTime;
};

// ---- The rows -----------------------------------------------------------------

// A Washing bill for Meera, opened on its items screen; a Shirt, 2 at the shop's 30.00, ready to add.
void openLine(LostAnswerE2E& t, BillKind kind, const QString& rate) {
    t.start([] { return new QWidget; });
    t.frame->navigator()->push(app::makeBillEntryScreen(kind, kOwner));
    t.entry = t.waitFor<app::BillEntryScreen>();
    ASSERT_NE(t.entry, nullptr);
    t.items = t.openBill(t.entry, kMeera, QStringLiteral("Meera Iyer"));
    ASSERT_NE(t.items, nullptr);
    LostAnswerE2E::click(t.items->clothTile());
    auto* picker = t.overlay<app::ClothPicker>();
    ASSERT_NE(picker, nullptr);
    testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), QStringLiteral("Shirt")); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->shownNames().contains(QStringLiteral("Shirt")); }));
    LostAnswerE2E::click(picker->row(int(picker->shownNames().indexOf(QStringLiteral("Shirt")))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.items->rateField()->text() == rate; }, 10s));
    LostAnswerE2E::type(t.items->quantityField(), QStringLiteral("2"));
}

int storedLines(LostAnswerE2E& t) {
    const auto& route = t.items->state()->route();
    const app::RawJson a = t.ask(t.items->state()->kind().viewItemsPath(),
                                 {{QStringLiteral("userId"), QStringLiteral("1001")},
                                  {QStringLiteral("bill_id"), route.billId},
                                  {QStringLiteral("billNo"), route.billNo},
                                  {QStringLiteral("branch_code"), QStringLiteral("BR01")}});
    return int(a.value(u"items").size());
}

Write lineWrite(const char* name, BillKind kind, const char* rate) {
    return {name,
            app::BillKinds::of(kind).addLinePath(),
            [kind, rate](LostAnswerE2E& t) { openLine(t, kind, QString::fromLatin1(rate)); },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.items->addButton()); },
            storedLines,
            QStringLiteral("Cloth Added successfully!"),
            // The line starts afresh.
            [](LostAnswerE2E& t) { return t.items->quantityField()->text().isEmpty(); }};
}

int clientBills(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php"),
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("mobNo"), kMeera},
                                  {QStringLiteral("billType"), QStringLiteral("Washing")}});
    return int(app::JsonText::whole(a.value(u"data").value(u"total_bills").text()).value_or(-1));
}

Write billWrite() {
    return {"CreateBill",
            app::BillKinds::of(BillKind::Washing).createBillPath(),
            [](LostAnswerE2E& t) {
                t.start([] { return new QWidget; });
                t.frame->navigator()->push(app::makeBillEntryScreen(BillKind::Washing, kOwner));
                t.entry = t.waitFor<app::BillEntryScreen>();
                ASSERT_NE(t.entry, nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !t.entry->deliveryDateValue()->text().isEmpty(); }));
                LostAnswerE2E::type(t.entry->mobileField(), kMeera);
                LostAnswerE2E::click(t.entry->okButton());
                ASSERT_TRUE(testsupport::waitUntil([&] { return t.entry->nameField()->text() == QStringLiteral("Meera Iyer"); }));
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.entry->startBillingButton()); },
            clientBills,
            QString(),
            // The bill's items screen is open.
            [](LostAnswerE2E& t) { return qobject_cast<app::BillItemsScreen*>(t.nav()->top()) != nullptr; }};
}

int storedExpenses(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::DailyExpenseTabState::kDayPath,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("date"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))}});
    int n = 0;
    for (const app::RawJson& e : a.value(u"dailyexp").elements())
        if (e.value(u"exp_descrp").text() == QStringLiteral("Auto to the market") && e.value(u"exp_amt").text() == "65.00") ++n;
    return n;
}

Write expenseWrite() {
    return {"DailyExpense",
            app::DailyExpenseTabState::kSavePath,
            [](LostAnswerE2E& t) {
                t.start([] { return app::makePayments(kOwner); });
                t.expenses = t.paymentsTab<app::DailyExpenseTab>(3);
                ASSERT_NE(t.expenses, nullptr);
                auto* x = t.expenses;
                ASSERT_TRUE(testsupport::waitUntil([&] { return !x->state()->loading && !x->state()->names.isEmpty(); }, 10s));
                testsupport::inLoop([x] { x->expenseTile()->setFocus(Qt::OtherFocusReason); });
                testsupport::keyClick(x->expenseTile(), Qt::Key_Return);
                app::SearchableListDialog* d = nullptr;
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    for (auto* w : x->findChildren<app::SearchableListDialog*>())
                        if (w->isVisible()) d = w;
                    return d != nullptr;
                }));
                QTest::keyClicks(d->searchField(), QStringLiteral("transp"));
                testsupport::keyClick(d->searchField(), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !d->isVisible(); }));
                ASSERT_TRUE(testsupport::showActive(t.frame.get()));
                LostAnswerE2E::type(x->descriptionField(), QStringLiteral("Auto to the market"));
                LostAnswerE2E::type(x->amountField(), QStringLiteral("65"));
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.expenses->saveButton()); },
            storedExpenses,
            QStringLiteral("Expense Saved Successfully!"),
            // The form is cleared and the day's list shows the entry once.
            [](LostAnswerE2E& t) {
                int rows = 0;
                for (int r = 0; r < t.expenses->table()->rowCount(); ++r)
                    if (t.expenses->table()->text(r, 4) == QStringLiteral("Auto to the market")) ++rows;
                return rows == 1 && t.expenses->amountField()->text().isEmpty() && !t.expenses->banner()->isOffline();
            }};
}

// Dues of Arjun (150.00) paid 50.00 in cash; the count is the payments of 50.00 stored.
int duesPaid(LostAnswerE2E& t) {
    const auto& spec = app::ClientPaymentSpec::pendingDues();
    const app::RawJson a = t.ask(spec.lookupPath, {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                                   {QStringLiteral("whatsAppNo"), kArjun}});
    const qint64 left = app::Money::parsePaise(a.value(u"data").value(spec.amountKey).text()).value_or(0);
    return int((15000 - left) / 5000);
}

// Meera's advance (none) raised to 100.00; 1 when it is stored.
int advanceSaved(LostAnswerE2E& t) {
    const auto& spec = app::ClientPaymentSpec::advance();
    const app::RawJson a = t.ask(spec.lookupPath, {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                                   {QStringLiteral("whatsAppNo"), kMeera}});
    const qint64 now = app::Money::parsePaise(a.value(u"data").value(spec.amountKey).text()).value_or(0);
    return int(now / 10000);
}

Write clientWrite(const char* name, bool dues) {
    return {name,
            dues ? app::ClientPaymentSpec::pendingDues().payPath : app::ClientPaymentSpec::advance().payPath,
            [dues](LostAnswerE2E& t) {
                t.start([] { return app::makePayments(kOwner); });
                t.client = dues ? static_cast<app::ClientPaymentTab*>(t.paymentsTab<app::PayPendingTab>(1))
                                : static_cast<app::ClientPaymentTab*>(t.paymentsTab<app::AdvaceAmountTab>(2));
                ASSERT_NE(t.client, nullptr);
                auto* c = t.client;
                LostAnswerE2E::type(c->numberField(), dues ? kArjun : kMeera);
                testsupport::keyClick(c->numberField(), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] { return c->state()->loaded && !c->state()->loading; }, 10s));
                LostAnswerE2E::type(c->paidField(), dues ? QStringLiteral("50") : QStringLiteral("100"));
                LostAnswerE2E::click(c->modeTile());
                LostAnswerE2E::pick(c, QStringLiteral("Cash"));
            },
            [](LostAnswerE2E& t) { testsupport::keyClick(t.client->paidButton(), Qt::Key_P, Qt::ControlModifier); },
            dues ? duesPaid : advanceSaved,
            dues ? QStringLiteral("Pending Amount Paid Successfully!") : QStringLiteral("Advance Amount Saved Successfully!"),
            [](LostAnswerE2E& t) { return t.client->paidField()->text().isEmpty(); }};
}

// Meera's press bill 3 of this year (47.20), delivered and paid in cash: 1 once delivered.
int billDelivered(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::BillPaymentTabState::kLookupPath,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("billType"), QStringLiteral("Press")},
                                  {QStringLiteral("serial"), QStringLiteral("3")},
                                  {QStringLiteral("fy_year"), t.bills->state()->_fyYearLabel}});
    const QString status = a.value(u"work_status").text().toLower();
    return status == QStringLiteral("delivered") || status == QStringLiteral("26") ? 1 : 0;
}

Write billDeliveryWrite() {
    return {"BillDeliveryWithPayment",
            app::BillPaymentTabState::kDeliverPath,
            [](LostAnswerE2E& t) {
                t.start([] { return app::makePayments(kOwner); });
                t.bills = t.paymentsTab<app::BillPaymentTab>(0);
                ASSERT_NE(t.bills, nullptr);
                auto* b = t.bills;
                ASSERT_TRUE(testsupport::waitUntil([&] { return b->loadButton()->isVisible(); }));
                LostAnswerE2E::click(b->typeButton());
                LostAnswerE2E::pick(b, QStringLiteral("Press"));
                LostAnswerE2E::type(b->serialField(), QStringLiteral("3"));
                testsupport::keyClick(b->serialField(), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] { return b->state()->loaded(); }, 10s));
                auto* form = b->form();
                LostAnswerE2E::type(form->field(Field::CurrentPaid), QStringLiteral("47.20"));
                testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] { return form->modeButton()->hasFocus(); }));
                testsupport::keyClick(form->modeButton(), Qt::Key_Return);
                LostAnswerE2E::pick(form, QStringLiteral("Cash"));
            },
            [](LostAnswerE2E& t) { testsupport::keyClick(t.bills->form()->deliverButton(), Qt::Key_D, Qt::ControlModifier); },
            billDelivered,
            QStringLiteral("Bill Delivered Successfully!"),
            [](LostAnswerE2E& t) { return t.bills->state()->loaded() && t.bills->state()->deliveredOrVoid(); }};
}

// Meera's booking BK0011 without a bill: 1 once the server has it delivered.
int bookingDelivered(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::NoBillPaymentScreenState::kLoadPath,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("booking_no"), QStringLiteral("BK0011")}});
    return a.value(u"status").text().toLower() == QStringLiteral("delivered") ? 1 : 0;
}

Write noBillWrite() {
    return {"NoBillDelivery",
            app::NoBillPaymentScreenState::kDeliverPath,
            [](LostAnswerE2E& t) {
                t.start([] { return app::makeBookingDetail(kOwner, QStringLiteral("BK0011")); });
                t.booking = t.waitFor<app::BookingDetailScreen>();
                ASSERT_NE(t.booking, nullptr);
                auto* d = t.booking;
                ASSERT_TRUE(testsupport::waitUntil([&] { return d->loadedView()->isVisible() && !d->state()->_busy; }, 10s));
                auto* step = d->findChild<QPushButton*>(QStringLiteral("StepDelivered"));
                ASSERT_TRUE(step && step->isEnabled());
                LostAnswerE2E::click(step);
                t.noBill = t.waitFor<app::NoBillPaymentScreen>();
                ASSERT_NE(t.noBill, nullptr);
                auto* pay = t.noBill;
                ASSERT_TRUE(testsupport::waitUntil([&] { return pay->amountField(Amount::CurrentPaid)->hasFocus(); }, 10s));
                LostAnswerE2E::type(pay->amountField(Amount::CurrentPaid), QStringLiteral("350"));
                testsupport::keyClick(pay->amountField(Amount::CurrentPaid), Qt::Key_Return);
                testsupport::keyClick(pay->modeButton(), Qt::Key_Return);
                LostAnswerE2E::pick(pay, QStringLiteral("Cash"));
            },
            [](LostAnswerE2E& t) {
                if (t.nav()->top() == t.noBill)
                    testsupport::keyClick(t.noBill->deliverButton(), Qt::Key_D, Qt::ControlModifier);
            },
            bookingDelivered,
            QStringLiteral("Delivered updated successfully"),
            // Back on the booking, which reloads delivered.
            [](LostAnswerE2E& t) {
                auto* chip = t.booking->findChild<QLabel*>(QStringLiteral("BookingStatusChip"));
                return t.nav()->top() == t.booking && chip && chip->text() == QStringLiteral("DELIVERED");
            }};
}

// The shop's washing days set to 9: 1 once the server holds it.
int daysSaved(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::settings_api::kGetDeliveryDays.path,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")}});
    return a.value(u"data").value(u"washing").text() == QStringLiteral("9") ? 1 : 0;
}

Write daysWrite() {
    return {"DeliveryDaysSetting",
            app::settings_api::kUpdateDeliveryDays.path,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::DeliveryDaysScreen(QStringLiteral("BR01"), QStringLiteral("Owner")); });
                t.days = qobject_cast<app::DeliveryDaysScreen*>(t.nav()->top());
                ASSERT_NE(t.days, nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !t.days->loading() && !t.days->field(0)->text().isEmpty(); }, 10s));
                LostAnswerE2E::type(t.days->field(0), QStringLiteral("9"));
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.days->saveButton()); },
            daysSaved,
            QString(),
            // Saved, as the last notice says.
            [](LostAnswerE2E& t) {
                const auto& said = t.frame->notices()->history();
                return !t.days->saving() && !said.isEmpty() && said.last().kind == app::NoticeKind::success &&
                       t.days->field(0)->text() == QStringLiteral("9");
            }};
}

const std::vector<Write>& writes() {
    static const std::vector<Write> all{
        lineWrite("WashingLine", BillKind::Washing, "30.00"),
        lineWrite("DryCleanLine", BillKind::DryClean, "60.00"),
        lineWrite("PressLine", BillKind::Press, "10.00"),
        lineWrite("OtherLine", BillKind::Other, "20.00"),
        billWrite(),
        expenseWrite(),
        clientWrite("DuesPayment", true),
        clientWrite("AdvancePayment", false),
        billDeliveryWrite(),
        noBillWrite(),
        daysWrite(),
    };
    return all;
}

}  // namespace

TEST_P(LostAnswerE2E, IsStoredOnceAndTheScreenSaysWhatHappened) {
    const Write& w = writes()[size_t(std::get<0>(GetParam()))];
    const Loss loss = std::get<1>(GetParam());
    w.open(*this);
    if (HasFatalFailure()) return;
    const int before = w.stored(*this);
    const std::string path = w.path.toStdString();
    const int sentBefore = requestsTo(path);
    switch (loss) {
        case Loss::Late: loseAnswer(w.path, QStringLiteral("late"), kLateMs); break;
        case Loss::CutAfterStored: loseAnswer(w.path, QStringLiteral("cut")); break;
        case Loss::CutBeforeServer: loseAnswer(w.path, QStringLiteral("cut_before")); break;
    }
    const int noticesBefore = int(frame->notices()->history().size());
    // A second press while it checks sends nothing: made the moment the
    // checking notice is posted, when the check has surely not ended.
    bool pressedAgain = false;
    const QMetaObject::Connection again =
        QObject::connect(frame->notices(), &app::NoticeHost::posted, frame.get(), [&](const QString& message) {
            if (message != WriteCheck::kCheckingText || pressedAgain) return;
            pressedAgain = true;
            w.press(*this);
        });
    w.press(*this);
    // The program says it is checking, never that the network is down.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pressedAgain; }, 15s))
        << noticeTexts().mid(noticesBefore).join(QStringLiteral(" | ")).toStdString();
    QObject::disconnect(again);
    const bool storedFirst = loss != Loss::CutBeforeServer;
    if (storedFirst) {
        if (QString(w.name) == QLatin1String("CreateBill")) {
            // The bill made is offered, Create Anyway last.
            app::ModalOverlay* ask = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] {
                ask = app::ModalOverlay::openIn(frame.get());
                return ask && ask->objectName() == QStringLiteral("RepeatBillDialog");
            }, 15s));
            auto* text = ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->text().startsWith(QStringLiteral("A bill was created: BR01/"))) << text->text().toStdString();
            EXPECT_TRUE(text->text().endsWith(QStringLiteral(". Open it?")));
            click(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillOpen")));
        } else if (!w.doneText.isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().mid(noticesBefore).contains(w.doneText); }, 15s))
                << noticeTexts().mid(noticesBefore).join(QStringLiteral(" | ")).toStdString();
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 15s));
        EXPECT_EQ(w.stored(*this), before + 1);
        EXPECT_FALSE(noticeTexts().mid(noticesBefore).contains(WriteCheck::kNotSavedText));
    } else {
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().mid(noticesBefore).contains(WriteCheck::kNotSavedText); }, 15s))
            << noticeTexts().mid(noticesBefore).join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(w.stored(*this), before);
        // Sent again as the screen offers: stored once.
        ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) == sentBefore + 1; }));
        testsupport::pump(50);
        w.press(*this);
        if (!w.doneText.isEmpty())
            ASSERT_TRUE(testsupport::waitUntil([&] { return noticeTexts().mid(noticesBefore).contains(w.doneText); }, 15s))
                << noticeTexts().mid(noticesBefore).join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 15s));
        EXPECT_EQ(w.stored(*this), before + 1);
    }
    const QStringList said = noticeTexts().mid(noticesBefore);
    EXPECT_FALSE(said.contains(app::SafeNet::kNetworkText)) << said.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(said.contains(WriteCheck::kNoInternetText));
    EXPECT_FALSE(said.contains(QStringLiteral("Request timed out. Please try again.")));
    // The write went out once per send the user made: once, or twice after "not saved".
    EXPECT_EQ(requestsTo(path), sentBefore + (storedFirst ? 1 : 2));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWrite, LostAnswerE2E,
    ::testing::Combine(::testing::Range(0, 11), ::testing::Values(Loss::Late, Loss::CutAfterStored, Loss::CutBeforeServer)),
    [](const ::testing::TestParamInfo<std::tuple<int, Loss>>& info) {
        return std::string(writes()[size_t(std::get<0>(info.param))].name) + "_" + lossName(std::get<1>(info.param));
    });
