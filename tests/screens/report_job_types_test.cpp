// The Job Type report: its two selector buttons and the refusals before any
// request, the job-type sheet over the four work-type lists (cache, Retry,
// failures, colours and icons), both sheets by keys, and the exports read
// back with poppler and openpyxl, describing the fetch that loaded the rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include "billing/work_type_picker.h"
#include "peer_readers.h"
#include "report_tab_fixture.h"
#include "reports/report_job_types.h"
#include "ui/row_table.h"

namespace TEST_FILE_SCOPE {

using app::JobTypeSheet;
using app::NoticeKind;
using app::ReportJobTypesScreen;
using testsupport::Answer;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;

namespace {

const QString kPath = ReportJobTypesScreen::kPath;
// One list of job types for each bill type: Washing asks kWash, Dry Clean kDc, Press kPress and
// Other kJob. The key of the name changes with the list: wash_type, dc_type, press_type or
// job_type.
const QString kWash = QStringLiteral("/applications/varorivova/setting/get_wash_types.php");
const QString kDc = QStringLiteral("/applications/varorivova/setting/get_dc_types.php");
const QString kPress = QStringLiteral("/applications/varorivova/setting/get_press_types.php");
const QString kJob = QStringLiteral("/applications/varorivova/setting/get_job_types.php");
// Shown for every failure of a list, even when the server's refusal brings a message of its own.
const QString kFallback = QStringLiteral("Unable to complete the request. Please try again.");

// One bill line as the server sends it, with qty and rate as strings and amount as a number. An
// override replaces the value under its key; QJsonValue::Null leaves the key in place with a null,
// which is how the tests make a missing date or rate.
QByteArray line(int i, const QJsonObject& overrides = {}) {
    QJsonObject o{{"bill_date", "2024-05-03"},  {"deliv_date", "2024-05-10"},
                  {"bill_no", QStringLiteral("BR01/2024-25/%1").arg(i)},
                  {"c_name", QStringLiteral("Client %1").arg(i)},
                  {"cloth_name", "Shirt"},      {"work_type", "Steam Press"},
                  {"qty", "2"},                 {"rate", "12.5"},
                  {"amount", 25}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it) o.insert(it.key(), it.value());
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Joins the lines with commas into a successful report answer; no lines give an empty "bills"
// list.
QByteArray answer(const QList<QByteArray>& lines) {
    QByteArray body = R"({"status":"success","bills":[)";
    for (qsizetype i = 0; i < lines.size(); ++i) body += (i ? "," : "") + lines[i];
    return body + "]}";
}

// Two Dry Clean types in a fixed order. The tests rely on both: Retry waits for two tiles, and one
// Down from the first tile must reach "Steam Press".
QByteArray dcTypes() {
    return R"({"status":"success","data":[{"dc_type":"Normal DC","dc_color":"#4CAF50"},)"
           R"({"dc_type":"Steam Press","dc_color":"#EF6C00"}]})";
}

// Helpers for the two selectors. The bill type has to be picked before the job-type sheet is
// opened, because without one the screen warns and opens no sheet.
class JobType : public reporttest::ReportTab {
protected:
    // The tab is found by its position, so this index has to follow the order of the hub's tabs.
    ReportJobTypesScreen* open() { return ReportTab::open<ReportJobTypesScreen>(3); }
    app::AnimatedGradientButton* typeButton(ReportJobTypesScreen* s) {
        return s->choiceButton(ReportJobTypesScreen::kBillType);
    }
    app::AnimatedGradientButton* jobButton(ReportJobTypesScreen* s) { return s->choiceButton(ReportJobTypesScreen::kJobType); }
    void pickType(ReportJobTypesScreen* s, const QString& v) {
        pick(s, typeButton(s), ReportJobTypesScreen::kBillType, v);
    }
    // The job-type sheet now open, once it is no longer loading.
    JobTypeSheet* sheet() const {
        JobTypeSheet* found = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            // Each poll starts from null, so a sheet seen earlier that has closed since is not
            // returned.
            found = nullptr;
            for (JobTypeSheet* sh : frame->findChildren<JobTypeSheet*>())
                if (sh->isVisible() && !sh->isClosed()) found = sh;
            return found && !found->showsSpinner();
        }));
        return found;
    }
    // Looks once, without waiting, and counts a sheet that is still loading. A sheet already
    // closed but still on view does not count.
    bool sheetOpen() const {
        for (JobTypeSheet* sh : frame->findChildren<JobTypeSheet*>())
            if (sh->isVisible() && !sh->isClosed()) return true;
        return false;
    }
    // Returns only after the spinner is gone, so callers can read the tiles or the card's text at
    // once.
    JobTypeSheet* openJobSheet(ReportJobTypesScreen* s) {
        testsupport::mouseClick(jobButton(s), Qt::LeftButton);
        return sheet();
    }
    void dismiss(JobTypeSheet* sh) {
        QWidget* focused = frame->focusWidget();
        // Escape goes to the focused widget when that lies inside the sheet, as it would from a
        // real keyboard, and otherwise to the sheet itself.
        testsupport::keyClick(focused && sh->isAncestorOf(focused) ? focused : sh, Qt::Key_Escape);
        // Waiting here keeps the next openJobSheet() from finding the sheet that is going away.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !sheetOpen(); }));
    }
    void pickJob(ReportJobTypesScreen* s, const QString& name) {
        JobTypeSheet* sh = openJobSheet(s);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_NE(sh, nullptr);
        for (app::WorkTypeTile* t : sh->tiles())
            if (t->text() == name) testsupport::mouseClick(t, Qt::LeftButton);
        // If no tile has the name, nothing is clicked and this wait is what fails.
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->choice(ReportJobTypesScreen::kJobType) == name; }));
    }
    QStringList names(JobTypeSheet* sh) {
        QStringList out;
        for (app::WorkTypeTile* t : sh->tiles()) out << t->text();
        return out;
    }
};

// Each refusal is reached by meeting the condition before it: first no bill type, then no job
// type, then dates in the wrong order. Only when all three are met may a request go out.
TEST_F(JobType, RefusesWhatIsMissingBeforeSendingAndSendsItsFieldsInOrder) {
    server.on(kDc, Answer::json(dcTypes()));
    server.on(kPath, Answer::json(answer({line(1)})));
    ReportJobTypesScreen* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(typeButton(s)->text(), QStringLiteral("Select Bill Type"));
    EXPECT_EQ(jobButton(s)->text(), QStringLiteral("Select Job Type"));
    EXPECT_EQ(s->fromField()->findChild<QLabel*>("caption")->text(), QStringLiteral("From Delivered Date"));
    EXPECT_EQ(s->toField()->findChild<QLabel*>("caption")->text(), QStringLiteral("To Delivered Date"));
    EXPECT_EQ(s->filtersHeader(), nullptr);  // no filters card in this report

    // Gives an empty text when there is no notice yet, so the comparison fails instead of reading
    // the last entry of an empty list.
    auto lastNotice = [&] { return notices().isEmpty() ? QString() : notices().last().message; };
    show(s);
    EXPECT_EQ(lastNotice(), QStringLiteral("Please select Bill Type"));
    EXPECT_EQ(notices().last().kind, NoticeKind::warning);
    // The bill-type sheet has the four kinds and no "All".
    testsupport::mouseClick(typeButton(s), Qt::LeftButton);
    app::SelectorSheet* types = openSheet();
    ASSERT_NE(types, nullptr);
    QStringList tiles;
    // Takes in every push button of the sheet, so an extra choice such as "All" would show up in
    // the list.
    for (QPushButton* b : types->findChildren<QPushButton*>()) tiles << b->objectName();
    EXPECT_EQ(tiles, (QStringList{"Washing", "Dry Clean", "Press", "Other"}));
    testsupport::mouseClick(types->findChild<QPushButton*>("Dry Clean"), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return typeButton(s)->text() == QStringLiteral("Dry Clean"); }));
    show(s);
    EXPECT_EQ(lastNotice(), QStringLiteral("Please select Job Type"));
    pickJob(s, QStringLiteral("Steam Press"));
    EXPECT_EQ(jobButton(s)->text(), QStringLiteral("Steam Press"));
    // Read once, so the shifted date, the restored one and the expected form fields all start from
    // the same moment.
    const QDateTime today = app::ReportState::now();
    // To Date stays at today, so moving From Date to tomorrow is enough to put the two in the
    // wrong order.
    testsupport::inLoop([&] { s->state()->setFromDate(today.addDays(1)); });
    show(s);
    EXPECT_EQ(lastNotice(), QStringLiteral("To Date cannot be before From Date"));
    EXPECT_EQ(server.count(kPath), 0);

    testsupport::inLoop([&] { s->state()->setFromDate(today); });
    show(s);
    const QString day = today.date().toString("yyyy-MM-dd");
    ASSERT_EQ(server.count(kPath), 1);
    // Compared as a list of pairs, so the order of the fields counts as well as their values. From
    // and To on the same day are a valid period.
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kPath).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"fromDate", day}, {"toDate", day},
                                              {"billType", "Dry Clean"}, {"jobType", "Steam Press"}}));
    ASSERT_EQ(s->table()->rowCount(), 1);
    EXPECT_EQ(s->table()->rows()->columnCount(), 10);

    // The same bill type again asks for the job type anew; the rows stay.
    pickType(s, QStringLiteral("Dry Clean"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return jobButton(s)->text() == QStringLiteral("Select Job Type"); }));
    // The choice itself is emptied, not just the button's text, so "Show" would ask for a job type
    // again.
    EXPECT_EQ(s->state()->choice(ReportJobTypesScreen::kJobType), QString());
    EXPECT_EQ(s->table()->rowCount(), 1);
}

TEST_F(JobType, TheJobTypeSheetLoadsOncePerBillTypeKeepsListsAndRetries) {
    // A small real PNG made in memory, so the tile has a picture it can decode without a file or
    // an outside server.
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    // Answer::json only carries the bytes here; the content type is put right on the next line.
    Answer picture = Answer::json(png);
    picture.contentType = "image/png";
    server.on(QStringLiteral("/icons/wash.png"), picture);
    const QString iconUrl = server.baseUrl() + QStringLiteral("/icons/wash.png");
    // Five entries make four tiles. The spaces round " Normal Wash " and round its icon address
    // are trimmed, and the entry whose name is only spaces is dropped. The other three try colour
    // texts that are empty, too short or oddly marked.
    server.on(kWash, Answer::json(QStringLiteral(R"({"status":"success","data":[)"
                                                 R"({"wash_type":" Normal Wash ","wash_color":"#9C27B0","wash_icon_url":" %1 "},)"
                                                 R"({"wash_type":"   ","wash_color":"#000000"},)"
                                                 R"({"wash_type":"Wash & Fold","wash_color":"","wash_icon_url":"HTTPS://x.example/a.png"},)"
                                                 R"({"wash_type":"Odd","wash_color":"#12345"},)"
                                                 R"({"wash_type":"Tinted","wash_color":"#80#FF0000"}]})")
                                      .arg(iconUrl)
                                      .toUtf8()));
    // A status of true counts as success, so this is a valid but empty list. The next answer
    // succeeds without any list, which the sheet words the same way but does not keep.
    server.on(kPress, Answer::json(R"({"status":true,"data":[]})"));
    server.on(kJob, Answer::json(R"({"success":true})"));
    ReportJobTypesScreen* s = open();
    ASSERT_NE(s, nullptr);

    // No bill type: a warning and no sheet.
    testsupport::mouseClick(jobButton(s), Qt::LeftButton);
    // The notice is awaited first, so the click has been dealt with by the time the absence of a
    // sheet is checked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices().last().message, QStringLiteral("Please select Bill Type first"));
    EXPECT_EQ(notices().last().kind, NoticeKind::warning);
    EXPECT_FALSE(sheetOpen());

    pickType(s, QStringLiteral("Washing"));
    JobTypeSheet* sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(names(sh), (QStringList{"Normal Wash", "Wash & Fold", "Odd", "Tinted"}));
    // Six digits get full opacity, so #9C27B0 becomes 0xFF9C27B0. Eight digits bring their own
    // alpha first: "#80#FF0000" without its marks is 80FF0000. Any other length here falls back to
    // 0xFF64B5F6.
    EXPECT_EQ(sh->tiles()[0]->colour(), 0xFF9C27B0u);
    EXPECT_EQ(sh->tiles()[1]->colour(), 0xFF64B5F6u);  // empty colour text
    EXPECT_EQ(sh->tiles()[2]->colour(), 0xFF64B5F6u);  // five digits
    EXPECT_EQ(sh->tiles()[3]->colour(), 0x80FF0000u);  // "#" anywhere is ignored
    // The icon of an address is fetched; one in capitals is no address: the laundry icon.
    EXPECT_TRUE(testsupport::waitUntil([&] { return sh->tiles()[0]->showsImage(); }));
    EXPECT_FALSE(sh->tiles()[1]->showsImage());
    EXPECT_EQ(server.count(QStringLiteral("/icons/wash.png")), 1);
    EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(kWash).first().body).size(), 0);  // no fields sent
    dismiss(sh);
    sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(names(sh).size(), 4);
    EXPECT_EQ(server.count(kWash), 1);  // the kept list
    dismiss(sh);

    // An empty list is kept too; Retry asks again.
    pickType(s, QStringLiteral("Press"));
    sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->cardText(), QStringLiteral("No job types found"));
    EXPECT_EQ(sh->cardHint(), QStringLiteral("Bill Type: Press"));
    dismiss(sh);
    sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    // Still one request after two openings, so the empty list came from what was kept.
    EXPECT_EQ(server.count(kPress), 1);
    testsupport::mouseClick(sh->retryButton(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return server.count(kPress) == 2; }));
    // The request is counted before its answer is shown; sheet() waits for the spinner to go
    // before the sheet is closed.
    dismiss(sheet());

    // An answer without a list is not kept: each opening asks again.
    pickType(s, QStringLiteral("Other"));
    sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->cardText(), QStringLiteral("No job types found"));
    dismiss(sh);
    server.on(kJob, Answer::json(R"({"status":"success","data":[{"job_type":"Rafoo","job_color":"0x2196F3"}]})"));
    sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    // One request for the opening without a list and one for this opening, which therefore shows
    // the new answer.
    EXPECT_EQ(server.count(kJob), 2);
    ASSERT_EQ(names(sh), QStringList{"Rafoo"});
    // A "0x" prefix is dropped like "#", and the six digits left get full opacity.
    EXPECT_EQ(sh->tiles()[0]->colour(), 0xFF2196F3u);
    testsupport::mouseClick(sh->tiles()[0], Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return jobButton(s)->text() == QStringLiteral("Rafoo"); }));
    // Dry Clean was never picked, so its list was never asked for: a bill type loads no list but
    // its own.
    EXPECT_EQ(server.count(kDc), 0);
}

// Opened the first time, the sheet is as tall as its types: each tile whole in its list.
TEST_F(JobType, TheJobTypeSheetHoldsItsTypesOnItsFirstOpening) {
    server.on(kPress, Answer::json(R"({"status":"success","data":[{"press_type":"Normal Press"},)"
                                   R"({"press_type":"Steam Press"},{"press_type":"Starch Press"}]})"));
    ReportJobTypesScreen* s = open();
    ASSERT_NE(s, nullptr);
    pickType(s, QStringLiteral("Press"));
    JobTypeSheet* sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    ASSERT_EQ(sh->tiles().size(), 3);
    auto* list = sh->card()->findChild<QScrollArea*>();
    ASSERT_NE(list, nullptr);
    // Maps each tile into the coordinates of the list's viewport and asks for its whole rectangle
    // to lie inside. Nothing is scrolled, so a tile cut off at the bottom fails.
    const auto whole = [&] {
        for (app::WorkTypeTile* t : sh->tiles()) {
            const QRect at(t->mapTo(list->viewport(), QPoint()), t->size());
            if (!t->isVisible() || !list->viewport()->rect().contains(at)) return false;
        }
        return true;
    };
    // Polled, because the layout may still settle after the tiles have been made.
    EXPECT_TRUE(testsupport::waitUntil(whole)) << "the card is " << sh->card()->height() << " px tall";
}

TEST_F(JobType, EveryFailureOfTheListShowsOneTextWithRetry) {
    // The 500 answer carries a good list, so the status alone must make it fail. "Success" with a
    // capital is a failure too, although its empty list would otherwise read "No job types found".
    const struct Case {
        const char* name;
        Answer answer;
    } cases[] = {
        {"status 500", Answer::json(dcTypes(), 500)},
        {"not json", Answer::json("<html>")},
        {"refused", Answer::json(R"({"status":"error","message":"No types for you"})")},
        {"success in capitals", Answer::json(R"({"status":"Success","data":[]})")},
        {"timeout", Answer::silent()},
        {"closed", Answer::closed()},
    };
    ReportJobTypesScreen* s = open();
    ASSERT_NE(s, nullptr);
    pickType(s, QStringLiteral("Dry Clean"));
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kDc, c.answer);
        // A short limit only for the answer that never comes.
        app::ReportState::setLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        JobTypeSheet* sh = openJobSheet(s);
        ASSERT_NE(sh, nullptr);
        // Compared with the count after the previous case, and only for growth, so a request sent
        // more than once in one opening does no harm.
        EXPECT_GT(server.count(kDc), asked);  // a failure is never kept: each opening asks again
        asked = server.count(kDc);
        EXPECT_EQ(sh->cardText(), kFallback);
        EXPECT_TRUE(sh->tiles().isEmpty());
        ASSERT_NE(sh->retryButton(), nullptr);
        dismiss(sh);
    }
    // Retry after a failure shows the list in place.
    server.on(kDc, Answer::closed());
    JobTypeSheet* sh = openJobSheet(s);
    ASSERT_NE(sh, nullptr);
    // The answer changes while the failed sheet stands open, so only Retry can bring the list into
    // it.
    server.on(kDc, Answer::json(dcTypes()));
    testsupport::mouseClick(sh->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sh->tiles().size() == 2; }));
    EXPECT_EQ(s->state()->rows().size(), 0u);
    EXPECT_FALSE(s->state()->hasError());  // the list's failures never reach the report
}

TEST_F(JobType, FilesDescribeTheFetchThatLoadedTheRows) {
    server.on(kDc, Answer::json(dcTypes()));
    // Three lines with gaps: a fractional quantity with a null rate, a quantity that is no number
    // beside a name that looks like a formula, and a null bill date. The loop below fills up to 60
    // lines, enough to carry the PDF past one page.
    QList<QByteArray> lines{line(1, {{"qty", "2.5"}, {"rate", QJsonValue::Null}}),
                            line(2, {{"qty", "abc"}, {"c_name", "=1+1"}}),
                            line(3, {{"bill_date", QJsonValue::Null}})};
    for (int i = 4; i <= 60; ++i) lines << line(i);
    server.on(kPath, Answer::json(answer(lines)));
    ReportJobTypesScreen* s = open();
    ASSERT_NE(s, nullptr);
    pickType(s, QStringLiteral("Dry Clean"));
    pickJob(s, QStringLiteral("Steam Press"));
    show(s);
    ASSERT_EQ(s->table()->rowCount(), 60);
    EXPECT_EQ(s->table()->text(0, 7), QStringLiteral("2.5"));
    // A null rate is shown as zero, while a null date in the line after next is shown as "N/A".
    EXPECT_EQ(s->table()->text(0, 8), QStringLiteral("₹0.00"));
    EXPECT_EQ(s->table()->text(2, 1), QStringLiteral("N/A"));
    // 58 lines of 2, one of 2.5, one of no number.
    EXPECT_EQ(s->footerValue("JobTypeQty")->text(), QStringLiteral("Total Qty: 118.5"));
    EXPECT_EQ(s->footerValue("JobTypeAmount")->text(), QStringLiteral("Total Amt: ₹1,500.00"));

    // Another bill type clears the job type; the files still name the fetch.
    pickType(s, QStringLiteral("Press"));
    // By now the screen stands on Press with no job type, so a name taken from the current choices
    // would differ from the one expected here.
    const app::Notice pdfNotice = save(s->pdfButton(), s);
    const QString pdfPath = folder("PDF_Files") + "/Dry_Clean_Steam_Press_JobType_Wise_Report.pdf";
    EXPECT_EQ(pdfNotice.message, QStringLiteral("PDF saved:\n") + pdfPath);
    const testsupport::PdfRead pdf = testsupport::readPdf(pdfPath);
    // Has to stop the test on failure, because the pages are indexed below.
    ASSERT_GE(pdf.pageCount, 2);
    EXPECT_TRUE(pdf.pages[0].contains("Dry Clean Steam Press JobType Wise Report"));
    EXPECT_FALSE(pdf.all().contains("Date: "));  // no period line
    // Split into words, so the headings must stand as whole words and not as parts of longer ones.
    const QStringList head = pdf.pages[0].simplified().split(' ');
    EXPECT_TRUE(head.contains("Qty") && head.contains("Amt"));
    EXPECT_TRUE(pdf.all().contains("12.5"));    // the rate as received
    const QString last = pdf.pages.last().simplified();
    EXPECT_TRUE(last.contains("Total Quantity: 118.5")) << last.toStdString();  // as the footer says it
    // The PDF writes "Rs." and no thousands separator, where the footer has ₹1,500.00 for the same
    // sum.
    EXPECT_TRUE(last.contains("Total Amount: Rs.1500.00")) << last.toStdString();

    const app::Notice excelNotice = save(s->excelButton(), s);
    const QString xlsxPath = folder("Excel_Files") + "/Dry_Clean_Steam_Press_JobType_Wise_Report.xlsx";
    EXPECT_EQ(excelNotice.message, QStringLiteral("Excel saved:\n") + xlsxPath);
    const QJsonArray sheet = testsupport::readWorkbook(xlsxPath);
    // One header row and 60 lines; the workbook has no row for the totals.
    ASSERT_EQ(sheet.size(), 61);
    QStringList headers;
    for (const auto& c : sheet[0].toArray()) headers << c.toArray()[0].toString();
    EXPECT_EQ(headers, (QStringList{"S.No", "Bill Date", "Delivery Date", "Bill No", "Client Name", "Particular", "Type",
                                    "Quantity", "Rate", "Amount"}));
    // A cell is read as a pair, its value and then its type, "n" for a number and "s" for text.
    // Row 0 holds the headers, so row r is the bill line numbered r.
    auto cell = [&](int r, int c) { return sheet[r].toArray()[c].toArray(); };
    EXPECT_EQ(cell(1, 0)[1].toString(), QStringLiteral("n"));
    EXPECT_EQ(cell(1, 7)[0].toDouble(), 2.5);
    // "abc" is written as the number 0, in step with the footer, where that line adds nothing to
    // the quantity.
    EXPECT_EQ(cell(2, 7)[0].toDouble(), 0.0);
    EXPECT_EQ(cell(2, 4)[0].toString(), QStringLiteral("=1+1"));
    // The type shows that the name was stored as text; as a formula it would be calculated when
    // the workbook is opened.
    EXPECT_EQ(cell(2, 4)[1].toString(), QStringLiteral("s"));
    EXPECT_EQ(cell(1, 8)[0].toDouble(), 0.0);
}

TEST_F(JobType, BothSheetsByKeysAlone) {
    server.on(kDc, Answer::json(dcTypes()));
    ReportJobTypesScreen* s = open();
    ASSERT_NE(s, nullptr);
    app::AnimatedGradientButton* type = typeButton(s);
    testsupport::inLoop([type] { type->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(type, Qt::Key_Return);
    app::SelectorSheet* types = openSheet();
    ASSERT_NE(types, nullptr);
    ASSERT_NE(types->focusWidget(), nullptr);
    // The tiles follow the order Washing, Dry Clean, Press, Other, and with nothing chosen one Tab
    // is enough to reach the second.
    testsupport::keyClick(types->focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(types->focusWidget()->objectName(), QStringLiteral("Dry Clean"));
    // The sheet may be deleted once it closes, so the wait below accepts either a null pointer or
    // a hidden sheet.
    QPointer<app::SelectorSheet> closing = types;
    testsupport::keyClick(types->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return type->text() == QStringLiteral("Dry Clean"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !closing || !closing->isVisible(); }));
    // The steps that follow go by keyboard focus, so the window has to be the active one again
    // after the first sheet.
    ASSERT_TRUE(testsupport::showActive(frame.get()));

    app::AnimatedGradientButton* job = jobButton(s);
    testsupport::inLoop([job] { job->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(job, Qt::Key_Return);
    JobTypeSheet* sh = sheet();
    ASSERT_NE(sh, nullptr);
    ASSERT_FALSE(sh->tiles().isEmpty());
    // The first tile takes the focus once it is shown.
    ASSERT_TRUE(testsupport::waitUntil([&] { return frame->focusWidget() == sh->tiles().first(); }));
    // Keys a tile ignores go on to the widgets around it, which the sheet's filter also sees.
    testsupport::keyClick(frame->focusWidget(), Qt::Key_A);
    testsupport::keyClick(frame->focusWidget(), Qt::Key_PageDown);
    // Neither the letter nor Page Down may move the focus or close the sheet.
    ASSERT_EQ(frame->focusWidget(), sh->tiles().first());
    // Where the focus lands after Shift+Tab is left open; the sheet just has to stay. The next
    // line therefore puts it back on the first tile before Down is tried.
    testsupport::keyClick(frame->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(sheetOpen());
    testsupport::inLoop([sh] { sh->tiles().first()->setFocus(Qt::TabFocusReason); });
    testsupport::keyClick(frame->focusWidget(), Qt::Key_Down);
    ASSERT_EQ(frame->focusWidget(), sh->tiles()[1]);
    testsupport::keyClick(frame->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return job->text() == QStringLiteral("Steam Press"); }));
    // Can be checked without a wait, because sheetOpen() leaves out a sheet that is closed but not
    // yet hidden.
    EXPECT_FALSE(sheetOpen());
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
