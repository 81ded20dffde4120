/*
 * Describes the report of delivered bills with their GST: what is asked of the server, how the
 * rows are ordered and shown, and how they are written to a PDF and a spreadsheet. makeSpec()
 * gathers these pieces as functions in one ReportSpec, which the screen's constructor hands to
 * ReportFrame. Fetched rows are raw JSON; arrange() checks and sorts them, and Figures then reads
 * their numbers, so the table, the footer and both exports work out total GST in the same way. The
 * exports take their bill type and dates from the snapshot that carries the rows.
 */
#include "reports/report_gst.h"

#include <algorithm>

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
using moneyreports::rupeeText;

// True for the choice "All" alone; an empty choice gives false. The Bill Type header and the Bill
// Type cells of both exports hang on this one test, which keeps headers and cells equal in number.
bool allTypes(const ReportQuery& q) { return q.choice(kBillType) == QLatin1String("All"); }

// A row's six figures, total GST being its SGST plus its CGST.
struct Figures {
    // Members are initialised in the order declared here, so gst must stay after sgst and cgst, or
    // the constructor would add two figures not yet read. With s_gst_amt 9 and c_gst_amt 9, gst
    // becomes 18.
    double qty = 0, bill = 0, sgst = 0, cgst = 0, gst = 0, grand = 0;
    Figures() = default;
    explicit Figures(const RawJson& r)
        : qty(number(r, u"tot_qty")),
          bill(number(r, u"bill_amt")),
          sgst(number(r, u"s_gst_amt")),
          cgst(number(r, u"c_gst_amt")),
          gst(sgst + cgst),
          grand(number(r, u"grand_amt")) {}
    // The sum takes the rows' own gst values, which agree with the summed sgst plus cgst apart
    // from rounding.
    void add(const Figures& f) {
        qty += f.qty;
        bill += f.bill;
        sgst += f.sgst;
        cgst += f.cgst;
        gst += f.gst;
        grand += f.grand;
    }
};

// The six sums over the rows of one fetch (the footer and both exports).
Figures totalsOf(const std::vector<RawJson>& rows) {
    // Starts from zeros, so a fetch without rows gives six zeros.
    Figures sum;
    for (const RawJson& r : rows) sum.add(Figures(r));
    return sum;
}

// The order of the rows: by `delivered_date`, else `deliv_date`, else 1 January 1970.
QDateTime sortKey(const RawJson& row) {
    // The first key that yields a date wins, so deliv_date counts only when delivered_date gives
    // none.
    for (const char16_t* key : {u"delivered_date", u"deliv_date"})
        if (const auto t = readDateTime(row.value(QStringView(key)).text())) return *t;
    // A fixed date keeps undated rows comparable and puts them ahead of bills dated after 1970.
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

// Checks first and sorts afterwards: nothing has been moved when false is returned, so the rows
// are then as they came.
bool arrange(std::vector<RawJson>& rows) {
    // A row that is no object ends the fetch as a failure.
    if (!std::all_of(rows.begin(), rows.end(), [](const RawJson& r) { return r.isObject(); })) return false;
    // Each key is worked out once and kept beside its row, so the dates are not parsed again at
    // every comparison.
    std::vector<std::pair<QDateTime, RawJson>> keyed;
    keyed.reserve(rows.size());
    // std::move(r) is only a cast; the row is moved when the pair is built, after sortKey(r) has
    // returned, so the key is read from an intact row.
    for (RawJson& r : rows) keyed.emplace_back(sortKey(r), std::move(r));
    // Only the dates are compared. The stable sort leaves bills of the same moment in the order
    // the server sent them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // The rows were emptied by the moves above; both vectors have the same length, so each slot is
    // filled again.
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = std::move(keyed[i].second);
    return true;
}

// Only a value that is none becomes a dash; a value that is present but empty keeps its empty
// text.
QString orDash(const RawJson& row, QStringView key) {
    const RawJson v = row.value(key);
    return v.isNone() ? QStringLiteral("-") : v.text();
}

// The columns of the on-screen table. A cell function gets the row and its index from zero, so the
// first row is shown as S.No 1.
QList<ReportColumn> columns() {
    // The key is captured as a QString, so the cell function owns its name for as long as the
    // column lives.
    auto date = [](const char16_t* k) {
        const QString name = QString::fromUtf16(k);
        return [name](const RawJson& row, int) { return formatDate(row.value(name)); };
    };
    // Takes a pointer to the Figures member to show. Each cell builds the row's Figures anew, so
    // total GST goes through the same addition as the sums do.
    auto money = [](double Figures::*field) {
        return [field](const RawJson& row, int) { return indianRupees().format(Figures(row).*field); };
    };
    const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight;
    ReportColumn gst{QStringLiteral("Total GST"),
                     110,
                     right,
                     true,
                     money(&Figures::gst),
                     [](const QString&) { return theme::kPrimary; }};
    ReportColumn grand{QStringLiteral("Grand Amt"), 120, right, true, money(&Figures::grand), [](const QString&) {
                           return theme::kGreenDark;
                       }};
    QList<ReportColumn> out{
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false,
         [](const RawJson&, int i) { return QString::number(i + 1); }},
        {QStringLiteral("Bill Date"), 100, left, false, date(u"bill_date")},
        {QStringLiteral("Delivery Date"), 110, left, false, date(u"deliv_date")},
        {QStringLiteral("Delivered Date"), 110, left, false, date(u"delivered_date")},
        {QStringLiteral("Bill No"), 160, left, false, [](const RawJson& r, int) { return orDash(r, u"bill_no"); }},
        {QStringLiteral("Client Name"), 160, left, false, [](const RawJson& r, int) { return orDash(r, u"c_name"); }},
        {QStringLiteral("Total Qty"), 100, right, false, quantityCell("tot_qty")},
        {QStringLiteral("Bill Amt"), 110, right, false, money(&Figures::bill)},
        {QStringLiteral("S GST Amt"), 110, right, false, money(&Figures::sgst)},
        {QStringLiteral("C GST Amt"), 110, right, false, money(&Figures::cgst)},
        gst,
        grand,
        {QStringLiteral("Bill Type"), 110, left, true, [](const RawJson& r, int) { return orDash(r, u"bill_type"); },
         ReportGstScreen::kindColour, allTypes},
    };
    // Set in one pass at the end, so a column added to the list above gets it too.
    for (ReportColumn& c : out) c.lines = 2;
    return out;
}

// The order here is the contract for gstPdf() and gstSheet(), which fill their cells by position:
// twelve headers, and a thirteenth for "All". A change here needs the same change in both.
QStringList exportHeaders(const ReportQuery& q) {
    QStringList h{QStringLiteral("S.No"),           QStringLiteral("Bill Date"), QStringLiteral("Delivery Date"),
                  QStringLiteral("Delivered Date"), QStringLiteral("Bill No"),   QStringLiteral("Client Name"),
                  QStringLiteral("Total Qty"),      QStringLiteral("Bill Amt"),  QStringLiteral("S GST"),
                  QStringLiteral("C GST"),          QStringLiteral("Total GST"), QStringLiteral("Grand Amt")};
    if (allTypes(q)) h << QStringLiteral("Bill Type");
    return h;
}

ReportPdf gstPdf(const ReportSnapshot& s) {
    ReportPdf doc = moneyreports::pdfHead(moneyreports::PdfHead::Gst);
    const QString type = s.query.choice(kBillType);
    // With the choice "All" the title reads "GST Report (Delivered Only) - All"; an empty choice
    // drops the dash as well.
    doc.title =
        QStringLiteral("GST Report (Delivered Only)") + (type.isEmpty() ? QString() : QStringLiteral(" - ") + type);
    doc.period = QStringLiteral("From ") + s.query.from.toString(QStringLiteral("dd-MM-yyyy")) +
                 QStringLiteral(" To ") + s.query.to.toString(QStringLiteral("dd-MM-yyyy"));
    doc.headers = exportHeaders(s.query);
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Indices into exportHeaders(): 0 is S.No and 6 to 11 run from Total Qty to Grand Amt. Index
    // 12, the optional Bill Type, stays marked as text. Moving a header means changing these too.
    for (int c : {0, 6, 7, 8, 9, 10, 11}) doc.numberColumns[c] = true;
    const bool all = allTypes(s.query);
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        const Figures f(r);
        QStringList cells{QString::number(i + 1),
                          formatDate(r.value(u"bill_date")),
                          formatDate(r.value(u"deliv_date")),
                          formatDate(r.value(u"delivered_date")),
                          text(r, u"bill_no"),
                          text(r, u"c_name"),
                          quantity(f.qty),
                          plain(f.bill),
                          plain(f.sgst),
                          plain(f.cgst),
                          plain(f.gst),
                          plain(f.grand)};
        // Comes last, to stand under the header that exportHeaders() appends on the same
        // condition.
        if (all) cells << text(r, u"bill_type");
        doc.rows.append(std::move(cells));
    }
    const Figures t = totalsOf(s.rows);
    // Across the page, its figures at the right.
    doc.totalsAtRight = false;
    // The first part stays empty, as the whole line of totals is the single string in totalsRight,
    // its six captions and figures parted by tabs.
    doc.totals = {QString()};
    // Each caption bold, its figure plain.
    doc.totalsPlainFigures = true;
    const QChar gap = QLatin1Char('\t');
    doc.totalsRight = {QStringLiteral("Total Qty: ") + quantity(t.qty) + gap + QStringLiteral("Bill Amt: ") +
                       plain(t.bill) + gap + QStringLiteral("S GST: ") + plain(t.sgst) + gap +
                       QStringLiteral("C GST: ") + plain(t.cgst) + gap + QStringLiteral("Total GST: ") + plain(t.gst) +
                       gap + QStringLiteral("Grand Total: ") + plain(t.grand)};
    return doc;
}

// Writes the same columns as the PDF, but the quantity and the amounts go in as numbers, while
// S.No and the dates are text.
void gstSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = exportHeaders(s.query);
    const bool all = allTypes(s.query);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        const Figures f(r);
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::textCell(QString::number(i + 1)) << SheetCell::textCell(formatDate(r.value(u"bill_date")))
              << SheetCell::textCell(formatDate(r.value(u"deliv_date")))
              << SheetCell::textCell(formatDate(r.value(u"delivered_date"))) << SheetCell::textCell(text(r, u"bill_no"))
              << SheetCell::textCell(text(r, u"c_name"));
        cells << SheetCell::numberCell(quantityNumber(f.qty));
        // Follows the header order from Bill Amt to Grand Amt.
        for (double v : {f.bill, f.sgst, f.cgst, f.gst, f.grand}) cells << SheetCell::numberCell(v);
        if (all) cells << SheetCell::textCell(text(r, u"bill_type"));
    }
    // One empty row, then the totals.
    sheet.appendRow({});
    const Figures t = totalsOf(s.rows);
    QList<SheetCell>& totals = sheet.addRow();
    totals << SheetCell::textCell(QStringLiteral("Totals"));
    // "Totals" and five empty cells fill columns 0 to 5, so the quantity lands in column 6, under
    // Total Qty.
    for (int i = 0; i < 5; ++i) totals << SheetCell::textCell(QString());
    totals << SheetCell::numberCell(quantityNumber(t.qty));
    for (double v : {t.bill, t.sgst, t.cgst, t.gst, t.grand}) totals << SheetCell::numberCell(v);
    // Fills the Bill Type column, so the totals row is as long as the rows above it.
    if (all) totals << SheetCell::textCell(QString());
}

// "GST_Report_Delivered_Dry_Clean_050325.xlsx", dated the day of the export.
QString fileName(const ReportQuery& q, const char* extension) {
    // An empty choice is named "All" in the file name, whereas the PDF title leaves it out.
    QString type = q.choice(kBillType);
    if (type.isEmpty()) type = QStringLiteral("All");
    type.replace(QLatin1Char(' '), QLatin1Char('_'));
    return cleanFileName(QStringLiteral("GST_Report_Delivered_") + type + QLatin1Char('_') +
                         ReportState::now().toString(QStringLiteral("ddMMyy")) + QLatin1Char('.') +
                         QLatin1String(extension));
}

// Starts from the frame shared by the money reports and then sets what is particular to this one,
// so the assignments must follow frameSpec().
ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::Gst);
    s.name = QStringLiteral("Gst");
    s.path = ReportGstScreen::kPath;
    s.rowsKey = QStringLiteral("bills");
    s.fromLabel = QStringLiteral("From Delivered Date");
    s.toLabel = QStringLiteral("To Delivered Date");
    s.badge = QStringLiteral("⛟  Status: Delivered Only");
    ReportChoice type = billreports::billTypeChoice();
    // The shared choice is changed to start empty. The check below then refuses the query until a
    // bill type is picked.
    type.initial = QString();
    type.placeholder = QStringLiteral("Select Bill Type");
    type.fieldIcon = billreports::billTypeIcon;
    s.choices = {type};
    // The bill type comes before the date order.
    s.check = [](const ReportQuery& q) -> std::optional<QString> {
        if (q.choice(kBillType).isEmpty()) return QStringLiteral("Please select Bill Type");
        return std::nullopt;
    };
    // The form sent with the request. Dates go out as yyyy-MM-dd, unlike the dd-MM-yyyy of the
    // PDF, and the status is fixed, so the user's choices cannot widen the report beyond delivered
    // bills.
    s.fields = [](const ReportQuery& q, const UserContext& user) {
        FormFields f;
        f.append({QStringLiteral("branch_code"), user.branchCode});
        f.append({QStringLiteral("fromDate"), q.from.toString(QStringLiteral("yyyy-MM-dd"))});
        f.append({QStringLiteral("toDate"), q.to.toString(QStringLiteral("yyyy-MM-dd"))});
        f.append({QStringLiteral("billType"), q.choice(kBillType)});
        f.append({QStringLiteral("billStatus"), QStringLiteral("Delivered")});
        return f;
    };
    s.arrange = arrange;
    s.headersAligned = true;
    s.columns = columns();
    s.alternateRows = true;
    s.tableBodyHeight = 420;
    s.footerTiles = true;
    // Shows five of the six sums; the bill amount is left to the exports.
    s.footer = [](const std::vector<RawJson>& rows) {
        const Figures t = totalsOf(rows);
        return QList<ReportFooterLine>{
            {QStringLiteral("Total Qty"), quantity(t.qty), false, QString(), QStringLiteral("GstQty")},
            {QStringLiteral("Total SGST"), rupeeText(t.sgst), false, QString(), QStringLiteral("GstSgst")},
            {QStringLiteral("Total CGST"), rupeeText(t.cgst), false, QString(), QStringLiteral("GstCgst")},
            {QStringLiteral("Total GST"), rupeeText(t.gst), false, QString(), QStringLiteral("GstTotal")},
            {QStringLiteral("Grand Total"), rupeeText(t.grand), false, QString(), QStringLiteral("GstGrand")},
        };
    };
    s.exports.pdf = gstPdf;
    // Named from the snapshot's query, so the bill type in the name is the one stored with the
    // exported rows.
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileName(snap.query, "pdf"); };
    s.exports.sheet = gstSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileName(snap.query, "xlsx"); };
    return s;
}

}  // namespace

// Ignores case and outer spaces for the names tested here; the shared lookup below gets the type
// as it came.
QColor ReportGstScreen::kindColour(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("all")) return theme::kTealLight;
    if (t == QLatin1String("dry_clean") || t == QLatin1String("dry cleaning")) return theme::kGreen;
    if (t == QLatin1String("others")) return theme::kBlue;
    // kTealMid from the shared lookup is swapped for black at 54 %; any other colour passes
    // through unchanged.
    const QColor c = billreports::billTypeColour(type);
    return c == theme::kTealMid ? theme::kBlack54 : c;  // any other kind: black at 54 %
}

// Built on the first call and kept until the program ends, so references to it stay valid for each
// screen.
const ReportSpec& ReportGstScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

// spec() is static, so it can be called here before the base class exists.
ReportGstScreen::ReportGstScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
