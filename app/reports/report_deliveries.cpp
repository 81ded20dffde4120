/*
 * Defines two reports on handed-over clothes, one per delivered bill with quantities and amounts,
 * the other per handover with client and employee. Both start from one base spec that holds their
 * shared filters, messages and notices, and each then adds its name, path, columns, footer and
 * exports. Quantities, names and totals are worked out by small helpers that the table, footer,
 * PDF and spreadsheet call alike, so the outputs agree for the same rows. In both exports
 * headings, cells and number-column positions must keep the same order.
 */
#include "reports/report_deliveries.h"

#include "reports/report_kit.h"
#include "shell/money.h"
#include "shell/theme.h"

namespace app {

namespace deliveryreports {

using namespace reportkit;

namespace {

// A value's number, or none when it is missing or no number.
std::optional<double> numberIfAny(const RawJson& value) {
    // Checks that the text really is a number before converting it, so a missing or unreadable
    // value can be told apart from a genuine 0. Quantities depends on that difference.
    if (value.isNone() || !JsonText::Decimal::read(value.text().trimmed())) return std::nullopt;
    return number(value);
}

// Falls back in steps: the name, then the word with the id in brackets, then "N/A". A blank name
// with c_code 57 gives "Client(57)" when the word is "Client". Both values are trimmed first, so
// one made of blanks counts as absent.
QString nameOr(const RawJson& row, QStringView nameKey, QStringView idKey, const QString& idWord) {
    const QString name = text(row, nameKey).trimmed();
    if (!name.isEmpty()) return name;
    const QString id = text(row, idKey).trimmed();
    if (!id.isEmpty()) return idWord + QLatin1Char('(') + id + QLatin1Char(')');
    return QStringLiteral("N/A");
}

}  // namespace

// Used by the pending report's table and exports; the delivered report shows c_name directly.
QString clientName(const RawJson& row) { return nameOr(row, u"client_name", u"c_code", QStringLiteral("Client")); }

QString employeeName(const RawJson& row) { return nameOr(row, u"employee_name", u"user_id", QStringLiteral("User")); }

// Reads one row's three quantities. Total and delivered have to be set first, because the fallback
// for pending is computed from them.
Quantities::Quantities(const RawJson& row) {
    total = number(row, u"tot_qty");
    delivered = number(row, u"deliv_qty");
    // The server's own pending figure wins whenever it is a number, even 0. With 10 in total, 7
    // delivered and no pending_qty the result is 3; with pending_qty "0" it stays 0.
    pending = numberIfAny(row.value(u"pending_qty")).value_or(total - delivered);
}

// The service-type selector of both reports, "All" first.
ReportChoice serviceChoice() {
    ReportChoice c;
    // The chosen value is read back under this key for the delivered report's request and PDF
    // period line, and for the file names of both reports.
    c.key = kServiceType;
    c.label = QStringLiteral("Service Type");
    c.sheetTitle = QStringLiteral("Select Service Type");
    c.items = {
        {QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("☑"), theme::kTealMid},
        {QStringLiteral("Washing"), QStringLiteral("Washing"), QStringLiteral("♨"), theme::kPurple},
        {QStringLiteral("Dry Clean"), QStringLiteral("Dry Clean"), QStringLiteral("✧"), theme::kGreen},
        {QStringLiteral("Press"), QStringLiteral("Press"), QStringLiteral("♒"), theme::kAmber},
        {QStringLiteral("Other"), QStringLiteral("Other"), QStringLiteral("✱"), theme::kBlue},
    };
    // Has to equal the value of one of the items above.
    c.initial = QStringLiteral("All");
    c.fieldIcon = [](const QString&) { return QStringLiteral("▦"); };  // a category mark
    return c;
}

// The colour of a service's name in the table.
QColor serviceColour(const QString& service) { return reportkit::serviceColour(service, QColor::fromRgba(0xDD000000)); }

// What both reports differ in from the frame alike: the small card, their
// network words, success in any case, texts shown as received, notices only
// for a refusal, an empty answer and the first loss of the network, and the
// short export notices.
ReportSpec baseSpec() {
    // The spec keeps only a pointer to this profile, so it must outlive the function. As a static
    // it is built once and shared by the specs of both reports.
    static const FailureProfile profile{
        {},
        SafeNet::kFallbackText,
        SafeNet::kFallbackText,
        {QStringLiteral("failed host lookup"), QStringLiteral("network is unreachable"),
         QStringLiteral("socketexception"), QStringLiteral("connection refused"), QStringLiteral("xmlhttprequest")},
        SafeNet::kNetworkText,
        SafeNet::kTooLargeText,
    };
    // Returned by value, so each report changes its own copy and cannot affect the other.
    ReportSpec s;
    s.rowsKey = QStringLiteral("bills");
    s.success = success::kSuccessTextAnyCase;
    s.profile = &profile;
    s.filterNotices = false;
    s.card = ReportSpec::Card::Small;
    s.fromLabel = QStringLiteral("From");
    s.toLabel = QStringLiteral("To");
    s.dateOrderText = QStringLiteral("To date cannot be before From date");
    s.offlineLine.clear();
    s.choices = {serviceChoice()};
    // The delivered report's request builder looks the inputs up by these two keys, so a renamed
    // key has to be changed there as well.
    s.texts = {
        {QStringLiteral("billNo"), QStringLiteral("Bill No (contains)"), QStringLiteral("▤")},
        {QStringLiteral("bookingNo"), QStringLiteral("Booking No (contains)"), QStringLiteral("✆")},
    };
    // Leaves no server-error text at all, which differs from setting an empty one.
    s.notices.onServerError.reset();
    s.notices.onInvalidAnswer = false;
    s.notices.onTimeout = false;
    s.notices.onRefusal = true;
    s.notices.onOtherFailure = false;
    s.notices.empty = QStringLiteral("No data found.");
    // A refusal without a text, or with a blank one, shows the report's own.
    s.notices.refusalMissing = QStringLiteral("No records found");
    s.notices.refusalBlank = QStringLiteral("No records found");
    s.wording.pdfSaved = QStringLiteral("PDF saved!");
    s.wording.excelSaved = QStringLiteral("Excel saved!");
    s.wording.savedWithPath = false;
    s.wording.pdfFailed = QStringLiteral("PDF export failed.");
    s.wording.excelFailed = QStringLiteral("Excel export failed.");
    return s;
}

// "<prefix><service with each space "_">_yyyyMMdd-yyyyMMdd<ext>" of the loaded query.
// Made only of the fixed choices and dates, so it needs no cleaning.
QString fileName(const QString& prefix, const ReportQuery& q, const char* ext) {
    // The replacement works on a local copy, leaving the query as it was. With prefix
    // "Delivered_Clothes_", service Dry Clean and April 2024 the name is
    // "Delivered_Clothes_Dry_Clean_20240401-20240430.pdf".
    QString service = q.choice(kServiceType);
    service.replace(QLatin1Char(' '), QLatin1Char('_'));
    return prefix + service + QLatin1Char('_') + q.from.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
           q.to.toString(QStringLiteral("yyyyMMdd")) + QLatin1String(ext);
}

// A column that shows the text of one key. The key is stored in the cell function by value,
// because that function outlives this call.
ReportColumn textColumn(const char* title, int width, const char* key, Qt::Alignment align = Qt::AlignLeft) {
    const QString k = QString::fromLatin1(key);
    return {QString::fromLatin1(title), width, align, false, [k](const RawJson& row, int) { return text(row, k); }};
}

// The row number is computed by position and not read from the row's data.
ReportColumn numberColumn() {
    return {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position};
}

// The colour function named here is this namespace's one-argument serviceColour, which hides the
// reportkit function of the same name and supplies the near-black fallback.
ReportColumn serviceColumn() {
    return {QStringLiteral("Service Type"), 120, Qt::AlignLeft, true,
            [](const RawJson& row, int) { return text(row, u"service_type"); }, serviceColour};
}

}  // namespace deliveryreports

namespace {

using namespace reportkit;
using namespace deliveryreports;

// ---- Delivered clothes ----

const QStringList& deliveredHeaders() {
    // Twelve headings, built once and shared by the PDF and the spreadsheet. The table has its own
    // titles in deliveredColumns, so a new or moved column must be changed there, here and in both
    // cell lists.
    static const QStringList h{QStringLiteral("S.No"),       QStringLiteral("Delivered Date"), QStringLiteral("Booking No"),
                               QStringLiteral("Bill No"),    QStringLiteral("Service Type"),   QStringLiteral("Total Qty"),
                               QStringLiteral("Delivered Qty"), QStringLiteral("Pending Qty"), QStringLiteral("Grand Amt"),
                               QStringLiteral("Paid Amt"),   QStringLiteral("MOP"),            QStringLiteral("Client Name")};
    return h;
}

// Sums the rows for the footer and the PDF. Each row goes through Quantities, so a missing pending
// figure is filled in the same way as in its cell. Rows of 10 with 7 delivered and no pending
// figure, and 5 with 5 delivered and pending 0, give 15, 12 and 3.
struct DeliveredTotals {
    double total = 0, delivered = 0, pending = 0, grand = 0, paid = 0;
    explicit DeliveredTotals(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            const Quantities q(r);
            total += q.total;
            delivered += q.delivered;
            pending += q.pending;
            grand += number(r, u"bill_grand_amt");
            paid += number(r, u"total_paid_amt");
        }
    }
};

QList<ReportColumn> deliveredColumns() {
    // The pointer to a member picks which of the three quantities a column shows, so one factory
    // serves them all. The row's Quantities are worked out anew for each cell.
    auto qty = [](const char* title, int width, double Quantities::*part) {
        return ReportColumn{QString::fromLatin1(title), width, Qt::AlignRight, false,
                            [part](const RawJson& row, int) { return quantity(Quantities(row).*part); }};
    };
    // Formats the raw number as rupees; the PDF and the spreadsheet read the same keys but format
    // them their own way.
    auto money = [](const char* title, const char* key) {
        const QString k = QString::fromLatin1(key);
        return ReportColumn{QString::fromLatin1(title), 120, Qt::AlignRight, false,
                            [k](const RawJson& row, int) { return indianRupees().format(number(row, k)); }};
    };
    // The order mirrors deliveredHeaders, so a reader finds the same columns in the table and in
    // the exports.
    return {
        numberColumn(),
        {QStringLiteral("Delivered Date"), 170, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return formatDateTime(row.value(u"delivered_datetime")); }},
        textColumn("Booking No", 150, "booking_no"),
        textColumn("Bill No", 140, "bill_no"),
        serviceColumn(),
        qty("Total Qty", 90, &Quantities::total),
        qty("Delivered Qty", 110, &Quantities::delivered),
        qty("Pending Qty", 110, &Quantities::pending),
        money("Grand Amt", "bill_grand_amt"),
        money("Paid Amt", "total_paid_amt"),
        textColumn("MOP", 120, "bill_mop"),
        textColumn("Client Name", 200, "c_name"),
    };
}

// Turns the snapshot into a PDF whose rows have twelve cells, one under each heading, followed by
// one line of totals.
ReportPdf deliveredPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.title = QStringLiteral("Delivered Clothes Report");
    // The service type is printed next to the period, so the page shows which filter its rows were
    // loaded with.
    doc.period = s.query.periodLine() + QStringLiteral(" | Type: ") + s.query.choice(kServiceType);
    doc.gapAfterShop = 6;
    doc.gapAfterTitle = 4;
    doc.cellAlign = Qt::AlignLeft;
    doc.footerGap = 0;
    doc.headers = deliveredHeaders();
    // Needs the headings in place, since their count gives the list its size and the next line
    // writes into it by index.
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // S.No is at 0, the three quantities are at 5 to 7 and the two amounts at 8 and 9. These
    // positions move if a heading is inserted before them.
    for (int c : {0, 5, 6, 7, 8, 9}) doc.numberColumns[c] = true;
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // Worked out once per row and used for three cells.
        const Quantities q(r);
        // Cells are listed in the order of deliveredHeaders; a cell added or dropped here alone
        // would put the following values under the wrong headings.
        doc.rows.append({QString::number(i + 1), formatDateTime(r.value(u"delivered_datetime")), text(r, u"booking_no"),
                         text(r, u"bill_no"), text(r, u"service_type"), quantity(q.total), quantity(q.delivered),
                         quantity(q.pending), fixed(number(r, u"bill_grand_amt"), 2),
                         fixed(number(r, u"total_paid_amt"), 2), text(r, u"bill_mop"), text(r, u"c_name")});
    }
    const DeliveredTotals t(s.rows);
    // Amounts carry the prefix "Rs." with two decimals here, in contrast to the rupee format of
    // the on-screen footer.
    doc.totals = {QStringLiteral("Total Qty: ") + quantity(t.total) + QStringLiteral(" | Delivered: ") +
                  quantity(t.delivered) + QStringLiteral(" | Pending: ") + quantity(t.pending) +
                  QStringLiteral(" | Grand: Rs.") + fixed(t.grand, 2) + QStringLiteral(" | Paid: Rs.") + fixed(t.paid, 2)};
    doc.totalsSize = 11;
    return doc;
}

// The spreadsheet counterpart of deliveredPdf: same headings, same order, no totals row.
void deliveredSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = deliveredHeaders();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        const Quantities q(r);
        // S.No, quantities and amounts are number cells, so they can be sorted and summed in the
        // spreadsheet. The delivery time is written as formatted text.
        sheet.appendRow({SheetCell::numberCell(double(i + 1)),
                           SheetCell::textCell(formatDateTime(r.value(u"delivered_datetime"))),
                           SheetCell::textCell(text(r, u"booking_no")), SheetCell::textCell(text(r, u"bill_no")),
                           SheetCell::textCell(text(r, u"service_type")), SheetCell::numberCell(quantityNumber(q.total)),
                           SheetCell::numberCell(quantityNumber(q.delivered)),
                           SheetCell::numberCell(quantityNumber(q.pending)),
                           SheetCell::numberCell(number(r, u"bill_grand_amt")),
                           SheetCell::numberCell(number(r, u"total_paid_amt")), SheetCell::textCell(text(r, u"bill_mop")),
                           SheetCell::textCell(text(r, u"c_name"))});
    }
}

// Takes the shared base and adds what belongs to the delivered report, including a request builder
// of its own.
ReportSpec makeDeliveredSpec() {
    ReportSpec s = baseSpec();
    s.name = QStringLiteral("Delivered");
    s.path = DeliveredClothesReportScreen::kPath;
    // The service type is sent as chosen, "All" included. The dates go out year first, unlike the
    // formatted dates shown in the table.
    s.fields = [](const ReportQuery& q, const UserContext& user) {
        FormFields f{{QStringLiteral("branch_code"), user.branchCode},
                     {QStringLiteral("fromDate"), q.from.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("toDate"), q.to.toString(QStringLiteral("yyyy-MM-dd"))},
                     {kServiceType, q.choice(kServiceType)}};
        // A bill or booking number is sent only when something was entered, so an empty input adds
        // no field to the request.
        for (const char* k : {"billNo", "bookingNo"})
            if (const QString v = q.text(QString::fromLatin1(k)); !v.isEmpty()) f.append({QString::fromLatin1(k), v});
        f.append({QStringLiteral("debug"), QStringLiteral("0")});
        return f;
    };
    s.columns = deliveredColumns();
    // Three footer lines from a single pass over the rows. The last has nothing on its left side,
    // so the paid amount stands under the grand amount.
    s.footer = [](const std::vector<RawJson>& rows) {
        const DeliveredTotals t(rows);
        return QList<ReportFooterLine>{
            {QStringLiteral("Entries: %1").arg(rows.size()), QStringLiteral("Total Qty: ") + quantity(t.total), false,
             QStringLiteral("DeliveredEntries"), QStringLiteral("DeliveredTotalQty")},
            {QStringLiteral("Delivered: ") + quantity(t.delivered) + QStringLiteral("  Pending: ") + quantity(t.pending),
             QStringLiteral("Grand: ") + indianRupees().format(t.grand), false, QStringLiteral("DeliveredQty"),
             QStringLiteral("DeliveredGrand")},
            {QString(), QStringLiteral("Paid: ") + indianRupees().format(t.paid), false, QStringLiteral("DeliveredBlank"),
             QStringLiteral("DeliveredPaid")},
        };
    };
    // The export functions receive a snapshot holding both the query and the rows, so the file
    // name and the contents describe the same load.
    s.exports.pdf = deliveredPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileName(QStringLiteral("Delivered_Clothes_"), snap.query, ".pdf"); };
    s.exports.sheet = deliveredSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileName(QStringLiteral("Delivered_Clothes_"), snap.query, ".xlsx"); };
    return s;
}

// ---- Pending clothes deliveries ----

const QStringList& pendingHeaders() {
    // Eight headings shared by both exports, in the same order as pendingColumns.
    static const QStringList h{QStringLiteral("S.No"),       QStringLiteral("Delivered At"),  QStringLiteral("Service Type"),
                               QStringLiteral("Bill No"),    QStringLiteral("Booking No"),    QStringLiteral("Qty Delivered"),
                               QStringLiteral("Client Name"), QStringLiteral("Employee Name")};
    return h;
}

// Reads qty_deliv, the quantity of this one handover, which is a different key from the deliv_qty
// used by Quantities. Cells and totals both come through here, so the key is named in one place.
double handedOver(const RawJson& row) { return number(row, u"qty_deliv"); }

// Gives 0 when there are no rows. Footer and PDF share it, so their totals match for the same
// rows.
double handedOverTotal(const std::vector<RawJson>& rows) {
    double sum = 0;
    for (const RawJson& r : rows) sum += handedOver(r);
    return sum;
}

// Client and employee go through the fallback readers, so a row without a name still shows an id
// or "N/A" and not an empty cell.
QList<ReportColumn> pendingColumns() {
    return {
        numberColumn(),
        {QStringLiteral("Delivered At"), 170, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return formatDateTime(row.value(u"delivered_at")); }},
        serviceColumn(),
        textColumn("Bill No", 160, "bill_no"),
        textColumn("Booking No", 150, "booking_no"),
        {QStringLiteral("Qty Delivered"), 110, Qt::AlignHCenter, false,
         [](const RawJson& row, int) { return quantity(handedOver(row)); }},
        {QStringLiteral("Client Name"), 200, Qt::AlignLeft, false, [](const RawJson& row, int) { return clientName(row); }},
        {QStringLiteral("Employee Name"), 200, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return employeeName(row); }},
    };
}

// Built like deliveredPdf, with eight columns and a single quantity as the total. The period line
// carries the dates alone; the service type appears in the file name.
ReportPdf pendingPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.title = QStringLiteral("Pending Clothes Deliveries Report");
    doc.period = s.query.periodLine();
    doc.gapAfterShop = 6;
    doc.gapAfterTitle = 4;
    doc.cellAlign = Qt::AlignLeft;
    doc.footerGap = 0;
    doc.headers = pendingHeaders();
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Marks S.No at 0 and Qty Delivered at 5. The list must already have its eight entries from
    // the line before.
    doc.numberColumns[0] = doc.numberColumns[5] = true;
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // Eight cells in the order of pendingHeaders, with the quantity as formatted text.
        doc.rows.append({QString::number(i + 1), formatDateTime(r.value(u"delivered_at")), text(r, u"service_type"),
                         text(r, u"bill_no"), text(r, u"booking_no"), quantity(handedOver(r)), clientName(r),
                         employeeName(r)});
    }
    doc.totals = {QStringLiteral("Total Qty Delivered: ") + quantity(handedOverTotal(s.rows))};
    doc.totalsSize = 12;
    return doc;
}

// Same rows and order as the PDF, but S.No and the quantity are stored as numbers. No totals row
// is added.
void pendingSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = pendingHeaders();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        sheet.appendRow({SheetCell::numberCell(double(i + 1)), SheetCell::textCell(formatDateTime(r.value(u"delivered_at"))),
                           SheetCell::textCell(text(r, u"service_type")), SheetCell::textCell(text(r, u"bill_no")),
                           SheetCell::textCell(text(r, u"booking_no")), SheetCell::numberCell(quantityNumber(handedOver(r))),
                           SheetCell::textCell(clientName(r)), SheetCell::textCell(employeeName(r))});
    }
}

// Sets no request builder, so this report keeps whatever ReportSpec starts with for fields;
// baseSpec leaves that member alone too.
ReportSpec makePendingSpec() {
    ReportSpec s = baseSpec();
    s.name = QStringLiteral("PendDelivered");
    s.path = PendingClothesDeliveriesReportScreen::kPath;
    s.columns = pendingColumns();
    // One line is enough here: the number of rows on the left and the summed handovers on the
    // right.
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{
            {QStringLiteral("Entries: %1").arg(rows.size()),
             QStringLiteral("Total Delivered Qty: ") + quantity(handedOverTotal(rows)), false,
             QStringLiteral("PendingEntries"), QStringLiteral("PendingQty")},
        };
    };
    s.exports.pdf = pendingPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) {
        return fileName(QStringLiteral("Pending_Clothes_Deliveries_"), snap.query, ".pdf");
    };
    s.exports.sheet = pendingSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) {
        return fileName(QStringLiteral("Pending_Clothes_Deliveries_"), snap.query, ".xlsx");
    };
    return s;
}

}  // namespace

// Built once, on the first call, and kept until the program ends, so each screen of this kind can
// refer to the same spec.
const ReportSpec& DeliveredClothesReportScreen::spec() {
    static const ReportSpec s = makeDeliveredSpec();
    return s;
}

// The screen has no behaviour of its own; what sets it apart from other reports is the spec it
// passes to the frame.
DeliveredClothesReportScreen::DeliveredClothesReportScreen(QString userId, QString branchCode, QString loginType,
                                                           QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

// A separate static from the delivered report's, so the two screens share the base settings but
// not the object.
const ReportSpec& PendingClothesDeliveriesReportScreen::spec() {
    static const ReportSpec s = makePendingSpec();
    return s;
}

PendingClothesDeliveriesReportScreen::PendingClothesDeliveriesReportScreen(QString userId, QString branchCode,
                                                                           QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
