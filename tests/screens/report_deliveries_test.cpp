// The Delivered and Pend Delivered reports against a scripted server: their
// own fields and small card, their failure table with the short notices and
// texts shown as received, one reading of each quantity in table, footer and
// both files, the name fallbacks, and the keyboard road.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "report_hub_fixture.h"
#include "reports/report_deliveries.h"
#include "reports/report_kit.h"
#include "reports/reports_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/date_picker.h"
#include "ui/modal_overlay.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportFrame;
using app::ReportState;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

// Both paths come from the screen classes, so the server scripts and the request checks cannot
// drift away from the reports.
const QString kDelivered = app::DeliveredClothesReportScreen::kPath;
const QString kPending = app::PendingClothesDeliveriesReportScreen::kPath;
const QString kShopPath = app::reportkit::kShopDetailsPath;
// The tabs and the paths belong together in pairs; a test that opens one tab must script the path
// of the same report.
constexpr int kDeliveredTab = 5, kPendingTab = 6;

QByteArray object(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Rows are joined with commas between them, and an empty list gives a successful answer with an
// empty "bills" array.
QByteArray answer(const QList<QJsonObject>& rows) {
    QByteArray list;
    for (const QJsonObject& r : rows) list += (list.isEmpty() ? "" : ",") + object(r);
    return R"({"status":"success","bills":[)" + list + "]}";
}

// Replaces or adds keys; a value of kMissing removes its key.
const QString kMissing = QStringLiteral("<missing>");
// Null is not the same as kMissing: a JSON null is inserted as a value and the key stays, so tests
// can tell "present but null" from "absent". Other values keep their own type, text or number.
void overrideKeys(QJsonObject& o, const QJsonObject& overrides) {
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        if (it.value() == kMissing)
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
}

// The default quantities agree with each other, 4 - 3 = 1, so a test that wants a derived or
// contradicting pending value has to override them.
QJsonObject deliveredRow(int i, const QJsonObject& overrides = {}) {
    QJsonObject o{{"delivered_datetime", "2024-04-05 18:07:00"},
                  {"booking_no", QStringLiteral("BK%1").arg(i)},
                  {"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i)},
                  {"service_type", "Dry Clean"},
                  {"tot_qty", "4"},
                  {"deliv_qty", "3"},
                  {"pending_qty", "1"},
                  {"bill_grand_amt", "1500.50"},
                  {"total_paid_amt", "1000"},
                  {"bill_mop", "Cash"},
                  {"c_name", QStringLiteral("Client %1").arg(i)}};
    overrideKeys(o, overrides);
    return o;
}

// This report uses other keys than the delivered one: delivered_at, qty_deliv and client_name in
// place of delivered_datetime, deliv_qty and c_name. A row of one kind therefore does not fill the
// cells of the other.
QJsonObject handoverRow(int i, const QJsonObject& overrides = {}) {
    QJsonObject o{{"delivered_at", "2024-04-05 18:07:00"},
                  {"service_type", "Press"},
                  {"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i)},
                  {"booking_no", QStringLiteral("BK%1").arg(i)},
                  {"qty_deliv", "2"},
                  {"client_name", QStringLiteral("Client %1").arg(i)},
                  {"c_code", "C1"},
                  {"employee_name", "Ravi Kumar"},
                  {"user_id", "1002"}};
    overrideKeys(o, overrides);
    return o;
}

class DeliveryReports : public testsupport::ReportTabTest {};

// Runs the same steps on both reports; what differs in the requests is the "debug" field of the
// Delivered one.
TEST_F(DeliveryReports, EachSendsItsFieldsInOrderFromTheSmallCard) {
    struct Case {
        int tab;
        QString path;
        bool debug;
    } const cases[] = {{kDeliveredTab, kDelivered, true}, {kPendingTab, kPending, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // An empty success is enough here, since the fields sent are checked and not the rows.
        server.on(c.path, Answer::json(answer({})));
        ReportFrame* s = open(c.tab);
        ASSERT_NE(s, nullptr);
        // The small card: no count, no reset, no "More filters"; its fields in the open.
        EXPECT_EQ(s->resetButton(), nullptr);
        EXPECT_EQ(s->moreFiltersToggle(), nullptr);
        EXPECT_EQ(s->fromField()->findChild<QLabel*>("caption")->text(), QStringLiteral("From"));
        EXPECT_EQ(s->toField()->findChild<QLabel*>("caption")->text(), QStringLiteral("To"));
        ASSERT_TRUE(s->textField("billNo")->isVisible());
        EXPECT_EQ(s->choiceField("serviceType")->findChild<QLabel*>("value")->text(), QStringLiteral("All"));

        show(s);
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QList<QPair<QString, QString>> expected{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today}, {"serviceType", "All"}};
        // The extra field comes last, after every filter. Appending it to the expected list, which
        // is compared in order, holds it to that place.
        if (c.debug) expected.append(QPair<QString, QString>{"debug", "0"});
        EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(c.path).last().body), expected);

        pickChoice(s, "serviceType", QStringLiteral("Dry Clean"));
        // " 12 " must be sent as "12", and the booking number of three blanks must not be sent at
        // all.
        type(s->textField("billNo"), QStringLiteral(" 12 "));
        type(s->textField("bookingNo"), QStringLiteral("   "));
        // Two filters are set by now, yet the pill stays hidden: this card keeps no count.
        EXPECT_FALSE(s->activePill()->isVisible());
        show(s);
        expected = {{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today}, {"serviceType", "Dry Clean"}, {"billNo", "12"}};
        // The list was assigned afresh, so the field is added again, now behind the bill number.
        if (c.debug) expected.append(QPair<QString, QString>{"debug", "0"});
        EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(c.path).last().body), expected);

        // To before From: the report's own warning, nothing sent.
        const int sent = server.count(c.path);
        // Tomorrow as From against today as To gives a reversed range.
        s->state()->setFromDate(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
        show(s);
        // Without this pause a request sent in error might not have been counted yet.
        testsupport::pump(20);
        EXPECT_EQ(server.count(c.path), sent);
        EXPECT_EQ(notices().last().message, QStringLiteral("To date cannot be before From date"));
        // The first report's frame is taken down before the loop opens the second.
        frame.reset();
    }
}

// Both reports must treat each answer alike. Here the status is accepted in capitals, and a
// refusal's message is shown word for word even when it names a script file.
TEST_F(DeliveryReports, FetchOutcomesWithTheirNoticesAndTextsAsReceived) {
    const QString network = QStringLiteral("No internet connection. Please check your network and try again.");
    // Several errors have no notice: status 500, unreadable JSON, bills that are no list, the
    // timeout and a closed connection with the network up appear in the panel alone.
    struct Case {
        const char* name;
        Answer answer;
        QString error;   // "" for none
        QString notice;  // "" for none; always a warning here
        int rows;
        bool offline;
    } const cases[] = {
        {"success in capitals without bills", Answer::json(R"({"status":"SUCCESS"})"), "", "No data found.", 0, false},
        {"rows", Answer::json(answer({deliveredRow(1), deliveredRow(2)})), "", "", 2, false},
        {"status 500", Answer::json(answer({deliveredRow(1)}), 500),
         "Server is not responding right now. Please try again later.", "", 0, false},
        {"not json", Answer::json("<html>"), "Invalid server response. Please try again later.", "", 0, false},
        {"refusal shown as received", Answer::json(R"({"status":"error","message":"Error in delivered_clothes_report.php"})"),
         "Error in delivered_clothes_report.php", "Error in delivered_clothes_report.php", 0, false},
        {"refusal without message", Answer::json(R"({"status":"error"})"), "No records found", "No records found", 0, false},
        {"refusal with a blank message", Answer::json(R"({"status":"error","message":"  "})"), "No records found",
         "No records found", 0, false},
        {"bills that are no list", Answer::json(R"({"status":"success","bills":"none"})"),
         "Something went wrong. Please try again.", "", 0, false},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", "", 0, false},
        {"closed with the network up", Answer::closed(), "Could not reach the server. Please try again.", "", 0, false},
        {"closed with the network down", Answer::offline(), network, network, 0, true},
    };
    // The rows in the table are delivered ones on both tabs. That is enough, because only their
    // number is compared, not what the cells show.
    for (int tab : {kDeliveredTab, kPendingTab}) {
        const QString path = tab == kDeliveredTab ? kDelivered : kPending;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + path.toStdString());
            server.on(path, c.answer);
            // A short limit only for the answer that never comes.
            ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
            ReportFrame* s = open(tab);
            ASSERT_NE(s, nullptr);
            show(s);
            EXPECT_EQ(s->state()->errorMessage(), c.error);
            // With status 500 the body holds a valid row, and the count of 0 shows that the status
            // decides before the body is used.
            EXPECT_EQ(int(s->state()->rows().size()), c.rows);
            EXPECT_EQ(s->state()->isOffline(), c.offline);
            // Waits a little so that an unexpected or doubled notice is seen as well.
            testsupport::pump(20);
            const QList<app::Notice> shown = notices();
            if (c.notice.isEmpty())
                EXPECT_TRUE(shown.isEmpty()) << shown.value(0).message.toStdString();
            else {
                // Stops this test before an empty list could be indexed.
                ASSERT_EQ(shown.size(), 1);
                EXPECT_EQ(shown[0].message, c.notice);
                EXPECT_EQ(shown[0].kind, NoticeKind::warning);
            }
            // Offline is tested first because that case has an error text too, but shows its own
            // panel in place of the general one.
            if (c.offline) {
                EXPECT_NE(s->currentContent()->findChild<QWidget*>("ReportOffline"), nullptr);
            } else if (!c.error.isEmpty()) {
                auto* panel = s->currentContent()->findChild<QLabel*>("ReportErrorText");
                ASSERT_NE(panel, nullptr);
                EXPECT_EQ(panel->text(), c.error);
                // Server text goes into this label unchanged, so it has to be plain; Qt's
                // automatic format could take part of a message for markup.
                EXPECT_EQ(panel->textFormat(), Qt::PlainText);
            } else
                EXPECT_EQ(s->currentContent(), s->table());
            // The footer goes with success and not with rows: it is visible for the answer without
            // bills, where the count is 0.
            EXPECT_EQ(s->footer()->isVisible(), c.error.isEmpty() && !c.offline);
            // Widgets first, shared state second, so the next round begins with no frame and no
            // earlier notices.
            frame.reset();
            testsupport::resetAppState();
        }
    }
}

// Follows three rows with awkward quantities through table, footer, PDF and workbook, which must
// all give the same numbers.
TEST_F(DeliveryReports, DeliveredReadsEachQuantityOnceInTableFooterAndFiles) {
    // A file left by an earlier run would make the existence check below pass for nothing.
    QFile::remove(folder("PDF_Files") + "/Delivered_Clothes_Dry_Clean_20240301-20240331.pdf");
    // Three pending cases: absent gives 3 - 2.5 = 0.5, "abc" gives 2 - 1 = 1, and a readable "2.0"
    // is kept although 4 - 3 would be 1.
    server.on(kDelivered, Answer::json(answer({
                              deliveredRow(1, {{"tot_qty", "3"}, {"deliv_qty", "2.5"}, {"pending_qty", kMissing}}),
                              deliveredRow(2, {{"tot_qty", 2}, {"deliv_qty", "1"}, {"pending_qty", "abc"},
                                               {"delivered_datetime", "05/04/2024"}, {"service_type", " DRY CLEAN"}}),
                              deliveredRow(3, {{"pending_qty", "2.0"}, {"delivered_datetime", ""}, {"service_type", "Ironing"},
                                               {"c_name", "=SUM(A1:A2)"}}),
                          })));
    ReportFrame* s = open(kDeliveredTab);
    ASSERT_NE(s, nullptr);
    pickChoice(s, "serviceType", QStringLiteral("Dry Clean"));
    s->state()->setFromDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    s->state()->setToDate(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 3);
    // Pending is Total - Delivered when it is missing or no number; the table
    // shows each quantity as its footer and files do, halves as halves.
    EXPECT_EQ(s->table()->text(0, 5), QStringLiteral("3"));
    EXPECT_EQ(s->table()->text(0, 6), QStringLiteral("2.5"));
    EXPECT_EQ(s->table()->text(0, 7), QStringLiteral("0.5"));
    EXPECT_EQ(s->table()->text(1, 7), QStringLiteral("1"));
    EXPECT_EQ(s->table()->text(2, 7), QStringLiteral("2"));
    // The date is turned round and the seconds are dropped. A date in another form is shown as it
    // came, and an empty one becomes "N/A", as the next two rows show.
    EXPECT_EQ(s->table()->text(0, 1), QStringLiteral("05-04-2024 18:07"));
    EXPECT_EQ(s->table()->text(1, 1), QStringLiteral("05/04/2024"));
    EXPECT_EQ(s->table()->text(2, 1), QStringLiteral("N/A"));
    EXPECT_EQ(s->table()->text(0, 8), QStringLiteral("₹1,500.50"));
    // " DRY CLEAN" still gets the colour of its service, so blanks and case do not matter;
    // "Ironing" is not among the coloured services and keeps the ordinary text colour.
    EXPECT_EQ(colourOf(s, 1, 4), QColor(0xFF4CAF50));
    EXPECT_EQ(colourOf(s, 2, 4), QColor::fromRgba(0xDD000000));
    EXPECT_EQ(s->footerValue("DeliveredEntries")->text(), QStringLiteral("Entries: 3"));
    // 3 + 2 + 4 = 9, with the 2 sent as a number and the others as text.
    EXPECT_EQ(s->footerValue("DeliveredTotalQty")->text(), QStringLiteral("Total Qty: 9"));
    // Pending is the sum of the rows' own values, 0.5 + 1 + 2 = 3.5. It is not total minus
    // delivered, which would give 9 - 6.5 = 2.5, because the third row's own figure is respected.
    EXPECT_EQ(s->footerValue("DeliveredQty")->text(), QStringLiteral("Delivered: 6.5  Pending: 3.5"));
    // Three times the default 1500.50.
    EXPECT_EQ(s->footerValue("DeliveredGrand")->text(), QStringLiteral("Grand: ₹4,501.50"));
    EXPECT_EQ(s->footerValue("DeliveredPaid")->text(), QStringLiteral("Paid: ₹3,000.00"));

    // A choice changed after "Show" does not rename the files of the rows shown.
    pickChoice(s, "serviceType", QStringLiteral("Press"));
    const app::Notice pdfNotice = save(s->pdfButton(), s);
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved!"));
    EXPECT_EQ(pdfNotice.kind, NoticeKind::success);
    const QString pdfPath = folder("PDF_Files") + "/Delivered_Clothes_Dry_Clean_20240301-20240331.pdf";
    ASSERT_TRUE(QFileInfo::exists(pdfPath));
    // The saved file is also handed over for opening; only the end of the address is compared,
    // since the folder in front of it depends on the test environment.
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.last().endsWith("Delivered_Clothes_Dry_Clean_20240301-20240331.pdf"));
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    ASSERT_EQ(pdf.pageCount, 1);
    EXPECT_TRUE(pdf.pages[0].contains("Quenby Wash House"));
    EXPECT_TRUE(pdf.pages[0].contains("Delivered Clothes Report"));
    // The heading keeps "Dry Clean" although the selector now says "Press", so it comes from the
    // fetched filters just like the file name.
    EXPECT_TRUE(pdf.pages[0].contains("Date: 01-03-2024 to 31-03-2024 | Type: Dry Clean"));
    EXPECT_TRUE(pdf.pages[0].contains("Page 1 of 1"));
    // In the PDF the amounts carry "Rs." and no thousands separator, unlike the footer on screen.
    EXPECT_TRUE(pdf.pages[0].simplified().contains(
        "Total Qty: 9 | Delivered: 6.5 | Pending: 3.5 | Grand: Rs.4501.50 | Paid: Rs.3000.00"))
        << pdf.pages[0].toStdString();

    const app::Notice excelNotice = save(s->excelButton(), s);
    EXPECT_EQ(excelNotice.message, QStringLiteral("Excel saved!"));
    const QString xlsxPath = folder("Excel_Files") + "/Delivered_Clothes_Dry_Clean_20240301-20240331.xlsx";
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    // A header and three rows: this workbook has no totals row.
    ASSERT_EQ(sheet.size(), 4);
    QStringList headers;
    // readWorkbook() gives each cell as a pair, the value first and the type second; that is why
    // index 0 is read here and index 1 in the type checks.
    for (const auto& c : sheet[0].toArray()) headers << c.toArray()[0].toString();
    EXPECT_EQ(headers, (QStringList{"S.No", "Delivered Date", "Booking No", "Bill No", "Service Type", "Total Qty",
                                    "Delivered Qty", "Pending Qty", "Grand Amt", "Paid Amt", "MOP", "Client Name"}));
    auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    // The serial number is a number cell in this report, where the booking workbook writes it as
    // text.
    EXPECT_EQ(cell(1, 0)[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(1, 6)[0].toDouble(), 2.5);
    EXPECT_EQ(cell(1, 7)[0].toDouble(), 0.5);
    // The derived pending value is written, not the server's "abc", so table and file agree.
    EXPECT_EQ(cell(2, 7)[0].toDouble(), 1.0);
    EXPECT_EQ(cell(2, 5)[0].toDouble(), 2.0);
    EXPECT_EQ(cell(1, 8)[0].toDouble(), 1500.5);
    EXPECT_EQ(cell(3, 11)[0].toString(), QStringLiteral("=SUM(A1:A2)"));
    // A client name that looks like a formula must stay a string, or opening the file would
    // calculate it.
    EXPECT_EQ(cell(3, 11)[1].toString(), QStringLiteral("s"));
    // The sound is waited for and not read once, so it may start after the notice without failing
    // the test.
    EXPECT_TRUE(testsupport::waitUntil([] { return FakePlugins::instance().sounds.contains("quenbys_dhwani/excel.wav"); }));
}

// Covers the substitute names: a blank name falls back to its code, and "N/A" appears when there
// is no code either. The same results must reach both files.
TEST_F(DeliveryReports, PendingNamesItsClientsAndEmployeesAndWritesBothFiles) {
    // The second row has a blank client, an empty employee and a numeric user id; the third has a
    // null name, no code and an empty id, so nothing is left to fall back on.
    server.on(kPending, Answer::json(answer({
                            handoverRow(1),
                            handoverRow(2, {{"client_name", " "}, {"c_code", "C12"}, {"employee_name", ""}, {"user_id", 7},
                                            {"qty_deliv", "2.5"}, {"service_type", "washing"}}),
                            handoverRow(3, {{"client_name", QJsonValue::Null}, {"c_code", kMissing},
                                            {"employee_name", kMissing}, {"user_id", ""},
                                            {"qty_deliv", kMissing}, {"delivered_at", "2024-04-06T09:30:00"}}),
                        })));
    ReportFrame* s = open(kPendingTab);
    ASSERT_NE(s, nullptr);
    // To stays at today, which is why the file name and the PDF heading below are built from the
    // current date.
    s->state()->setFromDate(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 3);
    const QStringList headers{"S.No", "Delivered At", "Service Type", "Bill No", "Booking No", "Qty Delivered",
                              "Client Name", "Employee Name"};
    // The table is held to the same eight columns that the workbook's header row is compared with
    // further down.
    EXPECT_EQ(s->table()->rows()->columns().size(), headers.size());
    EXPECT_EQ(s->table()->text(1, 6), QStringLiteral("Client(C12)"));
    // The id came as the number 7 and not as text, and must still be printed without decimals.
    EXPECT_EQ(s->table()->text(1, 7), QStringLiteral("User(7)"));
    EXPECT_EQ(s->table()->text(2, 6), QStringLiteral("N/A"));
    EXPECT_EQ(s->table()->text(2, 7), QStringLiteral("N/A"));
    EXPECT_EQ(s->table()->text(1, 5), QStringLiteral("2.5"));
    // A missing quantity is shown as 0, not as "N/A".
    EXPECT_EQ(s->table()->text(2, 5), QStringLiteral("0"));
    // The "T" between date and time is accepted as well as the blank used in the other rows.
    EXPECT_EQ(s->table()->text(2, 1), QStringLiteral("06-04-2024 09:30"));
    EXPECT_EQ(colourOf(s, 1, 2), QColor(0xFF9C27B0));
    EXPECT_EQ(s->footerValue("PendingEntries")->text(), QStringLiteral("Entries: 3"));
    // 2 + 2.5 + 0 = 4.5; the half must survive the sum.
    EXPECT_EQ(s->footerValue("PendingQty")->text(), QStringLiteral("Total Delivered Qty: 4.5"));

    const QString today = QDate::currentDate().toString("yyyyMMdd");
    const QString base = "Pending_Clothes_Deliveries_All_20240401-" + today;
    EXPECT_EQ(save(s->pdfButton(), s).message, QStringLiteral("PDF saved!"));
    const testsupport::PdfRead pdf = testsupport::readPdf(folder("PDF_Files") + "/" + base + ".pdf");
    ASSERT_EQ(pdf.pageCount, 1);
    EXPECT_TRUE(pdf.pages[0].contains("Pending Clothes Deliveries Report"));
    EXPECT_TRUE(pdf.pages[0].contains("Date: 01-04-2024 to " + QDate::currentDate().toString("dd-MM-yyyy")));
    // With the service at "All" the heading leaves the type out, while the file name still
    // contains "All".
    EXPECT_FALSE(pdf.pages[0].contains("Type:"));
    EXPECT_TRUE(pdf.pages[0].contains("Client(C12)"));
    // The PDF words its total differently from the footer on screen, so the two texts cannot share
    // one expected string.
    EXPECT_TRUE(pdf.pages[0].simplified().contains("Total Qty Delivered: 4.5")) << pdf.pages[0].toStdString();

    EXPECT_EQ(save(s->excelButton(), s).message, QStringLiteral("Excel saved!"));
    const QJsonArray sheet = testsupport::readWorkbook(folder("Excel_Files") + "/" + base + ".xlsx");
    ASSERT_EQ(sheet.size(), 4);
    QStringList read;
    for (const auto& c : sheet[0].toArray()) read << c.toArray()[0].toString();
    EXPECT_EQ(read, headers);
    auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    EXPECT_EQ(cell(2, 5)[0].toDouble(), 2.5);
    // The half is stored as a number, so the column can be added up in a spreadsheet.
    EXPECT_EQ(cell(2, 5)[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(3, 5)[0].toDouble(), 0.0);
    EXPECT_EQ(cell(2, 7)[0].toString(), QStringLiteral("User(7)"));
    EXPECT_EQ(cell(3, 6)[0].toString(), QStringLiteral("N/A"));
}

// Goes through sheet, calendar, text field and "Show" by keys, then reads the request to prove
// that each entry arrived.
TEST_F(DeliveryReports, KeyboardRoadThroughServiceSheetDatesAndShow) {
    server.on(kPending, Answer::json(answer({handoverRow(1)})));
    ReportFrame* s = open(kPendingTab);
    ASSERT_NE(s, nullptr);
    testsupport::inLoop([&] { s->filtersHeader()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->choiceField("serviceType")));
    testsupport::keyClick(s->choiceField("serviceType"), Qt::Key_Space);
    app::SelectorSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The key must not be sent before the focus is inside the sheet, and there may be no focused
    // widget while the sheet opens.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }));
    testsupport::keyClick(sheet->findChild<QPushButton*>("Press"), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("serviceType") == "Press"; }));
    // The state changes while the sheet may still be closing; the filters are used again only when
    // no sheet is visible.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    // The walk restarts at the field just used, so it shows that From can be reached from there.
    testsupport::inLoop([&] { s->choiceField("serviceType")->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->fromField()));
    testsupport::keyClick(s->fromField(), Qt::Key_Space);
    app::DatePickerOverlay* picker = nullptr;
    // The overlay is looked up and stored inside the condition, so `picker` is set once the wait
    // succeeds. The cast gives null for any other kind of overlay, and the wait then goes on.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; }));
    // The focus may be on the calendar or on a widget inside it; keys sent earlier would go to the
    // field behind the picker.
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->calendar()->isAncestorOf(QApplication::focusWidget()) ||
                                                    QApplication::focusWidget() == picker->calendar(); }));
    // addMonths() keeps to the length of the month, so 31 March goes back to the last day of
    // February. The calendar's page key has to land on the same day.
    const QDate monthBack = QDate::currentDate().addMonths(-1);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->fromDate().date() == monthBack; }));
    // The date is set before the overlay has closed, and the next focus change needs it out of the
    // way.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    testsupport::inLoop([&] { s->fromField()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->textField("bookingNo")));
    // The text goes to the widget that has the focus and not to a named field, so a wrong stop of
    // the walk would show in the request.
    testsupport::inLoop([&] { QTest::keyClicks(QApplication::focusWidget(), "BK7"); });
    ASSERT_TRUE(focusOn(s->showButton()));
    testsupport::keyClick(s->showButton(), Qt::Key_Space);
    // Waits for the row as well as for the end of loading, because loading is also false before
    // the request starts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->state()->rows().size() == 1; }));
    const auto fields = ScriptedServer::formFields(server.requestsTo(kPending).last().body);
    // Index 1 is the From date, behind the branch code.
    EXPECT_EQ(fields.value(1).second, monthBack.toString("yyyy-MM-dd"));
    EXPECT_EQ(fields.value(3), (QPair<QString, QString>{"serviceType", "Press"}));
    // The booking number stands at index 4, directly after the service, because the empty bill
    // number is not sent.
    EXPECT_EQ(fields.value(4), (QPair<QString, QString>{"bookingNo", "BK7"}));
    // Exactly five fields, so the Pending report sends no "debug" field here either.
    EXPECT_EQ(fields.size(), 5);
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
