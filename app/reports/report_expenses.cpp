/*
 * Lists the expense entries of a period with their total, as a table, a PDF and a sheet described
 * by one ReportSpec. The spec starts from the shared money-report settings and then replaces what
 * differs here. Amounts are summed as numbers and formatted at the last step: the footer uses the
 * rupee format, the PDF uses thousands(), and the sheet stores numbers with a display format. The
 * sheet leaves out S.No, so its columns sit one place to the left of those in the table and the
 * PDF.
 */
#include "reports/report_expenses.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// "#,##0.00": two decimals, thousands grouped by commas, no currency sign ("123,456.50").
QString thousands(double value) {
    // Works on the formatted text, with the minus sign set aside so that it isn't counted as a
    // digit: -1234567.5 becomes "1234567.50", then "1,234,567.50", and then gets its sign back.
    QString t = fixed(value, 2);
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) t.remove(0, 1);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    // Goes from right to left, so an insertion doesn't shift the places still to come. Stopping
    // above 0 avoids a leading comma: in "123.45" the point is at 3, i starts at 0 and nothing is
    // inserted.
    for (qsizetype i = dot - 3; i > 0; i -= 3) t.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + t : t;
}

double totalSpent(const std::vector<RawJson>& rows) {
    double t = 0;
    for (const RawJson& r : rows) t += number(r, u"exp_amt");
    return t;
}

// Judges the displayed text and not the number, with the same test that sets the bold, so colour
// and weight change together.
QColor largeExpenseRed(const QString& cellText) {
    return largeAmount(cellText) ? theme::kErrorText : theme::kBodyText;
}

ReportPdf expensePdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.logoHeight = 60;
    doc.gapAfterShop = 10;
    doc.title = QStringLiteral("Expenses Report");
    doc.titleSize = 18;
    doc.gapAfterTitle = 6;
    doc.period = QStringLiteral("From: ") + dayText(s.query.from) + QStringLiteral("    To: ") + dayText(s.query.to);
    doc.headers = {QStringLiteral("S.No"),         QStringLiteral("Date"),                QStringLiteral("Time"),
                   QStringLiteral("User Name"),    QStringLiteral("Expense Name"),        QStringLiteral("Expense Description"),
                   QStringLiteral("Expense Amt")};
    doc.cellAlign = Qt::AlignHCenter;
    double total = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // Read once, so the printed amount and the total come from the same value.
        const double amt = number(r, u"exp_amt");
        total += amt;
        doc.rows.append({QString::number(i + 1), formatDate(r.value(u"date")), text(r, u"time"), text(r, u"user_name"),
                         text(r, u"exp_name"), text(r, u"exp_descrp"), thousands(amt)});
    }
    doc.gapBeforeTotals = 10;
    doc.totalsPlainFigures = true;
    doc.totals = {QStringLiteral("Total Expense Amt: ") + thousands(total)};
    return doc;
}

void expenseSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = {QStringLiteral("Date"),         QStringLiteral("Time"),                QStringLiteral("User Name"),
                     QStringLiteral("Expense Name"), QStringLiteral("Expense Description"), QStringLiteral("Expense Amt")};
    // Registered once before the rows, and its index is reused by each amount cell. The cell keeps
    // a real number, so the sheet can still calculate with it.
    const int amount = sheet.lookIndex(CellLook{false, QString(), QStringLiteral("#,##0.00")});
    for (const RawJson& r : s.rows)
        sheet.appendRow({SheetCell::textCell(formatDate(r.value(u"date"))), SheetCell::textCell(text(r, u"time")),
                           SheetCell::textCell(text(r, u"user_name")), SheetCell::textCell(text(r, u"exp_name")),
                           SheetCell::textCell(text(r, u"exp_descrp")), SheetCell::numberCell(number(r, u"exp_amt"), amount)});
}

ReportSpec makeSpec() {
    // Must come first: it supplies the whole starting spec, and the lines below overwrite single
    // settings.
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::Expenses);
    s.name = QStringLiteral("Expenses");
    s.path = ReportDailyExpenseScreen::kPath;
    s.rowsKey = QStringLiteral("Expenses");
    s.fromLabel = QStringLiteral("From Delivered Date");
    s.toLabel = QStringLiteral("To Delivered Date");
    s.notices.refusalMissing = QStringLiteral("Unknown error occurred");
    s.notices.refusalBlank = QStringLiteral("Unknown error occurred");
    // Passed to the table's text columns only; the two exports call text() without it.
    const QString dash = QStringLiteral("-");
    s.columns = {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Date"), 110, Qt::AlignHCenter, false, dateCell(QStringLiteral("date"))},
        {QStringLiteral("Time"), 95, Qt::AlignHCenter, false, textCell(QStringLiteral("time"), dash)},
        {QStringLiteral("User Name"), 150, Qt::AlignLeft, false, textCell(QStringLiteral("user_name"), dash)},
        {QStringLiteral("Expense Name"), 160, Qt::AlignLeft, false, textCell(QStringLiteral("exp_name"), dash)},
        {QStringLiteral("Expense Description"), 260, Qt::AlignLeft, false, textCell(QStringLiteral("exp_descrp"), dash)},
        {QStringLiteral("Expense Amt"), 140, Qt::AlignRight, false, moneyCell(QStringLiteral("exp_amt")), largeExpenseRed},
    };
    // From 1000 on the amount is bold as well as red.
    s.columns.last().boldWhen = largeAmount;
    // Counted from S.No at 0, so this index must be changed if the columns are moved.
    s.columns[5].lines = 2;  // the description
    s.alternateRows = true;
    s.tableBodyHeight = 400;
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{{QStringLiteral("Total Entries: ") + QString::number(rows.size()),
                                        QStringLiteral("Total Exp: ") + indianRupees().format(totalSpent(rows)), false,
                                        QStringLiteral("ExpensesCount"), QStringLiteral("ExpensesTotal")}};
    };
    s.exports.pdf = expensePdf;
    s.exports.pdfFileName = [](const ReportSnapshot&) { return QStringLiteral("Expense_Report.pdf"); };
    s.exports.sheet = expenseSheet;
    s.exports.sheetFileName = [](const ReportSnapshot&) { return QStringLiteral("Expense_Report.xlsx"); };
    return s;
}

}  // namespace

// Built on first use and then shared by all screens of this class for the rest of the run.
const ReportSpec& ReportDailyExpenseScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportDailyExpenseScreen::ReportDailyExpenseScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
