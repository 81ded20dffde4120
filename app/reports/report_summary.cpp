/*
 * Describes the bill summary report as data: the request path, the filters, the table columns, the
 * footer and the two exports are gathered into one ReportSpec, which the screen hands to its
 * ReportFrame base. The table, the PDF and the sheet each read the same raw rows by JSON key, so a
 * changed key or column has to be followed in all three. The picked bill type travels in the
 * query: "All" gives the exports an extra Bill Type column, and its text also feeds the title and
 * the file names.
 */
#include "reports/report_summary.h"

#include "reports/report_kit.h"
#include "shell/money.h"
#include "shell/theme.h"
#include "ui/work_status_colour.h"

namespace app {

namespace billreports {

// The items carry the stored value, the shown label, a glyph and a colour. The value "All" is what
// allTypes() compares against, so renaming it would drop the Bill Type column from the exports.
ReportChoice billTypeChoice() {
    ReportChoice c;
    // Queries are read back with this same key, as in q.choice(kBillType), so both sides must keep
    // using the constant.
    c.key = kBillType;
    c.label = QStringLiteral("Bill Type");
    c.sheetTitle = QStringLiteral("Select Bill Type");
    c.items = {
        {QStringLiteral("Washing"), QStringLiteral("Washing"), QStringLiteral("♨"), theme::kPurple},
        {QStringLiteral("Dry Clean"), QStringLiteral("Dry Clean"), QStringLiteral("♔"), theme::kGreen},
        {QStringLiteral("Press"), QStringLiteral("Press"), QStringLiteral("♒"), theme::kAmber},
        {QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("✱"), theme::kBlue},
        {QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("☑"), theme::kTealLight},
    };
    c.initial = QStringLiteral("All");
    c.fieldIcon = billTypeIcon;
    return c;
}

// Matches on trimmed lower-case text, so " Dry-Clean " becomes "dry-clean" and gets the same glyph
// as "Dry Clean". The glyphs for dry cleaning and for "Other" are not the ones listed in
// billTypeChoice(), so changing one place leaves the other as it was.
QString billTypeIcon(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("washing")) return QStringLiteral("♨");  // the washing machine
    if (t == QLatin1String("dry clean") || t == QLatin1String("dryclean") || t == QLatin1String("dry-clean"))
        return QStringLiteral("✧");  // cleaning services
    if (t == QLatin1String("press")) return QStringLiteral("♒");      // the iron
    if (t == QLatin1String("other")) return QStringLiteral("⌂");      // the price tag
    return QStringLiteral("☑");                                       // select-all
}

QColor billTypeColour(const QString& type) { return reportkit::serviceColour(type, theme::kTealMid); }

// Trims and lower-cases first, so that differences in case or outer spaces in the row's status do
// not change the colour.
QColor billStatusColour(const QString& status) {
    return workStatusColour(status.trimmed().toLower());
}

// The fallback keeps file names from starting with a bare underscore: an empty prefix yields
// "Report_Bills_Summary_Report.pdf".
QString filePrefix(const ReportQuery& q) {
    const QString p = reportkit::filePrefixOf(q.choice(kBillType));
    return p.isEmpty() ? QStringLiteral("Report") : p;
}

}  // namespace billreports

namespace {

using namespace reportkit;
using billreports::kBillType;

// The comparison is exact and case-sensitive. The on-screen Bill Type column takes this function
// as a predicate, and exportHeaders(), summaryPdf() and summarySheet() call it, so that headers
// and cells agree on whether the column exists.
bool allTypes(const ReportQuery& q) { return q.choice(kBillType) == QLatin1String("All"); }

// The table's columns.
QList<ReportColumn> columns() {
    const Qt::Alignment right = Qt::AlignRight;
    return {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Booking No"), 160, Qt::AlignLeft, false, textCell("booking_no")},
        {QStringLiteral("Bill Date"), 100, Qt::AlignLeft, false, dateCell("bill_date")},
        {QStringLiteral("Time"), 100, Qt::AlignLeft, false, textCell("bill_time")},
        {QStringLiteral("Delivery Date"), 110, Qt::AlignLeft, false, dateCell("deliv_date")},
        {QStringLiteral("Bill No"), 160, Qt::AlignLeft, false, textCell("bill_no")},
        {QStringLiteral("Client Name"), 180, Qt::AlignLeft, false, textCell("c_name")},
        {QStringLiteral("Bill Type"), 100, Qt::AlignLeft, true, textCell("bill_type"), billreports::billTypeColour, allTypes},
        {QStringLiteral("Total Qty"), 90, right, false, quantityCell("tot_qty")},
        {QStringLiteral("Delivered Qty"), 150, right, false, quantityCell("deliv_qty")},
        {QStringLiteral("Bill Amt"), 110, right, false, moneyCell("bill_amt")},
        {QStringLiteral("S GST Amt"), 110, right, false, moneyCell("s_gst_amt")},
        {QStringLiteral("C GST Amt"), 110, right, false, moneyCell("c_gst_amt")},
        {QStringLiteral("Total Amt"), 120, right, false, moneyCell("grand_amt")},
        {QStringLiteral("Bill Status"), 120, Qt::AlignLeft, true, textCell("work_status"), billreports::billStatusColour},
        {QStringLiteral("Delivered Date"), 150, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return formatDateTime(row.value(u"delivered_date")); }},
    };
}

// The sums of the footer and the PDF: every quantity by its value.
struct Totals {
    double qty = 0, delivered = 0, amount = 0;
    explicit Totals(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            qty += number(r, u"tot_qty");
            delivered += number(r, u"deliv_qty");
            amount += number(r, u"grand_amt");
        }
    }
};

// Gives 15 headings for a single bill type and 16 for "All". The order is a contract: summaryPdf()
// and summarySheet() append their cells in this same sequence, and summaryPdf() also finds its
// numeric columns by counting back from the end.
QStringList exportHeaders(const ReportQuery& q) {
    QStringList h{QStringLiteral("S.No"),       QStringLiteral("Booking No"), QStringLiteral("Bill Date"),
                  QStringLiteral("Time"),       QStringLiteral("Delivery Date"), QStringLiteral("Bill No"),
                  QStringLiteral("Client Name")};
    if (allTypes(q)) h << QStringLiteral("Bill Type");
    h << QStringLiteral("Total Qty") << QStringLiteral("Delivered Qty") << QStringLiteral("Bill Amt")
      << QStringLiteral("S GST") << QStringLiteral("C GST") << QStringLiteral("Total Amt") << QStringLiteral("Status")
      << QStringLiteral("Delivered Date");
    return h;
}

ReportPdf summaryPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.title = s.query.choice(kBillType) + QStringLiteral(" Bills Summary Report");
    doc.period = s.query.periodLine();
    doc.headers = exportHeaders(s.query);
    const bool all = allTypes(s.query);
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Counting from the end makes the optional Bill Type column irrelevant. The last eight
    // headings are six numeric ones, then Status and Delivered Date: with 15 headings this marks 7
    // to 12, with 16 it marks 8 to 13. A heading added after Total Qty means adjusting the 8 or
    // the 2.
    for (qsizetype c = doc.headers.size() - 8; c < doc.headers.size() - 2; ++c) doc.numberColumns[c] = true;
    // S.No is numeric too, but sits at the front, outside the range marked above.
    doc.numberColumns[0] = true;
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QStringList cells{QString::number(i + 1),         text(r, u"booking_no"), formatDate(r.value(u"bill_date")),
                          text(r, u"bill_time"),          formatDate(r.value(u"deliv_date")), text(r, u"bill_no"),
                          text(r, u"c_name")};
        // Has to sit between the client name and the quantities, where exportHeaders() puts its
        // heading; otherwise every later cell would slide under the wrong one.
        if (all) cells << text(r, u"bill_type");
        cells << quantity(number(r, u"tot_qty")) << quantity(number(r, u"deliv_qty")) << fixed(number(r, u"bill_amt"), 2)
              << fixed(number(r, u"s_gst_amt"), 2) << fixed(number(r, u"c_gst_amt"), 2) << fixed(number(r, u"grand_amt"), 2)
              << text(r, u"work_status") << formatDateTime(r.value(u"delivered_date"));
        doc.rows.append(std::move(cells));
    }
    const Totals t(s.rows);
    // The PDF spells the currency as "Rs." with two decimals, while the screen's footer formats
    // the same sum through indianRupees().
    doc.totals = {QStringLiteral("Total Quantity: ") + quantity(t.qty) + QStringLiteral("    Total Delivered Qty: ") +
                  quantity(t.delivered) + QStringLiteral("    Total Amount: Rs.") + fixed(t.amount, 2)};
    return doc;
}

// Writes the same columns as the PDF, but numbers go in as number cells instead of formatted text.
// No totals row is added here.
void summarySheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = exportHeaders(s.query);
    const bool all = allTypes(s.query);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // Kept as a reference so that the cells land in the sheet's own row; a copy would be
        // filled and then thrown away.
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::numberCell(double(i + 1)) << SheetCell::textCell(text(r, u"booking_no"))
              << SheetCell::textCell(formatDate(r.value(u"bill_date"))) << SheetCell::textCell(text(r, u"bill_time"))
              << SheetCell::textCell(formatDate(r.value(u"deliv_date"))) << SheetCell::textCell(text(r, u"bill_no"))
              << SheetCell::textCell(text(r, u"c_name"));
        if (all) cells << SheetCell::textCell(text(r, u"bill_type"));
        // Quantities pass through quantityNumber() first, while the amounts below go in as read.
        // Both key lists must follow the heading order.
        for (const char16_t* k : {u"tot_qty", u"deliv_qty"})
            cells << SheetCell::numberCell(quantityNumber(number(r, QStringView(k))));
        for (const char16_t* k : {u"bill_amt", u"s_gst_amt", u"c_gst_amt", u"grand_amt"})
            cells << SheetCell::numberCell(number(r, QStringView(k)));
        cells << SheetCell::textCell(text(r, u"work_status")) << SheetCell::textCell(formatDateTime(r.value(u"delivered_date")));
    }
}

// Collects the functions above into one description. The footer and export entries are stored as
// callables, so they work on whatever rows or snapshot they are later given and hold no data of
// their own.
ReportSpec makeSpec() {
    ReportSpec s;
    s.name = QStringLiteral("Summary");
    s.path = ReportSummaryScreen::kPath;
    s.rowsKey = QStringLiteral("bills");
    s.success = success::kSuccessTextAnyCase;
    s.choices = {billreports::billTypeChoice()};
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕")},
        {QStringLiteral("bookingNo"), QStringLiteral("Booking No"), QStringLiteral("✉")},
        {QStringLiteral("billNo"), QStringLiteral("Bill No"), QStringLiteral("▤")},
        {QStringLiteral("minAmt"), QStringLiteral("Min Total Amt"), QStringLiteral("₹"), true},
        {QStringLiteral("maxAmt"), QStringLiteral("Max Total Amt"), QStringLiteral("₹"), true},
    };
    s.notices.empty = QStringLiteral("No data found for selected filters.");
    s.columns = columns();
    s.footer = [](const std::vector<RawJson>& rows) {
        const Totals t(rows);
        return QList<ReportFooterLine>{
            {QStringLiteral("Total Qty: ") + quantity(t.qty), QStringLiteral("Total Delivered Qty: ") + quantity(t.delivered),
             false, QStringLiteral("SummaryQty"), QStringLiteral("SummaryDeliveredQty")},
            {QString(), QStringLiteral("Total Amt: ") + indianRupees().format(t.amount), true, QString(),
             QStringLiteral("SummaryAmount")},
        };
    };
    s.exports.pdf = summaryPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(billreports::filePrefix(snap.query) + QStringLiteral("_Bills_Summary_Report.pdf"));
    };
    s.exports.sheet = summarySheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(billreports::filePrefix(snap.query) + QStringLiteral("_Bills_Summary_Report.xlsx"));
    };
    return s;
}

}  // namespace

const ReportSpec& ReportSummaryScreen::spec() {
    // Built on the first call and then shared by every instance of the screen. Being static, it
    // can be called in the constructor's initialiser list before the object exists, and the
    // reference stays valid after any single screen is gone.
    static const ReportSpec s = makeSpec();
    return s;
}

ReportSummaryScreen::ReportSummaryScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
