// The Status report on the report frame, against a scripted server: its
// request, the two selector-bound columns, the status and amount colours,
// the totals, the sheet by keys, and both exports read back with poppler and
// openpyxl, describing the rows they hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "peer_readers.h"
#include "report_tab_fixture.h"
#include "reports/report_bills_status.h"
#include "ui/row_table.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportBillsStausScreen;
using testsupport::Answer;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

const QString kPath = ReportBillsStausScreen::kPath;

// One bill; `overrides` replaces or adds keys.
QByteArray bill(int i, const QJsonObject& overrides = {}) {
    // Numbers come partly as text and partly as JSON numbers ("3" beside 1, "18.00" beside 18), so
    // every test covers both forms. The tests' totals build on these defaults: quantity 3,
    // delivered 1, and 200 + 18 + 18 = 236.
    QJsonObject o{{"bill_date", "2024-05-03"},
                  {"bill_time", "10:30 AM"},
                  {"deliv_date", "2024-05-10"},
                  {"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i)},
                  {"c_name", QStringLiteral("Client %1").arg(i)},
                  {"bill_type", "Washing"},
                  {"tot_qty", "3"},
                  {"deliv_qty", 1},
                  {"bill_amt", "200.00"},
                  {"s_gst_amt", "18.00"},
                  {"c_gst_amt", 18},
                  {"grand_amt", "236.00"},
                  {"work_status", "In Process"},
                  {"delivered_date", ""}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Joins finished bills into one reply, with a comma before each but the first. An empty list gives
// a valid reply with no bills.
QByteArray answer(const QList<QByteArray>& bills) {
    QByteArray body = R"({"status":"success","bills":[)";
    for (qsizetype i = 0; i < bills.size(); ++i) body += (i ? "," : "") + bills[i];
    return body + "]}";
}

// Read from the model, so the titles come in column order and their positions match the column
// numbers used with text().
QStringList titles(const app::RowTableView* t) {
    QStringList out;
    for (const app::RowColumn& c : t->rows()->columns()) out << c.title;
    return out;
}

// Adds to the common report fixture the steps this screen needs: opening it, choosing in its two
// selectors and typing in its text filters.
class Status : public reporttest::ReportTab {
protected:
    ReportBillsStausScreen* open() { return ReportTab::open<ReportBillsStausScreen>(2); }
    // The button and the key passed to pick() must belong to the same selector.
    void pickType(ReportBillsStausScreen* s, const QString& v) {
        pick(s, s->choiceField(QStringLiteral("billType")), QStringLiteral("billType"), v);
    }
    void pickStatus(ReportBillsStausScreen* s, const QString& v) {
        pick(s, s->choiceField(ReportBillsStausScreen::kBillStatus), ReportBillsStausScreen::kBillStatus, v);
    }
    // Types as a user would, adding to what the field holds: this focus reason does not select the
    // existing text, as Tab would. Blanks reach the field unchanged, so the screen has to trim
    // them itself.
    void type(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, text);
        });
    }
};

TEST(StatusColours, TheFourStatusesInAnyCaseAndBlackForTheRest) {
    // Colours include their alpha: 0xDD000000 is a slightly transparent black. Blanks around and
    // case don't matter, but the words must match in full, so "inprocess" without its blank falls
    // to black like "pending" and the empty status.
    const QList<QPair<QString, QRgb>> cases{
        {"Delivered", 0xFF4CAF50}, {" IN PROCESS ", 0xFFFF9800}, {"workdone", 0xFF607D8B}, {"Void", 0xFFF44336},
        {"pending", 0xDD000000},   {"inprocess", 0xDD000000},    {"26", 0xDD000000},       {"", 0xDD000000}};
    for (const auto& [status, colour] : cases)
        EXPECT_EQ(ReportBillsStausScreen::statusColour(status).rgba(), colour) << status.toStdString();
}

TEST_F(Status, OpensOnAllAndAllAndSendsItsFieldsInOrder) {
    // Each row has its purpose: a fractional quantity and an amount just under 1,000; an amount of
    // exactly 1,000 sent as a number, with the status in capitals; and an unlisted status with a
    // blank date.
    server.on(kPath, Answer::json(answer({bill(1, {{"tot_qty", "2.5"}, {"grand_amt", "999.99"}}),
                                          bill(2, {{"grand_amt", 1000}, {"work_status", "IN PROCESS"}}),
                                          bill(3, {{"work_status", "pending"}, {"bill_date", " "}})})));
    ReportBillsStausScreen* s = open();
    ASSERT_NE(s, nullptr);
    // Nothing is asked before "Show"; both selectors read "All", the dates today.
    EXPECT_EQ(server.count(kPath), 0);
    EXPECT_EQ(s->choiceField("billType")->findChild<QLabel*>("value")->text(), QStringLiteral("All"));
    EXPECT_EQ(s->choiceField("billStatus")->findChild<QLabel*>("value")->text(), QStringLiteral("All"));
    EXPECT_EQ(s->fromField()->findChild<QLabel*>("caption")->text(), QStringLiteral("From Bill Date"));
    EXPECT_EQ(s->toField()->findChild<QLabel*>("caption")->text(), QStringLiteral("To Bill Date"));
    EXPECT_EQ(s->fromField()->findChild<QLabel*>("value")->text(), QDate::currentDate().toString("dd-MM-yyyy"));

    pickType(s, QStringLiteral("Dry Clean"));
    pickStatus(s, QStringLiteral("In Process"));
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    // The text filters are hidden until the toggle opens them, so typing has to wait for one to
    // appear.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("billNo")->isVisible(); }));
    // Blanks alone count as no filter: the field is missing from both the request and the number
    // of active filters.
    type(s->textField("clientName"), QStringLiteral("   "));
    type(s->textField("billNo"), QStringLiteral(" 12 "));
    type(s->textField("minAmt"), QStringLiteral("100"));
    // Bill type, bill status, bill number and minimum amount. The dates and the blank client name
    // are not counted.
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 4"));
    show(s);
    // The request carries the dates year first, while the fields on the screen show them day
    // first.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_EQ(server.count(kPath), 1);
    // Compared as a list of pairs, so the order of the fields counts, and a field sent empty or
    // twice would fail. The bill number goes out trimmed, "12".
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kPath).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                              {"billType", "Dry Clean"}, {"billStatus", "In Process"},
                                              {"billNo", "12"}, {"minAmt", "100"}}));
    // One type, not "Delivered": the thirteen fixed columns.
    EXPECT_EQ(titles(s->table()),
              (QStringList{"S.No", "Bill Date", "Time", "Delivery Date", "Bill No", "Client Name", "Total Qty",
                           "Delivered Qty", "Bill Amt", "S GST Amt", "C GST Amt", "Total Amt", "Bill Status"}));
    ASSERT_EQ(s->table()->rowCount(), 3);
    EXPECT_EQ(s->table()->text(0, 1), QStringLiteral("03-05-2024"));
    // A date of blanks is shown like a missing one.
    EXPECT_EQ(s->table()->text(2, 1), QStringLiteral("N/A"));
    EXPECT_EQ(s->table()->text(0, 6), QStringLiteral("2.5"));
    EXPECT_EQ(s->table()->text(1, 11), QStringLiteral("₹1,000.00"));
    EXPECT_EQ(s->table()->text(1, 12), QStringLiteral("IN PROCESS"));  // as received
    // Asks the model for the text colour of a cell, alpha included; nothing is read from painted
    // pixels.
    auto colour = [&](int r, int c) {
        return s->table()->rows()->data(s->table()->rows()->index(r, c), Qt::ForegroundRole).value<QColor>().rgba();
    };
    // These two rows stand on either side of the limit: 999.99 keeps the normal black and 1,000.00
    // is already red, so the limit itself belongs to the red side.
    EXPECT_EQ(colour(0, 11), 0xDD000000u);  // 999.99
    EXPECT_EQ(colour(1, 11), 0xFFFF5252u);  // 1,000.00
    EXPECT_EQ(colour(1, 12), 0xFFFF9800u);
    EXPECT_EQ(colour(2, 12), 0xDD000000u);  // "pending" has no colour of its own here
    // Quantities by their value: 2.5 counts.
    EXPECT_EQ(s->footerValue("StatusQty")->text(), QStringLiteral("Total Qty: 8.5"));
    EXPECT_EQ(s->footerValue("StatusDeliveredQty")->text(), QStringLiteral("Total Delivered Qty: 3"));
    // 999.99 + 1000 + 236 = 2235.99, summed over text and number values alike.
    EXPECT_EQ(s->footerValue("StatusAmount")->text(), QStringLiteral("Total Amt: ₹2,235.99"));

    // Reset: every filter back, the rows stay, nothing is asked.
    testsupport::mouseClick(s->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !s->activePill()->isVisible(); }));
    EXPECT_EQ(s->state()->choice("billStatus"), QStringLiteral("All"));
    EXPECT_EQ(s->table()->rowCount(), 3);
    EXPECT_EQ(server.count(kPath), 1);
}

TEST_F(Status, ColumnsFollowTheSelectorsWhileTheFilesDescribeTheirRows) {
    // The first name starts with "=", which a spreadsheet could take for a formula. The second
    // bill has letters for its total, and the third is the one with a delivery time.
    QList<QByteArray> bills{bill(1, {{"c_name", "=cmd|' /C calc'!A0"}, {"tot_qty", "2.6"}}),
                            bill(2, {{"grand_amt", "abc"}, {"bill_type", "Others"}}),
                            bill(3, {{"work_status", "Delivered"}, {"delivered_date", "2024-05-03 14:05:00"}})};
    // Enough rows to carry the PDF past one page, so that its first and last page can be checked
    // apart.
    for (int i = 4; i <= 80; ++i) bills << bill(i);
    server.on(kPath, Answer::json(answer(bills)));
    ReportBillsStausScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 80);
    // The thirteen fixed columns plus "Bill Type", which appears because the type selector stands
    // at "All".
    EXPECT_EQ(titles(s->table()).size(), 14);
    EXPECT_EQ(titles(s->table()).last(), QStringLiteral("Bill Type"));
    // "Delivered" adds its column at once, before "Bill Type", filled from the rows shown.
    pickStatus(s, QStringLiteral("Delivered"));
    // The new column takes index 13 and moves "Bill Type" to 14. It follows the selector at once,
    // without a new request.
    ASSERT_TRUE(testsupport::waitUntil([&] { return titles(s->table()).size() == 15; }));
    EXPECT_EQ(titles(s->table())[13], QStringLiteral("Delivered Date"));
    EXPECT_EQ(s->table()->text(0, 13), QStringLiteral("N/A"));
    // The seconds are dropped and the date is turned day first; a row without a delivery time
    // shows N/A.
    EXPECT_EQ(s->table()->text(2, 13), QStringLiteral("03-05-2024 14:05"));
    EXPECT_EQ(server.count(kPath), 1);

    // The files still describe the All/All rows they hold: no Delivered Date.
    const app::Notice pdfNotice = save(s->pdfButton(), s);
    // The file name comes from the type and status that the rows were fetched with, not from the
    // selectors as they stand: "Delivered" is chosen by now, yet the name says All_All.
    const QString pdfPath = folder("PDF_Files") + "/All_All_Bills_Status_Wise_Report.pdf";
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    ASSERT_GE(pdf.pageCount, 2);
    EXPECT_TRUE(pdf.pages[0].contains("All Bills Status Wise Report"));
    const QString day = QDate::currentDate().toString("dd-MM-yyyy");
    EXPECT_TRUE(pdf.pages[0].contains("Bill Date: " + day + " to " + day));
    EXPECT_FALSE(pdf.all().contains("Delivered Date"));
    EXPECT_TRUE(pdf.pages[0].contains("Bill Type"));
    EXPECT_TRUE(pdf.pages[0].contains("S GST"));
    // The file uses a shorter title than the screen. The line above would pass for the long title
    // too, as it contains the short one, so this check is needed as well.
    EXPECT_FALSE(pdf.pages[0].contains("S GST Amt"));
    // 2.6 is written 2.6 (a total of 239.6); letters as a total are 0.00; the totals are bare figures.
    const QString last = pdf.pages.last().simplified();
    // Over 80 bills: quantity 2.6 + 79 x 3 = 239.6, delivered 80 x 1, bill amount 80 x 200 =
    // 16000, each tax 80 x 18 = 1440. The grand total is 79 x 236 = 18644, since the bill with
    // letters adds nothing.
    EXPECT_TRUE(last.contains("Total Qty: 239.6 Total Delivered Qty: 80 Bill Amt: 16000.00 S GST: 1440.00 "
                              "C GST: 1440.00 Grand Total: 18644.00"))
        << last.toStdString();
    EXPECT_FALSE(pdf.all().contains("Rs."));
    EXPECT_FALSE(pdf.all().contains("₹"));

    const app::Notice excelNotice = save(s->excelButton(), s);
    const QString xlsxPath = folder("Excel_Files") + "/All_All_Bills_Status_Wise_Report.xlsx";
    EXPECT_EQ(excelNotice.message, QStringLiteral("Excel saved:\n") + xlsxPath);
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    // One header row and the 80 bills, so row r of the sheet is bill r.
    ASSERT_EQ(sheet.size(), 81);
    QStringList headers;
    // Each cell is read back as a pair: its value first, then its type.
    for (const auto& c : sheet[0].toArray()) headers << c.toArray()[0].toString();
    EXPECT_EQ(headers, (QStringList{"S.No", "Bill Date", "Time", "Delivery Date", "Bill No", "Client Name", "Total Qty",
                                    "Delivered Qty", "Bill Amt", "S GST", "C GST", "Total Amt", "Status", "Bill Type"}));
    // Row 0 is the header; columns count from 0, as in the table on the screen.
    auto cell = [&](const QJsonArray& rows, int r, int c) { return rows[r].toArray()[c].toArray(); };
    // openpyxl marks numbers "n", strings "s" and formulas "f".
    EXPECT_EQ(cell(sheet, 1, 0)[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(sheet, 1, 5)[0].toString(), QStringLiteral("=cmd|' /C calc'!A0"));
    // The name is stored unchanged and as a string, so the leading "=" does not make it a formula.
    EXPECT_EQ(cell(sheet, 1, 5)[1].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(sheet, 1, 6)[0].toDouble(), 2.6);
    // Letters as a total become a real zero here as well, in agreement with the PDF.
    EXPECT_EQ(cell(sheet, 2, 11)[0].toDouble(), 0.0);
    EXPECT_EQ(cell(sheet, 2, 13)[0].toString(), QStringLiteral("Others"));

    // After a fetch for Dry Clean and Delivered, both files carry that column and name.
    pickType(s, QStringLiteral("Dry Clean"));
    // Replaces the reply for the same address, so the next "Show" brings a single delivered bill.
    server.on(kPath, Answer::json(answer({bill(1, {{"work_status", "Delivered"},
                                                   {"delivered_date", "2024-05-03 14:05:00"}})})));
    show(s);
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    const QJsonArray delivered =
        testsupport::readWorkbook(folder("Excel_Files") + "/Dry_Clean_Delivered_Bills_Status_Wise_Report.xlsx");
    ASSERT_EQ(delivered.size(), 2);
    // Thirteen fixed columns plus "Delivered Date"; "Bill Type" is gone because one type was
    // fetched.
    ASSERT_EQ(delivered[0].toArray().size(), 14);
    EXPECT_EQ(cell(delivered, 0, 13)[0].toString(), QStringLiteral("Delivered Date"));
    EXPECT_EQ(cell(delivered, 1, 13)[0].toString(), QStringLiteral("03-05-2024 14:05"));
    // A status picked after "Show" changes neither name nor columns.
    pickStatus(s, QStringLiteral("In Process"));
    EXPECT_EQ(save(s->pdfButton(), s).kind, NoticeKind::success);
    // Reading the file under the old name is itself the check: had the name followed the selector,
    // the file would be called after "In Process". Blanks in the chosen values become underscores.
    const testsupport::PdfRead dc =
        testsupport::readPdf(folder("PDF_Files") + "/Dry_Clean_Delivered_Bills_Status_Wise_Report.pdf");
    // The heading names the type alone; the status is only in the file name.
    EXPECT_TRUE(dc.all().contains("Dry Clean Bills Status Wise Report"));
    EXPECT_TRUE(dc.all().contains("Delivered Date"));
    EXPECT_TRUE(dc.all().contains("03-05-2024 14:05"));
}

TEST_F(Status, TheStatusSheetByKeysAlone) {
    server.on(kPath, Answer::json(answer({bill(1)})));
    ReportBillsStausScreen* s = open();
    ASSERT_NE(s, nullptr);
    QPushButton* field = s->choiceField(ReportBillsStausScreen::kBillStatus);
    testsupport::inLoop([field] { field->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(field, Qt::Key_Space);
    app::SelectorSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    QStringList tiles;
    // Takes in each push button of the sheet, so another button added to it, even one that is no
    // tile, would break this list.
    for (QPushButton* b : sheet->findChildren<QPushButton*>()) tiles << b->objectName();
    EXPECT_EQ(tiles, (QStringList{"All", "In Process", "Workdone", "Delivered", "Void"}));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Select Bill Status"));
    // Tab to the fourth tile, then Enter.
    ASSERT_NE(sheet->focusWidget(), nullptr);
    EXPECT_EQ(sheet->focusWidget()->objectName(), QStringLiteral("All"));
    // The focused tile is looked up again for each key, because Tab moves the focus: All, In
    // Process, Workdone, Delivered.
    for (int i = 0; i < 3; ++i) testsupport::keyClick(sheet->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(sheet->focusWidget()->objectName(), QStringLiteral("Delivered"));
    // The sheet may be deleted once it has closed. QPointer then turns null, where the plain
    // pointer would dangle, and the wait below takes null as closed.
    QPointer<app::SelectorSheet> closing = sheet;
    testsupport::keyClick(sheet->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("billStatus") == QStringLiteral("Delivered"); }));
    EXPECT_EQ(field->findChild<QLabel*>("value")->text(), QStringLiteral("Delivered"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !closing || !closing->isVisible(); }));
    // The frame has to be the active window again before the field can take the keyboard for the
    // second round.
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    // Escape closes the sheet without a change.
    testsupport::inLoop([field] { field->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(field, Qt::Key_Space);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // This name hides the fixture's open() for the rest of the test.
    QPointer<app::SelectorSheet> open = sheet;
    ASSERT_NE(sheet->focusWidget(), nullptr);
    testsupport::keyClick(sheet->focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !open || !open->isVisible(); }));
    // Still the value from the first round, although the focus was on a tile when Escape was
    // pressed.
    EXPECT_EQ(s->state()->choice("billStatus"), QStringLiteral("Delivered"));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
