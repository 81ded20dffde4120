// Revenue, Net Profit, Pend Paids, Expenses and the three advance reports on
// the report frame, against a scripted server: each report's request, success
// test, empty and refusal texts as one table, their own summaries and
// footers, both files read back with poppler and openpyxl, and the keyboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "reports/report_advance_amt.h"
#include "reports/report_advance_remains.h"
#include "reports/report_advance_spend.h"
#include "reports/report_expenses.h"
#include "reports/report_kit.h"
#include "reports/report_net_profit.h"
#include "reports/report_pend_paid.h"
#include "reports/report_revenue.h"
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

namespace TEST_FILE_SCOPE {

using app::NoticeKind;
using app::ReportFrame;
using app::ReportState;
using testsupport::Answer;
using testsupport::FakePlugins;
using testsupport::ScriptedServer;
using namespace std::chrono_literals;
using Fields = QList<QPair<QString, QString>>;

namespace {

const QString kNotResponding = QStringLiteral("Server is not responding right now. Please try again later.");

// The hub of a branch code that file names must clean ("BR/01").
class MoneyReportsMore : public testsupport::ReportTabTest {
public:  // the helpers are used from the cases' own fillers too
    // The slash matters twice: requests must carry BR/01 as it is, while the name of a saved file
    // must turn it into BR_01.
    MoneyReportsMore() { branchCode = QStringLiteral("BR/01"); }
    using ReportTabTest::focusOn;
    using ReportTabTest::open;
    using ReportTabTest::openSheet;
    using ReportTabTest::type;
    using ReportTabTest::colourOf;
};

// Each report's row of differences: its tab, path, rows key, the status that
// passes, what a success without rows and a refusal without a message say,
// and whether a status other than 200 adds a notice.
struct ReportRow {
    // The tab's text is also the key by which the later tables find their row here.
    const char* tab;
    QString path;
    // The reply's key for the list of rows. Its spelling counts: Expenses begins with a capital,
    // advance does not. Net Profit has no such list, as its figures stand in the reply itself.
    const char* rowsKey;
    const char* passes;      // a status that is a success ("SUCCESS" only where case does not count)
    const char* fails;       // a status that is a refusal
    QString emptyNotice;     // "" for none
    QString refusalMissing;  // the text of a refusal without a message
    bool serverErrorNotice;
};

// Built at the first call, so it does not depend on the order in which the globals of different
// files are set up. The two status entries are pieces of JSON that are pasted into a reply as they
// stand, quotes included; this is how Revenue can be refused with the number 1. The reports differ
// in strictness: Advance Spend takes SUCCESS, while Advance refuses it.
const QList<ReportRow>& reports() {
    static const QList<ReportRow> r{
        {"Advance Spend", app::AdvanceSpendReportScreen::kPath, "spends", R"("SUCCESS")", R"("fail")",
         "No advance spend found for selected filters.", "No data", false},
        {"Advance", app::ReportAdvanceAmtScreen::kPath, "advance", R"("success")", R"("SUCCESS")", "No records found.",
         "No records found.", true},
        {"Advance Remains", app::ReportAdvanceRemainsScreen::kPath, "advance_remains", R"("success")", R"("Success")",
         "No records found.", "No records found.", true},
        {"Expenses", app::ReportDailyExpenseScreen::kPath, "Expenses", R"("success")", R"("SUCCESS")", "No records found.",
         "Unknown error occurred", true},
        {"Pend Paids", app::ReportPendPaidScreen::kPath, "pendings", R"("success")", R"("Success")", "No records found.",
         "Unknown error occurred", true},
        {"Revenue", app::RevenueReportScreen::kPath, "rows", R"("Success")", R"(1)", "No data found.", "No records found",
         false},
        {"Net Profit", app::ReportNetProfitScreen::kPath, "figures", R"("TRUE")", R"("success")", "",
         "Unable to load report.", true},
    };
    return r;
}

TEST_F(MoneyReportsMore, EachReportsSuccessTestEmptyTextAndRefusalFallback) {
    for (const ReportRow& r : reports()) {
        SCOPED_TRACE(r.tab);
        // The error is the text the report's state keeps, the notice is the message that pops up.
        // They can differ: a success without rows leaves no error but may warn, and a 502 sets the
        // same error for every report while only some add a notice.
        struct Outcome {
            const char* name;
            Answer answer;
            QString error, notice;
            NoticeKind kind;
        } const outcomes[] = {
            {"success without rows", Answer::json(QByteArray(R"({"status":)") + r.passes + "}"), "", r.emptyNotice,
             NoticeKind::warning},
            {"refusal without message", Answer::json(QByteArray(R"({"status":)") + r.fails + "}"), r.refusalMissing,
             r.refusalMissing, NoticeKind::warning},
            {"status 502", Answer::json("{}", 502), kNotResponding,
             r.serverErrorNotice ? QStringLiteral("Server error. Please try again.") : QString(), NoticeKind::failure},
        };
        for (const Outcome& o : outcomes) {
            SCOPED_TRACE(o.name);
            server.on(r.path, o.answer);
            ReportFrame* f = open(QString::fromLatin1(r.tab));
            ASSERT_NE(f, nullptr);
            // Pend Paids sends nothing until a mode is chosen, so without this step the scripted
            // answer would never be fetched.
            if (QLatin1String(r.tab) == QLatin1String("Pend Paids")) f->state()->setChoice("MOP", "Cash");
            show(f);
            EXPECT_EQ(f->state()->errorMessage(), o.error);
            // Net profit's figures are its one row: a success always has them.
            const bool figures = QLatin1String(r.tab) == QLatin1String("Net Profit") && o.error.isEmpty();
            EXPECT_EQ(f->state()->rows().size(), figures ? 1u : 0u);
            // Saving is possible only when there is something to save, which here is true for a
            // successful Net Profit alone.
            EXPECT_EQ(f->pdfButton()->hasAction(), figures);
            // Lets a late or second notice arrive before the list is read, so that none and one
            // are exact.
            testsupport::pump(20);
            const QList<app::Notice> shown = notices();
            if (o.notice.isEmpty()) {
                EXPECT_TRUE(shown.isEmpty()) << shown.value(0).message.toStdString();
            } else {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_EQ(shown[0].message, o.notice);
                EXPECT_EQ(shown[0].kind, o.kind);
            }
            // The frame goes first and the app state after it, so that no live screen sees its
            // state reset. The next round opens a new hub without old notices or choices.
            frame.reset();
            testsupport::resetAppState();
        }
    }
}

TEST_F(MoneyReportsMore, EachReportSendsItsFieldsInOrder) {
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    // The dates nobody touched are both today, and the branch code comes first, with its slash.
    const Fields dated{{"branch_code", "BR/01"}, {"fromDate", today}, {"toDate", today}};
    struct Case {
        const char* tab;
        // May be null for a report that is sent with its defaults. The fixture is passed in
        // because these functions capture nothing, and that is why its helpers are made public
        // above.
        std::function<void(MoneyReportsMore&, ReportFrame*)> fill;
        Fields expected;
    } const cases[] = {
        {"Advance Spend",
         [](MoneyReportsMore& t, ReportFrame* f) {
             // The label and the sent value differ: Dry Clean goes out as Dryclean.
             f->state()->setChoice("serviceType", "Dry Clean");
             // The text fields are behind this toggle, so it has to be opened before anything is
             // typed into them.
             testsupport::mouseClick(f->moreFiltersToggle(), Qt::LeftButton);
             // The three texts show three rules: blanks are cut off while leading zeros stay, a
             // text that is no number is sent as typed, and a field with only blanks is left out
             // of the request.
             t.type(f->textField("billNo"), " 0007 ");
             t.type(f->textField("minAmt"), "ten");
             t.type(f->textField("bookingNo"), "   ");
         },
         dated + Fields{{"serviceType", "Dryclean"}, {"billNo", "0007"}, {"minAmt", "ten"}}},
        {"Advance Remains",
         [](MoneyReportsMore& t, ReportFrame* f) {
             // This report sends no dates. The code comes before the name in the request although
             // the name is typed first, so the order is the form's and not that of the typing.
             f->state()->setChoice("sort", "Amount (High-Low)");
             t.type(f->textField("clientName"), "Meera");
             t.type(f->textField("clientCode"), " 1021 ");
         },
         Fields{{"branch_code", "BR/01"}, {"sort", "amt_desc"}, {"clientCode", "1021"}, {"clientName", "Meera"}}},
        {"Pend Paids", [](MoneyReportsMore&, ReportFrame* f) { f->state()->setChoice("MOP", "From Advance"); },
         dated + Fields{{"MOP", "From Advance"}}},
        {"Advance", nullptr, dated},
        {"Expenses", nullptr, dated},
        {"Revenue", nullptr, dated},
        {"Net Profit", nullptr, dated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        // Looks up the report's path by its tab. A name that is in only one of the two tables
        // leaves the pointer null and stops the test with that tab in the trace.
        const ReportRow* row = nullptr;
        for (const ReportRow& r : reports())
            if (QLatin1String(r.tab) == QLatin1String(c.tab)) row = &r;
        ASSERT_NE(row, nullptr);
        // A refusal is enough here, as only the request is looked at.
        server.on(row->path, Answer::json(R"({"status":"error","message":"none"})"));
        ReportFrame* f = open(QString::fromLatin1(c.tab));
        ASSERT_NE(f, nullptr);
        if (c.fill) c.fill(*this, f);
        show(f);
        ASSERT_EQ(server.count(row->path), 1);
        // Names, values and order are compared in one go, and a field too many fails as well.
        EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(row->path).first().body), c.expected);
        frame.reset();
        testsupport::resetAppState();
        // The requests are forgotten, so the count of one holds for each report on its own.
        server.clear();
    }
}

TEST_F(MoneyReportsMore, BadInputIsRefusedBeforeSending) {
    // Pend Paids without a mode, even with To before From: the mode is asked for first.
    ReportFrame* f = open("Pend Paids");
    ASSERT_NE(f, nullptr);
    // The field shows a prompt until a mode is chosen, so there is no default that could be sent
    // unnoticed.
    EXPECT_EQ(f->choiceField("MOP")->findChild<QLabel*>("value")->text(), QStringLiteral("Select MOP Type"));
    // Moves From two days ahead while To stays today, so the dates are wrong from the first
    // attempt on.
    f->state()->setFromDate(QDateTime(QDate::currentDate().addDays(2), QTime(0, 0)));
    // Two things are wrong at this point, the mode and the dates, but only the mode is reported.
    show(f);
    f->state()->setChoice("MOP", "Cash");
    // With the mode set, the same dates are now what stops the request.
    show(f);
    testsupport::pump(20);
    ASSERT_EQ(notices().size(), 2);
    EXPECT_EQ(notices()[0].message, QStringLiteral("Please select MOP"));
    EXPECT_EQ(notices()[1].message, QStringLiteral("To Date cannot be before From Date"));
    EXPECT_EQ(server.count(app::ReportPendPaidScreen::kPath), 0);
    frame.reset();
    testsupport::resetAppState();
    // Advance Remains is not in the list because it has no dates to compare.
    for (const char* tab : {"Revenue", "Net Profit", "Expenses", "Advance", "Advance Spend"}) {
        SCOPED_TRACE(tab);
        ReportFrame* g = open(tab);
        ASSERT_NE(g, nullptr);
        // The smallest wrong step in days: To is yesterday, late in the evening, and From is still
        // today.
        g->state()->setToDate(QDateTime(QDate::currentDate().addDays(-1), QTime(23, 0)));
        show(g);
        testsupport::pump(20);
        ASSERT_EQ(notices().size(), 1);
        EXPECT_EQ(notices()[0].message, QStringLiteral("To Date cannot be before From Date"));
        // Looks at every path and not just the report's own, so no request of any kind may have
        // left.
        EXPECT_TRUE(server.requests().isEmpty());
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(MoneyReportsMore, NetProfitSummaryFallsBackOnlyForMissingFigures) {
    const QString path = app::ReportNetProfitScreen::kPath;
    struct Case {
        const char* name;
        QByteArray answer;
        // The first three are the summary's texts; the last is the profit cell in the table. They
        // part when the server sends no profit: the summary works one out, while the cell shows
        // ₹0.00.
        QString revenue, expense, profit, tableProfit;
        bool up;
    } const cases[] = {
        {"zero profit is the server's", R"({"status":true,"bill_paid":"100","advance_amount":50,"pending_paid":"0",)"
                                        R"("no_bill_paid":"0","total_expenses":"150.00","net_profit":0,"total_revenue":"150"})",
         "₹150.00", "₹150.00", "₹0.00", "₹0.00", true},
        {"missing profit and revenue are worked out",
         R"({"status":"true","bill_paid":"1,000.50","advance_amount":"200","pending_paid":"abc","no_bill_paid":"49.50",)"
         R"("total_expenses":"1500"})",
         "₹1,250.00", "₹1,500.00", "-₹250.00", "₹0.00", false},
        {"income stands in for a null revenue",
         R"({"status":true,"total_income":"900","total_revenue":null,"total_expenses":"100","net_profit":"-5"})",
         "₹900.00", "₹100.00", "-₹5.00", "-₹5.00", false},
    };
    // In the second case the summary adds 1,000.50, 200, 0 for the unreadable pending amount and
    // 49.50, which makes 1,250.00; less 1,500.00 of expenses that is -250.00. In the third the
    // server's own -5 stands, although 900 less 100 would give 800.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(path, Answer::json(c.answer));
        ReportFrame* f = open("Net Profit");
        ASSERT_NE(f, nullptr);
        EXPECT_FALSE(f->footer()->isVisible());  // no summary without data
        show(f);
        ASSERT_EQ(f->table()->rowCount(), 1);
        EXPECT_EQ(f->footerValue("NetProfitRevenue")->text(), c.revenue);
        EXPECT_EQ(f->footerValue("NetProfitExpense")->text(), c.expense);
        EXPECT_EQ(f->footerValue("NetProfitValue")->text(), c.profit);
        // Column 8 is the net profit, the last of the nine.
        EXPECT_EQ(f->table()->text(0, 8), c.tableProfit);
        // The arrow points up for a profit of exactly zero too, as the first case shows.
        EXPECT_EQ(f->footerValue("NetProfitLabel")->text().startsWith(QStringLiteral("↗")), c.up);
        // The profit in light green from 0 up, else red; the three figures side by side.
        QLabel* value = f->footerValue("NetProfitValue");
        // Colours from a style sheet reach the palette only when the widget is polished, so that
        // is forced before the palette is read.
        value->ensurePolished();
        EXPECT_EQ(value->palette().color(QPalette::WindowText), c.up ? QColor(0xFFB9F6CA) : QColor(0xFFFF5252));
        // The labels' own positions are relative to their parents, which may differ. Mapped to the
        // frame, equal heights mean that they stand in one line.
        const auto top = [f](const char* name) { return f->footerValue(name)->mapTo(f, QPoint(0, 0)).y(); };
        EXPECT_EQ(top("NetProfitRevenue"), top("NetProfitExpense"));
        EXPECT_EQ(top("NetProfitRevenue"), top("NetProfitValue"));
        EXPECT_EQ(f->table()->text(0, 0), QStringLiteral("1"));
        // The reply holds no date, so the row takes it from the chosen period.
        EXPECT_EQ(f->table()->text(0, 1), QDate::currentDate().toString("dd-MM-yyyy"));
        frame.reset();
        testsupport::resetAppState();
    }
}

TEST_F(MoneyReportsMore, RevenueFooterComesFromTheServersTotalsAndABadAnswerEmptiesBoth) {
    const QString path = app::RevenueReportScreen::kPath;
    // Three rows with three kinds of date, amounts as numbers and as texts, and a bill total that
    // differs from the rows on purpose: the rows add up to 1500, the totals say 9999.
    server.on(path, Answer::json(R"({"status":"success","rows":[{"date":"2024-05-10","bill_amount":"1500",)"
                                 R"("bill_paid_amt":"1,200.00","booking_amount":0,"booking_paid_amt":"0",)"
                                 R"("advance_amount":"250.5","pend_paid_amt":"x"},{"date":"10/05/2024"},{"date":""}],)"
                                 R"("totals":{"bill_amount":"9999","bill_paid_amt":"1200","booking_amount":"0",)"
                                 R"("booking_paid_amt":"0","advance_amount":"250.50","pend_paid_amt":"10"}})"));
    ReportFrame* f = open("Revenue");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->footer()->isVisible());
    show(f);
    ASSERT_EQ(f->table()->rowCount(), 3);
    // A date in year-month-day form is turned round, one in another form is shown as received, and
    // an empty one becomes N/A.
    EXPECT_EQ(f->table()->text(0, 1), QStringLiteral("10-05-2024"));
    EXPECT_EQ(f->table()->text(1, 1), QStringLiteral("10/05/2024"));
    EXPECT_EQ(f->table()->text(2, 1), QStringLiteral("N/A"));
    // The comma in the received amount does not stop it from being read as a number.
    EXPECT_EQ(f->table()->text(0, 3), QStringLiteral("₹1,200.00"));
    // The pending amount was the text x, which counts as zero.
    EXPECT_EQ(f->table()->text(0, 7), QStringLiteral("₹0.00"));
    ASSERT_TRUE(f->footer()->isVisible());
    // The server's totals, not the rows' sums.
    EXPECT_EQ(f->footerValue("RevenueBill")->text(), QStringLiteral("Bill: ₹9,999.00   |   Bill Paid: ₹1,200.00"));
    EXPECT_EQ(f->footerValue("RevenueAdvance")->text(), QStringLiteral("Advance: ₹250.50   |   Pending Paid: ₹10.00"));

    // Totals that are no object: neither rows nor totals stay, and nothing can be saved.
    server.on(path, Answer::json(R"({"status":"success","rows":[{"date":"2024-05-10"}],"totals":[1]})"));
    // Runs on the same frame as the good answer before, so its three rows and the footer have to
    // be taken away, not just never appear.
    show(f);
    EXPECT_TRUE(f->state()->rows().empty());
    EXPECT_EQ(f->state()->errorMessage(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_FALSE(f->pdfButton()->hasAction());
    EXPECT_FALSE(f->footer()->isVisible());
    // A refusal is shown as received.
    server.on(path, Answer::json(R"({"status":"error","message":"See https://help.example/revenue.php"})"));
    show(f);
    // The web address inside the message must come through without being hidden or shortened.
    EXPECT_EQ(f->state()->errorMessage(), QStringLiteral("See https://help.example/revenue.php"));
}

TEST_F(MoneyReportsMore, AdvanceRemainsSendsEachSortCodeAndKeepsTheReplysOrder) {
    const QString path = app::ReportAdvanceRemainsScreen::kPath;
    // The rows are in no order that a name sort would give, and the last amount cannot be read, so
    // both a sort on the screen and a wrong sum would show.
    server.on(path, Answer::json(R"({"status":"success","advance_remains":[)"
                                 R"({"c_code":"7","c_name":"Zoya","adv_amt":"1000","date":"2024-05-10","time":"9:5:00"},)"
                                 R"({"c_code":"3","c_name":"Arjun","adv_amt":"999.99","time":"14:30"},)"
                                 R"({"c_code":"5","c_name":"Meera","adv_amt":"abc"}]})"));
    ReportFrame* f = open("Advance Remains");
    ASSERT_NE(f, nullptr);
    // Unlike the summaries of Revenue and Net Profit, this footer has its texts before the first
    // fetch.
    EXPECT_EQ(f->footerValue("AdvanceRemainsCount")->text(), QStringLiteral("Total Clients: 0"));
    const QStringList labels{"Name (A-Z)", "Name (Z-A)", "Amount (High-Low)", "Amount (Low-High)", "Updated (Newest)",
                             "Updated (Oldest)"};
    // Matches the labels above place by place; an entry added to one list needs its partner in the
    // other.
    const QStringList codes{"name_asc", "name_desc", "amt_desc", "amt_asc", "date_desc", "date_asc"};
    for (int i = 0; i < labels.size(); ++i) {
        f->state()->setChoice("sort", labels[i]);
        // The first label is the default and counts as no filter, so the pill appears from the
        // second one on.
        EXPECT_EQ(f->activePill()->isVisible(), i > 0);
        show(f);
        // Reads the newest request, whose second field is the sort, right after the branch code.
        // value() gives an empty pair if it is absent, so a missing field fails the comparison
        // instead of crashing.
        EXPECT_EQ(ScriptedServer::formFields(server.requestsTo(path).last().body).value(1).second, codes[i]);
    }
    // The last sort sent was by oldest update, yet the rows stand as the reply had them: ordering
    // is the server's work.
    EXPECT_EQ(f->table()->text(0, 3) + "," + f->table()->text(1, 3) + "," + f->table()->text(2, 3),
              QStringLiteral("Zoya,Arjun,Meera"));
    // Hour and minute are filled up to two digits and the seconds dropped, so 9:5:00 becomes
    // 09:05.
    EXPECT_EQ(f->table()->text(0, 1), QStringLiteral("10-05-2024 09:05"));
    // A row with a time but no date shows the time alone; with neither it shows N/A.
    EXPECT_EQ(f->table()->text(1, 1), QStringLiteral("14:30"));
    EXPECT_EQ(f->table()->text(2, 1), QStringLiteral("N/A"));
    // The reply has no mobile number for this row.
    EXPECT_EQ(f->table()->text(2, 4), QStringLiteral("N/A"));
    // 1000 and 999.99 are added, and the unreadable amount counts as zero.
    EXPECT_EQ(f->footerValue("AdvanceRemainsTotal")->text(), QStringLiteral("Total Remaining: ₹1,999.99"));
    // Reset brings the sort and the texts back; the rows stay.
    testsupport::mouseClick(f->resetButton(), Qt::LeftButton);
    EXPECT_EQ(f->state()->choice("sort"), QStringLiteral("Name (A-Z)"));
    EXPECT_FALSE(f->activePill()->isVisible());
    EXPECT_EQ(f->table()->rowCount(), 3);
    // A list of another shape is no rows.
    server.on(path, Answer::json(R"({"status":"success","advance_remains":{"a":1}})"));
    // An object where the list should be is treated as an empty list: no error text, and the rows
    // from before are gone.
    show(f);
    EXPECT_EQ(f->state()->errorMessage(), QString());
    EXPECT_EQ(f->table()->rowCount(), 0);
}

// The files of each report, read back: name, title, date line and totals.
TEST_F(MoneyReportsMore, EveryFileIsReadBackWithItsNameTitleDateLineAndTotals) {
    // The form used in titles and cells; the one below, without dashes, is used in Revenue's file
    // names.
    const QString today = QDate::currentDate().toString("dd-MM-yyyy");
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    const QString period = "Date: " + today + " to " + today;
    struct Case {
        const char* tab;
        QByteArray answer;
        // Makes the choices that must be there before the fetch, as they decide the file's name
        // and title. Null where the report needs none.
        std::function<void(ReportFrame*)> prepare;
        // An empty date line or totals text means that the check is left out for that report, not
        // that the PDF must lack it.
        QString pdfName, xlsxName, title, dateLine, pdfTotals;
        QStringList headers;
        // Counts the heading row as well. Advance has two entries and so three rows; Revenue has
        // only one entry but also three, because it alone ends with a row of totals.
        int sheetRows;
    } const cases[] = {
        {"Advance Spend",
         R"({"status":"success","spends":[{"date":"2024-05-10","time":"9:5:00","c_name":"Meera","service_type":"others",)"
         R"("adv_spend_amt":"1500"},{"adv_spend_amt":"x"}]})",
         [](ReportFrame* f) { f->state()->setChoice("serviceType", "Dry Clean"); }, "Dry_Clean_Advance_Spend_Report.pdf",
         "Dry_Clean_Advance_Spend_Report.xlsx", "Dry Clean Advance Spend Report", period, "Total Spend: Rs.1500.00",
         {"S.No", "Spend DateTime", "Client Name", "Mobile", "User ID", "User Name", "Service Type", "Spend Amt",
          "Booking No", "Bill No"},
         3},
        {"Advance",
         R"({"status":"success","advance":[{"date":"2024-05-10 14:05:00","time":"14:05:00","c_name":"Farah","adv_amt":"1000",)"
         R"("mode_of_payment":"Cash"},{"c_name":"Farah","adv_amt":"250.5"}]})",
         nullptr, "Advance_Amount_Report.pdf", "Advance_Amount_Report.xlsx", "Advance Amount Report", period,
         "Total Advance: Rs.1250.50", {"Date", "Time", "Client Name", "Mobile No", "Advance Amount", "MOP"}, 3},
        {"Advance Remains", R"({"status":"success","advance_remains":[{"c_code":"3","c_name":"Arjun","adv_amt":"2500"}]})",
         nullptr, "Advance_Remaining_Report.pdf", "Advance_Remaining_Report.xlsx", "Advance Remaining Report", "",
         "Total Remaining: Rs.2500.00", {"Updated", "Client Code", "Client Name", "Mobile", "Remaining Amt"}, 2},
        {"Expenses",
         R"({"status":"success","Expenses":[{"date":"2024-05-10","time":"10:00","user_name":"Ravi","exp_name":"Detergent",)"
         R"("exp_amt":"1,250.50"},{"exp_amt":"123456.5"}]})",
         nullptr, "Expense_Report.pdf", "Expense_Report.xlsx", "Expenses Report", "From: " + today + "    To: " + today,
         "Total Expense Amt: 124,707.00",
         {"Date", "Time", "User Name", "Expense Name", "Expense Description", "Expense Amt"}, 3},
        {"Pend Paids",
         R"({"status":"success","pendings":[{"date":"2024-05-10","c_name":"Arjun","paid_amt":"1500","mode_of_payment":"Cash"}]})",
         [](ReportFrame* f) { f->state()->setChoice("MOP", "From Advance"); }, "From_Advance_Client_Pending_Paid_Report.pdf",
         "From_Advance_Client_Pending_Paid_Report.xlsx", "From Advance Client Pending Paid Report", "",
         "Total Paid Amt: 1500.00", {"Paid Date", "Paid Time", "Client Name", "Mobile No", "Paid Amt", "Mode of Payment"}, 2},
        {"Revenue",
         R"({"status":"success","rows":[{"date":"2024-05-10","bill_amount":"100"}],"totals":{"bill_amount":"100",)"
         R"("bill_paid_amt":"80","advance_amount":"20.5"}})",
         nullptr, "Revenue_BR_01_" + day + "-" + day + "_Report.pdf", "Revenue_BR_01_" + day + "-" + day + "_Report.xlsx",
         "Revenue Report", period,
         "Totals | Bill: 100.00 | Bill Paid: 80.00 | Booking: 0.00 | Booking Paid: 0.00 | Advance: 20.50 | Pend Paid: 0.00",
         {"S. No", "Date", "Bill Amount", "Bill Paid Amt", "Booking Amount", "Booking Paid Amt", "Advance Amount",
          "Pend Paid Amt"},
         3},
        {"Net Profit",
         R"({"status":true,"bill_paid":"100.5","advance_amount":"abc","pending_paid":0,"no_bill_paid":"0",)"
         R"("total_expenses":"20","net_profit":"80.5"})",
         nullptr, "Net_Profit_Report.pdf", "Net_Profit_Report.xlsx", "Net Profit Report", "", "",
         {"S.No", "From Date", "To Date", "Bill Paid", "Advance Amount", "Pending Paid", "No-Bill Paid", "Total Expenses",
          "Net Profit"},
         2},
    };
    // The expected totals follow from the replies: Advance adds 1000 and 250.5 to 1250.50, and
    // Expenses adds 1,250.50 and 123456.5 to 124,707.00. An amount that cannot be read adds
    // nothing, so Advance Spend stays at 1500.00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        const ReportRow* row = nullptr;
        for (const ReportRow& r : reports())
            if (QLatin1String(r.tab) == QLatin1String(c.tab)) row = &r;
        ASSERT_NE(row, nullptr);
        server.on(row->path, Answer::json(c.answer));
        ReportFrame* f = open(QString::fromLatin1(c.tab));
        ASSERT_NE(f, nullptr);
        // Has to come before the fetch, since Pend Paids refuses to send without a mode.
        if (c.prepare) c.prepare(f);
        show(f);
        ASSERT_FALSE(f->state()->rows().empty());
        // Selections changed after the fetch do not relabel its rows.
        f->state()->setFromDate(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        // The file must still be named and titled after Dry Clean, the choice that was fetched;
        // for Pend Paids below it must stay From Advance.
        if (QLatin1String(c.tab) == QLatin1String("Advance Spend")) f->state()->setChoice("serviceType", "Press");
        if (QLatin1String(c.tab) == QLatin1String("Pend Paids")) f->state()->setChoice("MOP", "Online");

        // Saves through the report's own button and gives back the notice that ended the save; its
        // text is printed if the save failed.
        const app::Notice pdfNotice = save(f->pdfButton(), f);
        EXPECT_EQ(pdfNotice.kind, NoticeKind::success) << pdfNotice.message.toStdString();
        const QString pdfPath = folder("PDF_Files") + "/" + c.pdfName;
        // Stops here if the name is wrong, as there would be nothing to read below.
        ASSERT_TRUE(QFileInfo::exists(pdfPath)) << pdfPath.toStdString();
        // poppler reads a large bold "fi" as its ligature
        const QString text = testsupport::readPdf(pdfPath).all().simplified().replace(QChar(0xFB01), QStringLiteral("fi"));
        EXPECT_TRUE(text.contains("Quenby Wash House")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.title)) << text.toStdString();
        // Runs of blanks are reduced to one in the PDF's text, so the expected line needs the same
        // treatment; the Expenses line has four blanks in the middle.
        if (!c.dateLine.isEmpty()) EXPECT_TRUE(text.contains(QString(c.dateLine).simplified())) << text.toStdString();
        EXPECT_FALSE(text.contains("01-01-2020"));
        if (!c.pdfTotals.isEmpty()) EXPECT_TRUE(text.contains(c.pdfTotals)) << text.toStdString();
        // Removed after reading, so a file left over from an earlier run cannot satisfy the check
        // that it exists.
        QFile::remove(pdfPath);

        const app::Notice excelNotice = save(f->excelButton(), f);
        EXPECT_EQ(excelNotice.kind, NoticeKind::success) << excelNotice.message.toStdString();
        const QString xlsxPath = folder("Excel_Files") + "/" + c.xlsxName;
        ASSERT_TRUE(QFileInfo::exists(xlsxPath)) << xlsxPath.toStdString();
        // Each cell comes back as an object with its value under v, its type under t and its
        // number format under fmt.
        const QJsonArray sheet = testsupport::readWorkbookLooks(xlsxPath);
        // Checked as fatal because the lines below use fixed row numbers.
        ASSERT_EQ(sheet.size(), c.sheetRows);
        QStringList headers;
        // Row 0 is the heading row, so the data starts at row 1.
        for (const auto& cell : sheet[0].toArray()) headers << cell.toObject().value("v").toString();
        EXPECT_EQ(headers, c.headers);
        auto cell = [&](int r, int col) { return sheet[r].toArray()[col].toObject(); };
        const QString tab = QString::fromLatin1(c.tab);
        if (tab == "Expenses") {
            // The received text 1,250.50 must be stored as a real number; the comma comes back
            // only through the cell's format.
            EXPECT_EQ(cell(1, 5).value("v").toDouble(), 1250.5);
            EXPECT_EQ(cell(1, 5).value("fmt").toString(), QStringLiteral("#,##0.00"));
            EXPECT_TRUE(text.contains("1,250.50"));
            EXPECT_EQ(cell(1, 0).value("v").toString(), QStringLiteral("10-05-2024"));
        } else if (tab == "Net Profit") {
            // Every cell a text, the figures as the server wrote them.
            for (int col = 0; col < 9; ++col) EXPECT_EQ(cell(1, col).value("t").toString(), QStringLiteral("s")) << col;
            // The period of the fetch, although From was moved to 2020 before saving.
            EXPECT_EQ(cell(1, 1).value("v").toString(), today);
            EXPECT_EQ(cell(1, 3).value("v").toString(), QStringLiteral("100.5"));
            // The text that is no number is kept as it came and not replaced by zero, in the sheet
            // and in the PDF alike.
            EXPECT_EQ(cell(1, 4).value("v").toString(), QStringLiteral("abc"));
            EXPECT_TRUE(text.contains("abc"));
        } else if (tab == "Revenue") {
            // Row 2 follows the heading and the only entry, so it is the row of totals. Its 80 can
            // come only from the server's totals, as the entry has no paid amount.
            EXPECT_EQ(cell(2, 0).value("v").toString(), QStringLiteral("TOTAL"));
            EXPECT_EQ(cell(2, 3).value("v").toDouble(), 80.0);
        } else if (tab == "Advance Spend") {
            // Date and time share one cell, again with the hour and minute filled up to two
            // digits.
            EXPECT_EQ(cell(1, 1).value("v").toString(), QStringLiteral("10-05-2024 09:05"));
            // The second entry's amount was the text x, written as the number zero.
            EXPECT_EQ(cell(2, 7).value("v").toDouble(), 0.0);
        }
        QFile::remove(xlsxPath);
        frame.reset();
        testsupport::resetAppState();
    }
}

// From 1000 on an amount stands out, bold and in its report's colour; 999.99 does not.
TEST_F(MoneyReportsMore, LargeAmountsStandOutInTheirTables) {
    const QColor green(0xFF1B5E20), red(0xFFD32F2F);
    struct Case {
        const char* tab;
        const char* rowsKey;
        const char* amountKey;
        // Counted in the table on the screen, which begins with a serial number. For these reports
        // the files leave that column out, so the same amount stands one place further left there.
        int column;
        QColor colour;
    } const cases[] = {
        {"Advance", "advance", "adv_amt", 5, green},
        {"Advance Remains", "advance_remains", "adv_amt", 5, green},
        {"Pend Paids", "pendings", "paid_amt", 5, green},
        {"Expenses", "Expenses", "exp_amt", 6, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        const ReportRow* row = nullptr;
        for (const ReportRow& r : reports())
            if (QLatin1String(r.tab) == QLatin1String(c.tab)) row = &r;
        ASSERT_NE(row, nullptr);
        // Builds a reply with two rows that hold nothing but the amount. For Advance it reads
        // {"status":"success","advance":[{"adv_amt":"1000"},{"adv_amt":"999.99"}]}.
        server.on(row->path, Answer::json(QByteArray(R"({"status":"success",")") + c.rowsKey + R"(":[{")" + c.amountKey +
                                          R"(":"1000"},{")" + c.amountKey + R"(":"999.99"}]})"));
        ReportFrame* f = open(QString::fromLatin1(c.tab));
        ASSERT_NE(f, nullptr);
        // Without a mode this report would not send, and the table would stay empty.
        if (QLatin1String(c.tab) == QLatin1String("Pend Paids")) f->state()->setChoice("MOP", "Cash");
        show(f);
        ASSERT_EQ(f->table()->rowCount(), 2);
        // Asks the table's model for the cell's font, so the check does not depend on how the row
        // is painted.
        auto bold = [&](int r) {
            return f->table()->rows()->data(f->table()->rows()->index(r, c.column), Qt::FontRole).value<QFont>().bold();
        };
        // 1000 itself already counts as large; the limit belongs to the upper side.
        EXPECT_TRUE(bold(0));
        EXPECT_FALSE(bold(1));
        EXPECT_EQ(colourOf(f, 0, c.column), c.colour);
        EXPECT_NE(colourOf(f, 1, c.column), c.colour);
        frame.reset();
        testsupport::resetAppState();
    }
}

// Advance Spend colours a row's service type by any of its spellings; teal for another text.
TEST_F(MoneyReportsMore, AdvanceSpendColoursEachServiceTypeBySpelling) {
    // Capitals, a hyphen and blanks around the text must all be ignored: " Dry-Clean " is still
    // dry cleaning. Ironing is not among the known types and so gets the fallback colour.
    server.on(app::AdvanceSpendReportScreen::kPath,
              Answer::json(R"({"status":"success","spends":[{"service_type":"others"},{"service_type":" Dry-Clean "},)"
                           R"({"service_type":"Washing"},{"service_type":"press"},{"service_type":"Ironing"}]})"));
    ReportFrame* f = open("Advance Spend");
    ASSERT_NE(f, nullptr);
    show(f);
    ASSERT_EQ(f->table()->rowCount(), 5);
    // In the order of the rows above: blue for others, green, purple, orange, and teal for the
    // unknown text.
    const QColor expected[] = {QColor(0xFF2196F3), QColor(0xFF4CAF50), QColor(0xFF9C27B0), QColor(0xFFFF9800),
                               QColor(0xFF009688)};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(colourOf(f, r, 6), expected[r]) << r;
}

TEST_F(MoneyReportsMore, KeyboardRoadThroughSelectorsDatesAndResets) {
    // Opens a selector and picks a value by keys alone. It returns nothing, as gtest's ASSERT
    // macros require, and a failed one leaves only this helper.
    auto pickByKeys = [&](ReportFrame* f, const QString& key, const QString& value) {
        // From the top of the tab: the filters card's title, or the tab itself
        // where the selectors stand in the open.
        testsupport::inLoop([&] {
            // A report without a filters card has no header, so the frame itself takes the focus
            // there.
            QWidget* top = f->filtersHeader() ? f->filtersHeader() : static_cast<QWidget*>(f);
            top->setFocus(Qt::TabFocusReason);
        });
        ASSERT_TRUE(focusOn(f->choiceField(key)));
        testsupport::keyClick(f->choiceField(key), Qt::Key_Space);
        app::SelectorSheet* sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        // A key sent before the sheet has taken the focus would test a state no user can type in,
        // so the focus is waited for first.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()); }));
        // The options are found by object name, which is the same as the label shown.
        testsupport::keyClick(sheet->findChild<QPushButton*>(value), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return f->state()->choice(key) == value; }));
        // The choice can change before the sheet has disappeared, so every sheet in the frame must
        // be hidden before going on.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (app::SelectorSheet* sh : frame->findChildren<app::SelectorSheet*>())
                if (sh->isVisible()) return false;
            return true;
        }));
        // Makes the main window active again after the sheet, because focus checks need an active
        // window.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    };
    // One selector from each report that has one, with a value that is not the default.
    const struct {
        const char* tab;
        const char* key;
        const char* value;
    } selectors[] = {{"Pend Paids", "MOP", "Cash"}, {"Advance Spend", "serviceType", "Press"},
                     {"Advance Remains", "sort", "Updated (Oldest)"}};
    for (const auto& s : selectors) {
        SCOPED_TRACE(s.tab);
        ReportFrame* f = open(s.tab);
        ASSERT_NE(f, nullptr);
        pickByKeys(f, s.key, s.value);
        // Each selector starts in a new hub, so no open sheet or focus carries over.
        frame.reset();
        testsupport::resetAppState();
    }

    // The dates by keys, then "Reset dates" by Space.
    ReportFrame* f = open("Advance");
    ASSERT_NE(f, nullptr);
    testsupport::inLoop([&] { f->filtersHeader()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(f->fromField()));
    testsupport::keyClick(f->fromField(), Qt::Key_Space);
    app::DatePickerOverlay* picker = nullptr;
    // The cast gives null both for no overlay and for one of another kind, so the wait ends only
    // at a date picker.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))) != nullptr; }));
    // The focus may lie on the calendar itself or on the grid inside it; either takes the keys
    // below.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return picker->calendar()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == picker->calendar();
    }));
    // Page Up goes back one month and Return accepts the day. addMonths uses the last day of a
    // shorter month, so from 31 March it expects the end of February.
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return f->state()->fromDate().date() == QDate::currentDate().addMonths(-1); }));
    // The picker must be fully closed before the focus is placed on the field below it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(frame.get()) == nullptr; }));
    // Only From was changed, so a single filter counts as active.
    EXPECT_EQ(f->activePill()->text(), QStringLiteral("Active: 1"));
    testsupport::inLoop([&] { f->fromField()->setFocus(Qt::TabFocusReason); });
    ASSERT_TRUE(focusOn(f->resetButton()));
    EXPECT_EQ(f->resetButton()->text(), QStringLiteral("↺  Reset dates"));
    // Space presses the button just as a click would; From returns to today and the count of
    // active filters disappears.
    testsupport::keyClick(f->resetButton(), Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil([&] { return f->state()->fromDate().date() == QDate::currentDate(); }));
    EXPECT_FALSE(f->activePill()->isVisible());
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
