// Every screen of the route table and every report tab at the program's own
// window size (1280x720) and at 1920x1080, with the text scale at 1 and 1.25,
// against a scripted server: no visible control overlaps a sibling, lies
// outside its window, is cut by its parent or shows less of its text than it
// holds. A client's name is in Devanagari wherever a screen shows one.
// With PELLOMAR_SHOT_DIR set, each screen is also saved as a PNG there.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <cmath>

#include "billing/bill_kind.h"
#include "billing/bill_summary_screen.h"
#include "dashboard_fixture.h"
#include "focus_probe.h"
#include "layout_check.h"
#include "login/login_screen.h"
#include "manage_clients/client_table_state.h"
#include "menus/dashboard_dialogs.h"
#include "menus/menus_widgets.h"
#include "notifications/notifications_screen.h"
#include "payments/bill_payment_form.h"
#include "payments/bill_payment_link_screen.h"
#include "payments/daily_expense_tab.h"
#include "payments/no_bill_payment_screen.h"
#include "pdf_viewer/pdf_viewer_plugin.h"
#include "reports/report_frame.h"
#include "reports/reports_screen.h"
#include "search/all_bills_search.h"
#include "search/booking_search.h"
#include "settings/cloth_rate_screen.h"
#include "settings/settings_request.h"
#include "shell/animated_gradient_button.h"
#include "shell/json_text.h"
#include "shell/routes.h"
#include "shell/theme.h"
#include "shell/user_context.h"
#include "support/manual_screen.h"
#include "support/manual_screen_state.h"
#include "support/support_requests.h"
#include "support/ticket_detail_page.h"
#include "tracking/billing_detail_screen.h"
#include "tracking/booking_detail_screen.h"
#include "ui/area_frame.h"
#include "ui/icon_button_with_badge.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"
#include "update_watch.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;

namespace {

const QString kClient = QStringLiteral("रमेश कुमार शर्मा");
const QString kBillNo = QStringLiteral("BR01/2025-26/0007");

struct Look {
    QSize size;
    double scale;
};

std::string lookName(const ::testing::TestParamInfo<Look>& info) {
    return QStringLiteral("At%1x%2Scale%3")
        .arg(info.param.size.width())
        .arg(info.param.size.height())
        .arg(qRound(info.param.scale * 100))
        .toStdString();
}

class LayoutCheck : public dashtest::DashboardFixture, public ::testing::WithParamInterface<Look> {
protected:
    void SetUp() override {
        // The text scale is read once per run, and each case runs alone.
        qputenv("PELLOMAR_TEXT_SCALE", QByteArray::number(GetParam().scale));
        font_ = QApplication::font();
        QFont larger = font_;
        larger.setPointSizeF(font_.pointSizeF() * GetParam().scale);
        QApplication::setFont(larger);
        DashboardFixture::SetUp();
        qputenv("PELLOMAR_WEB_URL", server.baseUrl().toUtf8());
        testsupport::useRealPlugin(QStringLiteral("pdf_viewer"), PdfViewerPluginRegister);
        app::LoginScreenState::setReadyDelayForTesting(0);
        app::ReportState::setShowDelayForTesting(0);
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        app::ClothRateScreen::setDelaysForTesting(0, 0);
        server.on(app::BillPaymentLinkScreenState::kLookupPath, testsupport::Answer::json(billAnswer()));
        scriptLoads();
    }

    // Every load of the screens looked at, with a client's name in Devanagari
    // wherever a screen shows names, so that each is looked at with its data.
    void scriptLoads() {
        using testsupport::Answer;
        const QByteArray name = kClient.toUtf8();
        const QByteArray bill = kBillNo.toUtf8();
        QByteArray clients;
        for (int i = 0; i < 12; ++i)
            clients += QByteArray(i ? "," : "") + R"({"c_name":")" + name + R"(","c_mobileno1":"98765432)" +
                       QByteArray::number(10 + i) + R"(","c_area":"कोथरुड","c_city":"पुणे"})";
        server.on(app::ClientTableScreenState::kPath, Answer::json(R"({"status":"success","data":[)" + clients + "]}"));
        QByteArray bills;
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();  // in the search's first period
        for (int i = 0; i < 6; ++i)
            bills += QByteArray(i ? "," : "") + R"({"bill_no":")" + bill + R"(","bill_type":"Dry Clean","work_status":"inprocess",
 "grand_amt":"12500.50","bill_date":")" + today + R"(","client_name":")" + name + R"(","c_mobileno1":"9876543210",
 "c_area":"कोथरुड","c_city":"पुणे"})";
        server.on(app::AllBillSearchScreenState::kPath, Answer::json(R"({"success":true,"data":{"bills":[)" + bills + "]}}"));
        QByteArray bookings;
        for (int i = 0; i < 6; ++i)
            bookings += QByteArray(i ? "," : "") + R"({"booking_no":"BK-001)" + QByteArray::number(i) +
                        R"(","status":"Pending","service_type":"Washing","c_name":")" + name +
                        R"(","c_mobileno1":"9876543210","c_city":"पुणे","pickup_date":")" + today +
                        R"(","pickup_time":"10:30:00","total_qty":"2"})";
        server.on(app::BookingWiseScreenState::kSearchPath,
                  Answer::json(R"({"status":"success","items":[)" + bookings + R"(],"has_more":false,"status_counts":{"Pending":"6"}})"));
        server.on(app::NotificationsScreenState::kListPath, Answer::json(R"({"status":"success","notifications":[
  {"notif_id":"11","title":"नई बुकिंग BK-17: )" + name + R"(","body":"Pickup at 5","noti_type":"new_booking","booking_no":"BK-17","created_at":"2024-03-05 15:07:00"},
  {"notif_id":"12","title":"Paid","type":"payment","created_at":"2024-03-05 16:07:00"}]})"));
        server.on(app::BookingDetailScreenState::kLoadPath, Answer::json(R"({"status":"success","booking":{"booking_no":"BK-17",
 "status":"Pending","pickup_date":"2025-04-03","pickup_time":"10:30:00","created_at":"2025-04-01 09:00:00"},
 "items":[{"service_type":"Dry-Clean","quantity":"5.0","deliv_qty":"2","booking_id":"41"}],
 "client":{"c_name":")" + name + R"(","c_mobileno1":"+91 98765-43210","c_houseNo":"12","c_area":"गांधी नगर","c_city":"पुणे"},"billing":{}})"));
        server.on(app::BillingDetailScreenState::kLoadPath, Answer::json(R"({"success":true,"work_status":"In Process",
 "user_shopNm":"Sparkle Laundry","client_name":")" + name + R"(","c_houseNo":"12","c_area":"गांधी नगर","c_city":"पुणे",
 "c_mobileno1":"9876543210","tot_qty":"5.0","deliv_qty":"3","bill_date":"2025-01-10","bill_time":"10:30:00",
 "deliv_date":"2025-01-20","bill_amt":"400","tot_gst_rate":"12.5","tot_gst_amt":"50","grand_amt":"1450.5","booking_no":"BK9",
 "data":[{"cloth_name":"कुर्ता पायजामा","work_type":"Normal DC","qty":2,"rate":"50.00","amount":"100.00"},
         {"cloth_name":"Saree","work_type":"Steam","qty":"3","rate":100,"amount":300}]})"));
        server.on(app::DailyExpenseTabState::kNamesPath,
                  Answer::json(R"({"status":"success","data":[{"exp_name":"चाय नाश्ता"},{"exp_name":"Transport"}]})"));
        server.on(app::DailyExpenseTabState::kDayPath, Answer::json(R"({"status":"success","dailyexp":[
 {"exp_no":"11","date":"2024-05-03","time":"09:10:00","exp_nam":"चाय नाश्ता","exp_descrp":"सुबह","exp_amt":"120","user_name":")" +
                                                                      name + R"("},
 {"exp_no":"12","date":"2024-05-03","time":"11:10:00","exp_nam":"Transport","exp_amt":"80.5","user_name":"Ravi"}]})"));
        server.on(app::BillKinds::kClientLookupPath,
                  Answer::json(R"({"status":"success","data":[{"c_name":")" + name + R"(","mobile":"9876543210"}]})"));
        server.on(app::BillKinds::kDeliveryDaysPath,
                  Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":"1","other":4}})"));
        namespace api = app::settings_api;
        server.on(api::kGetDeliveryDays.path,
                  Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":1,"other":4},"message":"ok"})"));
        server.on(api::kGetGst.path, Answer::json(R"({"status":"success","user_data":{"user_shopNm":"स्पार्कल लॉन्ड्री",
 "user_gst_no":"27ABCDE1234F1Z5","user_s_gst_rate":2.5,"user_c_gst_rate":"9","user_gst_status":"Applicable"}})"));
        server.on(api::kAllClothRates.path, Answer::json(R"({"status":"success","bills":[
  {"sno":1,"c_name":"कुर्ता पायजामा","wash_rate":"20","dc_rate":"60.00","press_rate":"10","other_rate":"20"},
  {"sno":2,"c_name":"Blanket","wash_rate":"100","dc_rate":"300","press_rate":"40","other_rate":"100"}]})"));
        server.on(api::kClothList.path,
                  Answer::json(R"({"status":"success","data":[{"cloth_name":"कुर्ता पायजामा"},{"cloth_name":"Blanket"}]})"));
        server.on(api::kGetShopTiming.path, Answer::json(R"({"status":"success","data":{"open_time":"09:30:00",
 "close_time":"19:00","lunch_start":"13:00","lunch_end":"14:00","working_days":"Mon, Tue, Wed, Thu, Fri, Sat"}})"));
        server.on(api::kGetHolidays.path, Answer::json(R"({"status":"success","data":[]})"));
        server.on(api::kGetTempClosures.path, Answer::json(R"({"status":"success","data":[]})"));
        server.on(api::kFetchBusinessProfile.path, Answer::json(R"({"status":"success","shop_details":{
 "user_shopNm":"स्पार्कल लॉन्ड्री","user_mbno2":9800000011,"user_area_code":"020","user_lanline_no":"2541",
 "user_state":"Maharashtra","user_city":"Pune","user_shpNo":"12","user_buildNo":"B2","user_stretNam":"Lake Road",
 "user_area":"Kothrud","user_pin_code":"411038","user_shop_logo_url":""}})"));
        server.on(api::kFetchPersonalProfile.path, Answer::json(R"({"status":"success","user_details":{"user_id":1001,
 "user_name":")" + name + R"(","user_loginNm":"owner","user_mbno1":"9876543210","user_email":"r@x.in",
 "user_gender":"Male","user_photo_url":""}})"));
        server.on(api::kEmployeeAccessList.path, Answer::json(R"({"status":"success","employees":[
  {"user_id":"1002","user_name":")" + name + R"(","user_loginNm":"staff","user_mbNo1":"9800000002","user_email":"",
   "user_status":"Active","user_photo":"NO_IMAGE.PNG","can_manage_clients":1,"can_billing":"1","can_search":1,
   "can_payments":"1","can_reports":1}]})"));
        server.on(app::support::kUserDetailPath, Answer::json(R"({"status":"success","user_details":{"user_name":")" +
                                                              name + R"("}})"));
        server.on(app::support::kListTicketsPath, Answer::json(R"({"status":"success","tickets":[
  {"ticket_id":7,"ticket_no":"TK-0007","subject":"बिल प्रिंट नहीं हो रहा","status":"New","priority":"High","created_at":"2025-04-03 10:15:00"},
  {"ticket_id":8,"ticket_no":"TK-0008","subject":"Payment issue","status":"In Progress","priority":"Low","created_at":"2025-04-04 11:00:00"}]})"));
        // The manual from the web site (the real PDF viewer draws its pages).
        QFile manual(QStringLiteral(PELLOMAR_SOURCE_DIR "/assets/manuals/quenbys_user_manual_lumo.pdf"));
        Answer pdf = Answer::json(manual.open(QIODevice::ReadOnly) ? manual.readAll() : QByteArray());
        pdf.contentType = "application/pdf";
        server.on(app::ManualScreenState::kManualPath, pdf);
        server.on(app::NoBillPaymentScreenState::kLoadPath, Answer::json(R"({"success":true,"booking_no":"BK-17",
 "pickup_date":"2025-01-11","status":"Workdone","quantity":"4","payable_amt":"12500.50","pend_amt":"2500","adv_amt":"200"})"));
        server.on(api::kBroadcastList.path, Answer::json(R"({"status":"success","data":[
  {"id":"5","title":"दिवाली सेल","message":"सभी कपड़ों पर 20% छूट","start_at":"2030-01-01 10:00:00","end_at":"2030-01-03 10:00:00","is_active":"1"}]})"));
    }
    void TearDown() override {
        DashboardFixture::TearDown();
        app::ReportState::setShowDelayForTesting(300);
        app::ClothRateScreen::setDelaysForTesting(300, 100);
        QApplication::setFont(font_);
        qunsetenv("PELLOMAR_TEXT_SCALE");
        qunsetenv("PELLOMAR_WEB_URL");
    }

    // A dry-clean bill of thirty lines, for its summary.
    static app::BillSummaryRoute summaryRoute() {
        return {QStringLiteral("1001"),       QStringLiteral("BR01"),       QStringLiteral("Owner"),
                QStringLiteral("Owner"),      QStringLiteral("512"),        kBillNo,
                QStringLiteral("14-12-2026"), QStringLiteral("17-12-2026"), kClient,
                QStringLiteral("9876543210")};
    }
    void scriptSummaryItems() {
        QByteArray items;
        for (int i = 1; i <= 30; ++i)
            items += QStringLiteral(R"(%1{"bill_item_no":%2,"cloth_name":"कुर्ता पायजामा %2","work_type":"Normal DC","qty":2,"rate":"150.00","amount":"300.00"})")
                         .arg(i == 1 ? "" : ",")
                         .arg(i)
                         .toUtf8();
        server.on(QStringLiteral("/applications/varorivova/billing/dryclean/view_dryclean_bill_items.php"),
                  testsupport::Answer::json(
                      R"({"success":true,"header":{"tot_qty":"60","bill_amt":"9000.00","tot_gst_rate":12,"tot_gst_amt":"1080.00","grand_amt":"10080.00"},"items":[)" +
                      items + "]}"));
    }

    static QByteArray billAnswer() {
        return QStringLiteral(R"({"success":true,"bill_id":41,"bill_no":"%1","fy_year":"2025-26",
 "bill_date":"2025-04-03","deliv_date":"3/4/25","client_name":"%2","work_status":"Workdone","tot_qty":"12",
 "bill_amt":"423.73","gst_amt":"76.27","grand_amt":"500","pend_amt":"100","adv_amt":"200"})")
            .arg(kBillNo, kClient)
            .toUtf8();
    }

    // A report's answer of ten rows: every member a report's columns read,
    // names in Devanagari, dates, numbers and the report's success word.
    static QByteArray reportRows(const app::ReportSpec& spec) {
        const QByteArray name = kClient.toUtf8();
        const QList<QPair<QByteArray, QByteArray>> members{
            {"c_name", name}, {"user_name", name}, {"changed_by_name", name}, {"cloth_name", "कुर्ता पायजामा"},
            {"exp_name", "चाय नाश्ता"}, {"exp_descrp", "सुबह की चाय"}, {"reason", "कपड़ा फटा हुआ"},
            {"bill_no", kBillNo.toUtf8()}, {"booking_no", "BK-0017"}, {"bill_type", "Dry Clean"},
            {"service_type", "Dry Clean"}, {"work_type", "Normal DC"}, {"work_status", "Workdone"},
            {"booking_status", "Delivered"}, {"paid_status", "Partially Paid"}, {"new_status", "Workdone"},
            {"old_status", "In Process"}, {"mop", "Cash"}, {"bill_mop", "Cash"}, {"mode_of_payment", "UPI"},
            {"action", "Status changed"}, {"event_type", "Status changed"}, {"c_mobileno", "9876543210"},
            {"c_code", "C-0042"}, {"user_id", "1002"}, {"changed_by_user_id", "1002"}, {"reference_no", "UPI-8812345"},
            {"bill_time", "2025-04-03 10:15:00"}, {"paid_time", "2025-04-03 10:15:00"},
            {"pickup_time", "2025-04-03 10:15:00"}, {"time", "2025-04-03 10:15:00"}, {"from", "2025-04-01"},
            {"to", "2025-04-30"}, {"billing_required", "Yes"}, {"qty", "12"}, {"tot_qty", "12"}, {"deliv_qty", "10"},
            {"qty_deliv", "10"}, {"c_mobileno1", "9876543210"}, {"date", "2025-04-03"},
            {"bill_date", "2025-04-03"}, {"deliv_date", "2025-04-05"}, {"delivered_date", "2025-04-05"}};
        const QByteArray figure = "125000.50";
        const QList<QByteArray> figures{"adv_amt",    "adv_spend_amt", "advance_amount", "amount",         "bill_amt",
                                        "bill_grand_amt", "bill_paid", "c_gst_amt",      "exp_amt",        "grand_amt",
                                        "no_bill_paid", "paid_amt",   "pend_amt",       "pending_paid",   "rate",           "s_gst_amt",
                                        "total_amt",  "total_expenses", "total_paid_amt", "bill_amount", "bill_paid_amt", "booking_amount",
                                        "booking_paid_amt", "pend_paid_amt", "net_profit"};
        QByteArray row = "{";
        for (const auto& [key, value] : members) row += "\"" + key + "\":\"" + value + "\",";
        for (const QByteArray& key : figures) row += "\"" + key + "\":\"" + figure + "\",";
        row.chop(1);
        row += "}";
        QByteArray rows;
        for (int i = 0; i < 10; ++i) rows += QByteArray(i ? "," : "") + row;
        const std::optional<app::RawJson> word = app::RawJson::parse("\"success\"");
        const QByteArray status = word && spec.success(*word) ? "\"success\"" : "true";
        // The figures stand at the top too, for a report of one row made of
        // them, and as the totals of a report that shows the server's own.
        QByteArray totals;
        for (const QByteArray& key : figures) totals += "\"" + key + "\":\"" + figure + "\",";
        const QByteArray key = spec.rowsOf ? QByteArray("rows") : spec.rowsKey.toUtf8();  // Revenue reads "rows"
        return "{\"status\":" + status + ",\"success\":true,\"has_more\":false," + totals + "\"totals\":{" +
               totals.chopped(1) + "},\"" + key + "\":[" + rows + "]}";
    }

    app::UserContext ctx() const {
        return {QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"), QStringLiteral("Owner")};
    }
    QString shotName(const QString& screen) const {
        return QStringLiteral("%1-%2x%3-%4")
            .arg(screen)
            .arg(GetParam().size.width())
            .arg(GetParam().size.height())
            .arg(qRound(GetParam().scale * 100));
    }

    // Waits until the window has no fault (loads may still change it) and
    // reports what is left after the wait; saves the window's picture.
    void expectFits(const QString& screen) {
        QStringList faults;
        const bool clean = testsupport::waitUntil(
            [&] {
                faults = testsupport::layoutFaults(frame.get());
                return faults.isEmpty();
            },
            3s);
        testsupport::saveShot(frame.get(), shotName(screen));
        EXPECT_TRUE(clean) << screen.toStdString() << " at " << frame->width() << "x" << frame->height() << ":\n  "
                           << faults.join(QStringLiteral("\n  ")).toStdString();
    }

    // What a screen shows once it has loaded: its own sign of being done, and
    // a text of the scripted data (a client's name) on it or on a hub's tab.
    struct Loaded {
        std::function<bool()> ready;
        QString shows;
        QHash<QString, QString> tabShows;  // by the tab's label
    };

    // Waits until the screen has loaded: no spinner, no request without its
    // answer, its sign of being done and its data shown.
    void waitLoaded(const QString& name, const std::function<bool()>& ready, const QString& shows) {
        QString loading;
        const bool loaded = testsupport::waitUntil([&] {
            loading = testsupport::stillLoading(frame.get());
            if (!loading.isEmpty()) return false;
            if (ready && !ready()) {
                loading = QStringLiteral("its own sign of being done");
                return false;
            }
            // A view fading in is drawn through its effect until the fade ends.
            for (auto* fade : frame->findChildren<QGraphicsOpacityEffect*>())
                if (fade->isEnabled() && fade->opacity() < 1.0 && qobject_cast<QWidget*>(fade->parent()) &&
                    static_cast<QWidget*>(fade->parent())->isVisible()) {
                    loading = QStringLiteral("a fade in");
                    return false;
                }
            if (!shows.isEmpty() && !testsupport::showsText(frame.get(), shows)) {
                testsupport::scrollToText(frame.get(), shows);  // a list below the fold
                loading = QStringLiteral("\"%1\" shown").arg(shows);
                return false;
            }
            return true;
        });
        EXPECT_TRUE(loaded) << name.toStdString() << " never loaded: still waiting for " << loading.toStdString();
        // The layouts the data asked for run before the window's next update
        // request, posted after them.
        testsupport::UpdateWatch drawn(frame.get());
        frame->update();
        EXPECT_TRUE(testsupport::waitUntil([&] { return drawn.seen; })) << name.toStdString() << " never drawn";
    }

    // Opens `screen` over the dashboard, checks it once loaded, and each of
    // its tabs when it is a hub.
    void checkScreen(const QString& name, QWidget* screen, const Loaded& loaded = {}) {
        onScreen(name, screen, [&](const QPointer<QWidget>& shown, app::AreaFrame* hub, const QStringList& tabs) {
            waitLoaded(name, loaded.ready, hub && !tabs.isEmpty() ? loaded.tabShows.value(tabs[0]) : loaded.shows);
            expectFits(name);
            if (!hub || qobject_cast<app::ReportsScreen*>(hub)) return;
            for (int i = 1; i < tabs.size() && shown; ++i) {
                testsupport::inLoop([&] { hub->selectTab(i); });
                const QString tab = name + QLatin1Char('-') + QString(tabs[i]).remove(QLatin1Char(' '));
                waitLoaded(tab, {}, loaded.tabShows.value(tabs[i]));
                expectFits(tab);
            }
        });
    }

    // Pushes `screen` over the dashboard and, once it shows, hands `visit` the
    // screen, its hub (the screen itself, or an area frame inside it as on Contact
    // Us; none for a plain page) and the hub's tab labels; then pops back.
    using Visit = std::function<void(const QPointer<QWidget>& shown, app::AreaFrame* hub, const QStringList& tabs)>;
    void onScreen(const QString& name, QWidget* screen, const Visit& visit) {
        ASSERT_NE(screen, nullptr) << name.toStdString();
        const int depth = nav()->depth();
        nav()->push(screen);
        const QPointer<QWidget> shown(screen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return shown && shown->isVisible(); })) << name.toStdString();
        auto* hub = qobject_cast<app::AreaFrame*>(shown.data());
        if (!hub) hub = shown->findChild<app::AreaFrame*>();
        visit(shown, hub, hub ? hub->tabLabels() : QStringList());
        testsupport::inLoop([&] {
            while (nav()->depth() > depth) nav()->pop();
        });
        testsupport::waitUntil([&] { return !shown; }, 2s);
    }

    app::MenusScreen* openDashboard() {
        app::MenusScreen* s = open({}, GetParam().size);
        EXPECT_TRUE(testsupport::showActive(frame.get()));
        EXPECT_TRUE(settled(s));
        return s;
    }

    QFont font_;
};

TEST_P(LayoutCheck, EveryScreenOfTheRouteTableFits) {
    app::MenusScreen* dash = openDashboard();
    ASSERT_NE(dash, nullptr);
    expectFits(QStringLiteral("Dashboard"));
    const app::UserContext c = ctx();
    checkScreen(QStringLiteral("Login"), app::makeLogin());
    checkScreen(QStringLiteral("BillingPage"), app::makeBillingPage(c));
    for (const char* kind : {"Dry Clean", "Press", "Washing", "Other"})
        checkScreen(QStringLiteral("BillEntry-") + QString::fromLatin1(kind).remove(QLatin1Char(' ')),
                    app::makeBillEntry(c, QString::fromLatin1(kind), QStringLiteral("BK-17"), QStringLiteral("9876543210")),
                    {{}, kClient});
    checkScreen(QStringLiteral("ManageClients"), app::makeManageClients(c),
                {{}, kClient, {{QStringLiteral("All Clients"), kClient}}});
    checkScreen(QStringLiteral("Search"), app::makeSearch(c),
                {{}, {}, {{QStringLiteral("All Bills"), kBillNo}, {QStringLiteral("Bookings"), kClient}}});
    checkScreen(QStringLiteral("Payments"), app::makePayments(c), {{}, {}, {{QStringLiteral("Daily Expenses"), kClient}}});
    checkScreen(QStringLiteral("Settings"), app::makeSettings(c),
                {{},
                 {},
                 {{QStringLiteral("Personal"), kClient},
                  {QStringLiteral("Business"), QStringLiteral("स्पार्कल लॉन्ड्री")},
                  {QStringLiteral("Clothes Rates"), QStringLiteral("कुर्ता पायजामा")},
                  {QStringLiteral("Broadcast"), QStringLiteral("दिवाली सेल")},
                  {QStringLiteral("Employees"), kClient}}});
    checkScreen(QStringLiteral("ContactUs"), app::makeContactUs(c),
                {{}, {}, {{QStringLiteral("Tickets"), QStringLiteral("बिल प्रिंट नहीं हो रहा")}}});
    checkScreen(QStringLiteral("Manual"), app::makeManual(), {[&] {
                    auto* manual = qobject_cast<app::ManualScreen*>(nav()->top());
                    return manual && !manual->state()->loading() && !manual->pages().isEmpty() &&
                           manual->pages().size() == manual->state()->pageCount();
                }});
    checkScreen(QStringLiteral("Notifications"), app::makeNotificationsList(c), {{}, kClient});
    checkScreen(QStringLiteral("BookingDetail"), app::makeBookingDetail(c, QStringLiteral("BK-17")), {{}, kClient});
    checkScreen(QStringLiteral("PrinterSettings"), app::makePrinterSettings());
    // Looked at with its Share, Pdf and Print shown (they come a moment after the screen).
    checkScreen(QStringLiteral("BillDetail"),
                app::makeBillDetail(c, kBillNo, QStringLiteral("Dry Clean"), QStringLiteral("Pending"), kClient,
                                    QStringLiteral("9876543210"), QStringLiteral("12, गांधी नगर, पुणे")),
                {[&] {
                     auto* top = nav()->top();
                     auto* controls = top ? top->findChild<QWidget*>(QStringLiteral("DetailControls")) : nullptr;
                     return controls && controls->isVisible();
                 },
                 QStringLiteral("कुर्ता पायजामा")});
    QWidget* link = app::makeBillPaymentLink(c.userId, c.branchCode, c.loginType, kBillNo, QStringLiteral("Dry Clean"));
    const QPointer<QWidget> linkScreen(link);
    checkScreen(QStringLiteral("BillPaymentLink"), link,
                {[&] {
                     auto* deliver = linkScreen ? linkScreen->findChild<QWidget*>(QStringLiteral("PaymentDeliver")) : nullptr;
                     return deliver && deliver->isVisible();
                 },
                 kClient});
    checkScreen(QStringLiteral("NoBillPayment"),
                app::makeNoBillPayment(QStringLiteral("BK-17"), c.userId, c.branchCode, c.loginType, 3, 450.0),
                {[&] {
                    auto* top = nav()->top();
                    auto* pickup = top ? top->findChild<QLabel*>(QStringLiteral("NoBillPickupDate")) : nullptr;
                    return pickup && pickup->isVisible() && !pickup->text().isEmpty();
                }});
}

TEST_P(LayoutCheck, EveryReportTabFits) {
    ASSERT_NE(openDashboard(), nullptr);
    auto* hub = new app::ReportsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                       QStringLiteral("Owner"));
    nav()->push(hub);
    const QStringList tabs = app::ReportsScreen::tabTitles();
    for (int i = 0; i < tabs.size(); ++i) {
        testsupport::inLoop([&] { hub->selectTab(i); });
        auto* report = qobject_cast<app::ReportFrame*>(hub->currentPage());
        if (report) EXPECT_TRUE(testsupport::waitUntil([&] { return report->showButton()->isVisible(); }));
        expectFits(QStringLiteral("Report-") + QString(tabs[i]).remove(QLatin1Char(' ')));
    }
}

// "Show" pressed on every report tab: the table's top and the save buttons
// stand in the window without scrolling, the filters card folded when the
// window is too low for it.
TEST_P(LayoutCheck, AfterShowEveryReportsTableAndSaveButtonsShowWithoutScrolling) {
    ASSERT_NE(openDashboard(), nullptr);
    auto* hub = new app::ReportsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                       QStringLiteral("Owner"));
    nav()->push(hub);
    const QStringList tabs = app::ReportsScreen::tabTitles();
    for (int i = 0; i < tabs.size(); ++i) {
        testsupport::inLoop([&] { hub->selectTab(i); });
        auto* report = qobject_cast<app::ReportFrame*>(hub->currentPage());
        if (!report) continue;
        const std::string tab = tabs[i].toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return report->showButton()->isVisible(); })) << tab;
        auto* page = report->findChild<QScrollArea*>(QStringLiteral("ReportPageScroll"));
        ASSERT_NE(page, nullptr) << tab;
        const app::ReportSpec& spec = report->state()->spec();
        server.on(spec.path, testsupport::Answer::json(reportRows(spec)));
        // A choice the report asks for before it shows anything: its first item, or a job type.
        for (const app::ReportChoice& choice : spec.choices)
            if (choice.initial.isEmpty())
                testsupport::inLoop([&] {
                    report->state()->setChoice(choice.key, choice.items.isEmpty() ? QStringLiteral("Normal DC")
                                                                                   : choice.items.first().value);
                });
        testsupport::mouseClick(report->showButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !report->state()->isLoading(); }, 10s)) << tab;
        waitLoaded(QString::fromStdString(tab), {}, {});
        if (report->table()->isVisible()) {
            // Ten rows, or the one Net Profit makes of the answer's figures.
            EXPECT_EQ(report->table()->rowCount(), tabs[i] == QLatin1String("Net Profit") ? 1 : 10) << tab;
            for (int c = 0; c < report->table()->rows()->columnCount(); ++c)
                EXPECT_FALSE(report->table()->text(0, c).isEmpty()) << tab << ": column " << c << " empty";
            // The table spans the page, and its rows span the table: a page wider than the
            // columns shares the room among them, the heading over the rows.
            const app::RowTableView* table = report->table();
            const QHeaderView* top = table->horizontalHeader();
            const int page = report->width();
            EXPECT_GE(table->width(), page - 40)
                << tab << ": a table " << table->width() << " px wide on a page of " << page;
            const int unused = table->viewport()->width() - top->length();
            EXPECT_LE(unused, 2) << tab << ": the rows leave " << unused << " px of the table's "
                                 << table->viewport()->width() << " empty";
            EXPECT_EQ(top->geometry().left(), table->viewport()->geometry().left()) << tab;
            EXPECT_EQ(top->width(), table->viewport()->width()) << tab;
            EXPECT_EQ(top->offset(), table->horizontalScrollBar()->value()) << tab;
        }
        expectFits(QStringLiteral("Report-%1-Shown").arg(QString(tabs[i]).remove(QLatin1Char(' '))));
        const QRect view = page->viewport()->rect();
        const auto inView = [&](QWidget* w) {
            return view.contains(QRect(w->mapTo(page->viewport(), QPoint(0, 0)), w->size()));
        };
        QWidget* content = report->currentContent();
        ASSERT_NE(content, nullptr) << tab;
        const QPoint top = content->mapTo(page->viewport(), QPoint(0, 0));
        EXPECT_TRUE(view.contains(QRect(top, QSize(content->width(), std::min(content->height(), 120)))))
            << tab << ": the table starts at " << top.y() << " in a view of " << view.height();
        EXPECT_EQ(page->verticalScrollBar()->maximum(), 0) << tab << ": the page scrolls";
        if (report->footer()->isVisible()) {
            const int gap = report->footer()->mapTo(report, QPoint(0, 0)).y() - content->mapTo(report, QPoint(0, content->height())).y();
            EXPECT_LE(gap, 16) << tab << ": the totals stand " << gap << " px below the table";
        }
        for (QWidget* save : {static_cast<QWidget*>(report->pdfButton()), static_cast<QWidget*>(report->excelButton())})
            if (save->isVisible())
                EXPECT_TRUE(inView(save)) << tab << ": " << save->objectName().toStdString() << " below the fold";
    }
}

TEST_P(LayoutCheck, AReportsFailureTextShowsWholeAboveRetry) {
    ASSERT_NE(openDashboard(), nullptr);
    auto* hub = new app::ReportsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                       QStringLiteral("Owner"));
    nav()->push(hub);
    auto* report = qobject_cast<app::ReportFrame*>(hub->currentPage());
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return report->showButton()->isVisible(); }));
    // Every request fails with a text of several lines.
    const QByteArray refusal = R"({"status":"error","message":"The report could not be made for this period because the )"
                               R"(branch's day book is being closed; please try again in a few minutes or ask the owner."})";
    server.on(report->state()->spec().path, testsupport::Answer::json(refusal));
    testsupport::mouseClick(report->showButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !report->state()->isLoading() && report->currentContent() != static_cast<QWidget*>(report->table()); }));
    auto* text = report->findChild<QLabel*>(QStringLiteral("ReportErrorText"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return text->isVisible(); }));
    expectFits(QStringLiteral("Report-FailureText"));
    auto* retry = report->findChild<QWidget*>(QStringLiteral("ReportErrorRetry"));
    ASSERT_NE(retry, nullptr);
    EXPECT_LE(text->mapTo(report, QPoint(0, text->heightForWidth(text->width()))).y(), retry->mapTo(report, QPoint(0, 0)).y());
}

TEST_P(LayoutCheck, TheBillSummaryFits) {
    ASSERT_NE(openDashboard(), nullptr);
    scriptSummaryItems();
    auto* s = app::makeBillSummary(app::BillKind::DryClean, summaryRoute());
    const QPointer<app::BillSummaryScreen> summary(s);
    checkScreen(QStringLiteral("BillSummary"), s,
                {[&] { return summary && !summary->state()->_isLoading && summary->state()->_billItems.size() == 30; }, kClient});
}

// Every Tab stop of every screen shows where the focus is: Tab and Shift+Tab
// walk the whole chain of each screen, each tab of a hub and each report
// (before and after "Show", its filters card folded and open) at 1280x720 for
// the owner and the staff, and every control the focus stops on shows the
// focus mark in the window's picture while it holds the focus and not after
// the key took it on, and stands inside the view of every scroll area that
// holds it (a table: its current row). On the dashboards the carousel turns a
// page at every stop. A scroll area whose page holds controls of its own is
// no stop.
class FocusMarks : public LayoutCheck {
protected:
    static QString stopName(QWidget* w) {
        QString path;
        for (QWidget* p = w->parentWidget(); p && path.count(QLatin1Char('/')) < 2; p = p->parentWidget())
            if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_")))
                path.prepend(p->objectName() + QLatin1Char('/'));
        QString text = w->accessibleName();
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && text.isEmpty()) text = b->text();
        return QStringLiteral("%1 %2%3 \"%4\"")
            .arg(QString::fromLatin1(w->metaObject()->className()), path, w->objectName(), text.left(30));
    }
    static bool holdsTabStop(const QWidget* page) {
        if (!page) return false;
        for (const QWidget* w : page->findChildren<QWidget*>())
            if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) return true;
        return false;
    }
    // What a stop holds when it is a container (a scroll area's page, a page
    // of the program's own), else nothing.
    static const QWidget* pageOf(const QWidget* w) {
        if (auto* area = qobject_cast<const QScrollArea*>(w)) return area->widget();
        const QMetaObject* m = w->metaObject();
        while (m && m->className()[0] != 'Q') m = m->superClass();
        return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ? w : nullptr;
    }
    // Pixels that differ between two pictures of a widget.
    static int changed(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
        return n;
    }

    // What of `stop` the user must see: a table's current row (the whole row
    // across its view), else the whole control; in the stop's coordinates.
    static QRect mustShow(QWidget* stop) {
        if (auto* view = qobject_cast<QAbstractItemView*>(stop); view && view->currentIndex().isValid()) {
            const QRect cell = view->visualRect(view->currentIndex());
            const QRect row = QRect(0, cell.top(), view->viewport()->width(), cell.height()) & view->viewport()->rect();
            return QRect(view->viewport()->mapTo(view, row.topLeft()), row.size());
        }
        return stop->rect();
    }
    // Where `stop` stands outside the view of a scroll area that holds it,
    // else nothing. It must stand whole inside every such view; one larger
    // than a view must show its start edge across it.
    static QString outOfView(QWidget* stop) {
        const QRect want = mustShow(stop);
        if (want.isEmpty()) return QStringLiteral("nothing of it shown");
        for (QWidget* p = stop->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(p);
            if (!area || !area->viewport()->isAncestorOf(stop)) continue;
            const QRect in(stop->mapTo(area->viewport(), want.topLeft()), want.size());
            const QRect view = area->viewport()->rect();
            const auto fits = [](int lo, int hi, int start, int end) {
                return (lo >= start && hi <= end) || (hi - lo > end - start && lo == start);
            };
            if (!fits(in.left(), in.right(), view.left(), view.right()) ||
                !fits(in.top(), in.bottom(), view.top(), view.bottom()))
                return QStringLiteral("at %1,%2 %3x%4 in the view of %5 (%6x%7)")
                    .arg(in.x())
                    .arg(in.y())
                    .arg(in.width())
                    .arg(in.height())
                    .arg(area->objectName().isEmpty() ? QString::fromLatin1(area->metaObject()->className())
                                                      : area->objectName())
                    .arg(view.width())
                    .arg(view.height());
        }
        return {};
    }
    // Where `stop` and the views around it stand in the window.
    static QList<QRect> placeInViews(QWidget* stop) {
        QWidget* window = stop->window();
        QList<QRect> place{QRect(stop->mapTo(window, QPoint(0, 0)), stop->size())};
        for (QWidget* p = stop->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
                place << QRect(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
        return place;
    }
    // outOfView(stop) once its place in the views has stopped changing: the
    // same over a turn of the loop that runs what the last look's pass set off
    // (a view resized in that pass scrolls on this turn), or still out of view
    // when the wait for it ended.
    static QString settledOutOfView(const QPointer<QWidget>& stop) {
        QList<QRect> before;
        QString out;
        for (int looks = 0; stop && looks < 20; ++looks) {
            const bool shown = testsupport::waitUntil([&] { return !stop || outOfView(stop).isEmpty(); });
            if (!stop) break;
            testsupport::inLoop([] {});
            if (!stop) break;
            const QList<QRect> now = placeInViews(stop);
            out = outOfView(stop);
            if (!shown || now == before) break;  // never in view within the wait's deadline, or settled
            before = now;
        }
        return out;
    }
    // The stop as the window shows it, whatever lies over it.
    static QImage seenInWindow(QWidget* stop) {
        QWidget* window = stop->window();
        return window->grab(QRect(stop->mapTo(window, QPoint(0, 0)), stop->size())).toImage();
    }
    // Turns each carousel shown a page on, and waits for the turn's end.
    void turnCarousels() {
        for (auto* panel : frame->findChildren<app::dashboard::BroadcastPanel*>()) {
            if (!panel->isVisible() || panel->pageCount() < 2) continue;
            testsupport::inLoop([&] { panel->animateTo(++turns_ % panel->pageCount()); });
            EXPECT_TRUE(testsupport::waitUntil([&] { return !panel->turning(); }));
        }
    }

    // Walks the chain by `key` (Tab or Shift+Tab) from the window's focus
    // until a stop comes again.
    void walkTabs(const QString& where, Qt::Key key = Qt::Key_Tab) {
        const QString walk = where + (key == Qt::Key_Tab ? QStringLiteral(" by Tab") : QStringLiteral(" by Shift+Tab"));
        SCOPED_TRACE(walk.toStdString());
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        const auto press = [key](QWidget* w) {
            testsupport::keyClick(w, key == Qt::Key_Backtab ? Qt::Key_Tab : key,
                                  key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        };
        // The first stop the key reaches from where the screen put the focus.
        press(frame->focusWidget() ? frame->focusWidget() : frame.get());
        QPointer<QWidget> stop = frame->focusWidget();
        ASSERT_NE(stop, nullptr);
        QSet<QWidget*> seen;
        QStringList faults;
        while (stop && !seen.contains(stop) && seen.size() < 200) {
            seen.insert(stop);
            const QString name = stopName(stop);
            if (holdsTabStop(pageOf(stop))) faults << QStringLiteral("a container is a stop: ") + name;
            if (confine_ && !confine_->isAncestorOf(stop)) faults << QStringLiteral("outside ") + confine_->objectName() + QStringLiteral(": ") + name;
            if (QApplication::focusWidget() != stop) EXPECT_TRUE(testsupport::showActive(frame.get()));
            turnCarousels();
            // The scrolling the focus asked for: waited for, since a page that grows as it loads
            // (a slow, instrumented run) scrolls again when its view changes size. The verdict
            // is taken where the stop stands once its place has stopped changing: the pass of
            // the loop that ended the wait may also have run a timer that changed the view (a
            // save button shown below it), whose scroll comes on the next turn.
            const QString out = settledOutOfView(stop);
            if (!stop) break;
            if (!out.isEmpty()) faults << QStringLiteral("out of view (%1): %2").arg(out, name);
            const QImage focused = seenInWindow(stop);
            // A label with links moves through them before Tab leaves it.
            for (int links = 0; links < 4 && stop && frame->focusWidget() == stop; ++links) press(stop);
            if (!stop || frame->focusWidget() == stop) break;  // the key closed what it stood on, or it keeps Tab
            const int differ = stop->isVisible() ? changed(focused, seenInWindow(stop)) : INT_MAX;
            if (differ < testsupport::ringPixels(stop) / 2)
                faults << QStringLiteral("no mark (%1 pixels change): %2").arg(differ).arg(name);
            stop = frame->focusWidget();
        }
        EXPECT_GT(seen.size(), 1);
        EXPECT_TRUE(faults.isEmpty()) << walk.toStdString() << ", " << seen.size() << " stops:\n  "
                                      << faults.join(QStringLiteral("\n  ")).toStdString();
    }
    // Both ways round, each from where the screen put the focus.
    void walkBothWays(const QString& where) {
        QPointer<QWidget> start = frame->focusWidget();
        walkTabs(where);
        if (start && start->isVisible()) start->setFocus(Qt::OtherFocusReason);
        walkTabs(where, Qt::Key_Backtab);
    }
    int turns_ = 0;
    QPointer<QWidget> confine_;  // every stop of the walk must lie inside it

    // Opens `screen` over the dashboard and walks it and each of its tabs.
    void walkScreen(const QString& name, QWidget* screen, const Loaded& loaded = {}) {
        onScreen(name, screen, [&](const QPointer<QWidget>& shown, app::AreaFrame* hub, const QStringList& tabs) {
            if (auto* reports = qobject_cast<app::ReportsScreen*>(hub)) {
                for (int i = 0; i < tabs.size(); ++i) walkReport(reports, i);
                return;
            }
            for (int i = 0; i < std::max<qsizetype>(1, tabs.size()) && shown; ++i) {
                if (i) testsupport::inLoop([&] { hub->selectTab(i); });
                const QString tab = tabs.isEmpty() ? name : name + QLatin1Char('-') + tabs[i];
                waitLoaded(tab, i ? std::function<bool()>() : loaded.ready,
                           tabs.isEmpty() ? loaded.shows : loaded.tabShows.value(tabs[i]));
                walkBothWays(tab);
            }
        });
    }

    // A report tab as it opens, and after "Show" with its rows.
    void walkReport(app::ReportsScreen* hub, int i) {
        testsupport::inLoop([&] { hub->selectTab(i); });
        const QString tab = QStringLiteral("Report-") + app::ReportsScreen::tabTitles().value(i);
        auto* report = qobject_cast<app::ReportFrame*>(hub->currentPage());
        if (!report) return walkBothWays(tab);
        ASSERT_TRUE(testsupport::waitUntil([&] { return report->showButton()->isVisible(); })) << tab.toStdString();
        walkBothWays(tab);
        const app::ReportSpec& spec = report->state()->spec();
        server.on(spec.path, testsupport::Answer::json(reportRows(spec)));
        for (const app::ReportChoice& choice : spec.choices)
            if (choice.initial.isEmpty())
                testsupport::inLoop([&] {
                    report->state()->setChoice(
                        choice.key, choice.items.isEmpty() ? QStringLiteral("Normal DC") : choice.items.first().value);
                });
        testsupport::mouseClick(report->showButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !report->state()->isLoading(); }, 10s)) << tab.toStdString();
        waitLoaded(tab, {}, {});
        // As "Show" left the card (folded in a window too low for it), then open
        // with its more filters, the page scrolled to its end as after a walk.
        for (const bool open : {false, true}) {
            if (open) {
                testsupport::inLoop([&] {
                    report->state()->setFiltersExpanded(true);
                    report->state()->setMoreFiltersExpanded(true);
                });
                waitLoaded(tab, {}, {});
                if (auto* page = report->findChild<QScrollArea*>(QStringLiteral("ReportPageScroll")))
                    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
            }
            report->showButton()->setFocus(Qt::TabFocusReason);
            walkBothWays(tab + (open ? QStringLiteral(" shown, filters open") : QStringLiteral(" shown")));
        }
    }
};

TEST_P(FocusMarks, EveryTabStopOfEveryScreenShowsTheMark) {
    const app::UserContext c = ctx();
    server.on(dashtest::kPerms,
              testsupport::Answer::json(
                  R"({"status":"success","permission_row_found":"1","permissions":{"can_manage_clients":1,)"
                  R"("can_billing":1,"can_search":1,"can_payments":1,"can_reports":1,"can_settings":1}})"));
    server.on(
        app::support::kDetailTicketPath,
        testsupport::Answer::json(R"({"status":"success","ticket":{"ticket_id":7,"ticket_no":"TK-0007",)"
                                  R"("subject":"Printer jam","message":"Details","priority":"High","status":"New",)"
                                  R"("created_at":"2026-12-01 10:00:00"},"notes":[]})"));
    // Two broadcasts: the carousel and its controls show.
    server.on(dashtest::kBroadcasts,
              testsupport::Answer::json(R"({"status":"Success","messages":[)"
                                        R"({"id":1,"title":"T1","message":"M1","start_at":"2024-01-01 00:00:00"},)"
                                        R"({"id":2,"title":"T2","message":"M2","start_at":"2024-01-01 00:00:00"}]})"));
    for (const dashtest::Ctx& who : {dashtest::employee(), dashtest::Ctx{}}) {  // the owner's stays for the screens
        app::MenusScreen* dash = open(who, GetParam().size);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        ASSERT_TRUE(settled(dash));
        waitLoaded(QStringLiteral("Dashboard"), {}, {});
        walkBothWays(QStringLiteral("Dashboard-") + who.userType);
        // The drawer open: its controls alone, the dashboard behind out of reach.
        testsupport::inLoop([&] { dash->setDrawerOpen(true); });
        auto* drawer = frame->findChild<QWidget*>(QStringLiteral("Drawer"));
        ASSERT_TRUE(drawer && drawer->isVisible());
        EXPECT_TRUE(drawer->isAncestorOf(frame->focusWidget())) << "the focus stays behind the open drawer";
        confine_ = drawer;
        walkBothWays(QStringLiteral("Drawer-") + who.userType);
        confine_ = nullptr;
        testsupport::inLoop([&] { dash->setDrawerOpen(false); });
    }
    const struct {
        QString name;
        std::function<QWidget*()> make;
        Loaded loaded;
    } screens[] = {
        {QStringLiteral("Login"), [] { return app::makeLogin(); }},
        {QStringLiteral("BillingPage"), [&] { return app::makeBillingPage(c); }},
        {QStringLiteral("BillEntry"),
         [&] {
             return app::makeBillEntry(c, QStringLiteral("Dry Clean"), QStringLiteral("BK-17"),
                                       QStringLiteral("9876543210"));
         },
         {{}, kClient}},
        {QStringLiteral("ManageClients"),
         [&] { return app::makeManageClients(c); },
         {{}, kClient, {{QStringLiteral("All Clients"), kClient}}}},
        {QStringLiteral("Search"),
         [&] { return app::makeSearch(c); },
         {{}, {}, {{QStringLiteral("All Bills"), kBillNo}, {QStringLiteral("Bookings"), kClient}}}},
        {QStringLiteral("Payments"),
         [&] { return app::makePayments(c); },
         {{}, {}, {{QStringLiteral("Daily Expenses"), kClient}}}},
        {QStringLiteral("Reports"), [&] { return app::makeReports(c); }},
        {QStringLiteral("Settings"),
         [&] { return app::makeSettings(c); },
         {{},
          {},
          {{QStringLiteral("Clothes Rates"), QStringLiteral("कुर्ता पायजामा")}, {QStringLiteral("Employees"), kClient}}}},
        {QStringLiteral("ContactUs"),
         [&] { return app::makeContactUs(c); },
         {{}, {}, {{QStringLiteral("Tickets"), QStringLiteral("बिल प्रिंट नहीं हो रहा")}}}},
        {QStringLiteral("TicketDetail"),
         [&] {
             app::SupportTicket t;
             t.ticketId = 7;
             t.ticketNo = QStringLiteral("TK-0007");
             t.subject = QStringLiteral("Printer jam");
             return new app::TicketDetailPage(t, QStringLiteral("shop"), c.userId, c.branchCode, kClient,
                                              app::support::kDetailTicketPath, app::support::kAddNotePath,
                                              app::support::kCloseTicketPath);
         },
         {{}, QStringLiteral("TK-0007")}},
        {QStringLiteral("Notifications"), [&] { return app::makeNotificationsList(c); }, {{}, kClient}},
        {QStringLiteral("BookingDetail"),
         [&] { return app::makeBookingDetail(c, QStringLiteral("BK-17")); },
         {{}, kClient}},
        {QStringLiteral("BillDetail"),
         [&] {
             return app::makeBillDetail(c, kBillNo, QStringLiteral("Dry Clean"), QStringLiteral("Pending"), kClient,
                                        QStringLiteral("9876543210"), QStringLiteral("12, गांधी नगर, पुणे"));
         },
         {{}, QStringLiteral("कुर्ता पायजामा")}},
        {QStringLiteral("BillPaymentLink"),
         [&] {
             return app::makeBillPaymentLink(c.userId, c.branchCode, c.loginType, kBillNo, QStringLiteral("Dry Clean"));
         },
         {{}, kClient}},
        {QStringLiteral("NoBillPayment"),
         [&] {
             return app::makeNoBillPayment(QStringLiteral("BK-17"), c.userId, c.branchCode, c.loginType, 3, 450.0);
         },
         // Its booking loaded: the focus it then moves to the paid field has moved before the walk.
         {[this] {
             auto* s = frame->findChild<app::NoBillPaymentScreen*>();
             return s && s->state()->loaded() && !s->state()->loading;
         }}},
        {QStringLiteral("PrinterSettings"), [] { return app::makePrinterSettings(); }},
        {QStringLiteral("BillSummary"),
         [&] {
             return app::makeBillSummary(app::BillKind::DryClean, summaryRoute());
         },
         {[this] {
              auto* s = frame->findChild<app::BillSummaryScreen*>();
              return s && !s->state()->_isLoading && s->state()->_billItems.size() == 30;
          },
          kClient}},
    };
    scriptSummaryItems();
    for (const auto& s : screens) walkScreen(s.name, s.make(), s.loaded);
}

// Looks a user meets on opening something: the drawer, the bottom sheets,
// the settings hub's tabs and its GST Status box.
class LayoutLooks : public LayoutCheck {
protected:
    // The window and a dialog over it as a screen composing them shows them;
    // saved as a PNG where PELLOMAR_SHOT_DIR names a folder.
    QImage shotWith(QWidget* dialog, const QString& name) const {
        QImage shot = frame->screen()->grabWindow(frame->winId()).toImage().convertToFormat(QImage::Format_ARGB32);
        if (dialog) {
            QPainter p(&shot);
            p.drawImage(dialog->geometry().topLeft() - frame->geometry().topLeft(),
                        dialog->screen()->grabWindow(dialog->winId()).toImage());
        }
        if (const QString dir = qEnvironmentVariable("PELLOMAR_SHOT_DIR"); !dir.isEmpty())
            shot.save(dir + QLatin1Char('/') + shotName(name) + QStringLiteral(".png"));
        return shot;
    }
    // How far apart two colours are, channel by channel.
    static int apart(QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
    // The contrast ratio of two colours (1 to 21).
    static double contrast(QColor a, QColor b) {
        auto luminance = [](const QColor& c) {
            auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
};

// The drawer's header picture stands whole on its white disc, for the owner
// and the staff: the user's initial in white on the house colours, nothing of
// it spilling past the round (a logo a quarter of the window wide did).
TEST_P(LayoutLooks, TheDrawersPictureIsARoundAvatarOnItsDisc) {
    const struct {
        dashtest::Ctx who;
        QString name;
    } users[] = {{dashtest::Ctx{}, QStringLiteral("सुनीता शर्मा")}, {dashtest::employee(), QStringLiteral("கலைச்செல்வி")}};
    for (const auto& u : users) {
        SCOPED_TRACE(u.who.userType.toStdString());
        server.on(dashtest::kDetails,
                  testsupport::Answer::json(QStringLiteral(R"({"status":"success","user_details":{"user_name":"%1",
 "user_photo":"no_image.png","user_regis_date":"2024-03-05"},"shop_details":{"user_shopNm":"Sparkle Laundry","user_shop_logo":""}})")
                                                .arg(u.name)
                                                .toUtf8()));
        app::MenusScreen* dash = open(u.who, GetParam().size);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        ASSERT_TRUE(settled(dash));
        testsupport::inLoop([&] { dash->setDrawerOpen(true); });
        auto* disc = frame->findChild<QWidget*>(QStringLiteral("DrawerDisc"));
        ASSERT_TRUE(disc && disc->isVisible());
        waitLoaded(QStringLiteral("Drawer"), {}, u.name);
        expectFits(QStringLiteral("Drawer-") + u.who.userType);
        const QImage shot = frame->grab(QRect(disc->mapTo(frame.get(), QPoint()), disc->size())).toImage();
        const QRgb ground = app::theme::kDashboardBack.rgb();
        const int d = shot.width();
        for (const QPoint corner : {QPoint(1, 1), QPoint(d - 2, 1), QPoint(1, d - 2), QPoint(d - 2, d - 2)})
            EXPECT_LE(apart(shot.pixel(corner), ground), 8) << "the disc's corner " << corner.x() << "," << corner.y();
        // Inside the round: the house colours around a white letter.
        int house = 0, letter = 0;
        for (int y = d / 4; y < d * 3 / 4; ++y)
            for (int x = d / 4; x < d * 3 / 4; ++x) {
                const QRgb px = shot.pixel(x, y);
                if (qRed(px) < 0x40 && qBlue(px) > 0x70)
                    ++house;
                else if (apart(px, qRgb(255, 255, 255)) < 16)
                    ++letter;
            }
        EXPECT_GT(house, d * d / 8) << "house-coloured pixels inside the round";
        EXPECT_GT(letter, 20) << "white pixels of the initial";
        testsupport::inLoop([&] { dash->setDrawerOpen(false); });
    }
}

// A bottom sheet's rounded corners show the window below, dimmed, never black.
TEST_P(LayoutLooks, TheSelectUserTypeSheetsCornersShowTheDimmedWindowBelow) {
    ASSERT_NE(openDashboard(), nullptr);
    nav()->push(app::makeRegistration());
    QWidget* tile = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (tile = frame->findChild<QWidget*>(QStringLiteral("UserTypeTile"))) && tile->isVisible(); }));
    testsupport::mouseClick(tile, Qt::LeftButton);
    QPointer<app::SelectorSheet> sheet;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible() &&
               sheet->windowTitle() == QLatin1String("Select User Type");
    }));
    const QImage seen = shotWith(sheet, QStringLiteral("SelectUserType"));
    const QImage below = frame->grab().toImage();  // the window with its dim
    const QPoint at = sheet->geometry().topLeft() - frame->geometry().topLeft();
    for (const QPoint corner : {QPoint(1, 1), QPoint(sheet->width() - 2, 1)}) {
        const QRgb px = seen.pixel(at + corner);
        EXPECT_GT(qRed(px) + qGreen(px) + qBlue(px), 3 * 0x40) << "black at " << corner.x() << "," << corner.y();
        EXPECT_LE(apart(px, below.pixel(at + corner)), 8) << corner.x() << "," << corner.y();
    }
    testsupport::inLoop([&] { sheet->reject(); });
}

// The share sheet's title reads against its own ground, from its first
// letter to its last.
TEST_P(LayoutLooks, TheShareSheetsTitleStandsOutFromItsGround) {
    app::MenusScreen* dash = openDashboard();
    ASSERT_NE(dash, nullptr);
    testsupport::mouseClick(dash->shareButton(), Qt::LeftButton);
    QPointer<app::ShareAppSheet> sheet = waitDialog<app::ShareAppSheet>(dash);
    ASSERT_NE(sheet, nullptr);
    auto* title = sheet->findChild<QLabel*>(QStringLiteral("ShareTitle"));
    ASSERT_NE(title, nullptr);
    shotWith(sheet, QStringLiteral("ShareSheet"));
    const QImage drawn = sheet->grab().toImage();
    const QColor ink = title->palette().color(QPalette::WindowText);
    const QRect text = QRect(title->mapTo(sheet.data(), QPoint()), title->size());
    const int width = title->fontMetrics().horizontalAdvance(title->text());
    for (const int x : {text.left() + 1, text.left() + std::min(width, text.width()) - 1}) {
        const QColor ground = drawn.pixelColor(x, text.top() + 1);
        EXPECT_GE(contrast(ink, ground), 3.0)
            << "at x " << x << ": " << ink.name().toStdString() << " on " << ground.name().toStdString();
    }
    testsupport::inLoop([&] { sheet->reject(); });
}

// Each tab's icon is drawn in its tab's text colour: every pixel the icon
// changes lies between the pill's ground and that colour (near black on an
// unselected tab, white on the selected one).
TEST_P(LayoutLooks, TheSettingsTabsIconsTakeTheirTabsTextColour) {
    ASSERT_NE(openDashboard(), nullptr);
    nav()->push(app::makeSettings(ctx()));
    app::AreaFrame* hub = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (hub = qobject_cast<app::AreaFrame*>(nav()->top())) && hub->isVisible(); }));
    QTabBar* bar = hub->tabBar();
    waitLoaded(QStringLiteral("Settings"), {}, {});
    testsupport::saveShot(frame.get(), shotName(QStringLiteral("SettingsTabs")));
    const QRect barRect(bar->mapTo(frame.get(), QPoint()), bar->size());
    const QImage with = frame->grab(barRect).toImage();
    QList<QIcon> icons;
    for (int i = 0; i < bar->count(); ++i) {
        icons << bar->tabIcon(i);
        QPixmap none(bar->iconSize());
        none.fill(Qt::transparent);
        bar->setTabIcon(i, QIcon(none));
    }
    const QImage without = frame->grab(barRect).toImage();
    for (int i = 0; i < bar->count(); ++i) bar->setTabIcon(i, icons[i]);
    for (int i = 0; i < bar->count(); ++i) {
        const QRect r = bar->tabRect(i) & with.rect();
        const QColor text = i == bar->currentIndex() ? QColor(Qt::white) : app::theme::kNearBlack;
        int inked = 0;
        QStringList off;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor g = without.pixelColor(x, y), p = with.pixelColor(x, y);
                if (apart(g.rgb(), p.rgb()) <= 2) continue;
                ++inked;
                // The share of the text colour that gives this pixel over its ground.
                const double dr = text.red() - g.red(), dg = text.green() - g.green(), db = text.blue() - g.blue();
                const double a =
                    ((p.red() - g.red()) * dr + (p.green() - g.green()) * dg + (p.blue() - g.blue()) * db) /
                    std::max(1.0, dr * dr + dg * dg + db * db);
                const QColor meant =
                    QColor::fromRgbF(g.redF() + a * dr / 255, g.greenF() + a * dg / 255, g.blueF() + a * db / 255);
                if (apart(meant.rgb(), p.rgb()) > 16 && off.size() < 3)
                    off << QStringLiteral("%1,%2 %3 over %4").arg(x).arg(y).arg(p.name(), g.name());
            }
        EXPECT_GT(inked, 10) << bar->tabText(i).toStdString() << ": no icon drawn";
        EXPECT_TRUE(off.isEmpty()) << bar->tabText(i).toStdString() << " (" << text.name().toStdString()
                                   << "): " << off.join(QStringLiteral("; ")).toStdString();
    }
}

// The GST Status box shows its drop-down arrow whole: the arrow's ink stands
// inside its box, clear of every edge, and the box inside the field.
TEST_P(LayoutLooks, TheGstStatusBoxShowsItsArrowWhole) {
    ASSERT_NE(openDashboard(), nullptr);
    nav()->push(app::makeSettings(ctx()));
    app::AreaFrame* hub = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (hub = qobject_cast<app::AreaFrame*>(nav()->top())) && hub->isVisible(); }));
    testsupport::inLoop([&] { hub->selectTab(int(hub->tabLabels().indexOf(QStringLiteral("GST")))); });
    QComboBox* box = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (box = frame->findChild<QComboBox*>(QStringLiteral("GST Status"))) && box->isVisible(); }));
    waitLoaded(QStringLiteral("GST"), {}, QStringLiteral("स्पार्कल लॉन्ड्री"));
    testsupport::saveShot(frame.get(), shotName(QStringLiteral("GstStatus")));
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.subControls = QStyle::SC_All;
    opt.currentText = box->currentText();
    const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    ASSERT_TRUE(box->rect().contains(arrow))
        << arrow.x() << "," << arrow.y() << " " << arrow.width() << "x" << arrow.height();
    const QImage drawn = frame->grab(QRect(box->mapTo(frame.get(), QPoint()), box->size())).toImage();
    const QRgb ground = drawn.pixel(arrow.left() - 4, box->height() / 2);
    QRect ink;
    for (int y = arrow.top(); y <= arrow.bottom(); ++y)
        for (int x = arrow.left(); x <= arrow.right(); ++x)
            if (apart(drawn.pixel(x, y), ground) > 40) ink |= QRect(x, y, 1, 1);
    ASSERT_FALSE(ink.isEmpty()) << "no arrow drawn";
    EXPECT_TRUE(arrow.adjusted(1, 1, -1, -1).contains(ink))
        << "arrow's ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << " in its box "
        << arrow.x() << "," << arrow.y() << " " << arrow.width() << "x" << arrow.height();
    EXPECT_GE(ink.width(), 6);
}

INSTANTIATE_TEST_SUITE_P(Looks, LayoutLooks,
                         ::testing::Values(Look{QSize(1280, 720), 1.0}, Look{QSize(1280, 720), 1.25},
                                           Look{QSize(1920, 1080), 1.0}, Look{QSize(1920, 1080), 1.25}),
                         lookName);

INSTANTIATE_TEST_SUITE_P(Looks, FocusMarks, ::testing::Values(Look{QSize(1280, 720), 1.0}), lookName);

// The bell's ink, drawn without its badge, lies clear of where the badge
// stands, for one digit and for "99+".
TEST(BellBadge, NeverCoversTheBell) {
    for (int count : {3, 42, 150}) {
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        auto* bell = new app::IconButtonWithBadge(QStringLiteral("🔔"), count, {}, QColor(Qt::red), QColor(Qt::black), &window);
        row->addWidget(bell);
        row->addStretch();
        window.resize(300, 60);
        window.show();
        ASSERT_TRUE(testsupport::waitUntil([&] { return bell->isVisible() && bell->badgeVisible(); }));
        auto* badge = bell->findChild<QLabel*>(QStringLiteral("NotificationBadge"));
        ASSERT_NE(badge, nullptr);
        const QRect badgeRect = badge->geometry();
        badge->hide();
        const QImage drawn = bell->grab().toImage();
        badge->show();
        const QRgb ground = drawn.pixel(1, drawn.height() - 2);
        QRect ink;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixel(x, y) != ground) ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << count;
        EXPECT_FALSE(ink.intersects(badgeRect)) << count << ": bell ink " << ink.x() << "-" << ink.right()
                                                << ", badge from " << badgeRect.x();
        EXPECT_LE(badgeRect.right(), bell->width() - 1) << count;
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, LayoutCheck,
                         ::testing::Values(Look{QSize(1280, 720), 1.0}, Look{QSize(1280, 720), 1.25},
                                           Look{QSize(1920, 1080), 1.0}, Look{QSize(1920, 1080), 1.25}),
                         lookName);

}  // namespace

}  // namespace TEST_FILE_SCOPE
