/*
 * Describes a report of payments against bills as a ReportSpec for ReportFrame, which loads it
 * page by page. The bill type picked decides the shape of the result: with "All" a Bill Type
 * column is added to the table and to both exports, and allTypes is the one test they share. The
 * footer and the PDF get their totals from Sums, over the rows each is handed. The exports take
 * their title, headings and file name from the query stored in the snapshot beside the rows.
 */
#include "reports/report_bills_paid.h"

#include "reports/money_kit.h"
#include "reports/report_kit.h"
#include "reports/report_summary.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using billreports::kBillType;
using moneyreports::indianRupees;
using moneyreports::plain;

// Compares the exact text, case included. Headings and cells are both added on this answer, so
// they must go on using the same test or the last column would lose its heading or its values.
// With a single type picked, the column would only repeat that type.
bool allTypes(const ReportQuery& q) { return q.choice(kBillType) == QLatin1String("All"); }

ReportChoice mopChoice() {
    ReportChoice c;
    // The key is the class's own constant because fileName reads the picked mode back through it.
    c.key = ReportBillsPaidScreen::kBillMop;
    c.label = QStringLiteral("Mode of Payment");
    c.sheetTitle = QStringLiteral("Select MOP");
    c.items = {
        {QStringLiteral("Cash"), QStringLiteral("Cash"), QStringLiteral("₹"), theme::kGreenDark},
        {QStringLiteral("Online"), QStringLiteral("Online"), QStringLiteral("⌁"), theme::kDeepBlue},
        {QStringLiteral("Card"), QStringLiteral("Card"), QStringLiteral("▭"), theme::kPurpleDark},
        {QStringLiteral("Cheque"), QStringLiteral("Cheque"), QStringLiteral("✎"), theme::kBrown},
        {QStringLiteral("From Advance"), QStringLiteral("From Advance"), QStringLiteral("◈"), theme::kWarning},
        {QStringLiteral("Mix"), QStringLiteral("Mix"), QStringLiteral("⇄"), theme::kCyanDark},
        {QStringLiteral("Unpaid"), QStringLiteral("Unpaid"), QStringLiteral("⊘"), theme::kDanger},
        {QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("☑"), theme::kTealLight},
    };
    // Has to be spelled like one of the items above, as the items are known by their text.
    c.initial = QStringLiteral("All");
    c.chipLabel = QStringLiteral("MOP");
    // Ignores the value, so the field shows the rupee sign whichever mode is picked.
    c.fieldIcon = [](const QString&) { return QStringLiteral("₹"); };
    return c;
}

// Spellings are compared trimmed and in lower case, so " Dry_Clean " becomes "dry_clean" and turns
// green. The two tests here come first and win over billTypeColour.
QColor kindColour(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("dry_clean") || t == QLatin1String("dry cleaning")) return theme::kGreen;
    if (t == QLatin1String("others")) return theme::kBlue;
    // Teal is read as billTypeColour's answer for a type it does not know. Were a known type ever
    // given kTealMid, it would turn grey here too.
    const QColor c = billreports::billTypeColour(type);
    return c == theme::kTealMid ? theme::kMuted : c;  // anything else grey
}

// One pass in the constructor fills both figures, and an empty list leaves them at 0. The amounts
// are added as read, and formatting is left to the caller.
struct Sums {
    double total = 0, paid = 0;
    explicit Sums(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            total += number(r, u"grand_amt");
            paid += number(r, u"paid_amt");
        }
    }
};

QList<ReportColumn> columns() {
    // The returned lambda holds its own copy of the key, since it lives on in the spec long after
    // this function has returned. The text is also converted once per column, not once per cell.
    auto key = [](const char* k) {
        const QString name = QString::fromLatin1(k);
        return [name](const RawJson& row, int) { return text(row, name); };
    };
    // Built the same way, but shows the amount through indianRupees; the PDF writes the same
    // amounts with plain, and the sheet stores them as numbers.
    auto money = [](const char* k) {
        const QString name = QString::fromLatin1(k);
        return [name](const RawJson& row, int) { return indianRupees().format(number(row, name)); };
    };
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
    // Made apart from the list because its colour depends on two fields of the row, which a
    // function given only the cell's text could not compare.
    ReportColumn paid{QStringLiteral("Paid Amt"), 110, right, true, money("paid_amt")};
    // Orange once the payment reaches the bill's total, green while it is less.
    paid.colourOfRow = [](const RawJson& row) {
        // With a bill of 500, a payment of 500 is orange and one of 300 green. A bill of 0 with 0
        // paid counts as reached and is orange.
        return number(row, u"paid_amt") >= number(row, u"grand_amt") ? theme::kWarning : theme::kSuccess;
    };
    // Bill Type stands last and carries allTypes as its condition, so leaving it out does not
    // shift the other columns.
    QList<ReportColumn> out{
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false,
         [](const RawJson&, int i) { return QString::number(i + 1); }},
        {QStringLiteral("Paid Date"), 110, left, false,
         [](const RawJson& row, int) { return formatDate(row.value(u"paid_date")); }},
        {QStringLiteral("Paid Time"), 90, left, false, key("paid_time")},
        {QStringLiteral("Bill No"), 160, left, false, key("bill_no")},
        {QStringLiteral("Client Name"), 180, left, false, key("c_name")},
        {QStringLiteral("Total Amt"), 110, right, false, money("grand_amt")},
        paid,
        {QStringLiteral("Mode of Payment"), 150, left, false, key("mode_of_payment")},
        {QStringLiteral("Bill Type"), 120, left, true, key("bill_type"), kindColour, allTypes},
    };
    // Cells of two lines, the bill number of four.
    for (ReportColumn& c : out) c.lines = c.title == QLatin1String("Bill No") ? 4 : 2;
    return out;
}

// Gives eight headings, or nine with Bill Type. The caller names the payment column, as the PDF
// uses the short "MOP" and the sheet the full words.
QStringList exportHeaders(const ReportQuery& q, const QString& mopTitle) {
    QStringList h{QStringLiteral("S.No"),        QStringLiteral("Paid Date"),
                  QStringLiteral("Paid Time"),   QStringLiteral("Bill No"),
                  QStringLiteral("Client Name"), QStringLiteral("Total Amt"),
                  QStringLiteral("Paid Amt"),    mopTitle};
    if (allTypes(q)) h << QStringLiteral("Bill Type");
    return h;
}

ReportPdf paidPdf(const ReportSnapshot& s) {
    ReportPdf doc = moneyreports::pdfHead(moneyreports::PdfHead::Frame);
    doc.title = s.query.choice(kBillType) + QStringLiteral(" Bills Payment Wise Report");
    doc.gapAfterTitle = 6;
    doc.period = QStringLiteral("Paid Date: ") + s.query.from.toString(QStringLiteral("dd-MM-yyyy")) +
                 QStringLiteral(" to ") + s.query.to.toString(QStringLiteral("dd-MM-yyyy"));
    doc.headers = exportHeaders(s.query, QStringLiteral("MOP"));
    // Needs one flag for each heading, so it is sized only after the headings are set.
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Columns 0, 5 and 6 are S.No, Total Amt and Paid Amt. They lie within the eight fixed
    // headings, so the indexes hold with or without Bill Type.
    doc.numberColumns[0] = doc.numberColumns[5] = doc.numberColumns[6] = true;
    const bool all = allTypes(s.query);
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // The order must follow exportHeaders, since cells meet their headings by position alone.
        QStringList cells{QString::number(i + 1),
                          formatDate(r.value(u"paid_date")),
                          text(r, u"paid_time"),
                          text(r, u"bill_no"),
                          text(r, u"c_name"),
                          plain(number(r, u"grand_amt")),
                          plain(number(r, u"paid_amt")),
                          text(r, u"mode_of_payment")};
        if (all) cells << text(r, u"bill_type");
        doc.rows.append(std::move(cells));
    }
    // For two rows with totals of 500 and 300 and payments of 500 and 100, this gives 800 and 600.
    const Sums sums(s.rows);
    doc.totalsFill = theme::kGrey300;
    doc.totalsPlainFigures = true;
    doc.totals = {QStringLiteral("Total Bill Amt: ") + plain(sums.total) + QStringLiteral("\tTotal Paid Amt: ") +
                  plain(sums.paid)};
    return doc;
}

// Only the two amounts are number cells, ready for adding up; the serial number is stored as text
// here.
void paidSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = exportHeaders(s.query, QStringLiteral("Mode of Payment"));
    const bool all = allTypes(s.query);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // The row is filled in place through this reference, which is used only until the next
        // addRow.
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::textCell(QString::number(i + 1)) << SheetCell::textCell(formatDate(r.value(u"paid_date")))
              << SheetCell::textCell(text(r, u"paid_time")) << SheetCell::textCell(text(r, u"bill_no"))
              << SheetCell::textCell(text(r, u"c_name")) << SheetCell::numberCell(number(r, u"grand_amt"))
              << SheetCell::numberCell(number(r, u"paid_amt")) << SheetCell::textCell(text(r, u"mode_of_payment"));
        if (all) cells << SheetCell::textCell(text(r, u"bill_type"));
    }
}

// "BillsPaid_Dry_Clean_From_Advance_20240401_to_20240430.xlsx"
QString fileName(const ReportQuery& q, const char* extension) {
    // Both dates are written year first, so files of the same type and mode sort by period. The
    // dot is added here, so callers pass the bare extension.
    const QString name = QStringLiteral("BillsPaid_") + filePrefixOf(q.choice(kBillType)) + QLatin1Char('_') +
                         filePrefixOf(q.choice(ReportBillsPaidScreen::kBillMop)) + QLatin1Char('_') +
                         q.from.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("_to_") +
                         q.to.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('.') + QLatin1String(extension);
    return cleanFileName(name);
}

ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::PaidBills);
    s.name = QStringLiteral("BillsPaid");
    s.path = ReportBillsPaidScreen::kPath;
    s.rowsKey = QStringLiteral("payments");
    s.fromLabel = QStringLiteral("From Paid Date");
    s.toLabel = QStringLiteral("To Paid Date");
    // This is the report's own copy, so the chip label set on it does not reach other reports that
    // use billTypeChoice.
    ReportChoice type = billreports::billTypeChoice();
    type.chipLabel = QStringLiteral("Bill Type");
    s.choices = {type, mopChoice()};
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕"), false,
         QStringLiteral("Client")},
        {QStringLiteral("mobileNo"), QStringLiteral("Mobile (contains)"), QStringLiteral("✆"), true,
         QStringLiteral("Mobile"), true},
        {QStringLiteral("billNo"), QStringLiteral("Bill No (contains)"), QStringLiteral("▤"), false,
         QStringLiteral("Bill No")},
        {QStringLiteral("paymentNo"), QStringLiteral("Payment No (contains)"), QStringLiteral("#"), false,
         QStringLiteral("Payment No")},
        {QStringLiteral("minTotalAmt"), QStringLiteral("Min Total Amt"), QStringLiteral("₹"), true,
         QStringLiteral("Min Total")},
        {QStringLiteral("maxTotalAmt"), QStringLiteral("Max Total Amt"), QStringLiteral("₹"), true,
         QStringLiteral("Max Total")},
        {QStringLiteral("minPaidAmt"), QStringLiteral("Min Paid Amt"), QStringLiteral("₹"), true,
         QStringLiteral("Min Paid")},
        {QStringLiteral("maxPaidAmt"), QStringLiteral("Max Paid Amt"), QStringLiteral("₹"), true,
         QStringLiteral("Max Paid")},
    };
    s.chips = true;
    // Uses ReportPaging's own defaults.
    s.paging = ReportPaging{};
    s.notices.refusalMissing = QStringLiteral("No records found");
    s.columns = columns();
    // Takes the whole state and not just the rows, because it also needs the server's count. The
    // sums cover only the rows loaded so far and change as further pages arrive.
    s.footerOf = [](const ReportState& state) {
        const Sums sums(state.rows());
        // With 50 rows loaded of 120 this reads "Loaded: 50 / 120". A count below 1 is treated as
        // not known, and the line stays "Loaded: 50".
        const QString loaded =
            QStringLiteral("Loaded: ") + QString::number(state.rows().size()) +
            (state.totalCount() >= 1 ? QStringLiteral(" / ") + QString::number(state.totalCount()) : QString());
        return QList<ReportFooterLine>{
            {loaded, QStringLiteral("Total Amt: ") + indianRupees().format(sums.total), false,
             QStringLiteral("PaidLoaded"), QStringLiteral("PaidTotal")},
            {QStringLiteral("Bills shown: ") + QString::number(state.rows().size()),
             QStringLiteral("Total Paid Amt: ") + indianRupees().format(sums.paid), false, QStringLiteral("PaidShown"),
             QStringLiteral("PaidPaid")},
        };
    };
    s.exports.pdf = paidPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileName(snap.query, "pdf"); };
    s.exports.sheet = paidSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileName(snap.query, "xlsx"); };
    return s;
}

}  // namespace

// The spec is made once, when first asked for, and later screens reuse it, so nothing belonging to
// one user or branch may be put into it.
const ReportSpec& ReportBillsPaidScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportBillsPaidScreen::ReportBillsPaidScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
