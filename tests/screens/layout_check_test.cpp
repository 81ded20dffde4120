// Every screen of the route table and every report tab at the program's own
// window size (1280x720) and at 1920x1080, with the text scale at 1 and 1.25,
// against a scripted server: no visible control overlaps a sibling, lies
// outside its window, is cut by its parent or shows less of its text than it
// holds. A client's name is in Devanagari wherever a screen shows one.
// With PELLOMAR_SHOT_DIR set, each screen is also saved as a PNG there.
#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

#include "billing/bill_summary_screen.h"
#include "dashboard_fixture.h"
#include "layout_check.h"
#include "login/login_screen.h"
#include "ui/icon_button_with_badge.h"
#include "payments/bill_payment_form.h"
#include "payments/bill_payment_link_screen.h"
#include "reports/report_frame.h"
#include "ui/row_table.h"
#include "shell/animated_gradient_button.h"
#include "reports/reports_screen.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "ui/area_frame.h"
#include "ui/selector_sheet.h"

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
        app::LoginScreenState::setReadyDelayForTesting(0);
        app::ReportState::setShowDelayForTesting(0);
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
        app::BillPaymentLinkScreenState::setButtonsDelayForTesting(0);
        server.on(app::BillPaymentLinkScreenState::kLookupPath, testsupport::Answer::json(billAnswer()));
    }
    void TearDown() override {
        DashboardFixture::TearDown();
        app::ReportState::setShowDelayForTesting(300);
        QApplication::setFont(font_);
        qunsetenv("PELLOMAR_TEXT_SCALE");
    }

    static QByteArray billAnswer() {
        return QStringLiteral(R"({"success":true,"bill_id":41,"bill_no":"%1","fy_year":"2025-26",
 "bill_date":"2025-04-03","deliv_date":"3/4/25","client_name":"%2","work_status":"Workdone","tot_qty":"12",
 "bill_amt":"423.73","gst_amt":"76.27","grand_amt":"500","pend_amt":"100","adv_amt":"200"})")
            .arg(kBillNo, kClient)
            .toUtf8();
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

    // Opens `screen` over the dashboard, checks it, and each of its tabs when it is a hub.
    void checkScreen(const QString& name, QWidget* screen, const std::function<bool()>& ready = {}) {
        ASSERT_NE(screen, nullptr) << name.toStdString();
        const int depth = nav()->depth();
        nav()->push(screen);
        const QPointer<QWidget> shown(screen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return shown && shown->isVisible(); })) << name.toStdString();
        if (ready) EXPECT_TRUE(testsupport::waitUntil(ready, 10s)) << name.toStdString() << " never got ready";
        expectFits(name);
        if (auto* hub = qobject_cast<app::AreaFrame*>(shown.data()); hub && !qobject_cast<app::ReportsScreen*>(hub)) {
            const QStringList tabs = hub->tabLabels();
            for (int i = 1; i < tabs.size() && shown; ++i) {
                testsupport::inLoop([&] { hub->selectTab(i); });
                expectFits(name + QLatin1Char('-') + QString(tabs[i]).remove(QLatin1Char(' ')));
            }
        }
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
                    app::makeBillEntry(c, QString::fromLatin1(kind), QStringLiteral("BK-17"), QStringLiteral("9876543210")));
    checkScreen(QStringLiteral("ManageClients"), app::makeManageClients(c));
    checkScreen(QStringLiteral("Search"), app::makeSearch(c));
    checkScreen(QStringLiteral("Payments"), app::makePayments(c));
    checkScreen(QStringLiteral("Settings"), app::makeSettings(c));
    checkScreen(QStringLiteral("ContactUs"), app::makeContactUs(c));
    checkScreen(QStringLiteral("Manual"), app::makeManual());
    checkScreen(QStringLiteral("Notifications"), app::makeNotificationsList(c));
    checkScreen(QStringLiteral("BookingDetail"), app::makeBookingDetail(c, QStringLiteral("BK-17")));
    checkScreen(QStringLiteral("PrinterSettings"), app::makePrinterSettings());
    checkScreen(QStringLiteral("BillDetail"),
                app::makeBillDetail(c, kBillNo, QStringLiteral("Dry Clean"), QStringLiteral("Pending"), kClient,
                                    QStringLiteral("9876543210"), QStringLiteral("12, गांधी नगर, पुणे")));
    QWidget* link = app::makeBillPaymentLink(c.userId, c.branchCode, c.loginType, kBillNo, QStringLiteral("Dry Clean"));
    const QPointer<QWidget> linkScreen(link);
    checkScreen(QStringLiteral("BillPaymentLink"), link, [&] {
        auto* deliver = linkScreen ? linkScreen->findChild<QWidget*>(QStringLiteral("PaymentDeliver")) : nullptr;
        return deliver && deliver->isVisible();
    });
    checkScreen(QStringLiteral("NoBillPayment"),
                app::makeNoBillPayment(QStringLiteral("BK-17"), c.userId, c.branchCode, c.loginType, 3, 450.0));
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
        testsupport::mouseClick(report->showButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !report->state()->isLoading(); }, 10s)) << tab;
        testsupport::pump(50);  // the page laid out again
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
    app::BillSummaryRoute r{QStringLiteral("1001"),       QStringLiteral("BR01"),       QStringLiteral("Owner"),
                            QStringLiteral("Owner"),      QStringLiteral("512"),        kBillNo,
                            QStringLiteral("14-12-2026"), QStringLiteral("17-12-2026"), kClient,
                            QStringLiteral("9876543210")};
    QByteArray items;
    for (int i = 1; i <= 30; ++i)
        items += QStringLiteral(R"(%1{"bill_item_no":%2,"cloth_name":"कुर्ता पायजामा %2","work_type":"Normal DC","qty":2,"rate":"150.00","amount":"300.00"})")
                     .arg(i == 1 ? "" : ",")
                     .arg(i)
                     .toUtf8();
    server.on(QStringLiteral("/applications/varorivova/billing/dryclean/view_dryclean_bill_items.php"), testsupport::
              Answer::json(R"({"success":true,"header":{"tot_qty":"60","bill_amt":"9000.00","tot_gst_rate":12,"tot_gst_amt":"1080.00","grand_amt":"10080.00"},"items":[)" +
                           items + "]}"));
    auto* s = app::makeBillSummary(app::BillKind::DryClean, r);
    const QPointer<app::BillSummaryScreen> summary(s);
    checkScreen(QStringLiteral("BillSummary"), s, [&] { return summary && !summary->state()->_isLoading && summary->state()->_billItems.size() == 30; });
}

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
