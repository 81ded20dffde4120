// Every write of the program whose answer is lost, against the stand-in server
// with its lost-answer control: the answer later than the time limit, the
// connection cut after the write was stored, or cut before it reached the
// server. Each row drives the screen through widgets and keys, presses the
// action a second time while the program checks, and then reads the server:
// the write is stored exactly once (or not at all, and stored once when the
// user sends it again), and the screen said so.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTime>
#include <QTimeEdit>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QListView>
#include <QTabBar>
#include <algorithm>
#include <functional>
#include <memory>

#include <sqlite3.h>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "billing/bill_summary_screen.h"
#include "fake_plugins.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/edit_client_state.h"
#include "manage_clients/new_client_screen.h"
#include "notifications/notifications_screen.h"
#include "payments/bill_payment_form.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/bill_payment_tab.h"
#include "payments/client_payment_tab.h"
#include "payments/daily_expense_tab.h"
#include "payments/no_bill_payment_screen.h"
#include "payments/payments_page.h"
#include "press_again.h"
#include "settings/broadcast_message_screen.h"
#include "settings/business_profile_screen.h"
#include "settings/cloth_rate_screen.h"
#include "settings/delivery_days_screen.h"
#include "settings/employee_access_screen.h"
#include "settings/password_screen.h"
#include "settings/personal_profile_screen.h"
#include "settings/picture_upload.h"
#include "settings/shop_timing_screen.h"
#include "settings/time_picker_overlay.h"
#include "ui/date_picker.h"
#include "signin/registration_form_state.h"
#include "signin/user_registration_form.h"
#include "ui/picker_tile.h"
#include "manage_clients/edit_client_state.h"
#include "settings/broadcast_message_screen.h"
#include "settings/cloth_rate_screen.h"
#include "settings/delivery_days_screen.h"
#include "settings/gst_screen.h"
#include "settings/settings_form_frame.h"
#include "settings/settings_kit.h"
#include "settings/settings_request.h"
#include "settings/shop_timing_screen.h"
#include "settings/time_picker_overlay.h"
#include "shell/json_text.h"
#include "shell/money.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "shell/write_check.h"
#include "signin/registration_form_state.h"
#include "signin/user_registration_form.h"
#include "standin_fixture.h"
#include "server/password.h"
#include "support/contact_us_page.h"
#include "support/suggestion_tab.h"
#include "support/suggestion_tab_state.h"
#include "support/support_requests.h"
#include "support/ticket_detail_page.h"
#include "support/ticket_detail_page_state.h"
#include "support/tickets_tab.h"
#include "support/tickets_tab_state.h"
#include "test_env.h"
#include "tracking/billing_detail_screen.h"
#include "tracking/booking_detail_screen.h"
#include "tracking/handover_check.h"
#include "ui/busy_action.h"
#include "ui/cloth_picker.h"
#include "ui/date_picker.h"
#include "ui/modal_overlay.h"
#include "ui/picker_tile.h"
#include "ui/row_table.h"
#include "ui/searchable_list_dialog.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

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
constexpr int kLateMs = 9000;
// The screens' request limit in a late row: the write's answer comes after
// it. Every other row keeps a long one, since the stand-in in a sanitizer
// build on a loaded machine can take seconds for any answer; a limit short
// for every request would lose answers the row did not mean to lose.
constexpr auto kLimit = 3000ms;
constexpr auto kPlainLimit = 60s;

// How the answer is lost. The others settle an outcome before anything is
// sent again: a slow server handles the write after the program gave up on it,
// once the second press has been made (Slow12) or once the check has read on
// and found nothing (Slow20), the same
// while the user leaves for a new screen of the area and sends it there, the
// answer and every check are lost until the network comes back and the user
// presses again, or the answer is JSON but not the object a write is answered with.
// Two more meet a check that has little to go on: the view that shows the write
// never loaded before the send (an older entry alike stands there, and the
// write never reached the server), or the answer is cut after the write was
// stored and the check's first reads are cut too.
enum class Loss {
    Late,
    CutAfterStored,
    CutBeforeServer,
    LateRequest,
    Slow12,
    Slow20,
    NewScreen,
    Dark,
    NotAnObject,
    Unloaded,
    ChecksFail,
    // The read the check compares with fails from the screen's opening, at the
    // press and at the next: nothing is sent (its answer would be lost); once
    // the read comes back, the press sends it once.
    Blind,
    // A write no read shows, handled late (once the second change waits for
    // it), and a second change with other values pressed meanwhile: it waits,
    // and the newer value stands.
    SecondChange,
    // Handled 2, 3 and 8 s after twice a 25 s limit, in proportion.
    Past2,
    Past3,
    Past8,
    // ---- The write gate's promises -------------------------------------------------------
    // Stored, then answered by a gateway in front of the server with a 502 or a 504 page:
    // the outcome is unknown, as for a lost answer.
    Gateway502,
    Gateway504,
    // A write no read shows, handled 2 s past twice a 25 s limit (in proportion), and a second
    // change with other values pressed meanwhile: it waits past that, and the newer value stands.
    SecondChangePast,
    // As SecondChange, and the user leaves the screen while the second change waits: it is
    // still sent when its time comes, and the newer value stands.
    SecondChangeLeft
};

const char* lossName(Loss l) {
    switch (l) {
        case Loss::Late: return "Late";
        case Loss::CutAfterStored: return "CutAfterStored";
        case Loss::CutBeforeServer: return "CutBeforeServer";
        case Loss::LateRequest: return "LateRequest";
        case Loss::Slow12: return "Slow12";
        case Loss::Slow20: return "Slow20";
        case Loss::NewScreen: return "NewScreen";
        case Loss::Dark: return "Dark";
        case Loss::NotAnObject: return "NotAnObject";
        case Loss::Unloaded: return "Unloaded";
        case Loss::ChecksFail: return "ChecksFail";
        case Loss::Blind: return "Blind";
        case Loss::SecondChange: return "SecondChange";
        case Loss::Past2: return "Past2";
        case Loss::Past3: return "Past3";
        case Loss::Past8: return "Past8";
        case Loss::Gateway502: return "Gateway502";
        case Loss::Gateway504: return "Gateway504";
        case Loss::SecondChangePast: return "SecondChangePast";
        case Loss::SecondChangeLeft: return "SecondChangeLeft";
    }
    return "";
}

bool slow(Loss l) { return l == Loss::Slow12 || l == Loss::Slow20 || l == Loss::NewScreen; }
bool pastWindow(Loss l) { return l == Loss::Past2 || l == Loss::Past3 || l == Loss::Past8; }
bool secondChange(Loss l) {
    return l == Loss::SecondChange || l == Loss::SecondChangePast || l == Loss::SecondChangeLeft;
}
bool lateLimit(Loss l) { return l == Loss::Late || l == Loss::LateRequest || slow(l) || pastWindow(l) || secondChange(l); }

// When a server handles the write just past twice its limit: 2, 3 or 8 s after 50 s, in proportion.
int pastMs(Loss l) {
    const auto limit = int(kLimit.count());
    const int seconds = l == Loss::Past2 ? 2 : l == Loss::Past3 ? 3 : 8;
    return 2 * limit + limit * seconds / 25;
}

// Rows whose write the stand-in holds until the test has made the second press (the program
// gave up on it and checks, or a new screen of the area pressed it again), and for Slow20 until
// the check has read on after it: stored only then, so that the press meets it still in doubt
// and the first checks find nothing, however busy the machine is.
bool heldUntilPressed(Loss l) { return l == Loss::Slow12 || l == Loss::Slow20 || l == Loss::NewScreen; }

// Rows whose write the stand-in stores the moment it arrives, which a loaded machine may bring
// there only seconds after the program gave up on it: the row keeps it unsettled until the
// stand-in has it (`kUntilArrived`), never racing the arrival against the window.
bool storedOnArrival(Loss l) { return l == Loss::Late || l == Loss::Dark; }

// A window no load reaches: the write is held, or on its way to the stand-in, until the test
// has seen what it waits for, and the check finds it at its first read after that.
constexpr auto kUntilArrived = 40 * kLimit;

// How long after its send a write stays unsettled: twice the late rows' limit, whatever the
// screen's own limit (a new-screen row's: the longer window its write is handled in).
std::chrono::milliseconds unsettledWindow(Loss l) {
    // A held write is stored when the test has pressed again (and the check read on): its window
    // is wide enough for any load, and the check finds it at its first read after the release.
    if (heldUntilPressed(l)) return kUntilArrived;
    return 2 * kLimit;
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
    // No read of the program shows this write: the screen says it could not find out.
    bool unknowable = false;
    // A write whose screen says nothing of it (its list shows it): the second
    // press is made when `whileChecking` calls it, and "not saved" is what
    // `shownNotSaved` sees.
    bool quiet = false;
    std::function<QMetaObject::Connection(LostAnswerE2E&, std::function<void()>)> whileChecking;
    std::function<bool(LostAnswerE2E&)> shownNotSaved;
    // Whether the write has a "dark" row: the form keeps its action once the
    // network is back. The payment and expense tabs go offline when their own
    // reads fail and offer the action again only after a new look-up.
    bool darkRow = true;
    // Leaves the screen while the write is checked and opens a new screen of
    // the area on the same thing, with the same write typed (none: no such row).
    std::function<void(LostAnswerE2E&)> reopen;
    // Whether its write is held by what it changes until twice its limit (the
    // slow-server rows); the others still settle on the screen's own, shorter road.
    bool slowRows = false;
    // The screen as it stands while every read of the check fails: no offline
    // look, the write as typed and its action offered (none: not looked at).
    std::function<bool(LostAnswerE2E&)> usable;
    // The read a check of this write makes (none: no ChecksFail row).
    QString viewPath;
    // Opens the screen with an older entry alike on the server and its view
    // failing to load, the write typed (none: no Unloaded row).
    std::function<void(LostAnswerE2E&)> openUnloaded;
    // Whether the screen offers its action again (none: a moment after the last
    // notice). A screen that reloads its list after "not saved" keeps the action
    // busy until the list is in, and a press before that does nothing.
    std::function<bool(LostAnswerE2E&)> pressable;
    // Whether the screen looks offline or has lost its form: the offline banner,
    // an error panel in its place, the action greyed. A check whose reads fail
    // shows none of it (none: not looked at).
    std::function<bool(LostAnswerE2E&)> offline;
    // The read a check compares with, taken before the send (none: no Blind row).
    QString baselinePath;
    // A write no read shows: other values typed and sent, and whether they are
    // what the server holds at the end (none: no SecondChange row).
    std::function<void(LostAnswerE2E&)> pressOther;
    std::function<bool(LostAnswerE2E&)> newerStands;
    // What the server holds once both are handled, whether or not the screen is still open
    // (none: no SecondChangePast or SecondChangeLeft row).
    std::function<bool(LostAnswerE2E&)> newerStored;
};

class LostAnswerE2E : public e2e::StandinFixture, public ::testing::WithParamInterface<std::tuple<int, Loss>> {
public:
    // The rows below drive the program through the fixture's own steps.
    using StandinFixture::click;
    using StandinFixture::dataDir;
    using StandinFixture::requestsTo;
    using StandinFixture::frame;
    using StandinFixture::nav;
    using StandinFixture::openBill;
    using StandinFixture::overlay;
    using StandinFixture::start;
    using StandinFixture::type;
    using StandinFixture::waitFor;

    void SetUp() override {
        StandinFixture::SetUp();
        // A late row's write ends at its short limit; every read keeps the long one, which only
        // an answer that never comes reaches: a loaded machine may answer a read seconds late.
        const auto limit = kPlainLimit;
        app::ApiClient::setWriteLimitCapForTesting(
            lateLimit(std::get<1>(GetParam())) ? std::optional<std::chrono::milliseconds>(kLimit) : std::nullopt);
        // Every row's write reaches the stand-in: its limit runs from its send, which a loaded
        // machine may make seconds after the press.
        app::ApiClient::setWriteLimitFromSentForTesting(true);
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        app::BillingDetailScreenState::setRequestLimitForTesting(limit);
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
        app::BillSummaryScreenState::setRequestLimitForTesting(limit);
        app::support::setLimitCapForTesting(limit);
        app::EditClientScreenState::setRequestLimitForTesting(limit);
        app::EditClientScreenState::setHintDelayForTesting(0);
        app::ClothRateScreen::setDelaysForTesting(0, 0);
        app::BookingDetailScreenState::setRequestLimitForTesting(limit);
        testsupport::FakePlugins::instance().reset();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::WriteCheck::setSpacingForTesting(50ms);
        app::WriteCheck::setUnsettledWindowForTesting(unsettledWindow(std::get<1>(GetParam())));
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillEntryScreenState::setRequestLimitForTesting(limit);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setRequestLimitForTesting(limit);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        app::DailyExpenseTab::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setFocusDelayForTesting(0);
        app::DailyExpenseTabState::setRequestLimitForTesting(limit);
        app::DailyExpenseTabState::setClockForTesting({});
        app::ClientPaymentTab::setReadyDelayForTesting(0);
        app::ClientPaymentState::setRequestLimitForTesting(limit);
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::BillPaymentTabState::setRequestLimitForTesting(limit);
        app::BillPaymentLinkScreenState::setRequestLimitForTesting(limit);
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        app::NoBillPaymentScreenState::setRequestLimitForTesting(limit);
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::setSettingsRequestLimitForTesting(limit);
        app::PasswordScreen::setVisibleDelayForTesting(0);
        app::PictureUploadState::setUploadLimitForTesting(limit);
        app::EmployeeAccessScreenState::setRequestLimitForTesting(limit);
        app::ShopTimingScreen::setButtonDelayForTesting(0);
        // The list keeps its own limit: its answers come.
        app::NotificationsScreenState::setLimitsForTesting(15s, limit);
    }
    void TearDown() override {
        StandinFixture::TearDown();
        app::ApiClient::setWriteLimitCapForTesting(std::nullopt);
        app::ApiClient::setWriteLimitFromSentForTesting(false);
    }

    // The next `times` requests to `path` meet the stand-in's fault: `how` as /__test/fault takes it.
    void fault(const QString& path, int times, const app::FormFields& how) {
        app::FormFields fields{{QStringLiteral("path"), path}, {QStringLiteral("times"), QString::number(times)}};
        fields << how;
        const app::ApiResult r =
            testsupport::run(app::ApiClient::instance().postForm(QStringLiteral("/__test/fault"), fields, 60s));
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
    }
    // The next read of `path` is refused by a busy server.
    void failRead(const QString& path) {
        fault(path, 1,
              {{QStringLiteral("status"), QStringLiteral("500")},
               {QStringLiteral("body"), QStringLiteral(R"({"status":"error","message":"Server busy"})")}});
    }

    // The server's answer to a read of the test's own, as an object.
    app::RawJson ask(const QString& path, const app::FormFields& fields) {
        const app::ApiResult r = testsupport::run(app::ApiClient::instance().postForm(path, fields, 60s));
        EXPECT_TRUE(r.answered() && r.status == 200) << path.toStdString();
        return app::RawJson::parseObject(r.body).value_or(app::RawJson());
    }

    app::RawJson askGet(const QString& path, const app::FormFields& query) {
        const app::ApiResult r = testsupport::run(app::ApiClient::instance().get(path, query, 60s));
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

    // The notices the user reads: the program's own, or those of the area the row opens.
    app::NoticeHost* host() const { return notices ? notices.data() : frame->notices(); }
    QStringList said() const {
        QStringList out;
        for (const auto& n : host()->history()) out << n.message;
        return out;
    }
    // The number the server's database gives for `sql` (one count).
    int count(const char* sql) const {
        const std::optional<QString> n = value(sql);
        EXPECT_TRUE(n.has_value()) << sql;
        return n ? n->toInt() : -1;
    }
    // Runs `sql` on the server's database, as another device's write would have stored it.
    void exec(const char* sql) const {
        sqlite3* db = nullptr;
        const QByteArray file = (dataDir.path() + QStringLiteral("/demo.db")).toUtf8();
        ASSERT_EQ(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const std::string said = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << said << ": " << sql;
    }
    // The one value the server's database gives for `sql`, as text; none when there is no row.
    std::optional<QString> value(const char* sql) const {
        sqlite3* db = nullptr;
        const QByteArray file = (dataDir.path() + QStringLiteral("/demo.db")).toUtf8();
        std::optional<QString> out;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                out = QString::fromUtf8(text ? text : "");
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return out;
    }

    // Filled in by the rows' open steps.
    QPointer<app::NoticeHost> notices;
    app::BillEntryScreen* entry = nullptr;
    app::BillItemsScreen* items = nullptr;
    app::DailyExpenseTab* expenses = nullptr;
    app::ClientPaymentTab* client = nullptr;
    app::BillPaymentTab* bills = nullptr;
    app::NoBillPaymentScreen* noBill = nullptr;
    app::BookingDetailScreen* booking = nullptr;
    app::DeliveryDaysScreen* days = nullptr;
    app::GSTScreen* gst = nullptr;
    app::BroadcastMessageSettingsScreen* broadcasts = nullptr;
    app::ContactUsPage* contact = nullptr;
    app::TicketsTab* tickets = nullptr;
    app::TicketDetailPage* ticket = nullptr;
    app::SuggestionTab* suggestion = nullptr;
    app::BillingDetailScreen* bill = nullptr;
    app::BillSummaryScreen* summary = nullptr;
    app::EditClientScreen* editClient = nullptr;
    app::NewClientScreen* newClient = nullptr;
    app::ClothRateScreen* rates = nullptr;
    app::UserRegistrationForm* registration = nullptr;
    app::PasswordScreen* password = nullptr;
    app::PictureUploadBlock* picture = nullptr;
    app::EmployeeAccessScreen* access = nullptr;
    app::ShopTimingScreen* timing = nullptr;
    app::NotificationsScreen* notifications = nullptr;
    app::BusinessProfileScreen* business = nullptr;
    app::PersonalProfileScreen* personal = nullptr;
    QTemporaryDir files;  // pictures to upload
    QString expenseTime;
    // What the server held before the row's write, where it shows as a change.
    QString heldBefore;
    // Entries like the row's write stored before it (an Unloaded row's older one).
    int alike = 0;

    // The next read of `path` is answered with `body` (status 200) in place of the server's answer.
    void refuseNextRead(const QString& path, const QString& body) {
        ask(QStringLiteral("/__test/fault"),
            {{QStringLiteral("path"), path}, {QStringLiteral("body"), body}, {QStringLiteral("times"), QStringLiteral("1")}});
    }
};

// ---- The rows -----------------------------------------------------------------

// Picks Shirt on the items screen and types 2 of it at `rate`.
void typeShirts(LostAnswerE2E& t, const QString& rate) {
    LostAnswerE2E::click(t.items->clothTile());
    auto* picker = t.overlay<app::ClothPicker>();
    ASSERT_NE(picker, nullptr);
    testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), QStringLiteral("Shirt")); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->shownNames().contains(QStringLiteral("Shirt")); }));
    LostAnswerE2E::click(picker->row(int(picker->shownNames().indexOf(QStringLiteral("Shirt")))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.items->rateField()->text() == rate; }, 10s));
    LostAnswerE2E::type(t.items->quantityField(), QStringLiteral("2"));
}

// A Washing bill for Meera, opened on its items screen; a Shirt, 2 at the shop's 30.00, ready to add.
void openLine(LostAnswerE2E& t, BillKind kind, const QString& rate) {
    t.start([] { return new QWidget; });
    t.frame->navigator()->push(app::makeBillEntryScreen(kind, kOwner));
    t.entry = t.waitFor<app::BillEntryScreen>();
    ASSERT_NE(t.entry, nullptr);
    t.items = t.openBill(t.entry, kMeera, QStringLiteral("Meera Iyer"));
    ASSERT_NE(t.items, nullptr);
    typeShirts(t, rate);
}

// The program started afresh on a new items screen of the same bill, with the same line typed.
void reopenLine(LostAnswerE2E& t, BillKind kind, const QString& rate) {
    const app::BillRoute route = t.items->state()->route();
    t.items = nullptr;
    t.start([kind, route] { return new app::BillItemsScreen(kind, route); });
    t.items = t.waitFor<app::BillItemsScreen>();
    ASSERT_NE(t.items, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.items->clothTile()->isVisible() && t.items->clothTile()->isEnabled(); }));
    typeShirts(t, rate);
}

int storedLines(LostAnswerE2E& t) {
    // The bill of the items screen, or of the summary once a new window holds only that.
    const app::BillRoute route = t.items ? t.items->state()->route() : t.summary->state()->route().items();
    const QString path =
        t.items ? t.items->state()->kind().viewItemsPath() : t.summary->state()->kind().viewItemsPath();
    const app::RawJson a = t.ask(path, {{QStringLiteral("userId"), QStringLiteral("1001")},
                                        {QStringLiteral("bill_id"), route.billId},
                                        {QStringLiteral("billNo"), route.billNo},
                                        {QStringLiteral("branch_code"), QStringLiteral("BR01")}});
    return int(a.value(u"items").size());
}

Write lineWrite(const char* name, BillKind kind, const char* rate) {
    Write w{name,
            app::BillKinds::of(kind).addLinePath(),
            [kind, rate](LostAnswerE2E& t) { openLine(t, kind, QString::fromLatin1(rate)); },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.items->addButton()); },
            storedLines,
            QStringLiteral("Cloth Added successfully!"),
            // The line starts afresh.
            [](LostAnswerE2E& t) { return t.items->quantityField()->text().isEmpty(); }};
    w.reopen = [kind, rate](LostAnswerE2E& t) { reopenLine(t, kind, QString::fromLatin1(rate)); };
    w.slowRows = true;
    w.baselinePath = app::BillKinds::of(kind).viewItemsPath();
    w.usable = [](LostAnswerE2E& t) {
        return !t.items->offlineBanner()->isOffline() && t.items->quantityField()->text() == QStringLiteral("2");
    };
    return w;
}

int clientBills(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php"),
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("mobNo"), kMeera},
                                  {QStringLiteral("billType"), QStringLiteral("Washing")}});
    return int(app::JsonText::whole(a.value(u"data").value(u"total_bills").text()).value_or(-1));
}

// Finds a control and clicks it in one turn of the loop, as a pointer lands on
// what shows at that moment: a list rebuilt on a change of its screen replaces
// its rows, and a button found a turn earlier may be gone by the click.
void clickWhereShown(const std::function<QWidget*()>& find) {
    testsupport::inLoop([&] {
        if (QWidget* w = find()) QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    });
}

QToolButton* entryButton(LostAnswerE2E& t, const char* name) {
    QWidget* entry = t.broadcasts->entry(QStringLiteral("6"));
    return entry ? entry->findChild<QToolButton*>(QLatin1String(name)) : nullptr;
}

// A busy button (its write runs or is checked) takes a press and does nothing: pressed, and true.
bool busyPressed(QAbstractButton* b) {
    if (!b || !b->isVisible() || !app::BusyAction::isBusy(b)) return false;
    LostAnswerE2E::click(b);
    return true;
}

// A new program window on a Washing entry screen with Meera's number looked up.
void openEntry(LostAnswerE2E& t) {
    t.entry = nullptr;
    t.start([] { return new QWidget; });
    t.frame->navigator()->push(app::makeBillEntryScreen(BillKind::Washing, kOwner));
    t.entry = t.waitFor<app::BillEntryScreen>();
    ASSERT_NE(t.entry, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !t.entry->deliveryDateValue()->text().isEmpty(); }));
    LostAnswerE2E::type(t.entry->mobileField(), kMeera);
    LostAnswerE2E::click(t.entry->okButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.entry->nameField()->text() == QStringLiteral("Meera Iyer"); }));
}

Write billWrite() {
    Write w{"CreateBill", app::BillKinds::of(BillKind::Washing).createBillPath(), openEntry,
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.entry->startBillingButton()); }, clientBills, QString(),
            // The bill's items screen is open.
            [](LostAnswerE2E& t) { return qobject_cast<app::BillItemsScreen*>(t.nav()->top()) != nullptr; }};
    w.reopen = openEntry;
    w.slowRows = true;
    w.usable = [](LostAnswerE2E& t) {
        return !t.entry->offlineBanner()->isOffline() && t.entry->nameField()->text() == QStringLiteral("Meera Iyer");
    };
    return w;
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

// Payments opened on Daily Expenses, once both of its lists have come.
void openExpenses(LostAnswerE2E& t) {
    t.start([] { return app::makePayments(kOwner); });
    t.expenses = t.paymentsTab<app::DailyExpenseTab>(3);
    ASSERT_NE(t.expenses, nullptr);
    auto* x = t.expenses;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !x->state()->loading && !x->state()->names.isEmpty(); }, 10s));
}

// Transport, "Auto to the market", 65 typed on the open Daily Expenses.
void typeExpense(LostAnswerE2E& t) {
    auto* x = t.expenses;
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
}

// While a check's reads fail, Daily Expenses stays as it was: no offline look,
// no failure panel, the entry as typed and Save offered.
bool expensesUsable(LostAnswerE2E& t) {
    auto* x = t.expenses;
    return !x->banner()->isOffline() && !x->retryButton()->isVisible() && x->amountField()->isVisible() &&
           x->amountField()->text() == QStringLiteral("65") && x->saveButton()->isEnabled();
}

Write expenseWrite() {
    Write w{"DailyExpense", app::DailyExpenseTabState::kSavePath,
            [](LostAnswerE2E& t) {
                openExpenses(t);
                if (t.HasFatalFailure()) return;
                typeExpense(t);
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.expenses->saveButton()); }, storedExpenses,
            QStringLiteral("Expense Saved Successfully!"),
            // The form is cleared and the day's list shows the entry once.
            [](LostAnswerE2E& t) {
                int rows = 0;
                for (int r = 0; r < t.expenses->table()->rowCount(); ++r)
                    if (t.expenses->table()->text(r, 4) == QStringLiteral("Auto to the market")) ++rows;
                return rows == 1 && t.expenses->amountField()->text().isEmpty() && !t.expenses->banner()->isOffline();
            }};
    w.usable = expensesUsable;
    w.reopen = [](LostAnswerE2E& t) {
        t.expenses = nullptr;
        openExpenses(t);
        if (t.HasFatalFailure()) return;
        typeExpense(t);
    };
    w.slowRows = true;
    w.baselinePath = app::DailyExpenseTabState::kDayPath;
    return w;
}

// The same entry while the day's list never loaded: the shop already holds one
// alike, sent at the same moment, so only what the day held before the send
// tells the new one from it (the program reads the day first).
Write expenseUnloadedDayWrite() {
    Write w = expenseWrite();
    w.name = "DailyExpenseDayNotLoaded";
    w.baselinePath.clear();
    w.open = [](LostAnswerE2E& t) {
        const QDateTime moment(QDate::currentDate(), QTime(10, 0, 0));
        app::DailyExpenseTabState::setClockForTesting([moment] { return moment; });
        t.ask(app::DailyExpenseTabState::kSavePath,
              {{QStringLiteral("userid"), QStringLiteral("1001")},
               {QStringLiteral("branch_code"), QStringLiteral("BR01")},
               {QStringLiteral("date"), moment.date().toString(QStringLiteral("yyyy-MM-dd"))},
               {QStringLiteral("time"), QStringLiteral("10:00:00")},
               {QStringLiteral("expname"), QStringLiteral("Transport")},
               {QStringLiteral("expdesp"), QStringLiteral("Auto to the market")},
               {QStringLiteral("expamt"), QStringLiteral("65")}});
        // The day's list fails once, as the tab opens: the form is offered without it.
        t.ask(QStringLiteral("/__test/fault"), {{QStringLiteral("path"), app::DailyExpenseTabState::kDayPath},
                                                {QStringLiteral("status"), QStringLiteral("500")},
                                                {QStringLiteral("times"), QStringLiteral("1")}});
        openExpenses(t);
        if (t.HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return t.requestsTo(app::DailyExpenseTabState::kDayPath.toStdString()) >= 1; }));
        ASSERT_EQ(t.expenses->table()->rowCount(), 0);
        typeExpense(t);
    };
    // Both entries shown, the form cleared.
    w.shownDone = [](LostAnswerE2E& t) {
        int rows = 0;
        for (int r = 0; r < t.expenses->table()->rowCount(); ++r)
            if (t.expenses->table()->text(r, 4) == QStringLiteral("Auto to the market")) ++rows;
        return rows == 2 && t.expenses->amountField()->text().isEmpty() && !t.expenses->banner()->isOffline();
    };
    w.reopen = nullptr;
    return w;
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

// Payments opened on Pay Pending (Arjun's dues, 50 paid) or Advance Payment
// (Meera's advance, 100 paid), in cash.
void openClientPayment(LostAnswerE2E& t, bool dues) {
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
}

Write clientWrite(const char* name, bool dues) {
    Write w{name,
            dues ? app::ClientPaymentSpec::pendingDues().payPath : app::ClientPaymentSpec::advance().payPath,
            [dues](LostAnswerE2E& t) { openClientPayment(t, dues); },
            [](LostAnswerE2E& t) { testsupport::keyClick(t.client->paidButton(), Qt::Key_P, Qt::ControlModifier); },
            dues ? duesPaid : advanceSaved,
            dues ? QStringLiteral("Pending Amount Paid Successfully!")
                 : QStringLiteral("Advance Amount Saved Successfully!"),
            [](LostAnswerE2E& t) { return t.client->paidField()->text().isEmpty(); }};
    w.reopen = [dues](LostAnswerE2E& t) {
        t.client = nullptr;
        openClientPayment(t, dues);
    };
    // While the check's reads fail the card stays, with the payment as typed.
    w.usable = [dues](LostAnswerE2E& t) {
        auto* c = t.client;
        return c->paidField()->isVisible() &&
               c->paidField()->text() == (dues ? QStringLiteral("50") : QStringLiteral("100")) &&
               c->paidButton()->isEnabled() && !app::BusyAction::isBusy(c->paidButton());
    };
    w.slowRows = true;
    return w;
}

// Meera's press bill 3 of this year (47.20), delivered and paid in cash: 1 once delivered.
int billDelivered(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::BillPaymentTabState::kLookupPath,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("billType"), QStringLiteral("Press")},
                                  {QStringLiteral("serial"), QStringLiteral("3")},
                                  {QStringLiteral("fy_year"), app::BillNumber::fiscalYearLabel(QDate::currentDate())}});
    const QString status = a.value(u"work_status").text().toLower();
    return status == QStringLiteral("delivered") || status == QStringLiteral("26") ? 1 : 0;
}

// Payments opened on Bill Payment with Meera's press bill 3 loaded, 47.20 paid in cash.
void openBillDelivery(LostAnswerE2E& t) {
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
}

Write billDeliveryWrite() {
    Write w{"BillDeliveryWithPayment",
            app::BillPaymentTabState::kDeliverPath,
            openBillDelivery,
            [](LostAnswerE2E& t) {
                testsupport::keyClick(t.bills->form()->deliverButton(), Qt::Key_D, Qt::ControlModifier);
            },
            billDelivered,
            QStringLiteral("Bill Delivered Successfully!"),
            [](LostAnswerE2E& t) { return t.bills->state()->loaded() && t.bills->state()->deliveredOrVoid(); }};
    w.reopen = [](LostAnswerE2E& t) {
        t.bills = nullptr;
        openBillDelivery(t);
    };
    w.slowRows = true;
    return w;
}

// The delivery screen of one given bill (as the bill and booking screens open it).
app::BillPaymentLinkScreen* linkScreen(LostAnswerE2E& t) {
    return t.frame ? t.frame->findChild<app::BillPaymentLinkScreen*>() : nullptr;
}

// The program opened on the delivery screen of Meera's press bill 3, by its full number, 47.20 paid in cash.
void openBillLink(LostAnswerE2E& t) {
    const QString number = t.ask(app::BillPaymentTabState::kLookupPath,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("billType"), QStringLiteral("Press")},
                                  {QStringLiteral("serial"), QStringLiteral("3")},
                                  {QStringLiteral("fy_year"), app::BillNumber::fiscalYearLabel(QDate::currentDate())}})
                               .value(u"bill_no")
                               .text();
    ASSERT_FALSE(number.isEmpty());
    t.start([number] {
        return app::makeBillPaymentLink(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), number,
                                        QStringLiteral("Press"));
    });
    app::BillPaymentLinkScreen* s = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (s = linkScreen(t)) && s->state()->loaded(); }, 10s));
    auto* form = s->form();
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->deliverButton()->isVisible(); }));
    LostAnswerE2E::type(form->field(Field::CurrentPaid), QStringLiteral("47.20"));
    testsupport::keyClick(form->field(Field::CurrentPaid), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->modeButton()->hasFocus(); }));
    testsupport::keyClick(form->modeButton(), Qt::Key_Return);
    LostAnswerE2E::pick(form, QStringLiteral("Cash"));
}

Write billLinkDeliveryWrite() {
    Write w{"BillLinkDelivery",
            app::BillPaymentLinkScreenState::kDeliverPath,
            openBillLink,
            [](LostAnswerE2E& t) { LostAnswerE2E::click(linkScreen(t)->form()->deliverButton()); },
            billDelivered,
            QStringLiteral("Bill Delivered Successfully!"),
            [](LostAnswerE2E& t) {
                auto* s = linkScreen(t);
                return s && s->state()->loaded() && s->state()->deliveredOrVoid();
            }};
    // The program started afresh on the same bill's delivery screen, the same payment typed.
    w.reopen = openBillLink;
    w.slowRows = true;
    return w;
}

// Meera's booking BK0011 without a bill: 1 once the server has it delivered.
int bookingDelivered(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::NoBillPaymentScreenState::kLoadPath,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")},
                                  {QStringLiteral("booking_no"), QStringLiteral("BK0011")}});
    return a.value(u"status").text().toLower() == QStringLiteral("delivered") ? 1 : 0;
}

// Meera's booking BK0011 opened, Delivered tapped, and 350 paid in cash on its no-bill payment.
void openNoBill(LostAnswerE2E& t) {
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
}

Write noBillWrite() {
    Write w{"NoBillDelivery", app::NoBillPaymentScreenState::kDeliverPath, openNoBill,
            [](LostAnswerE2E& t) {
                if (t.nav()->top() == t.noBill)
                    testsupport::keyClick(t.noBill->deliverButton(), Qt::Key_D, Qt::ControlModifier);
            },
            bookingDelivered, QStringLiteral("Delivered updated successfully"),
            // Back on the booking, which reloads delivered.
            [](LostAnswerE2E& t) {
                auto* chip = t.booking->findChild<QLabel*>(QStringLiteral("BookingStatusChip"));
                return t.nav()->top() == t.booking && chip && chip->text() == QStringLiteral("DELIVERED");
            }};
    w.reopen = [](LostAnswerE2E& t) {
        t.booking = nullptr;
        t.noBill = nullptr;
        openNoBill(t);
    };
    // While the check's reads fail the payment stays open, as typed, its Delivered offered.
    w.usable = [](LostAnswerE2E& t) {
        auto* pay = t.noBill;
        return t.nav()->top() == pay && pay->amountField(Amount::CurrentPaid)->isVisible() &&
               pay->amountField(Amount::CurrentPaid)->text() == QStringLiteral("350") &&
               pay->deliverButton()->isEnabled() && !app::BusyAction::isBusy(pay->deliverButton());
    };
    w.slowRows = true;
    return w;
}

// The shop's washing days set to 9: 1 once the server holds it.
int daysSaved(LostAnswerE2E& t) {
    const app::RawJson a = t.ask(app::settings_api::kGetDeliveryDays.path,
                                 {{QStringLiteral("branch_code"), QStringLiteral("BR01")}});
    return a.value(u"data").value(u"washing").text() == QStringLiteral("9") ? 1 : 0;
}

// The frame's form is gone, its offline banner up, or Save greyed.
bool frameOffline(app::SettingsFormFrame* form) {
    return form->isOffline() || form->hasError() || !form->saveButton()->isEnabled();
}

Write daysWrite() {
    Write w{"DeliveryDaysSetting",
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
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return frameOffline(t.days); };
    return w;
}

const QString kGstNo = QStringLiteral("27QUENB1234F1Z9");

QLineEdit* gstNoField(LostAnswerE2E& t) { return t.gst->findChild<QLineEdit*>(QStringLiteral("GST Number")); }

// The shop's GST number changed: its record is read back under its own keys.
Write gstWrite() {
    Write w{"GstSetting",
            app::settings_api::kUpdateGst.path,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::GSTScreen(QStringLiteral("BR01"), QStringLiteral("Owner")); });
                t.gst = qobject_cast<app::GSTScreen*>(t.nav()->top());
                ASSERT_NE(t.gst, nullptr);
                ASSERT_NE(gstNoField(t), nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !t.gst->loading() && !gstNoField(t)->text().isEmpty(); }, 10s));
                LostAnswerE2E::type(gstNoField(t), kGstNo);
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.gst->saveButton()); },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM shops WHERE branch_code = 'BR01' AND gst_no = '27QUENB1234F1Z9'");
            },
            QStringLiteral("GST details updated successfully!"),
            [](LostAnswerE2E& t) { return !t.gst->saving() && gstNoField(t)->text() == kGstNo; }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return frameOffline(t.gst); };
    return w;
}

// The shop's broadcasts holding `message`.
int broadcastsSaying(LostAnswerE2E& t, const QString& message) {
    const app::RawJson a = t.askGet(app::settings_api::kBroadcastList.path, {{QStringLiteral("user_branch_code"), QStringLiteral("BR01")}});
    int n = 0;
    for (const app::RawJson& b : a.value(u"data").elements()) n += b.value(u"message").text() == message;
    return n;
}

const QString kBroadcastText = QStringLiteral("Closed on Monday for the festival.");
const QString kSeededBroadcast = QStringLiteral("We are open this Sunday from 10 to 2.");

void openBroadcasts(LostAnswerE2E& t) {
    t.start([] { return new app::BroadcastMessageSettingsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner")); });
    t.broadcasts = qobject_cast<app::BroadcastMessageSettingsScreen*>(t.nav()->top());
    ASSERT_NE(t.broadcasts, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.broadcasts->entry(QStringLiteral("6")) != nullptr; }, 10s));
}

// A start or end picked as a user does: `days` after the day its picker opens on, at 10:00 AM.
void pickMoment(LostAnswerE2E& t, QPushButton* button, int days) {
    LostAnswerE2E::click(button);
    auto* dates = t.overlay<app::DatePickerOverlay>();
    ASSERT_NE(dates, nullptr);
    auto* grid = dates->calendar()->findChild<QAbstractItemView*>();  // the calendar's grid of days
    ASSERT_NE(grid, nullptr);
    testsupport::inLoop([grid] { grid->setFocus(Qt::OtherFocusReason); });
    for (int i = 0; i < days; ++i) testsupport::keyClick(grid, Qt::Key_Right);
    testsupport::keyClick(grid, Qt::Key_Return);
    auto* time = t.overlay<app::TimePickerOverlay>();
    ASSERT_NE(time, nullptr);
    QTimeEdit* edit = time->timeEdit();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(edit); }));
    testsupport::inLoop([edit] { QTest::keyClicks(edit, QStringLiteral("1000am")); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return edit->time() == QTime(10, 0); })) << edit->text().toStdString();
    testsupport::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(t.frame.get()) == nullptr; }));
}

// The message typed, shown from the day after tomorrow at 10:00 AM for a day: the same write on any screen.
void typeBroadcast(LostAnswerE2E& t) {
    testsupport::inLoop([&] {
        t.broadcasts->messageField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(t.broadcasts->messageField(), kBroadcastText);
    });
    pickMoment(t, t.broadcasts->startButton(), 2);
    if (t.HasFatalFailure()) return;
    pickMoment(t, t.broadcasts->endButton(), 2);
}

bool broadcastOffline(LostAnswerE2E& t) {
    const auto* s = t.broadcasts->state();
    return s->isOffline() || s->hasListError() || !t.broadcasts->saveButton()->isEnabled();
}

Write broadcastAddWrite() {
    Write w{"BroadcastAdd",
            app::settings_api::kBroadcastSave.path,
            [](LostAnswerE2E& t) {
                openBroadcasts(t);
                if (t.HasFatalFailure()) return;
                typeBroadcast(t);
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.broadcasts->saveButton()); },
            [](LostAnswerE2E& t) { return broadcastsSaying(t, kBroadcastText); },
            QString(),
            // The form starts afresh and the list shows the message as often as it is stored.
            [](LostAnswerE2E& t) {
                int listed = 0;
                for (const QJsonObject& b : t.broadcasts->state()->items())
                    listed += b.value(QStringLiteral("message")).toString() == kBroadcastText;
                return !t.broadcasts->state()->saving() && t.broadcasts->messageField()->toPlainText().isEmpty() &&
                       listed == t.alike + 1;
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = broadcastOffline;
    w.baselinePath = app::settings_api::kBroadcastList.path;
    // The list refused when the screen opens, and the same broadcast stored since (as from another device).
    w.openUnloaded = [](LostAnswerE2E& t) {
        t.refuseNextRead(app::settings_api::kBroadcastList.path, QStringLiteral(R"({"status":"error","message":"Try later"})"));
        t.start([] { return new app::BroadcastMessageSettingsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner")); });
        t.broadcasts = qobject_cast<app::BroadcastMessageSettingsScreen*>(t.nav()->top());
        ASSERT_NE(t.broadcasts, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !t.broadcasts->state()->listLoading() && t.broadcasts->state()->hasListError(); }, 10s));
        typeBroadcast(t);
        if (t.HasFatalFailure()) return;
        const auto* s = t.broadcasts->state();
        using State = app::BroadcastMessageSettingsScreenState;
        // Stored as the server stores a save of it.
        const QString alike = QStringLiteral(
            "INSERT INTO broadcasts (target_scope, to_user_branch_code, title, message, start_at, end_at, is_active, "
            "created_by, created_at) VALUES ('customers', 'BR01', '', '%1', '%2', '%3', 1, '1001', '2026-01-01 09:00:00')")
            .arg(kBroadcastText, State::fmtDtApi(*s->start), State::fmtDtApi(*s->end));
        t.exec(alike.toUtf8().constData());
        if (t.HasFatalFailure()) return;
        t.alike = 1;
    };
    return w;
}

Write broadcastDeleteWrite() {
    Write w{"BroadcastDelete",
            app::settings_api::kBroadcastDelete.path,
            openBroadcasts,
            [](LostAnswerE2E& t) {
                QToolButton* del = entryButton(t, "DeleteEntry");
                if (busyPressed(del) || !del || !del->isEnabled()) return;  // the delete under way is the only one
                clickWhereShown([&] { return entryButton(t, "DeleteEntry"); });
                QDialog* d = nullptr;
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return (d = t.broadcasts->findChild<QDialog*>(QStringLiteral("DeleteBroadcastDialog"))) && d->isVisible();
                }));
                LostAnswerE2E::click(d->findChild<QPushButton*>(QStringLiteral("DeleteConfirm")));
            },
            // 1 once it is gone.
            [](LostAnswerE2E& t) { return 1 - broadcastsSaying(t, kSeededBroadcast); },
            QString(),
            [](LostAnswerE2E& t) { return t.broadcasts->entry(QStringLiteral("6")) == nullptr && !t.broadcasts->state()->listLoading(); }};
    w.reopen = openBroadcasts;
    w.slowRows = true;
    w.pressable = [](LostAnswerE2E& t) {
        QToolButton* del = entryButton(t, "DeleteEntry");
        return del && del->isVisible() && del->isEnabled() && !app::BusyAction::isBusy(del);
    };
    // The list stays, its entry's bin ready.
    w.offline = [](LostAnswerE2E& t) {
        QToolButton* del = entryButton(t, "DeleteEntry");
        return broadcastOffline(t) || !del || !del->isEnabled() || app::BusyAction::isBusy(del);
    };
    return w;
}

// ---- Support: tickets and suggestions -------------------------------------------------

void openContact(LostAnswerE2E& t, int tab) {
    t.start([] {
        return new app::ContactUsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"), QStringLiteral("Owner"));
    });
    t.contact = qobject_cast<app::ContactUsPage*>(t.nav()->top());
    ASSERT_NE(t.contact, nullptr);
    t.notices = t.contact->frame()->notices();
    auto* screen = qobject_cast<app::ContactUsScreen*>(t.contact->frame()->navigator()->top());
    ASSERT_NE(screen, nullptr);
    if (tab == 1) {
        testsupport::mouseClick(screen->tabBar(), Qt::LeftButton, {}, screen->tabBar()->tabRect(1).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return (t.tickets = qobject_cast<app::TicketsTab*>(screen->currentPage())) != nullptr; }));
        // The name is read first, then the list.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                auto* s = t.tickets->state();
                return t.requestsTo("list_tickets.php") >= 1 && s->displayName() != app::TicketsTabState::kLoading &&
                       !s->loading();
            },
            10s));
    } else {
        t.suggestion = qobject_cast<app::SuggestionTab*>(screen->currentPage());
        ASSERT_NE(t.suggestion, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return t.suggestion->state()->nameLoaded(); }, 10s));
    }
}

const QString kTicketSubject = QStringLiteral("Printer jams");
const QString kTicketMessage = QStringLiteral("Every third bill");
const QString kTicketReply = QStringLiteral("Thanks, that works");

// A ticket of the shop's owner made beforehand, as the program would send it; gives its id.
QString makeTicket(LostAnswerE2E& t) {
    return t
        .ask(app::support::kCreateTicketPath, {{QStringLiteral("ticket_source_type"), QStringLiteral("shop")},
                                               {QStringLiteral("ticket_source_id"), QStringLiteral("1001")},
                                               {QStringLiteral("ticket_source_name"), QStringLiteral("Asha Quenby")},
                                               {QStringLiteral("user_branch_code"), QStringLiteral("BR01")},
                                               {QStringLiteral("subject"), kTicketSubject},
                                               {QStringLiteral("message"), kTicketMessage},
                                               {QStringLiteral("priority"), QStringLiteral("Low")}})
        .value(u"ticket_id")
        .text();
}

// The create sheet opened on the tickets tab, with the ticket typed.
void typeTicket(LostAnswerE2E& t) {
    LostAnswerE2E::click(t.tickets->createButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.tickets->sheet() && t.tickets->sheet()->isVisible(); }));
    auto* sheet = t.tickets->sheet();
    testsupport::inLoop([&] {
        sheet->subjectField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(sheet->subjectField(), kTicketSubject);
        sheet->messageField()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(sheet->messageField(), kTicketMessage);
    });
}

int storedTickets(LostAnswerE2E& t) {
    return t.count("SELECT COUNT(*) FROM support_tickets WHERE subject = 'Printer jams'");
}

Write ticketWrite() {
    Write w{"TicketCreate", app::support::kCreateTicketPath,
            [](LostAnswerE2E& t) {
                openContact(t, 1);
                if (t.HasFatalFailure()) return;
                typeTicket(t);
            },
            [](LostAnswerE2E& t) {
                if (auto* sheet = t.tickets->sheet()) LostAnswerE2E::click(sheet->submitButton());
            },
            storedTickets, QString(),
            // The sheet has closed and the list shows each such ticket the server has, once.
            [](LostAnswerE2E& t) {
                int listed = 0;
                for (const app::SupportTicket& k : t.tickets->state()->tickets()) listed += k.subject == kTicketSubject;
                return !t.tickets->sheet() && listed == storedTickets(t) && !t.tickets->state()->creating();
            }};
    // A new contact page (the program started afresh), its tickets tab and the same ticket typed.
    w.reopen = [](LostAnswerE2E& t) {
        t.tickets = nullptr;
        openContact(t, 1);
        if (t.HasFatalFailure()) return;
        typeTicket(t);
    };
    w.viewPath = app::support::kListTicketsPath;
    w.baselinePath = app::support::kListTicketsPath;
    // An older ticket alike, and the list that would show it failed to load.
    w.openUnloaded = [](LostAnswerE2E& t) {
        makeTicket(t);
        t.failRead(app::support::kListTicketsPath);
        openContact(t, 1);
        if (t.HasFatalFailure()) return;
        ASSERT_TRUE(t.tickets->state()->tickets().isEmpty());
        typeTicket(t);
    };
    w.slowRows = true;
    return w;
}

// The shop's one ticket, opened from the list of a tickets tab; `replyTyped` types the reply.
void openListedTicket(LostAnswerE2E& t, bool replyTyped, bool closeShown) {
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.tickets->state()->tickets().size() == 1 && !t.tickets->state()->loading(); }, 10s));
    QListView* list = t.tickets->list();
    testsupport::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return (t.ticket = t.contact->frame()->navigator()->topAs<app::TicketDetailPage>()) != nullptr; }));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !t.ticket->state()->loading() && (!closeShown || t.ticket->closeTicketButton()->isVisible()); },
        10s));
    if (!replyTyped) return;
    testsupport::inLoop([&] {
        t.ticket->replyField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(t.ticket->replyField(), kTicketReply);
    });
}

// A ticket of the shop's owner made beforehand, opened from the list.
void openTicket(LostAnswerE2E& t, bool replyTyped) {
    openContact(t, 1);
    if (t.HasFatalFailure()) return;
    makeTicket(t);
    testsupport::keyClick(t.tickets, Qt::Key_F5);
    openListedTicket(t, replyTyped, true);
}

// The same ticket on a new contact page (the program started afresh); the close
// may have been stored by then, and the page then shows the ticket closed.
void reopenTicket(LostAnswerE2E& t, bool replyTyped) {
    t.ticket = nullptr;
    openContact(t, 1);
    if (t.HasFatalFailure()) return;
    openListedTicket(t, replyTyped, replyTyped);
}

int storedReplies(LostAnswerE2E& t) {
    return t.count("SELECT COUNT(*) FROM support_ticket_notes WHERE note = 'Thanks, that works'");
}

Write ticketNoteWrite() {
    Write w{
        "TicketReply", app::support::kAddNotePath, [](LostAnswerE2E& t) { openTicket(t, true); },
        [](LostAnswerE2E& t) { testsupport::keyClick(t.ticket->replyField(), Qt::Key_Return, Qt::ControlModifier); },
        storedReplies, QString(),
        // The composer is empty and the conversation shows each such note the server has, once.
        [](LostAnswerE2E& t) {
            int shown = 0;
            for (const app::SupportTicketNote& n : t.ticket->state()->notes()) shown += n.note == kTicketReply;
            return shown == storedReplies(t) && t.ticket->replyField()->toPlainText().isEmpty() &&
                   !t.ticket->state()->replying();
        }};
    w.reopen = [](LostAnswerE2E& t) { reopenTicket(t, true); };
    w.viewPath = app::support::kDetailTicketPath;
    w.baselinePath = app::support::kDetailTicketPath;
    // An older note alike on the ticket, and the ticket failed to load.
    w.openUnloaded = [](LostAnswerE2E& t) {
        openContact(t, 1);
        if (t.HasFatalFailure()) return;
        const QString id = makeTicket(t);
        t.ask(QStringLiteral("/__test/support_answer"),
              {{QStringLiteral("ticket_id"), id},
               {QStringLiteral("note"), kTicketReply},
               {QStringLiteral("created_by"), QStringLiteral("Asha Quenby")}});
        testsupport::keyClick(t.tickets, Qt::Key_F5);
        t.failRead(app::support::kDetailTicketPath);
        openListedTicket(t, true, true);
        if (t.HasFatalFailure()) return;
        ASSERT_TRUE(t.ticket->state()->notes().isEmpty());
    };
    w.slowRows = true;
    return w;
}

Write ticketCloseWrite() {
    Write w{"TicketClose",
            app::support::kCloseTicketPath,
            [](LostAnswerE2E& t) { openTicket(t, false); },
            [](LostAnswerE2E& t) {
                if (t.ticket->closeTicketButton()->isVisible() && t.ticket->closeTicketButton()->isEnabled())
                    LostAnswerE2E::click(t.ticket->closeTicketButton());
            },
            [](LostAnswerE2E& t) { return t.count("SELECT COUNT(*) FROM support_tickets WHERE status = 'Closed'"); },
            QString(),
            [](LostAnswerE2E& t) { return t.ticket->lockBar()->isVisible() && !t.ticket->state()->closing(); }};
    w.reopen = [](LostAnswerE2E& t) { reopenTicket(t, false); };
    w.viewPath = app::support::kDetailTicketPath;
    w.slowRows = true;
    return w;
}

Write suggestionWrite() {
    Write w{"Suggestion",
            app::support::kSuggestionPath,
            [](LostAnswerE2E& t) {
                openContact(t, 0);
                if (t.HasFatalFailure()) return;
                testsupport::inLoop([&] {
                    t.suggestion->suggestionField()->setFocus(Qt::OtherFocusReason);
                    QTest::keyClicks(t.suggestion->suggestionField(), QStringLiteral("Print the logo"));
                });
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.suggestion->sendButton()); },
            [](LostAnswerE2E& t) { return t.count("SELECT COUNT(*) FROM suggestions WHERE suggestion = 'Print the logo'"); },
            QString(),
            // The text stays for the user to decide.
            [](LostAnswerE2E& t) {
                return t.suggestion->suggestionField()->toPlainText() == QStringLiteral("Print the logo") && t.suggestion->sendButton()->isEnabled();
            }};
    w.unknowable = true;
    // Another suggestion typed and sent: both stored, each once.
    w.pressOther = [](LostAnswerE2E& t) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return t.suggestion->sendButton()->isEnabled(); }));
        testsupport::inLoop([&] {
            t.suggestion->suggestionField()->clear();
            t.suggestion->suggestionField()->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(t.suggestion->suggestionField(), QStringLiteral("Print the price list"));
        });
        LostAnswerE2E::click(t.suggestion->sendButton());
    };
    w.newerStands = [](LostAnswerE2E& t) {
        return t.count("SELECT COUNT(*) FROM suggestions WHERE suggestion = 'Print the logo'") == 1 &&
               t.count("SELECT COUNT(*) FROM suggestions WHERE suggestion = 'Print the price list'") == 1;
    };
    return w;
}

// ---- A bill's detail: Workdone, Void, pieces handed over ---------------------------------

void openBillDetail(LostAnswerE2E& t, const QString& billNo, const QString& type) {
    t.bill = nullptr;
    t.start([billNo, type] { return app::makeBillDetail(kOwner, billNo, type); });
    t.bill = t.waitFor<app::BillingDetailScreen>();
    ASSERT_NE(t.bill, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.bill->loadedView()->isVisible() && !t.bill->state()->_busy; }, 10s));
}

QString billHeaderText(LostAnswerE2E& t, const char* name) {
    auto* l = t.bill->findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

void pressStep(LostAnswerE2E& t, const char* name) {
    auto* chip = t.bill->findChild<QPushButton*>(QString::fromLatin1(name));
    if (chip && chip->isVisible() && chip->isEnabled()) LostAnswerE2E::click(chip);
}

app::ModalOverlay* overlayNamed(LostAnswerE2E& t, const char* name) {
    app::ModalOverlay* o = nullptr;
    testsupport::waitUntil([&] {
        o = app::ModalOverlay::openIn(t.frame.get());
        return o && o->objectName() == QLatin1String(name) && o->isVisible();
    });
    return o && o->objectName() == QLatin1String(name) ? o : nullptr;
}

// The bill's detail as it stands, not turned into a failure panel.
bool billShown(LostAnswerE2E& t) { return t.bill->loadedView()->isVisible(); }

Write workdoneWrite() {
    const auto open = [](LostAnswerE2E& t) {
        openBillDetail(t, QStringLiteral("BR01/2022-23/0001"), QStringLiteral("Dry Clean"));
    };
    Write w{"BillWorkdone",
            app::BillingDetailScreenState::kWorkdonePath,
            open,
            [](LostAnswerE2E& t) { pressStep(t, "StepWorkdone"); },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM bills WHERE bill_no = 'BR01/2022-23/0001' AND lower(work_status) = 'workdone'");
            },
            QStringLiteral("Bill WORKDONE"),
            [](LostAnswerE2E& t) {
                return billHeaderText(t, "HeaderStatusChip") == QStringLiteral("WORKDONE") && !t.bill->state()->_busy;
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = billShown;
    return w;
}

Write voidWrite() {
    const auto open = [](LostAnswerE2E& t) {
        openBillDetail(t, QStringLiteral("BR01/2022-23/0006"), QStringLiteral("Dry Clean"));
    };
    Write w{"BillVoid",
            app::BillingDetailScreenState::kVoidPath,
            open,
            [](LostAnswerE2E& t) {
                auto* chip = t.bill->findChild<QPushButton*>(QStringLiteral("StepVoid"));
                if (busyPressed(chip) || !chip || !chip->isVisible() || !chip->isEnabled()) return;
                LostAnswerE2E::click(chip);
                auto* ask = overlayNamed(t, "VoidReasonDialog");
                ASSERT_NE(ask, nullptr);
                testsupport::inLoop([ask] {
                    QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("Wrong clothes"));
                });
                LostAnswerE2E::click(ask->findChild<QPushButton*>(QStringLiteral("VoidSubmit")));
                auto* confirm = overlayNamed(t, "ConfirmVoidDialog");
                ASSERT_NE(confirm, nullptr);
                LostAnswerE2E::click(confirm->findChild<QPushButton*>(QStringLiteral("ConfirmVoidYes")));
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM bills WHERE bill_no = 'BR01/2022-23/0006' AND lower(work_status) = 'void'");
            },
            QStringLiteral("Bill VOID"),
            [](LostAnswerE2E& t) {
                auto* chip = t.bill->findChild<QLabel*>(QStringLiteral("FinalStatusChip"));
                return chip && chip->text() == QStringLiteral("VOID") && !t.bill->state()->_busy;
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = billShown;
    return w;
}

// `pieces` more of Meera's press bill 3 handed over (3 of 6 before; the table's rows: 2).
Write billPiecesWrite(const QString& pieces = QStringLiteral("2")) {
    const auto open = [](LostAnswerE2E& t) {
        openBillDetail(t, QStringLiteral("BR01/2022-23/0003"), QStringLiteral("Press"));
    };
    Write w{"BillDeliveredPieces", app::BillingDetailScreenState::kDeliveredQtyPath, open,
            [pieces](LostAnswerE2E& t) {
                auto* update = t.bill->findChild<QPushButton*>(QStringLiteral("UpdateDeliveredQty"));
                if (!update || !update->isVisible() || !update->isEnabled()) return;
                LostAnswerE2E::click(update);
                auto* dialog = overlayNamed(t, "DeliveredQtyDialog");
                ASSERT_NE(dialog, nullptr);
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("QtyField"));
                LostAnswerE2E::type(field, pieces);
                testsupport::keyClick(field, Qt::Key_Return);
            },
            // 1 once the two pieces are recorded (3 handed over before).
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM bills WHERE bill_no = 'BR01/2022-23/0003' AND deliv_qty = 5");
            },
            QStringLiteral("Delivered quantity updated successfully."),
            [](LostAnswerE2E& t) {
                return billHeaderText(t, "HeaderDeliveredQty") == QStringLiteral("Delivered Qty: 5") && !t.bill->state()->_qtyUpdating;
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = billShown;
    return w;
}

// ---- Removals ---------------------------------------------------------------------------

// Meera's new Washing bill with one line of two Shirts, on its summary.
void openSummary(LostAnswerE2E& t) {
    openLine(t, BillKind::Washing, QStringLiteral("30.00"));
    if (t.HasFatalFailure()) return;
    LostAnswerE2E::click(t.items->addButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.said().contains(QStringLiteral("Cloth Added successfully!")); }, 10s));
    LostAnswerE2E::click(t.items->viewBillButton());
    t.summary = t.waitFor<app::BillSummaryScreen>();
    ASSERT_NE(t.summary, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.summary->loadedView()->isVisible() && t.summary->itemsTable()->rowCount() == 1; }, 10s));
}

// A new program window on a new summary of the same bill, its line shown.
void reopenSummary(LostAnswerE2E& t) {
    const app::BillSummaryRoute route = t.summary->state()->route();
    t.summary = nullptr;
    t.items = nullptr;
    t.start([route] { return app::makeBillSummary(BillKind::Washing, route); });
    t.summary = t.waitFor<app::BillSummaryScreen>();
    ASSERT_NE(t.summary, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return t.summary->loadedView()->isVisible() && t.summary->itemsTable()->rowCount() == 1; }, 10s));
}

Write lineRemovalWrite() {
    Write w{
        "LineRemoval", app::BillKinds::of(BillKind::Washing).removeItemPath(), openSummary,
        [](LostAnswerE2E& t) {
            app::RowTableView* lines = t.summary->itemsTable();
            if (lines->rowCount() < 1 || t.summary->state()->_isLoading) return;
            const QString id = t.summary->state()->_billItems.value(0).value(u"bill_item_no").text();
            if (t.summary->state()->removing(id)) {
                // Its bin asks nothing while the removal is checked.
                testsupport::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->actionRect(0).center());
                return;
            }
            testsupport::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->actionRect(0).center());
            auto* dialog = overlayNamed(t, "RemoveItemDialog");
            ASSERT_NE(dialog, nullptr);
            LostAnswerE2E::click(dialog->findChild<QAbstractButton*>(QStringLiteral("RemoveConfirm")));
        },
        // 1 once the line is gone.
        [](LostAnswerE2E& t) { return 1 - storedLines(t); }, QString(),
        [](LostAnswerE2E& t) { return t.summary->itemsTable()->rowCount() == 0 && !t.summary->state()->_isLoading; }};
    w.reopen = reopenSummary;
    w.slowRows = true;
    // The bill stays as it was shown: no offline banner, no failure panel, its line still listed.
    w.usable = [](LostAnswerE2E& t) {
        return t.summary->loadedView()->isVisible() && !t.summary->offlineBanner()->isOffline() &&
               t.summary->itemsTable()->rowCount() == 1;
    };
    return w;
}

const QString kMarketTrip = QStringLiteral("Auto to the market");

Write expenseRemovalWrite() {
    Write w{"ExpenseRemoval", app::DailyExpenseTabState::kRemovePath,
            [](LostAnswerE2E& t) {
                expenseWrite().open(t);
                if (t.HasFatalFailure()) return;
                LostAnswerE2E::click(t.expenses->saveButton());
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    for (int r = 0; r < t.expenses->table()->rowCount(); ++r)
                        if (t.expenses->table()->text(r, 4) == kMarketTrip) return !t.expenses->state()->saving;
                    return false;
                }, 10s));
            },
            [](LostAnswerE2E& t) {
                app::RowTableView* rows = t.expenses->table();
                for (int r = 0; r < rows->rowCount(); ++r) {
                    if (rows->text(r, 4) != kMarketTrip) continue;
                    const bool asks = !t.expenses->state()->removing(t.expenses->state()->entries.value(r).expNo);
                    rows->scrollTo(rows->rows()->index(r, 0));
                    testsupport::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->actionRect(r).center());
                    if (!asks) return;  // it asks nothing while the removal is checked
                    auto* dialog = overlayNamed(t, "RemoveExpenseDialog");
                    ASSERT_NE(dialog, nullptr);
                    LostAnswerE2E::click(dialog->findChild<QAbstractButton*>(QStringLiteral("RemoveExpenseConfirm")));
                    return;
                }
            },
            // 1 once it is gone.
            [](LostAnswerE2E& t) { return 1 - storedExpenses(t); }, QStringLiteral("Expense removed"),
            [](LostAnswerE2E& t) {
                for (int r = 0; r < t.expenses->table()->rowCount(); ++r)
                    if (t.expenses->table()->text(r, 4) == kMarketTrip) return false;
                return true;
            }};
    // A new Daily Expenses, which lists the entry still.
    w.reopen = [](LostAnswerE2E& t) {
        t.expenses = nullptr;
        openExpenses(t);
        if (t.HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                for (int r = 0; r < t.expenses->table()->rowCount(); ++r)
                    if (t.expenses->table()->text(r, 4) == kMarketTrip) return true;
                return false;
            },
            10s));
    };
    // While the check's reads fail the list stays, the entry on it, no offline look.
    w.usable = [](LostAnswerE2E& t) {
        auto* x = t.expenses;
        bool listed = false;
        for (int r = 0; r < x->table()->rowCount(); ++r) listed = listed || x->table()->text(r, 4) == kMarketTrip;
        return listed && !x->banner()->isOffline() && !x->retryButton()->isVisible() && x->table()->isVisible();
    };
    w.slowRows = true;
    return w;
}

// ---- Records and settings ---------------------------------------------------------------

// The edit-client screen with Meera found by her number and a new email typed.
void openClientEdit(LostAnswerE2E& t) {
    t.editClient = nullptr;
    t.start([] {
        return new app::EditClientScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"));
    });
    t.editClient = t.waitFor<app::EditClientScreen>();
    ASSERT_NE(t.editClient, nullptr);
    QLineEdit* search = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return (search = t.editClient->findChild<QLineEdit*>(QStringLiteral("SearchField"))) && search->isVisible();
        },
        10s));
    LostAnswerE2E::type(search, kMeera);
    testsupport::keyClick(search, Qt::Key_Return);
    auto* name = t.editClient->findChild<QLineEdit*>(QStringLiteral("ClientNameField"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return name->text() == QStringLiteral("Meera Iyer"); }, 10s));
    LostAnswerE2E::type(t.editClient->findChild<QLineEdit*>(QStringLiteral("EmailField")),
                        QStringLiteral("meera@iyer.in"));
}

Write clientEditWrite() {
    Write w{"ClientEdit", app::EditClientScreenState::kUpdatePath, openClientEdit,
            [](LostAnswerE2E& t) {
                auto* update = t.editClient->findChild<QPushButton*>(QStringLiteral("UpdateButton"));
                if (update && update->isEnabled()) LostAnswerE2E::click(update);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM client_details d JOIN clients c ON c.client_id = d.client_id "
                               "WHERE c.mobile = '9876543210' AND d.email = 'meera@iyer.in'");
            },
            QStringLiteral("Client updated successfully!"),
            // The form starts afresh for the next client.
            [](LostAnswerE2E& t) {
                auto* name = t.editClient->findChild<QLineEdit*>(QStringLiteral("ClientNameField"));
                return name && name->text().isEmpty();
            }};
    // A new edit-client screen (the program started afresh), Meera found again and the same email typed.
    w.reopen = openClientEdit;
    w.viewPath = app::EditClientScreenState::kFetchPath;
    w.slowRows = true;
    return w;
}

const QString kNewNumber = QStringLiteral("9000012345");

// The new-client form with a name and a number no client has typed.
void openNewClient(LostAnswerE2E& t) {
    t.newClient = nullptr;
    t.start([] {
        return new app::NewClientScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"));
    });
    t.newClient = t.waitFor<app::NewClientScreen>();
    ASSERT_NE(t.newClient, nullptr);
    t.newClient->state()->requestLimit = kPlainLimit;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !t.newClient->state()->loadingLocations(); }, 10s));
    LostAnswerE2E::type(t.newClient->field(app::ClientField::Name), QStringLiteral("Ravi Kumar"));
    LostAnswerE2E::type(t.newClient->field(app::ClientField::WhatsApp), kNewNumber);
}

Write newClientWrite() {
    Write w{"NewClient", app::NewClientScreenState::kSavePath, openNewClient,
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.newClient->saveButton()); },
            [](LostAnswerE2E& t) { return t.count("SELECT COUNT(*) FROM clients WHERE mobile = '9000012345'"); },
            QStringLiteral("Client added successfully!"),
            // The form starts afresh for the next client.
            [](LostAnswerE2E& t) {
                return t.newClient->field(app::ClientField::Name)->text().isEmpty() && !t.newClient->state()->saving();
            }};
    // A new form (the program started afresh) with the same client typed.
    w.reopen = openNewClient;
    w.slowRows = true;
    w.baselinePath = app::NewClientScreenState::kFetchPath;
    return w;
}

Write clothRateWrite() {
    Write w{"ClothRate",
            app::settings_api::kUpdateClothRate.path,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::ClothRateScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard")); });
                t.rates = t.waitFor<app::ClothRateScreen>();
                ASSERT_NE(t.rates, nullptr);
                auto* r = t.rates;
                // The picker lists the clothes the screen has fetched when it opens: on a
                // loaded machine that list can come after the table and the button.
                ASSERT_TRUE(testsupport::waitUntil([&] { return !r->loading() && r->clothButton()->isEnabled() && !r->clothes().isEmpty(); }, 10s));
                LostAnswerE2E::click(r->clothButton());
                auto* picker = t.overlay<app::ClothPicker>();
                ASSERT_NE(picker, nullptr);
                testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), QStringLiteral("Saree")); });
                testsupport::keyClick(picker->searchField(), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] { return r->selectedCloth() == QStringLiteral("Saree") && !r->loading() &&
                                                            !r->rateField(0)->text().isEmpty(); }, 10s));
                LostAnswerE2E::type(r->rateField(0), QStringLiteral("75"));
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.rates->saveButton()); },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM cloth_rates r JOIN cloths c ON c.cloth_id = r.cloth_id "
                               "WHERE c.branch_code = 'BR01' AND c.cloth_name = 'Saree' AND r.wash_rate_paise = 7500");
            },
            QStringLiteral("Cloth Rate Saved Successfully!"),
            [](LostAnswerE2E& t) { return !t.rates->saving(); }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return t.rates->isOffline() || t.rates->hasError() || !t.rates->saveButton()->isEnabled(); };
    return w;
}

// ---- A booking's status ------------------------------------------------------------------

void openBooking(LostAnswerE2E& t, const QString& bookingNo);

// The booking's detail as it stands, not turned into a failure panel.
bool bookingShown(LostAnswerE2E& t) { return t.booking->loadedView()->isVisible(); }

Write bookingAcceptWrite() {
    const auto open = [](LostAnswerE2E& t) { openBooking(t, QStringLiteral("BK0001")); };
    Write w{"BookingAccept",
            app::BookingDetailScreenState::kStatusPath,
            open,
            [](LostAnswerE2E& t) {
                auto* accept = t.booking->findChild<QPushButton*>(QStringLiteral("BookingAccept"));
                if (accept && accept->isVisible() && accept->isEnabled()) LostAnswerE2E::click(accept);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM bookings WHERE booking_no = 'BK0001' AND status = 'Approved'");
            },
            QString(),
            [](LostAnswerE2E& t) {
                auto* chip = t.booking->findChild<QLabel*>(QStringLiteral("BookingStatusChip"));
                return chip && chip->text() == QStringLiteral("APPROVED") && !t.booking->state()->_busy;
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = bookingShown;
    return w;
}

// ---- Writes no read of the program shows --------------------------------------------------

QLineEdit* formField(LostAnswerE2E& t, const char* name) { return t.registration->findChild<QLineEdit*>(QLatin1String(name)); }

template <typename D>
D* shownIn(QWidget* root) {
    D* found = nullptr;
    testsupport::waitUntil([&] {
        for (D* d : root->findChildren<D*>())
            if (d->isVisible()) found = d;
        return found != nullptr;
    });
    return found;
}

// An employee of the demo's second shop (2002) fills the form and agrees to the terms.
Write registrationWrite() {
    Write w{"EmployeeRegistration",
            app::UserRegistrationFormState::kRegisterPath,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::UserRegistrationForm; });
                t.registration = qobject_cast<app::UserRegistrationForm*>(t.nav()->top());
                ASSERT_NE(t.registration, nullptr);
                auto* form = t.registration;
                ASSERT_TRUE(testsupport::waitUntil([&] { return form->state()->ready(); }));
                form->state()->requestLimit = kLimit;
                auto* tile = form->findChild<app::DecoratedPickerTile*>(QStringLiteral("UserTypeTile"));
                ASSERT_NE(tile, nullptr);
                testsupport::inLoop([tile] { tile->setFocus(); });
                testsupport::keyClick(tile, Qt::Key_Return);
                auto* sheet = shownIn<app::SelectorSheet>(form);
                ASSERT_NE(sheet, nullptr);
                testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("Employee")), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
                ASSERT_TRUE(testsupport::showActive(t.frame.get()));
                LostAnswerE2E::type(formField(t, "BranchCode"), QStringLiteral("2002"));
                testsupport::keyClick(formField(t, "BranchCode"), Qt::Key_Return);
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return formField(t, "LaundryName")->text() == QStringLiteral("Quenby's Second Laundry") && !form->state()->checking();
                }, 10s));
                const std::pair<const char*, const char*> typed[] = {
                    {"FullName", "Ravi Nair"},     {"LoginName", "ravi2"},  {"Phone", "9800011122"},
                    {"EmailId", "ravi@nair.in"},   {"AreaName", "MG Road"}, {"PinCode", "560001"},
                    {"ReferenceUserId", "1001"}};
                for (const auto& [name, text] : typed) LostAnswerE2E::type(formField(t, name), QString::fromLatin1(text));
                auto* terms = form->findChild<QCheckBox*>(QStringLiteral("TermsCheck"));
                testsupport::mouseClick(terms, Qt::LeftButton, {}, QPoint(8, terms->height() / 2));
                ASSERT_TRUE(terms->isChecked());
            },
            [](LostAnswerE2E& t) {
                LostAnswerE2E::click(t.registration->findChild<QAbstractButton*>(QStringLiteral("SubmitButton")));
            },
            [](LostAnswerE2E& t) { return t.count("SELECT COUNT(*) FROM registrations WHERE logname = 'ravi2'"); },
            QString(),
            // The form is kept as typed, ready to be sent again once the user has looked.
            [](LostAnswerE2E& t) {
                return !t.registration->state()->busy() && formField(t, "FullName")->text() == QStringLiteral("Ravi Nair") &&
                       t.registration->findChild<QCheckBox*>(QStringLiteral("TermsCheck"))->isChecked();
            }};
    w.unknowable = true;
    return w;
}

// The stored hash of the owner's password; 1 once it is no longer the one before.
int passwordChanged(LostAnswerE2E& t) {
    return t.value("SELECT password_hash FROM users WHERE user_id = '1001'").value_or(QString()) != t.heldBefore ? 1 : 0;
}

Write passwordWrite() {
    Write w{"PasswordChange",
            app::settings_api::kResetPassword.path,
            [](LostAnswerE2E& t) {
                t.heldBefore = t.value("SELECT password_hash FROM users WHERE user_id = '1001'").value_or(QString());
                t.start([] { return new app::PasswordScreen(QStringLiteral("1001"), QStringLiteral("Owner")); });
                t.password = qobject_cast<app::PasswordScreen*>(t.nav()->top());
                ASSERT_NE(t.password, nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return t.password->changeButton()->isVisible(); }));
                LostAnswerE2E::type(t.password->passwordField(), QStringLiteral("n3w-Secret"));
                LostAnswerE2E::type(t.password->repeatField(), QStringLiteral("n3w-Secret"));
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.password->changeButton()); },
            passwordChanged,
            QString(),
            [](LostAnswerE2E& t) {
                return !t.password->changeButton()->isBusy() && t.password->passwordField()->text() == QStringLiteral("n3w-Secret");
            }};
    w.unknowable = true;
    // Another password typed and sent; every change of the stored hash is logged, so the
    // newer one is looked at only once both writes are handled.
    w.pressOther = [](LostAnswerE2E& t) {
        t.exec("CREATE TABLE IF NOT EXISTS test_password_log (hash TEXT); "
               "CREATE TRIGGER IF NOT EXISTS test_password_logged AFTER UPDATE OF password_hash ON users "
               "BEGIN INSERT INTO test_password_log VALUES (new.password_hash); END;");
        ASSERT_TRUE(testsupport::waitUntil([&] { return !t.password->changeButton()->isBusy(); }));
        for (QLineEdit* f : {t.password->passwordField(), t.password->repeatField()}) {
            testsupport::inLoop([f] { f->clear(); });
            LostAnswerE2E::type(f, QStringLiteral("n3wer-Secret"));
        }
        LostAnswerE2E::click(t.password->changeButton());
    };
    w.newerStands = [](LostAnswerE2E& t) {
        if (t.count("SELECT COUNT(*) FROM test_password_log") < 2) return false;
        const QString hash = t.value("SELECT password_hash FROM users WHERE user_id = '1001'").value_or(QString());
        return standin::verifyPassword("n3wer-Secret", hash.toStdString()) &&
               t.said().contains(QStringLiteral("Password changed successfully."));
    };
    w.newerStored = [](LostAnswerE2E& t) {
        if (t.count("SELECT COUNT(*) FROM test_password_log") < 2) return false;
        const QString hash = t.value("SELECT password_hash FROM users WHERE user_id = '1001'").value_or(QString());
        return standin::verifyPassword("n3wer-Secret", hash.toStdString());
    };
    return w;
}

// A 256 px square PNG picked for `block`, ready to upload.
void pickPicture(LostAnswerE2E& t, app::PictureUploadBlock* block) {
    ASSERT_TRUE(t.files.isValid());
    const QString file = t.files.filePath(QStringLiteral("Shop.png"));
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(file, "PNG"));
    testsupport::FakePlugins::instance().pickedFile = file;
    LostAnswerE2E::click(block->pickButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return block->uploadButton()->isEnabled(); }));
}

Write pictureWrite(const char* name, bool logo) {
    Write w{name,
            logo ? app::settings_api::kUploadShopLogo.path : app::settings_api::kUploadUserPhoto.path,
            [logo](LostAnswerE2E& t) {
                t.heldBefore = t.value(logo ? "SELECT shop_logo FROM shops WHERE branch_code = 'BR01'"
                                            : "SELECT user_photo FROM users WHERE user_id = '1001'")
                                   .value_or(QString());
                if (logo) {
                    t.start([] { return new app::BusinessProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium")); });
                    auto* screen = qobject_cast<app::BusinessProfileScreen*>(t.nav()->top());
                    ASSERT_NE(screen, nullptr);
                    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->loading(); }, 10s));
                    t.picture = screen->logoBlock();
                } else {
                    t.start([] { return new app::PersonalProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium")); });
                    auto* screen = qobject_cast<app::PersonalProfileScreen*>(t.nav()->top());
                    ASSERT_NE(screen, nullptr);
                    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->loading(); }, 10s));
                    t.picture = screen->photoBlock();
                }
                pickPicture(t, t.picture);
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.picture->uploadButton()); },
            [logo](LostAnswerE2E& t) {
                const QString now = t.value(logo ? "SELECT shop_logo FROM shops WHERE branch_code = 'BR01'"
                                                 : "SELECT user_photo FROM users WHERE user_id = '1001'")
                                        .value_or(QString());
                return now != t.heldBefore ? 1 : 0;
            },
            QString(),
            // The picture stays picked, to be sent again once the user has looked.
            [](LostAnswerE2E& t) {
                return !t.picture->state()->uploading() && t.picture->uploadButton()->isEnabled() &&
                       t.picture->state()->pickedName() == QStringLiteral("Shop.png");
            }};
    w.unknowable = true;
    // Another picture picked and sent: the newer one stands once both are stored.
    w.pressOther = [](LostAnswerE2E& t) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !t.picture->state()->uploading(); }));
        const QString file = t.files.filePath(QStringLiteral("Newer.png"));
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        ASSERT_TRUE(image.save(file, "PNG"));
        testsupport::FakePlugins::instance().pickedFile = file;
        LostAnswerE2E::click(t.picture->pickButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return t.picture->state()->pickedName() == QStringLiteral("Newer.png"); }));
        LostAnswerE2E::click(t.picture->uploadButton());
    };
    w.newerStands = [logo](LostAnswerE2E& t) {
        const QDir folder(t.dataDir.path() + (logo ? "/demo.db.files/user_logos" : "/demo.db.files/user_photos"));
        if (folder.entryList(QDir::Files).size() < 2) return false;
        const QString name = t.value(logo ? "SELECT shop_logo FROM shops WHERE branch_code = 'BR01'"
                                          : "SELECT user_photo FROM users WHERE user_id = '1001'")
                                 .value_or(QString());
        QFile stored(folder.filePath(name));
        QFile newer(t.files.filePath(QStringLiteral("Newer.png")));
        return stored.open(QIODevice::ReadOnly) && newer.open(QIODevice::ReadOnly) && stored.readAll() == newer.readAll();
    };
    w.newerStored = w.newerStands;
    return w;
}

// ---- Employees and the shop's timing -----------------------------------------------------

QWidget* accessCard(LostAnswerE2E& t) { return t.access->card(QStringLiteral("1002")); }

const app::EmployeeAccessEntry* staffEntry(LostAnswerE2E& t) {
    for (const app::EmployeeAccessEntry& e : t.access->state()->entries())
        if (e.userId() == QStringLiteral("1002")) return &e;
    return nullptr;
}

// The demo's employee (1002) given every permission.
Write employeeAccessWrite() {
    Write w{"EmployeeAccess",
            app::settings_api::kEmployeeAccessUpdate.path,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::EmployeeAccessScreen(QStringLiteral("1001"), QStringLiteral("BR01")); });
                t.access = qobject_cast<app::EmployeeAccessScreen*>(t.nav()->top());
                ASSERT_NE(t.access, nullptr);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !t.access->state()->loading() && accessCard(t) != nullptr; }, 10s));
                LostAnswerE2E::click(accessCard(t)->findChild<QToolButton*>(QStringLiteral("Expand")));
                auto* all = accessCard(t)->findChild<QPushButton*>(QStringLiteral("EnableAll"));
                ASSERT_TRUE(testsupport::waitUntil([&] { return all && all->isVisible(); }));
                LostAnswerE2E::click(all);
                ASSERT_TRUE(staffEntry(t) && staffEntry(t)->edited);
            },
            [](LostAnswerE2E& t) {
                QWidget* card = accessCard(t);
                auto* save = card ? card->findChild<QPushButton*>(QStringLiteral("SaveChanges")) : nullptr;
                if (save && save->isVisible() && save->isEnabled()) LostAnswerE2E::click(save);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM employee_permissions WHERE user_id = '1002' AND can_manage_clients = 1 AND "
                               "can_billing = 1 AND can_search = 1 AND can_payments = 1 AND can_reports = 1 AND can_settings = 1");
            },
            QString(),
            // Saved, as the last notice says: the card holds the flags as stored.
            [](LostAnswerE2E& t) {
                const app::EmployeeAccessEntry* e = staffEntry(t);
                const auto& said = t.frame->notices()->history();
                return e && !e->saving && !e->edited && e->flags == std::array<int, 6>{1, 1, 1, 1, 1, 1} && !said.isEmpty() &&
                       said.last().kind == app::NoticeKind::success;
            }};
    w.reopen = w.open;
    w.slowRows = true;
    // The card keeps its changes and its Save.
    w.offline = [](LostAnswerE2E& t) {
        QWidget* card = accessCard(t);
        auto* save = card ? card->findChild<QPushButton*>(QStringLiteral("SaveChanges")) : nullptr;
        return t.access->state()->isOffline() || !save || !save->isVisible() || !save->isEnabled();
    };
    return w;
}

void openTiming(LostAnswerE2E& t, int tab) {
    t.start([] { return new app::ShopTimingScreen(QStringLiteral("BR01"), QStringLiteral("Owner")); });
    t.timing = qobject_cast<app::ShopTimingScreen*>(t.nav()->top());
    ASSERT_NE(t.timing, nullptr);
    auto* s = t.timing;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return s->state()->buttonReady() && !s->state()->timingLoading() && !s->state()->holidaysLoading() &&
               !s->state()->closuresLoading();
    }, 10s));
    testsupport::inLoop([s] { s->innerTabs()->setFocus(); });
    while (s->innerTabs()->currentIndex() != tab) testsupport::keyClick(s->innerTabs(), Qt::Key_Right);
}

// Enter on a time tile, the time typed, Enter.
void setTime(LostAnswerE2E& t, app::ShopTimingScreenState::TimeField field, const char* digits) {
    QWidget* tile = t.timing->timeTile(field);
    testsupport::inLoop([tile] { tile->setFocus(); });
    testsupport::keyClick(tile, Qt::Key_Return);
    auto* picker = t.overlay<app::TimePickerOverlay>();
    ASSERT_NE(picker, nullptr);
    testsupport::inLoop([&] { QTest::keyClicks(picker->timeEdit(), QString::fromLatin1(digits)); });
    testsupport::keyClick(picker->timeEdit(), Qt::Key_Return);
    const app::TimeOfDay typed{QByteArray(digits, 2).toInt(), QByteArray(digits + 2, 2).toInt()};
    ASSERT_TRUE(testsupport::waitUntil([&] { return t.timing->state()->time(field) == typed; }));
}

// Whether the tab's button takes a press: enabled, its write neither running nor checked.
bool bottomFree(LostAnswerE2E& t) {
    auto* b = t.timing->bottomButton();
    return b->isEnabled() && !b->isBusy();
}

// The tab's button pressed by keyboard, when it takes a press.
void pressBottom(LostAnswerE2E& t) {
    auto* b = t.timing->bottomButton();
    if (!bottomFree(t)) return;
    testsupport::inLoop([b] { b->setFocus(); });
    testsupport::keyClick(b, Qt::Key_Return);
}

// The tab's form is gone (an error panel in its list's place), the offline banner is up, or its button greyed.
bool timingOffline(LostAnswerE2E& t, int tab) {
    const auto* s = t.timing->state();
    return s->isOffline() || s->hasError(tab) || !t.timing->bottomButton()->isEnabled();
}

Write timingWrite() {
    using State = app::ShopTimingScreenState;
    Write w{"ShopTiming",
            app::settings_api::kSaveShopTiming.path,
            [](LostAnswerE2E& t) {
                openTiming(t, State::TimingTab);
                if (t.HasFatalFailure()) return;
                setTime(t, State::ShopOpens, "0930");
                setTime(t, State::ShopCloses, "2000");
                setTime(t, State::LunchFrom, "1330");
                setTime(t, State::LunchTo, "1400");
            },
            pressBottom,
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM shop_timing WHERE branch_code = 'BR01' AND open_time LIKE '09:30%' "
                               "AND close_time LIKE '20:00%'");
            },
            QString(),
            // Saved, as the last notice says; the button now offers to update it.
            [](LostAnswerE2E& t) {
                const auto& said = t.frame->notices()->history();
                return !t.timing->state()->saving(State::TimingTab) && t.timing->bottomButton()->text() == QStringLiteral("Update Timing") &&
                       !said.isEmpty() && said.last().kind == app::NoticeKind::success;
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return timingOffline(t, State::TimingTab); };
    w.pressable = bottomFree;
    return w;
}

int rowNamed(app::RowTableView* table, const QString& name) {
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->text(r, 0) == name) return r;
    return -1;
}

const QString kRepublicDay = QStringLiteral("Republic Day");
const QString kRenovation = QStringLiteral("Renovation");

// The bin of the entry named `name`, while the entry is listed.
void binOf(app::RowTableView* table, const QString& name) {
    const int r = rowNamed(table, name);
    if (r < 0) return;
    testsupport::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(r).center());
}

// The timing screen on the tab of `table`, with the entry named `name` listed.
void openListed(LostAnswerE2E& t, int tab, app::RowTableView* (app::ShopTimingScreen::*table)() const, const QString& name) {
    openTiming(t, tab);
    if (t.HasFatalFailure()) return;
    ASSERT_GE(rowNamed((t.timing->*table)(), name), 0);
}

// The list stays, the entry's bin ready.
bool deleteOffline(LostAnswerE2E& t, int tab, app::RowTableView* (app::ShopTimingScreen::*table)() const, const QString& name) {
    const auto* s = t.timing->state();
    const int row = rowNamed((t.timing->*table)(), name);
    const bool ready = tab == app::ShopTimingScreenState::HolidayTab ? s->holidayDeleteEnabled(row) : s->closureDeleteEnabled(row);
    return s->isOffline() || s->hasError(tab) || !ready;
}

Write holidayDeleteWrite() {
    using State = app::ShopTimingScreenState;
    using Screen = app::ShopTimingScreen;
    Write w{"HolidayDelete",
            app::settings_api::kDeleteHoliday.path,
            [](LostAnswerE2E& t) { openListed(t, State::HolidayTab, &Screen::holidayTable, kRepublicDay); },
            [](LostAnswerE2E& t) { binOf(t.timing->holidayTable(), kRepublicDay); },
            // 1 once it is gone.
            [](LostAnswerE2E& t) {
                return 1 - t.count("SELECT COUNT(*) FROM shop_holidays WHERE branch_code = 'BR01' AND holiday_name = 'Republic Day'");
            },
            QString(),
            [](LostAnswerE2E& t) {
                return rowNamed(t.timing->holidayTable(), kRepublicDay) < 0 && !t.timing->state()->holidaysLoading();
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return deleteOffline(t, State::HolidayTab, &Screen::holidayTable, kRepublicDay); };
    return w;
}

Write closureDeleteWrite() {
    using State = app::ShopTimingScreenState;
    using Screen = app::ShopTimingScreen;
    Write w{"ClosureDelete",
            app::settings_api::kDeleteTempClosure.path,
            [](LostAnswerE2E& t) {
                const QString day = QDate::currentDate().addDays(10).toString(Qt::ISODate);
                t.ask(app::settings_api::kAddTempClose.path, {{QStringLiteral("user_branch_code"), QStringLiteral("BR01")},
                                                               {QStringLiteral("reason"), kRenovation},
                                                               {QStringLiteral("close_start"), day + QStringLiteral(" 00:00:00")},
                                                               {QStringLiteral("close_end"), day + QStringLiteral(" 00:00:00")}});
                openTiming(t, State::TempCloseTab);
                if (t.HasFatalFailure()) return;
                ASSERT_GE(rowNamed(t.timing->closureTable(), kRenovation), 0);
            },
            [](LostAnswerE2E& t) { binOf(t.timing->closureTable(), kRenovation); },
            [](LostAnswerE2E& t) {
                return 1 - t.count("SELECT COUNT(*) FROM shop_closures WHERE branch_code = 'BR01' AND reason = 'Renovation'");
            },
            QString(),
            [](LostAnswerE2E& t) {
                return rowNamed(t.timing->closureTable(), kRenovation) < 0 && !t.timing->state()->closuresLoading();
            }};
    w.reopen = [](LostAnswerE2E& t) { openListed(t, State::TempCloseTab, &Screen::closureTable, kRenovation); };
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return deleteOffline(t, State::TempCloseTab, &Screen::closureTable, kRenovation); };
    return w;
}

const QString kEditedBroadcast = QStringLiteral("We are open this Sunday from 10 to 4.");

Write broadcastEditWrite() {
    Write w{"BroadcastEdit",
            app::settings_api::kBroadcastSave.path,
            [](LostAnswerE2E& t) {
                openBroadcasts(t);
                if (t.HasFatalFailure()) return;
                clickWhereShown([&] { return entryButton(t, "EditEntry"); });
                ASSERT_TRUE(testsupport::waitUntil([&] { return t.broadcasts->messageField()->toPlainText() == kSeededBroadcast; }));
                testsupport::inLoop([&] {
                    t.broadcasts->messageField()->setFocus(Qt::OtherFocusReason);
                    t.broadcasts->messageField()->selectAll();
                    QTest::keyClick(t.broadcasts->messageField(), Qt::Key_Backspace);
                    QTest::keyClicks(t.broadcasts->messageField(), kEditedBroadcast);
                });
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.broadcasts->saveButton()); },
            [](LostAnswerE2E& t) { return broadcastsSaying(t, kEditedBroadcast); },
            QString(),
            // The form starts afresh and the list shows the message once, in place of the old one.
            [](LostAnswerE2E& t) {
                int listed = 0, old = 0;
                for (const QJsonObject& b : t.broadcasts->state()->items()) {
                    listed += b.value(QStringLiteral("message")).toString() == kEditedBroadcast;
                    old += b.value(QStringLiteral("message")).toString() == kSeededBroadcast;
                }
                return !t.broadcasts->state()->saving() && !t.broadcasts->state()->isEditing() &&
                       t.broadcasts->messageField()->toPlainText().isEmpty() && listed == 1 && old == 0;
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = broadcastOffline;
    return w;
}

// ---- Notifications ---------------------------------------------------------------------

const QString kPaymentNotice = QStringLiteral("2");  // "Payment received": no booking to open

QWidget* notificationRow(LostAnswerE2E& t) {
    for (QWidget* r : t.notifications->rows())
        if (r->property("notifId").toString() == kPaymentNotice && r->isVisible()) return r;
    return nullptr;
}

bool notificationListed(LostAnswerE2E& t) {
    for (const app::RawJson& n : t.notifications->state()->notifications())
        if (app::NotificationsScreenState::textOf(n, u"notif_id") == kPaymentNotice) return true;
    return false;
}

// The notification list; with `listed`, once it shows the payment notice.
void openNotifications(LostAnswerE2E& t, bool listed) {
    t.notifications = nullptr;
    t.start([] {
        return new app::NotificationsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                                            QStringLiteral("Owner"));
    });
    t.notifications = qobject_cast<app::NotificationsScreen*>(t.nav()->top());
    ASSERT_NE(t.notifications, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !t.notifications->state()->loading() && (!listed || notificationRow(t)); }, 10s));
}

// Marked read by a tap on its row; the list says it by dropping the row, with no notice.
Write notificationWrite() {
    Write w{"NotificationRead",
            app::NotificationsScreenState::kMarkReadPath,
            [](LostAnswerE2E& t) { openNotifications(t, true); },
            [](LostAnswerE2E& t) {
                if (QWidget* row = notificationRow(t)) LostAnswerE2E::click(row);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM notifications WHERE notif_id = 2 AND read_at IS NOT NULL");
            },
            QString(),
            [](LostAnswerE2E& t) {
                auto* s = t.notifications->state();
                return !s->loading() && !s->isMarking(kPaymentNotice) && !notificationListed(t) && !notificationRow(t);
            }};
    w.quiet = true;
    // The second tap comes while the row is being marked (its mark-read on its way or checked).
    w.whileChecking = [](LostAnswerE2E& t, std::function<void()> pressAgain) {
        auto* s = t.notifications->state();
        return QObject::connect(s, &app::NotificationsScreenState::changed, s, [s, pressAgain] {
            if (s->isMarking(kPaymentNotice) && !s->loading()) pressAgain();
        });
    };
    w.shownNotSaved = [](LostAnswerE2E& t) {
        auto* s = t.notifications->state();
        return !s->loading() && !s->isMarking(kPaymentNotice) && notificationListed(t) && notificationRow(t);
    };
    // A new list (the program started afresh): the notice is listed there unless marked by then.
    w.reopen = [](LostAnswerE2E& t) { openNotifications(t, false); };
    w.viewPath = app::NotificationsScreenState::kListPath;
    w.slowRows = true;
    return w;
}

// ---- A booking's other steps, its pieces and its bill ---------------------------------------

void openBooking(LostAnswerE2E& t, const QString& bookingNo) {
    t.booking = nullptr;
    t.start([bookingNo] { return app::makeBookingDetail(kOwner, bookingNo); });
    t.booking = t.waitFor<app::BookingDetailScreen>();
    ASSERT_NE(t.booking, nullptr);
    auto* d = t.booking;
    ASSERT_TRUE(testsupport::waitUntil([&] { return d->loadedView()->isVisible() && !d->state()->_busy && !d->state()->_loading; }, 10s));
}

QString bookingChip(LostAnswerE2E& t, const char* name = "BookingStatusChip") {
    auto* chip = t.booking->findChild<QLabel*>(QString::fromLatin1(name));
    return chip ? chip->text() : QString();
}

// The booking's button `name` when it can be pressed; nullptr while the booking is busy (the busy button
// pressed meanwhile does nothing).
QPushButton* bookingButton(LostAnswerE2E& t, const char* name) {
    auto* b = t.booking->findChild<QPushButton*>(QString::fromLatin1(name));
    if (busyPressed(b)) return nullptr;
    return b && b->isVisible() && b->isEnabled() ? b : nullptr;
}

int bookingStatusIs(LostAnswerE2E& t, const char* bookingNo, const char* status) {
    const QByteArray sql = QByteArray("SELECT COUNT(*) FROM bookings WHERE booking_no = '") + bookingNo + "' AND status = '" + status + "'";
    return t.count(sql.constData());
}

// A step of the booking's "Update Status" with no question in between.
Write bookingStepWrite(const char* name, const char* bookingNo, const char* button, const char* stored, const char* chip) {
    const auto open = [bookingNo](LostAnswerE2E& t) { openBooking(t, QString::fromLatin1(bookingNo)); };
    Write w{name,
            app::BookingDetailScreenState::kStatusPath,
            open,
            [button](LostAnswerE2E& t) {
                if (QPushButton* b = bookingButton(t, button)) LostAnswerE2E::click(b);
            },
            [bookingNo, stored](LostAnswerE2E& t) { return bookingStatusIs(t, bookingNo, stored); },
            QString(),
            [chip](LostAnswerE2E& t) {
                return !t.booking->state()->_busy && !t.booking->state()->_loading &&
                       (bookingChip(t) == QLatin1String(chip) || bookingChip(t, "FinalStatusChip") == QLatin1String(chip));
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = bookingShown;
    return w;
}

// In Process from a picked booking, by the sheet's choice.
void pressInProcess(LostAnswerE2E& t, const char* choice) {
    QPushButton* step = bookingButton(t, "StepInProcess");
    if (!step) return;
    LostAnswerE2E::click(step);
    auto* sheet = overlayNamed(t, "BillNoBillSheet");
    ASSERT_NE(sheet, nullptr);
    LostAnswerE2E::click(sheet->findChild<QPushButton*>(QString::fromLatin1(choice)));
}

Write bookingNoBillWrite() {
    const auto open = [](LostAnswerE2E& t) { openBooking(t, QStringLiteral("BK0003")); };
    Write w{"BookingInProcessNoBill",
            app::BookingDetailScreenState::kStatusPath,
            open,
            [](LostAnswerE2E& t) {
                if (!bookingButton(t, "StepInProcess")) return;
                pressInProcess(t, "SheetNoBill");
                auto* dialog = overlayNamed(t, "NoBillDialog");
                ASSERT_NE(dialog, nullptr);
                LostAnswerE2E::type(dialog->findChild<QLineEdit*>(QStringLiteral("NoBillQuantity")), QStringLiteral("5"));
                auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("NoBillAmount"));
                LostAnswerE2E::type(amount, QStringLiteral("250"));
                testsupport::keyClick(amount, Qt::Key_Return);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM bookings WHERE booking_no = 'BK0003' AND status = 'In Process' AND "
                               "billing_required = 'No'");
            },
            QStringLiteral("Status updated to IN PROCESS"),
            [](LostAnswerE2E& t) {
                return !t.booking->state()->_busy && bookingChip(t) == QStringLiteral("IN PROCESS");
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = bookingShown;
    return w;
}

Write bookingBillWrite() {
    const auto open = [](LostAnswerE2E& t) { openBooking(t, QStringLiteral("BK0010")); };
    Write w{"BookingInProcessBill", app::BookingDetailScreenState::kStatusPath, open,
            [](LostAnswerE2E& t) {
                if (t.nav()->top() == t.booking) pressInProcess(t, "SheetBill");
            },
            [](LostAnswerE2E& t) { return bookingStatusIs(t, "BK0010", "In Process"); },
            QStringLiteral("Status updated to IN PROCESS"),
            // Moved on the server, the booking gets its bill: the bill's entry screen is open.
            [](LostAnswerE2E& t) { return qobject_cast<app::BillEntryScreen*>(t.nav()->top()) != nullptr; }};
    // The check leaves its screen on a failed reload that a reload (F5) of
    // the booking does not replace: its dark row is not the user's road yet.
    w.darkRow = false;
    w.reopen = open;
    w.slowRows = true;
    return w;
}

Write bookingVoidWrite() {
    const auto open = [](LostAnswerE2E& t) { openBooking(t, QStringLiteral("BK0004")); };
    Write w{"BookingVoid",
            app::BookingDetailScreenState::kStatusPath,
            open,
            [](LostAnswerE2E& t) {
                QPushButton* step = bookingButton(t, "StepVoid");
                if (!step) return;
                LostAnswerE2E::click(step);
                auto* ask = overlayNamed(t, "VoidReasonDialog");
                ASSERT_NE(ask, nullptr);
                testsupport::inLoop([ask] {
                    QTest::keyClicks(ask->findChild<QPlainTextEdit*>(QStringLiteral("VoidReason")), QStringLiteral("Client moved away"));
                });
                LostAnswerE2E::click(ask->findChild<QPushButton*>(QStringLiteral("VoidSubmit")));
                auto* confirm = overlayNamed(t, "ConfirmVoidDialog");
                ASSERT_NE(confirm, nullptr);
                LostAnswerE2E::click(confirm->findChild<QPushButton*>(QStringLiteral("ConfirmVoidYes")));
            },
            [](LostAnswerE2E& t) { return bookingStatusIs(t, "BK0004", "Void"); },
            QStringLiteral("Status updated to VOID"),
            [](LostAnswerE2E& t) {
                return !t.booking->state()->_busy && bookingChip(t, "FinalStatusChip") == QStringLiteral("VOID");
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = bookingShown;
    return w;
}

// Workdone of a booking with a bill: the bill's status is the write; the server moves the booking with it.
Write bookingBillStatusWrite() {
    const auto open = [](LostAnswerE2E& t) { openBooking(t, QStringLiteral("BK0005")); };
    Write w{"BookingBillStatus",
            app::BookingDetailScreenState::kBillStatusPath,
            open,
            [](LostAnswerE2E& t) {
                if (QPushButton* b = bookingButton(t, "StepWorkdone")) LostAnswerE2E::click(b);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM bills WHERE bill_no = 'BR01/2022-23/0007' AND lower(work_status) = 'workdone'");
            },
            QStringLiteral("Bill updated to Workdone"),
            [](LostAnswerE2E& t) {
                return !t.booking->state()->_busy && bookingChip(t) == QStringLiteral("WORKDONE");
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = bookingShown;
    return w;
}

// `pieces` more of a delivered booking's washing pieces handed over (2 of 4 before; the table's rows: 2).
Write bookingPiecesWrite(const QString& pieces = QStringLiteral("2")) {
    const auto open = [](LostAnswerE2E& t) { openBooking(t, QStringLiteral("BK0007")); };
    Write w{"BookingDeliveredPieces",
            app::BookingDetailScreenState::kDeliveredQtyPath,
            open,
            [pieces](LostAnswerE2E& t) {
                if (t.booking->state()->_qtyUpdating) return;
                QPushButton* update = bookingButton(t, "ItemUpdate0");
                if (!update) return;
                LostAnswerE2E::click(update);
                auto* dialog = overlayNamed(t, "DeliveredQtyDialog");
                ASSERT_NE(dialog, nullptr);
                auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("QtyField"));
                LostAnswerE2E::type(field, pieces);
                testsupport::keyClick(field, Qt::Key_Return);
            },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM booking_items i JOIN bookings b ON b.booking_id = i.booking_id "
                               "WHERE b.booking_no = 'BK0007' AND i.service_type = 'Washing' AND i.deliv_qty = 4");
            },
            QString(),
            [](LostAnswerE2E& t) {
                auto* delivered = t.booking->findChild<QLabel*>(QStringLiteral("ItemDelivered"));
                return !t.booking->state()->_qtyUpdating && !t.booking->state()->_loading && delivered &&
                       delivered->text() == QStringLiteral("Delivered: 4");
            }};
    w.reopen = open;
    w.slowRows = true;
    w.usable = bookingShown;
    return w;
}

// ---- Adds to the shop's lists and the two profiles --------------------------------------------

// A day `steps` after today, picked with the keys in the date tile's picker.
void pickDay(LostAnswerE2E& t, QWidget* tile, int steps) {
    testsupport::inLoop([tile] { tile->setFocus(); });
    testsupport::keyClick(tile, Qt::Key_Return);
    auto* picker = t.overlay<app::DatePickerOverlay>();
    ASSERT_NE(picker, nullptr);
    auto* days = picker->calendar()->findChild<QAbstractItemView*>();  // the calendar's grid of days
    ASSERT_NE(days, nullptr);
    testsupport::inLoop([days] { days->setFocus(Qt::OtherFocusReason); });
    for (int i = 0; i < steps; ++i) testsupport::keyClick(days, Qt::Key_Right);
    testsupport::keyClick(days, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(t.frame.get()) == nullptr; }));
}

const QString kDiwali = QStringLiteral("Diwali");
const QString kPainting = QStringLiteral("Painting");

// The list shows the holiday as stored (it holds no branch): the check finds it there.
Write holidayAddWrite() {
    using State = app::ShopTimingScreenState;
    Write w{"HolidayAdd",
            app::settings_api::kAddHoliday.path,
            [](LostAnswerE2E& t) {
                openTiming(t, State::HolidayTab);
                if (t.HasFatalFailure()) return;
                LostAnswerE2E::type(t.timing->holidayNameField(), kDiwali);
                // Not the seeded holiday's day.
                pickDay(t, t.timing->holidayDateTile(), QDate::currentDate().addDays(3) == QDate(2027, 1, 26) ? 4 : 3);
                ASSERT_TRUE(testsupport::waitUntil([&] { return t.timing->bottomButton()->isEnabled(); }));
            },
            pressBottom,
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM shop_holidays WHERE branch_code = 'BR01' AND holiday_name = 'Diwali'");
            },
            QString(),
            // The form starts afresh and the list shows the holiday once.
            [](LostAnswerE2E& t) {
                int listed = 0;
                for (int r = 0; r < t.timing->holidayTable()->rowCount(); ++r) listed += t.timing->holidayTable()->text(r, 0) == kDiwali;
                return listed == 1 && !t.timing->state()->saving(State::HolidayTab) && t.timing->holidayNameField()->text().isEmpty();
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return timingOffline(t, State::HolidayTab); };
    w.pressable = bottomFree;
    // The list refused when the screen opens: the check reads it before the send. (No holiday alike
    // can be stored before: the server takes one holiday a day.)
    w.openUnloaded = [open = w.open](LostAnswerE2E& t) {
        t.refuseNextRead(app::settings_api::kGetHolidays.path, QStringLiteral(R"({"status":"error","message":"Try later"})"));
        open(t);
    };
    return w;
}

// The list shows a closure ending at its last day's end, sent as that day's midnight.
Write closureAddWrite() {
    using State = app::ShopTimingScreenState;
    Write w{"ClosureAdd",
            app::settings_api::kAddTempClose.path,
            [](LostAnswerE2E& t) {
                openTiming(t, State::TempCloseTab);
                if (t.HasFatalFailure()) return;
                QPlainTextEdit* reason = t.timing->reasonField();
                testsupport::inLoop([reason] {
                    reason->setFocus(Qt::OtherFocusReason);
                    QTest::keyClicks(reason, kPainting);
                });
                pickDay(t, t.timing->closeStartTile(), 5);
                pickDay(t, t.timing->closeEndTile(), 6);
                ASSERT_TRUE(testsupport::waitUntil([&] { return t.timing->bottomButton()->isEnabled(); }));
            },
            pressBottom,
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM shop_closures WHERE branch_code = 'BR01' AND reason = 'Painting'");
            },
            QString(),
            [](LostAnswerE2E& t) {
                int listed = 0;
                for (int r = 0; r < t.timing->closureTable()->rowCount(); ++r) listed += t.timing->closureTable()->text(r, 0) == kPainting;
                return listed == t.alike + 1 && !t.timing->state()->saving(State::TempCloseTab) &&
                       t.timing->reasonField()->toPlainText().isEmpty();
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return timingOffline(t, State::TempCloseTab); };
    w.pressable = bottomFree;
    // The list refused when the screen opens, and the same closure stored since (as from another device).
    w.openUnloaded = [open = w.open](LostAnswerE2E& t) {
        t.refuseNextRead(app::settings_api::kGetTempClosures.path, QStringLiteral(R"({"status":"error","message":"Try later"})"));
        open(t);
        if (t.HasFatalFailure()) return;
        const auto* s = t.timing->state();
        t.ask(app::settings_api::kAddTempClose.path,
              {{QStringLiteral("user_branch_code"), QStringLiteral("BR01")}, {QStringLiteral("reason"), kPainting},
               {QStringLiteral("close_start"), State::formatDateTime(s->closeStart())},
               {QStringLiteral("close_end"), State::formatDateTime(s->closeEnd())}});
        t.alike = 1;
    };
    return w;
}

// The last notice is a success and the save is over.
bool savedAsSaid(LostAnswerE2E& t, app::SettingsFormFrame* form) {
    const auto& said = t.frame->notices()->history();
    return !form->saving() && !said.isEmpty() && said.last().kind == app::NoticeKind::success;
}

const QString kLandmark = QStringLiteral("Near The Lake");

// The record comes back under `shop_details`: the check reads the saved values there.
Write businessProfileWrite() {
    Write w{"BusinessProfile",
            app::settings_api::kUpdateBusinessProfile.path,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::BusinessProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium")); });
                t.business = qobject_cast<app::BusinessProfileScreen*>(t.nav()->top());
                ASSERT_NE(t.business, nullptr);
                auto* b = t.business;
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return !b->loading() && b->saveButton()->isVisible() && !b->field(QStringLiteral("user_shopNm"))->text().isEmpty();
                }, 10s));
                LostAnswerE2E::type(b->field(QStringLiteral("user_landmrk")), kLandmark);
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.business->saveButton()); },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM shop_profiles WHERE branch_code = 'BR01' AND landmark = 'Near The Lake'");
            },
            QStringLiteral("Business profile updated!"),
            [](LostAnswerE2E& t) {
                return savedAsSaid(t, t.business) && t.business->field(QStringLiteral("user_landmrk"))->text() == kLandmark;
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return frameOffline(t.business); };
    return w;
}

const QString kZavLink = QStringLiteral("https://zav.example/asha-quenby");

// The record comes back split over `user_details` and `personal_profile`.
Write personalProfileWrite() {
    Write w{"PersonalProfile",
            app::settings_api::kUpdatePersonalProfile.path,
            [](LostAnswerE2E& t) {
                t.start([] { return new app::PersonalProfileScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium")); });
                t.personal = qobject_cast<app::PersonalProfileScreen*>(t.nav()->top());
                ASSERT_NE(t.personal, nullptr);
                auto* p = t.personal;
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return !p->loading() && p->saveButton()->isVisible() && !p->field(QStringLiteral("Full Name"))->text().isEmpty();
                }, 10s));
                LostAnswerE2E::type(p->findChild<QLineEdit*>(QStringLiteral("ZavLink")), kZavLink);
            },
            [](LostAnswerE2E& t) { LostAnswerE2E::click(t.personal->saveButton()); },
            [](LostAnswerE2E& t) {
                return t.count("SELECT COUNT(*) FROM user_profiles WHERE user_id = '1001' AND zav_link = 'https://zav.example/asha-quenby'");
            },
            QStringLiteral("Personal profile updated!"),
            [](LostAnswerE2E& t) {
                return savedAsSaid(t, t.personal) && t.personal->findChild<QLineEdit*>(QStringLiteral("ZavLink"))->text() == kZavLink;
            }};
    w.reopen = w.open;
    w.slowRows = true;
    w.offline = [](LostAnswerE2E& t) { return frameOffline(t.personal); };
    return w;
}

const std::vector<Write>& writes() {
    static const std::vector<Write> all{
        lineWrite("WashingLine", BillKind::Washing, "30.00"),
        lineWrite("DryCleanLine", BillKind::DryClean, "60.00"),
        lineWrite("PressLine", BillKind::Press, "10.00"),
        lineWrite("OtherLine", BillKind::Other, "20.00"),
        billWrite(),
        expenseWrite(),
        expenseUnloadedDayWrite(),
        clientWrite("DuesPayment", true),
        clientWrite("AdvancePayment", false),
        billDeliveryWrite(),
        billLinkDeliveryWrite(),
        noBillWrite(),
        daysWrite(),
        broadcastAddWrite(),
        broadcastDeleteWrite(),
        ticketWrite(),
        ticketNoteWrite(),
        ticketCloseWrite(),
        suggestionWrite(),
        workdoneWrite(),
        voidWrite(),
        billPiecesWrite(),
        lineRemovalWrite(),
        expenseRemovalWrite(),
        clientEditWrite(),
        newClientWrite(),
        clothRateWrite(),
        bookingAcceptWrite(),
        registrationWrite(),
        passwordWrite(),
        pictureWrite("LogoUpload", true),
        pictureWrite("PhotoUpload", false),
        employeeAccessWrite(),
        timingWrite(),
        holidayDeleteWrite(),
        closureDeleteWrite(),
        broadcastEditWrite(),
        notificationWrite(),
        bookingStepWrite("BookingReject", "BK0001", "BookingReject", "Rejected", "REJECTED"),
        bookingStepWrite("BookingPicked", "BK0002", "StepPicked", "Picked", "PICKED"),
        bookingNoBillWrite(),
        bookingBillWrite(),
        bookingVoidWrite(),
        bookingStepWrite("BookingWorkdone", "BK0004", "StepWorkdone", "Workdone", "WORKDONE"),
        bookingBillStatusWrite(),
        bookingPiecesWrite(),
        holidayAddWrite(),
        closureAddWrite(),
        businessProfileWrite(),
        personalProfileWrite(),
        gstWrite(),
    };
    return all;
}

}  // namespace

TEST_P(LostAnswerE2E, IsStoredOnceAndTheScreenSaysWhatHappened) {
    const Write& w = writes()[size_t(std::get<0>(GetParam()))];
    const Loss loss = std::get<1>(GetParam());
    // The read the check would compare with fails from the opening on.
    if (loss == Loss::Blind)
        fault(w.baselinePath, 1'000'000,
              {{QStringLiteral("status"), QStringLiteral("500")},
               {QStringLiteral("body"), QStringLiteral(R"({"status":"error","message":"Server busy"})")}});
    if (HasFatalFailure()) return;
    // A Blind row opens as an Unloaded one where the write has one: an older entry alike stands there.
    if (loss == Loss::Unloaded || (loss == Loss::Blind && w.openUnloaded))
        w.openUnloaded(*this);
    else
        w.open(*this);
    if (HasFatalFailure()) return;
    // A Blind row's count reads what fails until the read comes back: taken then (nothing is sent before).
    int before = loss == Loss::Blind ? -1 : w.stored(*this);
    const std::string path = w.path.toStdString();
    const int sentBefore = requestsTo(path);
    switch (loss) {
        case Loss::Late: loseAnswer(w.path, QStringLiteral("late"), kLateMs); break;
        case Loss::CutAfterStored: loseAnswer(w.path, QStringLiteral("cut")); break;
        case Loss::CutBeforeServer:
        case Loss::Unloaded: loseAnswer(w.path, QStringLiteral("cut_before")); break;
        // The check's first two reads are cut too (each read is sent once more when cut before its answer).
        case Loss::ChecksFail:
            loseAnswer(w.path, QStringLiteral("cut"));
            fault(w.viewPath, 4, {{QStringLiteral("close"), QStringLiteral("1")}});
            break;
        // Held by the server until the second press has been made (and, Slow20, the check has
        // read on after it), then stored: handled after the program stopped waiting.
        case Loss::Slow12:
        case Loss::Slow20:
        case Loss::NewScreen: loseAnswer(w.path, QStringLiteral("held_request")); break;
        // Stored two seconds after the program gave up on it.
        case Loss::LateRequest: loseAnswer(w.path, QStringLiteral("late_request"), int(kLimit.count()) + 2000); break;
        case Loss::Dark: loseAnswer(w.path, QStringLiteral("dark")); break;
        case Loss::NotAnObject: loseAnswer(w.path, QStringLiteral("not_object")); break;
        // Were it sent, its answer would be lost after it was stored.
        case Loss::Blind: loseAnswer(w.path, QStringLiteral("cut")); break;
        // Both changes held: the earlier is stored once the newer waits for it (SecondChange,
        // SecondChangeLeft) or past its window, once the newer has reached the server
        // (SecondChangePast); the newer after it.
        case Loss::SecondChange:
        case Loss::SecondChangeLeft:
        case Loss::SecondChangePast: loseAnswer(w.path, QStringLiteral("held_request"), 0, 2); break;
        case Loss::Gateway502: loseAnswer(w.path, QStringLiteral("502")); break;
        case Loss::Gateway504: loseAnswer(w.path, QStringLiteral("504")); break;
        case Loss::Past2:
        case Loss::Past3:
        case Loss::Past8: loseAnswer(w.path, QStringLiteral("late_request"), pastMs(loss)); break;
    }
    // A checked write stored as it arrives stays unsettled until the stand-in has it (below). A
    // write no read shows is never checked: its row waits for it to be stored.
    const bool untilArrived = storedOnArrival(loss) && !w.unknowable;
    if (untilArrived) WriteCheck::setUnsettledWindowForTesting(kUntilArrived);
    int noticesBefore = int(host()->history().size());
    // What a program window the row left for a new one had said since the write.
    QStringList saidInLeftWindow;
    const auto since = [&] { return saidInLeftWindow + said().mid(noticesBefore); };
    const auto shown = [&] { return since().join(QStringLiteral(" | ")).toStdString(); };
    // A second press while it checks sends nothing: made the moment the
    // checking notice is posted (or, where nothing can be checked, the notice
    // that says so), when the check has surely not ended.
    if (loss == Loss::Blind || secondChange(loss)) {
        // Their own roads, below.
    } else if (loss == Loss::NewScreen) {
        // The user leaves while it is checked and sends it again from a new
        // screen of the area: that press waits for the first write and sends nothing.
        // A quiet write's check shows as its first read.
        const int checksBefore = int(since().count(WriteCheck::kStillCheckingText));
        const int readsBefore = w.quiet ? requestsTo(w.viewPath.toStdString()) : 0;
        w.press(*this);
        if (w.quiet)
            ASSERT_TRUE(
                testsupport::waitUntil([&] { return requestsTo(w.viewPath.toStdString()) > readsBefore; }, 15s));
        else
            ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kCheckingText); }, 15s))
                << shown();
        const QPointer<app::NoticeHost> left = host();
        const QStringList sofar = since();
        w.reopen(*this);
        if (HasFatalFailure()) return;
        if (host() != left) {
            // A new program window: its notices count from its start.
            saidInLeftWindow = sofar;
            noticesBefore = 0;
        }
        w.press(*this);
        if (!w.quiet)
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return since().count(WriteCheck::kStillCheckingText) > checksBefore; }, 15s))
                << shown();
    } else if (w.quiet) {
        bool pressedAgain = false;
        const QMetaObject::Connection again = w.whileChecking(*this, [&] {
            if (pressedAgain) return;
            pressedAgain = true;
            w.press(*this);
        });
        w.press(*this);
        ASSERT_TRUE(testsupport::waitUntil([&] { return pressedAgain; }, 15s)) << shown();
        QObject::disconnect(again);
    } else {
        const QString first = w.unknowable ? WriteCheck::kStillUnknownText : WriteCheck::kCheckingText;
        const testsupport::PressAgainOn again(host(), [&] { w.press(*this); }, first);
        w.press(*this);
        // The program says it is checking, never that the network is down.
        ASSERT_TRUE(testsupport::waitUntil([&] { return again.pressed(); }, 15s)) << shown();
    }
    // The second press is made: the held write may now be stored, and its check finds it.
    if (heldUntilPressed(loss)) {
        // The first send reached the server (and waits there); the second press sent nothing.
        ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) == sentBefore + 1; })) << shown();
        if (loss == Loss::Slow20) {
            // Held on while the check reads and finds nothing: two more reads reach the server (the
            // check reads one at a time, a tenth of the screen's limit apart).
            const size_t mark = server->requestLog().size();
            ASSERT_TRUE(testsupport::waitUntil([&] {
                const std::vector<standin::LoggedRequest> log = server->requestLog();
                return std::count_if(log.begin() + qsizetype(std::min(mark, log.size())), log.end(),
                                     [&](const standin::LoggedRequest& r) { return r.path != path; }) >= 2;
            }, 60s)) << shown();
        }
        releaseOnceHeld(1);
        if (HasFatalFailure()) return;
    }
    if (untilArrived) {
        // The stand-in has the write (Dark: stored, and every request cut from then on). The
        // window the row means runs again: the check finds the write at its next read (Late), or
        // its cut reads past the window leave it unknown (Dark).
        if (loss == Loss::Dark) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return server->dark(); }, 120s)) << shown();
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) == sentBefore + 1; }, 120s)) << shown();
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.stored(*this) == before + 1; }, 30s)) << shown();
        }
        WriteCheck::setUnsettledWindowForTesting(unsettledWindow(loss));
    }
    const bool storedFirst = loss != Loss::CutBeforeServer && loss != Loss::Unloaded;
    // Presses the action once more, as a user told to look or to send again would.
    const auto pressAgain = [&] {
        if (w.pressable)
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.pressable(*this); })) << shown();
        else
            testsupport::pump(50);
        w.press(*this);
    };
    const bool createsBill = QString(w.name) == QLatin1String("CreateBill");
    const auto billOffered = [&]() -> app::ModalOverlay* {
        app::ModalOverlay* ask = app::ModalOverlay::openIn(frame.get());
        return ask && ask->objectName() == QStringLiteral("RepeatBillDialog") ? ask : nullptr;
    };
    // The screen says the write is done; a bill made is offered, Create Anyway last, and opened.
    const auto seeDone = [&] {
        if (createsBill) {
            app::ModalOverlay* ask = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] { return (ask = billOffered()) != nullptr; }, 30s)) << shown();
            auto* text = ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"));
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(text->text().startsWith(QStringLiteral("A bill was created: BR01/"))) << text->text().toStdString();
            EXPECT_TRUE(text->text().endsWith(QStringLiteral(". Open it?")));
            click(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillOpen")));
        } else if (!w.doneText.isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(w.doneText); }, 30s)) << shown();
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 30s)) << shown();
    };
    if (loss == Loss::Blind) {
        // Nothing could tell this write from an older one alike: it is not sent,
        // on the press and on the next, and the screen says so.
        for (int press = 1; press <= 2; ++press) {
            if (press > 1 && w.pressable) ASSERT_TRUE(testsupport::waitUntil([&] { return w.pressable(*this); })) << shown();
            w.press(*this);
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return int(since().count(WriteCheck::kNotSentText)) == press; }, 30s))
                << shown();
            EXPECT_EQ(requestsTo(path), sentBefore) << shown();
        }
        // The read comes back: pressed again, it is sent once, its lost answer checked and found.
        ask(QStringLiteral("/__test/unfault"), {{QStringLiteral("path"), w.baselinePath}});
        before = w.stored(*this);
        pressAgain();
        seeDone();
        if (HasFatalFailure()) return;
        EXPECT_EQ(w.stored(*this), before + 1);
        EXPECT_EQ(requestsTo(path), sentBefore + 1);
        EXPECT_FALSE(since().contains(WriteCheck::kNotSavedText)) << shown();
        EXPECT_FALSE(since().contains(WriteCheck::kNoInternetText));
        return;
    }
    if (secondChange(loss)) {
        // The first is lost and may still land; the newer values wait for it and stand.
        const auto pressedAt = std::chrono::steady_clock::now();
        w.press(*this);
        ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kStillUnknownText); }, 30s))
            << shown();
        // Only the first answer is lost: the newer change keeps the screen's own limit, which its
        // wait on the server, however long the load makes it, does not reach.
        app::ApiClient::setWriteLimitCapForTesting(std::nullopt);
        w.pressOther(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kWaitingText); }, 30s)) << shown();
        if (loss == Loss::SecondChangePast) {
            // The newer change goes out only once the earlier one's window and margin are past
            // (twice the limit and half a limit since its send, later than the press); the
            // earlier one, held until then, is stored first, as by a server that finished it late.
            ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) == sentBefore + 2; }, 120s)) << shown();
            EXPECT_GE(std::chrono::steady_clock::now() - pressedAt, 2 * kLimit + kLimit / 2) << shown();
            releaseOnceHeld(2);
            if (HasFatalFailure()) return;
        } else {
            // The server finishes the earlier change while the newer one waits for it; the newer,
            // held too once it reaches the server, is let go after it (held requests run in the
            // order they came, so a newer one released with it is still stored second).
            releaseOnceHeld(1);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.stored(*this) == before + 1; }, 60s)) << shown();
        }
        if (loss == Loss::SecondChangeLeft) {
            // The user leaves: the change the screen said will be sent belongs to the gate.
            nav()->replace(new QWidget);
            releaseOnceHeld(2);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.newerStored(*this); }, 60s)) << shown();
        } else {
            if (loss == Loss::SecondChange) releaseOnceHeld(2);
            if (HasFatalFailure()) return;
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.newerStands(*this); }, 60s)) << shown();
            if (w.newerStored) EXPECT_TRUE(w.newerStored(*this));
        }
        // Both reached the server, the first before the second.
        EXPECT_EQ(requestsTo(path), sentBefore + 2);
        EXPECT_FALSE(since().contains(WriteCheck::kNotSavedText)) << shown();
        EXPECT_TRUE(testsupport::waitUntil([] { return app::WriteGate::underway().isEmpty(); }));
        return;
    }
    if (w.unknowable) {
        // Nothing to look at: it says it could not find out and sends nothing more.
        ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 15s)) << shown();
        // A late answer's write is stored as it reaches the server, which may be after that.
        if (storedOnArrival(loss))
            ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) == sentBefore + 1; }, 120s)) << shown();
        if (storedFirst)
            EXPECT_TRUE(testsupport::waitUntil([&] { return w.stored(*this) == before + 1; }, 30s)) << shown();
        EXPECT_EQ(w.stored(*this), before + (storedFirst ? 1 : 0));
        EXPECT_FALSE(since().contains(WriteCheck::kNotSavedText));
    } else if (loss == Loss::LateRequest || pastWindow(loss)) {
        // The first checks may find nothing yet: then "not saved", and the
        // press the screen offers reads once more and finds it, sending nothing.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return since().contains(WriteCheck::kNotSavedText) || billOffered() ||
                   (w.doneText.isEmpty() ? !createsBill && w.shownDone(*this) : since().contains(w.doneText));
        }, 30s)) << shown();
        if (since().contains(WriteCheck::kNotSavedText)) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.stored(*this) == before + 1; }, 30s));
            pressAgain();
        }
        seeDone();
        if (HasFatalFailure()) return;
        EXPECT_EQ(w.stored(*this), before + 1);
    } else if (slow(loss)) {
        // The first checks find nothing yet; the check goes on until twice the
        // limit, finds the write and says it is done: never "not saved".
        seeDone();
        if (HasFatalFailure()) return;
        EXPECT_EQ(w.stored(*this), before + 1);
        EXPECT_FALSE(since().contains(WriteCheck::kNotSavedText));
    } else if (loss == Loss::Dark) {
        // Every check is lost too: it cannot say, and keeps the write unsent.
        ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kStillUnknownText); }, 60s)) << shown();
        if (w.offline) {
            // The checks' failed reads are quiet: the screen keeps its form and its action.
            EXPECT_FALSE(w.offline(*this)) << shown();
            EXPECT_FALSE(since().contains(app::SafeNet::kNetworkText)) << shown();
        }
        if (w.usable) {
            // The check's failed reads were quiet: the screen is as the user left it.
            EXPECT_TRUE(testsupport::waitUntil([&] { return w.usable(*this); }, 15s)) << shown();
            EXPECT_FALSE(since().contains(app::SafeNet::kNetworkText)) << shown();
        }
        light();
        EXPECT_EQ(w.stored(*this), before + 1);
        if ((booking && nav()->top() == booking) || (bill && nav()->top() == bill)) {
            // A detail screen whose reload failed shows the failure, not its
            // steps: the user reloads it (F5) and sees the status the write set.
            testsupport::keyClick(nav()->top(), Qt::Key_F5);
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 30s)) << shown();
        } else {
            // Pressed again once the network is back, the check runs first and finds it.
            const int checksBefore = int(since().count(WriteCheck::kCheckingText));
            pressAgain();
            ASSERT_TRUE(testsupport::waitUntil([&] { return since().count(WriteCheck::kCheckingText) > checksBefore; }, 15s)) << shown();
            seeDone();
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(w.stored(*this), before + 1);
        EXPECT_FALSE(since().contains(WriteCheck::kNotSavedText));
    } else if (storedFirst) {
        seeDone();
        if (HasFatalFailure()) return;
        EXPECT_EQ(w.stored(*this), before + 1);
        EXPECT_FALSE(since().contains(WriteCheck::kNotSavedText));
    } else {
        if (w.quiet)
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownNotSaved(*this); }, 15s)) << shown();
        else
            ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kNotSavedText); }, 15s)) << shown();
        EXPECT_EQ(w.stored(*this), before);
        // Sent again as the screen offers: stored once.
        ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) == sentBefore + 1; }));
        pressAgain();
        if (!w.doneText.isEmpty())
            ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(w.doneText); }, 15s)) << shown();
        ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 15s)) << shown();
        EXPECT_EQ(w.stored(*this), before + 1);
    }
    const QStringList all = since();
    // A quiet write's list shows what happened: no notice at all.
    if (w.quiet) EXPECT_TRUE(all.isEmpty()) << shown();
    EXPECT_EQ(all.contains(WriteCheck::kStillUnknownText), w.unknowable || loss == Loss::Dark) << shown();
    if (loss != Loss::Dark) EXPECT_FALSE(all.contains(app::SafeNet::kNetworkText)) << shown();
    EXPECT_FALSE(all.contains(WriteCheck::kNoInternetText));
    EXPECT_FALSE(all.contains(QStringLiteral("Request timed out. Please try again.")));
    // The write went out once per send the user made: once, or twice after "not saved".
    EXPECT_EQ(requestsTo(path), sentBefore + (storedFirst || w.unknowable ? 1 : 2));
}

// Every write meets the first four losses; the checks that settle an outcome
// before a send (a request stored late, every check lost) need a write that
// has a check of its own, and the dark row one that says what happened; the
// last two need the read a check makes, or a view that can fail to load.
std::vector<std::tuple<int, Loss>> cases() {
    std::vector<std::tuple<int, Loss>> out;
    for (int i = 0; i < int(writes().size()); ++i) {
        for (Loss l : {Loss::Late, Loss::CutAfterStored, Loss::CutBeforeServer, Loss::NotAnObject}) out.emplace_back(i, l);
        const Write& w = writes()[size_t(i)];
        // ---- The write gate's promises: a gateway's answer (502 and 504 by turns), a newer
        // change waiting past the margin and one whose screen was left.
        out.emplace_back(i, i % 2 ? Loss::Gateway504 : Loss::Gateway502);
        if (w.newerStored) {
            out.emplace_back(i, Loss::SecondChangePast);
            out.emplace_back(i, Loss::SecondChangeLeft);
        }
        if (w.unknowable) {
            if (w.pressOther) out.emplace_back(i, Loss::SecondChange);
            continue;
        }
        if (!w.baselinePath.isEmpty()) out.emplace_back(i, Loss::Blind);
        if (w.slowRows) {
            out.emplace_back(i, Loss::Slow12);
            out.emplace_back(i, Loss::Slow20);
            if (w.reopen) out.emplace_back(i, Loss::NewScreen);
            if (!w.quiet)
                for (Loss l : {Loss::Past2, Loss::Past3, Loss::Past8}) out.emplace_back(i, l);
        } else if (!w.quiet) {
            out.emplace_back(i, Loss::LateRequest);
        }
        if (w.darkRow && !w.quiet) out.emplace_back(i, Loss::Dark);
        if (!w.viewPath.isEmpty()) out.emplace_back(i, Loss::ChecksFail);
        if (w.openUnloaded) out.emplace_back(i, Loss::Unloaded);
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    EveryWrite, LostAnswerE2E, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<std::tuple<int, Loss>>& info) {
        return std::string(writes()[size_t(std::get<0>(info.param))].name) + "_" + lossName(std::get<1>(info.param));
    });

// ---- Two copies of the program on one shop ---------------------------------------------------
// The owner's copy and the staff's work on the same bill, booking or client. This copy's
// answer is lost (held past its limit once stored, or cut before the server took it) while
// the other copy's write goes straight to the stand-in: each write that reached the server
// is stored once, and no check says "saved", "added" or "not saved" of what the other copy's
// write could explain.

// The other copy of the program on the same shop: its requests, and what this copy sent.
class OtherCopyE2E : public LostAnswerE2E {
public:
    // The other copy's request, posted on a connection of its own: its answer's body.
    QByteArray otherCopy(const QString& path, const app::FormFields& fields) {
        QByteArray body;
        for (const auto& [key, value] : fields)
            body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        QNetworkAccessManager own;
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server->port()).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const std::unique_ptr<QNetworkReply> reply(own.post(request, body));
        EXPECT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }, 60s)) << path.toStdString();
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << path.toStdString();
        return reply->readAll();
    }
    // The fields of this copy's last request to `path`, as the server got them.
    app::FormFields sentTo(const QString& path) const {
        app::FormFields out;
        std::string body;
        for (const auto& r : server->requestLog())
            if (r.path == path.toStdString()) body = r.body;
        for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq < 0) continue;
            const auto decode = [](QByteArray b) { return QUrl::fromPercentEncoding(b.replace('+', ' ')); };
            out.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
        }
        return out;
    }
    static QString fieldOf(const app::FormFields& fields, const char* name) {
        for (const auto& [k, v] : fields)
            if (k == QLatin1String(name)) return v;
        return QString();
    }
};

class TwoCopiesE2E : public OtherCopyE2E {
public:
    // This copy's bill made by a creation that reached the server (the newest of Meera's washing bills).
    QString ownBill;
};

struct TwoCopies {
    std::string name;
    Write write;  // this copy's write: its screen, its press and what the server holds of it
    Loss loss;    // Late (stored, its answer past the limit) or CutBeforeServer (never stored)
    // The other copy's write.
    std::function<void(TwoCopiesE2E&)> other;
    // Made once this screen is open, before the press (else: once this copy's write is in doubt).
    bool otherFirst = false;
    // What the server holds at the end, beyond what it held before.
    int added = 0;
    // The screen has said how it ended (its notices since the press).
    std::function<bool(TwoCopiesE2E&, const QStringList&)> ended;
    // What it may have said: each row's own test of the notices.
    std::function<void(TwoCopiesE2E&, const QStringList&)> check;
    // Before the screen opens (none: nothing).
    std::function<void(TwoCopiesE2E&)> before;
    // Once it has ended, the user's press again, made when the screen offers it (none: no
    // press), and what the screen says once that press is done.
    std::function<void(TwoCopiesE2E&)> again;
    QString againDone;
};

// Texts the checks of these writes use to claim them.
const QStringList kClaims{QStringLiteral("Cloth Added successfully!"), QStringLiteral("Delivered quantity updated successfully."),
                          QStringLiteral("Booking APPROVED"), QStringLiteral("Booking REJECTED"),
                          QStringLiteral("Bill Delivered Successfully!"), QStringLiteral("Delivered updated successfully")};

bool saysAny(const QStringList& said, const QStringList& texts) {
    return std::any_of(texts.cbegin(), texts.cend(), [&said](const QString& t) { return said.contains(t); });
}

// A Washing bill for Meera made by the staff's copy with the values this copy sent, `secondsLater`
// and to be delivered `daysLater`.
std::function<void(TwoCopiesE2E&)> otherBill(int secondsLater, int daysLater) {
    return [secondsLater, daysLater](TwoCopiesE2E& t) {
        const QString create = app::BillKinds::of(BillKind::Washing).createBillPath();
        app::FormFields mine = t.sentTo(create);
        ASSERT_FALSE(mine.isEmpty());
        for (auto& [k, v] : mine) {
            if (k == QLatin1String("user_id")) v = QStringLiteral("1002");
            if (k == QLatin1String("bill_time") && secondsLater)
                v = QTime::fromString(v, QStringLiteral("HH:mm:ss")).addSecs(secondsLater).toString(QStringLiteral("HH:mm:ss"));
            if (k == QLatin1String("deliv_date") && daysLater)
                v = QDate::fromString(v, QStringLiteral("dd-MM-yyyy")).addDays(daysLater).toString(QStringLiteral("dd-MM-yyyy"));
        }
        EXPECT_TRUE(t.otherCopy(create, mine).contains("success"));
    };
}

std::vector<TwoCopies> twoCopyRows() {
    std::vector<TwoCopies> out;
    // The owner's creation is stored at once and its answer held; the staff makes a bill for
    // the same client five seconds later: the check finds the owner's among both and opens it.
    {
        TwoCopies r{"CreateBill_OtherCopyNewer", billWrite(), Loss::Late, otherBill(5, 0)};
        r.added = 2;
        r.ended = [](TwoCopiesE2E& t, const QStringList&) {
            app::ModalOverlay* ask = app::ModalOverlay::openIn(t.frame.get());
            return ask && ask->objectName() == QStringLiteral("RepeatBillDialog");
        };
        r.check = [](TwoCopiesE2E& t, const QStringList& said) {
            auto* ask = app::ModalOverlay::openIn(t.frame.get());
            ASSERT_NE(ask, nullptr);
            EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("RepeatBillText"))->text(),
                      QStringLiteral("A bill was created: %1. Open it?").arg(t.ownBill));
            LostAnswerE2E::click(ask->findChild<QPushButton*>(QStringLiteral("RepeatBillOpen")));
            auto* items = t.waitFor<app::BillItemsScreen>();
            ASSERT_NE(items, nullptr);
            EXPECT_EQ(items->state()->route().billNo, t.ownBill);
            EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
        };
        out.push_back(r);
    }
    // The owner's creation never reaches the server; the staff makes a bill for the same client at
    // the same second, to be delivered a day later: it says what it found and offers nothing.
    {
        TwoCopies r{"CreateBill_OtherCopysBillAtTheSameSecond", billWrite(), Loss::CutBeforeServer, otherBill(0, 1)};
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) {
            return said.contains(app::BillEntryScreenState::kLookAlikeBillText);
        };
        r.check = [](TwoCopiesE2E& t, const QStringList& said) {
            EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
            EXPECT_EQ(app::ModalOverlay::openIn(t.frame.get()), nullptr);
            EXPECT_EQ(t.nav()->top(), t.entry);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !t.entry->state()->isCreating; }));
            EXPECT_EQ(t.entry->nameField()->text(), QStringLiteral("Meera Iyer"));
        };
        out.push_back(r);
    }
    // The staff adds the same line after the owner's screen opened and before the owner's press,
    // whose line never reaches the server: not this copy's, so "not saved", never "added".
    {
        TwoCopies r{"WashingLine_OtherCopysLineBefore", lineWrite("WashingLine", BillKind::Washing, "30.00"),
                    Loss::CutBeforeServer};
        r.other = [](TwoCopiesE2E& t) {
            const app::BillRoute route = t.items->state()->route();
            t.otherCopy(app::BillKinds::of(BillKind::Washing).addLinePath(),
                        {{QStringLiteral("bill_id"), route.billId}, {QStringLiteral("billno"), route.billNo},
                         {QStringLiteral("userid"), QStringLiteral("1002")}, {QStringLiteral("branch_code"), QStringLiteral("BR01")},
                         {QStringLiteral("bdate"), route.bdate}, {QStringLiteral("delidate"), route.delidate},
                         {QStringLiteral("whatsappNo"), route.whatsappNo}, {QStringLiteral("clthname"), QStringLiteral("Shirt")},
                         {QStringLiteral("worktype"), t.items->state()->selectedWorkType},
                         {QStringLiteral("clthqty"), QStringLiteral("2")}, {QStringLiteral("clthrat"), QStringLiteral("30.00")},
                         {QStringLiteral("clthtotamt"), QStringLiteral("60.00")}});
        };
        r.otherFirst = true;
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) { return said.contains(WriteCheck::kNotSavedText); };
        r.check = [](TwoCopiesE2E& t, const QStringList& said) {
            EXPECT_FALSE(said.contains(QStringLiteral("Cloth Added successfully!")));
            EXPECT_EQ(t.items->quantityField()->text(), QStringLiteral("2"));
        };
        out.push_back(r);
    }
    // The owner's line is stored and its answer held; the staff adds the same line meanwhile:
    // "added" only when the check saw the owner's alone, else what it found.
    {
        TwoCopies r{"WashingLine_OtherCopysLineWhileHeld", lineWrite("WashingLine", BillKind::Washing, "30.00"),
                    Loss::Late, out.back().other};
        r.added = 2;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) {
            return said.contains(QStringLiteral("Cloth Added successfully!")) ||
                   said.contains(app::BillItemsScreenState::kLookAlikeLineText);
        };
        r.check = [](TwoCopiesE2E&, const QStringList& said) { EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText)); };
        out.push_back(r);
    }
    // Pieces of a delivered bill (3 of 6 before) and of a delivered booking's washing (2 of 4):
    // the staff's copy, logged in as the staff (1002), hands one over while the owner's answer is
    // lost. The shop's report of hand-overs names each one's user: the owner's check claims a
    // rise only when the owner's own hand-over is among the rows new since its send.
    const auto otherBillPiece = [](TwoCopiesE2E& t) {
        t.otherCopy(app::BillingDetailScreenState::kDeliveredQtyPath,
                    {{QStringLiteral("branch_code"), QStringLiteral("BR01")}, {QStringLiteral("billNo"), QStringLiteral("BR01/2022-23/0003")},
                     {QStringLiteral("billType"), QStringLiteral("Press")}, {QStringLiteral("add_qty"), QStringLiteral("1")},
                     {QStringLiteral("user_id"), QStringLiteral("1002")}});
    };
    const auto otherBookingPiece = [](TwoCopiesE2E& t) {
        t.otherCopy(app::BookingDetailScreenState::kDeliveredQtyPath,
                    {{QStringLiteral("booking_no"), QStringLiteral("BK0007")}, {QStringLiteral("branch_code"), QStringLiteral("BR01")},
                     {QStringLiteral("service_type"), QStringLiteral("Washing")}, {QStringLiteral("add_qty"), QStringLiteral("1")},
                     {QStringLiteral("user_id"), QStringLiteral("1002")}});
    };
    // The pieces handed over, as a count.
    const auto billPieces = [](LostAnswerE2E& t) {
        return int(t.value("SELECT deliv_qty FROM bills WHERE bill_no = 'BR01/2022-23/0003'").value_or(QString()).toDouble());
    };
    const auto bookingPieces = [](LostAnswerE2E& t) {
        return int(t.value("SELECT i.deliv_qty FROM booking_items i JOIN bookings b ON b.booking_id = i.booking_id "
                           "WHERE b.booking_no = 'BK0007' AND i.service_type = 'Washing'")
                       .value_or(QString())
                       .toDouble());
    };
    const QString updated = QStringLiteral("Delivered quantity updated successfully.");
    const auto saysNoClaim = [](TwoCopiesE2E&, const QStringList& said) {
        EXPECT_FALSE(saysAny(said, kClaims)) << said.join(QStringLiteral(" | ")).toStdString();
    };
    const auto endsNotSaved = [](TwoCopiesE2E&, const QStringList& said) { return said.contains(WriteCheck::kNotSavedText); };
    // The owner's piece is cut before the server and the staff hands one over a second later: the
    // rise is exactly the owner's one piece, but the report shows it is the staff's. Not saved,
    // and the owner's press again stores the owner's piece once.
    struct PiecesOn {
        const char* what;
        Write (*write)(const QString&);
        std::function<int(LostAnswerE2E&)> stored;
        std::function<void(TwoCopiesE2E&)> other;
        std::function<bool(TwoCopiesE2E&)> free;
    };
    const PiecesOn piecesOn[] = {
        {"Bill", billPiecesWrite, billPieces, otherBillPiece,
         [](TwoCopiesE2E& t) { return !t.bill->state()->_qtyUpdating && !t.bill->state()->_loading; }},
        {"Booking", bookingPiecesWrite, bookingPieces, otherBookingPiece,
         [](TwoCopiesE2E& t) { return !t.booking->state()->_qtyUpdating && !t.booking->state()->_loading; }},
    };
    for (const PiecesOn& on : piecesOn) {
        const std::string what = on.what;
        {
            Write w = on.write(QStringLiteral("1"));
            w.stored = on.stored;
            TwoCopies r{what + "Pieces_OneEach_OwnersCutBeforeTheServer", w, Loss::CutBeforeServer,
                        on.other};
            r.added = 2;
            r.ended = endsNotSaved;
            r.check = saysNoClaim;
            r.again = [w, free = on.free](TwoCopiesE2E& t) {
                ASSERT_TRUE(testsupport::waitUntil([&] { return free(t); }, 30s));
                w.press(t);
            };
            r.againDone = updated;
            out.push_back(r);
        }
        // The owner's piece is stored and its answer held; the staff's one piece meanwhile: the
        // report holds the owner's hand-over, which the check claims.
        {
            Write w = on.write(QStringLiteral("1"));
            w.stored = on.stored;
            TwoCopies r{what + "Pieces_OneEach_OwnersStoredAnswerHeld", w, Loss::Late, on.other};
            r.added = 2;
            r.ended = [updated](TwoCopiesE2E&, const QStringList& said) { return said.contains(updated); };
            r.check = [](TwoCopiesE2E&, const QStringList& said) { EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText)); };
            out.push_back(r);
        }
        // Two of the owner's cut before the server, the staff's one: a rise the report gives to
        // the staff alone.
        {
            Write w = on.write(QStringLiteral("2"));
            w.stored = on.stored;
            TwoCopies r{what + "Pieces_OtherCopysPieceAfterALoss", w, Loss::CutBeforeServer, on.other};
            r.added = 1;
            r.ended = endsNotSaved;
            r.check = saysNoClaim;
            out.push_back(r);
        }
        // No report of hand-overs can be read: a rise of exactly the owner's piece could be
        // anyone's. It says what it found and that it cannot tell.
        {
            Write w = on.write(QStringLiteral("1"));
            w.stored = on.stored;
            TwoCopies r{what + "Pieces_OneEach_NoReportOfHandOvers", w, Loss::CutBeforeServer, on.other};
            r.before = [](TwoCopiesE2E& t) {
                t.fault(app::handover::kReportPath, 1'000'000,
                        {{QStringLiteral("status"), QStringLiteral("500")},
                         {QStringLiteral("body"), QStringLiteral(R"({"status":"error","message":"Server busy"})")}});
            };
            r.added = 1;
            const QString unknown = app::handover::ownerUnknownText(what == "Bill" ? QStringLiteral("bill") : QStringLiteral("booking"), 1);
            r.ended = [unknown](TwoCopiesE2E&, const QStringList& said) { return said.contains(unknown); };
            r.check = [saysNoClaim](TwoCopiesE2E& t, const QStringList& said) {
                saysNoClaim(t, said);
                EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
            };
            out.push_back(r);
        }
    }
    {
        Write w = billPiecesWrite();
        w.stored = billPieces;
        TwoCopies r{"BillPieces_OtherCopysPieceWhileHeld", w, Loss::Late, otherBillPiece};
        r.added = 3;
        r.ended = [updated](TwoCopiesE2E&, const QStringList& said) { return said.contains(updated); };
        r.check = [](TwoCopiesE2E&, const QStringList& said) { EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText)); };
        out.push_back(r);
    }
    // Meera's press bill 3 of this year delivered by the staff's copy (1002) a second after the
    // owner's delivery, with the same figures: its own request, the bill's moment of delivery its
    // own time.
    const auto otherDelivery = [](TwoCopiesE2E& t) {
        app::FormFields mine = t.sentTo(app::BillPaymentTabState::kDeliverPath);
        ASSERT_FALSE(mine.isEmpty());
        const QDateTime at = QDateTime::fromString(TwoCopiesE2E::fieldOf(mine, "date") + QLatin1Char(' ') +
                                                       TwoCopiesE2E::fieldOf(mine, "time"),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 .addSecs(1);
        for (auto& [k, v] : mine) {
            if (k == QLatin1String("request_id")) v += QStringLiteral("_staff");
            if (k == QLatin1String("userId")) v = QStringLiteral("1002");
            if (k == QLatin1String("date")) v = at.toString(QStringLiteral("yyyy-MM-dd"));
            if (k == QLatin1String("time")) v = at.toString(QStringLiteral("HH:mm:ss"));
        }
        EXPECT_TRUE(t.otherCopy(app::BillPaymentTabState::kDeliverPath, mine).contains("success"));
    };
    // The owner's delivery never reaches the server; the staff's does: the bill reads delivered,
    // at the staff's moment. Neither "delivered" nor "not saved".
    {
        TwoCopies r{"BillDelivery_OtherCopyDeliversASecondLater", billDeliveryWrite(), Loss::CutBeforeServer, otherDelivery};
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) {
            return std::any_of(said.cbegin(), said.cend(),
                               [](const QString& n) { return n.startsWith(QStringLiteral("The bill is delivered now, at ")); });
        };
        r.check = [saysNoClaim](TwoCopiesE2E& t, const QStringList& said) {
            saysNoClaim(t, said);
            EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
            EXPECT_TRUE(testsupport::waitUntil([&] { return !t.bills->state()->delivering; }));
        };
        out.push_back(r);
    }
    // The owner's delivery is stored and its answer held; the staff's comes a second later and is
    // told the bill is delivered already: the bill's moment is the owner's, which the check claims.
    {
        TwoCopies r{"BillDelivery_OwnersStoredAnswerHeld", billDeliveryWrite(), Loss::Late, otherDelivery};
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) {
            return said.contains(QStringLiteral("Bill Delivered Successfully!"));
        };
        r.check = [](TwoCopiesE2E&, const QStringList& said) { EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText)); };
        out.push_back(r);
    }
    // Meera's booking BK0011, without a bill, delivered by the staff's copy (1002) with the figures
    // the owner's copy sent: the booking's history of status changes names the staff.
    const auto otherNoBillDelivery = [](TwoCopiesE2E& t) {
        app::FormFields mine = t.sentTo(app::NoBillPaymentScreenState::kDeliverPath);
        ASSERT_FALSE(mine.isEmpty());
        for (auto& [k, v] : mine)
            if (k == QLatin1String("user_id")) v = QStringLiteral("1002");
        t.otherCopy(app::NoBillPaymentScreenState::kDeliverPath, mine);
    };
    // The owner's delivery never reaches the server; the staff's does: the booking reads
    // delivered, by the staff. Neither "delivered" nor "not saved", and the payment stays as typed.
    {
        TwoCopies r{"NoBillDelivery_OtherCopyDeliversASecondLater", noBillWrite(), Loss::CutBeforeServer,
                    otherNoBillDelivery};
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) {
            return std::any_of(said.cbegin(), said.cend(), [](const QString& n) {
                return n.startsWith(QStringLiteral("The booking was delivered by ")) &&
                       n.endsWith(QStringLiteral(", not by this delivery. Look at the booking before delivering it again."));
            });
        };
        r.check = [saysNoClaim](TwoCopiesE2E& t, const QStringList& said) {
            saysNoClaim(t, said);
            EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
            EXPECT_TRUE(testsupport::waitUntil([&] { return !t.noBill->state()->saving; }));
            EXPECT_EQ(t.nav()->top(), t.noBill);
            EXPECT_EQ(t.noBill->amountField(Amount::CurrentPaid)->text(), QStringLiteral("350"));
        };
        out.push_back(r);
    }
    // The owner's delivery is stored and its answer held; the staff's comes a second later and is
    // told the booking is delivered already: the history names the owner, whose check claims it.
    {
        TwoCopies r{"NoBillDelivery_OwnersStoredAnswerHeld", noBillWrite(), Loss::Late, otherNoBillDelivery};
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) {
            return said.contains(QStringLiteral("Delivered updated successfully"));
        };
        r.check = [](TwoCopiesE2E&, const QStringList& said) { EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText)); };
        out.push_back(r);
    }
    // A pending booking: the owner's Accept never reaches the server and the staff rejects it,
    // or the owner's Reject never does and the staff accepts it.
    const auto otherMove = [](const char* action) {
        return [action](TwoCopiesE2E& t) {
            t.otherCopy(app::BookingDetailScreenState::kStatusPath,
                        {{QStringLiteral("booking_no"), QStringLiteral("BK0001")}, {QStringLiteral("branch_code"), QStringLiteral("BR01")},
                         {QStringLiteral("action"), QString::fromLatin1(action)}, {QStringLiteral("user_id"), QStringLiteral("1002")}});
        };
    };
    const auto moved = [](const char* status) {
        return [status](LostAnswerE2E& t) { return bookingStatusIs(t, "BK0001", status); };
    };
    const auto foundInstead = [](const char* status) {
        const QString text = QStringLiteral("The booking is %1 now: another change was made. Look at it before sending yours again.")
                                 .arg(QLatin1String(status));
        return std::make_pair(
            std::function<bool(TwoCopiesE2E&, const QStringList&)>(
                [text](TwoCopiesE2E&, const QStringList& said) { return said.contains(text); }),
            std::function<void(TwoCopiesE2E&, const QStringList&)>([](TwoCopiesE2E& t, const QStringList& said) {
                EXPECT_FALSE(saysAny(said, kClaims)) << said.join(QStringLiteral(" | ")).toStdString();
                EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
                EXPECT_TRUE(testsupport::waitUntil([&] { return !t.booking->state()->_busy; }));
            }));
    };
    {
        Write w = bookingAcceptWrite();
        w.stored = moved("Rejected");
        TwoCopies r{"BookingAccept_OtherCopyRejects", w, Loss::CutBeforeServer, otherMove("booking_rejected")};
        r.added = 1;
        std::tie(r.ended, r.check) = foundInstead("Rejected");
        out.push_back(r);
    }
    {
        Write w = bookingStepWrite("BookingReject", "BK0001", "BookingReject", "Rejected", "REJECTED");
        w.stored = moved("Approved");
        TwoCopies r{"BookingReject_OtherCopyAccepts", w, Loss::CutBeforeServer, otherMove("booking_approved")};
        r.added = 1;
        std::tie(r.ended, r.check) = foundInstead("Approved");
        out.push_back(r);
    }
    // The owner's Accept is stored and its answer held: the staff's Reject is refused by the
    // server, and the check finds the owner's.
    {
        Write w = bookingAcceptWrite();
        w.stored = moved("Approved");
        TwoCopies r{"BookingAccept_OtherCopyRejectsTooLate", w, Loss::Late, otherMove("booking_rejected")};
        r.added = 1;
        r.ended = [](TwoCopiesE2E&, const QStringList& said) { return said.contains(QStringLiteral("Booking APPROVED")); };
        r.check = [](TwoCopiesE2E& t, const QStringList& said) {
            EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
            EXPECT_EQ(bookingStatusIs(t, "BK0001", "Rejected"), 0);
        };
        out.push_back(r);
    }
    return out;
}

const std::vector<TwoCopies>& twoCopies() {
    static const std::vector<TwoCopies> all = twoCopyRows();
    return all;
}

TEST_P(TwoCopiesE2E, EachCopysWriteIsStoredOnceAndNoCheckClaimsTheOthers) {
    const TwoCopies& row = twoCopies()[size_t(std::get<0>(GetParam()))];
    const Write& w = row.write;
    // A write whose own answer is lost goes on being checked until the other copy's has landed.
    if (row.loss == Loss::CutBeforeServer && !row.otherFirst) WriteCheck::setUnsettledWindowForTesting(20s);
    if (row.before) row.before(*this);
    if (HasFatalFailure()) return;
    w.open(*this);
    if (HasFatalFailure()) return;
    const int before = w.stored(*this);
    const std::string path = w.path.toStdString();
    const int sentBefore = requestsTo(path);
    if (row.otherFirst) {
        row.other(*this);
        if (HasFatalFailure()) return;
    }
    if (row.loss == Loss::Late)
        loseAnswer(w.path, QStringLiteral("late"), kLateMs);
    else
        loseAnswer(w.path, QStringLiteral("cut_before"));
    const int noticesBefore = int(host()->history().size());
    const auto since = [&] { return said().mid(noticesBefore); };
    const auto shown = [&] { return since().join(QStringLiteral(" | ")).toStdString(); };
    w.press(*this);
    if (HasFatalFailure()) return;
    if (!row.otherFirst) {
        if (row.loss == Loss::Late) {
            // This copy's write is stored, its answer held: the other copy writes meanwhile.
            ASSERT_TRUE(testsupport::waitUntil([&] { return w.stored(*this) != before; }, 30s)) << shown();
            if (QString(w.name) == QLatin1String("CreateBill"))
                ownBill = value("SELECT bill_no FROM bills WHERE whatsapp_no = '9876543210' AND bill_type = 'Washing' "
                                "ORDER BY bill_id DESC LIMIT 1")
                              .value_or(QString());
        } else {
            // This copy's write never reached the server, which its check now reads.
            ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kCheckingText); }, 30s)) << shown();
        }
        row.other(*this);
        if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return row.ended(*this, since()); }, 60s)) << shown();
    row.check(*this, since());
    if (HasFatalFailure()) return;
    if (row.again) {
        row.again(*this);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(row.againDone); }, 60s)) << shown();
    }
    EXPECT_EQ(w.stored(*this), before + row.added) << shown();
    // One request from each copy (and the user's press again), none sent again by the check.
    EXPECT_EQ(requestsTo(path), sentBefore + 2 + (row.again ? 1 : 0)) << shown();
    EXPECT_FALSE(since().contains(WriteCheck::kNoInternetText));
    EXPECT_FALSE(since().contains(QStringLiteral("Request timed out. Please try again.")));
}

INSTANTIATE_TEST_SUITE_P(TwoCopies, TwoCopiesE2E,
                         ::testing::ValuesIn([] {
                             std::vector<std::tuple<int, Loss>> out;
                             for (int i = 0; i < int(twoCopies().size()); ++i)
                                 out.emplace_back(i, twoCopies()[size_t(i)].loss);
                             return out;
                         }()),
                         [](const ::testing::TestParamInfo<std::tuple<int, Loss>>& info) {
                             return std::string(twoCopies()[size_t(std::get<0>(info.param))].name);
                         });


// ==== Two copies of the program ================================================================
// A shop runs the owner's copy and the staff's. While this copy's answer is lost or held, the
// other copy (a request of its own, straight to the stand-in) makes the same client or registers
// the same login name. One row per write that reached the server first: this copy's, the other
// refused, or the other copy's, this one refused or never there. This copy's check claims only
// what its own write explains, and says nothing it cannot tell.

namespace {

struct RecordTwoCopyRow {
    const char* name;
    Write (*write)();
    // How this copy's answer is lost.
    Loss loss;
    // This copy's write reached the server first: the other copy's is refused.
    bool thisFirst;
    // The other copy's request.
    QString otherPath;
    app::FormFields other;
    // Every record of the client or login name, and those of the copy that reached the server first.
    const char* all;
    const char* first;
    // A write no read shows: after "could not find out", the user sends it again.
    bool sentAgain;
    // What this copy's screen ends with, and what it must never say.
    QString outcome;
    QStringList never;
};

const QString kOtherArea = QStringLiteral("Andheri");

// The other copy's new client: the same name and number, another area.
app::FormFields otherCopysClient() {
    app::FormFields f;
    for (const char* name :
         {"client_name", "country_code", "whatsapp_no", "mobile_no", "email",   "gender",     "state",   "city",
          "dob",         "anniversary",  "country",     "area",      "houseno", "aptname",    "buildno", "nearby",
          "street",      "landmark",     "pin",         "gst_no",    "user_id", "branch_code"})
        f.append({QString::fromLatin1(name), QString()});
    const auto set = [&f](const char* name, const QString& value) {
        for (auto& [key, v] : f)
            if (key == QLatin1String(name)) v = value;
    };
    set("client_name", QStringLiteral("Ravi Kumar"));
    set("country_code", QStringLiteral("+91"));
    set("whatsapp_no", kNewNumber);
    set("gender", QStringLiteral("Male"));
    set("country", QStringLiteral("Bharat"));
    set("area", kOtherArea);
    set("user_id", QStringLiteral("1001"));
    set("branch_code", QStringLiteral("BR01"));
    return f;
}

// The other copy's registration: the same login name in the same shop, another person.
app::FormFields otherCopysRegistration() {
    return {{QStringLiteral("uname"), QStringLiteral("Ravi Menon")},
            {QStringLiteral("shopname"), QString()},
            {QStringLiteral("mobileno"), QStringLiteral("9800099999")},
            {QStringLiteral("email_id"), QStringLiteral("ravi@menon.in")},
            {QStringLiteral("logname"), QStringLiteral("ravi2")},
            {QStringLiteral("user_type"), QStringLiteral("Employee")},
            {QStringLiteral("branch_code"), QStringLiteral("2002")},
            {QStringLiteral("usergender"), QStringLiteral("Male")},
            {QStringLiteral("state"), QString()},
            {QStringLiteral("city"), QString()},
            {QStringLiteral("area"), kOtherArea},
            {QStringLiteral("pin"), QStringLiteral("400053")},
            {QStringLiteral("refer_user_id"), QStringLiteral("1001")}};
}

const std::vector<RecordTwoCopyRow>& recordTwoCopyRows() {
    const QString added = QStringLiteral("Client added successfully!");
    const QString registered = app::UserRegistrationFormState::kRegisteredText;
    const QString otherClient = app::NewClientScreenState::kOtherClientText;
    const QString taken = app::UserRegistrationFormState::kTakenUnclearText;
    static const std::vector<RecordTwoCopyRow> rows{
        // Stored, its answer late: the other copy's client is refused, and this client holds every
        // value this copy sent.
        {"NewClient_ThisCopyFirst",
         newClientWrite,
         Loss::Late,
         true,
         app::NewClientScreenState::kSavePath,
         otherCopysClient(),
         "SELECT COUNT(*) FROM clients WHERE mobile = '9000012345'",
         "SELECT COUNT(*) FROM clients c JOIN client_details d ON d.client_id = c.client_id "
         "WHERE c.mobile = '9000012345' AND d.area = ''",
         false,
         added,
         {otherClient, WriteCheck::kNotSavedText, WriteCheck::kStillUnknownText}},
        // Held until after the other copy's client of the same name and number, then refused: a
        // client like it is there, with another area, which this copy's save does not explain.
        {"NewClient_OtherCopyFirst",
         newClientWrite,
         Loss::LateRequest,
         false,
         app::NewClientScreenState::kSavePath,
         otherCopysClient(),
         "SELECT COUNT(*) FROM clients WHERE mobile = '9000012345'",
         "SELECT COUNT(*) FROM clients c JOIN client_details d ON d.client_id = c.client_id "
         "WHERE c.mobile = '9000012345' AND d.area = 'Andheri'",
         false,
         otherClient,
         {added, WriteCheck::kNotSavedText, WriteCheck::kStillUnknownText}},
        // Stored, its answer late; the other copy is refused the name. Sent again, this copy is
        // refused it too: nothing tells that its own first send took it.
        {"Registration_ThisCopyFirst",
         registrationWrite,
         Loss::Late,
         true,
         app::UserRegistrationFormState::kRegisterPath,
         otherCopysRegistration(),
         "SELECT COUNT(*) FROM registrations WHERE logname = 'ravi2'",
         "SELECT COUNT(*) FROM registrations WHERE logname = 'ravi2' AND uname = 'Ravi Nair'",
         true,
         taken,
         {registered, WriteCheck::kNotSavedText}},
        // Never reached the server; the other copy registers the name. Sent again, refused as taken:
        // never "Congratulations!" on the other copy's registration.
        {"Registration_OtherCopyFirst",
         registrationWrite,
         Loss::CutBeforeServer,
         false,
         app::UserRegistrationFormState::kRegisterPath,
         otherCopysRegistration(),
         "SELECT COUNT(*) FROM registrations WHERE logname = 'ravi2'",
         "SELECT COUNT(*) FROM registrations WHERE logname = 'ravi2' AND uname = 'Ravi Menon'",
         true,
         taken,
         {registered, WriteCheck::kNotSavedText}},
    };
    return rows;
}

class TwoCopyRecordsE2E : public OtherCopyE2E {};

}  // namespace

TEST_P(TwoCopyRecordsE2E, TheCheckClaimsOnlyItsOwnWrite) {
    const RecordTwoCopyRow& row = recordTwoCopyRows()[size_t(std::get<0>(GetParam()))];
    const Write w = row.write();
    w.open(*this);
    if (HasFatalFailure()) return;
    ASSERT_EQ(count(row.all), 0);
    const std::string path = w.path.toStdString();
    const int sentBefore = requestsTo(path);
    switch (row.loss) {
        case Loss::Late: loseAnswer(w.path, QStringLiteral("late"), kLateMs); break;
        case Loss::CutBeforeServer: loseAnswer(w.path, QStringLiteral("cut_before")); break;
        // Taken two seconds after this copy gave up on it, long after the other copy's request.
        case Loss::LateRequest: loseAnswer(w.path, QStringLiteral("late_request"), int(kLimit.count()) + 2000); break;
        default: FAIL() << "no such loss in these rows";
    }
    const int noticesBefore = int(host()->history().size());
    const auto since = [&] { return said().mid(noticesBefore); };
    const auto shown = [&] { return since().join(QStringLiteral(" | ")).toStdString(); };
    // A checked write stored as it arrives stays unsettled until the stand-in has it, as in the
    // rows above.
    const bool untilArrived = storedOnArrival(row.loss) && !w.unknowable;
    if (untilArrived) WriteCheck::setUnsettledWindowForTesting(kUntilArrived);
    w.press(*this);
    // The other copy sends once this copy's write is stored (its answer held), or has reached the
    // server's door (held there, or cut before it).
    if (row.thisFirst)
        ASSERT_TRUE(testsupport::waitUntil([&] { return count(row.first) == 1; }, 120s)) << shown();
    else
        ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo(path) > sentBefore; }, 30s)) << shown();
    if (untilArrived) WriteCheck::setUnsettledWindowForTesting(unsettledWindow(row.loss));
    const app::RawJson answer = app::RawJson::parseObject(otherCopy(row.otherPath, row.other)).value_or(app::RawJson());
    EXPECT_EQ(app::SafeNet::statusOrSuccessFlag(answer), !row.thisFirst)
        << answer.value(u"message").text().toStdString();
    if (row.sentAgain) {
        // Nothing shows a registration: "could not find out", and the user sends it again, which
        // waits until the first can no longer land.
        ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kStillUnknownText); }, 30s))
            << shown();
        ASSERT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 30s)) << shown();
        w.press(*this);
        ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(WriteCheck::kWaitingText); }, 30s)) << shown();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return since().contains(row.outcome); }, 60s)) << shown();
    // One record, the one of the copy that reached the server first.
    EXPECT_EQ(count(row.all), 1);
    EXPECT_EQ(count(row.first), 1);
    for (const QString& text : row.never) EXPECT_FALSE(since().contains(text)) << text.toStdString() << ": " << shown();
    EXPECT_FALSE(since().contains(WriteCheck::kNoInternetText)) << shown();
    // The other copy's request, and this copy's send (and its send again).
    EXPECT_EQ(requestsTo(path), sentBefore + 1 + (row.sentAgain ? 2 : 1)) << shown();
    if (row.thisFirst && !row.sentAgain) {
        // Saved: the form starts afresh.
        EXPECT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 30s)) << shown();
    } else if (newClient) {
        // Nothing claimed: the form keeps what was typed and Save is free again.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !newClient->state()->saving(); }, 30s)) << shown();
        EXPECT_EQ(newClient->field(app::ClientField::Name)->text(), QStringLiteral("Ravi Kumar"));
        EXPECT_EQ(newClient->field(app::ClientField::WhatsApp)->text(), kNewNumber);
        EXPECT_TRUE(newClient->saveButton()->isEnabled());
    } else {
        EXPECT_TRUE(testsupport::waitUntil([&] { return w.shownDone(*this); }, 30s)) << shown();
    }
}

INSTANTIATE_TEST_SUITE_P(LostAnswer, TwoCopyRecordsE2E, ::testing::ValuesIn([] {
                             std::vector<std::tuple<int, Loss>> out;
                             for (int i = 0; i < int(recordTwoCopyRows().size()); ++i)
                                 out.emplace_back(i, recordTwoCopyRows()[size_t(i)].loss);
                             return out;
                         }()),
                         [](const ::testing::TestParamInfo<std::tuple<int, Loss>>& info) {
                             return std::string(recordTwoCopyRows()[size_t(std::get<0>(info.param))].name);
                         });

}  // namespace TEST_FILE_SCOPE
