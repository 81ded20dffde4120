// Every save, send and status button of the program while its request runs,
// against a scripted server holding the answer back: Return presses it, and a
// second Return while the answer is held finds it still focused and busy, on
// the same screen with nothing opened, nothing sent again and what was typed
// kept; the answer, once released, shows its outcome. And after "It was not
// saved" the focus is on the action and Return sends again.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "delivered_answers.h"
#include "dashboard_fixture.h"
#include "layout_check.h"
#include "manage_clients/client_table_screen.h"
#include "manage_clients/client_table_state.h"
#include "manage_clients/edit_client_state.h"
#include "manage_clients/new_client_screen.h"
#include "payments/bill_payment_form.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/bill_payment_tab.h"
#include "payments/client_payment_tab.h"
#include "payments/daily_expense_tab.h"
#include "payments/delivery_check.h"
#include "payments/no_bill_payment_screen.h"
#include "settings/cloth_rate_screen.h"
#include "settings/password_screen.h"
#include "settings/settings_form_frame.h"
#include "settings/settings_request.h"
#include "settings/shop_timing_screen.h"
#include "shell/routes.h"
#include "shell/write_check.h"
#include "signin/registration_form_state.h"
#include "signin/user_registration_form.h"
#include "support/support_requests.h"
#include "tracking/billing_detail_screen.h"
#include "tracking/booking_detail_screen.h"
#include "ui/area_frame.h"
#include "ui/busy_action.h"
#include "ui/cloth_picker.h"
#include "ui/modal_overlay.h"
#include "ui/selector_sheet.h"
#include "utils/platform_file_saver.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using testsupport::Answer;
using testsupport::ScriptedServer;
namespace api = app::settings_api;

namespace {

const app::UserContext kOwner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                              QStringLiteral("Owner")};
// The number has three parts split by slashes. The scripted payment lookup answers with the same
// number, so a bill opened by serial 7 (0007) and the bill screens made from this constant stand
// for one bill.
const QString kBillNo = QStringLiteral("BR01/2025-26/0007");

// Splices `status` into the JSON unescaped, so it must be plain text without quotes or
// backslashes. "In Process" serves as the ordinary load and "Pending" as the reload that brings up
// the Accept button.
QByteArray bookingAnswer(const QByteArray& status) {
    return R"({"status":"success","booking":{"booking_no":"BK-17","status":")" + status +
           R"(","billing_required":"no","pickup_date":"2025-04-03","pickup_time":"10:30:00","created_at":"2025-04-01 09:00:00"},
 "items":[{"service_type":"Dry-Clean","quantity":"5.0","deliv_qty":"2","booking_id":"41"}],
 "client":{"c_name":"Asha Rao","c_mobileno1":"+91 98765-43210","c_houseNo":"12","c_city":"Pune"},"billing":{}})";
}

// The total is 5.0 pieces with 3 delivered, so 2 are still pending; the delivered pieces row
// depends on that difference when it reloads this answer with the status "Delivered". The status
// goes in unescaped and must be plain text.
QByteArray billDetailAnswer(const QByteArray& status) {
    return R"({"success":true,"work_status":")" + status +
           R"(","user_shopNm":"Sparkle Laundry","client_name":"Asha Rao",
 "c_houseNo":"12","c_city":"Pune","c_mobileno1":"9876543210","tot_qty":"5.0","deliv_qty":"3","bill_date":"2025-01-10",
 "bill_time":"10:30:00","deliv_date":"2025-01-20","bill_amt":"400","tot_gst_rate":"12.5","tot_gst_amt":"50",
 "grand_amt":"1450.5","data":[{"cloth_name":"Shirt","work_type":"Normal DC","qty":2,"rate":"50.00","amount":"100.00"}]})";
}

// Fixture shared by the four tests. It shortens the screens' timers, scripts the server's loads
// and offers two groups of helpers: those that act as a user on widgets found in the window, and
// those that take a snapshot of what is on screen. A test compares two snapshots to prove that a
// Return changed nothing.
class BusyFocus : public dashtest::DashboardFixture {
protected:
    // The delay setters are static, so they apply to screens made afterwards as well. They are
    // called here, before a test pushes its first screen, so that the waits below do not have to
    // sit through fade-ins and hint timers.
    void SetUp() override {
        DashboardFixture::SetUp();
        app::SettingsFormFrame::setVisibleDelayForTesting(0);
        app::ClothRateScreen::setDelaysForTesting(0, 0);
        app::PasswordScreen::setVisibleDelayForTesting(0);
        app::ShopTimingScreen::setButtonDelayForTesting(0);
        app::NewClientScreenState::setHintDelayForTesting(0);
        app::EditClientScreenState::setHintDelayForTesting(0);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        app::BillPaymentTabState::setReadyDelayForTesting(0);
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        app::ClientPaymentTab::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setReadyDelayForTesting(0);
        app::DailyExpenseTab::setFocusDelayForTesting(0);
        app::NoBillPaymentScreen::setSelectDelayForTesting(0);
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        // A write whose answer is unusable is followed by checking reads, and the tests below run
        // through several of them. At 20 ms apart they finish quickly, against the 1500 ms that
        // TearDown sets.
        app::WriteCheck::setSpacingForTesting(20ms);
    }
    // Static values outlive the fixture object. Giving these screens their longer delays again
    // keeps the zeros of SetUp from reaching later tests in the same process. The base class is
    // torn down first, so the change comes after its own cleanup.
    void TearDown() override {
        DashboardFixture::TearDown();
        app::SettingsFormFrame::setVisibleDelayForTesting(300);
        app::ClothRateScreen::setDelaysForTesting(300, 100);
        app::DailyExpenseTab::setReadyDelayForTesting(250);
        app::DailyExpenseTab::setFocusDelayForTesting(80);
        app::WriteCheck::setSpacingForTesting(1500ms);
    }

    // Every load of the screens below, answered at once.
    void scriptLoads() {
        // These are standing answers, given each time the path is asked, so a screen may load
        // twice without running dry. A test that needs something else for a path calls `on` again
        // afterwards, which replaces the answer, or uses `queue` for a one-time answer that is
        // used up first.
        server.on(
            api::kGetDeliveryDays.path,
            Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":1,"other":4},"message":"ok"})"));
        server.on(api::kGetGst.path, Answer::json(R"({"status":"success","user_data":{"user_shopNm":"Sparkle",
 "user_gst_no":"27ABCDE1234F1Z5","user_s_gst_rate":2.5,"user_c_gst_rate":"9","user_gst_status":"Applicable"}})"));
        server.on(api::kFetchBusinessProfile.path, Answer::json(R"({"status":"success","shop_details":{
 "user_shopNm":"Sparkle","user_mbno2":9800000011,"user_state":"Maharashtra","user_city":"Pune","user_area":"Kothrud",
 "user_pin_code":"411038","user_shop_logo_url":""}})"));
        server.on(api::kFetchPersonalProfile.path, Answer::json(R"({"status":"success","user_details":{"user_id":1001,
 "user_name":"Ravi Kumar","user_loginNm":"owner","user_mbno1":"9876543210","user_country_code":"+91","user_email":"r@x.in",
 "user_gender":"Male","user_photo_url":""}})"));
        server.on(api::kAllClothRates.path, Answer::json(R"({"status":"success","bills":[
  {"sno":1,"c_name":"Blanket","wash_rate":"100","dc_rate":"300","press_rate":"40","other_rate":"100"}]})"));
        server.on(api::kClothList.path,
                  Answer::json(R"({"status":"success","data":[{"cloth_name":"Blanket"},{"cloth_name":"Shirt"}]})"));
        // The settings' and the bill's cloth list and rate are the same two paths.
        server.on(api::kClothRate.path,
                  Answer::json(R"({"status":"success","bills":[{"cloth_name":"Blanket","wash_rate":"100",
 "dc_rate":"300","press_rate":"40","other_rate":"100","job_rate":"80"}]})"));
        server.on(api::kGetShopTiming.path, Answer::json(R"({"status":"success","data":{"open_time":"09:30:00",
 "close_time":"19:00","lunch_start":"13:00","lunch_end":"14:00","working_days":"Mon, Tue, Wed, Thu, Fri, Sat"}})"));
        server.on(api::kGetHolidays.path, Answer::json(R"({"status":"success","data":[]})"));
        server.on(api::kGetTempClosures.path, Answer::json(R"({"status":"success","data":[]})"));
        server.on(api::kEmployeeAccessList.path, Answer::json(R"({"status":"success","employees":[
  {"user_id":"1002","user_name":"Ravi","user_loginNm":"staff","user_mbNo1":"9800000002","user_email":"",
   "user_status":"Active","user_photo":"NO_IMAGE.PNG","can_manage_clients":1,"can_billing":"1","can_search":1,
   "can_payments":"1","can_reports":1}]})"));
        server.on(api::kBroadcastList.path, Answer::json(R"({"status":"success","data":[]})"));
        server.on(app::support::kUserDetailPath,
                  Answer::json(R"({"status":"success","user_details":{"user_name":"Ravi"}})"));
        server.on(app::support::kListTicketsPath, Answer::json(R"({"status":"success","tickets":[
  {"ticket_id":7,"ticket_no":"TK-0007","subject":"Printer jam","message":"Details","status":"New","priority":"High","created_at":"2025-04-03 10:15:00"}]})"));
        server.on(app::support::kDetailTicketPath, Answer::json(R"({"status":"success","ticket":{"ticket_id":7,
 "ticket_no":"TK-0007","subject":"Printer jam","message":"Details","status":"New","priority":"High","created_at":"2025-04-03 10:15:00"},"notes":[]})"));
        server.on(app::NewClientScreenState::kCheckPath, Answer::json(R"({"message":null})"));
        server.on(app::EditClientScreenState::kFetchPath,
                  Answer::json(R"({"status":"success","client_data":{"c_code":"7",
 "c_name":"Meera Iyer","c_mobileno1":"9876543210","c_gender":"female","c_country_code":"+91","c_state":"Kerala","c_city":"Kochi"}})"));
        server.on(app::BillKinds::kDeliveryDaysPath,
                  Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":"1","other":4}})"));
        server.on(app::BillKinds::kClientLookupPath,
                  Answer::json(R"({"status":"success","data":[{"c_name":"Asha Rao","mobile":"9876543210"}]})"));
        for (app::BillKind k : app::BillKinds::all()) {
            const auto& info = app::BillKinds::of(k);
            // The row's key is built from the kind's prefix: a prefix P and default type T give
            // {"P_type":"T"}. Both values go into one `arg` call, which fills the two placeholders
            // in a single pass, so a "%" sequence inside the first value is not taken for a
            // placeholder.
            server.on(info.workTypesPath,
                      Answer::json(QStringLiteral(R"({"status":"success","data":[{"%1_type":"%2"}]})")
                                       .arg(info.workTypePrefix, info.defaultWorkType)
                                       .toUtf8()));
        }
        // The amounts fit together: 423.73 + 76.27 = 500, and 500 + 100 pending - 200 advance =
        // 400. That 400 is what the tests type as the current payment, so a change to a figure
        // here has to be carried over to them.
        server.on(app::BillPaymentTabState::kLookupPath,
                  Answer::json(R"({"success":true,"bill_id":41,"bill_no":"BR01/2025-26/0007",
 "fy_year":"2025-26","bill_date":"2025-04-03","deliv_date":"3/4/25","client_name":"Asha Rao","work_status":"Workdone","tot_qty":"12",
 "bill_amt":"423.73","gst_amt":"76.27","grand_amt":"500","pend_amt":"100","adv_amt":"200"})"));
        // 1500 is pending, and the matching table row pays 1000 of it, so the write tested there
        // is a part payment.
        server.on(
            app::ClientPaymentSpec::pendingDues().lookupPath,
            Answer::json(
                R"({"success":true,"data":{"c_code":7,"pendDate":"2025-01-15","client_name":"Arjun Mehta","pendamt":1500}})"));
        server.on(app::DailyExpenseTabState::kNamesPath,
                  Answer::json(R"({"status":"success","data":[{"exp_name":"Tea"},{"exp_name":"Transport"}]})"));
        server.on(app::DailyExpenseTabState::kDayPath, Answer::json(R"({"status":"success","dailyexp":[]})"));
        // Quantity 4 and payable 1200 repeat the arguments the no-bill row passes to
        // makeNoBillPayment, and the same row types 1200 as the payment. Keep the three in step.
        server.on(app::NoBillPaymentScreenState::kLoadPath, Answer::json(R"({"success":true,"booking_no":"BK-17",
 "pickup_date":"2025-01-11","status":"Workdone","quantity":"4","payable_amt":"1200","pend_amt":"0","adv_amt":"0"})"));
        // Both detail screens first load as "In Process", the state in which the Workdone and Void
        // rows press their chips. Rows that need another status replace this answer in their fill
        // and reload.
        server.on(app::BillingDetailScreenState::kLoadPath, Answer::json(billDetailAnswer("In Process")));
        server.on(app::BookingDetailScreenState::kLoadPath, Answer::json(bookingAnswer("In Process")));
        server.on(app::UserRegistrationFormState::kCheckPath, Answer::json(R"({"success":true,"exists":false})"));
    }

    // The shown widget of that name anywhere in the window (overlays too); the last made when several.
    template <typename W = QWidget>
    W* shown(const QString& name) const {
        // Several tabs have a control with the same name, "SaveButton" for one, so the visibility
        // test is what picks the one on the current tab. The loop has no break, which makes the
        // last visible match win. The result is null when nothing matches.
        W* found = nullptr;
        for (W* w : frame->findChildren<W*>(name))
            if (w->isVisible()) found = w;
        return found;
    }
    template <typename W = QWidget>
    W* waitShown(const QString& name) const {
        // The search is run afresh at each poll, because the widget may not exist yet when the
        // wait starts. A timeout is not reported here: the result is then null, and the caller has
        // to check it or pass it to a helper that does.
        W* found = nullptr;
        testsupport::waitUntil([&] { return (found = shown<W>(name)) != nullptr; });
        return found;
    }
    // Types as a user does: focus, select all, the keys.
    static void type(QWidget* field, const QString& text) {
        // An ASSERT leaves just the function it stands in, so a missing field is recorded here
        // while the caller goes on. The table's loop looks for such failures after its fill step.
        ASSERT_NE(field, nullptr);
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) plain->selectAll();
            // Backspace removes the selected text, so the new text replaces a loaded value instead
            // of being added to it: "Sparkle" becomes "Sparkle Dry" and not "SparkleSparkle Dry".
            // In a widget that is neither of the two classes above nothing is selected, and
            // Backspace takes away one character at most.
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        });
    }
    void typeInto(const QString& name, const QString& text) { type(waitShown(name), text); }
    // Presses Return on the control, as a user's key arrives.
    static void enter(QWidget* w) {
        ASSERT_NE(w, nullptr);
        // The focus is set in a step of its own, ahead of the key, so that the control already has
        // it when Return arrives. Later checks ask whether the focus stayed, which means something
        // only if it was there to begin with.
        testsupport::inLoop([w] { w->setFocus(Qt::TabFocusReason); });
        testsupport::keyClick(w, Qt::Key_Return);
    }
    // Picks `value` in the open selector sheet by keyboard.
    void pick(const QString& value) {
        // Works on the open sheet from start to end: it waits for the sheet to be visible, finds
        // the tile whose object name equals `value`, presses Return on it and waits for the sheet
        // to go. Whoever calls this must have opened the sheet first.
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
        auto* tile = sheet->findChild<QPushButton*>(value);
        ASSERT_NE(tile, nullptr) << value.toStdString();
        testsupport::keyClick(tile, Qt::Key_Return);
        // Waits until the sheet is out of the widget tree, not merely hidden. A leftover sheet
        // would be found by the next pick, and could also take the focus from the field that is
        // typed into next.
        ASSERT_TRUE(testsupport::waitUntil([&] { return frame->findChild<app::SelectorSheet*>() == nullptr; }));
        // The window is made active again once the sheet is gone, since Qt gives keyboard focus to
        // widgets of the active window and the steps that follow depend on it.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    template <typename T>
    T* page() const {
        // Finds a screen by its class instead of its name and waits until it is visible, so hidden
        // pages of the same class are passed over. On a timeout the result is null; callers assert
        // on it before use.
        T* found = nullptr;
        testsupport::waitUntil([&] {
            for (T* t : frame->findChildren<T*>())
                if (t->isVisible()) found = t;
            return found != nullptr;
        });
        return found;
    }

    // What the user sees of where they are: the top screen of every navigator (the contact
    // area has its own), the open overlays and dialogs, the current tab of every hub.
    QList<QObject*> whereabouts() const {
        // The result is a list of object addresses that is compared and not dereferenced. Two
        // equal lists mean the same screens, overlays and dialogs in the same order; a pushed
        // screen, a step back or an opened dialog changes the list.
        QList<QObject*> out;
        for (app::Navigator* n : frame->findChildren<app::Navigator*>()) out << n->top();
        // A closed overlay can still be in the widget tree for a while, so it is left out.
        // Counting it would make the snapshot change when it is finally deleted, with nothing
        // having happened for the user.
        for (app::ModalOverlay* o : frame->findChildren<app::ModalOverlay*>())
            if (!o->isClosed() && o->isVisible()) out << o;
        // Dialogs are windows of their own and need not be children of the frame, so they are
        // looked up through the application.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible()) out << w;
        return out;
    }
    QStringList tabs() const {
        QStringList out;
        // Takes the label of the current tab, not its index, which makes a failed comparison
        // readable. `value` gives an empty string for an index outside the list, where `at` would
        // stop the program.
        for (app::AreaFrame* a : frame->findChildren<app::AreaFrame*>())
            if (a->isVisible()) out << a->tabLabels().value(a->currentTab());
        return out;
    }
    // Every text field's text in the window.
    QStringList typed() const {
        // Each entry is name and text, such as "ClientNameField=Blue River", so the comparison
        // notices an edited field as well as a field that has appeared or gone.
        QStringList out;
        for (QLineEdit* e : frame->findChildren<QLineEdit*>())
            if (e->isVisible()) out << e->objectName() + QStringLiteral("=") + e->text();
        for (QPlainTextEdit* e : frame->findChildren<QPlainTextEdit*>())
            if (e->isVisible()) out << e->objectName() + QStringLiteral("=") + e->toPlainText();
        return out;
    }
    // Every notice of the window's notice areas (the contact area has its own).
    QStringList notices() const {
        // Reads the hosts' histories instead of the notices on display, so the tests can count:
        // the size taken before an action, compared with the size after it, tells whether
        // something was announced.
        QStringList out;
        for (app::NoticeHost* h : frame->findChildren<app::NoticeHost*>())
            for (const app::Notice& n : h->history()) out << n.message;
        return out;
    }
    // Return as a user presses it: to the focused control, else to the window.
    void pressReturn() {
        // The focus is asked for at the moment of the press. If a first Return moved it, the
        // second goes to whatever holds it now, just as a real key would, and that is how a
        // wrongly moved focus shows up as a changed screen.
        QWidget* to = QApplication::focusWidget();
        testsupport::keyClick(to ? to : frame.get(), Qt::Key_Return);
    }
};

// One busy action: where it is, what it needs, what it sends and what shows after.
struct Action {
    // Used as the trace text of the loop, so that a failure names the row it came from.
    const char* name;
    // Makes the screen when the row's turn comes, not when the table is built, because the window
    // it is pushed into is created afresh for each row.
    std::function<QWidget*()> open;
    // Empty for a screen that is not in a hub; the loop then skips the choice of a tab.
    QString tab;  // the hub's tab it is on
    // The path of the write. The loop holds its answer back and counts the requests to it, so it
    // has to be the request that the pressed control sends.
    QString write;
    QByteArray answer;
    // Types and picks what the action needs, up to the step before the press.
    std::function<void()> fill;
    QString press;    // the control the first Return goes to
    QString holds;    // the control that keeps the focus while the write runs ("" : the pressed one)
    QString outcome;  // a notice the answer brings ("" : `done` says)
    // Checked in addition to `outcome` when both are set. With neither, the loop accepts a new
    // notice of whatever text as the outcome.
    std::function<bool()> done = {};
};

}  // namespace

// The table: for each action, Return sends, a second Return while the answer
// is held does nothing, and the answer shows its outcome.
TEST_F(BusyFocus, ASecondReturnWhileTheWriteRunsStaysOnTheBusyAction) {
    const auto settingsTab = [] { return app::makeSettings(kOwner); };
    const auto clientsTab = [] { return app::makeManageClients(kOwner); };
    const auto paymentsTab = [] { return app::makePayments(kOwner); };
    const auto contactTab = [] { return app::makeContactUs(kOwner); };
    const auto billDetail = [] {
        return app::makeBillDetail(kOwner, kBillNo, QStringLiteral("Dry Clean"), QStringLiteral("In Process"),
                                   QStringLiteral("Asha Rao"), QStringLiteral("9876543210"), QStringLiteral("Pune"));
    };
    const auto bookingDetail = [] { return app::makeBookingDetail(kOwner, QStringLiteral("BK-17")); };
    const auto nothing = [] {};
    // The fills find their widgets when they run, through `this`, and keep no widget from the time
    // the table is built. That matters because the loop destroys the window at the end of a row
    // and opens another for the next.
    const QList<Action> actions{
        {"delivery days save",
         settingsTab,
         QStringLiteral("Delivery Days"),
         api::kUpdateDeliveryDays.path,
         R"({"success":true,"message":"Delivery days saved"})",
         [this] { typeInto(QStringLiteral("Washing Days"), QStringLiteral("5")); },
         QStringLiteral("SaveButton"),
         {},
         QStringLiteral("Delivery days saved")},
        {"GST save",
         settingsTab,
         QStringLiteral("GST"),
         api::kUpdateGst.path,
         R"({"status":"success"})",
         [this] { typeInto(QStringLiteral("Company Name"), QStringLiteral("Sparkle Dry")); },
         QStringLiteral("SaveButton"),
         {},
         QStringLiteral("GST details updated successfully!")},
        {"business profile save",
         settingsTab,
         QStringLiteral("Business"),
         api::kUpdateBusinessProfile.path,
         R"({"status":"success"})",
         [this] { typeInto(QStringLiteral("Shop Name"), QStringLiteral("Sparkle Two")); },
         QStringLiteral("SaveButton"),
         {},
         QStringLiteral("Business profile updated!")},
        {"personal profile save",
         settingsTab,
         QStringLiteral("Personal"),
         api::kUpdatePersonalProfile.path,
         R"({"status":"success"})",
         [this] {
             typeInto(QStringLiteral("Full Name"), QStringLiteral("Ravi Kumar Rao"));
             typeInto(QStringLiteral("Country Code"), QStringLiteral("+91"));
         },
         QStringLiteral("SaveButton"),
         {},
         QStringLiteral("Personal profile updated!")},
        {"password change",
         settingsTab,
         QStringLiteral("Password"),
         api::kResetPassword.path,
         R"({"status":"success","message":"Password changed"})",
         [this] {
             // Both fields get the same text, so the form has a matching pair to send. The row
             // names no outcome text, so a new notice is enough.
             typeInto(QStringLiteral("NewPassword"), QStringLiteral("secret123"));
             typeInto(QStringLiteral("RepeatPassword"), QStringLiteral("secret123"));
         },
         QStringLiteral("ChangePasswordButton"),
         {},
         {}},
        {"cloth rate save",
         settingsTab,
         QStringLiteral("Clothes Rates"),
         api::kUpdateClothRate.path,
         R"({"status":"success","message":"Rate saved"})",
         [this] {
             auto* screen = page<app::ClothRateScreen>();
             ASSERT_NE(screen, nullptr);
             // The cloth button becomes usable some time after the screen is shown, so the row
             // waits before pressing it. A Return on a disabled button would be lost, and the
             // picker would not open.
             ASSERT_TRUE(testsupport::waitUntil([&] { return screen->clothButton()->isEnabled(); }));
             enter(screen->clothButton());
             app::ClothPicker* picker = nullptr;
             ASSERT_TRUE(testsupport::waitUntil([&] {
                 // The cast gives null for an overlay of another class as well as for no overlay,
                 // so the wait ends only when the cloth picker itself is open in this screen.
                 return (picker = qobject_cast<app::ClothPicker*>(app::ModalOverlay::openIn(screen))) != nullptr;
             }));
             testsupport::inLoop([&] { QTest::keyClicks(picker->searchField(), QStringLiteral("Blanket")); });
             testsupport::keyClick(picker->searchField(), Qt::Key_Return);
             // Rates appear after the cloth is chosen and its request is answered. The row waits
             // for a loaded rate before it types 120, because rates that arrived after the typing
             // could overwrite it.
             ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->rateField(3)->text().isEmpty(); }));
             type(screen->rateField(0), QStringLiteral("120"));
         },
         QStringLiteral("SaveRateButton"),
         {},
         {}},
        {"shop timing update",
         settingsTab,
         QStringLiteral("Shop Timing"),
         api::kUpdateShopTiming.path,
         R"({"status":"success","message":"Timing updated"})",
         nothing,
         QStringLiteral("ShopTimingButton"),
         {},
         QStringLiteral("Timing updated")},
        {"employee access save",
         settingsTab,
         QStringLiteral("Employees"),
         api::kEmployeeAccessUpdate.path,
         R"({"status":"success","message":"Access saved"})",
         [this] {
             // The single scripted employee starts folded up, and the save button is reached by
             // unfolding the entry. The template argument narrows the search to buttons, so
             // another kind of widget with that name is not pressed.
             enter(waitShown<QAbstractButton>(QStringLiteral("Expand")));
             ASSERT_NE(waitShown(QStringLiteral("SaveChanges")), nullptr);
         },
         QStringLiteral("SaveChanges"),
         {},
         QStringLiteral("Access saved")},
        {"new client save",
         clientsTab,
         QStringLiteral("New Client"),
         app::NewClientScreenState::kSavePath,
         R"({"status":"success","message":"Client saved"})",
         [this] {
             typeInto(QStringLiteral("ClientNameField"), QStringLiteral("Blue River"));
             typeInto(QStringLiteral("WhatsAppField"), QStringLiteral("9811122233"));
         },
         QStringLiteral("SaveButton"),
         {},
         {}},
        {"edit client update",
         clientsTab,
         QStringLiteral("Edit Client"),
         app::EditClientScreenState::kUpdatePath,
         R"({"status":"success","message":"Client updated"})",
         [this] {
             typeInto(QStringLiteral("SearchField"), QStringLiteral("9876543210"));
             testsupport::keyClick(shown(QStringLiteral("SearchField")), Qt::Key_Return);
             // Return in the search field starts the fetch. A visible name field is not enough,
             // since it may be shown before it is filled; waiting for text in it keeps the loaded
             // "Meera Iyer" from arriving on top of the edited name.
             ASSERT_TRUE(testsupport::waitUntil([&] {
                 return shown<QLineEdit>(QStringLiteral("ClientNameField")) &&
                        !shown<QLineEdit>(QStringLiteral("ClientNameField"))->text().isEmpty();
             }));
             typeInto(QStringLiteral("ClientNameField"), QStringLiteral("Meera Iyer Rao"));
         },
         QStringLiteral("UpdateKeyHandler"),
         {},
         {}},
        {"daily expense save",
         paymentsTab,
         QStringLiteral("Daily Expenses"),
         app::DailyExpenseTabState::kSavePath,
         R"({"status":"success"})",
         [this] {
             auto* tab = page<app::DailyExpenseTab>();
             ASSERT_NE(tab, nullptr);
             // The expense names have to be loaded first, because the next step sets the choice
             // directly on the state instead of going through a list. "Transport" is one of the
             // two names scripted for this screen.
             ASSERT_TRUE(
                 testsupport::waitUntil([&] { return !tab->state()->loading && !tab->state()->names.isEmpty(); }));
             testsupport::inLoop([&] { tab->state()->selected = QStringLiteral("Transport"); });
             type(tab->amountField(), QStringLiteral("45"));
         },
         QStringLiteral("ExpenseSave"),
         {},
         QStringLiteral("Expense Saved Successfully!")},
        {"pending dues paid",
         paymentsTab,
         QStringLiteral("Pay Pending"),
         app::ClientPaymentSpec::pendingDues().payPath,
         R"({"success":true})",
         [this] {
             auto* tab = page<app::ClientPaymentTab>();
             ASSERT_NE(tab, nullptr);
             type(tab->numberField(), QStringLiteral("9123456780"));
             testsupport::keyClick(tab->numberField(), Qt::Key_Return);
             // The payment fields are filled after the lookup has finished, because they belong to
             // the client it finds. Checking both flags rules out a moment where older data is
             // loaded while a request is still running.
             ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded && !tab->state()->loading; }));
             type(tab->paidField(), QStringLiteral("1000"));
             enter(tab->modeTile());
             pick(QStringLiteral("Cash"));
         },
         QStringLiteral("ClientPaidButton"),
         {},
         QStringLiteral("Pending Amount Paid Successfully!")},
        {"bill delivered",
         paymentsTab,
         QStringLiteral("Bill Payment"),
         app::BillPaymentTabState::kDeliverPath,
         R"({"success":true})",
         [this] {
             auto* tab = page<app::BillPaymentTab>();
             ASSERT_NE(tab, nullptr);
             // The order follows the form: kind, serial, Return to look the bill up, then the
             // payment. The lookup must be over before the amount and mode are entered, as they
             // are part of the form for the loaded bill.
             ASSERT_TRUE(testsupport::waitUntil([&] { return tab->loadButton()->isVisible(); }));
             enter(tab->typeButton());
             pick(QStringLiteral("Dry Clean"));
             type(tab->serialField(), QStringLiteral("7"));
             testsupport::keyClick(tab->serialField(), Qt::Key_Return);
             ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded() && !tab->state()->loading; }));
             type(tab->form()->field(app::BillPaymentForm::Field::CurrentPaid), QStringLiteral("400"));
             enter(tab->form()->modeButton());
             pick(QStringLiteral("Cash"));
         },
         QStringLiteral("PaymentDeliver"),
         {},
         QStringLiteral("Bill Delivered Successfully!")},
        {"no-bill delivered",
         [] {
             return app::makeNoBillPayment(QStringLiteral("BK-17"), QStringLiteral("1001"), QStringLiteral("BR01"),
                                           QStringLiteral("Premium"), 4, 1200);
         },
         {},
         app::NoBillPaymentScreenState::kDeliverPath,
         R"({"status":true})",
         [this] {
             auto* s = page<app::NoBillPaymentScreen>();
             ASSERT_NE(s, nullptr);
             ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->loaded() && !s->state()->loading; }));
             type(s->amountField(app::NoBillPaymentScreen::Amount::CurrentPaid), QStringLiteral("1200"));
             enter(s->modeButton());
             pick(QStringLiteral("Cash"));
         },
         QStringLiteral("NoBillDeliver"),
         {},
         QStringLiteral("Delivered updated successfully")},
        {"bill Workdone chip",
         billDetail,
         {},
         app::BillingDetailScreenState::kWorkdonePath,
         R"({"success":true})",
         nothing,
         QStringLiteral("StepWorkdone"),
         {},
         QStringLiteral("Bill WORKDONE")},
        {"bill Confirm Void",
         billDetail,
         {},
         app::BillingDetailScreenState::kVoidPath,
         R"({"success":true})",
         [this] {
             // Goes through the whole chain, from chip to reason to submit to question, and stops
             // before the final Yes, which the loop presses. This row alone sets `holds`: while
             // the write runs the focus is expected back on the chip that began it, not on the
             // button that was pressed.
             enter(waitShown(QStringLiteral("StepVoid")));
             type(waitShown(QStringLiteral("VoidReason")), QStringLiteral("torn collar"));
             enter(shown(QStringLiteral("VoidSubmit")));
             ASSERT_NE(waitShown(QStringLiteral("ConfirmVoidYes")), nullptr);
         },
         QStringLiteral("ConfirmVoidYes"),
         QStringLiteral("StepVoid"),
         QStringLiteral("Bill VOID")},
        {"booking Workdone chip",
         bookingDetail,
         {},
         app::BookingDetailScreenState::kStatusPath,
         R"({"status":"success","new_status":"Workdone"})",
         nothing,
         QStringLiteral("StepWorkdone"),
         {},
         {}},
        {"suggestion send",
         contactTab,
         QStringLiteral("Suggestion"),
         app::support::kSuggestionPath,
         R"({"status":"success","message":"Thank you"})",
         [this] {
             typeInto(QStringLiteral("SuggestionSubject"), QStringLiteral("Printing"));
             typeInto(QStringLiteral("SuggestionText"), QStringLiteral("Please add A5 receipts"));
         },
         QStringLiteral("SuggestionSend"),
         {},
         {}},
        {"ticket create",
         contactTab,
         QStringLiteral("Tickets"),
         app::support::kCreateTicketPath,
         R"({"status":"success","message":"Ticket created"})",
         [this] {
             enter(waitShown<QAbstractButton>(QStringLiteral("TicketsCreate")));
             typeInto(QStringLiteral("TicketSubject"), QStringLiteral("Printer jam"));
             typeInto(QStringLiteral("TicketMessage"), QStringLiteral("The receipt printer stops"));
         },
         QStringLiteral("TicketSubmit"),
         {},
         QStringLiteral("Ticket created")},
        {"ticket reply",
         contactTab,
         QStringLiteral("Tickets"),
         app::support::kAddNotePath,
         R"({"status":"success","message":"Reply sent"})",
         [this] {
             auto* list = waitShown<QListView>(QStringLiteral("TicketsList"));
             ASSERT_NE(list, nullptr);
             // The view can be visible before its tickets have arrived. Without this wait index(0,
             // 0) would be invalid and its rectangle empty, so the click would hit no ticket.
             ASSERT_TRUE(testsupport::waitUntil([&] { return list->model()->rowCount() > 0; }));
             // The click goes to the viewport because an item view takes its mouse events there,
             // and visualRect gives its rectangle in the viewport's coordinates.
             testsupport::mouseClick(list->viewport(), Qt::LeftButton, {},
                                     list->visualRect(list->model()->index(0, 0)).center());
             typeInto(QStringLiteral("TicketReply"), QStringLiteral("Still jammed"));
         },
         QStringLiteral("TicketReplySend"),
         {},
         QStringLiteral("Reply sent")},
        {"ticket close",
         contactTab,
         QStringLiteral("Tickets"),
         app::support::kCloseTicketPath,
         R"({"status":"success","message":"Ticket closed"})",
         [this] {
             auto* list = waitShown<QListView>(QStringLiteral("TicketsList"));
             ASSERT_NE(list, nullptr);
             // Opens the ticket by the same steps as the reply row. Nothing is typed here, so the
             // row is ready as soon as the close action is visible.
             ASSERT_TRUE(testsupport::waitUntil([&] { return list->model()->rowCount() > 0; }));
             testsupport::mouseClick(list->viewport(), Qt::LeftButton, {},
                                     list->visualRect(list->model()->index(0, 0)).center());
             ASSERT_NE(waitShown(QStringLiteral("TicketCloseAction")), nullptr);
         },
         QStringLiteral("TicketCloseAction"),
         {},
         QStringLiteral("Ticket closed")},
        {"broadcast save",
         settingsTab,
         QStringLiteral("Broadcast"),
         api::kBroadcastSave.path,
         R"({"status":"success","message":"Broadcast saved"})",
         [this] { typeInto(QStringLiteral("Message"), QStringLiteral("Open all day")); },
         QStringLiteral("BroadcastSave"),
         {},
         QStringLiteral("Broadcast saved")},
        {"booking Accept",
         bookingDetail,
         {},
         app::BookingDetailScreenState::kStatusPath,
         R"({"status":"success","new_status":"Approved"})",
         [this] {
             // A pending booking, read again with F5.
             server.on(app::BookingDetailScreenState::kLoadPath, Answer::json(bookingAnswer("Pending")));
             // The screen has already loaded as "In Process" when the fill runs, so changing the
             // scripted answer has no effect until something reads it again. F5 does that, and the
             // Accept button appearing shows that the new status has arrived.
             testsupport::keyClick(nav()->top(), Qt::Key_F5);
             ASSERT_NE(waitShown(QStringLiteral("BookingAccept")), nullptr);
         },
         QStringLiteral("BookingAccept"),
         {},
         {}},
        {"delivered pieces update",
         [] {
             return app::makeBillDetail(kOwner, kBillNo, QStringLiteral("Dry Clean"), QStringLiteral("Delivered"),
                                        QStringLiteral("Asha Rao"), QStringLiteral("9876543210"),
                                        QStringLiteral("Pune"));
         },
         {},
         app::BillingDetailScreenState::kDeliveredQtyPath,
         R"({"success":true,"message":"Pieces updated"})",
         [this] {
             // A delivered bill with pieces pending, read again with F5.
             server.on(app::BillingDetailScreenState::kLoadPath, Answer::json(billDetailAnswer("Delivered")));
             // The screen is opened as "Delivered", but its first load answered "In Process", so
             // the reload is what brings the scripted delivered state. With 3 of 5 pieces
             // delivered there is something left to update, and the update button can be opened.
             testsupport::keyClick(nav()->top(), Qt::Key_F5);
             enter(waitShown(QStringLiteral("UpdateDeliveredQty")));
             ASSERT_NE(waitShown(QStringLiteral("QtyField")), nullptr);
         },
         QStringLiteral("QtyUpdate"),
         {},
         {}},
        {"bill entry Start Billing",
         [] { return app::makeBillEntry(kOwner, QStringLiteral("Dry Clean"), std::nullopt, std::nullopt); },
         {},
         app::BillKinds::of(app::BillKind::DryClean).createBillPath(),
         R"({"status":"Success","bill_no":5,"bill_id":77})",
         [this] {
             auto* s = page<app::BillEntryScreen>();
             ASSERT_NE(s, nullptr);
             ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->showContent; }));
             type(s->mobileField(), QStringLiteral("9876543210"));
             // The scripted client lookup knows this mobile number as Asha Rao, so the name may
             // already be filled in or locked. It is typed only when it is empty and editable,
             // which makes the row work whichever way the lookup turns out.
             if (s->nameField()->text().isEmpty() && !s->nameField()->isReadOnly())
                 type(s->nameField(), QStringLiteral("Ravi Kumar"));
             // The start button depends on the state accepting the entries, which can take a
             // moment after the last key. This row has no notice to look for; its `done` waits for
             // the bill items screen to be on top.
             ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->startBillingEnabled(); }));
         },
         QStringLiteral("StartBillingButton"),
         {},
         {},
         [this] { return qobject_cast<app::BillItemsScreen*>(nav()->top()) != nullptr; }},
        {"bill items Add",
         [] {
             // The id and bill number are passed in directly, so the items screen can be tested
             // without first creating a bill. The id 77 is also the one the Start Billing row's
             // answer gives.
             const app::BillRoute r{QStringLiteral("1001"),
                                    QStringLiteral("BR01"),
                                    QStringLiteral("Premium"),
                                    QStringLiteral("Owner"),
                                    QStringLiteral("77"),
                                    kBillNo,
                                    QStringLiteral("01-04-2025"),
                                    QStringLiteral("04-04-2025"),
                                    QStringLiteral("Asha Rao"),
                                    QStringLiteral("9876543210"),
                                    std::nullopt};
             return app::makeBillItemsScreen(app::BillKind::DryClean, r);
         },
         {},
         app::BillKinds::of(app::BillKind::DryClean).addLinePath(),
         R"({"status":"success"})",
         [this] {
             // This path is not among the shared loads. The screen is already open at this point,
             // so the empty list serves the reads made from now on, including one that follows the
             // added line.
             server.on(app::BillKinds::of(app::BillKind::DryClean).viewItemsPath(),
                       Answer::json(R"({"status":"success","items":[]})"));
             auto* s = page<app::BillItemsScreen>();
             ASSERT_NE(s, nullptr);
             ASSERT_TRUE(
                 testsupport::waitUntil([&] { return s->state()->showContent && !s->state()->isLoadingClothes; }));
             // The cloth is chosen through the state instead of the picker; the picker's keyboard
             // path has its own row under the cloth rates. The wait before it matters because
             // "Shirt" comes from the loaded cloth list.
             testsupport::run(s->state()->chooseCloth(QStringLiteral("Shirt")));
             type(s->quantityField(), QStringLiteral("2"));
             ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->addEnabled(); }));
         },
         QStringLiteral("AddClothesButton"),
         {},
         QStringLiteral("Cloth Added successfully!")},
        {"registration submit",
         [] { return app::makeRegistration(); },
         {},
         app::UserRegistrationFormState::kRegisterPath,
         R"({"success":true})",
         [this] {
             auto* form = page<app::UserRegistrationForm>();
             ASSERT_NE(form, nullptr);
             ASSERT_TRUE(testsupport::waitUntil([&] { return form->state()->ready(); }));
             using Input = app::UserRegistrationFormState::Input;
             // Fills the form through its state, not by typing, since this row is about the submit
             // button. The pointer is copied into the closure, and the loop's later wait for an
             // enabled button gives the form time to accept the values.
             testsupport::inLoop([s = form->state()] {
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
             });
         },
         QStringLiteral("SubmitButton"),
         {},
         {}},
    };
    for (const Action& a : actions) {
        SCOPED_TRACE(a.name);
        // The steps have a fixed order. Clearing first drops the requests and answers of the row
        // before, so the count of 1 below means this row; two rows share the booking status path.
        // The loads are scripted before the screen is pushed, and the write after them, so that
        // its held answer is the one in force.
        server.clear();
        open(dashtest::Ctx{}, QSize(1280, 900));
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        scriptLoads();
        server.on(a.write, Answer::json(a.answer).heldBack());
        // The guarded pointer becomes null if the screen is deleted, so the wait below fails in an
        // orderly way instead of reading a dead widget.
        QPointer<QWidget> screen = a.open();
        nav()->push(screen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen && screen->isVisible(); }));
        if (!a.tab.isEmpty()) {
            app::AreaFrame* hub = nullptr;
            // More than one hub can be in the window, so the one that is visible and has the
            // wanted label is taken. As the label is known to be there, indexOf in the next step
            // cannot give -1.
            for (app::AreaFrame* f : frame->findChildren<app::AreaFrame*>())
                if (f->isVisible() && f->tabLabels().contains(a.tab)) hub = f;
            ASSERT_NE(hub, nullptr) << a.tab.toStdString();
            testsupport::inLoop([&] { hub->selectTab(int(hub->tabLabels().indexOf(a.tab))); });
        }
        // Filling a form that is still loading would race with the answers. The helper returns a
        // text naming what is still loading, so the same call both ends the wait and explains a
        // timeout.
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); }))
            << testsupport::stillLoading(frame.get()).toStdString();
        a.fill();
        // The ASSERTs inside a fill leave the lambda and not the test. Without this check the loop
        // would press a button in a half-filled form and report a misleading second failure. It
        // ends the whole test, so the rows after a broken one do not run.
        if (HasFatalFailure()) return;
        // Looked up after the fill, because some of these controls, such as the Yes of the void
        // question, do not exist before it.
        QWidget* press = waitShown(a.press);
        ASSERT_NE(press, nullptr) << a.press.toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return press->isEnabled(); })) << a.press.toStdString();

        // Return sends; the answer is held back.
        enter(press);
        // The request has reached the server and its answer is held, so from here until the
        // release the write is certain to be running. The checks below need no timing of their
        // own.
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(a.write) == 1; }));
        const QString holds = a.holds.isEmpty() ? a.press : a.holds;
        // The snapshots are taken after the request is out, not before the press, because the
        // first Return may rightly change the screen: in the void row it answers an open question.
        // What must not change is the state from here on.
        const auto where = whereabouts();
        const auto hubTabs = tabs();
        const auto texts = typed();
        const int noticesBefore = int(notices().size());

        // A second Return, and one more, while the write runs: nothing moves, nothing is sent again.
        pressReturn();
        pressReturn();
        // An empty step in the event loop lets whatever the two Returns set off take place before
        // the comparison. Without it a change that was merely queued would go unnoticed.
        testsupport::inLoop([] {});
        EXPECT_EQ(whereabouts(), where) << "the screen changed or something opened";
        EXPECT_EQ(tabs(), hubTabs);
        EXPECT_EQ(typed(), texts);
        EXPECT_EQ(server.count(a.write), 1);
        // Searched for again by name instead of reusing `press`, since the control that keeps the
        // focus can be another one and the pressed one may be gone.
        QWidget* holder = shown(holds);
        EXPECT_TRUE(testsupport::focusedIn(holder))
            << "focus on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        // The cast is null for a holder that is not a button, and then the focus check above is
        // the whole test of it.
        if (auto* b = qobject_cast<QAbstractButton*>(holder)) EXPECT_TRUE(app::BusyAction::isBusy(b));

        // The answer comes: its outcome shows.
        EXPECT_EQ(server.release(a.write), 1);
        // There are three ways to judge the outcome: the named notice, a new notice of whatever
        // text, or the row's own `done`. Cutting off the first `noticesBefore` entries keeps an
        // older notice with the same text from passing for the answer's.
        if (!a.outcome.isEmpty())
            EXPECT_TRUE(testsupport::waitUntil([&] { return notices().mid(noticesBefore).contains(a.outcome); }))
                << notices().join(QStringLiteral(" | ")).toStdString();
        else if (!a.done)
            EXPECT_TRUE(testsupport::waitUntil([&] { return notices().size() > noticesBefore; }));
        if (a.done) EXPECT_TRUE(testsupport::waitUntil([&] { return a.done(); }));
        // Lets the action settle before the window goes: it waits until the button is no longer
        // busy or is no longer shown. The result is dropped on purpose, as this is cleanup and not
        // a check.
        testsupport::waitUntil([&] {
            auto* b = qobject_cast<QAbstractButton*>(shown(holds));
            return !b || !app::BusyAction::isBusy(b);
        });
        // Destroys the window with its screens before the next row opens its own, so that a widget
        // left from this row cannot be found by name in the next.
        testsupport::inLoop([&] { frame.reset(); });
    }
}

// After "It was not saved" the focus is on Save, the form keeps what was typed, and Return sends again.
TEST_F(BusyFocus, AfterNotSavedTheFocusIsOnTheActionAndReturnSendsAgain) {
    // The write's time is past at once: "not saved" comes with the first agreeing reads.
    app::WriteCheck::setUnsettledWindowForTesting(std::chrono::milliseconds(0));
    open(dashtest::Ctx{}, QSize(1280, 900));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    scriptLoads();
    // The queued answer is used for the first save and the standing one for the second. Since
    // "<html>oops</html>" is not JSON, the first save cannot be taken as saved or refused, and the
    // program has to read the client back to find out.
    server.queue(app::NewClientScreenState::kSavePath, Answer::json("<html>oops</html>"));
    server.on(app::NewClientScreenState::kSavePath, Answer::json(R"({"status":"success","message":"Client saved"})"));
    // This is the reading that decides it: the client is not found, so the save did not go through
    // and the "not saved" text is due.
    server.on(app::NewClientScreenState::kFetchPath,
              Answer::json(R"({"status":"error","message":"Client not found"})"));
    nav()->push(app::makeManageClients(kOwner));
    app::AreaFrame* hub = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (hub = qobject_cast<app::AreaFrame*>(nav()->top())) && hub->isVisible(); }));
    testsupport::inLoop([&] { hub->selectTab(int(hub->tabLabels().indexOf(QStringLiteral("New Client")))); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); }));
    typeInto(QStringLiteral("ClientNameField"), QStringLiteral("Blue River"));
    typeInto(QStringLiteral("WhatsAppField"), QStringLiteral("9811122233"));
    auto* save = waitShown<QAbstractButton>(QStringLiteral("SaveButton"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return save->isEnabled(); }));
    enter(save);
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices().contains(app::WriteCheck::kNotSavedText); }))
        << notices().join(QStringLiteral(" | ")).toStdString();
    // Waited for separately, because the notice can appear while the button is still finishing.
    // The focus and the retry below are meant for the state after the action has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app::BusyAction::isBusy(save); }));
    EXPECT_EQ(nav()->top(), hub);
    EXPECT_TRUE(testsupport::focusedIn(save))
        << "focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("ClientNameField"))->text(), QStringLiteral("Blue River"));
    EXPECT_EQ(shown<QLineEdit>(QStringLiteral("WhatsAppField"))->text(), QStringLiteral("9811122233"));
    // Return, meant as the retry, sends the client again from the same form.
    pressReturn();
    // The first request was the one with the unreadable answer; the second can come only from this
    // Return, as nothing else was pressed since.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(app::NewClientScreenState::kSavePath) == 2; }));
    EXPECT_EQ(nav()->top(), hub);
    // Looks at the first field of the last request's body and expects the client's name there, so
    // the retry is shown to carry the typed data. `value(0)` gives an empty pair for an empty
    // body, which fails the comparison without a crash.
    EXPECT_EQ(
        ScriptedServer::formFields(server.requestsTo(app::NewClientScreenState::kSavePath).last().body).value(0).second,
        QStringLiteral("Blue River"));
}

// A delivery pressed with Ctrl+D (here from the serial field) whose answer is lost and whose
// check gets no answer either ("Could not find out whether it was saved."): Delivered holds the
// focus while it runs, a Return meanwhile does nothing, and after the outcome the focus stays on
// Delivered, so that the next Return runs the check again (which finds the bill delivered and
// sends nothing) instead of looking the bill up again from the serial field.
TEST_F(BusyFocus, AfterALostDeliveryTheFocusStaysOnDeliveredAndReturnChecksAgain) {
    const QString deliverPath = app::BillPaymentTabState::kDeliverPath;
    const QString lookUpPath = app::BillPaymentTabState::kLookupPath;
    // The lost delivery is left unknown as soon as its checks agree, not after twice its limit.
    app::WriteCheck::setUnsettledWindowForTesting(0ms);
    open(dashtest::Ctx{}, QSize(1280, 900));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    scriptLoads();
    nav()->push(app::makePayments(kOwner));
    // No tab is chosen here: the test relies on the payments hub opening on its bill payment tab,
    // and the wait fails if another tab comes first.
    auto* tab = page<app::BillPaymentTab>();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->loadButton()->isVisible(); }));
    enter(tab->typeButton());
    pick(QStringLiteral("Dry Clean"));
    type(tab->serialField(), QStringLiteral("7"));
    testsupport::keyClick(tab->serialField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->state()->loaded() && !tab->state()->loading; }));
    type(tab->form()->field(app::BillPaymentForm::Field::CurrentPaid), QStringLiteral("400"));
    enter(tab->form()->modeButton());
    pick(QStringLiteral("Cash"));

    // The answer is lost, and so is every read of the check; the check's first read waits.
    server.on(deliverPath, Answer::closed());
    // The standing answer closes the connection for lookups from now on, and the queued one, also
    // closed but held, goes to the first of them. So the check stops at its first read until it is
    // released, and the busy state can be examined meanwhile.
    server.on(lookUpPath, Answer::closed());
    server.queue(lookUpPath, Answer::closed().heldBack());
    // Counted before the delivery, because loading the bill has already used this path. One more
    // than this number is then the first read of the check.
    const int lookUps = server.count(lookUpPath);
    QAbstractButton* deliver = tab->form()->deliverButton();
    // The focus is put in the serial field on purpose. There a Return looks the bill up, so a
    // focus left behind would give a visibly different result from one moved to Delivered.
    testsupport::inLoop([&] { tab->serialField()->setFocus(Qt::OtherFocusReason); });
    testsupport::keyClick(tab->serialField(), Qt::Key_D, Qt::ControlModifier);
    // When this read arrives the delivery has already been sent and has lost its answer, so the
    // count of 1 and the busy state below belong to the check and not to the delivery's own
    // request.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(lookUpPath) == lookUps + 1; }));
    EXPECT_EQ(server.count(deliverPath), 1);
    EXPECT_TRUE(testsupport::focusedIn(deliver));
    EXPECT_TRUE(app::BusyAction::isBusy(deliver));
    pressReturn();
    EXPECT_TRUE(tab->state()->loaded()) << "Return looked the bill up again";
    EXPECT_EQ(server.release(lookUpPath), 1);
    // Both conditions are needed: the notice tells the outcome, and the idle button tells that a
    // further Return will be accepted. The longer limit leaves room for the remaining reads, each
    // of which meets a closed connection.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return notices().contains(app::WriteCheck::kStillUnknownText) && !app::BusyAction::isBusy(deliver); },
        30s))
        << notices().join(QStringLiteral(" | ")).toStdString();
    // An ASSERT and not an EXPECT, because the next Return goes to the focused control; with the
    // focus elsewhere the rest of the test would exercise something else.
    ASSERT_TRUE(testsupport::focusedIn(deliver))
        << "focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    // The bill reads delivered now, at the moment the delivery sent: Return checks first, finds
    // it, and sends nothing more.
    testsupport::deliveredAtTheMomentSent(server, deliverPath, app::delivery::kBillDetailPath);
    // The bill now reads as fully delivered, 12 of 12 pieces with nothing pending. The answer is
    // replaced before the Return so that the new check meets it at its first read.
    server.on(lookUpPath, Answer::json(R"({"success":true,"bill_id":41,"bill_no":"BR01/2025-26/0007",
 "fy_year":"2025-26","bill_date":"2025-04-03","deliv_date":"3/4/25","client_name":"Asha Rao","work_status":"Delivered",
 "tot_qty":"12","deliv_qty":"12","bill_amt":"423.73","gst_amt":"76.27","grand_amt":"500","pend_amt":"0","adv_amt":"0"})"));
    pressReturn();
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices().contains(QStringLiteral("Bill Delivered Successfully!")); }))
        << notices().join(QStringLiteral(" | ")).toStdString();
    // Still the single request sent by Ctrl+D: the second press ended at the check. The checking
    // notice has appeared twice, once for the lost answer and once for this Return.
    EXPECT_EQ(server.count(deliverPath), 1);
    EXPECT_EQ(notices().count(app::WriteCheck::kCheckingText), 2);
}

// All Clients' "Save as Excel" while its file is written: a second Return,
// pressed when the export asks for the folder to write to (it is still busy
// then), finds it focused and busy on the same screen (disabled, it handed the
// focus to the back arrow, and that Return left the screen); once written the
// notice says so, once, and the focus is still on it.
TEST_F(BusyFocus, ASecondReturnWhileAllClientsAreSavedAsExcelStaysOnTheButton) {
    app::ClientTableScreen::setExportDelayForTesting(0);
    open(dashtest::Ctx{}, QSize(1280, 900));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    scriptLoads();
    server.on(app::ClientTableScreenState::kPath, Answer::json(R"({"status":"success","data":[
  {"c_name":"आशा राव","c_mobileno1":"9876543210"},{"c_name":"Bala","c_mobileno1":"9876543211"}]})"));
    nav()->push(app::makeManageClients(kOwner));
    app::AreaFrame* hub = page<app::AreaFrame>();
    ASSERT_NE(hub, nullptr);
    testsupport::inLoop([&] { hub->selectTab(int(hub->tabLabels().indexOf(QStringLiteral("All Clients")))); });
    // Guarded pointers, because the fault this test looks for is leaving the screen, which may
    // delete it together with its button. They then read as null, and the checks below can say so.
    QPointer<app::ClientTableScreen> clients = page<app::ClientTableScreen>();
    ASSERT_NE(clients, nullptr);
    QPointer<QAbstractButton> save = clients->exportButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return save->isVisible() && save->isEnabled(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); }));

    // Taken before the press here, unlike in the table, because the comparison happens inside the
    // export itself, in the callback below.
    const auto where = whereabouts();
    const auto hubTabs = tabs();
    const int noticesBefore = int(notices().size());
    // The callback runs in the middle of the export, so it notes what it sees and the test judges
    // it afterwards. The flags start as false, so a callback that is not called at all makes the
    // test fail.
    struct Seen {
        bool asked = false, exporting = false, focused = false, busy = false, stayed = false;
        QString focus;
    } seen;
    app::PlatformFileSaver::setKnownFolderForTesting([&](QStandardPaths::StandardLocation l) {
        // The flag is set before the Returns are pressed, so a further request for the folder,
        // even one caused by those Returns, gets its answer at once and does not overwrite what
        // was seen.
        if (!seen.asked) {
            seen.asked = true;
            seen.exporting = clients && clients->state()->exporting();
            pressReturn();
            pressReturn();
            // The null test comes first, so a screen that was left gives false without being
            // touched.
            seen.stayed = clients && whereabouts() == where && tabs() == hubTabs;
            seen.focused = testsupport::focusedIn(save);
            seen.busy = app::BusyAction::isBusy(save);
            seen.focus =
                QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing";
        }
        // Answers with the platform's usual folder, so the export continues as it would without
        // the callback.
        return QStandardPaths::writableLocation(l);
    });
    enter(save);
    // Ends when the export is over or the screen is gone. It is an EXPECT so that a timeout does
    // not leave the test before the next line: the callback refers to local variables and has to
    // be removed while they still exist.
    EXPECT_TRUE(testsupport::waitUntil([&] { return seen.asked && (!clients || !clients->state()->exporting()); }));
    app::PlatformFileSaver::setKnownFolderForTesting({});
    EXPECT_TRUE(seen.exporting);
    EXPECT_TRUE(seen.stayed) << "the screen changed or something opened";
    EXPECT_TRUE(seen.focused) << "focus on " << seen.focus.toStdString();
    EXPECT_TRUE(seen.busy);
    ASSERT_TRUE(clients) << "the screen was left";
    EXPECT_TRUE(testsupport::waitUntil([&] { return notices().size() > noticesBefore; }));
    // The wait above is met by the first notice. The extra 50 ms give a second one the chance to
    // appear, so that the exact count below can catch it.
    testsupport::pump(50);
    ASSERT_EQ(notices().size(), noticesBefore + 1) << notices().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(notices().last().startsWith(QStringLiteral("Excel exported successfully.")));
    // Once the file is written the button has to be idle and still focused, on the screen the test
    // started from, so that the user can carry on by keyboard from the same place.
    EXPECT_FALSE(app::BusyAction::isBusy(save));
    EXPECT_TRUE(testsupport::focusedIn(save));
    EXPECT_EQ(whereabouts(), where);
}

}  // namespace TEST_FILE_SCOPE
