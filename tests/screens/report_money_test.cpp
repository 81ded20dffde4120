// The money reports on the report frame, against a scripted server: Pendings
// (its request, the table of fetch outcomes, footer and both files), Paid
// Bills (pages, chips, exports that fetch every page again) and GST (its
// tests, order, footer tiles and files), each read back with poppler and
// openpyxl, and their keyboard roads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "reports/report_bills_paid.h"
#include "reports/report_gst.h"
#include "reports/report_kit.h"
#include "reports/report_pending_amt.h"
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

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportFrame;
using app::ReportState;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

const QString kShopPath = app::reportkit::kShopDetailsPath;
const QString kPendingPath = app::ReportPendingAmtScreen::kPath;
const QString kPaidPath = app::ReportBillsPaidScreen::kPath;
const QString kGstPath = app::ReportGstScreen::kPath;

QString field(const QList<QPair<QString, QString>>& fields, const QString& name) {
    for (const auto& f : fields)
        if (f.first == name) return f.second;
    return QStringLiteral("<none>");
}

// The day is i % 9 + 1, so it stays between 1 and 9 and the single leading zero makes a valid
// date: payment 1 is paid on 2024-04-02, payment 9 on 2024-04-01. The bill number is padded to
// four digits and carries i, which lets a test find one payment in a file. The amounts are the
// same for each payment, so a sum is the row count times 100.00 or 40.50.
QJsonObject payment(int i) {
    return {{"payment_no", QString::number(i)},
            {"paid_date", "2024-04-0" + QString::number(i % 9 + 1)},
            {"paid_time", "10:00:00"},
            {"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i, 4, 10, QLatin1Char('0'))},
            {"c_name", QStringLiteral("Client %1").arg(i)},
            {"grand_amt", "100.00"},
            {"paid_amt", "40.50"},
            {"mode_of_payment", "Cash"},
            {"bill_type", "Dry Clean"}};
}

// A page of a result of `total` payments, as the server would cut it; `more` is written as given.
Answer paymentsPage(int page, int size, int total, const QJsonValue& more) {
    QJsonArray rows;
    // Payments count from 1. Page 3 of size 50 out of 120 runs from 101 to min(120, 150), so it
    // holds 20 rows; a page past the end holds none.
    for (int i = (page - 1) * size + 1; i <= std::min(total, page * size); ++i) rows.append(payment(i));
    // The status has a capital S and the count is a text, while other answers for Paid Bills below
    // use "success" and a number. The screen has to read both forms, so keep the two spellings
    // apart.
    return Answer::json(compact(
        {{"status", "Success"}, {"payments", rows}, {"totalCount", QString::number(total)}, {"hasMore", more}}));
}

// A server of `total` payments that answers every page by its fields.
std::function<Answer(const testsupport::RecordedRequest&)> pagedServer(int total) {
    // The lambda keeps `total` by value, because the handler runs long after this function has
    // returned.
    return [total](const testsupport::RecordedRequest& r) {
        const auto f = ScriptedServer::formFields(r.body);
        // The page is cut by the size the client asks for, so one handler serves both the screen's
        // pages of 50 and the export's pages of 500. With 1130 payments at 500 a page, pages 1 and
        // 2 say there is more (500 and 1000 are below 1130) and page 3 ends the result with 130
        // rows.
        const int page = field(f, "page").toInt(), size = field(f, "pageSize").toInt();
        return paymentsPage(page, size, total, page * size < total);
    };
}

// `amount` is a JSON value so that a test can send a number, a numeric text or plain nonsense. The
// overrides go in last and replace a field of the same name, which is how a test sets a null
// mobile number or a blank date.
QByteArray pending(const QString& name, const QJsonValue& amount, const QJsonObject& overrides = {}) {
    QJsonObject o{{"date", "2024-05-10"}, {"c_name", name}, {"c_mobileno", "9876543210"}, {"pend_amt", amount}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
    return compact(o);
}

// Joins rows that are already JSON text, with a comma before each row but the first; an empty list
// gives a valid empty array. Nothing is escaped here, so a row must come from a JSON writer such
// as pending().
QByteArray pendings(const QList<QByteArray>& rows) {
    QByteArray out = R"({"status":"success","pendings":[)";
    for (qsizetype i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]}";
}

class MoneyReports : public testsupport::ReportTabTest {
protected:
    // Set in the constructor because googletest runs it before SetUp(), so the width is already
    // there when the base class prepares the test.
    MoneyReports() { windowWidth = 1200; }
    void SetUp() override {
        ReportTabTest::SetUp();
        // By default the shop's details are refused, so a report has to work without them. A test
        // that wants the shop's name in its file puts its own answer on this path before it opens
        // the screen.
        server.on(kShopPath, Answer::json(R"({"status":"error"})"));
    }
    // Opens the hub on the tab of `label` and waits for its "Show".
    template <typename Screen>
    Screen* open(const QString& label, const QString& login = QStringLiteral("Premium")) {
        // The login type has to be stored before the base class opens the hub. The cast gives null
        // when the tab holds another kind of screen, which is why the tests check the pointer
        // before they go on.
        loginType = login;
        return qobject_cast<Screen*>(ReportTabTest::open(label));
    }
    void show(ReportFrame* s, bool wait = true) {
        // The waiting form returns after the fetch has ended, so a test may read rows, footer and
        // requests right away. Without the wait only the click is made, and the answer may still
        // be on its way.
        if (wait) return ReportTabTest::show(s);
        testsupport::mouseClick(s->showButton(), Qt::LeftButton);
    }
    // Row r of a workbook as texts. A cell is read back as an array with its value first and its
    // type second; only the value is taken here, and a number is turned into text on the way.
    static QStringList rowTexts(const QJsonArray& sheet, int r) {
        QStringList out;
        for (const auto& c : sheet[r].toArray()) out << c.toArray()[0].toVariant().toString();
        return out;
    }
    // Scrolls the rows to their end, as a user's wheel would.
    static void scrollToEnd(ReportFrame* s) {
        // The jump to the maximum is what makes Paid Bills ask for its next page. A scroll bar
        // that already stands at its maximum reports no change, so a second call does something
        // only after the rows have grown or the bar has been moved away.
        testsupport::inLoop(
            [s] { s->table()->verticalScrollBar()->setValue(s->table()->verticalScrollBar()->maximum()); });
    }
    void pick(ReportFrame* s, const QString& key, const QString& value) { pickChoice(s, key, value); }
};

// ---------------------------------------------------------------- Pendings

TEST_F(MoneyReports, PendingsSendsOnlyTheBranchAndShowsRowsFooterAndLargeDues) {
    // Four rows for four ways an amount can arrive: a text just below the limit for large dues, a
    // number exactly on it, a text that is no number, and a text with a grouping comma. The dates
    // vary as well: a plain day, a day with a time, blanks and a word.
    server.on(
        kPendingPath,
        Answer::json(pendings({pending("Asha", "999.99"), pending("Bala", 1000, {{"date", "2024-05-10 10:15:00"}}),
                               pending("Asha", "abc", {{"date", "  "}}),
                               pending("Dev", "1,500.50", {{"date", "someday"}, {"c_mobileno", QJsonValue::Null}})})));
    auto* s = open<app::ReportPendingAmtScreen>("Pendings");
    ASSERT_NE(s, nullptr);
    // Before the first fetch the footer shows zeros; no dates, no card.
    EXPECT_EQ(s->footerValue("PendingClients")->text(), QStringLiteral("Total Clients: 0"));
    EXPECT_EQ(s->footerValue("PendingAmount")->text(), QStringLiteral("Total Amt: ₹0.00"));
    EXPECT_EQ(s->fromField(), nullptr);
    EXPECT_EQ(s->filtersHeader(), nullptr);
    // From now lies five days ahead. In a report with dates that stops "Show" with a notice, as
    // the Paid Bills and GST tests check; here the request must still go out.
    s->state()->setFromDate(QDateTime::currentDateTime().addDays(5));  // no date test in a report without dates
    show(s);
    ASSERT_EQ(server.count(kPendingPath), 1);
    // The whole list is compared, names, values and order, so a date or any other extra field
    // slipping into the request fails the test.
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kPendingPath).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}}));
    app::RowTableView* t = s->table();
    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(t->text(0, 4), QStringLiteral("₹999.99"));
    EXPECT_EQ(t->text(1, 4), QStringLiteral("₹1000.00"));
    EXPECT_EQ(t->text(2, 4), QStringLiteral("₹0.00"));
    EXPECT_EQ(t->text(3, 4), QStringLiteral("₹1500.50"));  // grouping commas read as a number
    // The time of day in "2024-05-10 10:15:00" is dropped. The next two rows hold the fallbacks: a
    // blank date reads N/A, and a text that is no date is shown as it came.
    EXPECT_EQ(t->text(1, 1), QStringLiteral("10-05-2024"));
    EXPECT_EQ(t->text(2, 1), QStringLiteral("N/A"));
    EXPECT_EQ(t->text(3, 1), QStringLiteral("someday"));
    EXPECT_EQ(t->text(3, 3), QStringLiteral("-"));
    // 1000 and more: bold and red; below: the table's own look. Every cell left-aligned.
    auto font = [&](int r) { return t->rows()->data(t->rows()->index(r, 4), Qt::FontRole).value<QFont>().bold(); };
    // The two rows sit on either side of the limit: 999.99 keeps the normal look and 1000 is
    // already a large due. Changing "1000 and more" to "above 1000" would break the next line.
    EXPECT_FALSE(font(0));
    EXPECT_TRUE(font(1));
    // No colour at all is expected, not a black one, so that the table's own text colour applies.
    EXPECT_FALSE(t->rows()->data(t->rows()->index(0, 4), Qt::ForegroundRole).isValid());
    EXPECT_EQ(t->rows()->data(t->rows()->index(1, 4), Qt::ForegroundRole).value<QColor>(), QColor(0xFFD32F2F));
    for (int c = 0; c < 5; ++c)
        EXPECT_TRUE(t->rows()->data(t->rows()->index(0, c), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft) << c;
    EXPECT_EQ(s->footerValue("PendingClients")->text(), QStringLiteral("Total Clients: 4"));  // rows, not clients
    // 999.99 + 1000 + 0 + 1500.50 = 3500.49. The amount "abc" adds nothing, yet its row still
    // counts among the four clients.
    EXPECT_EQ(s->footerValue("PendingAmount")->text(), QStringLiteral("Total Amt: ₹3500.49"));
}

TEST_F(MoneyReports, PendingsFetchOutcomes) {
    const QString network = QStringLiteral("No internet connection. Please check your network and try again.");
    const QString invalid = QStringLiteral("Invalid server response. Please try again later.");
    const QString timeout = QStringLiteral("Request timed out. Please try again.");
    const QString filtered = QStringLiteral("Unable to complete the request. Please try again.");
    // One answer of the server and all that must follow from it: the state's error text, the
    // notices in their order, the number of rows and the offline mark. An empty `error` means the
    // fetch counts as done, even when it brought no rows and a notice says so.
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QList<QPair<QString, NoticeKind>> notices;
        int rows;
        bool offline;
    } cases[] = {
        {"rows", Answer::json(pendings({pending("A", "1")})), "", {}, 1, false},
        {"no list", Answer::json(R"({"status":"success"})"), "", {{"No data found.", NoticeKind::warning}}, 0, false},
        {"an object for a list",
         Answer::json(R"({"status":"success","pendings":{"a":1}})"),
         "",
         {{"No data found.", NoticeKind::warning}},
         0,
         false},
        {"success in capitals",
         Answer::json(R"({"status":"SUCCESS","pendings":[]})"),
         "No data",
         {{"No data", NoticeKind::warning}},
         0,
         false},
        {"status 500",
         Answer::json("{}", 500),
         "Server is not responding right now. Please try again later.",
         {{"Server error. Please try again.", NoticeKind::failure}},
         0,
         false},
        {"not json", Answer::json("<html>"), invalid, {{invalid, NoticeKind::failure}}, 0, false},
        {"refusal",
         Answer::json(R"({"status":"error","message":"No dues"})"),
         "No dues",
         {{"No dues", NoticeKind::warning}},
         0,
         false},
        {"technical refusal",
         Answer::json(R"({"status":"error","message":"pending_amt_report.php line 3"})"),
         filtered,
         {{filtered, NoticeKind::warning}},
         0,
         false},
        {"timeout", Answer::silent(), timeout, {{timeout, NoticeKind::warning}}, 0, false},
        {"closed", Answer::offline(), network, {{network, NoticeKind::warning}}, 0, true},
    };
    // The cases separate three kinds of outcome. A success without a usable list is no error and
    // only warns. A status in capitals does not count as success here, so it ends as a refusal
    // without a message, "No data". Of the failures, only the closed connection sets the offline
    // mark; the timeout does not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Scripted before the screen is opened, and replaced on the same path in each round.
        server.on(kPendingPath, c.answer);
        // A short limit only for the answer that never comes.
        ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        auto* s = open<app::ReportPendingAmtScreen>("Pendings");
        ASSERT_NE(s, nullptr);
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        EXPECT_EQ(int(s->state()->rows().size()), c.rows);
        EXPECT_EQ(s->state()->isOffline(), c.offline);
        // Gives the event loop a moment, so that a notice still on its way, or one too many, is
        // there before they are counted.
        testsupport::pump(20);
        const QList<app::Notice> shown = notices();
        // The message of the first notice is printed on a mismatch, because a bare count would not
        // say what was shown. The check must stop the test here: the loop below reads the expected
        // notices by the same index.
        ASSERT_EQ(shown.size(), c.notices.size()) << (shown.isEmpty() ? "" : shown[0].message.toStdString());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].message, c.notices[i].first);
            EXPECT_EQ(shown[i].kind, c.notices[i].second);
        }
        // The footer's sums are shown only after a fetch without error. That includes the two
        // cases that succeed with no rows, where the totals are zero.
        EXPECT_EQ(s->footer()->isVisible(), c.error.isEmpty() && !c.offline);
        // Only the first 12 characters, up to and including the rupee sign, are compared, since
        // the amount differs between the cases with rows and without.
        if (c.error.isEmpty() && !c.offline)
            EXPECT_EQ(s->footerValue("PendingAmount")->text().left(12), QStringLiteral("Total Amt: ₹"));
        // The screen goes first and the shared state after it, so the next round opens a new hub
        // and its exact count of notices is not mixed with this round's.
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(MoneyReports, PendingsFilesAreWrittenThroughTheSaverAndReadBack) {
    server.on(
        kShopPath,
        Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenby Wash House","user_shop_logo":""}})"));
    // The third row carries a client name that a spreadsheet would take for a formula, an amount
    // that is no number and an empty date; the workbook is checked below for what becomes of each.
    QList<QByteArray> rows{pending("Asha", "999.99"), pending("Bala", 1000, {{"date", "2024-05-10 10:15:00"}}),
                           pending("=HYPERLINK(\"x\")", "abc", {{"date", ""}})};
    // Ninety more rows push the PDF past one page, which the page numbers and the totals on the
    // last page need. They also fix the sums: 93 clients, and 999.99 + 1000 + 0 + 90 × 10 =
    // 2899.99.
    for (int i = 0; i < 90; ++i) rows << pending(QStringLiteral("Client %1").arg(i), "10");
    server.on(kPendingPath, Answer::json(pendings(rows)));
    auto* s = open<app::ReportPendingAmtScreen>("Pendings");
    ASSERT_NE(s, nullptr);
    // The save buttons come with "Show"; without rows they do nothing.
    EXPECT_TRUE(s->pdfButton()->isVisible());
    // Before a fetch the button can be seen but has no action, so a click cannot start an export
    // of nothing.
    EXPECT_FALSE(s->pdfButton()->hasAction());
    show(s);

    const app::Notice pdfNotice = save(s->pdfButton(), s);
    const QString pdfPath = folder("PDF_Files") + "/Clients_Pending_Amount_Report.pdf";
    EXPECT_EQ(pdfNotice.kind, NoticeKind::success);
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    ASSERT_GE(pdf.pageCount, 2);
    EXPECT_TRUE(pdf.pages[0].contains("Quenby Wash House"));
    EXPECT_TRUE(pdf.pages[0].contains("Clients Pending Amount Report"));
    EXPECT_FALSE(pdf.pages[0].contains("Date: "));  // no date line
    // simplified() turns line breaks and runs of spaces into single spaces, so the headings can be
    // compared as one line however the PDF reader breaks them up.
    EXPECT_TRUE(pdf.pages[0].simplified().contains("S.No Date Client Name Mobile No Pending Amt"));
    // In the PDF the table's amounts carry no currency sign, and the total on the last page uses
    // "Rs." where the screen has the rupee sign.
    EXPECT_TRUE(pdf.pages[0].simplified().contains("2 10-05-2024 Bala 9876543210 1000.00"));
    const QString last = pdf.pages.last().simplified();
    EXPECT_TRUE(last.contains("Total Clients: 93")) << last.toStdString();
    EXPECT_TRUE(last.contains("Total Amount: Rs.2899.99")) << last.toStdString();
    // The total number of pages stands on the first page too, so it has to be known before that
    // page is finished.
    for (int p = 0; p < pdf.pageCount; ++p)
        EXPECT_TRUE(pdf.pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pdf.pageCount)));

    const app::Notice excelNotice = save(s->excelButton(), s);
    const QString xlsxPath = folder("Excel_Files") + "/Clients_Pending_Amount_Report.xlsx";
    EXPECT_EQ(excelNotice.message, QStringLiteral("Excel saved:\n") + xlsxPath);
    // The sound may start after the notice is up, so the test waits for it instead of looking
    // once.
    EXPECT_TRUE(
        testsupport::waitUntil([] { return FakePlugins::instance().sounds.contains("quenbys_dhwani/excel.wav"); }));
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    ASSERT_EQ(sheet.size(), 94);  // headings and rows, no totals row
    EXPECT_EQ(rowTexts(sheet, 0), (QStringList{"Date", "Client Name", "Mobile No", "Pending Amount"}));
    EXPECT_EQ(sheet[1].toArray()[3].toArray()[0].toDouble(), 999.99);
    EXPECT_EQ(sheet[2].toArray()[3].toArray()[0].toDouble(), 1000.0);
    EXPECT_EQ(sheet[3].toArray()[3].toArray()[0].toDouble(), 0.0);
    EXPECT_EQ(sheet[2].toArray()[0].toArray()[0].toString(), QStringLiteral("10-05-2024"));
    EXPECT_EQ(sheet[3].toArray()[0].toArray()[0].toString(), QStringLiteral("N/A"));
    // The name arrives unchanged and, by the next line, as a cell of text type "s". Written as a
    // formula it would be run by the program that opens the workbook.
    EXPECT_EQ(sheet[3].toArray()[1].toArray()[0].toString(), QStringLiteral("=HYPERLINK(\"x\")"));
    EXPECT_EQ(sheet[3].toArray()[1].toArray()[1].toString(), QStringLiteral("s"));
    // The name carries no date: a second export replaces the first.
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    // The pattern ends in a star, so a numbered copy beside the first file would be counted too
    // and fail the test.
    EXPECT_EQ(QDir(folder("Excel_Files")).entryList({"Clients_Pending*"}, QDir::Files).size(), 1);
}

// A notice of failure hides technical words from the user, but a success notice holds a file path,
// and a folder name may contain such a word by chance. The path must reach the user whole, or the
// file cannot be found.
TEST_F(MoneyReports, ASuccessNoticeIsNotPassedThroughTheMessageFilter) {
    // A Downloads folder whose path holds one of the filter's words.
    const QString base =
        QDir::tempPath() + QStringLiteral("/pellomar-exception-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(base);
    // The same folder is given for whatever location the saver asks for, so the file lands there
    // without depending on the machine's own settings.
    app::PlatformFileSaver::setKnownFolderForTesting([base](QStandardPaths::StandardLocation) { return base; });
    server.on(kPendingPath, Answer::json(pendings({pending("Asha", "5")})));
    auto* s = open<app::ReportPendingAmtScreen>("Pendings");
    ASSERT_NE(s, nullptr);
    show(s);
    const app::Notice n = save(s->excelButton(), s);
    // The folder is a static setting of the saver and would outlive this test, so it is taken back
    // as soon as the file is written.
    app::PlatformFileSaver::setKnownFolderForTesting({});
    EXPECT_EQ(n.kind, NoticeKind::success);
    EXPECT_TRUE(n.message.startsWith(QStringLiteral("Excel saved:\n") + base)) << n.message.toStdString();
    QDir(base).removeRecursively();
}

TEST_F(MoneyReports, PendingsKeyboardRoadShowAndBothSaves) {
    // The waits below only ask whether the files exist. A file left by an earlier test would end
    // them at once, before this test's own export has written anything.
    QFile::remove(folder("PDF_Files") + "/Clients_Pending_Amount_Report.pdf");
    QFile::remove(folder("Excel_Files") + "/Clients_Pending_Amount_Report.xlsx");
    server.on(kPendingPath, Answer::json(pendings({pending("Asha", "5"), pending("Bala", "7")})));
    auto* s = open<app::ReportPendingAmtScreen>("Pendings");
    ASSERT_NE(s, nullptr);
    // Presses Tab until the wanted widget has the focus, and tells whether it got there. The limit
    // of 60 makes a widget that Tab cannot reach fail the test instead of looping for ever. With
    // no widget in focus the key goes to the window itself.
    auto focusOn = [&](QWidget* target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            testsupport::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    testsupport::inLoop([&] { s->showButton()->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(s->showButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->state()->rows().size() == 2; }));
    ASSERT_TRUE(focusOn(s->pdfButton()));
    testsupport::keyClick(s->pdfButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QFileInfo::exists(folder("PDF_Files") + "/Clients_Pending_Amount_Report.pdf"); }, 20s));
    // The file can exist while the export is still finishing. The screen counts as loading until
    // then, so the road goes on to the Excel button only once that has ended.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 20s));
    ASSERT_TRUE(focusOn(s->excelButton()));
    testsupport::keyClick(s->excelButton(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QFileInfo::exists(folder("Excel_Files") + "/Clients_Pending_Amount_Report.xlsx"); }, 20s));
}

// ---------------------------------------------------------------- Paid Bills

TEST_F(MoneyReports, PaidBillsFirstPageFieldsAndFurtherPagesWithTheFirstPagesFilters) {
    // Queued answers are used up one by one, in the order they were queued. The three pages hold
    // 50, 50 and 20 payments.
    server.queue(kPaidPath, paymentsPage(1, 50, 120, true));
    server.queue(kPaidPath, paymentsPage(2, 50, 120, true));
    server.queue(kPaidPath, paymentsPage(3, 50, 120, "true"));  // a text: no more pages
    auto* s = open<app::ReportBillsPaidScreen>("Paid Bills");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->footerValue("PaidLoaded")->text(), QStringLiteral("Loaded: 0"));
    // The extra fields are folded away at first and must be visible before they can be typed into.
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->textField("paymentNo")->isVisible(); }));
    // Three ways a typed filter reaches the request: the spaces around "Asha" are cut off, a field
    // with only spaces is not sent, and "1,000" goes out as typed, comma included.
    type(s->textField("clientName"), QStringLiteral("  Asha "));
    type(s->textField("mobileNo"), QStringLiteral("   "));
    type(s->textField("maxPaidAmt"), QStringLiteral("1,000"));
    show(s);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_EQ(server.count(kPaidPath), 1);
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kPaidPath)[0].body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"},
                                              {"fromDate", today},
                                              {"toDate", today},
                                              {"billType", "All"},
                                              {"billMOP", "All"},
                                              {"page", "1"},
                                              {"pageSize", "50"},
                                              {"clientName", "Asha"},
                                              {"maxPaidAmt", "1,000"}}));
    ASSERT_EQ(s->table()->rowCount(), 50);
    EXPECT_EQ(s->table()->rows()->columns().size(), 9);  // "Bill Type" with "All"
    EXPECT_EQ(s->table()->text(0, 5), QStringLiteral("₹100.00"));
    EXPECT_EQ(s->footerValue("PaidLoaded")->text(), QStringLiteral("Loaded: 50 / 120"));
    EXPECT_EQ(s->footerValue("PaidShown")->text(), QStringLiteral("Bills shown: 50"));
    // 50 payments of 40.50 make 2,025.00. The sum covers the loaded rows, not the 120 the server
    // counts.
    EXPECT_EQ(s->footerValue("PaidPaid")->text(), QStringLiteral("Total Paid Amt: ₹2,025.00"));

    // Filters changed after the first page, and To before From: the next page asked by
    // scrolling keeps the first page's filters and warns of nothing.
    pick(s, "billType", "Press");
    s->state()->setFromDate(QDateTime::currentDateTime().addDays(2));
    // Counted after the filters were changed, so a later comparison shows whether loading further
    // pages added a warning of its own.
    const int shownNotices = int(notices().size());
    scrollToEnd(s);
    // Both conditions are needed: the rows tell that the page has arrived, and the loading mark
    // has to be off before another scroll can ask for the next page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->rowCount() == 100 && !s->state()->isLoadingMore(); }));
    const auto second = ScriptedServer::formFields(server.requestsTo(kPaidPath)[1].body);
    EXPECT_EQ(field(second, "page"), "2");
    // The fields come from the filters kept at the first page, not from what the screen shows now.
    // Otherwise the list would hold rows of two different searches.
    EXPECT_EQ(field(second, "billType"), "All");
    EXPECT_EQ(field(second, "fromDate"), today);
    EXPECT_EQ(field(second, "clientName"), "Asha");
    EXPECT_EQ(s->footerValue("PaidLoaded")->text(), QStringLiteral("Loaded: 100 / 120"));
    EXPECT_TRUE(s->table()->verticalScrollBar()->value() > 0);  // the added page goes after the rows scrolled to
    scrollToEnd(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->table()->rowCount() == 120 && !s->state()->isLoadingMore(); }));
    // The last answer carried "true" as a text, and only a real JSON true means there is more.
    // That leaves the end of the list in view, and the next scroll must send nothing.
    EXPECT_FALSE(s->state()->hasMore());
    EXPECT_TRUE(s->listEnd()->isVisible());
    EXPECT_EQ(s->listEnd()->text(), QStringLiteral("End of records"));
    scrollToEnd(s);
    testsupport::pump(50);
    EXPECT_EQ(server.count(kPaidPath), 3);
    testsupport::pump(20);
    EXPECT_EQ(int(notices().size()), shownNotices);

    // "Show" runs the date test and starts again from page 1.
    show(s);
    // The test of the dates looks at the filters as they are now, with From two days ahead. It
    // stops "Show" before any request, so the count stays at 3.
    ASSERT_EQ(notices().last().message, QStringLiteral("To Date cannot be before From Date"));
    EXPECT_EQ(server.count(kPaidPath), 3);
}

TEST_F(MoneyReports, PaidBillsDropsAnOlderPageAndKeepsThePageOnAnEmptyPage) {
    server.queue(kPaidPath, paymentsPage(1, 50, 500, true));
    Answer slow = paymentsPage(2, 50, 500, true);
    // The delay holds page 2 back long enough for a new search to start and finish before it
    // arrives.
    slow.delayMs = 400;
    server.queue(kPaidPath, slow);
    auto* s = open<app::ReportBillsPaidScreen>("Paid Bills");
    ASSERT_NE(s, nullptr);
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 50);
    scrollToEnd(s);
    // Waits for the request to reach the server, not for its answer, so the new "Show" really
    // falls while page 2 is under way.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPaidPath) == 2; }));
    // A new "Show" while page 2 is on its way: the old page is dropped.
    server.queue(kPaidPath, paymentsPage(1, 50, 7, false));
    show(s);
    EXPECT_EQ(s->table()->rowCount(), 7);
    // Longer than the 400 ms delay, so the late page has had time to arrive. Were it not dropped,
    // its 50 rows would follow the 7 of the new search.
    testsupport::pump(600);
    EXPECT_EQ(s->table()->rowCount(), 7);
    EXPECT_EQ(s->footerValue("PaidLoaded")->text(), QStringLiteral("Loaded: 7 / 7"));

    // An empty page leaves the page number where it was.
    server.queue(kPaidPath, paymentsPage(1, 50, 900, true));
    server.queue(kPaidPath, Answer::json(R"({"status":"success","payments":[],"totalCount":900,"hasMore":true})"));
    server.queue(kPaidPath, paymentsPage(2, 50, 900, true));
    show(s);
    scrollToEnd(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPaidPath) == 5 && !s->state()->isLoadingMore(); }));
    // The empty page added no rows, so the bar still stands at its maximum. It has to leave that
    // place first, or the next scroll to the end would change nothing and ask for nothing.
    testsupport::inLoop([s] { s->table()->verticalScrollBar()->setValue(0); });
    scrollToEnd(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPaidPath) == 6 && s->table()->rowCount() == 100; }));
    // Index 5 is the sixth request. It asks for page 2 again; had the empty page counted, it would
    // ask for page 3 and the rows of page 2 would never be shown.
    EXPECT_EQ(field(ScriptedServer::formFields(server.requestsTo(kPaidPath)[5].body), "page"), "2");
}

// Unlike Pendings, this screen keeps a failure as its error text and shows no notice for it. Only
// a successful but empty first page gives a notice, and then the error text stays empty. The two
// texts differ by a full stop: "No records found." is the notice, "No records found" the error of
// a refusal without a message.
TEST_F(MoneyReports, PaidBillsFailuresShowNoNoticeButTheEmptyFirstPage) {
    struct Case {
        const char* name;
        Answer answer;
        QString error;
        QString notice;
    } cases[] = {
        {"empty first page", Answer::json(R"({"status":"success","payments":[],"totalCount":0,"hasMore":false})"), "",
         "No records found."},
        {"status 500", Answer::json("{}", 500), "Server is not responding right now. Please try again later.", ""},
        {"not json", Answer::json("oops"), "Invalid server response. Please try again later.", ""},
        {"refusal", Answer::json(R"({"status":"error"})"), "No records found", ""},
        {"timeout", Answer::silent(), "Request timed out. Please try again.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kPaidPath, c.answer);
        // A short limit only for the answer that never comes.
        ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        auto* s = open<app::ReportBillsPaidScreen>("Paid Bills");
        ASSERT_NE(s, nullptr);
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        // Without this pause the check for no notices could pass only because one had not been
        // shown yet.
        testsupport::pump(20);
        if (c.notice.isEmpty())
            EXPECT_TRUE(notices().isEmpty());
        else
            EXPECT_EQ(notices().value(0).message, c.notice);
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(MoneyReports, PaidBillsChipsFollowTheFiltersAndRemoveThem) {
    auto* s = open<app::ReportBillsPaidScreen>("Paid Bills");
    ASSERT_NE(s, nullptr);
    // The default filters, with "All" and today on both ends of the dates, count as no filter, so
    // the bar stays hidden.
    EXPECT_FALSE(s->chipsBar()->isVisible());
    pick(s, "billType", "Dry Clean");
    pick(s, "billMOP", "From Advance");
    testsupport::mouseClick(s->moreFiltersToggle(), Qt::LeftButton);
    type(s->textField("paymentNo"), QStringLiteral(" 42 "));
    // One day more at the end is enough to make the dates a filter with a chip of their own. With
    // the two choices and the payment number that makes four.
    s->state()->setToDate(QDateTime::currentDateTime().addDays(1));
    // Collects the chips by the start of their object names, which leaves out "ReportClearAll".
    // Hidden ones are skipped, so a chip that was taken away but not yet deleted does not count.
    // The texts are compared in order further down.
    auto chipTexts = [&] {
        QStringList out;
        for (QPushButton* b : s->chipsBar()->findChildren<QPushButton*>())
            if (b->objectName().startsWith("ReportChip_") && !b->isHidden()) out << b->text();
        return out;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return chipTexts().size() == 4; }));
    const QString today = QDate::currentDate().toString("dd-MM-yyyy");
    const QString tomorrow = QDate::currentDate().addDays(1).toString("dd-MM-yyyy");
    EXPECT_EQ(chipTexts(), (QStringList{"Bill Type: Dry Clean  ✕", "MOP: From Advance  ✕",
                                        "Date: " + today + " to " + tomorrow + "  ✕", "Payment No: 42  ✕"}));
    EXPECT_EQ(s->activePill()->text(), QStringLiteral("Active: 4"));
    testsupport::mouseClick(s->chipsBar()->findChild<QPushButton*>("ReportChip_billType"), Qt::LeftButton);
    // Removing the chip puts the choice back to "All" rather than leaving it empty, since "All" is
    // the value the request sends for no filter.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("billType") == "All"; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return chipTexts().size() == 3; }));
    testsupport::mouseClick(s->chipsBar()->findChild<QPushButton*>("ReportClearAll"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->chipsBar()->isVisible(); }));
    EXPECT_EQ(s->state()->choice("billMOP"), "All");
    EXPECT_EQ(s->textField("paymentNo")->text(), QString());
    EXPECT_EQ(server.count(kPaidPath), 0);  // removing a chip fetches nothing
}

TEST_F(MoneyReports, PaidBillsExportsFetchEveryPageAgainAndWriteThemAll) {
    // The answers depend on the fields of the request, not on a queue, so the screen and both
    // exports can ask for pages of their own size from the same result.
    server.onRequest(kPaidPath, pagedServer(1130));
    auto* s = open<app::ReportBillsPaidScreen>("Paid Bills");
    ASSERT_NE(s, nullptr);
    pick(s, "billType", "Dry Clean");
    pick(s, "billMOP", "From Advance");
    s->state()->setFromDate(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    s->state()->setToDate(QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 50);
    // From here on only the export's requests are counted. The handler stays in place and goes on
    // answering.
    server.clear();

    const app::Notice excel = save(s->excelButton(), s);
    // The file is named after both choices and both dates, with the spaces in the choices turned
    // into underscores.
    const QString xlsx = folder("Excel_Files") + "/BillsPaid_Dry_Clean_From_Advance_20240401_to_20240430.xlsx";
    EXPECT_EQ(excel.kind, NoticeKind::success);
    EXPECT_EQ(excel.message, QStringLiteral("Excel file saved:\n") + xlsx);
    const auto pages = server.requestsTo(kPaidPath);
    // 1130 payments at 500 a page take three requests of 500, 500 and 130 rows. The 50 rows on the
    // screen are not reused; the export starts from page 1.
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto f = ScriptedServer::formFields(pages[i].body);
        EXPECT_EQ(field(f, "page"), QString::number(i + 1));
        EXPECT_EQ(field(f, "pageSize"), "500");
        EXPECT_EQ(field(f, "billMOP"), "From Advance");
    }
    const QJsonArray sheet = testsupport::readWorkbook(xlsx);
    // 1130 payments and the line of headings. Row 1130 is therefore the last payment, which shows
    // that the pages were joined in order and none was lost.
    ASSERT_EQ(sheet.size(), 1131);
    EXPECT_EQ(rowTexts(sheet, 0), (QStringList{"S.No", "Paid Date", "Paid Time", "Bill No", "Client Name", "Total Amt",
                                               "Paid Amt", "Mode of Payment"}));  // no "Bill Type" for one type
    EXPECT_EQ(sheet[1130].toArray()[3].toArray()[0].toString(), QStringLiteral("BR01/2024-25/1130"));
    EXPECT_EQ(sheet[1130].toArray()[0].toArray()[1].toString(), QStringLiteral("s"));  // S.No as text
    EXPECT_EQ(sheet[1].toArray()[6].toArray()[0].toDouble(), 40.5);

    server.clear();
    const app::Notice pdfNotice = save(s->pdfButton(), s);
    const QString pdfPath = folder("PDF_Files") + "/BillsPaid_Dry_Clean_From_Advance_20240401_to_20240430.pdf";
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    // The PDF fetches its pages anew as well, and does not take over those the Excel export has
    // just read.
    EXPECT_EQ(server.count(kPaidPath), 3);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    EXPECT_TRUE(pdf.pages.value(0).contains("Dry Clean Bills Payment Wise Report"));
    EXPECT_TRUE(pdf.pages.value(0).contains("Paid Date: 01-04-2024 to 30-04-2024"));
    EXPECT_TRUE(pdf.all().contains("BR01/2024-25/1130"));
    // 1130 × 100.00 = 113000.00 and 1130 × 40.50 = 45765.00, so the totals cover the whole result
    // and not the page on screen.
    EXPECT_TRUE(pdf.pages.last().simplified().contains("Total Bill Amt: 113000.00 Total Paid Amt: 45765.00"))
        << pdf.pages.last().toStdString();
}

TEST_F(MoneyReports, PaidBillsExportWritesNoFileWhenAPageFailsAndStopsOnAFaultyServer) {
    const QString name = "BillsPaid_All_All_" + QDate::currentDate().toString("yyyyMMdd") + "_to_" +
                         QDate::currentDate().toString("yyyyMMdd") + ".xlsx";
    // Its later absence is the proof that a failed export writes nothing, so an older file of the
    // same name must go first.
    QFile::remove(folder("Excel_Files") + "/" + name);
    auto* s = open<app::ReportBillsPaidScreen>("Paid Bills");
    ASSERT_NE(s, nullptr);
    server.queue(kPaidPath, paymentsPage(1, 50, 3, false));
    show(s);
    // The second page of the export fails: no file, the export's failure notice.
    server.queue(kPaidPath, paymentsPage(1, 500, 1200, true));
    server.queue(kPaidPath, Answer::json("{}", 502));
    const app::Notice failed = save(s->excelButton(), s);
    EXPECT_EQ(failed.kind, NoticeKind::failure);
    EXPECT_EQ(failed.message, QStringLiteral("Excel export failed. Please try again."));
    EXPECT_FALSE(QFileInfo::exists(folder("Excel_Files") + "/" + name));
    EXPECT_EQ(s->table()->rowCount(), 3);  // the rows on screen stay

    // A server that always says more: the export stops once it holds the count.
    server.clear();
    server.on(kPaidPath, paymentsPage(1, 500, 4, true));  // the same 4 rows every time, "more" every time
    // The queued answers come before the standing one. They bring payments 1 and 2, then 3 and 4,
    // which reaches the count of 4, so the export ends after two requests although both said there
    // was more. The standing answer would only serve a third request.
    server.queue(kPaidPath, paymentsPage(1, 2, 4, true));
    server.queue(kPaidPath, paymentsPage(2, 2, 4, true));
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    EXPECT_EQ(server.count(kPaidPath), 2);
    EXPECT_EQ(testsupport::readWorkbook(folder("Excel_Files") + "/" + name).size(), 5);
    // One that adds nothing: it ends there.
    server.clear();
    // No count is given this time, so the export cannot tell from a total that it is done. The
    // empty second page is what ends it, though that page also says there is more.
    server.queue(kPaidPath,
                 Answer::json(compact(
                     {{"status", "success"}, {"payments", QJsonArray{payment(1), payment(2)}}, {"hasMore", true}})));
    server.queue(kPaidPath, Answer::json(R"({"status":"success","payments":[],"hasMore":true})"));
    EXPECT_EQ(save(s->excelButton(), s).kind, NoticeKind::success);
    EXPECT_EQ(server.count(kPaidPath), 2);
}

// ---------------------------------------------------------------- GST

QByteArray gstBill(const QJsonObject& overrides) {
    // The default amounts agree with each other: 100.00 and twice 9.00 make 118.00. A test
    // overrides only the fields it is about; the rest keep these values, so the sums can be worked
    // out from the number of bills.
    QJsonObject o{
        {"bill_date", "2024-05-01"},      {"deliv_date", "2024-05-02"}, {"delivered_date", "2024-05-03 10:00:00"},
        {"bill_no", "BR01/2024-25/0001"}, {"c_name", "Asha"},           {"tot_qty", "2"},
        {"bill_amt", "100.00"},           {"s_gst_amt", "9.00"},        {"c_gst_amt", "9.00"},
        {"grand_amt", "118.00"},          {"bill_type", "Dry Clean"}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
    return compact(o);
}

// Joins bills that are already JSON text, in the order given. The screen sorts them itself, so a
// test may pass them in any order.
QByteArray gstBills(const QList<QByteArray>& rows, const QByteArray& status = "success") {
    QByteArray out = R"({"status":")" + status + R"(","bills":[)";
    for (qsizetype i = 0; i < rows.size(); ++i) out += (i ? "," : "") + rows[i];
    return out + "]}";
}

TEST_F(MoneyReports, GstTestsTheBillTypeBeforeTheDatesAndSendsItsFields) {
    auto* s = open<app::ReportGstScreen>("GST");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->filtersHeader(), nullptr);  // no card
    EXPECT_EQ(s->choiceField("billType")->findChild<QLabel*>("value")->text(), QStringLiteral("Select Bill Type"));
    EXPECT_EQ(s->findChild<QLabel*>("ReportBadge")->text(), QStringLiteral("⛟  Status: Delivered Only"));
    EXPECT_EQ(s->fromField()->findChild<QLabel*>("caption")->text(), QStringLiteral("From Delivered Date"));
    // Both tests would fail now, with no bill type chosen and From after To. Just one notice is
    // expected, the one for the bill type, so the dates are not looked at until a type is there.
    s->state()->setFromDate(QDateTime::currentDateTime().addDays(1));
    show(s);
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices()[0].message, QStringLiteral("Please select Bill Type"));
    pick(s, "billType", "Dry Clean");
    show(s);
    EXPECT_EQ(notices().last().message, QStringLiteral("To Date cannot be before From Date"));
    EXPECT_EQ(server.count(kGstPath), 0);
    // A late hour on the same day is a valid start: the request carries only the day, so From and
    // To are sent as the same date.
    s->state()->setFromDate(QDateTime(QDate::currentDate(), QTime(23, 0)));
    server.on(kGstPath, Answer::json(gstBills({gstBill({})})));
    show(s);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    ASSERT_EQ(server.count(kGstPath), 1);
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kGstPath)[0].body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"},
                                              {"fromDate", today},
                                              {"toDate", today},
                                              {"billType", "Dry Clean"},
                                              {"billStatus", "Delivered"}}));
    // Twelve columns for one chosen type. With "All" there are thirteen, as the next test checks,
    // because then the rows can differ in type.
    EXPECT_EQ(s->table()->rows()->columns().size(), 12);  // no "Bill Type" for one kind
}

TEST_F(MoneyReports, GstOrdersByTheDeliveredDateFallbacksAndSumsSixFigures) {
    // The bills come out of order, and the letters stand for the way each gets its date. D and A
    // have a delivered date. B has only a word there and falls back to its planned date, 2 May,
    // which puts it between A and D. N has neither date and goes first.
    server.on(
        kGstPath,
        Answer::json(gstBills({gstBill({{"bill_no", "D"}, {"delivered_date", "2024-05-03"}, {"tot_qty", "3"}}),
                               gstBill({{"bill_no", "A"}, {"delivered_date", "2024-05-01"}, {"s_gst_amt", "abc"}}),
                               gstBill({{"bill_no", "B"},
                                        {"delivered_date", "pending"},
                                        {"deliv_date", "2024-05-02"},
                                        {"bill_type", "Ironing"}}),
                               gstBill({{"bill_no", "N"},
                                        {"delivered_date", QJsonValue::Null},
                                        {"deliv_date", ""},
                                        {"bill_type", "others"},
                                        {"grand_amt", "1,118.50"}})})));
    auto* s = open<app::ReportGstScreen>("GST");
    ASSERT_NE(s, nullptr);
    pick(s, "billType", "All");
    show(s);
    app::RowTableView* t = s->table();
    ASSERT_EQ(t->rowCount(), 4);
    QStringList order;
    for (int r = 0; r < 4; ++r) order << t->text(r, 4);
    EXPECT_EQ(order, (QStringList{"N", "A", "B", "D"}));
    // The fallback serves the sorting only; the cell still shows the text the server sent.
    EXPECT_EQ(t->text(2, 3), QStringLiteral("pending"));  // as received
    EXPECT_EQ(t->text(0, 3), QStringLiteral("N/A"));
    EXPECT_EQ(t->text(3, 6), QStringLiteral("3"));
    // Total GST is worked out for the row from its two parts, 0 + 9.00 for bill A and 9.00 + 9.00
    // for bill D.
    EXPECT_EQ(t->text(1, 10), QStringLiteral("₹9.00"));  // SGST "abc" counts 0
    EXPECT_EQ(t->text(3, 10), QStringLiteral("₹18.00"));
    EXPECT_EQ(t->text(0, 11), QStringLiteral("₹1,118.50"));
    ASSERT_EQ(t->rows()->columns().size(), 13);
    // Column 12 is the bill type, the last of the thirteen. "others" and "Dry Clean" have colours
    // of their own, while "Ironing" gets the half-transparent black.
    auto colour = [&](int r) { return t->rows()->data(t->rows()->index(r, 12), Qt::ForegroundRole).value<QColor>(); };
    EXPECT_EQ(colour(0), QColor(0xFF2196F3));
    EXPECT_EQ(colour(2), QColor(0, 0, 0, 138));
    EXPECT_EQ(colour(3), QColor(0xFF4CAF50));
    // Quantities are 2 + 2 + 2 + 3 = 9. SGST is 3 × 9.00 because bill A's is no number, CGST is 4
    // × 9.00, and together they make 63.00.
    EXPECT_EQ(s->footerValue("GstQty")->text(), QStringLiteral("9"));
    EXPECT_EQ(s->footerValue("GstSgst")->text(), QStringLiteral("₹27.00"));
    EXPECT_EQ(s->footerValue("GstCgst")->text(), QStringLiteral("₹36.00"));
    EXPECT_EQ(s->footerValue("GstTotal")->text(), QStringLiteral("₹63.00"));
    // 1118.50 + 3 × 118.00 = 1472.50. This tile writes no grouping comma, while the table's cell
    // above does.
    EXPECT_EQ(s->footerValue("GstGrand")->text(), QStringLiteral("₹1472.50"));

    // Tiles per line by the footer's width: at 1000, four of 241 and "Grand Total" alone below.
    QWidget* tiles = s->findChild<QWidget*>("ReportFooterTiles");
    ASSERT_NE(tiles, nullptr);
    QList<QRect> boxes;
    // Resized and read within one turn of the loop, so no layout of the window can give the tiles
    // another width in between.
    testsupport::inLoop([&] {
        tiles->resize(1000, tiles->heightForWidth(1000));
        for (QWidget* tile : tiles->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) boxes << tile->geometry();
    });
    ASSERT_EQ(boxes.size(), 5);
    for (int i = 0; i < 4; ++i) {
        // Four tiles and three gaps of 12 fill the line exactly: 4 × 241 + 3 × 12 = 1000. The
        // fifth keeps its place at the left of a second line, 10 below the first.
        EXPECT_EQ(boxes[i].width(), 241) << i;
        EXPECT_EQ(boxes[i].top(), 0);
    }
    EXPECT_EQ(boxes[3].left(), 3 * (241 + 12));
    EXPECT_EQ(boxes[4].left(), 0);
    EXPECT_EQ(boxes[4].top(), boxes[0].height() + 10);
    int lastTop = -1;
    testsupport::inLoop([&] {
        // At 1100 five tiles and four gaps leave about 210 for a tile, where 1000 would leave only
        // 190, so here all five stand on one line and the last has its top at 0.
        tiles->resize(1100, tiles->heightForWidth(1100));
        lastTop = tiles->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).last()->geometry().top();
    });
    EXPECT_EQ(lastTop, 0);
}

// A wrong shape is judged more strictly here than in Pendings: an object in place of the list, or
// a row that is no object, is an error of its own without a notice. A null list still counts as an
// empty result and only gives the notice.
TEST_F(MoneyReports, GstFailuresOfItsOwn) {
    struct Case {
        const char* name;
        QByteArray body;
        QString error;
        QString notice;
    } cases[] = {
        {"success in capitals", R"({"status":"Success"})", "No data", "No data"},
        {"bills an object", R"({"status":"success","bills":{"a":1}})", "Something went wrong. Please try again.", ""},
        {"a row no object", R"({"status":"success","bills":[1]})", "Something went wrong. Please try again.", ""},
        {"no bills", R"({"status":"success","bills":null})", "", "No data found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kGstPath, Answer::json(c.body));
        auto* s = open<app::ReportGstScreen>("GST");
        ASSERT_NE(s, nullptr);
        // A type has to be chosen in each round, or "Show" would stop at its own test and never
        // reach the scripted answer.
        pick(s, "billType", "Washing");
        show(s);
        EXPECT_EQ(s->state()->errorMessage(), c.error);
        EXPECT_TRUE(s->state()->rows().empty());
        testsupport::pump(20);
        if (c.notice.isEmpty())
            EXPECT_TRUE(notices().isEmpty());
        else
            EXPECT_EQ(notices().value(0).message, c.notice);
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(MoneyReports, GstFilesHoldTheBlankRowAndTotalsAndNameTheFetchedType) {
    // The fixed day of 5 March 2025 goes into the default dates and the file name, which ends in
    // 050325. It has to be set before the screen is opened, as the dates are filled in from it.
    ReportState::setClockForTesting([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 0)); });
    QList<QByteArray> rows;
    for (int i = 0; i < 60; ++i) rows << gstBill({{"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i)}});
    // The last bill differs so that the quantity is not a plain multiple: 60 × 2 + 3 = 123. Its
    // null type must not keep it out of the rows or the sums.
    rows << gstBill({{"tot_qty", "3"}, {"bill_type", QJsonValue::Null}});
    server.on(kGstPath, Answer::json(gstBills(rows)));
    auto* s = open<app::ReportGstScreen>("GST");
    ASSERT_NE(s, nullptr);
    pick(s, "billType", "Dry Clean");
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 61);
    // The filter on screen and the fetched rows now disagree on purpose. Taking the type from the
    // filter would put "All" in the file name and add a "Bill Type" column.
    pick(s, "billType", "All");  // after the fetch: the files still describe the Dry Clean rows

    const app::Notice excel = save(s->excelButton(), s);
    const QString xlsx = folder("Excel_Files") + "/GST_Report_Delivered_Dry_Clean_050325.xlsx";
    EXPECT_EQ(excel.message, QStringLiteral("Excel saved:\n") + xlsx);
    const QJsonArray sheet = testsupport::readWorkbook(xlsx);
    ASSERT_EQ(sheet.size(), 64);  // headings, 61 rows, the blank row, the totals
    EXPECT_EQ(rowTexts(sheet, 0),
              (QStringList{"S.No", "Bill Date", "Delivery Date", "Delivered Date", "Bill No", "Client Name",
                           "Total Qty", "Bill Amt", "S GST", "C GST", "Total GST", "Grand Amt"}));
    // Row 0 holds the headings and rows 1 to 61 the bills, which leaves 62 for the blank row and
    // 63 for the totals.
    EXPECT_TRUE(rowTexts(sheet, 62).join("").isEmpty());
    const QJsonArray totals = sheet[63].toArray();
    EXPECT_EQ(totals[0].toArray()[0].toString(), QStringLiteral("Totals"));
    EXPECT_EQ(totals[6].toArray()[0].toDouble(), 123.0);
    EXPECT_EQ(totals[10].toArray()[0].toDouble(), 61 * 18.0);
    // The grand total is a sum of 61 decimal amounts, so a small rounding error is allowed for.
    EXPECT_NEAR(totals[11].toArray()[0].toDouble(), 61 * 118.0, 1e-6);
    EXPECT_EQ(sheet[1].toArray()[0].toArray()[1].toString(), QStringLiteral("s"));

    const app::Notice pdfNotice = save(s->pdfButton(), s);
    const QString pdfPath = folder("PDF_Files") + "/GST_Report_Delivered_Dry_Clean_050325.pdf";
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    EXPECT_TRUE(pdf.pages.value(0).contains("GST Report (Delivered Only) - Dry Clean"));
    EXPECT_TRUE(pdf.pages.value(0).contains("From 05-03-2025 To 05-03-2025"));  // the fetch's dates
    EXPECT_FALSE(pdf.all().contains("Bill Type"));
    // The same totals as in the workbook: 61 × 100 = 6100, 61 × 9 = 549 for each of the two taxes,
    // 1098 for both, and 7198 in all.
    EXPECT_TRUE(pdf.pages.last().simplified().contains(
        "Total Qty: 123 Bill Amt: 6100.00 S GST: 549.00 C GST: 549.00 Total GST: 1098.00 Grand Total: 7198.00"))
        << pdf.pages.last().toStdString();
}

TEST_F(MoneyReports, GstKeyboardRoadSelectorDatesShowAndSaves) {
    ReportState::setClockForTesting([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 0)); });
    QFile::remove(folder("PDF_Files") + "/GST_Report_Delivered_Press_050325.pdf");
    QFile::remove(folder("Excel_Files") + "/GST_Report_Delivered_Press_050325.xlsx");
    server.on(kGstPath, Answer::json(gstBills({gstBill({})})));
    auto* s = open<app::ReportGstScreen>("GST");
    ASSERT_NE(s, nullptr);
    auto focusOn = [&](QWidget* target) {
        for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
            testsupport::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_Tab);
        return QApplication::focusWidget() == target;
    };
    testsupport::inLoop([&] { s->choiceField("billType")->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(s->choiceField("billType"), Qt::Key_Space);
    app::SelectorSheet* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // The sheet takes the focus a moment after it opens. A key sent earlier would go to the field
    // behind it.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }));
    testsupport::keyClick(sheet->findChild<QPushButton*>("Press"), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice("billType") == "Press"; }));
    // The choice is stored before the sheet has gone from view. While it is still there it could
    // catch the Tab keys that follow.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
            if (sh->isVisible()) return false;
        return true;
    }));
    // Keyboard focus works only in the active window, so the frame is made active again before the
    // road goes on from the field just used.
    ASSERT_TRUE(testsupport::showActive(frame.get()));
    testsupport::inLoop([&] { s->choiceField("billType")->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->fromField()));
    testsupport::keyClick(s->fromField(), Qt::Key_Space);
    app::DatePickerOverlay* picker = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))) != nullptr;
    }));
    // The focus may lie on the calendar itself or on a view inside it, and the keys below are sent
    // to whichever has it.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return QApplication::focusWidget() && (QApplication::focusWidget() == picker->calendar() ||
                                               picker->calendar()->isAncestorOf(QApplication::focusWidget()));
    }));
    const QDate monthBack(2025, 2, 5);  // a month before the clock's day
    // In Qt's calendar Page Up goes back one month and Return takes the selected day, so 5 March
    // becomes 5 February without the mouse.
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->fromDate().date() == monthBack; }));
    // The overlay covers the frame until it has closed, so the Tab road to "Show" waits for that.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    testsupport::inLoop([&] { s->fromField()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(s->showButton()));
    testsupport::keyClick(s->showButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading() && s->state()->rows().size() == 1; }));
    // Proves that the day picked by keyboard reached the server, and not only the field on screen.
    EXPECT_EQ(field(ScriptedServer::formFields(server.requestsTo(kGstPath).last().body), "fromDate"),
              monthBack.toString("yyyy-MM-dd"));
    ASSERT_TRUE(focusOn(s->pdfButton()));
    testsupport::keyClick(s->pdfButton(), Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QFileInfo::exists(folder("PDF_Files") + "/GST_Report_Delivered_Press_050325.pdf"); }, 20s));
    // The PDF export has to be over before the Excel button can start its own, and a file on disk
    // does not yet say so.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoading(); }, 20s));
    ASSERT_TRUE(focusOn(s->excelButton()));
    testsupport::keyClick(s->excelButton(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return QFileInfo::exists(folder("Excel_Files") + "/GST_Report_Delivered_Press_050325.xlsx"); }, 20s));
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
