/*
 * Describes a table of payments received against pending dues, with its filter, footer, PDF and
 * spreadsheet, as one ReportSpec handed to ReportFrame. makeSpec fills that spec once, and spec()
 * returns the same object from then on. ReportState works from it to check the chosen mode, send
 * the request, pick the rows out of the answer and run the callbacks set here. The footer and the
 * two document builders can run on a worker thread, so they use nothing but their arguments and
 * constants.
 */
#include "reports/report_pend_paid.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// One key serves to store, check and read back the mode; a second spelling would make choice()
// miss the selected value.
const QString kMop = QStringLiteral("MOP");

// "₹1500.00": two decimals, no grouping.

double totalPaid(const std::vector<RawJson>& rows) {
    double t = 0;
    for (const RawJson& r : rows) t += number(r, u"paid_amt");
    return t;
}

// The mode of the rows' fetch made ready for file names ("From_Advance").
QString filePrefix(const ReportQuery& q) { return filePrefixOf(q.choice(kMop)); }

// For an unpaged report the snapshot pairs the rows with the query that loaded them, so the title
// names the mode of these rows even if the filter card has changed since.
ReportPdf pendPaidPdf(const ReportSnapshot& s) {
    ReportPdf doc = moneyreports::pdfHead(moneyreports::PdfHead::Frame);
    doc.title = s.query.choice(kMop) + QStringLiteral(" Client Pending Paid Report");
    doc.headers = {QStringLiteral("S.No"),      QStringLiteral("Paid Date"), QStringLiteral("Paid Time"), QStringLiteral("Client Name"),
                   QStringLiteral("Mobile No"), QStringLiteral("Paid Amt"),  QStringLiteral("MOP")};
    doc.cellAlign = Qt::AlignHCenter;
    // Summed in the loop that builds the rows, from the same field totalPaid adds for the footer:
    // rows of 1000 and 500.5 end as "Total Clients: 2" and "Total Paid Amt: 1500.50".
    double total = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        total += number(r, u"paid_amt");
        doc.rows.append(paymentPdfRow(r, int(i), u"paid_amt"));
    }
    doc.totalsPlainFigures = true;
    doc.totals = {QStringLiteral("Total Clients: ") + QString::number(s.rows.size()) + QStringLiteral("\tTotal Paid Amt: ") +
                  fixed(total, 2)};
    return doc;
}

// Six columns against the PDF's seven: the serial number is left out, so paymentSheetRow gets no
// index. The headers must keep the order of the cells it returns.
void pendPaidSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = {QStringLiteral("Paid Date"), QStringLiteral("Paid Time"), QStringLiteral("Client Name"),
                     QStringLiteral("Mobile No"), QStringLiteral("Paid Amt"),  QStringLiteral("Mode of Payment")};
    for (const RawJson& r : s.rows)
        sheet.appendRow(paymentSheetRow(r, u"paid_amt"));
}

ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::PendPaids);
    s.name = QStringLiteral("PendPaid");
    s.path = ReportPendPaidScreen::kPath;
    s.rowsKey = QStringLiteral("pendings");
    s.fromLabel = QStringLiteral("From Delivered Date");
    s.toLabel = QStringLiteral("To Delivered Date");
    ReportChoice mop;
    mop.key = kMop;
    mop.label = QStringLiteral("MOP");
    mop.sheetTitle = QStringLiteral("Select MOP");
    mop.items = {
        {QStringLiteral("Cash"), QStringLiteral("Cash"), QStringLiteral("₹"), theme::kRedLight},
        {QStringLiteral("Online"), QStringLiteral("Online"), QStringLiteral("☏"), theme::kApricot},
        {QStringLiteral("Card"), QStringLiteral("Card"), QStringLiteral("▭"), theme::kBlueLight},
        {QStringLiteral("Cheque"), QStringLiteral("Cheque"), QStringLiteral("✎"), theme::kBrownLight},
        {QStringLiteral("From Advance"), QStringLiteral("From Advance"), QStringLiteral("⛁"), theme::kLimeGreen},
        {QStringLiteral("Mix"), QStringLiteral("Mix"), QStringLiteral("⇄"), theme::kOrchid},
        {QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("☑"), theme::kFern},
    };
    // No mode is preselected: ReportState puts this empty value back at start and on reset, and
    // the check below then refuses to fetch.
    mop.initial = QString();
    mop.placeholder = QStringLiteral("Select MOP Type");
    mop.fieldIcon = [](const QString&) { return QStringLiteral("₹"); };
    s.choices = {mop};
    // Runs before the date order is tested and before the old rows are cleared, so a refusal
    // leaves the table as it was and sends no request.
    s.check = [](const ReportQuery& q) -> std::optional<QString> {
        if (q.choice(kMop).isEmpty()) return QStringLiteral("Please select MOP");
        return std::nullopt;
    };
    // The first text stands in when a refusal carries no message, the second when its message is
    // blank after filtering.
    s.notices.refusalMissing = QStringLiteral("Unknown error occurred");
    s.notices.refusalBlank = QStringLiteral("Unknown error occurred");
    const QString dash = QStringLiteral("-");
    s.columns = {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Paid Date"), 100, Qt::AlignLeft, false, dateCell(QStringLiteral("date"))},
        {QStringLiteral("Paid Time"), 100, Qt::AlignLeft, false, textCell(QStringLiteral("time"), dash)},
        {QStringLiteral("Client Name"), 180, Qt::AlignLeft, false, textCell(QStringLiteral("c_name"), dash)},
        {QStringLiteral("Mobile No"), 140, Qt::AlignLeft, false, textCell(QStringLiteral("c_mobileno1"), dash)},
        {QStringLiteral("Paid Amt"), 120, Qt::AlignRight, false,
         [](const RawJson& r, int) { return rupeeText(number(r, u"paid_amt")); }, largeAmountGreen},
        {QStringLiteral("Mode of Payment"), 160, Qt::AlignHCenter, false, textCell(QStringLiteral("mode_of_payment"), dash)},
    };
    // Index 5 is Paid Amt, counting S.No as 0; a column inserted before it needs this index moved
    // too.
    s.columns[5].boldWhen = largeAmount;  // 1000 or more: dark green and bold
    for (ReportColumn& c : s.columns) c.lines = 2;
    // Counts rows, so a client with two payments counts twice.
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{{QStringLiteral("Total Clients: ") + QString::number(rows.size()),
                                        QStringLiteral("Total Amt: ") + rupeeText(totalPaid(rows)), false,
                                        QStringLiteral("PendPaidCount"), QStringLiteral("PendPaidTotal")}};
    };
    s.exports.pdf = pendPaidPdf;
    // Called before the snapshot is moved to the worker thread; the mode "From Advance" gives
    // From_Advance_Client_Pending_Paid_Report.pdf.
    s.exports.pdfFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(filePrefix(snap.query) + QStringLiteral("_Client_Pending_Paid_Report.pdf"));
    };
    s.exports.sheet = pendPaidSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(filePrefix(snap.query) + QStringLiteral("_Client_Pending_Paid_Report.xlsx"));
    };
    return s;
}

}  // namespace

const ReportSpec& ReportPendPaidScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportPendPaidScreen::ReportPendPaidScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
