// The search hub's bill tabs against the stand-in server, through widgets and keys only: each
// tab finds a demo bill (the bill-wise tab one made this year by another till) and opens its
// detail; the mobile tab's sheet prints the bill, whose PDF opens in pdftotext naming it.
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <QUrl>

#include "fake_plugins.h"
#include "search/all_bills_search.h"
#include "search/bill_list_search.h"
#include "search/bill_wise_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/api_client.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/billing_detail_screen.h"
#include "ui/date_picker.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using testsupport::FakePlugins;

namespace {

// Fixture for the search hub: a test opens the hub, goes to a tab, narrows the search by kind,
// date, serial or mobile number, and follows a found bill into its detail screen. The helpers each
// wait for their sheet, calendar or page to open and close again, because the next key or click
// must not meet a leftover overlay. Request counts show when a tab asked the server again.
class SearchE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        // The fake plugins are one shared instance: URLs left from an earlier test would end the
        // wait for a printed file too soon.
        FakePlugins::instance().reset();
        app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
        app::AllBillSearchScreen::setShowButtonDelayForTesting(0);
        app::BillWiseScreen::setDelaysForTesting(0, 50);
        app::BillListSearchScreen::setDelaysForTesting(0, 50);
    }
    // The hub is the first screen of the app here, with a ready user context and so no login.
    // Gives null when it does not appear.
    app::SearchScreen* openHub() {
        start([] {
            return app::makeSearch(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                                    QStringLiteral("Owner")});
        });
        return waitFor<app::SearchScreen>();
    }
    template <typename T>
    T* tab(app::SearchScreen* hub, int index) {
        // Clicks the tab's middle and waits until the hub's current page is a `T`. A wrong index
        // or type ends in a timeout and null, which the tests assert on.
        QTabBar* bar = hub->tabBar();
        testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        T* page = nullptr;
        testsupport::waitUntil([&] { return (page = qobject_cast<T*>(hub->currentPage())) != nullptr; });
        return page;
    }
    // Finds a descendant by object name, at any depth; null when there is none of that name and
    // type. Buttons are the default type, others are named in the call.
    template <typename T = QPushButton>
    static T* child(QWidget* root, const char* name) {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    // Opens the bill type sheet and clicks the button whose object name is `kind`, so the text
    // must match exactly, as in "Dry Clean".
    void chooseKind(QWidget* page, const QString& kind) {
        click(child(page, "BillTypeBox"));
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
        // The sheet may be deleted as it closes. The guarded pointer then turns null, and the wait
        // below accepts that as well as a hidden sheet.
        QPointer<app::SelectorSheet> guard(sheet);
        click(sheet->findChild<QPushButton*>(kind));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !guard || !guard->isVisible(); }));
        // The window manager gives the main window back its activation.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // Opens the date picker from `box` and walks its calendar to `day` by keys: Page Up or
    // Down a month at a time, the arrows a day at a time, then Enter.
    void pickByKeys(QPushButton* box, const QDate& day) {
        click(box);
        auto* picker = overlay<app::DatePickerOverlay>();
        ASSERT_NE(picker, nullptr);
        QCalendarWidget* calendar = picker->calendar();
        // The focus widget is looked up for each key, since the keys go to whatever has the focus
        // at that moment.
        auto key = [](Qt::Key k) { testsupport::keyClick(QApplication::focusWidget(), k); };
        // Without this wait the first keys could go to a widget outside the calendar.
        ASSERT_TRUE(testsupport::waitUntil([&] { return calendar->isAncestorOf(QApplication::focusWidget()); }));
        // Year times 12 plus month puts months on one scale across years: December 2022 is 24276
        // and January 2023 is 24277, so one Page Up leads from the second to the first. At most
        // one of the two loops runs.
        while (calendar->selectedDate().year() * 12 + calendar->selectedDate().month() > day.year() * 12 + day.month())
            key(Qt::Key_PageUp);
        while (calendar->selectedDate().year() * 12 + calendar->selectedDate().month() < day.year() * 12 + day.month())
            key(Qt::Key_PageDown);
        // Both dates now lie in the same month. `n` is the signed distance in days and moves
        // towards zero: from the 16th to the 13th it starts at -3 and gives three Left keys.
        for (qint64 n = calendar->selectedDate().daysTo(day); n != 0; n += n > 0 ? -1 : 1) key(n > 0 ? Qt::Key_Right : Qt::Key_Left);
        // Checked before Return, so that a key the calendar did not follow shows up here and not
        // as a wrong search result.
        ASSERT_EQ(calendar->selectedDate(), day);
        key(Qt::Key_Return);
        // The picker has to be gone before the page beneath can be used again.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !app::ModalOverlay::openIn(frame.get()); }));
    }
    // Enter on the first card; gives the detail once its bill has loaded.
    app::BillingDetailScreen* openFirstCard(app::searchkit::BillCardList* cards) {
        // The list needs the focus first, as Return acts on its current card. When the detail
        // appears but its bill does not load, the failure is recorded and the screen is still
        // returned; null means that no detail came.
        testsupport::inLoop([cards] { cards->setFocus(); });
        testsupport::keyClick(cards, Qt::Key_Return);
        auto* detail = waitFor<app::BillingDetailScreen>();
        if (detail) EXPECT_TRUE(testsupport::waitUntil([detail] { return detail->loadedView()->isVisible(); }, 10s));
        return detail;
    }
};

TEST_F(SearchE2E, AllBillsFindsADemoDayAndOpensItsBill) {
    auto* hub = openHub();
    ASSERT_NE(hub, nullptr);
    auto* page = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
    ASSERT_NE(page, nullptr);
    // The tab sends its first request by itself on opening, before any button is pressed; the
    // later count builds on this one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("all_bills_search.php") == 1 && child(page, "SearchButton")->isVisible(); }, 10s));
    testsupport::inLoop([&] { child<QCheckBox>(page, "UseDateRange")->setFocus(); });
    testsupport::keyClick(child<QCheckBox>(page, "UseDateRange"), Qt::Key_Space);
    pickByKeys(child(page, "BillDate"), QDate(2023, 1, 13));
    click(child(page, "SearchButton"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->cards()->isVisible() && page->cards()->count() == 1; }, 10s));
    // 13 January 2023 belongs to the fiscal year 2022-23, which is the middle part of the bill
    // number.
    EXPECT_EQ(page->cards()->card(0).title, QStringLiteral("Bill No: BR01/2022-23/0003"));
    EXPECT_EQ(child<QLabel>(page, "Summary_TotalAmount")->text(), QStringLiteral("₹75.52"));
    auto* detail = openFirstCard(page->cards());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->state()->args().billType, QStringLiteral("Press"));
    EXPECT_EQ(detail->state()->_clientName.value_or(QString()), QStringLiteral("Farah Khan"));
    click(detail->backButton());
    // Three requests: the opening one, the search, and a reload on coming back from the detail.
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("all_bills_search.php") == 3; }, 10s));
    // After the reload the single card shows that the chosen date still applies.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->cards()->isVisible() && page->cards()->count() == 1; }, 10s));
}

TEST_F(SearchE2E, BillWiseFindsThisYearsBillByKindAndSerial) {
    // Another till makes a press bill today: serial 1 of this fiscal year.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy"));
    const app::FormFields bill{{QStringLiteral("bill_type"), QStringLiteral("Press")},
                               {QStringLiteral("client_name"), QStringLiteral("Meera Iyer")},
                               {QStringLiteral("whatsapp_no"), QStringLiteral("9876543210")},
                               {QStringLiteral("user_id"), QStringLiteral("1001")},
                               {QStringLiteral("branch_code"), QStringLiteral("BR01")},
                               {QStringLiteral("bill_date"), today},
                               {QStringLiteral("bill_time"), QStringLiteral("10:15:00")},
                               {QStringLiteral("deliv_date"), today}};
    // The bill is posted straight to the server and not through a screen, so the app has to find
    // it by searching. `run` gives the finished reply, whose status is checked before the body is
    // parsed.
    const auto made = testsupport::run(app::ApiClient::instance().postForm(
        QStringLiteral("/applications/varorivova/billing/press/create_bill.php"), bill, 10s));
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    // The demo shop already has bills of this year: the new one's number is the server's answer.
    const QString madeNo = QJsonDocument::fromJson(made.body).object().value(QStringLiteral("bill_no")).toString();
    // The part after the second slash, as a number: "0003" becomes 3 and is typed as "3". A
    // missing or non-numeric part becomes 0, which the next assertion catches.
    const QString madeSerial = QString::number(madeNo.section(QLatin1Char('/'), 2).toInt());
    ASSERT_NE(madeSerial, QStringLiteral("0")) << made.body.toStdString();

    auto* hub = openHub();
    ASSERT_NE(hub, nullptr);
    auto* page = tab<app::BillWiseScreen>(hub, 1);
    ASSERT_NE(page, nullptr);
    chooseKind(page, QStringLiteral("Press"));
    auto* serial = child<QLineEdit>(page, "SerialField");
    // Choosing the kind moves the focus to the serial field by itself; no click is made there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(serial); }));
    testsupport::inLoop([serial, madeSerial] { QTest::keyClicks(serial, madeSerial); });
    testsupport::keyClick(serial, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return child<QWidget>(page, "NoLines")->isVisible(); }, 10s))
        << "the new bill has no lines yet";
    // The year comes from today's date by the app's own rule, so the test does not depend on the
    // year it runs in.
    const QString fy = app::BillWiseScreenState::_computeFyYear(QDate::currentDate());
    // Only kind and serial were entered, so equality with the server's number shows that branch
    // and fiscal year were filled in correctly.
    EXPECT_EQ(page->state()->resultBillNo.value_or(QString()), madeNo);
    EXPECT_TRUE(madeNo.startsWith(QStringLiteral("BR01/") + fy + QLatin1Char('/')));
    // Ctrl+D opens the detail while the focus is still in the serial field.
    testsupport::keyClick(serial, Qt::Key_D, Qt::ControlModifier);
    auto* detail = waitFor<app::BillingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([detail] { return detail->loadedView()->isVisible(); }, 10s));
    EXPECT_EQ(detail->state()->args().billNo, madeNo);
}

TEST_F(SearchE2E, MobileFindsTheClientsBillsAndTheSheetPrintsOne) {
    auto* hub = openHub();
    ASSERT_NE(hub, nullptr);
    auto* page = tab<app::MobileNoWiseScreen>(hub, 2);
    ASSERT_NE(page, nullptr);
    chooseKind(page, QStringLiteral("Press"));
    auto* mobile = page->mobileField();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(mobile); }));
    // Typed with country code and spaces, a form that must still find the client's one bill.
    testsupport::inLoop([mobile] { QTest::keyClicks(mobile, QStringLiteral("+91 99887 76655")); });
    testsupport::keyClick(mobile, Qt::Key_Return);
    auto* cards = page->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 1; }, 10s));
    // This is the same press bill that the all-bills test finds by its date, and the sheet's 75.52
    // below is the total seen there.
    EXPECT_EQ(cards->card(0).title, QStringLiteral("Bill No: BR01/2022-23/0003"));
    EXPECT_EQ(child<QLabel>(page, "Summary_Delivered")->text(), QStringLiteral("1"));

    // The Menu key holds the first card: its sheet, then Print.
    testsupport::inLoop([cards] { cards->setFocus(); });
    testsupport::keyClick(cards, Qt::Key_Menu);
    auto* sheet = overlay();
    ASSERT_NE(sheet, nullptr);
    // The sheet can be open before its buttons exist, so the wait is for the Print button itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child(sheet, "SheetPrint") != nullptr; }, 10s));
    EXPECT_EQ(child<QLabel>(sheet, "TotalsBar")->text(), QStringLiteral("Total Qty: 6     Grand Amt: 75.52"));
    click(child(sheet, "SheetPrint"));
    // Printing ends with a URL handed to the fake launcher, where the test picks up the path of
    // the PDF.
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }, 10s));
    const QString file = QUrl(FakePlugins::instance().launchedUrls.last()).toLocalFile();
    // The slashes of the bill number become underscores, because in a file name they would
    // separate folders.
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Bill_BR01_2022-23_0003.pdf"))) << file.toStdString();
    QProcess pdftotext;
    // "-" sends the text to standard output. The tool must be installed: if it cannot start,
    // `waitForFinished` gives false and the test stops there.
    pdftotext.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
    EXPECT_TRUE(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains(QStringLiteral("BR01/2022-23/0003")));
    // Closes the sheet, which would otherwise keep the keys meant for the card list.
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app::ModalOverlay::openIn(frame.get()); }));

    auto* detail = openFirstCard(cards);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->state()->args().clientName.value_or(QString()), QStringLiteral("Farah Khan"));
    click(detail->backButton());
    // One request from the search and one from the reload after the detail was closed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsTo("mobileno_wise_search.php") == 2; }, 10s));
}

// This tab needs both a kind and a day: the dry clean bill of 16 January 2023 must be the only
// card. Its client is read from the card's first line and its number from the detail's arguments,
// so list and detail are checked against the same bill.
TEST_F(SearchE2E, DateFindsADayOfOneKindAndOpensItsBill) {
    auto* hub = openHub();
    ASSERT_NE(hub, nullptr);
    auto* page = tab<app::DateWiseScreen>(hub, 3);
    ASSERT_NE(page, nullptr);
    chooseKind(page, QStringLiteral("Dry Clean"));
    pickByKeys(child(page, "BillDate"), QDate(2023, 1, 16));
    click(child(page, "SearchButton"));
    auto* cards = page->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 1; }, 10s));
    EXPECT_EQ(cards->card(0).lines.first(), QStringLiteral("Client: Arjun Mehta"));
    auto* detail = openFirstCard(cards);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->state()->args().billNo, QStringLiteral("BR01/2022-23/0006"));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
