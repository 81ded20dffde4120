// The Details report on the report frame, against a scripted server: its
// request, its failures and notices, the bill-type column that follows the
// selector, the totals, and both exports read back with poppler and openpyxl.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "reports/report_details.h"
#include "reports/report_kit.h"
#include "reports/reports_screen.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/notices.h"
#include "test_env.h"
#include "ui/row_table.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportDetailsScreen;
using app::ReportState;
using testsupport::Answer;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

// Scripts the server's answers and looks up the requests it received under the path the screen
// itself uses. The tests here register an answer for it, open the screen, set filters, press Show,
// and then read the table, footer, notices or saved files. A new answer registered later in a test
// serves the next fetch, not the rows already on screen.
const QString kPath = ReportDetailsScreen::kPath;

// One cloth line; `overrides` replaces or adds keys.
QByteArray line(int i, const QJsonObject& overrides = {}) {
    QJsonObject o{{"bill_date", "2024-05-03"},
                  {"deliv_date", "2024-05-10 14:05:00"},
                  {"bill_no", QStringLiteral("BR01/2024-25/%1").arg((i + 1) / 2)},
                  {"c_name", QStringLiteral("Client %1").arg(i)},
                  {"cloth_name", QStringLiteral("Shirt %1").arg(i)},
                  {"work_type", "Dry Clean"},
                  {"qty", "2"},
                  {"rate", 150},
                  {"amount", "300"},
                  {"bill_type", "Dry Clean"}};
    // insert() replaces the value of a key that is already there, so an override of
    // QJsonValue::Null keeps the key and sends a null, which is a different input from a missing
    // key.
    for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Wraps lines already serialized by line() in a success body. The comma goes before each line but
// the first, so an empty list still gives valid JSON with an empty "bills" array.
QByteArray answer(const QList<QByteArray>& lines) {
    QByteArray body = R"({"status":"success","bills":[)";
    for (qsizetype i = 0; i < lines.size(); ++i) body += (i ? "," : "") + lines[i];
    return body + "]}";
}

// Fixture that owns the server and the app frame. The delays and limits it sets are static
// settings of the app classes and outlive a test, so TearDown has to put them back.
class Details : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        // Notices leave after 10 ms, so they do not hold up the tests. The tests read them from
        // the history rather than from what is visible at the moment.
        app::NoticeHost::setDisplayMsForTesting(10);
        ReportState::setShowDelayForTesting(0);
        ReportState::setLimitForTesting(0ms);
        // The shop details request gets a plain refusal, which keeps that side request scripted
        // while the tests look at the bills path.
        server.on(app::reportkit::kShopDetailsPath, Answer::json(R"({"status":"error"})"));
    }
    void TearDown() override {
        // The frame goes first, so that no live screen sees the settings change underneath it.
        frame.reset();
        ReportState::setShowDelayForTesting(300);
        ReportState::setLimitForTesting(0ms);
    }
    // Opens the hub on the Details tab and waits for "Show".
    ReportDetailsScreen* open() {
        // The factory builds the hub as the frame's first screen. Branch code BR01 given here is
        // the branch_code the tests later expect in the request.
        frame = std::make_unique<app::MyApp>([] {
            return new app::ReportsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                          QStringLiteral("Owner"));
        });
        frame->resize(1100, 900);
        EXPECT_TRUE(testsupport::showActive(frame.get()));
        auto* hub = frame->navigator()->topAs<app::ReportsScreen>();
        // This helper returns a pointer, and gtest's ASSERT macros work only in functions
        // returning void. It therefore uses EXPECT with a null return, and callers must ASSERT on
        // the result before using it.
        if (!hub) return nullptr;
        testsupport::inLoop([&] { hub->selectTab(1); });
        auto* s = qobject_cast<ReportDetailsScreen*>(hub->currentPage());
        EXPECT_NE(s, nullptr);
        if (s) EXPECT_TRUE(testsupport::waitUntil([&] { return s->showButton()->isVisible(); }));
        return s;
    }
    // Presses Show and waits until the fetch has ended, whether in success or failure. A failed
    // ASSERT in here leaves this helper only; the calling test carries on.
    void show(ReportDetailsScreen* s) {
        testsupport::mouseClick(s->showButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 10s));
    }
    QList<app::Notice> notices() const { return frame->notices()->history(); }
    // Sends real key events, so the text reaches the state through the field's own signals. The
    // keys add to what the field already holds, and the field needs focus first.
    void type(QLineEdit* field, const QString& text) {
        testsupport::inLoop([field, text] {
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, text);
        });
    }
    // Picks a type as a user would: opens the selector, waits for its sheet, and clicks the option
    // whose button has the value as its object name.
    void pickBillType(ReportDetailsScreen* s, const QString& value) {
        testsupport::mouseClick(s->choiceField(QStringLiteral("billType")), Qt::LeftButton);
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // Sheets that are still children of the frame but hidden do not count, so the click
            // cannot land on one left from an earlier pick.
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) sheet = sh;
            return sheet != nullptr;
        }));
        testsupport::mouseClick(sheet->findChild<QPushButton*>(value), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice(QStringLiteral("billType")) == value; }));
    }
    static QString folder(const char* sub) {
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + "/Quenbys_Reports/" + sub;
    }
    // Presses an export button and returns the notice it produced. The history length before the
    // click tells the new notice from older ones; if none comes within 30 seconds, the wait
    // reports a failure and an empty Notice is returned.
    app::Notice save(app::AnimatedGradientButton* button, ReportDetailsScreen* s) {
        const int before = int(notices().size());
        testsupport::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(testsupport::waitUntil([&] { return notices().size() > before && !s->state()->isLoading(); }, 30s));
        return notices().size() > before ? notices().last() : app::Notice{};
    }

    // Declared before the frame, so it is destroyed after it and outlasts the screens that talk to
    // it.
    ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

TEST(DetailsBillType, ToApiTakesTheFourTypesInAnyCaseAndAllForTheRest) {
    // Outer spaces and case are forgiven, but the space inside a name is not: "Dryclean" matches
    // none of the four types and falls back to "All", as the empty text does.
    const QList<QPair<QString, QString>> cases{{"washing", "Washing"}, {" DRY CLEAN ", "Dry Clean"}, {"Press", "Press"},
                                               {"other", "Other"},     {"All", "All"},              {"Dryclean", "All"},
                                               {"", "All"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ReportDetailsScreen::billTypeToApi(in), out) << in.toStdString();
}

TEST_F(Details, SendsItsFieldsInOrderAndShowsOneRowPerLineWithTotals) {
    // The quantities are 2, 1.5 and 2, giving 5.5, and the amounts are three times 300, giving
    // 900. The second line has a null rate and the third a padded date in another format.
    server.on(kPath, Answer::json(answer({line(1), line(2, {{"qty", "1.5"}, {"rate", QJsonValue::Null}}),
                                          line(3, {{"bill_date", " 03/05/2024 "}, {"bill_type", "Others"}})})));
    ReportDetailsScreen* s = open();
    ASSERT_NE(s, nullptr);
    pickBillType(s, QStringLiteral("Dry Clean"));
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    // The text fields sit behind the toggle, and typing relies on focus, so the test waits until
    // they can be seen.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("billNo")->isVisible(); }));
    type(s->textField("clientName"), QStringLiteral("   "));
    type(s->textField("billNo"), QStringLiteral(" 12 "));
    type(s->textField("maxAmt"), QStringLiteral("500.5"));
    show(s);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_EQ(server.count(kPath), 1);
    // Comparing whole lists checks the order and the absence of extras too. The blank client name
    // is left out, " 12 " is sent trimmed, and both dates default to today.
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kPath).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", today}, {"toDate", today},
                                              {"billType", "Dry Clean"}, {"billNo", "12"}, {"maxAmt", "500.5"}}));
    ASSERT_EQ(s->table()->rowCount(), 3);
    EXPECT_EQ(s->table()->rows()->columnCount(), 10);  // no "Bill Type" for one type
    EXPECT_EQ(s->table()->text(0, 1), QStringLiteral("03-05-2024"));
    EXPECT_EQ(s->table()->text(0, 2), QStringLiteral("10-05-2024"));
    // A date not in the year-first form is trimmed and shown as received, not reordered.
    EXPECT_EQ(s->table()->text(2, 1), QStringLiteral("03/05/2024"));
    EXPECT_EQ(s->table()->text(1, 5), QStringLiteral("Shirt 2"));
    EXPECT_EQ(s->table()->text(0, 7), QStringLiteral("2"));
    EXPECT_EQ(s->table()->text(1, 7), QStringLiteral("1.5"));
    EXPECT_EQ(s->table()->text(0, 8), QStringLiteral("₹150.00"));
    EXPECT_EQ(s->table()->text(1, 8), QStringLiteral("₹0.00"));
    EXPECT_EQ(s->table()->text(0, 9), QStringLiteral("₹300.00"));
    // Quantities by their value: 1.5 counts.
    EXPECT_EQ(s->footerValue("DetailsQty")->text(), QStringLiteral("Total Qty: 5.5"));
    EXPECT_EQ(s->footerValue("DetailsAmount")->text(), QStringLiteral("Total Amt: ₹900.00"));
}

TEST_F(Details, FetchOutcomesAndTheirNotices) {
    const QString network = QStringLiteral("No internet connection. Please check your network and try again.");
    // The state's error and the notice are checked apart because they can differ: an empty success
    // sets no error yet still warns, and a status 500 uses a different wording for each.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QString notice;  // "" for none
        NoticeKind kind;
    } cases[] = {
        {"success in capitals, no lines", Answer::json(R"({"status":"SUCCESS","bills":[]})"), "",
         "No data found for selected filters.", NoticeKind::warning},
        {"status 500", Answer::json(answer({line(1)}), 500), "Server is not responding right now. Please try again later.",
         "Server error. Please try again.", NoticeKind::failure},
        {"not json", Answer::json("<html>"), "Invalid server response. Please try again later.",
         "Invalid server response. Please try again later.", NoticeKind::failure},
        {"refusal without message", Answer::json(R"({"status":"error"})"), "No data", "No data", NoticeKind::warning},
        {"technical refusal", Answer::json(R"({"status":"fail","message":"Error in detail_report.php"})"),
         "Unable to complete the request. Please try again.", "Unable to complete the request. Please try again.",
         NoticeKind::warning},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", "Request timed out. Please try again.",
         NoticeKind::warning},
        {"closed", Answer::offline(), network, network, NoticeKind::warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status 500 case carries a valid bill line in its body, so the empty rows checked
        // below show that the HTTP status outweighs the body.
        server.on(kPath, c.answer);
        // A short limit only for the answer that never comes.
        ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        ReportDetailsScreen* s = open();
        ASSERT_NE(s, nullptr);
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        EXPECT_TRUE(s->state()->rows().empty());
        // Gives a second, unwanted notice time to arrive before the count is checked.
        testsupport::pump(20);
        const QList<app::Notice> shown = notices();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].message, c.notice);
        EXPECT_EQ(shown[0].kind, c.kind);
        // Closing the frame and then resetting the app state gives the next case a fresh start, so
        // its count of one notice does not include this one.
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(Details, BillTypeColumnFollowsTheSelectorWhileTheFilesDescribeTheirRows) {
    QList<QByteArray> lines{line(1, {{"c_name", "=cmd|' /C calc'!A0"}}), line(2, {{"qty", "1.5"}, {"rate", "150.5"}}),
                            line(3, {{"bill_type", "Washing"}, {"bill_date", QJsonValue::Null}})};
    for (int i = 4; i <= 90; ++i) lines << line(i);
    server.on(kPath, Answer::json(answer(lines)));
    ReportDetailsScreen* s = open();
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 90);
    EXPECT_EQ(s->table()->rows()->columnCount(), 11);
    EXPECT_EQ(s->table()->text(2, 10), QStringLiteral("Washing"));
    // The column goes at once when a type is picked, and comes back with "All".
    pickBillType(s, QStringLiteral("Press"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return s->table()->rows()->columnCount() == 10; }));
    // Picking a type changes the columns only; the rows stay and no second request is made.
    EXPECT_EQ(s->table()->rowCount(), 90);
    EXPECT_TRUE(server.count(kPath) == 1);

    // The files still describe the "All" rows they hold.
    const app::Notice pdfNotice = save(s->pdfButton(), s);
    const QString pdfPath = folder("PDF_Files") + "/All_Bills_Detail_Report.pdf";
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    ASSERT_GE(pdf.pageCount, 2);
    EXPECT_TRUE(pdf.pages[0].contains("All Bills Detail Report"));
    EXPECT_TRUE(pdf.pages[0].contains("Bill Type"));
    EXPECT_TRUE(pdf.pages[0].contains("Particular"));
    EXPECT_TRUE(pdf.all().contains("150.5"));  // the rate as received
    // 89 lines of 2 and one of 1.5: 179.5, as the footer says it.
    EXPECT_TRUE(pdf.pages.last().simplified().contains("Total Quantity: 179.5 Total Amount: Rs.27000.00"))
        << pdf.pages.last().toStdString();

    const app::Notice excelNotice = save(s->excelButton(), s);
    const QString xlsxPath = folder("Excel_Files") + "/All_Bills_Detail_Report.xlsx";
    EXPECT_EQ(excelNotice.message, QStringLiteral("Excel saved:\n") + xlsxPath);
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    // One header row and 90 lines, so row r of the sheet holds line r.
    ASSERT_EQ(sheet.size(), 91);
    QStringList headers;
    for (const auto& c : sheet[0].toArray()) headers << c.toArray()[0].toString();
    EXPECT_EQ(headers, (QStringList{"S.No", "Bill Date", "Delivery Date", "Bill No", "Client Name", "Particular", "Type",
                                    "Quantity", "Rate", "Amount", "Bill Type"}));
    // A cell is read back as a pair, its value first and its openpyxl type code second.
    auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    EXPECT_EQ(cell(1, 4)[0].toString(), QStringLiteral("=cmd|' /C calc'!A0"));
    // "s" marks a text cell. A formula would come back as "f", so the client name is kept as plain
    // text.
    EXPECT_EQ(cell(1, 4)[1].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(2, 7)[0].toDouble(), 1.5);
    EXPECT_EQ(cell(2, 8)[0].toDouble(), 150.5);
    EXPECT_EQ(cell(3, 1)[0].toString(), QStringLiteral("N/A"));
    EXPECT_EQ(cell(3, 10)[0].toString(), QStringLiteral("Washing"));

    // After a fetch for one type, both files drop the column and carry its name.
    server.on(kPath, Answer::json(answer({line(1)})));
    // The selector still holds Press from the earlier pick, so this fetch asks for that type. The
    // returned line says "Dry Clean", which shows that the file name and the dropped column depend
    // on the type asked for, not on the rows.
    show(s);
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    const QJsonArray press = testsupport::readWorkbook(folder("Excel_Files") + "/Press_Bills_Detail_Report.xlsx");
    ASSERT_EQ(press.size(), 2);
    EXPECT_EQ(press[0].toArray().size(), 10);
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
