// The History report against a scripted server: its defaults and trimmed
// optional fields, the count and reset, object rows only, the service labels
// and colours, zoned times in local time, its failure table and both files.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>

#include "peer_readers.h"
#include "report_hub_fixture.h"
#include "reports/report_employee_history.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportFrame;
using app::ReportState;
using testsupport::Answer;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

// Answers are scripted and requests are read back under this path. The tests register an answer,
// open the tab, set filters and press Show, then check the table, footer, notices or files.
const QString kPath = app::ReportEmployeeHistoryScreen::kPath;
// Position of the History tab in the hub, counted from zero.
constexpr int kTab = 4;

// Adds to the shared report fixture a view of what was last sent; opening, picking, typing,
// showing and saving come from the base class.
class HistoryReport : public testsupport::ReportTabTest {
protected:
    // Reads the newest request, so it can be used again after each fetch of a test. At least one
    // request must have been made, because last() needs a list that is not empty.
    QList<QPair<QString, QString>> lastFields() { return ScriptedServer::formFields(server.requestsTo(kPath).last().body); }
};

TEST_F(HistoryReport, DefaultsOptionalFieldsCountAndReset) {
    server.on(kPath, Answer::json(R"({"status":"success","history":[]})"));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    // The pill counts filters that differ from their defaults, so it stays hidden while the scope
    // is Booking and the text fields are empty.
    EXPECT_FALSE(s->activePill()->isVisible());
    EXPECT_EQ(s->choiceField("scope")->findChild<QLabel*>("value")->text(), QStringLiteral("Booking"));
    EXPECT_TRUE(s->textField("employee_user_id")->isVisible());  // in the open, no "More filters"
    EXPECT_EQ(s->moreFiltersToggle(), nullptr);
    EXPECT_EQ(s->footerValue("HistoryEvents")->text(), QStringLiteral("Total Events: 0"));
    EXPECT_EQ(s->footerValue("HistoryScope")->text(), QStringLiteral("Scope: Booking"));
    show(s);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // Optional fields left empty are not sent at all, rather than sent as empty values.
    EXPECT_EQ(lastFields(), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                                           {"scope", "Booking"}}));

    pickChoice(s, "scope", "All");
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 1"));
    // The footer's scope follows the selector at once, before any new fetch.
    EXPECT_EQ(s->footerValue("HistoryScope")->text(), QStringLiteral("Scope: All"));
    type(s->textField("employee_user_id"), QStringLiteral(" 12 "));
    type(s->textField("reference"), QStringLiteral("   "));
    // The scope and the employee ID make two. The reference holds nothing but spaces, so it is
    // neither counted here nor sent below.
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 2"));
    show(s);
    EXPECT_EQ(lastFields(), (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                                           {"scope", "All"}, {"employee_user_id", "12"}}));
    // Reset restores the default scope and clears the text, but leaves the filters unfolded.
    testsupport::mouseClick(s->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(s->activePill()->isVisible());
    EXPECT_EQ(s->state()->choice("scope"), QStringLiteral("Booking"));
    EXPECT_EQ(s->textField("employee_user_id")->text(), QString());
    EXPECT_TRUE(s->filtersBody()->isVisible());
}

TEST_F(HistoryReport, ObjectRowsOnlyWithServiceLabelsColoursAndLocalTimes) {
    // Seven list entries, of which the text, the number and the null are skipped. The four objects
    // become rows 0 to 3 without gaps.
    server.on(kPath, Answer::json(R"({"status":"success","history":[
        {"changed_at":"2024-04-05 18:07:00","event_type":"Booking","reference_no":"BK1","old_status":"In Process","new_status":"inprocess"},
        "a text", 7, null,
        {"changed_at":"05/04/2024","event_type":"bill","bill_type":"dc","old_status":"Rejected","new_status":"Workdone"},
        {"changed_at":"2024-04-05T12:37:00Z","event_type":"bill","old_status":"pending"},
        {"event_type":"booking","billing_type":"Ironing","bill_type":"Press","changed_by_user_id":12,"changed_by_name":"Ravi"}
    ]})"));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 4);
    EXPECT_EQ(s->footerValue("HistoryEvents")->text(), QStringLiteral("Total Events: 4"));
    auto cell = [&](int r, int c) { return s->table()->text(r, c); };
    // A booking without a type is labelled "Booking", while a bill without one gets "-". The code
    // "dc" is spelled out as "Dry Clean", and in row 3 billing_type wins over bill_type.
    struct Label {
        int row;
        QString label;
        QColor colour;
    } const labels[] = {
        {0, "Booking", QColor::fromRgba(0x8A000000)},
        {1, "Dry Clean", QColor(0xFF4CAF50)},
        {2, "-", QColor::fromRgba(0x8A000000)},
        {3, "Ironing", QColor::fromRgba(0x8A000000)},
    };
    for (const Label& l : labels) {
        EXPECT_EQ(cell(l.row, 3), l.label) << l.row;
        EXPECT_EQ(colourOf(s, l.row, 3), l.colour) << l.row;
    }
    EXPECT_EQ(colourOf(s, 0, 5), QColor(0xFFFFC107));  // "In Process"
    // The missing space matters: "inprocess" is not recognised as "In Process" and gets grey
    // instead of amber.
    EXPECT_EQ(colourOf(s, 0, 6), QColor(0xFF9E9E9E));  // "inprocess"
    EXPECT_EQ(colourOf(s, 1, 5), QColor(0xFFFF5252));  // "Rejected"
    EXPECT_EQ(cell(0, 1), QStringLiteral("05-04-2024 18:07"));
    // A date in another format is shown as it came.
    EXPECT_EQ(cell(1, 1), QStringLiteral("05/04/2024"));
    // The trailing Z means UTC. The expected text is converted with the machine's own time zone,
    // so the test holds wherever it runs; at UTC+5:30, for instance, 12:37 becomes 18:07.
    const QDateTime zoned(QDate(2024, 4, 5), QTime(12, 37), Qt::UTC);
    EXPECT_EQ(cell(2, 1), zoned.toLocalTime().toString("dd-MM-yyyy HH:mm"));
    EXPECT_EQ(cell(3, 1), QStringLiteral("N/A"));
    // The ID arrives as a JSON number and must still show, as "12", not as a blank.
    EXPECT_EQ(cell(3, 7), QStringLiteral("12"));
}

TEST_F(HistoryReport, FetchOutcomes) {
    // An empty notice means that none may appear, and the kind is then not compared. A history
    // that is no list is such a case: the error is set silently, whereas a missing history sets no
    // error but does warn.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QString notice;
        NoticeKind kind;
    } const cases[] = {
        {"another case of success", Answer::json(R"({"status":"Success","message":"Nothing for 12"})"), "Nothing for 12",
         "Nothing for 12", NoticeKind::warning},
        {"refusal without message", Answer::json(R"({"status":"fail"})"), "No data", "No data", NoticeKind::warning},
        {"history that is no list", Answer::json(R"({"status":"success","history":"none"})"),
         "Something went wrong. Please try again.", "", NoticeKind::warning},
        {"no history", Answer::json(R"({"status":"success"})"), "", "No data found.", NoticeKind::warning},
        {"status 500", Answer::json("{}", 500), "Server is not responding right now. Please try again later.",
         "Server error. Please try again.", NoticeKind::failure},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", "Request timed out. Please try again.",
         NoticeKind::warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kPath, c.answer);
        // A short limit only for the answer that never comes.
        ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        ReportFrame* s = open(kTab);
        ASSERT_NE(s, nullptr);
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        // Lets late notices arrive first; without this wait, the check for no notice could pass
        // too early.
        testsupport::pump(20);
        const QList<app::Notice> shown = notices();
        if (c.notice.isEmpty())
            EXPECT_TRUE(shown.isEmpty());
        else {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].message, c.notice);
            EXPECT_EQ(shown[0].kind, c.kind);
        }
        // The frame is closed before the app state is reset, so the next case opens with an empty
        // notice history.
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(HistoryReport, BothFilesCarryTheColumnsAndTheFetchedScope) {
    // The first entry fills all the columns. The second has no date, no bill type and a numeric
    // user ID, to show what the files put in for these.
    server.on(kPath, Answer::json(R"({"status":"success","history":[
        {"changed_at":"2024-04-05 18:07:00","event_type":"bill","bill_type":"Dry Clean","reference_no":"BR01/2024-25/7",
         "old_status":"In Process","new_status":"Void","changed_by_user_id":"1001","changed_by_name":"Asha Quenby",
         "action":"Status changed to Void","reason":"Client cancelled"},
        {"event_type":"bill","changed_by_user_id":12}
    ]})"));
    ReportFrame* s = open(kTab);
    ASSERT_NE(s, nullptr);
    pickChoice(s, "scope", "Bill");
    // Set before the fetch, so that the period in the PDF has a start that differs from its end;
    // the end stays at today.
    s->state()->setFromDate(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    show(s);
    pickChoice(s, "scope", "All");  // after the fetch: the files still describe the Bill rows

    const app::Notice excel = save(s->excelButton(), s);
    const QString xlsxPath = folder("Excel_Files") + "/Employee_History_Bill_Report.xlsx";
    EXPECT_EQ(excel.message, QStringLiteral("Excel saved:\n") + xlsxPath);
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    // One header row and the two events.
    ASSERT_EQ(sheet.size(), 3);
    QStringList headers;
    for (const auto& c : sheet[0].toArray()) headers << c.toArray()[0].toString();
    EXPECT_EQ(headers, (QStringList{"S.No", "Date/Time", "Type", "Service Type", "Reference", "Old Status", "New Status",
                                    "Employee ID", "Employee Name", "Action", "Reason"}));
    auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    // The second value of a cell is its type code: the serial number is stored as a number ("n").
    EXPECT_EQ(cell(1, 0)[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(1, 1)[0].toString(), QStringLiteral("05-04-2024 18:07"));
    EXPECT_EQ(cell(2, 1)[0].toString(), QStringLiteral("N/A"));
    EXPECT_EQ(cell(2, 7)[0].toString(), QStringLiteral("12"));
    // The employee ID is stored as text, even though this entry sent it as the number 12.
    EXPECT_EQ(cell(2, 7)[1].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(2, 3)[0].toString(), QStringLiteral("-"));

    const app::Notice pdfNotice = save(s->pdfButton(), s);
    const QString pdfPath = folder("PDF_Files") + "/Employee_History_Bill_Report.pdf";
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    // With a single page, the title, period, rows and total can all be looked for in pages[0].
    ASSERT_EQ(pdf.pageCount, 1);
    // Text wrapped inside narrow columns comes back with line breaks; folding them into spaces
    // lets phrases such as "Client cancelled" match.
    const QString page = pdf.pages[0].simplified();
    EXPECT_TRUE(page.contains("Employee History Report (Bill)")) << page.toStdString();
    EXPECT_TRUE(page.contains("From: 01-04-2024 To: " + QDate::currentDate().toString("dd-MM-yyyy")));
    EXPECT_TRUE(page.contains("Client cancelled"));
    EXPECT_TRUE(page.contains("Total Events: 2"));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
