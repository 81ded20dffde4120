/*
 * Turns the totals of one period into a single-row net profit report and describes how the shared
 * report frame shows and exports it. `figuresRow` packs the period and the server's figures into
 * one JSON row; the table columns, the footer tiles, the PDF and the spreadsheet all read that row
 * afterwards. The table and footer write rupee amounts, while both exports carry the figures' own
 * text. `makeSpec` ties these functions together, and the screen hands the finished spec to its
 * base class.
 */
#include "reports/report_net_profit.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// The figures the table and the exports show, after "S.No", From and To.
const char16_t* const kShown[] = {u"bill_paid",    u"advance_amount", u"pending_paid",
                                  u"no_bill_paid", u"total_expenses", u"net_profit"};
// Every figure kept from the answer.
const char16_t* const kKept[] = {u"bill_paid",      u"advance_amount", u"pending_paid", u"no_bill_paid",
                                 u"total_expenses", u"net_profit",     u"total_income", u"total_revenue"};

// The table, the PDF and the spreadsheet share this order: three fixed columns, then the figures
// in the order of `kShown`. `makeSpec` relies on the figures starting at index 3.
const QStringList& headers() {
    static const QStringList h{QStringLiteral("S.No"),        QStringLiteral("From Date"),      QStringLiteral("To Date"),
                               QStringLiteral("Bill Paid"),   QStringLiteral("Advance Amount"), QStringLiteral("Pending Paid"),
                               QStringLiteral("No-Bill Paid"), QStringLiteral("Total Expenses"), QStringLiteral("Net Profit")};
    return h;
}

// The one row: the period of the fetch and the figures as the server wrote them.
std::optional<std::vector<RawJson>> figuresRow(const RawJson& answer, const ReportQuery& q) {
    QByteArray json = "{\"from\":\"" + dayText(q.from).toUtf8() + "\",\"to\":\"" + dayText(q.to).toUtf8() + '"';
    for (const char16_t* k : kKept) {
        const RawJson v = answer.value(QStringView(k));
        // The value is copied as JSON, so its digits and its number or text form survive. A key
        // missing from the answer stays out of the row instead of becoming 0, which lets `given`
        // tell the two apart.
        if (!v.isMissing()) json += ",\"" + QString::fromUtf16(k).toUtf8() + "\":" + v.toJson();
    }
    json += '}';
    const std::optional<RawJson> row = RawJson::parse(json);
    if (!row) return std::nullopt;
    return std::vector<RawJson>{*row};
}

// A figure present in the answer (a 0 included), read as a number.
std::optional<double> given(const RawJson& row, QStringView key) {
    const RawJson v = row.value(key);
    if (v.isNone()) return std::nullopt;
    return number(v);
}

// Revenue falls back from `total_revenue` to `total_income` to the sum of the four receipts; a
// given 0 stops the search. With neither total present, receipts of 500, 100, 50 and 50 make 700,
// and expenses of 200 then give a profit of 500 unless the row brings its own `net_profit`, which
// wins even if it differs from revenue less expense.
struct Summary {
    double revenue = 0, expense = 0, profit = 0;
    explicit Summary(const RawJson& row) {
        if (auto r = given(row, u"total_revenue"))
            revenue = *r;
        else if (auto i = given(row, u"total_income"))
            revenue = *i;
        else
            revenue = number(row, u"bill_paid") + number(row, u"advance_amount") + number(row, u"pending_paid") +
                      number(row, u"no_bill_paid");
        expense = number(row, u"total_expenses");
        profit = given(row, u"net_profit").value_or(revenue - expense);
    }
};

// The colour is chosen from the cell's written text, so the amount is read back out of it first;
// zero counts as profit.
QColor profitColour(const QString& cellText) {
    return amountOf(cellText) >= 0 ? theme::kGreenDark : theme::kErrorText;
}

// The cells must follow `headers()` one for one. The serial number can be a fixed "1" because
// `figuresRow` yields one row. A missing figure is blank here, whereas the table's money cell
// writes it as a zero amount.
QStringList exportCells(const RawJson& row) {
    QStringList cells{QStringLiteral("1"), text(row, u"from"), text(row, u"to")};
    for (const char16_t* k : kShown) cells << text(row, QStringView(k));
    return cells;
}

ReportPdf profitPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.logoHeight = 60;
    doc.gapAfterShop = 12;
    doc.title = QStringLiteral("Net Profit Report");
    doc.titleSize = 18;
    doc.gapAfterTitle = 10;
    doc.headers = headers();
    doc.headerSize = 9;
    doc.cellSize = 8;
    doc.cellAlign = Qt::AlignHCenter;
    for (const RawJson& r : s.rows) doc.rows.append(exportCells(r));
    return doc;
}

// Every value goes in as a text cell, the figures included.
void profitSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = headers();
    for (const RawJson& r : s.rows) {
        QList<SheetCell>& cells = sheet.addRow();
        for (QString& c : exportCells(r)) cells << SheetCell::textCell(std::move(c));
    }
}

ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::NetProfit);
    s.name = QStringLiteral("NetProfit");
    s.path = ReportNetProfitScreen::kPath;
    s.rowsOf = figuresRow;
    s.fromLabel = QStringLiteral("From Delivered Date");
    s.toLabel = QStringLiteral("To Delivered Date");
    s.notices.refusalMissing = QStringLiteral("Unable to load report.");
    s.notices.refusalBlank = QStringLiteral("Unable to load report.");
    s.columns = {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("From Date"), 110, Qt::AlignLeft, false, textCell(QStringLiteral("from"))},
        {QStringLiteral("To Date"), 110, Qt::AlignLeft, false, textCell(QStringLiteral("to"))},
    };
    const int widths[] = {120, 140, 120, 120, 130, 120};
    // `kShown`, `widths` and the headers from index 3 run in parallel, so a new figure has to be
    // added to all three and to the loop's bound. Index 5 is the net profit, the one column that
    // is bold and coloured by sign.
    for (int i = 0; i < 6; ++i) {
        ReportColumn c{headers()[i + 3], widths[i], Qt::AlignRight, false, moneyCell(QString::fromUtf16(kShown[i]))};
        if (i == 5) {
            c.bold = true;
            c.colour = profitColour;
        }
        s.columns.append(c);
    }
    // The summary's three figures side by side, wrapping onto further lines when narrow.
    s.footerTiles = true;
    s.footerOf = [](const ReportState& state) {
        // `front()` needs a row, so an empty report gets no tiles.
        if (state.rows().empty()) return QList<ReportFooterLine>();
        const Summary sum(state.rows().front());
        const bool up = sum.profit >= 0;
        ReportFooterLine profit{up ? QStringLiteral("↗  Net Profit") : QStringLiteral("↘  Net Profit"),
                                indianRupees().format(sum.profit), true, QStringLiteral("NetProfitLabel"),
                                QStringLiteral("NetProfitValue")};
        profit.rightColour = up ? theme::kMint : theme::kRedAccent;
        return QList<ReportFooterLine>{
            {QStringLiteral("↗  Total Revenue"), indianRupees().format(sum.revenue), false, QString(),
             QStringLiteral("NetProfitRevenue")},
            {QStringLiteral("▤  Total Expense"), indianRupees().format(sum.expense), false, QString(),
             QStringLiteral("NetProfitExpense")},
            profit,
        };
    };
    s.exports.pdf = profitPdf;
    s.exports.pdfFileName = [](const ReportSnapshot&) { return QStringLiteral("Net_Profit_Report.pdf"); };
    s.exports.sheet = profitSheet;
    s.exports.sheetFileName = [](const ReportSnapshot&) { return QStringLiteral("Net_Profit_Report.xlsx"); };
    return s;
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for every screen.
const ReportSpec& ReportNetProfitScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportNetProfitScreen::ReportNetProfitScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
