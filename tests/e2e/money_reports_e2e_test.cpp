// The money reports against the stand-in server, by keys and clicks alone:
// the demo's payments in Paid Bills, its delivered bills with their GST
// shares in GST and its dues in Pendings; revenue, expenses and net profit
// agreeing over one period; its advance, the advance's spend and the dues
// paid in their reports; with the files read back.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QFileInfo>
#include <QJsonArray>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>

#include "peer_readers.h"
#include "reports/money_kit.h"
#include "reports/report_advance_amt.h"
#include "reports/report_advance_remains.h"
#include "reports/report_advance_spend.h"
#include "reports/report_bills_paid.h"
#include "reports/report_expenses.h"
#include "reports/report_net_profit.h"
#include "reports/report_pend_paid.h"
#include "reports/report_revenue.h"
#include "reports/report_gst.h"
#include "reports/report_kit.h"
#include "reports/report_pending_amt.h"
#include "reports/reports_screen.h"
#include "shell/routes.h"
#include "standin_fixture.h"
#include "ui/date_picker.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace std::chrono_literals;

// Tests on this fixture push the hub over a blank first screen, choose a tab, set its fields,
// press Show or a file button and compare what the table, the footer and the file hold. Helpers
// that return nothing use ASSERT, which leaves only the helper: the test itself goes on with the
// failure recorded. Helpers that return a screen can hand back null, so tests assert on that
// first.
class MoneyReportsE2E : public e2e::StandinFixture {
protected:
    // The base fixture is set up first, and both timings are cut before start() builds the window,
    // so no report screen exists yet when they change.
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::ReportState::setShowDelayForTesting(0);
        // The first screen is a blank widget; openTab pushes the hub on top of it.
        start([] { return new QWidget; });
    }
    // The delay was set through a static call and so outlives this fixture; 300 is put back for
    // later tests in the same process.
    void TearDown() override {
        app::ReportState::setShowDelayForTesting(300);
        StandinFixture::TearDown();
    }
    // The hub's tab of `label`, chosen by a click on its tab.
    template <typename Screen>
    Screen* openTab(const QString& label) {
        // Each call pushes a new hub. A test that moves on to another report uses switchTab, which
        // stays in the hub already open.
        nav()->push(app::makeReports(owner));
        return switchTab<Screen>(label);
    }
    // A tab of the hub on top, chosen by a click on its tab.
    template <typename Screen>
    Screen* switchTab(const QString& label) {
        auto* hub = waitFor<app::ReportsScreen>();
        if (!hub) return nullptr;
        QTabBar* tabs = hub->tabBar();
        // The position is looked up in the hub's own list of titles, so the tests name a tab by
        // its label and do not depend on the order of the tabs.
        const int index = int(app::ReportsScreen::tabTitles().indexOf(label));
        testsupport::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        Screen* s = nullptr;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // On a timeout the pointer from the last poll is returned, which is null if the page is of
        // another type.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            // The cast gives null while another report's page is still current, so the wait ends
            // only on the page asked for, with its Show button on screen.
            s = qobject_cast<Screen*>(hub->currentPage());
            return s && s->showButton()->isVisible();
        }));
        return s;
    }
    // "Show" pressed and the fetch waited for; whether it loaded without error.
    bool show(app::ReportFrame* s) {
        // The epoch is read before the click. Read afterwards, it might already include a quick
        // answer, and the wait for a higher number would run out. The row count could not serve
        // here, as two fetches may bring equally many rows.
        const quint64 before = s->state()->rowsEpoch();
        click(s->showButton());
        return testsupport::waitUntil([&] { return s->state()->rowsEpoch() > before && !s->state()->isLoading(); }, 10s) &&
               !s->state()->hasError();
    }
    // From is set before To, and each pickDay waits for its picker to close, so the second click
    // does not land on the first overlay.
    void pickPeriod(app::ReportFrame* s, const QDate& from, const QDate& to) {
        pickDay(s->fromField(), from);
        pickDay(s->toField(), to);
    }
    // A money cell ("₹1,23,456.50") read back in paise.
    static qint64 paise(const QString& cell) { return qRound64(app::moneyreports::amountOf(cell) * 100); }
    // A day picked in the field's picker by keys: PageUp a month back, arrows a day, Enter.
    void pickDay(QPushButton* field, const QDate& day) {
        // The keys below go to whichever widget has the focus, so the picker must be open and its
        // calendar focused before the first one is sent.
        click(field);
        auto* picker = overlay<app::DatePickerOverlay>();
        ASSERT_NE(picker, nullptr);
        QCalendarWidget* cal = picker->calendar();
        // Either the calendar or a widget inside it may hold the focus; both count.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QApplication::focusWidget() &&
                   (QApplication::focusWidget() == cal || cal->isAncestorOf(QApplication::focusWidget()));
        }));
        // Goes back a month only while that does not pass the day. From 20-03-2025 to 14-01-2023
        // it presses 26 times and stops on 20-01-2023, because 20-12-2022 would be too early. The
        // limit of 120 covers ten years and ends the loop if the keys have no effect.
        for (int i = 0; i < 120 && cal->selectedDate().addMonths(-1) >= day; ++i)
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        // Takes up the days left over, 6 in that example. What remains is at most a month, so 40
        // presses are enough.
        for (int i = 0; i < 40 && cal->selectedDate() > day; ++i)
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        // Runs only when the calendar stands before the wanted day. There is no month step
        // forward, so a day more than 40 days ahead is out of reach.
        for (int i = 0; i < 40 && cal->selectedDate() < day; ++i)
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        // Checked before Enter, so a day the keys could not reach fails here and not later as a
        // wrong set of rows.
        ASSERT_EQ(cal->selectedDate(), day);
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The overlay must be gone before the helper returns, or the test's next click could meet
        // it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    }
    // Chooses a value in a field's selector sheet. The tile is found by its object name, which
    // must equal the value exactly.
    void pickTile(QPushButton* field, const QString& value) {
        click(field);
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // Goes through all sheets under the frame and takes a visible one, so a sheet that is
            // closed but not yet deleted is not mistaken for the new one.
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) sheet = sh;
            return sheet != nullptr;
        }));
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        // Waits until no sheet is visible; hidden ones may still exist.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) return false;
            return true;
        }));
    }
    // Files are looked for in a subfolder of the platform's download location, where the tests
    // expect the export buttons to write.
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    // Counts the history and not what is on screen, since SetUp lets a notice show for just 1 ms.
    int notices() const { return int(frame->notices()->history().size()); }
    // Presses a file button and waits for one more notice than before and for loading to end. The
    // text of the notice is not looked at; the tests that read the file back are what prove the
    // export.
    void save(app::AnimatedGradientButton* button, app::ReportFrame* s) {
        const int before = notices();
        click(button);
        ASSERT_TRUE(testsupport::waitUntil([&] { return notices() > before && !s->state()->isLoading(); }, 30s));
    }

    const app::UserContext owner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                 QStringLiteral("Owner")};
    // The two days on which the demo payments and deliveries of these tests fall, one on each day.
    const QDate first{2023, 1, 14}, second{2023, 1, 15};
};

}  // namespace

TEST_F(MoneyReportsE2E, TheDemosPaymentsAppearInPaidBillsAndItsWorkbook) {
    auto* s = openTab<app::ReportBillsPaidScreen>(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    pickDay(s->fromField(), first);
    pickDay(s->toField(), second);
    click(s->showButton());
    // Waits for the exact row count together with the end of loading; if it runs out, the count
    // reached is printed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 2; }, 10s))
        << s->table()->rowCount();
    // Columns 1, 3, 4, 7 and 8 of each row are joined into one string, so a single comparison
    // checks the values and the order of the rows.
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << QStringList{s->table()->text(r, 1), s->table()->text(r, 3), s->table()->text(r, 4),
                            s->table()->text(r, 7), s->table()->text(r, 8)}
                    .join('|');
    EXPECT_EQ(rows, (QStringList{"14-01-2023|BR01/2022-23/0003|Farah Khan|Online|Press",
                                 "15-01-2023|BR01/2022-23/0004|Rahul Deshpande|Cash|Other"}));
    EXPECT_EQ(s->footerValue(QStringLiteral("PaidLoaded"))->text(), QStringLiteral("Loaded: 2 / 2"));
    EXPECT_EQ(s->table()->text(0, 5), s->table()->text(0, 6));  // paid in full

    // The mode is changed without pressing Show, so the table still holds both payments while the
    // file must hold only the cash one.
    pickTile(s->choiceField(app::ReportBillsPaidScreen::kBillMop), QStringLiteral("Cash"));
    save(s->excelButton(), s);
    const QJsonArray sheet =
        testsupport::readWorkbook(folder("Excel_Files") + "/BillsPaid_All_Cash_20230114_to_20230115.xlsx");
    ASSERT_EQ(sheet.size(), 2);  // the export fetched afresh with the mode it names
    // Row 0 is the heading, so row 1 is the only payment. Each cell is itself an array, with its
    // value at position 0.
    EXPECT_EQ(sheet[1].toArray()[3].toArray()[0].toString(), QStringLiteral("BR01/2022-23/0004"));
    EXPECT_EQ(sheet[1].toArray()[7].toArray()[0].toString(), QStringLiteral("Cash"));
}

TEST_F(MoneyReportsE2E, TheDemosPaymentsOfSeveralModesAppearInPaidBillsAndNarrowByMode) {
    auto* s = openTab<app::ReportBillsPaidScreen>(QStringLiteral("Paid Bills"));
    ASSERT_NE(s, nullptr);
    // All of December 2022, a period that leaves out the two January payments of the test above.
    pickDay(s->fromField(), QDate(2022, 12, 1));
    pickDay(s->toField(), QDate(2022, 12, 31));
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 3; }, 10s))
        << s->table()->rowCount();
    QStringList rows;
    for (int r = 0; r < 3; ++r) {
        rows << QStringList{s->table()->text(r, 1), s->table()->text(r, 3), s->table()->text(r, 7),
                            s->table()->text(r, 8)}
                    .join('|');
        // Paid in full: the paid amount reaches the bill's total and reads orange.
        EXPECT_EQ(s->table()->text(r, 5), s->table()->text(r, 6)) << r;
        EXPECT_EQ(s->table()->rows()->data(s->table()->rows()->index(r, 6), Qt::ForegroundRole).value<QColor>(),
                  QColor(0xFFEF6C00))
            << r;
    }
    EXPECT_EQ(rows,
              (QStringList{"10-12-2022|BR01/2022-23/0009|Card|Dry Clean", "12-12-2022|BR01/2022-23/0010|Cheque|Washing",
                           "15-12-2022|BR01/2022-23/0011|Mix|Press"}));

    // This time Show is pressed after the mode is chosen, so the table itself must narrow. The
    // fall from three rows to one also tells the new answer from the old rows.
    pickTile(s->choiceField(app::ReportBillsPaidScreen::kBillMop), QStringLiteral("Cheque"));
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 1; }, 10s))
        << s->table()->rowCount();
    EXPECT_EQ(s->table()->text(0, 3), QStringLiteral("BR01/2022-23/0010"));
    EXPECT_EQ(s->table()->text(0, 7), QStringLiteral("Cheque"));
}

TEST_F(MoneyReportsE2E, TheDemosDeliveredBillsAppearInGstWithTheirShares) {
    auto* s = openTab<app::ReportGstScreen>(QStringLiteral("GST"));
    ASSERT_NE(s, nullptr);
    // The bill type is set to All by hand, so the result does not rest on the field's starting
    // value; the PDF's name and title carry it too.
    pickTile(s->choiceField(QStringLiteral("billType")), QStringLiteral("All"));
    pickDay(s->fromField(), first);
    pickDay(s->toField(), second);
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == 2; }, 10s))
        << s->state()->errorMessage().toStdString();
    EXPECT_EQ(s->table()->text(0, 4), QStringLiteral("BR01/2022-23/0003"));
    EXPECT_EQ(s->table()->text(0, 3), QStringLiteral("14-01-2023"));
    EXPECT_EQ(s->table()->text(1, 4), QStringLiteral("BR01/2022-23/0004"));
    EXPECT_EQ(s->table()->text(1, 12), QStringLiteral("Other"));
    // Each row's total GST is its two shares; the footer sums them.
    double sgst = 0, cgst = 0;
    // Adds up the numbers in the fetched rows and not the cell texts, so the footer is checked
    // against the data behind the table.
    for (const auto& row : s->state()->rows()) {
        sgst += app::reportkit::number(row, u"s_gst_amt");
        cgst += app::reportkit::number(row, u"c_gst_amt");
    }
    // Without this, two missing or zero shares would agree with a footer of zero and the next
    // check would prove nothing.
    EXPECT_GT(sgst, 0);
    EXPECT_EQ(s->footerValue(QStringLiteral("GstTotal"))->text(),
              QStringLiteral("₹") + QString::number(sgst + cgst, 'f', 2));

    save(s->pdfButton(), s);
    // The PDF's name ends in today's date, not in the report's period; the period is looked for in
    // its text below.
    const QString day = QDate::currentDate().toString("ddMMyy");
    const testsupport::PdfRead pdf =
        testsupport::readPdf(folder("PDF_Files") + "/GST_Report_Delivered_All_" + day + ".pdf");
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Quenby's Demo Laundry")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("GST Report (Delivered Only) - All")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("From 14-01-2023 To 15-01-2023")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Farah Khan")));
}

TEST_F(MoneyReportsE2E, TheDemosDuesAppearInPendings) {
    auto* s = openTab<app::ReportPendingAmtScreen>(QStringLiteral("Pendings"));
    ASSERT_NE(s, nullptr);
    // No period is picked here; Show is pressed on the fields as they open.
    click(s->showButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() > 0; }, 10s));
    // The row is searched for by name because its place depends on which other clients have dues;
    // -1 means not found and stops the test below.
    int arjun = -1;
    for (int r = 0; r < s->table()->rowCount(); ++r)
        if (s->table()->text(r, 2) == QLatin1String("Arjun Mehta")) arjun = r;
    ASSERT_GE(arjun, 0);
    EXPECT_EQ(s->table()->text(arjun, 3), QStringLiteral("9123456780"));
    EXPECT_EQ(s->table()->text(arjun, 4), QStringLiteral("₹150.00"));
    save(s->excelButton(), s);
    const QJsonArray sheet = testsupport::readWorkbook(folder("Excel_Files") + "/Clients_Pending_Amount_Report.xlsx");
    // One heading row plus one row for each client, so table row n is sheet row n + 1.
    ASSERT_EQ(sheet.size(), s->table()->rowCount() + 1);
    // The workbook holds the amount as a number, while the table shows it as text with the rupee
    // sign.
    EXPECT_EQ(sheet[arjun + 1].toArray()[3].toArray()[0].toDouble(), 150.0);
}

TEST_F(MoneyReportsE2E, RevenueExpensesAndNetProfitAgreeOverThePeriod) {
    // Revenue, Expenses and Net Profit are all given this one period; their figures can be
    // compared only if it is the same.
    const QDate from{2023, 1, 1}, to{2025, 1, 31};
    auto* rev = openTab<app::RevenueReportScreen>(QStringLiteral("Revenue"));
    ASSERT_NE(rev, nullptr);
    pickPeriod(rev, from, to);
    ASSERT_TRUE(show(rev)) << rev->state()->errorMessage().toStdString();
    ASSERT_GT(rev->table()->rowCount(), 3);
    // The footer is the server's totals; each equals the sum of its column.
    qint64 column[6] = {};
    // Table columns 2 to 7 go into sums 0 to 5. They are kept in whole paise, so ₹50.10 counts as
    // 5010 and many rows add up without the small errors of floating point.
    for (int r = 0; r < rev->table()->rowCount(); ++r)
        for (int c = 0; c < 6; ++c) column[c] += paise(rev->table()->text(r, c + 2));
    // The footer labels are checked for null first, as the lines below read their text at once.
    for (const char* name : {"RevenueBill", "RevenueBooking", "RevenueAdvance"})
        ASSERT_NE(rev->footerValue(QString::fromLatin1(name)), nullptr) << name;
    const QString bill = rev->footerValue(QStringLiteral("RevenueBill"))->text();
    const QString booking = rev->footerValue(QStringLiteral("RevenueBooking"))->text();
    const QString advance = rev->footerValue(QStringLiteral("RevenueAdvance"))->text();
    // A footer line holds two figures parted by a bar: part 0 stands before it and part 1 after
    // it.
    const auto figure = [](const QString& line, int part) { return paise(line.split(QStringLiteral("|"))[part]); };
    EXPECT_EQ(figure(bill, 0), column[0]) << bill.toStdString();
    EXPECT_EQ(figure(bill, 1), column[1]);
    EXPECT_EQ(figure(booking, 0), column[2]) << booking.toStdString();
    EXPECT_EQ(figure(booking, 1), column[3]);
    EXPECT_EQ(figure(advance, 0), column[4]) << advance.toStdString();
    EXPECT_EQ(figure(advance, 1), column[5]);
    // Sums 0 and 2 are left out: they are checked against the footer only. The other four together
    // must equal the revenue that Net Profit shows below.
    const qint64 income = column[1] + column[3] + column[4] + column[5];

    auto* exp = switchTab<app::ReportDailyExpenseScreen>(QStringLiteral("Expenses"));
    ASSERT_NE(exp, nullptr);
    pickPeriod(exp, from, to);
    ASSERT_TRUE(show(exp));
    EXPECT_EQ(exp->table()->rowCount(), 3);
    ASSERT_NE(exp->footerValue(QStringLiteral("ExpensesTotal")), nullptr);
    const qint64 spent = paise(exp->footerValue(QStringLiteral("ExpensesTotal"))->text());
    // In paise, so this is the ₹1,420.50 that the PDF must show as 1,420.50.
    EXPECT_EQ(spent, 142050);
    // The expenses' PDF carries its period and the sum in its own number form.
    save(exp->pdfButton(), exp);
    // simplified() turns line breaks and runs of spaces into single spaces, so a phrase is found
    // however the PDF's text was broken up.
    const QString pdf = testsupport::readPdf(folder("PDF_Files") + "/Expense_Report.pdf").all().simplified();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Expenses Report"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("From: 01-01-2023 To: 31-01-2025"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Total Expense Amt: 1,420.50"))) << pdf.toStdString();

    auto* np = switchTab<app::ReportNetProfitScreen>(QStringLiteral("Net Profit"));
    ASSERT_NE(np, nullptr);
    pickPeriod(np, from, to);
    ASSERT_TRUE(show(np));
    ASSERT_EQ(np->table()->rowCount(), 1);
    for (const char* name : {"NetProfitRevenue", "NetProfitExpense", "NetProfitValue"})
        ASSERT_NE(np->footerValue(QString::fromLatin1(name)), nullptr) << name;
    // Net Profit is compared with the sums taken from the other two reports, so the three must
    // agree with each other and not only with fixed numbers.
    EXPECT_EQ(paise(np->footerValue(QStringLiteral("NetProfitRevenue"))->text()), income);
    EXPECT_EQ(paise(np->footerValue(QStringLiteral("NetProfitExpense"))->text()), spent);
    EXPECT_EQ(paise(np->footerValue(QStringLiteral("NetProfitValue"))->text()), income - spent);
    // The table's single row must give the same profit as the footer.
    EXPECT_EQ(paise(np->table()->text(0, 8)), income - spent);
    EXPECT_EQ(np->table()->text(0, 1) + " " + np->table()->text(0, 2), QStringLiteral("01-01-2023 31-01-2025"));
}

TEST_F(MoneyReportsE2E, TheDemosAdvanceItsSpendAndDuesPaidAppearInTheirReports) {
    // The advance, its spend and the dues paid all fall in January 2023, so one period serves the
    // three reports that take one.
    const QDate from{2023, 1, 1}, to{2023, 1, 31};
    auto* adv = openTab<app::ReportAdvanceAmtScreen>(QStringLiteral("Advance"));
    ASSERT_NE(adv, nullptr);
    pickPeriod(adv, from, to);
    ASSERT_TRUE(show(adv));
    // The row count is asserted before row 0 is read; the next two reports follow the same order.
    ASSERT_EQ(adv->table()->rowCount(), 1);
    EXPECT_EQ(adv->table()->text(0, 3) + "|" + adv->table()->text(0, 5) + "|" + adv->table()->text(0, 6),
              QStringLiteral("Rahul Deshpande|₹50.00|Cash"));

    auto* spend = switchTab<app::AdvanceSpendReportScreen>(QStringLiteral("Advance Spend"));
    ASSERT_NE(spend, nullptr);
    pickPeriod(spend, from, to);
    ASSERT_TRUE(show(spend));
    ASSERT_EQ(spend->table()->rowCount(), 1);
    // The ₹50.00 that Rahul Deshpande gave in advance comes back here as spent, against bill
    // BR01/2022-23/0004.
    EXPECT_EQ(spend->table()->text(0, 2) + "|" + spend->table()->text(0, 7) + "|" + spend->table()->text(0, 9),
              QStringLiteral("Rahul Deshpande|₹50.00|BR01/2022-23/0004"));
    save(spend->excelButton(), spend);
    const QJsonArray sheet = testsupport::readWorkbook(folder("Excel_Files") + "/All_Advance_Spend_Report.xlsx");
    // At least the heading and one row; the cells are not compared.
    ASSERT_GE(sheet.size(), 2);

    auto* dues = switchTab<app::ReportPendPaidScreen>(QStringLiteral("Pend Paids"));
    ASSERT_NE(dues, nullptr);
    // Cash is chosen before Show, so the single row and the footer's total speak for cash payments
    // only.
    pickTile(dues->choiceField(QStringLiteral("MOP")), QStringLiteral("Cash"));
    pickPeriod(dues, from, to);
    ASSERT_TRUE(show(dues));
    ASSERT_EQ(dues->table()->rowCount(), 1);
    EXPECT_EQ(dues->table()->text(0, 5), QStringLiteral("₹20.00"));
    EXPECT_EQ(dues->footerValue(QStringLiteral("PendPaidTotal"))->text(), QStringLiteral("Total Amt: ₹20.00"));

    auto* remains = switchTab<app::ReportAdvanceRemainsScreen>(QStringLiteral("Advance Remains"));
    ASSERT_NE(remains, nullptr);
    // This report is shown without a period, and it is enough that some row appears.
    ASSERT_TRUE(show(remains));
    EXPECT_GT(remains->table()->rowCount(), 0);
}

}  // namespace TEST_FILE_SCOPE
