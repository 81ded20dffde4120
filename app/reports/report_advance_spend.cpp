/*
 * Describes the advance spend report as a ReportSpec and hands it to ReportFrame, which the screen
 * class extends without adding behaviour. makeSpec gathers the filters, the request's form fields,
 * the table columns, the footer and the export functions. The table, the footer, the PDF and the
 * sheet each read the server's rows by JSON key for themselves, so a key renamed by the server has
 * to be changed in all of them. The column order is likewise written out separately for the table
 * and for each export, and must be kept in step by hand.
 */
#include "reports/report_advance_spend.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// Names both the choice within the query and the form field sent, so changing it changes the
// request as well.
const QString kService = QStringLiteral("serviceType");

// The value the server reads: "Washing", "Dryclean", "Press", "Other" or "All".
QString serviceToApi(const QString& label) {
    // The match is on the word serviceWord makes of the label, not on the label itself. A word
    // other than these four is sent as "All", which widens the report instead of failing.
    const QString w = serviceWord(label);
    if (w == QLatin1String("washing")) return QStringLiteral("Washing");
    if (w == QLatin1String("dryclean")) return QStringLiteral("Dryclean");
    if (w == QLatin1String("press")) return QStringLiteral("Press");
    if (w == QLatin1String("other")) return QStringLiteral("Other");
    return QStringLiteral("All");
}

// Serves the picker's items and, as fieldIcon, the field itself, so both show the same sign. "All"
// has no case of its own and takes the final one.
QString serviceIcon(const QString& service) {
    const QString w = serviceWord(service);
    if (w == QLatin1String("washing")) return QStringLiteral("♨");
    if (w == QLatin1String("dryclean")) return QStringLiteral("♔");
    if (w == QLatin1String("press")) return QStringLiteral("♒");
    if (w == QLatin1String("other")) return QStringLiteral("⚙");
    return QStringLiteral("☑");
}

// The service's colour; teal for any other text.
QColor serviceColour(const QString& service) { return reportkit::serviceColour(service, theme::kTealMid); }

// The table, the PDF and the sheet all take their date and time from here, so they show the same
// text.
QString spendDateTime(const RawJson& row) { return dateTimeCell(row.value(u"date"), row.value(u"time"), true); }

// Adds the amounts as read, without rounding each one first; no rows give 0.
double totalSpent(const std::vector<RawJson>& rows) {
    double t = 0;
    for (const RawJson& r : rows) t += number(r, u"adv_spend_amt");
    return t;
}

// The first part of both file names: the service type of the rows' fetch.
QString filePrefix(const ReportQuery& q) {
    // The callers put an underscore straight after this prefix, so the fallback keeps a file name
    // from starting with one.
    const QString p = filePrefixOf(q.choice(kService));
    return p.isEmpty() ? QStringLiteral("Advance_Spend_Report") : p;
}

// Shared by the PDF and the sheet. Both fill their cells by position, so a heading added or moved
// here needs the same change in spendPdf and spendSheet.
const QStringList& headers() {
    static const QStringList h{QStringLiteral("S.No"),         QStringLiteral("Spend DateTime"), QStringLiteral("Client Name"),
                               QStringLiteral("Mobile"),       QStringLiteral("User ID"),        QStringLiteral("User Name"),
                               QStringLiteral("Service Type"), QStringLiteral("Spend Amt"),      QStringLiteral("Booking No"),
                               QStringLiteral("Bill No")};
    return h;
}

ReportPdf spendPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    // The query comes from the snapshot, and its choice holds the label as picked: "Dry Clean"
    // gives "Dry Clean Advance Spend Report".
    doc.title = s.query.choice(kService) + QStringLiteral(" Advance Spend Report");
    doc.totalsSize = 12;
    doc.period = s.query.periodLine();
    doc.gapAfterTitle = 6;
    doc.gapAfterPeriod = 10;
    doc.headers = headers();
    doc.headerSize = 9;
    doc.cellSize = 8;
    doc.cellAlign = Qt::AlignLeft;
    double total = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // Read once for both the cell and the sum, so the total covers exactly the rows printed.
        // Rounding comes only at printing: three amounts of 10.004 show as 10.00 each, while their
        // total of 30.012 shows as 30.01.
        const double amt = number(r, u"adv_spend_amt");
        total += amt;
        doc.rows.append({QString::number(i + 1), spendDateTime(r), text(r, u"c_name"), text(r, u"c_mobileno1"),
                         text(r, u"user_id"), text(r, u"user_name"), text(r, u"service_type"), fixed(amt, 2),
                         text(r, u"booking_no"), text(r, u"bill_no")});
    }
    doc.totals = {QStringLiteral("Total Spend: Rs.") + fixed(total, 2)};
    return doc;
}

// Only the serial number and the amount go in as numbers, so a spreadsheet can add them up.
// Mobile, booking and bill numbers stay text, which keeps any leading zero. No total row is
// written.
void spendSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = headers();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        sheet.appendRow({SheetCell::numberCell(double(i + 1)), SheetCell::textCell(spendDateTime(r)),
                           SheetCell::textCell(text(r, u"c_name")), SheetCell::textCell(text(r, u"c_mobileno1")),
                           SheetCell::textCell(text(r, u"user_id")), SheetCell::textCell(text(r, u"user_name")),
                           SheetCell::textCell(text(r, u"service_type")),
                           SheetCell::numberCell(number(r, u"adv_spend_amt")),
                           SheetCell::textCell(text(r, u"booking_no")), SheetCell::textCell(text(r, u"bill_no"))});
    }
}

// Starts from the settings frameSpec gives for this report and overwrites some of them, so
// whatever is not assigned below keeps frameSpec's value.
ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::AdvanceSpend);
    s.name = QStringLiteral("AdvanceSpend");
    s.path = AdvanceSpendReportScreen::kPath;
    s.rowsKey = QStringLiteral("spends");
    ReportChoice service;
    service.key = kService;
    service.label = QStringLiteral("Service Type");
    service.sheetTitle = QStringLiteral("Select Service Type");
    // Each label is both the item's value and its shown text, so the query carries "Dry Clean"
    // with its space until serviceToApi turns it into the server's word.
    for (const char* label : {"Washing", "Dry Clean", "Press", "Other", "All"}) {
        const QString l = QString::fromLatin1(label);
        service.items.append({l, l, serviceIcon(l), serviceColour(l)});
    }
    // Relies on "All" being the last label in the loop; a label added after it would take this
    // colour instead.
    service.items.last().colour = theme::kTealLight;
    service.initial = QStringLiteral("All");
    service.fieldIcon = serviceIcon;
    s.choices = {service};
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕")},
        {QStringLiteral("userId"), QStringLiteral("User ID"), QStringLiteral("☺"), true},
        {QStringLiteral("bookingNo"), QStringLiteral("Booking No"), QStringLiteral("✉")},
        {QStringLiteral("billNo"), QStringLiteral("Bill No"), QStringLiteral("▤")},
        {QStringLiteral("minAmt"), QStringLiteral("Min Spend"), QStringLiteral("₹"), true},
        {QStringLiteral("maxAmt"), QStringLiteral("Max Spend"), QStringLiteral("₹"), true},
    };
    // The label picked stands in titles and file names; the server reads its own spelling.
    s.fields = [](const ReportQuery& q, const UserContext& u) {
        // These four fields go out with each request, the dates as year-month-day.
        FormFields f{{QStringLiteral("branch_code"), u.branchCode},
                     {QStringLiteral("fromDate"), q.from.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("toDate"), q.to.toString(QStringLiteral("yyyy-MM-dd"))},
                     {kService, serviceToApi(q.choice(kService))}};
        // The keys repeat those of s.texts above. A filter added there but not here would be shown
        // on the screen and never sent.
        for (const char* k : {"clientName", "userId", "bookingNo", "billNo", "minAmt", "maxAmt"}) {
            const QString v = q.text(QString::fromLatin1(k));
            // A blank filter is left out of the form, not sent empty: with only a bill number
            // typed, the request has five fields.
            if (!v.isEmpty()) f.append({QString::fromLatin1(k), v});
        }
        return f;
    };
    s.notices.refusalMissing = QStringLiteral("No data");
    s.headersAligned = true;
    s.columns = {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Spend DateTime"), 160, Qt::AlignLeft, false, [](const RawJson& r, int) { return spendDateTime(r); }},
        {QStringLiteral("Client Name"), 200, Qt::AlignLeft, false, textCell(QStringLiteral("c_name"))},
        {QStringLiteral("Mobile"), 140, Qt::AlignLeft, false, textCell(QStringLiteral("c_mobileno1"))},
        {QStringLiteral("User ID"), 90, Qt::AlignLeft, false, textCell(QStringLiteral("user_id"))},
        {QStringLiteral("User Name"), 180, Qt::AlignLeft, false, textCell(QStringLiteral("user_name"))},
        {QStringLiteral("Service Type"), 120, Qt::AlignLeft, true, textCell(QStringLiteral("service_type")), serviceColour},
        {QStringLiteral("Spend Amt"), 120, Qt::AlignRight, false, moneyCell(QStringLiteral("adv_spend_amt"))},
        {QStringLiteral("Booking No"), 130, Qt::AlignLeft, false, textCell(QStringLiteral("booking_no"))},
        {QStringLiteral("Bill No"), 130, Qt::AlignLeft, false, textCell(QStringLiteral("bill_no"))},
    };
    // Indexes count from 0 in the list above, so a column inserted before these moves the two-line
    // setting onto the wrong one.
    s.columns[2].lines = 2;  // the client's name
    s.columns[5].lines = 2;  // the user's name
    // The count and the total come from the same rows, so they agree with each other.
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{{QStringLiteral("Records: ") + QString::number(rows.size()),
                                        QStringLiteral("Total Spend: ") + indianRupees().format(totalSpent(rows)), false,
                                        QStringLiteral("AdvanceSpendRecords"), QStringLiteral("AdvanceSpendTotal")}};
    };
    s.exports.pdf = spendPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(filePrefix(snap.query) + QStringLiteral("_Advance_Spend_Report.pdf"));
    };
    s.exports.sheet = spendSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(filePrefix(snap.query) + QStringLiteral("_Advance_Spend_Report.xlsx"));
    };
    return s;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid and all
// screens of this class share one spec.
const ReportSpec& AdvanceSpendReportScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

// spec() is static, so it can be called here before the base class has been constructed.
AdvanceSpendReportScreen::AdvanceSpendReportScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
