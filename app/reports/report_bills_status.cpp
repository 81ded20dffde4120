/*
 * Describes a report of bills by work status as a ReportSpec for ReportFrame. Two choices shape
 * it: the Delivered Date column appears only for the status "Delivered", and Bill Type only when
 * all types are asked for, in the table as in the exports. An export row is put together from a
 * serial number, headTexts, the six values of kNumberKeys and tailTexts, and that order has to
 * match exportHeaders. Totals feeds both the footer and the PDF.
 */
#include "reports/report_bills_status.h"

#include "reports/report_kit.h"
#include "reports/report_summary.h"
#include "shell/money.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using billreports::kBillType;
// A reference, not a copy, so this name does not depend on the order in which static objects are
// initialised.
const QString& kBillStatus = ReportBillsStausScreen::kBillStatus;

// Case counts in this test, while delivered below trims the status and ignores case. Both decide
// on optional columns in the table, the headings and the cells alike.
bool allTypes(const ReportQuery& q) { return q.choice(kBillType) == QLatin1String("All"); }
bool delivered(const ReportQuery& q) { return q.choice(kBillStatus).trimmed().toLower() == QLatin1String("delivered"); }

// The bill type's colour; "others" is the Other kind here too.
QColor typeColour(const QString& type) {
    // Only "others" is replaced, in any case and with spaces around it; other types are passed on
    // just as they came.
    return billreports::billTypeColour(type.trimmed().toLower() == QLatin1String("others") ? QStringLiteral("other") : type);
}

// A total of 1,000 rupees or more stands out in red.
QColor totalColour(const QString& shown) {
    // Only the formatted text reaches this function, so the number has to be recovered from it.
    // Dropping the currency sign and the commas turns "₹1,250.50" into "1250.50", which reads as
    // 1250.5 and is red.
    QString digits;
    for (const QChar c : shown)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')) digits.append(c);
    // Text without a readable number, such as an empty cell, leaves ok false and takes the normal
    // colour: black with an alpha of 0xDD, about 87 percent opaque.
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok && v >= 1000 ? theme::kRedAccent : QColor::fromRgba(0xDD000000);
}

// The same totals are bold as well.
bool largeTotal(const QString& shown) { return totalColour(shown) == theme::kRedAccent; }

// The colours of the four statuses repeat those in statusColour, so a change to one belongs in the
// other, or the picker and the table will differ.
ReportChoice statusChoice() {
    ReportChoice c;
    c.key = kBillStatus;
    c.label = QStringLiteral("Bill Status");
    c.sheetTitle = QStringLiteral("Select Bill Status");
    c.items = {
        {QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("☑"), theme::kTealMid},
        {QStringLiteral("In Process"), QStringLiteral("In Process"), QStringLiteral("⌛"), theme::kAmber},
        {QStringLiteral("Workdone"), QStringLiteral("Workdone"), QStringLiteral("⧗"), theme::kSlate},
        {QStringLiteral("Delivered"), QStringLiteral("Delivered"), QStringLiteral("➜"), theme::kGreen},
        {QStringLiteral("Void"), QStringLiteral("Void"), QStringLiteral("⊘"), theme::kRed},
    };
    c.initial = QStringLiteral("All");
    // The same tick stands in the field whatever status is picked.
    c.fieldIcon = [](const QString&) { return QStringLiteral("✔"); };
    return c;
}

QList<ReportColumn> columns() {
    const Qt::Alignment right = Qt::AlignRight;
    // The entries are filled by position, so the empty {} and nullptr must stay: they hold the
    // places of a condition and a colour function that those columns do without. The delivered and
    // allTypes entries are conditions that make their columns optional.
    return {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Bill Date"), 100, Qt::AlignLeft, false, dateCell("bill_date")},
        {QStringLiteral("Time"), 90, Qt::AlignLeft, false, textCell("bill_time")},
        {QStringLiteral("Delivery Date"), 110, Qt::AlignLeft, false, dateCell("deliv_date")},
        {QStringLiteral("Bill No"), 160, Qt::AlignLeft, false, textCell("bill_no")},
        {QStringLiteral("Client Name"), 180, Qt::AlignLeft, false, textCell("c_name")},
        {QStringLiteral("Total Qty"), 90, right, false, quantityCell("tot_qty")},
        {QStringLiteral("Delivered Qty"), 110, right, false, quantityCell("deliv_qty")},
        {QStringLiteral("Bill Amt"), 110, right, false, moneyCell("bill_amt")},
        {QStringLiteral("S GST Amt"), 110, right, false, moneyCell("s_gst_amt")},
        {QStringLiteral("C GST Amt"), 110, right, false, moneyCell("c_gst_amt")},
        {QStringLiteral("Total Amt"), 120, right, false, moneyCell("grand_amt"), totalColour, {}, largeTotal},
        {QStringLiteral("Bill Status"), 120, Qt::AlignLeft, true, textCell("work_status"), ReportBillsStausScreen::statusColour},
        {QStringLiteral("Delivered Date"), 160, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return formatDateTime(row.value(u"delivered_date")); }, nullptr, delivered},
        {QStringLiteral("Bill Type"), 110, Qt::AlignLeft, true, textCell("bill_type"), typeColour, allTypes},
    };
}

// Every quantity by its value, the amounts by theirs.
struct Totals {
    // Inside this struct the field delivered hides the function of the same name. It holds a
    // quantity and has nothing to do with the status picked.
    double qty = 0, delivered = 0, bill = 0, sgst = 0, cgst = 0, grand = 0;
    // Adds all six figures in one pass, without rounding; no rows leave them at 0.
    explicit Totals(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            qty += number(r, u"tot_qty");
            delivered += number(r, u"deliv_qty");
            bill += number(r, u"bill_amt");
            sgst += number(r, u"s_gst_amt");
            cgst += number(r, u"c_gst_amt");
            grand += number(r, u"grand_amt");
        }
    }
};

// Thirteen headings are fixed, and up to two more follow. When both are present, Delivered Date
// comes before Bill Type, the order tailTexts also keeps.
QStringList exportHeaders(const ReportQuery& q) {
    QStringList h{QStringLiteral("S.No"),      QStringLiteral("Bill Date"),     QStringLiteral("Time"),
                  QStringLiteral("Delivery Date"), QStringLiteral("Bill No"),   QStringLiteral("Client Name"),
                  QStringLiteral("Total Qty"), QStringLiteral("Delivered Qty"), QStringLiteral("Bill Amt"),
                  QStringLiteral("S GST"),     QStringLiteral("C GST"),         QStringLiteral("Total Amt"),
                  QStringLiteral("Status")};
    if (delivered(q)) h << QStringLiteral("Delivered Date");
    if (allTypes(q)) h << QStringLiteral("Bill Type");
    return h;
}

// Fills the five columns after S.No. The serial number is left to the callers, because the PDF
// writes it as text and the sheet as a number.
QStringList headTexts(const RawJson& r) {
    return {formatDate(r.value(u"bill_date")), text(r, u"bill_time"), formatDate(r.value(u"deliv_date")),
            text(r, u"bill_no"), text(r, u"c_name")};
}

// The order matters twice: it follows headings 6 to 11, and the first two must be the quantities,
// as both exports format k < 2 differently from the amounts. Both loops stop at 6, so a key added
// here needs them changed too.
const char16_t* const kNumberKeys[] = {u"tot_qty", u"deliv_qty", u"bill_amt", u"s_gst_amt", u"c_gst_amt", u"grand_amt"};

// Tests the same conditions in the same order as exportHeaders, which keeps each optional cell
// under its heading.
QStringList tailTexts(const RawJson& r, const ReportQuery& q) {
    QStringList out{text(r, u"work_status")};
    if (delivered(q)) out << formatDateTime(r.value(u"delivered_date"));
    if (allTypes(q)) out << text(r, u"bill_type");
    return out;
}

ReportPdf statusPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.gapAfterShop = 5;
    doc.title = s.query.choice(kBillType) + QStringLiteral(" Bills Status Wise Report");
    doc.period = QStringLiteral("Bill Date: ") + s.query.from.toString(QStringLiteral("dd-MM-yyyy")) +
                 QStringLiteral(" to ") + s.query.to.toString(QStringLiteral("dd-MM-yyyy"));
    doc.headers = exportHeaders(s.query);
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Column 0 is S.No, and 6 to 11 are the values of kNumberKeys. All are among the fixed
    // headings, so they stay valid whichever optional columns are present.
    for (int c : {0, 6, 7, 8, 9, 10, 11}) doc.numberColumns[c] = true;
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QStringList cells{QString::number(i + 1)};
        cells << headTexts(r);
        for (int k = 0; k < 6; ++k) {
            const double v = number(r, QStringView(kNumberKeys[k]));
            // Quantities go through quantity, while amounts get two decimals.
            cells << (k < 2 ? quantity(v) : fixed(v, 2));
        }
        cells << tailTexts(r, s.query);
        doc.rows.append(std::move(cells));
    }
    // Summed from the rows' own values and not from the formatted cells, so rounding in the cells
    // does not add up in the totals.
    const Totals t(s.rows);
    // Bare figures, without a currency sign.
    doc.totals = {QStringLiteral("Total Qty: ") + quantity(t.qty) + QStringLiteral("    Total Delivered Qty: ") +
                  quantity(t.delivered) + QStringLiteral("    Bill Amt: ") + fixed(t.bill, 2) +
                  QStringLiteral("    S GST: ") + fixed(t.sgst, 2) + QStringLiteral("    C GST: ") + fixed(t.cgst, 2) +
                  QStringLiteral("    Grand Total: ") + fixed(t.grand, 2)};
    doc.gapBeforeTotals = 10;
    doc.totalsAtRight = false;
    doc.totalsAlign = Qt::AlignRight;
    doc.totalsFill = theme::kGrey300;
    doc.totalsBorder = 0;
    doc.totalsSize = 10;
    return doc;
}

void statusSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = exportHeaders(s.query);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::numberCell(double(i + 1));
        // The list is a temporary that lives until the loop ends, so its strings can be moved out
        // instead of copied. The reference must stay non-const for that.
        for (QString& t : headTexts(r)) cells << SheetCell::textCell(std::move(t));
        for (int k = 0; k < 6; ++k) {
            const double v = number(r, QStringView(kNumberKeys[k]));
            // Numbers, not text, so the sheet can add them up; amounts go in as read, without the
            // PDF's rounding to two decimals.
            cells << SheetCell::numberCell(k < 2 ? quantityNumber(v) : v);
        }
        for (QString& t : tailTexts(r, s.query)) cells << SheetCell::textCell(std::move(t));
    }
}

// "<type>_<status>_Bills_Status_Wise_Report<ext>", the status part left out when blank.
QString fileName(const ReportSnapshot& snap, const QString& ext) {
    // A status of "In Process" adds "_In_Process" after the type's prefix. The extension is passed
    // in with its dot.
    const QString status = filePrefixOf(snap.query.choice(kBillStatus));
    QString name = billreports::filePrefix(snap.query);
    if (!status.isEmpty()) name += QLatin1Char('_') + status;
    return cleanFileName(name + QStringLiteral("_Bills_Status_Wise_Report") + ext);
}

ReportSpec makeSpec() {
    ReportSpec s;
    s.name = QStringLiteral("Status");
    s.path = ReportBillsStausScreen::kPath;
    s.rowsKey = QStringLiteral("bills");
    s.success = success::kSuccessTextAnyCase;
    ReportChoice type = billreports::billTypeChoice();
    // Treats "others" as typeColour does, so the field's icon and the table's colour agree on the
    // kind. It is set on this report's own copy of the choice.
    type.fieldIcon = [](const QString& v) {
        return billreports::billTypeIcon(v.trimmed().toLower() == QLatin1String("others") ? QStringLiteral("other") : v);
    };
    s.choices = {type, statusChoice()};
    s.fromLabel = QStringLiteral("From Bill Date");
    s.toLabel = QStringLiteral("To Bill Date");
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕")},
        {QStringLiteral("billNo"), QStringLiteral("Bill No (contains)"), QStringLiteral("▤")},
        {QStringLiteral("minAmt"), QStringLiteral("Min Total Amt"), QStringLiteral("₹"), true},
        {QStringLiteral("maxAmt"), QStringLiteral("Max Total Amt"), QStringLiteral("₹"), true},
    };
    s.notices.onServerError = QStringLiteral("Server error. Please try again.");
    s.notices.onInvalidAnswer = true;
    s.notices.onTimeout = true;
    s.notices.onOtherFailure = false;
    s.notices.empty = QStringLiteral("No data found.");
    s.columns = columns();
    s.columnsFollowCard = true;
    // Shows the quantities and the grand total only; the bill amount and the two taxes are
    // totalled in the PDF. The second line has no right-hand figure, so its text and its name are
    // both empty.
    s.footer = [](const std::vector<RawJson>& rows) {
        const Totals t(rows);
        return QList<ReportFooterLine>{
            {QStringLiteral("Total Qty: ") + quantity(t.qty), QStringLiteral("Total Amt: ") + indianRupees().format(t.grand),
             false, QStringLiteral("StatusQty"), QStringLiteral("StatusAmount")},
            {QStringLiteral("Total Delivered Qty: ") + quantity(t.delivered), QString(), false,
             QStringLiteral("StatusDeliveredQty"), QString()},
        };
    };
    s.exports.pdf = statusPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileName(snap, QStringLiteral(".pdf")); };
    s.exports.sheet = statusSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileName(snap, QStringLiteral(".xlsx")); };
    return s;
}

}  // namespace

// Trims and ignores case, so "IN PROCESS" is amber as well. A status it does not know keeps the
// normal text colour, so a new one from the server still shows.
QColor ReportBillsStausScreen::statusColour(const QString& status) {
    const QString t = status.trimmed().toLower();
    if (t == QLatin1String("delivered")) return theme::kGreen;
    if (t == QLatin1String("in process")) return theme::kAmber;
    if (t == QLatin1String("workdone")) return theme::kSlate;
    if (t == QLatin1String("void")) return theme::kRed;
    return QColor::fromRgba(0xDD000000);
}

// Initialised at the first call, when the constants makeSpec reads are ready, as long as no other
// static object calls it during start-up.
const ReportSpec& ReportBillsStausScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

// The three strings are taken by value and moved on, so a caller passing temporaries causes no
// extra copy.
ReportBillsStausScreen::ReportBillsStausScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
