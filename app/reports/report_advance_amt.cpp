/*
 * Describes the Advance tab to the shared report frame: where its rows come from, which columns
 * show them and how they are exported. makeSpec starts from the common Advance settings and adds
 * this tab's parts, among them the functions that later build the PDF and the sheet from a
 * snapshot. The screen class only hands the finished spec to ReportFrame. The amount key adv_amt
 * is read separately by the table, the footer and both files, so a change to it must be made in
 * each.
 */
#include "reports/report_advance_amt.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// Sum for the footer, 0 when there are no rows. amountPdf keeps its own running sum, so a change
// to what counts towards the total belongs in both.
double totalAmount(const std::vector<RawJson>& rows) {
    double t = 0;
    for (const RawJson& r : rows) t += number(r, u"adv_amt");
    return t;
}

ReportPdf amountPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.title = QStringLiteral("Advance Amount Report");
    doc.period = s.query.periodLine();
    doc.headers = {QStringLiteral("S.No"),      QStringLiteral("Date"),        QStringLiteral("Time"), QStringLiteral("Client Name"),
                   QStringLiteral("Mobile No"), QStringLiteral("Advance Amt"), QStringLiteral("MOP")};
    doc.cellAlign = Qt::AlignHCenter;
    double total = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        total += number(r, u"adv_amt");
        doc.rows.append(paymentPdfRow(r, int(i), u"adv_amt"));
    }
    // Across the page: the count at the left, the sum at the right.
    doc.totalsAtRight = false;
    doc.totals = {QStringLiteral("Total Clients: ") + QString::number(s.rows.size())};
    doc.totalsRight = {QStringLiteral("Total Advance: Rs.") + fixed(total, 2)};
    return doc;
}

// The headers must stay in the cell order of paymentSheetRow. There is no position column and no
// total row here, unlike the PDF.
void amountSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = {QStringLiteral("Date"),      QStringLiteral("Time"),           QStringLiteral("Client Name"),
                     QStringLiteral("Mobile No"), QStringLiteral("Advance Amount"), QStringLiteral("MOP")};
    for (const RawJson& r : s.rows)
        sheet.appendRow(paymentSheetRow(r, u"adv_amt"));
}

ReportSpec makeSpec() {
    // Must come first: it returns a whole spec, and the lines below add to it or override it.
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::Advance);
    s.name = QStringLiteral("AdvanceAmt");
    s.path = ReportAdvanceAmtScreen::kPath;
    s.rowsKey = QStringLiteral("advance");
    s.resetLabel = QStringLiteral("↺  Reset dates");
    s.nonListIsEmpty = true;
    // The same words that frameSpec sets for an empty answer, so both cases read alike.
    s.notices.refusalMissing = QStringLiteral("No records found.");
    s.notices.refusalBlank = QStringLiteral("No records found.");
    s.headersAligned = true;
    s.columns = {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Date"), 100, Qt::AlignLeft, false, dateCell(QStringLiteral("date"))},
        {QStringLiteral("Time"), 100, Qt::AlignLeft, false, textCell(QStringLiteral("time"))},
        {QStringLiteral("Client Name"), 180, Qt::AlignLeft, false, textCell(QStringLiteral("c_name"))},
        {QStringLiteral("Mobile No"), 140, Qt::AlignLeft, false, textCell(QStringLiteral("c_mobileno1"), QStringLiteral("N/A"))},
        {QStringLiteral("Advance Amt"), 120, Qt::AlignRight, false, moneyCell(QStringLiteral("adv_amt")), largeAmountGreen},
        {QStringLiteral("MOP"), 120, Qt::AlignLeft, false, textCell(QStringLiteral("mode_of_payment"))},
    };
    // Index 5 is "Advance Amt", counted from "S.No" at 0; a column inserted before it shifts this
    // index.
    s.columns[5].boldWhen = largeAmount;  // 1000 or more: dark green and bold
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{{QStringLiteral("Total Clients: ") + QString::number(rows.size()),
                                        QStringLiteral("Total Amt: ") + indianRupees().format(totalAmount(rows)), false,
                                        QStringLiteral("AdvanceAmtCount"), QStringLiteral("AdvanceAmtTotal")}};
    };
    s.exports.pdf = amountPdf;
    s.exports.pdfFileName = [](const ReportSnapshot&) { return QStringLiteral("Advance_Amount_Report.pdf"); };
    s.exports.sheet = amountSheet;
    s.exports.sheetFileName = [](const ReportSnapshot&) { return QStringLiteral("Advance_Amount_Report.xlsx"); };
    return s;
}

}  // namespace

// Built once, on the first call, and shared by every instance of the screen, so nothing in it may
// depend on a user or branch.
const ReportSpec& ReportAdvanceAmtScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

// spec() is static, so it can be called here before the object itself is constructed.
ReportAdvanceAmtScreen::ReportAdvanceAmtScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
