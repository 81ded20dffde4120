/*
 * Describes an undated list of clients with the amount each row owes, and its footer, PDF and
 * spreadsheet, as one ReportSpec handed to ReportFrame. Table, footer and exports all take the
 * amount through dueOf, so their figures come from the same field. ReportState fetches and reads
 * the rows, then passes them to the callbacks set here. The footer and the document builders can
 * run on a worker thread and must stay free of widgets.
 */
#include "reports/report_pending_amt.h"

#include "reports/money_kit.h"
#include "reports/report_kit.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using moneyreports::plain;
using moneyreports::rupeeText;

// An amount of 1000 or more stands out, bold and red.
constexpr double kLargeDue = 1000;

// By the cell's own text ("₹1000.00"), which this report wrote with two decimals.
bool largeDue(const QString& cell) { return QStringView(cell).mid(1).toDouble() >= kLargeDue; }

// The one place that names the amount's field; a change here reaches the cells, both exports and
// the totals together.
double dueOf(const RawJson& row) { return number(row, u"pend_amt"); }

double totalDue(const std::vector<RawJson>& rows) {
    double sum = 0;
    for (const RawJson& r : rows) sum += dueOf(r);
    return sum;
}

QList<ReportColumn> columns() {
    const Qt::Alignment left = Qt::AlignLeft;
    ReportColumn amount{QStringLiteral("Pending Amt"), 120, left, false,
                        [](const RawJson& row, int) { return rupeeText(dueOf(row)); },
                        [](const QString& text) { return largeDue(text) ? theme::kErrorText : QColor(); }};
    // The same test as the colour, so a cell is bold exactly when it is red.
    amount.boldWhen = largeDue;
    return {
        {QStringLiteral("S.No"), 60, left, false, position},
        {QStringLiteral("Date"), 100, left, false, [](const RawJson& row, int) { return formatDate(row.value(u"date")); }},
        {QStringLiteral("Client Name"), 180, left, false, [](const RawJson& row, int) { return text(row, u"c_name"); }},
        {QStringLiteral("Mobile No"), 140, left, false,
         [](const RawJson& row, int) {
             // Only a value that isNone() becomes a dash; anything else is shown as its own text.
             const RawJson v = row.value(u"c_mobileno");
             return v.isNone() ? QStringLiteral("-") : v.text();
         }},
        amount,
    };
}

ReportPdf pendingPdf(const ReportSnapshot& s) {
    ReportPdf doc = moneyreports::pdfHead(moneyreports::PdfHead::Frame);
    doc.title = QStringLiteral("Clients Pending Amount Report");
    doc.headers = {QStringLiteral("S.No"), QStringLiteral("Date"), QStringLiteral("Client Name"), QStringLiteral("Mobile No"),
                   QStringLiteral("Pending Amt")};
    // One flag per header, in the same order: the serial number and the amount are the numeric
    // ones.
    doc.numberColumns = {true, false, false, false, true};
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        doc.rows.append({QString::number(i + 1), formatDate(r.value(u"date")), text(r, u"c_name"), text(r, u"c_mobileno"),
                         plain(dueOf(r))});
    }
    // Across the page: the count at the left, the sum at the right.
    doc.totalsAtRight = false;
    doc.totalsFill = theme::kGrey100;
    doc.totalsBorder = 0.5;
    doc.totals = {QStringLiteral("Total Clients: ") + QString::number(s.rows.size())};
    doc.totalsRight = {QStringLiteral("Total Amount: Rs.") + plain(totalDue(s.rows))};
    return doc;
}

// The amount goes in as a number, so the spreadsheet can add it up; the mobile number goes in as
// text, which keeps leading zeros and long digit runs intact.
void pendingSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = {QStringLiteral("Date"), QStringLiteral("Client Name"), QStringLiteral("Mobile No"),
                     QStringLiteral("Pending Amount")};
    for (const RawJson& r : s.rows)
        sheet.appendRow({SheetCell::textCell(formatDate(r.value(u"date"))), SheetCell::textCell(text(r, u"c_name")),
                           SheetCell::textCell(text(r, u"c_mobileno")), SheetCell::numberCell(dueOf(r))});
}

ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::Pendings);
    s.name = QStringLiteral("PendingAmt");
    s.path = ReportPendingAmtScreen::kPath;
    s.rowsKey = QStringLiteral("pendings");
    // Without dates the default request carries no fromDate or toDate, the date order is not
    // checked, and dates count neither as an active filter nor as a chip.
    s.dated = false;
    // A list of another shape is no list: "No data found.", never an error.
    s.nonListIsEmpty = true;
    s.headersAligned = true;
    s.columns = columns();
    // The sum is worked out from the rows received, not read from the answer; an empty list gives
    // a count and a sum of zero.
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{{QStringLiteral("Total Clients: ") + QString::number(rows.size()),
                                        QStringLiteral("Total Amt: ") + rupeeText(totalDue(rows)), false,
                                        QStringLiteral("PendingClients"), QStringLiteral("PendingAmount")}};
    };
    s.exports.pdf = pendingPdf;
    s.exports.pdfFileName = [](const ReportSnapshot&) { return QStringLiteral("Clients_Pending_Amount_Report.pdf"); };
    s.exports.sheet = pendingSheet;
    s.exports.sheetFileName = [](const ReportSnapshot&) { return QStringLiteral("Clients_Pending_Amount_Report.xlsx"); };
    return s;
}

}  // namespace

const ReportSpec& ReportPendingAmtScreen::spec() {
    // Built at the first call and shared by every screen of this class, so nothing in it may
    // depend on a user or branch.
    static const ReportSpec s = makeSpec();
    return s;
}

ReportPendingAmtScreen::ReportPendingAmtScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
