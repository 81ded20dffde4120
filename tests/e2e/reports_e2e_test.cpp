// The Summary report against the stand-in server, by keys and clicks alone:
// two bills made on the billing road appear with the server's totals, the
// bill type narrows them, and both files read back name them.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/bill_kind.h"
#include "peer_readers.h"
#include "reports/report_details.h"
#include "reports/report_summary.h"
#include "reports/reports_screen.h"
#include "shell/routes.h"
#include "standin_fixture.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace std::chrono_literals;

// Fixture for the reports: bills are first made through the billing screens, so the reports have
// known rows in the server, then a report is shown and exported. Each test compares the table, its
// footer and the files read back with sums worked out by hand from the same lines. All screens get
// the one `owner` context, which takes the place of a login.
class ReportsE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::BillEntryScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreenState::setShowContentDelayForTesting(0);
        app::BillItemsScreen::setFocusDelayForTesting(0);
        // This delay is static and would outlast the test, which is why TearDown sets it to 300
        // again.
        app::ReportState::setShowDelayForTesting(0);
        start([] { return new QWidget; });
    }
    void TearDown() override {
        app::ReportState::setShowDelayForTesting(300);
        StandinFixture::TearDown();
    }
    // A bill of `kind` for the demo client with its lines; gives its number.
    QString makeBill(app::BillKind kind, const QList<std::tuple<QString, QString, QString>>& lines) {
        // ASSERT cannot be used in a function that returns a value, so a missing screen is
        // recorded by EXPECT and answered with an empty number, which the tests then assert on.
        nav()->push(app::makeBillEntryScreen(kind, owner));
        auto* entry = waitFor<app::BillEntryScreen>();
        EXPECT_NE(entry, nullptr);
        if (!entry) return {};
        app::BillItemsScreen* items = openBill(entry, QStringLiteral("9876543210"), QStringLiteral("Meera Iyer"));
        EXPECT_NE(items, nullptr);
        if (!items) return {};
        for (const auto& [cloth, qty, rate] : lines) addLine(items, cloth, qty, rate, false);
        return items->billNoField()->text();
    }
    // Opens the reports hub and relies on the summary being its first current page; any other
    // page, or no hub, gives null. The Show button must be visible before a test can click it.
    app::ReportSummaryScreen* openSummary() {
        nav()->push(app::makeReports(owner));
        auto* hub = waitFor<app::ReportsScreen>();
        if (!hub) return nullptr;
        auto* s = qobject_cast<app::ReportSummaryScreen*>(hub->currentPage());
        if (s) EXPECT_TRUE(testsupport::waitUntil([&] { return s->showButton()->isVisible(); }));
        return s;
    }
    // The exports land below the Downloads location, in one subfolder for PDF files and one for
    // Excel files.
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    // Counts the notices so far. Taken before an export, it lets the wait after it tell the new
    // notice from older ones.
    int notices() const { return int(frame->notices()->history().size()); }

    const app::UserContext owner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                 QStringLiteral("Owner")};
};

}  // namespace

// Worked totals: 2 x 60.00 is 120.00, each 9 % tax is 10.80, together 141.60. Washing gives 3 x
// 30.00 = 90.00 and with 16.20 tax 106.20. The footer adds both bills: quantity 5, amount 247.80.
TEST_F(ReportsE2E, BillsOfTheBillingRoadAppearInTheSummaryAndItsFiles) {
    // Demo rates with GST 9 % + 9 %: 2 shirts at 60.00 dry clean, 3 shirts at 30.00 washing.
    const QString dryClean = makeBill(app::BillKind::DryClean, {{"Shirt", "2", "60.00"}});
    const QString washing = makeBill(app::BillKind::Washing, {{"Shirt", "3", "30.00"}});
    ASSERT_FALSE(dryClean.isEmpty());
    ASSERT_FALSE(washing.isEmpty());

    app::ReportSummaryScreen* s = openSummary();
    ASSERT_NE(s, nullptr);
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->rowCount() == 2; }, 10s)) << s->table()->rowCount();
    QStringList billNos;
    // Column 5 holds the bill number; the rows must come in the order in which the bills were
    // made.
    for (int r = 0; r < 2; ++r) billNos << s->table()->text(r, 5);
    EXPECT_EQ(billNos, (QStringList{dryClean, washing}));
    EXPECT_EQ(s->table()->text(0, 7), QStringLiteral("Dry Clean"));
    EXPECT_EQ(s->table()->text(0, 10), QStringLiteral("₹120.00"));
    EXPECT_EQ(s->table()->text(0, 11), QStringLiteral("₹10.80"));
    EXPECT_EQ(s->table()->text(0, 13), QStringLiteral("₹141.60"));
    EXPECT_EQ(s->footerValue(QStringLiteral("SummaryQty"))->text(), QStringLiteral("Total Qty: 5"));
    EXPECT_EQ(s->footerValue(QStringLiteral("SummaryAmount"))->text(), QStringLiteral("Total Amt: ₹247.80"));

    // Washing only: the sheet's tile by Enter, then Show.
    click(s->choiceField(QStringLiteral("billType")));
    // Only a visible sheet counts, as a closed one may still be among the frame's children.
    app::SelectorSheet* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) sheet = sh;
        return sheet != nullptr;
    }));
    testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("Washing")), Qt::Key_Return);
    // Show is clicked only after the sheet has gone, so the click reaches the page beneath it.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    click(s->showButton());
    // The old table has two rows, so a count of one can only come from the narrowed result.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->rowCount() == 1 && !s->state()->isLoading(); }, 10s));
    EXPECT_EQ(s->table()->text(0, 5), washing);

    int before = notices();
    click(s->pdfButton());
    // An export is over when a new notice has come and loading has ended; before that the file may
    // be missing or incomplete.
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before && !s->state()->isLoading(); }, 20s));
    // The chosen bill type becomes part of the file name; the details test, which chooses none,
    // gets "All" there.
    const QString pdfPath = folder("PDF_Files") + "/Washing_Bills_Summary_Report.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdfPath));
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Quenby's Demo Laundry")));  // the shop details of the server
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Washing Bills Summary Report")));
    EXPECT_TRUE(pdf.all().contains(washing));
    EXPECT_FALSE(pdf.all().contains(dryClean));
    // The PDF writes "Rs." where the table shows the rupee sign.
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Total Amount: Rs.106.20"))) << pdf.all().toStdString();

    before = notices();
    click(s->excelButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before && !s->state()->isLoading(); }, 20s));
    const QJsonArray rows = testsupport::readWorkbook(folder("Excel_Files") + "/Washing_Bills_Summary_Report.xlsx");
    // One heading row and one bill.
    ASSERT_EQ(rows.size(), 2);
    // Each cell is itself an array with its value first, hence the closing `[0]`.
    EXPECT_EQ(rows[1].toArray()[5].toArray()[0].toString(), washing);
    // In the table the type sits in column 7 and the total in column 13; with the type left out,
    // the total moves to 12.
    EXPECT_EQ(rows[1].toArray()[12].toArray()[0].toDouble(), 106.2);  // Total Amt, without the Bill Type column
}

// Here each line of a bill is a row and amounts are without tax: 120.00 + 70.00 + 90.00 = 280.00,
// for 2 + 1 + 3 = 6 pieces.
TEST_F(ReportsE2E, LinesOfTwoBillsAppearInTheDetailsAndItsFiles) {
    const QString dryClean = makeBill(app::BillKind::DryClean, {{"Shirt", "2", "60.00"}, {"Trousers", "1", "70.00"}});
    const QString washing = makeBill(app::BillKind::Washing, {{"Shirt", "3", "30.00"}});
    ASSERT_FALSE(dryClean.isEmpty());
    ASSERT_FALSE(washing.isEmpty());

    nav()->push(app::makeReports(owner));
    auto* hub = waitFor<app::ReportsScreen>();
    ASSERT_NE(hub, nullptr);
    QTabBar* tabs = hub->tabBar();
    // The details page is the second tab; the click goes to the middle of its rectangle.
    testsupport::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    app::ReportDetailsScreen* s = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The page is looked up anew at each poll, as the hub may not have switched yet right
        // after the click.
        s = qobject_cast<app::ReportDetailsScreen*>(hub->currentPage());
        return s && s->showButton()->isVisible();
    }));
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->rowCount() == 3 && !s->state()->isLoading(); }, 10s))
        << s->table()->rowCount();
    QStringList lines;
    // Joins bill number, cloth and bill type, so one comparison checks both the order and the
    // pairing of the three rows.
    for (int r = 0; r < 3; ++r) lines << s->table()->text(r, 3) + " " + s->table()->text(r, 5) + " " + s->table()->text(r, 10);
    EXPECT_EQ(lines, (QStringList{dryClean + " Shirt Dry Clean", dryClean + " Trousers Dry Clean", washing + " Shirt Washing"}));
    EXPECT_EQ(s->table()->text(0, 9), QStringLiteral("₹120.00"));
    EXPECT_EQ(s->footerValue(QStringLiteral("DetailsQty"))->text(), QStringLiteral("Total Qty: 6"));
    EXPECT_EQ(s->footerValue(QStringLiteral("DetailsAmount"))->text(), QStringLiteral("Total Amt: ₹280.00"));

    int before = notices();
    click(s->pdfButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before && !s->state()->isLoading(); }, 20s));
    const testsupport::PdfRead pdf = testsupport::readPdf(folder("PDF_Files") + "/All_Bills_Detail_Report.pdf");
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("All Bills Detail Report")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Trousers")));
    // `simplified()` turns each run of white space into one space, so the layout gap or line break
    // between the two totals does not matter.
    EXPECT_TRUE(pdf.all().simplified().contains(QStringLiteral("Total Quantity: 6 Total Amount: Rs.280.00")))
        << pdf.all().toStdString();

    // Counted again, because the PDF's notice is now in the history too and would satisfy the wait
    // at once.
    before = notices();
    click(s->excelButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before && !s->state()->isLoading(); }, 20s));
    const QJsonArray rows = testsupport::readWorkbook(folder("Excel_Files") + "/All_Bills_Detail_Report.xlsx");
    // One heading row and three lines, so `rows[2]` is the trousers line and `rows[3]` the washing
    // one. The type column is kept here, so the column numbers equal those of the table.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].toArray()[3].toArray()[0].toString(), washing);
    EXPECT_EQ(rows[3].toArray()[10].toArray()[0].toString(), QStringLiteral("Washing"));
    EXPECT_EQ(rows[2].toArray()[9].toArray()[0].toDouble(), 70.0);
}

}  // namespace TEST_FILE_SCOPE
