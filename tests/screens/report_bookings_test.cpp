// The Booking report against a scripted server: what the defaults and each
// selector send, the chips bar and its removals, the name, mobile and
// Bill/No Bill fallbacks, the footer, the failure table, both files read
// back (the landscape PDF, the .xlsx totals row's looks) and the keyboard road.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "report_hub_fixture.h"
#include "reports/report_bookings.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportFrame;
using app::ReportState;
using testsupport::Answer;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

// The path comes from the screen class, so the scripted answers and the request checks follow
// whatever address the report really uses.
const QString kPath = app::ReportBookingsScreen::kPath;
// The number that open() takes to bring up this report in the hub; the expectations below hold for
// that tab alone.
constexpr int kTab = 13;

// Joins the rows by hand: a comma goes before every row but the first, since `out` is still empty
// then. An empty list therefore still gives valid JSON with "bills":[].
QByteArray rows(const QList<QJsonObject>& list) {
    QByteArray out;
    for (const QJsonObject& r : list) out += (out.isEmpty() ? "" : ",") + QJsonDocument(r).toJson(QJsonDocument::Compact);
    return R"({"status":"success","bills":[)" + out + "]}";
}

// A complete booking whose quantities and amounts are strings, so the tests exercise the report's
// reading of numbers sent as text. `more` is applied last and wins over these defaults; `i` only
// makes the booking number and client name distinct.
QJsonObject booking(int i, const QJsonObject& more = {}) {
    QJsonObject o{{"booking_no", QStringLiteral("BK%1").arg(i)},
                  {"billing_required", "Yes"},
                  {"pickup_date", "2024-03-02"},
                  {"pickup_time", "14:05:00"},
                  {"paid_status", "Paid"},
                  {"c_name", QStringLiteral("Client %1").arg(i)},
                  {"mobile_no", "9876543210"},
                  {"tot_qty", "3"},
                  {"deliv_qty", "1"},
                  {"total_amt", "150.5"},
                  {"paid_amt", "100"},
                  {"mop", "Cash"},
                  {"booking_status", "In Process"},
                  {"service_type", "Dryclean"}};
    // The value "<missing>" takes the key out, which is a different case from sending it empty.
    // Anything else replaces the default with its own JSON type, so {"tot_qty", 2} arrives as a
    // number and not as "2".
    for (auto it = more.begin(); it != more.end(); ++it)
        if (it.value() == QLatin1String("<missing>"))
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
    return o;
}

class BookingsReport : public testsupport::ReportTabTest {
protected:
    // Reads the newest request to the report's path as ordered pairs, so comparing the whole list
    // also checks field order and catches extra fields. At least one request must have been made
    // first, because last() needs a non-empty list.
    QList<QPair<QString, QString>> lastFields() { return ScriptedServer::formFields(server.requestsTo(kPath).last().body); }
    // A hidden pill reads as empty text, so one expectation covers "no count shown" whatever text
    // the hidden widget still holds.
    QString pill(ReportFrame* s) { return s->activePill()->isVisible() ? s->activePill()->text() : QString(); }
};

// Works up from the defaults to six filters, checking the pill, the chips and the sent form
// against each other, and ends with a date range that is refused.
TEST_F(BookingsReport, DefaultsAndEachSelectorSendWhatTheyShould) {
    windowHeight = 1600;  // the card stays open after Show: these cases use its fields
    server.on(kPath, Answer::json(rows({booking(1)})));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->fromField()->findChild<QLabel*>("caption")->text(), QStringLiteral("From Pickup Date"));
    EXPECT_FALSE(s->chipsBar()->isVisible());
    EXPECT_EQ(pill(s), QString());
    show(s);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Booking type and booking status are sent even as "All", whereas paid status, work status and
    // the text fields are left out until they hold something. The exact list comparison is what
    // proves the absence.
    EXPECT_EQ(lastFields(), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                                           {"bookingType", "All"}, {"bookingStatus", "All"}}));
    EXPECT_EQ(s->table()->rows()->columns().size(), 15);

    // Narrowing to one type makes the column that names the type redundant, so 15 columns become
    // 14.
    pickChoice(s, "bookingType", "Dry Clean");
    // The Booking Type column goes at once, before "Show".
    EXPECT_EQ(s->table()->rows()->columns().size(), 14);
    pickChoice(s, "bookingStatus", "No Bills");
    pickChoice(s, "paidStatus", "Paid");
    pickChoice(s, "workStatus", "In Process");
    // Each of the four selectors moved away from "All" counts one; the dates are still at their
    // default and add nothing.
    EXPECT_EQ(pill(s), QStringLiteral("Active: 4"));
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("clientName")->isVisible(); }));
    // Three spaces are no filter: the count stays at 4, because text counts by its trimmed
    // content.
    type(s->textField("clientName"), QStringLiteral("   "));
    EXPECT_EQ(pill(s), QStringLiteral("Active: 4"));
    type(s->textField("clientName"), QStringLiteral(" Meera "));
    // The plus sign is deliberate. In form encoding a bare plus decodes to a space, so "1+2" comes
    // back intact from the request below only if it was escaped. It is also passed on as typed,
    // not worked out to 3.
    type(s->textField("minAmt"), QStringLiteral("1+2"));
    // Four selectors plus the client name and the minimum amount.
    EXPECT_EQ(pill(s), QStringLiteral("Active: 6"));
    QStringList chips;
    // The chips follow the order of the fields, not the order of picking, and show the trimmed
    // text: " Meera " becomes "Client: Meera".
    for (const app::ReportChip& c : s->state()->activeChips()) chips << c.text();
    EXPECT_EQ(chips, (QStringList{"Type: Dry Clean", "Process: No Bills", "Paid: Paid", "Status: In Process",
                                  "Client: Meera", "Min Amt: 1+2"}));
    EXPECT_TRUE(s->chip("paidStatus")->isVisible());
    show(s);
    // The optional fields follow the five fixed ones in the same order as the chips, and the
    // blanks around the name are gone here too.
    EXPECT_EQ(lastFields(), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                                           {"bookingType", "Dry Clean"}, {"bookingStatus", "No Bills"},
                                                           {"paidStatus", "Paid"}, {"workStatus", "In Process"},
                                                           {"clientName", "Meera"}, {"minAmt", "1+2"}}));

    // To before From: refused without a request.
    const int sent = server.count(kPath);
    // From becomes tomorrow while To is still today, the smallest range that runs backwards.
    s->state()->setFromDate(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    show(s);
    // Gives a request that was sent by mistake time to reach the server; without the wait the
    // unchanged count would prove little.
    testsupport::pump(20);
    EXPECT_EQ(server.count(kPath), sent);
    EXPECT_EQ(notices().last().message, QStringLiteral("To Date cannot be before From Date"));
}

// Removes filters one at a time and then all together, checking after each step that the others,
// and the rows already fetched, are left alone.
TEST_F(BookingsReport, AChipRemovesItsOneFilterAndClearAllResetsTheRest) {
    windowHeight = 1600;  // the card stays open after Show: these cases use its fields
    server.on(kPath, Answer::json(rows({booking(1), booking(2)})));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    // Rows are fetched before any filter is set, so that the last checks can show that "Clear all"
    // keeps them.
    show(s);
    const QDate today = QDate::currentDate();
    // Moving one end of the range is enough to bring up the bar; the chip still names both ends.
    s->state()->setFromDate(QDateTime(today.addDays(-1), QTime(0, 0)));
    ASSERT_TRUE(s->chipsBar()->isVisible());
    EXPECT_EQ(s->chip("dates")->text(),
              "Date: " + today.addDays(-1).toString("dd-MM-yyyy") + " to " + today.toString("dd-MM-yyyy") + "  ✕");
    EXPECT_EQ(pill(s), QStringLiteral("Active: 1"));
    // The second changed date raises the pill from 1 to 2, while the chip list stays at one entry.
    s->state()->setToDate(QDateTime(today.addDays(1), QTime(0, 0)));
    EXPECT_EQ(pill(s), QStringLiteral("Active: 2"));  // the dates count apart, as one chip
    EXPECT_EQ(s->state()->activeChips().size(), 1);
    pickChoice(s, "paidStatus", "Pending");
    pickChoice(s, "bookingType", "Press");

    testsupport::mouseClick(s->chip("paidStatus"), Qt::LeftButton);
    // The click takes effect through the event loop, so the state is waited for before the
    // neighbouring filter and the missing chip are checked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("paidStatus") == "All"; }));
    EXPECT_EQ(s->state()->choice("bookingType"), QStringLiteral("Press"));
    // A removed filter has no chip object left, so the lookup gives null and not a hidden button.
    EXPECT_EQ(s->chip("paidStatus"), nullptr);
    // One click on the shared chip puts both ends back to today, although each was changed
    // separately.
    testsupport::mouseClick(s->chip("dates"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->fromDate().date() == today; }));
    EXPECT_EQ(s->state()->toDate().date(), today);
    show(s);
    // A fresh "Show" is needed before this check, since lastFields() would otherwise still read
    // the request made before the filters were touched.
    EXPECT_FALSE(lastFields().contains({"paidStatus", "Pending"}));
    // Index 3 follows the branch code and the two dates. "Press" there shows that removing the
    // other chips did not reset the type.
    EXPECT_EQ(lastFields().value(3), (QPair<QString, QString>{"bookingType", "Press"}));

    // The extra filters are opened and one is filled, so that "Clear all" has a text field to
    // empty and an open section to fold.
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    type(s->textField("mobileNo"), QStringLiteral("98"));
    ASSERT_EQ(s->table()->rowCount(), 2);
    testsupport::mouseClick(s->clearAllButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->chipsBar()->isVisible(); }));
    EXPECT_EQ(s->state()->choice("bookingType"), QStringLiteral("All"));
    EXPECT_EQ(s->textField("mobileNo")->text(), QString());
    // Only the extra section folds; the card around it stays open, as the next check shows.
    EXPECT_FALSE(s->state()->moreFiltersExpanded());
    EXPECT_TRUE(s->filtersBody()->isVisible());
    EXPECT_EQ(s->table()->rowCount(), 2);  // the rows stay
    EXPECT_EQ(pill(s), QString());
}

// Each row takes a different way through the fallbacks: the first has its main keys, the second
// must look further for its name, and the third finds both name and mobile under other keys.
TEST_F(BookingsReport, TableFallbacksColoursAndFooter) {
    server.on(kPath, Answer::json(rows({
                         booking(1, {{"billing_required", "YES"}, {"total_amt", "1000"}, {"tot_qty", "2.0"}}),
                         booking(2, {{"billing_required", "no"}, {"c_name", "<missing>"}, {"client_name", "  "},
                                     {"customer_name", "Farah Khan"}, {"mobile_no", "<missing>"}, {"total_amt", "999.99"},
                                     {"service_type", "Press"}}),
                         booking(3, {{"billing_required", "<missing>"}, {"c_name", ""}, {"name", "Ravi"},
                                     {"mobile_no", " "}, {"phone", "9000000001"}, {"pickup_date", ""},
                                     {"tot_qty", "<missing>"}, {"paid_status", "Pending"}}),
                     })));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 3);
    auto cell = [&](int r, int c) { return s->table()->text(r, c); };
    // "YES" counts as a bill whatever its case, while "no" and an absent key both read as "No
    // Bill".
    EXPECT_EQ(cell(0, 2), QStringLiteral("Bill"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("No Bill"));
    EXPECT_EQ(cell(2, 2), QStringLiteral("No Bill"));
    EXPECT_EQ(colourOf(s, 0, 2), QColor(0xFF388E3C));
    EXPECT_EQ(colourOf(s, 1, 2), QColor(0xFFFF5252));
    // The second row has no c_name and a client_name of two blanks, so the search goes on to
    // customer_name. A blank value is passed over just like a missing one.
    EXPECT_EQ(cell(1, 6), QStringLiteral("Farah Khan"));
    EXPECT_EQ(cell(2, 6), QStringLiteral("Ravi"));
    // With neither a mobile number nor a phone the cell is empty, unlike the pickup date, where a
    // missing value shows "N/A".
    EXPECT_EQ(cell(1, 7), QString());
    EXPECT_EQ(cell(2, 7), QStringLiteral("9000000001"));
    EXPECT_EQ(cell(0, 3), QStringLiteral("02-03-2024"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("N/A"));
    EXPECT_EQ(cell(0, 8), QStringLiteral("2"));  // "2.0" read as the number it is
    // A missing quantity counts as 0 in the cell and so adds nothing to the footer.
    EXPECT_EQ(cell(2, 8), QStringLiteral("0"));
    EXPECT_EQ(cell(0, 10), QStringLiteral("₹1,000.00"));
    // The red starts at 1000 itself: the first row's 1000 has it, while the second row's 999.99
    // keeps the ordinary text colour.
    EXPECT_EQ(colourOf(s, 0, 10), QColor(0xFFFF5252));
    EXPECT_EQ(colourOf(s, 1, 10), QColor::fromRgba(0xDD000000));
    EXPECT_EQ(colourOf(s, 2, 5), QColor(0xFFFF9800));
    EXPECT_EQ(colourOf(s, 0, 13), QColor(0xFFFF8F00));
    // The server's "Dryclean" is shown under the same name as the selector's choice.
    EXPECT_EQ(cell(0, 14), QStringLiteral("Dry Clean"));
    EXPECT_EQ(colourOf(s, 1, 14), QColor(0xFFFF9800));
    // Quantities are summed by their value: "2.0" counts 2.
    EXPECT_EQ(s->footerValue("BookingQty")->text(), QStringLiteral("Total Qty: 5"));
    EXPECT_EQ(s->footerValue("BookingDeliveredQty")->text(), QStringLiteral("Total Delivered Qty: 3"));
    // 1000 + 999.99 + 150.5 = 2150.49; the third row keeps the default amount of booking().
    EXPECT_EQ(s->footerValue("BookingAmount")->text(), QStringLiteral("Total Amt: ₹2,150.49"));
    EXPECT_EQ(s->footerValue("BookingPaidAmount")->text(), QStringLiteral("Total Paid Amt: ₹300.00"));
}

// Runs one answer per round through a new frame and checks the error in the state apart from the
// notice, because the two can differ in text or appear one without the other.
TEST_F(BookingsReport, FetchOutcomes) {
    const QString network = QStringLiteral("No internet connection. Please check your network and try again.");
    // An empty `error` or `notice` means that none is expected; `kind` is looked at only when
    // there is a notice. An empty result has a notice without an error, and bills that are no list
    // give an error without a notice.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QString notice;
        NoticeKind kind;
        bool offline;
    } const cases[] = {
        {"another case of success", Answer::json(R"({"status":"Success","message":"Try later"})"), "Try later", "Try later",
         NoticeKind::warning, false},
        {"refusal without message", Answer::json(R"({"status":"error"})"), "No data found", "No data found",
         NoticeKind::warning, false},
        {"technical refusal", Answer::json(R"({"status":"error","message":"Warning: bookings_report.php line 3"})"),
         "Unable to complete the request. Please try again.", "Unable to complete the request. Please try again.",
         NoticeKind::warning, false},
        {"no rows", Answer::json(R"({"status":"success","bills":[]})"), "", "No data found.", NoticeKind::warning, false},
        {"bills that are no list", Answer::json(R"({"status":"success","bills":{"0":{}}})"),
         "Something went wrong. Please try again.", "", NoticeKind::warning, false},
        {"status 500", Answer::json(rows({booking(1)}), 500), "Server is not responding right now. Please try again later.",
         "Server error. Please try again.", NoticeKind::failure, false},
        {"not json", Answer::json("oops"), "Invalid server response. Please try again later.",
         "Invalid server response. Please try again later.", NoticeKind::failure, false},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", "Request timed out. Please try again.",
         NoticeKind::warning, false},
        {"closed", Answer::offline(), network, network, NoticeKind::warning, true},
    };
    // The table also fixes that "Success" with a capital is not success here, and that a message
    // naming a script file is replaced by a general sentence.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kPath, c.answer);
        // A short limit only for the answer that never comes.
        ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        ReportFrame* s = open(kTab);
        ASSERT_NE(s, nullptr);
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        EXPECT_EQ(s->state()->isOffline(), c.offline);
        // Holds for every case, including status 500, whose body carries a well-formed booking
        // that must not be taken over.
        EXPECT_TRUE(s->state()->rows().empty());
        // Lets a late notice arrive before they are counted, so that both a missing and a second
        // one would show.
        testsupport::pump(20);
        const QList<app::Notice> shown = notices();
        if (c.notice.isEmpty())
            EXPECT_TRUE(shown.isEmpty());
        else {
            // An ASSERT, because the next lines index the first notice.
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].message, c.notice);
            EXPECT_EQ(shown[0].kind, c.kind);
        }
        // The frame goes before the shared state is reset, so that no living widget still works
        // with it and the next round starts without old notices.
        frame.reset();
        testsupport::resetAppState();
    }
}

// Compares what was saved with what "Show" fetched: file names, columns, cell types, totals and
// their formatting, first with every filter at "All" and then with narrowed ones.
TEST_F(BookingsReport, BothFilesReadBackWithTheirTotals) {
    testsupport::FakePlugins::instance().launchSucceeds = false;  // opening the PDF fails: still a success
    // The shop details are refused as well, so both exports must succeed without them.
    server.on(app::reportkit::kShopDetailsPath, Answer::json(R"({"status":"error"})"));
    server.on(kPath, Answer::json(rows({
                         booking(1, {{"tot_qty", "3"}, {"deliv_qty", "1"}, {"total_amt", "150.5"}, {"paid_amt", "100"}}),
                         booking(2, {{"tot_qty", 2}, {"deliv_qty", "2"}, {"total_amt", "99.5"}, {"paid_amt", "0"},
                                     {"c_name", "=HYPERLINK(\"x\")"}}),
                     })));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    // Before the first "Show" there are no rows to export, and the button has no action.
    EXPECT_FALSE(s->pdfButton()->hasAction());
    show(s);
    // A choice changed after "Show" changes neither the files' names nor their columns.
    pickChoice(s, "bookingType", "Press");
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    // The four parts are booking type, booking status, paid status and work status as they stood
    // at "Show", followed by both dates.
    const QString base = "Bookings_All_All_All_All_" + day + "-" + day;

    const app::Notice excel = save(s->excelButton(), s);
    EXPECT_EQ(excel.message, QStringLiteral("Excel exported successfully"));
    EXPECT_EQ(excel.kind, NoticeKind::success);
    const QJsonArray sheet = testsupport::readWorkbookLooks(folder("Excel_Files") + "/" + base + "_Excel.xlsx");
    // One header, two bookings and the totals row.
    ASSERT_EQ(sheet.size(), 4);
    ASSERT_EQ(sheet[0].toArray().size(), 15);
    auto at = [&](int r, int c) { return sheet[r].toArray()[c].toObject(); };
    EXPECT_EQ(at(0, 14)["v"].toString(), QStringLiteral("Booking Type"));
    EXPECT_EQ(at(1, 14)["v"].toString(), QStringLiteral("Dry Clean"));
    EXPECT_EQ(at(1, 0)["t"].toString(), QStringLiteral("s"));  // S.No as text
    EXPECT_EQ(at(1, 0)["v"].toString(), QStringLiteral("1"));
    EXPECT_EQ(at(2, 6)["v"].toString(), QStringLiteral("=HYPERLINK(\"x\")"));
    // Text that starts like a formula must be stored as a string cell; otherwise a spreadsheet
    // program would evaluate a client's name.
    EXPECT_EQ(at(2, 6)["t"].toString(), QStringLiteral("s"));
    EXPECT_EQ(at(1, 10)["fmt"].toString(), QStringLiteral("General"));
    EXPECT_EQ(at(3, 0)["v"].toString(), QStringLiteral("TOTAL"));
    // 3 + 2 = 5, where the first quantity came as text and the second as a JSON number; both are
    // read by value.
    EXPECT_EQ(at(3, 8)["v"].toDouble(), 5.0);
    EXPECT_EQ(at(3, 9)["v"].toDouble(), 3.0);
    EXPECT_EQ(at(3, 10)["v"].toDouble(), 250.0);
    EXPECT_EQ(at(3, 11)["v"].toDouble(), 100.0);
    // The thousands format belongs to the totals; the same column in a booking row is "General",
    // as checked above.
    EXPECT_EQ(at(3, 10)["fmt"].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(at(3, 11)["fmt"].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(at(3, 8)["t"].toString(), QStringLiteral("n"));
    // The look covers the full width of the row, including cells that hold no total.
    for (int c = 0; c < 15; ++c) {
        EXPECT_TRUE(at(3, c)["bold"].toBool()) << c;
        EXPECT_EQ(at(3, c)["fill"].toString().toUpper(), QStringLiteral("E8F0FE")) << c;
    }
    // A cell from a booking row is the counter-check: bold marks out the totals row and is not the
    // style of the whole sheet.
    EXPECT_FALSE(at(1, 8)["bold"].toBool());

    const app::Notice pdfNotice = save(s->pdfButton(), s);
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF exported successfully"));
    const QString pdfPath = folder("PDF_Files") + "/" + base + "_PDF.pdf";
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    ASSERT_EQ(pdf.pageCount, 1);
    // Landscape: wider than high ("842 x 595 pts (A4)").
    const QStringList size = pdf.pageSize.split(' ');
    // Splitting "842 x 595 pts (A4)" at blanks puts the width at index 0, the "x" at 1 and the
    // height at 2.
    EXPECT_GT(size.value(0).toDouble(), size.value(2).toDouble()) << pdf.pageSize.toStdString();
    EXPECT_NEAR(size.value(0).toDouble(), 842, 1) << pdf.pageSize.toStdString();
    // Runs of blanks and line breaks are collapsed, so the totals can be matched as one line
    // however the reader spaces the text.
    const QString page = pdf.pages[0].simplified();
    EXPECT_TRUE(page.contains("Shop Booking Status Report")) << page.toStdString();
    const QString shown = QDate::currentDate().toString("dd-MM-yyyy");
    EXPECT_TRUE(page.contains("Pickup Date: " + shown + " to " + shown));
    EXPECT_TRUE(page.contains("Booking Type"));
    EXPECT_TRUE(page.contains("Total Qty: 5 Total Delivered Qty: 3 Total Amt: 250.00 Total Paid Amt: 100.00"))
        << page.toStdString();

    // Other filters, fetched: the name of each part without spaces, and no fifteenth column.
    pickChoice(s, "bookingType", "Dry Clean");
    pickChoice(s, "bookingStatus", "No Bills");
    pickChoice(s, "paidStatus", "Pending");
    pickChoice(s, "workStatus", "In Process");
    s->state()->setFromDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    s->state()->setToDate(QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    // The new names and columns take effect with this "Show", not with the picks before it.
    show(s);
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    const QJsonArray narrowed =
        testsupport::readWorkbook(folder("Excel_Files") + "/Bookings_DryClean_NoBills_Pending_InProcess_20240301-20240305_Excel.xlsx");
    // Still two bookings, although both are "Paid" and "Pending" was asked for: the filtering is
    // the server's work, and the report exports what it was given.
    ASSERT_EQ(narrowed.size(), 4);
    EXPECT_EQ(narrowed[0].toArray().size(), 14);
}

// Goes through the filters without the mouse: a choice from a sheet, its chip, a second choice,
// "Clear all" and "Show". Each step waits for the one before, because the keys go to whichever
// widget is ready for them.
TEST_F(BookingsReport, KeyboardRoadThroughSheetsChipsAndClearAll) {
    server.on(kPath, Answer::json(rows({booking(1)})));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    // Every walk starts from the header, so that it does not depend on where the last step left
    // the focus.
    testsupport::inLoop([&] { s->filtersHeader()->setFocus(Qt::TabFocusReason); });
    // Booking Status by keys: Space opens the sheet, Enter on a tile picks it.
    ASSERT_TRUE(focusOn(s->choiceField("workStatus")));
    testsupport::keyClick(s->choiceField("workStatus"), Qt::Key_Space);
    app::SelectorSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet exists before it has the focus. The null check comes first, because for a moment
    // there may be no focused widget at all.
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }));
    testsupport::keyClick(sheet->findChild<QPushButton*>("Delivered"), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("workStatus") == "Delivered"; }));
    // The choice is stored before the sheet has gone, so its disappearance is waited for
    // separately; a sheet still visible would stand between the keys and the filters.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    // The frame is made the active window again, since focus changes only take effect in an active
    // window.
    ASSERT_TRUE(testsupport::showActive(frame.get()));

    // The chip is reached by Tab and removed by Space; the focus stays in the bar.
    testsupport::inLoop([&] { s->filtersHeader()->setFocus(Qt::TabFocusReason); });
    // The chip appears after the choice is made, so the lookup may give null at first and must be
    // tested before isVisible().
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->chip("workStatus") && s->chip("workStatus")->isVisible(); }));
    ASSERT_TRUE(focusOn(s->chip("workStatus")));
    testsupport::keyClick(s->chip("workStatus"), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("workStatus") == "All"; }));

    // Paid by keys, then "Clear all" by keys.
    testsupport::inLoop([&] { s->filtersHeader()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->choiceField("paidStatus")));
    testsupport::keyClick(s->choiceField("paidStatus"), Qt::Key_Space);
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }));
    testsupport::keyClick(sheet->findChild<QPushButton*>("Paid"), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("paidStatus") == "Paid"; }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    // The walk begins above the fields again, and "Clear all" must be within its reach now that a
    // filter is set.
    testsupport::inLoop([&] { s->filtersHeader()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->clearAllButton()));
    testsupport::keyClick(s->clearAllButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("paidStatus") == "All"; }));

    // No return to the header here: the walk goes on from wherever "Clear all" left the focus.
    ASSERT_TRUE(focusOn(s->showButton()));
    testsupport::keyClick(s->showButton(), Qt::Key_Space);
    // Not loading is also true before the request begins, so the row is waited for as well.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->state()->rows().size() == 1; }));
    // Branch, two dates and the two selectors that are sent even as "All": nothing of the cleared
    // filters is left in the request.
    EXPECT_EQ(lastFields().size(), 5);
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
