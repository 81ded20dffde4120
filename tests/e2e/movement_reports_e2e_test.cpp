// The Delivered, Pend Delivered, Booking and History reports against the
// stand-in server, by keys and clicks alone: the demo shop's deliveries,
// hand-overs, bookings and status changes appear in the tables and the
// files read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

#include "peer_readers.h"
#include "reports/report_frame.h"
#include "reports/reports_screen.h"
#include "shell/routes.h"
#include "standin_fixture.h"
#include "ui/date_picker.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace std::chrono_literals;

// Tests on this fixture start with the hub already open and walk through its tabs with Ctrl+Tab.
// On each report they pick the From day, press Show, compare whole columns and read the saved file
// back. To is left as it opens, and the file names are expected to end the period with today.
class MovementReportsE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        app::NoticeHost::setDisplayMsForTesting(1);
        app::ReportState::setShowDelayForTesting(0);
        start([] { return new QWidget; });
        nav()->push(app::makeReports(owner));
        hub = waitFor<app::ReportsScreen>();
        // A fatal failure in SetUp keeps the test body from running, so the tests use hub without
        // checking it again.
        ASSERT_NE(hub, nullptr);
    }
    void TearDown() override {
        // The delay is set through a static call, so 300 is put back for tests that run later in
        // the same process.
        app::ReportState::setShowDelayForTesting(300);
        StandinFixture::TearDown();
    }
    // Steps to the tab with Ctrl+Tab and waits for its "Show".
    app::ReportFrame* openTab(const QString& label) {
        const int index = int(app::ReportsScreen::tabTitles().indexOf(label));
        // The key goes to the focused widget, or to the hub if nothing has the focus. After 18
        // steps the loop gives up, and the check below reports the tab it stopped on.
        for (int i = 0; i < 18 && hub->currentTab() != index; ++i)
            testsupport::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : hub, Qt::Key_Tab,
                                  Qt::ControlModifier);
        EXPECT_EQ(hub->currentTab(), index);
        app::ReportFrame* s = nullptr;
        // The cast is to the common base of the reports, so it does not tell one report from
        // another; the index checked above does that.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            s = qobject_cast<app::ReportFrame*>(hub->currentPage());
            return s && s->showButton()->isVisible();
        }));
        return s;
    }
    // The From picker by keys: a month back per PageUp to `month`, Home for its first day, Enter.
    void pickFromMonthStart(app::ReportFrame* s, QDate month) {
        click(s->fromField());
        app::DatePickerOverlay* picker = nullptr;
        // The overlay is stored by the condition itself, so the pointer is set by the time the
        // wait succeeds.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; }));
        // Waits until a widget inside the calendar has the focus, because the keys below are sent
        // to the focused widget.
        ASSERT_TRUE(testsupport::waitUntil([&] { return picker->calendar()->isAncestorOf(QApplication::focusWidget()); }));
        const QDate today = QDate::currentDate();
        // Counts the months from today: in March 2025, January 2023 is 2 * 12 + 3 - 1 = 26 months
        // back. This needs the picker to open on the current month, so a report's From is picked
        // only once in a test.
        const int back = (today.year() - month.year()) * 12 + today.month() - month.month();
        for (int i = 0; i < back; ++i) testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Waits for the report's state to take the date, not only for the picker to close. The day
        // given in `month` plays no part; the first of the month is expected.
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->fromDate().date() == QDate(month.year(), month.month(), 1); }))
            << s->state()->fromDate().toString().toStdString();
        ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    }
    // For reports whose row count is known beforehand. A timeout prints the count reached and the
    // state's error message, which tells a wrong count from a failed fetch.
    void showRows(app::ReportFrame* s, int rows) {
        click(s->showButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->table()->rowCount() == rows; }, 10s))
            << s->table()->rowCount() << " " << s->state()->errorMessage().toStdString();
    }
    void save(app::ReportFrame* s, QWidget* button) {
        // The history is counted before the click, so a notice that comes at once is still seen as
        // new.
        const qsizetype before = frame->notices()->history().size();
        click(button);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return frame->notices()->history().size() > before && !s->state()->isLoading(); }, 20s));
    }
    // One column from top to bottom, so a comparison checks the order of the rows along with their
    // values.
    QStringList column(app::ReportFrame* s, int c) {
        QStringList out;
        for (int r = 0; r < s->table()->rowCount(); ++r) out << s->table()->text(r, c);
        return out;
    }
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    // The period as the file names carry it: for From 01-01-2023 it gives 20230101, a hyphen and
    // today's date in the same form.
    static QString period(QDate from) {
        return from.toString("yyyyMMdd") + "-" + QDate::currentDate().toString("yyyyMMdd");
    }

    const app::UserContext owner{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                 QStringLiteral("Owner")};
    // Filled by SetUp and shared by all the tabs that a test visits.
    app::ReportsScreen* hub = nullptr;
};

}  // namespace

TEST_F(MovementReportsE2E, DeliveriesAndHandOversOfTheDemoShop) {
    const QDate from(2023, 1, 1);
    app::ReportFrame* delivered = openTab(QStringLiteral("Delivered"));
    ASSERT_NE(delivered, nullptr);
    pickFromMonthStart(delivered, from);
    showRows(delivered, 2);
    // The order is part of the check: bill 0003 must stand above 0004, and the columns read below
    // rely on the same order.
    EXPECT_EQ(column(delivered, 3), (QStringList{"BR01/2022-23/0003", "BR01/2022-23/0004"}));
    EXPECT_EQ(delivered->table()->text(0, 1), QStringLiteral("14-01-2023 18:20"));
    EXPECT_EQ(delivered->table()->text(0, 7), QStringLiteral("3"));  // six pieces, three handed over
    EXPECT_EQ(column(delivered, 10), (QStringList{"Online", "Cash"}));
    save(delivered, delivered->excelButton());
    const QJsonArray sheet = testsupport::readWorkbook(folder("Excel_Files") + "/Delivered_Clothes_All_" + period(from) + ".xlsx");
    // The heading and the two deliveries, so sheet[1] is the bill that stands first in the table.
    ASSERT_EQ(sheet.size(), 3);
    EXPECT_EQ(sheet[1].toArray()[11].toArray()[0].toString(), QStringLiteral("Farah Khan"));

    app::ReportFrame* pending = openTab(QStringLiteral("Pend Delivered"));
    ASSERT_NE(pending, nullptr);
    pickFromMonthStart(pending, from);
    showRows(pending, 3);
    // Three hand-overs: the first has no booking number and the other two share BK0007. An empty
    // cell is expected there, not a placeholder.
    EXPECT_EQ(column(pending, 4), (QStringList{"", "BK0007", "BK0007"}));
    EXPECT_EQ(column(pending, 7), (QStringList{"Ravi Kumar", "Asha Quenby", "Ravi Kumar"}));
    // The screen and the PDF word this total differently, so each is checked with its own text;
    // the 5 must be the same in both.
    EXPECT_EQ(pending->footerValue(QStringLiteral("PendingQty"))->text(), QStringLiteral("Total Delivered Qty: 5"));
    save(pending, pending->pdfButton());
    const testsupport::PdfRead pdf =
        testsupport::readPdf(folder("PDF_Files") + "/Pending_Clothes_Deliveries_All_" + period(from) + ".pdf");
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Quenby's Demo Laundry")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("BR01/2022-23/0003")));
    // Runs of white space are joined first, since the text read from a PDF may break inside the
    // phrase.
    EXPECT_TRUE(pdf.all().simplified().contains(QStringLiteral("Total Qty Delivered: 5"))) << pdf.all().toStdString();
}

TEST_F(MovementReportsE2E, BookingsAndStatusChangesOfTheDemoShop) {
    app::ReportFrame* bookings = openTab(QStringLiteral("Booking"));
    ASSERT_NE(bookings, nullptr);
    // From is the start of 2025 for this report, while History below goes back to 2023.
    const QDate from(2025, 1, 1);
    pickFromMonthStart(bookings, from);
    // Narrows the report to bookings without a bill before Show is pressed; BK0005, which is
    // billed, must then be missing.
    click(bookings->choiceField(QStringLiteral("bookingStatus")));
    app::SelectorSheet* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) sheet = sh;
        return sheet != nullptr;
    }));
    // The tile is found by its object name, which equals the text of the choice.
    testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("No Bills")), Qt::Key_Return);
    // Show may be pressed only when no sheet is visible any more.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    click(bookings->showButton());
    // showRows is not used here because the number of bookings is not fixed by the test; some rows
    // are enough, and the ones that matter are looked up by number.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bookings->state()->isLoading() && bookings->table()->rowCount() > 0; }, 10s));
    const QStringList numbers = column(bookings, 1);
    EXPECT_TRUE(numbers.contains("BK0007"));
    EXPECT_FALSE(numbers.contains("BK0005"));  // billed
    const int bk7 = int(numbers.indexOf("BK0007"));
    EXPECT_EQ(bookings->table()->text(bk7, 8) + "|" + bookings->table()->text(bk7, 9) + "|" + bookings->table()->text(bk7, 10),
              QStringLiteral("6|4|₹600.00"));
    save(bookings, bookings->excelButton());
    // The name carries the chosen status without its space, NoBills, so it also shows that the
    // filter reached the export.
    const QJsonArray rows = testsupport::readWorkbook(folder("Excel_Files") + "/Bookings_All_NoBills_All_All_" + period(from) +
                                                      "_Excel.xlsx");
    // Two rows more than the table, the heading and the closing TOTAL row: 3 bookings would give 5
    // rows.
    ASSERT_EQ(rows.size(), numbers.size() + 2);
    EXPECT_EQ(rows.last().toArray()[0].toArray()[0].toString(), QStringLiteral("TOTAL"));

    app::ReportFrame* history = openTab(QStringLiteral("History"));
    ASSERT_NE(history, nullptr);
    pickFromMonthStart(history, QDate(2023, 1, 1));
    click(history->choiceField(QStringLiteral("scope")));
    // Cleared before it is used again. With the Booking report's sheet still in the pointer, the
    // wait below would succeed at once, before the new sheet is open.
    sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) sheet = sh;
        return sheet != nullptr;
    }));
    testsupport::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("All")), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    showRows(history, 6);
    // Bills and bookings share this column, so the list shows that the scope All brings in both.
    EXPECT_EQ(column(history, 4), (QStringList{"BR01/2022-23/0002", "BR01/2022-23/0003", "BR01/2022-23/0005", "BK0002",
                                               "BK0008", "BK0007"}));
    // Row 2 is bill BR01/2022-23/0005 in the list above; the reason for its cancelling must appear
    // with it.
    EXPECT_EQ(history->table()->text(2, 10), QStringLiteral("Client cancelled the order"));
    save(history, history->pdfButton());
    const testsupport::PdfRead pdf = testsupport::readPdf(folder("PDF_Files") + "/Employee_History_All_Report.pdf");
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Employee History Report (All)")));
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Ravi Kumar")));
    // The PDF's count must match the six rows of the table.
    EXPECT_TRUE(pdf.all().contains(QStringLiteral("Total Events: 6")));
}

}  // namespace TEST_FILE_SCOPE
