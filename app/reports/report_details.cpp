/*
 * Describes one report as data: a single ReportSpec, built on first use, gives ReportFrame the
 * request fields, the table columns, the footer and the two export functions. The table reads rows
 * through column callbacks, while the exports work from a snapshot that holds the rows and their
 * query. The chosen bill type goes into the request, the PDF title and the file names, and it
 * decides whether Bill Type is among the columns. Both exports share one header list, so their
 * cells must be written in its order.
 */
#include "reports/report_details.h"

#include "reports/report_kit.h"
#include "reports/report_summary.h"
#include "shell/money.h"

namespace app {

namespace {

using namespace reportkit;
using billreports::kBillType;

// A line's date: "dd-MM-yyyy" when it reads as one, else the text trimmed.
QString lineDate(const RawJson& row, QStringView key) { return formatDate(row.value(key)).trimmed(); }

// An exact match, with no trimming or folding of case, unlike billTypeToApi. The table column and
// both exports use this one test, so they agree on when Bill Type belongs.
bool allTypes(const ReportQuery& q) { return q.choice(kBillType) == QLatin1String("All"); }

// The four known types by their colours; anything else black at 54 %.
QColor detailsTypeColour(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("washing") || t == QLatin1String("dry clean") || t == QLatin1String("press") ||
        t == QLatin1String("other"))
        return billreports::billTypeColour(t);
    return QColor::fromRgba(0x8A000000);
}

QList<ReportColumn> columns() {
    const Qt::Alignment right = Qt::AlignRight;
    return {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Bill Date"), 100, Qt::AlignLeft, false, [](const RawJson& row, int) { return lineDate(row, u"bill_date"); }},
        {QStringLiteral("Delivery Date"), 110, Qt::AlignLeft, false, [](const RawJson& row, int) { return lineDate(row, u"deliv_date"); }},
        {QStringLiteral("Bill No"), 160, Qt::AlignLeft, false, textCell("bill_no")},
        {QStringLiteral("Client Name"), 180, Qt::AlignLeft, false, textCell("c_name")},
        {QStringLiteral("Particular"), 160, Qt::AlignLeft, false, textCell("cloth_name")},
        {QStringLiteral("Type"), 100, Qt::AlignLeft, false, textCell("work_type")},
        {QStringLiteral("Quantity"), 90, right, false, quantityCell("qty")},
        {QStringLiteral("Rate"), 110, right, false, moneyCell("rate")},
        {QStringLiteral("Amount"), 110, right, false, moneyCell("amount")},
        {QStringLiteral("Bill Type"), 110, Qt::AlignLeft, true, textCell("bill_type"), detailsTypeColour, allTypes},
    };
}

// Every quantity by its value and the amounts.
struct Totals {
    // The sums stay unrounded here and are formatted by the callers: three amounts of 10.004 add
    // up to 30.012, which the PDF prints as 30.01 although each line prints 10.00. With no rows
    // both stay at 0.
    double qty = 0, amount = 0;
    explicit Totals(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            qty += number(r, u"qty");
            amount += number(r, u"amount");
        }
    }
};

// Ten fixed headings, with Bill Type added last so that the positions of the others don't move;
// detailsPdf marks its number columns by position.
QStringList exportHeaders(const ReportQuery& q) {
    QStringList h{QStringLiteral("S.No"),        QStringLiteral("Bill Date"),   QStringLiteral("Delivery Date"),
                  QStringLiteral("Bill No"),     QStringLiteral("Client Name"), QStringLiteral("Particular"),
                  QStringLiteral("Type"),        QStringLiteral("Quantity"),    QStringLiteral("Rate"),
                  QStringLiteral("Amount")};
    if (allTypes(q)) h << QStringLiteral("Bill Type");
    return h;
}

// The six texts for positions 1 to 6 of exportHeaders, after S.No and before Quantity. Both
// exports take them from here, so a change of order must be made in the headers too.
QStringList lineTexts(const RawJson& r) {
    return {lineDate(r, u"bill_date"), lineDate(r, u"deliv_date"), text(r, u"bill_no"),
            text(r, u"c_name"), text(r, u"cloth_name"), text(r, u"work_type")};
}

// The rate as the server sent it ("0" when missing).
QString rateAsReceived(const RawJson& r) {
    const RawJson v = r.value(u"rate");
    return v.isNone() ? QStringLiteral("0") : v.text();
}

ReportPdf detailsPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.title = s.query.choice(kBillType) + QStringLiteral(" Bills Detail Report");
    doc.period = s.query.periodLine();
    doc.headers = exportHeaders(s.query);
    // Sized from the headers before any position is marked, since indexing needs the entries to
    // exist. Position 0 is S.No, and 7, 8 and 9 are Quantity, Rate and Amount.
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    for (int c : {0, 7, 8, 9}) doc.numberColumns[c] = true;
    const bool all = allTypes(s.query);
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QStringList cells{QString::number(i + 1)};
        // One number, six texts and three figures make ten cells, or eleven with Bill Type,
        // matching the headers for the same query. The rate keeps its received text here, while
        // the sheet writes it as a number.
        cells << lineTexts(r) << quantity(number(r, u"qty")) << rateAsReceived(r) << fixed(number(r, u"amount"), 2);
        if (all) cells << text(r, u"bill_type");
        doc.rows.append(std::move(cells));
    }
    const Totals t(s.rows);
    doc.totals = {QStringLiteral("Total Quantity: ") + quantity(t.qty) + QStringLiteral("    Total Amount: Rs.") +
                  fixed(t.amount, 2)};
    return doc;
}

void detailsSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = exportHeaders(s.query);
    const bool all = allTypes(s.query);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::numberCell(double(i + 1));
        // The loop holds the returned list for its whole run and takes each text by non-const
        // reference, so the strings can be moved into the cells.
        for (QString& t : lineTexts(r)) cells << SheetCell::textCell(std::move(t));
        cells << SheetCell::numberCell(quantityNumber(number(r, u"qty")));
        for (const char16_t* k : {u"rate", u"amount"}) cells << SheetCell::numberCell(number(r, QStringView(k)));
        if (all) cells << SheetCell::textCell(text(r, u"bill_type"));
    }
}

ReportSpec makeSpec() {
    ReportSpec s;
    s.name = QStringLiteral("Details");
    s.path = ReportDetailsScreen::kPath;
    s.rowsKey = QStringLiteral("bills");
    s.success = success::kSuccessTextAnyCase;
    s.choices = {billreports::billTypeChoice()};
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕")},
        {QStringLiteral("billNo"), QStringLiteral("Bill No (contains)"), QStringLiteral("▤")},
        {QStringLiteral("minAmt"), QStringLiteral("Min Amount"), QStringLiteral("₹"), true},
        {QStringLiteral("maxAmt"), QStringLiteral("Max Amount"), QStringLiteral("₹"), true},
    };
    s.fields = [](const ReportQuery& q, const UserContext& user) {
        FormFields f{{QStringLiteral("branch_code"), user.branchCode},
                     {QStringLiteral("fromDate"), q.from.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("toDate"), q.to.toString(QStringLiteral("yyyy-MM-dd"))},
                     {kBillType, ReportDetailsScreen::billTypeToApi(q.choice(kBillType))}};
        // The same word finds the typed text and names the form field, so these keys must match
        // those in s.texts. A blank entry is left out: spaces alone in Min Amount send no minAmt
        // at all.
        for (const char* k : {"clientName", "billNo", "minAmt", "maxAmt"}) {
            const QString v = q.text(QString::fromLatin1(k)).trimmed();
            if (!v.isEmpty()) f.append({QString::fromLatin1(k), v});
        }
        return f;
    };
    s.notices.onServerError = QStringLiteral("Server error. Please try again.");
    s.notices.onInvalidAnswer = true;
    s.notices.onTimeout = true;
    s.notices.onOtherFailure = true;
    s.notices.empty = QStringLiteral("No data found for selected filters.");
    s.columns = columns();
    s.columnsFollowCard = true;
    s.footer = [](const std::vector<RawJson>& rows) {
        const Totals t(rows);
        return QList<ReportFooterLine>{
            {QStringLiteral("Total Qty: ") + quantity(t.qty), QStringLiteral("Total Amt: ") + indianRupees().format(t.amount),
             false, QStringLiteral("DetailsQty"), QStringLiteral("DetailsAmount")},
        };
    };
    s.exports.pdf = detailsPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(billreports::filePrefix(snap.query) + QStringLiteral("_Bills_Detail_Report.pdf"));
    };
    s.exports.sheet = detailsSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) {
        return cleanFileName(billreports::filePrefix(snap.query) + QStringLiteral("_Bills_Detail_Report.xlsx"));
    };
    return s;
}

}  // namespace

// Trims and folds case, then answers with one fixed spelling: " DRY CLEAN " gives "Dry Clean". The
// inner space matters, so "dryclean" gives "All".
QString ReportDetailsScreen::billTypeToApi(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("washing")) return QStringLiteral("Washing");
    if (t == QLatin1String("dry clean")) return QStringLiteral("Dry Clean");
    if (t == QLatin1String("press")) return QStringLiteral("Press");
    if (t == QLatin1String("other")) return QStringLiteral("Other");
    return QStringLiteral("All");
}

// Built on the first call and kept until the program ends, so the reference handed to ReportFrame
// stays valid and every screen of this class shares one spec.
const ReportSpec& ReportDetailsScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportDetailsScreen::ReportDetailsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
