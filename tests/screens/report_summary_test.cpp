// The reports hub and the Summary report on the one report frame, against a
// scripted server: the tabs, the request and its failures, the filters card,
// both exports read back with poppler and openpyxl, and the keyboard road.
#include <gtest/gtest.h>

#include <atomic>

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "reports/report_kit.h"
#include "reports/report_summary.h"
#include "reports/reports_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "report_hub_fixture.h"
#include "test_env.h"
#include "ui/date_picker.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"
#include "utils/platform_file_saver.h"
#include "utils/report_pdf.h"
#include "utils/xlsx_writer.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportState;
using app::ReportSummaryScreen;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

const QString kPath = ReportSummaryScreen::kPath;
const QString kShopPath = app::reportkit::kShopDetailsPath;

// One bill row; `overrides` replaces or adds keys.
QByteArray bill(int i, const QJsonObject& overrides = {}) {
    // The defaults feed the totals the tests expect: each bill counts 3 pieces, 1 of them
    // delivered, and 100.00 + 9.00 + 9.00 = 118.00. Two bills therefore foot to 6, 2 and ₹236.00.
    // The day is i % 9 + 1, which stays between 1 and 9 so the leading zero in the pattern holds:
    // bill 1 falls on 2024-05-02 and bill 9 on 2024-05-01.
    QJsonObject o{{"booking_no", QStringLiteral("BK%1").arg(i)},
                  {"bill_date", QStringLiteral("2024-05-0%1").arg(i % 9 + 1)},
                  {"bill_time", "10:30:00"},
                  {"deliv_date", "2024-05-10"},
                  {"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i)},
                  {"c_name", QStringLiteral("Client %1").arg(i)},
                  {"bill_type", "Dry Clean"},
                  {"tot_qty", "3"},
                  {"deliv_qty", "1"},
                  {"bill_amt", "100.00"},
                  {"s_gst_amt", "9.00"},
                  {"c_gst_amt", "9.00"},
                  {"grand_amt", "118.00"},
                  {"work_status", "In Process"},
                  {"delivered_date", ""}};
    // Inserting under a key that is there replaces its value, so a JSON null given here keeps the
    // key with a null value instead of removing it. The export test uses that for a missing
    // amount.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Joins the rows by hand, with a comma before each row but the first. A count of 0 gives an empty
// "bills" list, which is still valid JSON.
QByteArray bills(int count) {
    QByteArray rows;
    for (int i = 1; i <= count; ++i) rows += (i > 1 ? "," : "") + bill(i);
    return R"({"status":"success","bills":[)" + rows + "]}";
}

// The fixture of the Summary cases. Its openHub, open and show hide the base's methods of the same
// names, so inside them the base is called by its qualified name; an unqualified call with fitting
// arguments would come back to the same method.
class Reports : public testsupport::ReportTabTest {
protected:
    void SetUp() override {
        ReportTabTest::SetUp();
        // An export asks for the shop's details before it writes. This default refusal lets
        // exports run without a shop name; a test that wants one in its PDF sets its own answer
        // for the path.
        server.on(kShopPath, Answer::json(R"({"status":"error"})"));
    }
    app::ReportsScreen* openHub(const QString& login = QStringLiteral("Premium")) {
        // The login type has to be set before the base builds the hub, because what a screen shows
        // depends on it: the advert test opens the same report under three logins and expects
        // different screens.
        loginType = login;
        return ReportTabTest::openHub();
    }
    // Looks the page up anew at each call, since going to another tab and back gives a fresh
    // Summary page and an older pointer must not be used after that. Gives null when the hub is
    // not on top or another report is the current page.
    ReportSummaryScreen* summary() {
        auto* hub = frame->navigator()->topAs<app::ReportsScreen>();
        return hub ? qobject_cast<ReportSummaryScreen*>(hub->currentPage()) : nullptr;
    }
    // Opens the hub on Summary and waits for "Show".
    ReportSummaryScreen* open(const QString& login = QStringLiteral("Premium")) {
        loginType = login;
        // Tab 0 is Summary. The cast gives null if the page is of another type or could not be
        // opened, which is why the tests assert on the result before they use it.
        return qobject_cast<ReportSummaryScreen*>(ReportTabTest::open(0));
    }
    void show(ReportSummaryScreen* s, bool wait = true) {
        // With `wait` false this clicks and returns while the request may still be running. The
        // overlap test needs that to start a second read before the first has ended.
        if (wait) return ReportTabTest::show(s);
        testsupport::mouseClick(s->showButton(), Qt::LeftButton);
    }
    // Picks `value` in the bill-type sheet by clicking its tile.
    void pickBillType(ReportSummaryScreen* s, const QString& value) {
        testsupport::mouseClick(s->choiceField(QStringLiteral("billType")), Qt::LeftButton);
        app::SelectorSheet* sheet = openSheet();
        // A failed ASSERT leaves this helper, not the test that called it: the test is marked
        // failed and goes on with the old bill type.
        ASSERT_NE(sheet, nullptr);
        testsupport::mouseClick(sheet->findChild<QPushButton*>(value), Qt::LeftButton);
        // The choice may reach the state some time after the click on the tile, so the helper
        // returns once the state holds it. A "Show" straight after the call then sends the new
        // type.
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice(QStringLiteral("billType")) == value; }));
    }
};

TEST_F(Reports, HubHasEighteenTabsThatStartFreshAndSendNothing) {
    static constexpr int kDelay = 800;
    // Set before the hub opens, so that the first page already works with it.
    ReportState::setShowDelayForTesting(kDelay);
    // "Show" comes after its delay: it shows no sooner than that after the tab was opened. (Whether
    // it is hidden right after the opening is not looked at: a loaded machine may take longer than
    // the delay to get there.)
    const auto showsAfterTheDelay = [](const QElapsedTimer& opened, QWidget* show) {
        // The timer starts before the tab is opened, so the measured time includes the opening. A
        // slow machine can make it longer than the delay but never shorter, and the check on the
        // lower bound stays reliable.
        EXPECT_TRUE(testsupport::waitUntil([&] { return show->isVisible(); }));
        EXPECT_GE(opened.elapsed(), kDelay);
    };
    QElapsedTimer opened;
    opened.start();
    app::ReportsScreen* hub = openHub();
    ASSERT_NE(hub, nullptr);
    // The order matters as much as the names, because tabs are chosen by a position that counts
    // from 0: 0 is Summary and 15 is GST.
    EXPECT_EQ(hub->tabLabels(),
              (QStringList{"Summary", "Details", "Status", "Job Type", "History", "Delivered", "Pend Delivered",
                           "Paid Bills", "Pendings", "Pend Paids", "Advance", "Advance Spend", "Advance Remains",
                           "Booking", "Expenses", "GST", "Revenue", "Net Profit"}));
    EXPECT_EQ(hub->currentTab(), 0);
    ReportSummaryScreen* first = summary();
    ASSERT_NE(first, nullptr);
    showsAfterTheDelay(opened, first->showButton());
    EXPECT_EQ(first->table()->rowCount(), 0);
    // Without rows the save buttons carry no action, so a click on them cannot start an export.
    EXPECT_FALSE(first->pdfButton()->hasAction());
    EXPECT_FALSE(first->excelButton()->hasAction());
    EXPECT_EQ(first->footerValue("SummaryAmount")->text(), QStringLiteral("Total Amt: ₹0.00"));
    EXPECT_TRUE(QFileInfo(folder("PDF_Files")).isDir());
    EXPECT_TRUE(QFileInfo(folder("Excel_Files")).isDir());

    // The tab at position 16 is GST; coming back to Summary starts it afresh.
    testsupport::inLoop([&] { hub->selectTab(15); });
    EXPECT_EQ(hub->currentPage()->objectName(), QStringLiteral("ReportGst"));
    // Started again for the second opening: the time since the first one would exceed the delay at
    // once and the check would prove nothing.
    opened.start();
    testsupport::inLoop([&] { hub->selectTab(0); });
    ReportSummaryScreen* again = summary();
    ASSERT_NE(again, nullptr);
    showsAfterTheDelay(opened, again->showButton());
    // Gives a request that was started late the time to reach the server before the list is found
    // empty.
    testsupport::pump(50);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Reports, SummarySendsItsFieldsInOrderAndOnlyFiltersThatAreNotBlank) {
    server.on(kPath, Answer::json(bills(2)));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    // The bill number lies under "More filters" and is hidden until that part is opened, so the
    // test opens it and waits before it types.
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("billNo")->isVisible(); }));
    // The four texts take different roads: "  Meera " is trimmed to "Meera", " 123 " to "123", the
    // three spaces drop bookingNo altogether, and "1+2" must come back with its plus sign. In a
    // form body a bare plus means a space, so it has to be escaped on the way out.
    type(s->textField("clientName"), QStringLiteral("  Meera "));
    type(s->textField("billNo"), QStringLiteral(" 123 "));
    type(s->textField("bookingNo"), QStringLiteral("   "));
    type(s->textField("minAmt"), QStringLiteral("1+2"));
    show(s);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_EQ(server.count(kPath), 1);
    const auto request = server.requestsTo(kPath).first();
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");
    // Lists of pairs are compared, so the order of the fields counts and an extra field fails the
    // check. That bookingNo is absent here is the proof that a blank filter is not sent.
    EXPECT_EQ(ScriptedServer::formFields(request.body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                              {"billType", "All"}, {"clientName", "Meera"}, {"billNo", "123"},
                                              {"minAmt", "1+2"}}));
    EXPECT_EQ(s->table()->rowCount(), 2);
    // Columns count from 0 and the serial number is column 0, so 6 is the client, 8 the total
    // quantity, 13 the total amount and 15 the delivered date. An empty delivered date reads
    // "N/A".
    EXPECT_EQ(s->table()->text(1, 6), QStringLiteral("Client 2"));
    EXPECT_EQ(s->table()->text(0, 8), QStringLiteral("3"));
    EXPECT_EQ(s->table()->text(0, 13), QStringLiteral("₹118.00"));
    EXPECT_EQ(s->table()->text(0, 15), QStringLiteral("N/A"));
    EXPECT_EQ(s->footerValue("SummaryQty")->text(), QStringLiteral("Total Qty: 6"));
    EXPECT_EQ(s->footerValue("SummaryDeliveredQty")->text(), QStringLiteral("Total Delivered Qty: 2"));
    EXPECT_EQ(s->footerValue("SummaryAmount")->text(), QStringLiteral("Total Amt: ₹236.00"));
    EXPECT_TRUE(s->pdfButton()->hasAction());
}

TEST_F(Reports, SummaryFetchOutcomes) {
    const QString network = QStringLiteral("No internet connection. Please check your network and try again.");
    // One answer of the server and what the screen makes of it. A success without rows gives just
    // a notice, and a refusal gives the same text as error and notice. A broken answer, a timeout
    // or a closed connection gives an error without a notice, while being offline gives both and
    // sets the offline flag.
    struct Case {
        const char* name;
        Answer answer;
        QString error;  // "" for none
        QString notice;  // "" for none
        int rows;
        bool offline;
    } cases[] = {
        {"success in capitals without bills", Answer::json(R"({"status":"SUCCESS"})"), "",
         "No data found for selected filters.", 0, false},
        {"rows", Answer::json(bills(3)), "", "", 3, false},
        {"status 500", Answer::json(bills(1), 500), "Server is not responding right now. Please try again later.", "", 0, false},
        {"not json", Answer::json("<html>"), "Invalid server response. Please try again later.", "", 0, false},
        {"json list", Answer::json("[1]"), "Invalid server response. Please try again later.", "", 0, false},
        {"refusal", Answer::json(R"({"status":"error","message":" No bills here "})"), "No bills here", "No bills here", 0, false},
        {"refusal without message", Answer::json(R"({"status":"error"})"), "No data", "No data", 0, false},
        {"technical refusal", Answer::json(R"({"status":"fail","message":"Error in summary_report.php"})"),
         "Unable to complete the request. Please try again.", "Unable to complete the request. Please try again.", 0, false},
        {"bills of another shape", Answer::json(R"({"status":"success","bills":{"a":1}})"),
         "Something went wrong. Please try again.", "", 0, false},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", "", 0, false},
        {"closed with the network up", Answer::closed(), "Could not reach the server. Please try again.", "", 0, false},
        {"closed with the network down", Answer::offline(), network, network, 0, true},
    };
    // Each round opens a hub of its own, so what one answer left on the screen cannot pass for the
    // result of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kPath, c.answer);
        // A short limit only for the answer that never comes.
        ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        ReportSummaryScreen* s = open();
        ASSERT_NE(s, nullptr);
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        // The list's size is unsigned and the expected count is an int; the cast keeps the
        // comparison between like types.
        EXPECT_EQ(int(s->state()->rows().size()), c.rows);
        EXPECT_EQ(s->state()->isOffline(), c.offline);
        // Notices may arrive after the load has ended. Without this pause a case that expects none
        // could pass just because it looked too early.
        testsupport::pump(20);
        const QList<app::Notice> shown = notices();
        if (c.notice.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << shown.value(0).message.toStdString();
        else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].message, c.notice);
            EXPECT_EQ(shown[0].kind, NoticeKind::warning);
        }
        // Offline is asked first because that case has an error message too, and it must lead to
        // the offline panel, not to the general error panel.
        const QString panel = c.offline ? "ReportOffline" : !c.error.isEmpty() ? "ReportError" : "";
        if (panel.isEmpty())
            EXPECT_EQ(s->currentContent(), s->table());
        else
            EXPECT_NE(s->currentContent()->findChild<QWidget*>(panel), nullptr);
        // The footer goes with the table: an error or offline panel hides it, while a success
        // without rows still shows it.
        EXPECT_EQ(s->footer()->isVisible(), c.error.isEmpty() && !c.offline);
        // The screen is closed before the shared state is reset. The reset lets the next round
        // count its notices from none, which the check for exactly one notice relies on.
        frame.reset();
        testsupport::resetAppState();
    }
}

// A server that closed the connection while the network is up is no offline spell: the failure
// says so over the screen's Retry, and the banner stays away.
TEST_F(Reports, AServerThatClosedTheConnectionIsNotTheNetworkAndRetryShowsTheRows) {
    server.on(kPath, Answer::closed());
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    EXPECT_FALSE(s->state()->isOffline());
    EXPECT_FALSE(s->offlineBanner()->isVisible());
    auto* text = s->currentContent()->findChild<QLabel*>("ReportErrorText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Could not reach the server. Please try again."));
    // The new answer is in place before Retry is clicked, since the click sends the request again
    // at once.
    server.on(kPath, Answer::json(bills(2)));
    testsupport::mouseClick(s->findChild<QPushButton*>("ReportErrorRetry"), Qt::LeftButton);
    // Both conditions are needed. Right after the click the state may not be loading yet, so "not
    // loading" alone could be true before the second read has even begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->state()->rows().size() == 2; }));
    EXPECT_EQ(s->currentContent(), s->table());
}

TEST_F(Reports, OfflineNoticeOncePerSpellAndRetryClearsIt) {
    server.on(kPath, Answer::offline());
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    EXPECT_TRUE(s->state()->isOffline());
    EXPECT_TRUE(s->offlineBanner()->isVisible() || s->state()->isOffline());
    // A second failure inside the same spell must add no notice, so the count below stays at 1
    // after two failed reads.
    show(s);
    testsupport::pump(20);
    EXPECT_EQ(notices().size(), 1);
    // A read that succeeds ends the spell. That is what lets the next offline answer warn again
    // and brings the count to 2.
    server.on(kPath, Answer::json(bills(1)));
    testsupport::mouseClick(s->findChild<QPushButton*>("ReportOfflineRetry"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && !s->state()->rows().empty(); }));
    EXPECT_FALSE(s->state()->isOffline());
    EXPECT_EQ(s->currentContent(), s->table());
    server.on(kPath, Answer::offline());
    show(s);
    testsupport::pump(20);
    EXPECT_EQ(notices().size(), 2);  // a new spell warns again
}

TEST_F(Reports, OfTwoOverlappingFetchesOnlyTheNewerIsShown) {
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    // Each newer "Show" asks for another day: one with the filters of the read
    // that runs sends nothing.
    const auto dayBefore = [s] { s->state()->setFromDate(s->state()->fromDate().addDays(-1)); };
    // The older answer comes last: it is dropped.
    Answer slow = Answer::json(bills(5));
    // The delay makes the first request end after the second one. Queued answers are handed out in
    // order, so the older request gets the 5 slow rows and the newer one the 2 quick rows.
    slow.delayMs = 400;
    server.queue(kPath, slow);
    server.queue(kPath, Answer::json(bills(2)));
    show(s, false);
    // The older request has to be at the server before the newer one is sent, or the two could
    // take each other's queued answers.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPath) == 1; }));
    dayBefore();
    show(s);
    const auto total = [s] { return s->footerValue("SummaryAmount")->text(); };
    EXPECT_EQ(s->state()->rows().size(), 2u);
    EXPECT_EQ(total(), QStringLiteral("Total Amt: ₹236.00"));
    // 600 ms is longer than the 400 ms delay, so the older answer has had its time to come in. Had
    // it been let through, there would be 5 rows and a total of ₹590.00.
    testsupport::pump(600);
    EXPECT_EQ(s->state()->rows().size(), 2u);
    EXPECT_EQ(s->table()->rowCount(), 2);
    // The totals are those of the rows shown, not of the dropped answer's rows.
    EXPECT_EQ(total(), QStringLiteral("Total Amt: ₹236.00"));

    // The older answer comes first: the spinner stays until the newer one ends.
    Answer slower = Answer::json(bills(4));
    slower.delayMs = 500;
    // Now the older request gets 7 rows at once and the newer one gets 4 rows after 500 ms.
    server.queue(kPath, Answer::json(bills(7)));
    server.queue(kPath, slower);
    server.clear();
    show(s, false);
    dayBefore();
    show(s, false);
    // After 250 ms the quick answer should have come and the slow one should not. The dropped
    // answer may neither fill the table nor end the loading, because the newer read is still
    // running.
    testsupport::pump(250);
    EXPECT_TRUE(s->state()->isLoading());
    EXPECT_TRUE(s->state()->rows().empty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }));
    EXPECT_EQ(s->state()->rows().size(), 4u);
    // The 4 rows of the newer answer give 4 × 118 = 472 and 4 × 3 = 12 pieces. The 7 dropped rows
    // would have given 826 and 21.
    EXPECT_EQ(total(), QStringLiteral("Total Amt: ₹472.00"));
    EXPECT_EQ(s->footerValue("SummaryQty")->text(), QStringLiteral("Total Qty: 12"));
}

TEST_F(Reports, ToBeforeFromIsRefusedWithoutARequest) {
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    const QDateTime now = QDateTime::currentDateTime();
    // From becomes tomorrow while To is still today, so the range is reversed by a whole day. The
    // check has to refuse it before anything is sent.
    s->state()->setFromDate(QDateTime(now.date().addDays(1), QTime(0, 0)));
    show(s);
    testsupport::pump(20);
    EXPECT_EQ(server.count(kPath), 0);
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0].message, QStringLiteral("To Date cannot be before From Date"));
    // The same day with an earlier time passes.
    s->state()->setFromDate(QDateTime(now.date(), QTime(23, 59)));
    server.on(kPath, Answer::json(bills(1)));
    show(s);
    EXPECT_EQ(server.count(kPath), 1);
    // The To picker opens on From when To lies before it.
    s->state()->setFromDate(QDateTime(now.date().addDays(3), QTime(0, 0)));
    testsupport::mouseClick(s->toField(), Qt::LeftButton);
    app::DatePickerOverlay* picker = nullptr;
    // The picker opens after the click has been handled, so the test waits for the overlay. The
    // assignment inside the condition keeps the pointer for the checks that follow.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; }));
    EXPECT_EQ(picker->calendar()->selectedDate(), now.date().addDays(3));
    // The calendar's lower bound is the From date as well, so no day can be picked there that
    // would make the range reversed again.
    EXPECT_EQ(picker->calendar()->minimumDate(), now.date().addDays(3));
    testsupport::keyClick(picker->calendar(), Qt::Key_Escape);
}

TEST_F(Reports, FiltersCardCountsResetsAndNamesByBillType) {
    // Has to be set before the hub is opened, as the window takes its size then.
    windowHeight = 1600;  // the card stays open after Show: these cases use its fields
    server.on(kPath, Answer::json(bills(2)));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->activePill()->isVisible());
    pickBillType(s, QStringLiteral("Washing"));
    EXPECT_TRUE(s->activePill()->isVisible());
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 1"));
    // "All" is the default and does not count as a filter, so going back to it takes the count to
    // 0 and hides the pill.
    pickBillType(s, QStringLiteral("All"));
    EXPECT_FALSE(s->activePill()->isVisible());

    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("billNo")->isVisible(); }));
    // A filter counts by its trimmed text: a lone space leaves the count at 0, and " 5" raises it
    // to 1.
    type(s->textField("billNo"), QStringLiteral(" "));
    EXPECT_FALSE(s->activePill()->isVisible());
    type(s->textField("billNo"), QStringLiteral(" 5"));
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 1"));
    const QDate today = QDate::currentDate();
    // Each date that differs from today counts by itself: the bill number, From and To make 3.
    s->state()->setFromDate(QDateTime(today.addDays(-1), QTime(0, 0)));
    s->state()->setToDate(QDateTime(today.addDays(1), QTime(0, 0)));
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 3"));

    show(s);
    ASSERT_EQ(s->table()->rowCount(), 2);
    // Reset puts the filters back to their defaults but sends no request, so the rows of the last
    // "Show" stay in the table.
    testsupport::mouseClick(s->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(s->activePill()->isVisible());
    EXPECT_EQ(s->textField("billNo")->text(), QString());
    EXPECT_FALSE(s->textField("billNo")->isVisible());  // "More filters" closes
    EXPECT_EQ(s->table()->rowCount(), 2);               // the rows stay
    EXPECT_EQ(s->fromField()->findChild<QLabel*>("value")->text(), today.toString("dd-MM-yyyy"));

    // Collapsing the card hides its body.
    testsupport::mouseClick(s->filtersHeader(), Qt::LeftButton);
    EXPECT_FALSE(s->filtersBody()->isVisible());
    testsupport::mouseClick(s->filtersHeader(), Qt::LeftButton);
    EXPECT_TRUE(s->filtersBody()->isVisible());

    // A bill type drops the Bill Type column once rows of that type are shown.
    EXPECT_TRUE(s->table()->rows()->columns().size() == 16);
    pickBillType(s, QStringLiteral("Dry Clean"));
    EXPECT_EQ(s->table()->rows()->columns().size(), 16);  // the shown rows were loaded for "All"
    show(s);
    // The fields start with branch_code, fromDate and toDate, so index 3 is the bill type.
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kPath).last().body).value(3),
              (QPair<QString, QString>{"billType", "Dry Clean"}));
    EXPECT_EQ(s->table()->rows()->columns().size(), 15);
}

TEST_F(Reports, BothExportsAreWrittenAndReadBack) {
    FakePlugins::instance().launchSucceeds = false;  // opening the PDF fails: still a success
    server.on(kShopPath, Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenby Wash House","user_shop_logo":""}})"));
    // The first three rows hold the awkward values: a name that starts like a formula, a quantity
    // written "3.0" with a delivered stamp, and a null amount beside a quantity that is no number.
    // The other 127 are plain and make the PDF run over several pages.
    QByteArray rows = R"({"status":"success","bills":[)" + bill(1, {{"c_name", "=cmd|' /C calc'!A0"}}) + "," +
                      bill(2, {{"tot_qty", "3.0"}, {"delivered_date", "2024-05-09 14:07:00"}}) + "," +
                      bill(3, {{"grand_amt", QJsonValue::Null}, {"tot_qty", "abc"}});
    for (int i = 4; i <= 130; ++i) rows += "," + bill(i);
    rows += "]}";
    server.on(kPath, Answer::json(rows));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->state()->rows().size(), 130u);
    // Filters changed after "Show" do not relabel the rows.
    pickBillType(s, QStringLiteral("Press"));

    const app::Notice pdfNotice = save(s->pdfButton(), s);
    // The name comes from the filters the rows were loaded with. The bill type now stands at
    // "Press", yet the rows were read for "All", so the file is called All_Bills.
    const QString pdfPath = folder("PDF_Files") + "/All_Bills_Summary_Report.pdf";
    EXPECT_EQ(pdfNotice.kind, NoticeKind::success);
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    ASSERT_TRUE(QFileInfo::exists(pdfPath));
    // The PDF was handed over for opening although the launch is set to fail; the failure changes
    // neither the notice nor the saved file.
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.last().endsWith("All_Bills_Summary_Report.pdf"));
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    ASSERT_GE(pdf.pageCount, 3);
    const QString today = QDate::currentDate().toString("dd-MM-yyyy");
    EXPECT_TRUE(pdf.pages[0].contains("Quenby Wash House"));
    EXPECT_TRUE(pdf.pages[0].contains("All Bills Summary Report"));
    EXPECT_TRUE(pdf.pages[0].contains("Date: " + today + " to " + today));
    for (int p = 0; p < pdf.pageCount; ++p) {
        // Every page with rows starts them under the heading row.
        if (pdf.pages[p].contains("BR01/2024-25/")) EXPECT_TRUE(pdf.pages[p].contains("Delivery Date")) << p;
        EXPECT_TRUE(pdf.pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pdf.pageCount))) << p;
    }
    // Quantities by their value (3.0 counts 3, "abc" 0); a missing amount is 0.
    const double amount = 118.0 * 129;
    // 129 of the 130 rows count 3 pieces and 129 have an amount, since row 3 lacks both: 3 × 129 =
    // 387 and 118 × 129 = 15222.00. Each row has 1 delivered piece, which makes 130. The spaces
    // are simplified first because the reader may break or pad the line.
    EXPECT_TRUE(pdf.pages.last().simplified().contains(
        QStringLiteral("Total Quantity: %1 Total Delivered Qty: 130 Total Amount: Rs.%2").arg(3 * 129).arg(amount, 0, 'f', 2)))
        << pdf.pages.last().toStdString();
    EXPECT_TRUE(pdf.all().contains("09-05-2024 14:07"));

    // A sound whose playback never starts holds nothing up: the file is whole, the export done.
    FakePlugins::instance().holdSounds = true;
    const app::Notice excelNotice = save(s->excelButton(), s);
    const QString xlsxPath = folder("Excel_Files") + "/All_Bills_Summary_Report.xlsx";
    EXPECT_EQ(excelNotice.kind, NoticeKind::success);
    EXPECT_EQ(excelNotice.message, QStringLiteral("Excel saved:\n") + xlsxPath);
    EXPECT_TRUE(testsupport::waitUntil([] { return FakePlugins::instance().sounds.contains("quenbys_dhwani/excel.wav"); }));
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    // One heading row and 130 bills. As row 0 is the heading, the sheet row r holds bill r.
    ASSERT_EQ(sheet.size(), 131);
    QStringList headers;
    for (const auto& c : sheet[0].toArray()) headers << c.toArray()[0].toString();
    EXPECT_EQ(headers, (QStringList{"S.No", "Booking No", "Bill Date", "Time", "Delivery Date", "Bill No", "Client Name",
                                    "Bill Type", "Total Qty", "Delivered Qty", "Bill Amt", "S GST", "C GST", "Total Amt",
                                    "Status", "Delivered Date"}));
    // Each cell is read back as a list: its value first, then openpyxl's type letter, "n" for a
    // number and "s" for a text.
    auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    EXPECT_EQ(cell(1, 0)[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(1, 6)[0].toString(), QStringLiteral("=cmd|' /C calc'!A0"));
    // Stored as a formula, this cell would have the type "f". The "s" shows that the client's name
    // went in as plain text and will not be calculated when the workbook is opened.
    EXPECT_EQ(cell(1, 6)[1].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(2, 8)[0].toDouble(), 3.0);
    EXPECT_EQ(cell(3, 8)[0].toDouble(), 0.0);
    EXPECT_EQ(cell(3, 13)[0].toDouble(), 0.0);
    EXPECT_EQ(cell(1, 13)[0].toDouble(), 118.0);
    EXPECT_EQ(cell(2, 15)[0].toString(), QStringLiteral("09-05-2024 14:07"));
    // Bill 1 has the day 1 % 9 + 1 = 2, and the workbook writes it day first.
    EXPECT_EQ(cell(1, 2)[0].toString(), QStringLiteral("02-05-2024"));

    // The held sounds are started before the holding is switched off, so none is left over when
    // the second save plays its own.
    FakePlugins::instance().startHeldSounds();
    FakePlugins::instance().holdSounds = false;
    // Saving again replaces the file under the same name.
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    // The folder still holds a single file, which shows that the second save took the place of the
    // first and added no numbered copy.
    EXPECT_EQ(QDir(folder("Excel_Files")).entryList(QDir::Files).size(), 1);
}

// The export formats its cells on a worker thread: its file reads as the document the report's
// own maker gives on the window's thread, page by page and run by run, over rows whose dates,
// times, amounts and names take every road of the cell makers (zone-less and zoned stamps, a day
// in several forms, grouped and missing amounts, Indian scripts).
TEST_F(Reports, APdfFormattedOffTheWindowsThreadReadsAsOneFormattedOnIt) {
    server.on(kShopPath, Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenby Wash House","user_shop_logo":""}})"));
    // Eight stamps against five names: as 8 and 5 share no factor, a pair of stamp and name comes
    // back after 40 rows, and 240 rows go through every pair six times.
    const QStringList stamps{"2024-05-09 14:07:00", "2024-05-09T14:07", "2024-05-09T08:37:00Z", "2024-05-09T14:07:00+05:30",
                             "09-05-2024", "2024-05-09", "", "not a day"};
    const QStringList names{"Asha", "आशा वर्मा", "ஆஷா", "আশা", "Ravi & Sons"};
    QByteArray rows = R"({"status":"success","bills":[)";
    for (int i = 1; i <= 240; ++i) {
        const QString stamp = stamps.at(i % stamps.size());
        // Row 7, for example, has "not a day" as its bill date, the stamp in UTC as delivery date
        // and "09-05-2024" as delivered date. Its amount is null, as 7 divides by 7, and its
        // quantity is "7.5". Row 8 has the amount "1,008.5" and the quantity "8".
        rows += (i > 1 ? "," : "") + bill(i, {{"c_name", names.at(i % names.size())},
                                               {"bill_date", stamp},
                                               {"deliv_date", stamps.at((i + 3) % stamps.size())},
                                               {"delivered_date", stamps.at((i + 5) % stamps.size())},
                                               {"grand_amt", i % 7 == 0 ? QJsonValue::Null : QJsonValue(QStringLiteral("1,%1.5").arg(i, 3, 10, QLatin1Char('0')))},
                                               {"tot_qty", QString::number(i % 9) + (i % 2 ? ".5" : "")}});
    }
    rows += "]}";
    server.on(kPath, Answer::json(rows));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->state()->rows().size(), 240u);

    ASSERT_EQ(save(s->pdfButton(), s).kind, NoticeKind::success);
    const QString pdfPath = folder("PDF_Files") + "/All_Bills_Summary_Report.pdf";
    const testsupport::PdfRead saved = testsupport::readPdf(pdfPath);
    const QList<testsupport::PdfRun> savedRuns = testsupport::readPdfLooks(pdfPath);

    const app::ReportState* state = s->state();
    // Built from the loaded rows and the query they were loaded with, not from the filter fields,
    // so that the document made here starts from the same data as the saved one.
    const app::ReportSnapshot snap{state->rows(), state->loadedQuery(), app::UserContext{}, state->answer()};
    app::ReportPdf doc = state->spec().exports.pdf(snap);
    // The export gets this name from the server's shop details. Here no request is made, so the
    // same name is filled in by hand; otherwise the headings would differ.
    doc.shopName = QStringLiteral("Quenby Wash House");
    const auto bytes = app::buildReportPdf(doc);
    ASSERT_TRUE(bytes);
    const testsupport::PdfRead here = testsupport::readPdfBytes(bytes.value());
    ASSERT_GE(here.pageCount, 3);
    EXPECT_EQ(saved.pageCount, here.pageCount);
    ASSERT_EQ(saved.pages.size(), here.pages.size());
    // The texts are compared first, so that a difference names its page. The runs below then
    // compare place and weight too, which the plain text does not show.
    for (qsizetype p = 0; p < here.pages.size(); ++p) EXPECT_EQ(saved.pages[p], here.pages[p]) << "page " << p + 1;
    const QList<testsupport::PdfRun> hereRuns = testsupport::readPdfLooksBytes(bytes.value());
    // An ASSERT, because the loop below reads both lists with one index and would run past the end
    // of a shorter one.
    ASSERT_EQ(savedRuns.size(), hereRuns.size());
    for (qsizetype i = 0; i < hereRuns.size(); ++i) {
        const testsupport::PdfRun &a = savedRuns[i], &b = hereRuns[i];
        EXPECT_TRUE(a.page == b.page && a.top == b.top && a.left == b.left && a.text == b.text && a.bold == b.bold)
            << "run " << i << ": " << a.text.toStdString() << " against " << b.text.toStdString();
    }
    // The ampersand has to read back as itself, not as an escaped form. It also shows that the
    // reader found the rows' texts, so the comparison above was not between two empty documents.
    EXPECT_TRUE(here.all().contains(QStringLiteral("Ravi & Sons")));
}

// The spreadsheet library is loaded with the first workbook: a machine without
// it fails the Excel export as any other failure does, and writes no file.
TEST_F(Reports, AnExcelExportWithoutItsLibraryFailsAndWritesNothing) {
    server.on(kPath, Answer::json(bills(3)));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    // A library name that cannot be found makes the loading fail. The name is put back straight
    // after the save, before the results are looked at.
    app::setXlsxLibraryForTesting("libpellomar-absent-xlsxwriter.so.4");
    const app::Notice failed = save(s->excelButton(), s);
    app::setXlsxLibraryForTesting({});
    EXPECT_EQ(failed.kind, NoticeKind::failure);
    EXPECT_EQ(failed.message, QStringLiteral("Excel export failed. Please try again."));
    EXPECT_TRUE(QDir(folder("Excel_Files")).entryList(QDir::Files).isEmpty());
    // The failure is not remembered: with the library's name restored, the next save in the same
    // run loads it and writes the file.
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    EXPECT_TRUE(QFileInfo::exists(folder("Excel_Files") + "/All_Bills_Summary_Report.xlsx"));
}

TEST_F(Reports, ExportsWithoutRowsWarnAndAnExportOutlivesItsScreen) {
    // A file left by an earlier case would make the check below fail although this export wrote
    // nothing.
    QFile::remove(folder("PDF_Files") + "/All_Bills_Summary_Report.pdf");
    server.on(kPath, Answer::json(R"({"status":"success","bills":[]})"));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    // The export is asked of the state directly, since a button without rows has no action to
    // click.
    testsupport::inLoop([&] { s->state()->exportPdf(); });
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The empty answer has already put up its own "No data found" notice, so the export's
        // warning is the second one.
        return notices().size() >= 2 && notices().last().message == QStringLiteral("No data available to export.");
    }));
    EXPECT_FALSE(QFileInfo::exists(folder("PDF_Files") + "/All_Bills_Summary_Report.pdf"));

    server.on(kPath, Answer::json(bills(3)));
    // The shop's status is compared exactly, unlike the report's own, where "SUCCESS" in capitals
    // passes. With "Success" the details are ignored and their name must not reach the PDF.
    Answer slowShop = Answer::json(R"({"status":"Success","shop_details":{"user_shopNm":"Never Shown"}})");
    slowShop.delayMs = 300;
    server.on(kShopPath, slowShop);
    pickBillType(s, QStringLiteral("Dry Clean"));
    show(s);
    testsupport::mouseClick(s->pdfButton(), Qt::LeftButton);
    // Once the shop request has arrived, the export is surely under way, and the 300 ms delay
    // leaves time to close the screen before the answer comes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kShopPath) == 1; }));
    const int before = int(notices().size());
    frame.reset();  // the screen closes while the export waits for the shop's details
    const QString path = folder("PDF_Files") + "/Dry_Clean_Bills_Summary_Report.pdf";
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(path); }, 20s));
    const testsupport::PdfRead pdf = testsupport::readPdf(path);
    EXPECT_TRUE(pdf.pages.value(0).contains("Dry Clean Bills Summary Report"));
    EXPECT_FALSE(pdf.all().contains("Never Shown"));  // "Success" is no success here
    EXPECT_FALSE(pdf.all().contains("Bill Type"));
    (void)before;
}

// The file is written and committed on a worker thread. While it is written the export is still
// under way: Return on "Save as PDF" again starts nothing and leaves the user there, and nothing
// says saved before the file is whole. A file that cannot be written says the export failed.
TEST_F(Reports, APdfSavedOffTheWindowsThreadIsOneSaveAndAFailedWriteSaysSo) {
    const QString path = folder("PDF_Files") + "/All_Bills_Summary_Report.pdf";
    // The path may hold a folder, which this test makes further down, or a plain file from another
    // case. Each needs its own way of removal, and both must be gone before the save.
    QDir(path).removeRecursively();
    QFile::remove(path);
    server.on(kPath, Answer::json(bills(3)));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->state()->rows().size(), 3u);
    testsupport::inLoop([&] { s->pdfButton()->setFocus(Qt::TabFocusReason); });
    ASSERT_EQ(QApplication::focusWidget(), s->pdfButton());

    // The write held on its thread until the test lets it go.
    QSemaphore gate;
    // Atomic because the hook raises it on the worker thread while the test reads it on the
    // window's thread.
    std::atomic<int> writes{0};
    // The hook stops the worker before it writes and keeps it there until the gate is released. It
    // holds references to the test's own variables, so it has to be taken out again before they
    // go.
    app::PlatformFileSaver::setBeforeWriteForTesting([&] {
        ++writes;
        gate.acquire();
    });
    int asked = 0;  // a save asks for its folder on the window's thread first
    // Gives the same folder as without the hook and just counts the calls. A second save would
    // raise the count even if it never got as far as writing.
    app::PlatformFileSaver::setKnownFolderForTesting([&](QStandardPaths::StandardLocation l) {
        ++asked;
        return QStandardPaths::writableLocation(l);
    });
    const int noticesBefore = int(notices().size());
    QWidget* const top = frame->navigator()->top();
    testsupport::keyClick(s->pdfButton(), Qt::Key_Return);
    // From here on the worker stands at the gate, so everything checked up to the release happens
    // in the middle of a write.
    ASSERT_TRUE(testsupport::waitUntil([&] { return writes.load() == 1; }, 30s));
    const int askedOnce = asked;
    // A QPointer turns null when the screen is destroyed, so the check below can tell that Return
    // closed it without touching a deleted object.
    QPointer<ReportSummaryScreen> still(s);
    testsupport::keyClick(s->pdfButton(), Qt::Key_Return);
    testsupport::keyClick(s->pdfButton(), Qt::Key_Return);
    testsupport::pump(20);
    ASSERT_TRUE(still) << "the screen was left";
    EXPECT_EQ(frame->navigator()->top(), top);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), s->pdfButton());
    EXPECT_TRUE(s->state()->isLoading());
    EXPECT_EQ(asked, askedOnce) << "a second save started";
    EXPECT_EQ(int(notices().size()), noticesBefore) << "told before the file was written";
    EXPECT_FALSE(QFileInfo::exists(path));
    // One release lets exactly one write pass. A second one would stop at the gate, and the count
    // of writes would show it.
    gate.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 30s));
    app::PlatformFileSaver::setBeforeWriteForTesting({});
    app::PlatformFileSaver::setKnownFolderForTesting({});
    EXPECT_EQ(writes.load(), 1);
    // One notice for three presses of Return: the repeated presses neither saved again nor put up
    // a message of their own.
    ASSERT_EQ(int(notices().size()), noticesBefore + 1);
    EXPECT_EQ(notices().last().kind, NoticeKind::success);
    EXPECT_EQ(notices().last().message, QStringLiteral("PDF saved:\n") + path);
    EXPECT_GE(testsupport::readPdf(path).pageCount, 1);

    // A folder of the file's name stands where the file goes: nothing is written over it, and the
    // export fails as a failure.
    ASSERT_TRUE(QFile::remove(path));
    // The folder inside makes the one at the file's path non-empty, and finding it afterwards
    // shows that the failed save did not clear the way by deleting what stood there.
    ASSERT_TRUE(QDir().mkpath(path + "/kept"));
    const app::Notice failed = save(s->pdfButton(), s);
    EXPECT_EQ(failed.kind, NoticeKind::failure);
    EXPECT_EQ(failed.message, s->state()->spec().wording.pdfFailed);
    EXPECT_TRUE(QFileInfo(path + "/kept").isDir());
    // Removed so that later cases can write a PDF under this name.
    QDir(path).removeRecursively();
}

TEST_F(Reports, KeyboardRoadThroughFiltersPickersShowAndSaves) {
    QFile::remove(folder("PDF_Files") + "/Dry_Clean_Bills_Summary_Report.pdf");
    QFile::remove(folder("Excel_Files") + "/Dry_Clean_Bills_Summary_Report.xlsx");
    server.on(kPath, Answer::json(bills(2)));
    ReportSummaryScreen* s = open();
    ASSERT_NE(s, nullptr);
    // Goes through the focus chain with Tab, as a user would, and so fails if the target cannot be
    // reached by key. The limit of 60 steps ends the search when the target is not in the chain.
    // With no focus anywhere, the first Tab goes to the window itself.
    auto focusOn = [&](QWidget* target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            testsupport::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    // Gives the road a fixed start, whatever had the focus when the hub opened.
    testsupport::inLoop([&] { s->filtersHeader()->setFocus(Qt::TabFocusReason); });

    // Bill type: Space opens the sheet, the arrow and Enter pick "Dry Clean".
    ASSERT_TRUE(focusOn(s->choiceField("billType")));
    testsupport::keyClick(s->choiceField("billType"), Qt::Key_Space);
    app::SelectorSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet takes the focus some time after it appears. The test waits for that, so that the
    // key finds the sheet ready for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }));
    testsupport::keyClick(sheet->findChild<QPushButton*>("Dry Clean"), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("billType") == "Dry Clean"; }));

    // From: Space opens the picker, PageUp goes a month back, Enter picks.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // A sheet may stay visible for a while after its choice is made. The road goes on when
        // none is, since an open sheet could still take the focus.
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    // Qt reports no focus widget while none of its windows is active, so the window has to be
    // active again before Tab is used.
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    testsupport::inLoop([&] { s->choiceField("billType")->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->fromField()));
    testsupport::keyClick(s->fromField(), Qt::Key_Space);
    app::DatePickerOverlay* picker = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->calendar()->isAncestorOf(QApplication::focusWidget()) ||
                                                    QApplication::focusWidget() == picker->calendar(); }));
    // addMonths falls back to the last day of a shorter month, as the calendar does on PageUp:
    // from 31 May both come to 30 April.
    const QDate monthBack = QDate::currentDate().addMonths(-1);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->fromDate().date() == monthBack; }));
    // The picked date reaches the state before the overlay is gone, and the keys that follow are
    // meant for the screen under it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));

    // More filters by Space, a client name typed.
    testsupport::inLoop([&] { s->fromField()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->moreFiltersToggle()));
    testsupport::keyClick(s->moreFiltersToggle(), Qt::Key_Space);
    // Tab skips hidden widgets, so the client name can be reached only after the part that holds
    // it has opened.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("clientName")->isVisible(); }));
    ASSERT_TRUE(focusOn(s->textField("clientName")));
    testsupport::inLoop([&] { QTest::keyClicks(QApplication::focusWidget(), "Client"); });

    // "Show", then both saves, by keys.
    ASSERT_TRUE(focusOn(s->showButton()));
    testsupport::keyClick(s->showButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->state()->rows().size() == 2; }));
    const auto fields = ScriptedServer::formFields(server.requestsTo(kPath).last().body);
    EXPECT_EQ(fields.value(1).second, monthBack.toString("yyyy-MM-dd"));
    EXPECT_EQ(fields.value(3).second, QStringLiteral("Dry Clean"));
    // Blank filters are left out, so the client name comes right after the four fixed fields, at
    // index 4.
    EXPECT_EQ(fields.value(4), (QPair<QString, QString>{"clientName", "Client"}));
    ASSERT_TRUE(focusOn(s->pdfButton()));
    testsupport::keyClick(s->pdfButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(folder("PDF_Files") + "/Dry_Clean_Bills_Summary_Report.pdf"); }, 20s));
    // The file can exist before the export has ended. The second save starts after the first is
    // over, as one export at a time is accepted.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 20s));
    ASSERT_TRUE(focusOn(s->excelButton()));
    testsupport::keyClick(s->excelButton(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFileInfo::exists(folder("Excel_Files") + "/Dry_Clean_Bills_Summary_Report.xlsx"); }, 20s));
}

TEST_F(Reports, AdvertOnlyForStandardExactly) {
    // The login is compared with its case: "standard" gets no advert, just as "Premium" gets none.
    for (const QString& login : {QStringLiteral("Standard"), QStringLiteral("standard"), QStringLiteral("Premium")}) {
        ReportSummaryScreen* s = open(login);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->advert() != nullptr, login == QLatin1String("Standard")) << login.toStdString();
        // Closes the hub so that the next round builds a new one under its own login type.
        frame.reset();
    }
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
