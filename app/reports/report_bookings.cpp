/*
 * Describes the booking report to the shared report frame and supplies the row readers its table
 * and exports use. A single spec, built on first use, carries the filters, the request fields, the
 * table columns, the footer totals and the functions that write the PDF and the spreadsheet. Rows
 * stay raw JSON until a cell, a total or an export reads them, so the three outputs start from the
 * same values and differ only in formatting. The exports address columns by position, so headings,
 * cells and totals have to keep one common order. The Booking Type column comes last and appears
 * in the exports only when the query is not narrowed to one type.
 */
#include "reports/report_bookings.h"

#include "reports/report_kit.h"
#include "shell/money.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;

// These four keys name the choices on screen and are also the form field names sent to the server
// and the lookups for the file name. Changing one therefore changes the request as well.
const QString kType = QStringLiteral("bookingType");
const QString kProcess = QStringLiteral("bookingStatus");
const QString kPaid = QStringLiteral("paidStatus");
const QString kWork = QStringLiteral("workStatus");

// An unset choice counts as "All". The table column, the export headings and the export cells all
// rely on this one test; if one of them used another, headings and cells would stop lining up.
bool allTypes(const ReportQuery& q) { return q.choice(kType).isEmpty() || q.choice(kType) == QLatin1String("All"); }

// The fallback is an ARGB value: alpha 0x8A is 138 of 255, so an unmatched service appears in
// black at about 54% opacity.
QColor typeColour(const QString& type) { return reportkit::serviceColour(type, QColor::fromRgba(0x8A000000)); }

// Matching ignores case and outer blanks, and accepts the spellings with and without a space, so "
// In Process " and "inprocess" get the same colour. An empty or unlisted status ends in the muted
// colour.
QColor statusColour(const QString& status) {
    const QString t = status.trimmed().toLower();
    if (t == QLatin1String("pending") || t == QLatin1String("booked")) return theme::kRed;
    if (t == QLatin1String("approved")) return theme::kGreen;
    if (t == QLatin1String("picked")) return theme::kPurple;
    if (t == QLatin1String("in process") || t == QLatin1String("inprocess")) return theme::kAmberDark;
    if (t == QLatin1String("workdone") || t == QLatin1String("work done")) return theme::kTealMid;
    if (t == QLatin1String("delivered")) return theme::kLightGreen;
    if (t == QLatin1String("void") || t == QLatin1String("rejected") || t == QLatin1String("cancelled") ||
        t == QLatin1String("canceled"))
        return theme::kRedAccent;
    return theme::kMuted;
}

// Works on the text of the Type cell, which processType makes "Bill" or "No Bill", not on the raw
// billing_required value. Rewording those texts means changing the comparisons here too.
QColor processColour(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("bill")) return theme::kGreenMid;
    if (t == QLatin1String("no bill") || t == QLatin1String("nobill")) return theme::kRedAccent;
    return QColor::fromRgba(0x8A000000);
}

// Anything other than pending or paid, an empty value included, gets near-opaque black (alpha
// 0xDD).
QColor paidColour(const QString& paid) {
    const QString t = paid.trimmed().toLower();
    if (t == QLatin1String("pending")) return theme::kAmber;
    if (t == QLatin1String("paid")) return theme::kGreen;
    return QColor::fromRgba(0xDD000000);
}

// A total of 1000 or more stands out; the cell shows the money text.
QColor amountColour(const QString& money) {
    // Takes the shown text back to a number by dropping the rupee sign, the grouping commas and
    // the spaces: "₹1,250.00" becomes "1250.00", reaches 1000 and turns red, while "₹999.50" stays
    // dark. A text that still does not parse leaves ok false and stays dark as well.
    QString digits = money;
    digits.remove(QChar(0x20B9)).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok && v >= 1000 ? theme::kRedAccent : QColor::fromRgba(0xDD000000);
}

// The substitute applies only when the key has no value at all. An empty string from the server is
// shown as empty, and nothing is trimmed, unlike the readers built on pick.
QString asSent(const RawJson& row, QStringView key, const QString& missing = QString()) {
    const RawJson v = row.value(key);
    return v.isNone() ? missing : v.text();
}

// Each choice starts on "All", so each item list passed in needs an item with exactly that value.
// The key is one of the constants above, since the request looks the choice up by it.
ReportChoice choice(const QString& key, const char* label, const char* title, const char* chip,
                    const QList<SelectorItem>& items) {
    ReportChoice c;
    c.key = key;
    c.label = QString::fromLatin1(label);
    c.sheetTitle = QString::fromLatin1(title);
    c.chipLabel = QString::fromLatin1(chip);
    c.items = items;
    c.initial = QStringLiteral("All");
    return c;
}

// The same text serves as the value and as the wording, so rewording an item also changes what is
// sent to the server and what goes into the file name. UTF-8 decoding is needed for the icons,
// which lie outside Latin-1.
SelectorItem item(const char* value, const char* icon, QRgb colour) {
    return {QString::fromUtf8(value), QString::fromUtf8(value), QString::fromUtf8(icon), QColor::fromRgba(colour)};
}

// The item values are compared and sent literally elsewhere in this code; "All" in particular is
// what allTypes and the request builder test for.
QList<ReportChoice> choices() {
    // Built apart from the other three because it also needs a fieldIcon function, which has to be
    // set before the choice is copied into the returned list.
    ReportChoice type = choice(kType, "Booking Type", "Select Booking Type", "Type",
                               {item("Washing", "♨", theme::kPurple.rgba()), item("Dry Clean", "✧", theme::kGreen.rgba()),
                                item("Press", "♒", theme::kAmber.rgba()), item("Other", "✱", theme::kBlue.rgba()),
                                item("All", "☑", theme::kTealLight.rgba())});
    // The field's icon follows the selection: a ticked box for "All", a grid for any particular
    // type.
    type.fieldIcon = [](const QString& v) { return v == QLatin1String("All") ? QStringLiteral("☑") : QStringLiteral("▦"); };
    return {
        type,
        choice(kProcess, "Booking Process", "Select Booking Process", "Process",
               {item("All", "☑", theme::kTealLight.rgba()), item("Bills", "▤", theme::kGreenMid.rgba()), item("No Bills", "⊘", theme::kRedAccent.rgba())}),
        choice(kPaid, "Paid Status", "Select Paid Status", "Paid",
               {item("All", "☑", theme::kTealLight.rgba()), item("Paid", "✔", theme::kGreen.rgba()), item("Pending", "⌛", theme::kAmber.rgba())}),
        choice(kWork, "Booking Status", "Select Booking Status", "Status",
               {item("All", "☑", theme::kTealMid.rgba()), item("Pending", "⌛", theme::kRed.rgba()), item("Approved", "✔", theme::kGreen.rgba()),
                item("Picked", "⛁", theme::kPurple.rgba()), item("In Process", "⧗", theme::kAmber.rgba()), item("Workdone", "⧖", theme::kTealMid.rgba()),
                item("Delivered", "➜", theme::kLightGreen.rgba()), item("Void", "✕", theme::kRedAccent.rgba()), item("Rejected", "⊠", theme::kRedAccent.rgba())}),
    };
}

// The quantities and amounts summed as numbers ("2.0" counts 2).
struct Totals {
    // All sums start at zero, so a report without rows totals 0. They add the raw values and not
    // the formatted cells, so rounding in the display cannot build up in the totals.
    double qty = 0, delivered = 0, amount = 0, paid = 0;
    explicit Totals(const std::vector<RawJson>& rows) {
        for (const RawJson& r : rows) {
            qty += number(r, u"tot_qty");
            delivered += number(r, u"deliv_qty");
            amount += number(r, u"total_amt");
            paid += number(r, u"paid_amt");
        }
    }
};

// Describes the on-screen table. Two small factories cover the repeated shapes, a value shown as
// sent and a rupee amount; columns with a colour or weight of their own are adjusted before the
// list is put together.
QList<ReportColumn> columns() {
    auto sent = [](const char* title, int width, const char* key, Qt::Alignment align = Qt::AlignLeft,
                   const char* missing = "") {
        // The key and the substitute are turned into strings and captured by value, because the
        // cell function is called long after this factory has returned.
        const QString k = QString::fromLatin1(key), m = QString::fromLatin1(missing);
        return ReportColumn{QString::fromLatin1(title), width, align, false,
                            [k, m](const RawJson& row, int) { return asSent(row, k, m); }};
    };
    // Right-aligned rupee amounts. The text made here is also what amountColour parses for the
    // Total Amt column, so a new money format has to stay readable there.
    auto money = [](const char* title, const char* key) {
        const QString k = QString::fromLatin1(key);
        return ReportColumn{QString::fromLatin1(title), 110, Qt::AlignRight, false,
                            [k](const RawJson& row, int) { return indianRupees().format(number(row, k)); }};
    };
    ReportColumn total = money("Total Amt", "total_amt");
    total.colour = amountColour;
    // Boldness is derived from the colour so that the threshold of 1000 is kept in one place. If
    // amountColour is given another highlight colour, this comparison must change with it, or
    // large totals lose their bold type.
    total.boldWhen = [](const QString& money) { return amountColour(money) == theme::kRedAccent; };
    ReportColumn paid = sent("Paid Status", 90, "paid_status");
    paid.colour = paidColour;
    ReportColumn status = sent("Booking Status", 120, "booking_status");
    status.bold = true;
    status.colour = statusColour;
    // Column order matches exportHeaders, so table and exports read alike. The last column is
    // handed allTypes as its condition, the same test that decides whether the exports carry
    // Booking Type.
    return {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        sent("Booking No", 160, "booking_no"),
        {QStringLiteral("Type"), 100, Qt::AlignLeft, true,
         [](const RawJson& row, int) { return bookingrows::processType(row); }, processColour},
        {QStringLiteral("Pickup Date"), 120, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return formatDate(row.value(u"pickup_date")); }},
        sent("Pickup time", 120, "pickup_time"),
        paid,
        {QStringLiteral("Client Name"), 140, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return bookingrows::clientName(row); }},
        {QStringLiteral("Mobile No."), 110, Qt::AlignLeft, false,
         [](const RawJson& row, int) { return bookingrows::mobileNo(row); }},
        {QStringLiteral("Total Qty"), 80, Qt::AlignRight, false, quantityCell(QStringLiteral("tot_qty"))},
        {QStringLiteral("Delivered Qty"), 100, Qt::AlignRight, false, quantityCell(QStringLiteral("deliv_qty"))},
        total,
        money("Paid Amt", "paid_amt"),
        sent("MOP", 120, "mop"),
        status,
        {QStringLiteral("Booking Type"), 120, Qt::AlignLeft, true,
         [](const RawJson& row, int) { return bookingrows::displayServiceType(row); }, typeColour, allTypes},
    };
}

// The fourteen fixed headings take positions 0 to 13. Booking Type is appended at 14, so its
// presence never shifts the positions the exports use for number columns and totals. A heading
// inserted earlier would require updating those indexes and the cell lists.
QStringList exportHeaders(const ReportQuery& q) {
    QStringList h{QStringLiteral("S.No"),        QStringLiteral("Booking No"),    QStringLiteral("Type"),
                  QStringLiteral("Pickup Date"), QStringLiteral("Pickup Time"),   QStringLiteral("Paid Status"),
                  QStringLiteral("Client Name"), QStringLiteral("Mobile No"),     QStringLiteral("Total Qty"),
                  QStringLiteral("Delivered Qty"), QStringLiteral("Total Amt"),   QStringLiteral("Paid Amt"),
                  QStringLiteral("MOP"),         QStringLiteral("Booking Status")};
    if (allTypes(q)) h << QStringLiteral("Booking Type");
    return h;
}

// Lays out the PDF from the snapshot: page settings, then headings, then one list of cells per
// row, then a single line of totals.
ReportPdf bookingsPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.orientation = ReportPdf::Orientation::Landscape;
    doc.margin = 12;
    doc.logoHeight = 40;
    doc.gapAfterLogo = 6;
    doc.shopNameSize = 16;
    doc.gapAfterShop = 4;
    doc.title = QStringLiteral("Booking Status Report");
    doc.titleSize = 12;
    doc.gapAfterTitle = 6;
    // Dates are printed day first for the reader; the request uses year first for the server.
    doc.period = QStringLiteral("Pickup Date: ") + s.query.from.toString(QStringLiteral("dd-MM-yyyy")) +
                 QStringLiteral(" to ") + s.query.to.toString(QStringLiteral("dd-MM-yyyy"));
    doc.periodSize = 9;
    doc.gapAfterPeriod = 8;
    doc.headers = exportHeaders(s.query);
    doc.cellAlign = Qt::AlignLeft;
    doc.headerSize = 8;
    doc.cellSize = 7;
    doc.cellPadding = 3;
    doc.gridColour = Qt::black;
    doc.gridWidth = 0.4;
    // Sized from the headings, so the headings must already be set. With an empty list the indexed
    // writes that follow would be out of range.
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    // Positions 0, 8, 9, 10 and 11 are S.No, Total Qty, Delivered Qty, Total Amt and Paid Amt.
    for (int c : {0, 8, 9, 10, 11}) doc.numberColumns[c] = true;
    const bool all = allTypes(s.query);
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // Cells follow the heading order one for one. Numbering starts at 1 while i starts at 0.
        QStringList cells{QString::number(i + 1),
                          text(r, u"booking_no"),
                          bookingrows::processType(r),
                          formatDate(r.value(u"pickup_date")),
                          text(r, u"pickup_time"),
                          text(r, u"paid_status"),
                          bookingrows::clientName(r),
                          bookingrows::mobileNo(r),
                          quantity(number(r, u"tot_qty")),
                          quantity(number(r, u"deliv_qty")),
                          fixed(number(r, u"total_amt"), 2),
                          fixed(number(r, u"paid_amt"), 2),
                          text(r, u"mop"),
                          text(r, u"booking_status")};
        // Adds the fifteenth cell under the same condition that adds the fifteenth heading, so
        // each row is exactly as long as the headings.
        if (all) cells << bookingrows::displayServiceType(r);
        doc.rows.append(std::move(cells));
    }
    const Totals t(s.rows);
    doc.gapBeforeTotals = 8;
    doc.totalsFill = theme::kGrey300;
    doc.totalsBorder = 0;
    doc.totalsSize = 9;
    // The four sums form one string, separated by four spaces. Amounts are plain numbers with two
    // decimals here, whereas the on-screen footer formats them as rupees.
    doc.totals = {QStringLiteral("Total Qty: ") + quantity(t.qty) + QStringLiteral("    Total Delivered Qty: ") +
                  quantity(t.delivered) + QStringLiteral("    Total Amt: ") + fixed(t.amount, 2) +
                  QStringLiteral("    Total Paid Amt: ") + fixed(t.paid, 2)};
    doc.footerSize = 8;
    doc.footerGap = 0;
    return doc;
}

// Writes the same columns as the PDF, but quantities and amounts go in as numbers so the
// spreadsheet can calculate with them. S.No, texts and formatted dates are text cells.
void bookingsSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = exportHeaders(s.query);
    const bool all = allTypes(s.query);
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        // The new row is filled through the reference that addRow returns; cells are appended in
        // heading order.
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::textCell(QString::number(i + 1)) << SheetCell::textCell(text(r, u"booking_no"))
              << SheetCell::textCell(bookingrows::processType(r))
              << SheetCell::textCell(formatDate(r.value(u"pickup_date")))
              << SheetCell::textCell(text(r, u"pickup_time")) << SheetCell::textCell(text(r, u"paid_status"))
              << SheetCell::textCell(bookingrows::clientName(r)) << SheetCell::textCell(bookingrows::mobileNo(r));
        // Quantities pass through quantityNumber, while the amounts after them are stored as read.
        for (const char16_t* k : {u"tot_qty", u"deliv_qty"})
            cells << SheetCell::numberCell(quantityNumber(number(r, QStringView(k))));
        for (const char16_t* k : {u"total_amt", u"paid_amt"}) cells << SheetCell::numberCell(number(r, QStringView(k)));
        cells << SheetCell::textCell(text(r, u"mop")) << SheetCell::textCell(text(r, u"booking_status"));
        if (all) cells << SheetCell::textCell(bookingrows::displayServiceType(r));
    }
    // The totals row: bold on a light blue across every column, amounts with thousands and two decimals.
    const Totals t(s.rows);
    // Both looks share the bold type and the fill and differ in the number format alone. The index
    // returned for a look is what each totals cell refers to.
    const int plain = sheet.lookIndex(CellLook{true, theme::kSheetHeadFill.name(), QString()});
    const int amounts = sheet.lookIndex(CellLook{true, theme::kSheetHeadFill.name(), QStringLiteral("#,##0.00")});
    QList<SheetCell>& totals = sheet.addRow();
    // One empty styled cell is laid down per heading first, 14 or 15 of them, so the coloured band
    // spans the full width. This also creates the positions that the indexed assignments below
    // overwrite; without it they would be out of range.
    for (qsizetype c = 0; c < sheet.headers.size(); ++c) totals << SheetCell::textCell(QString(), plain);
    totals[0] = SheetCell::textCell(QStringLiteral("TOTAL"), plain);
    // Positions 8 to 11 are the quantity and amount columns of exportHeaders, so each sum lands
    // under its own heading.
    totals[8] = SheetCell::numberCell(quantityNumber(t.qty), plain);
    totals[9] = SheetCell::numberCell(quantityNumber(t.delivered), plain);
    totals[10] = SheetCell::numberCell(t.amount, amounts);
    totals[11] = SheetCell::numberCell(t.paid, amounts);
}

// Gathers the pieces above into the spec the frame works from. The functions stored in it take the
// query, the rows or a snapshot as arguments and capture nothing, so the spec can be shared by
// several screens.
ReportSpec makeSpec() {
    ReportSpec s;
    s.name = QStringLiteral("Booking");
    s.path = ReportBookingsScreen::kPath;
    s.rowsKey = QStringLiteral("bills");
    s.success = success::kSuccessText;
    s.fromLabel = QStringLiteral("From Pickup Date");
    s.toLabel = QStringLiteral("To Pickup Date");
    s.choices = choices();
    // The first text of each entry is the key under which the input is stored. The request builder
    // lists the same five keys; a filter added here is not sent until it is added there too.
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕"), false,
         QStringLiteral("Client")},
        {QStringLiteral("mobileNo"), QStringLiteral("Mobile No (contains)"), QStringLiteral("✆"), true,
         QStringLiteral("Mobile")},
        {QStringLiteral("bookingNo"), QStringLiteral("Booking No (contains)"), QStringLiteral("▤"), false,
         QStringLiteral("Booking")},
        {QStringLiteral("minAmt"), QStringLiteral("Min Total Amt"), QStringLiteral("₹"), true, QStringLiteral("Min Amt")},
        {QStringLiteral("maxAmt"), QStringLiteral("Max Total Amt"), QStringLiteral("₹"), true, QStringLiteral("Max Amt")},
    };
    // Builds the form for one query. Type Press, Paid status Paid, a minimum of 500 and the rest
    // untouched give branch_code, both dates, bookingType=Press, bookingStatus=All,
    // paidStatus=Paid and minAmt=500.
    s.fields = [](const ReportQuery& q, const UserContext& user) {
        auto orAll = [&](const QString& key) {
            const QString v = q.choice(key);
            return v.isEmpty() ? QStringLiteral("All") : v;
        };
        FormFields f{{QStringLiteral("branch_code"), user.branchCode},
                     {QStringLiteral("fromDate"), q.from.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("toDate"), q.to.toString(QStringLiteral("yyyy-MM-dd"))},
                     {kType, orAll(kType)},
                     {kProcess, orAll(kProcess)}};
        // Unlike type and process, which are sent even as "All", these two are left out unless a
        // particular value is chosen.
        for (const QString& key : {kPaid, kWork})
            if (orAll(key) != QLatin1String("All")) f.append({key, orAll(key)});
        // Empty inputs are omitted, so the server receives a text filter only when something was
        // entered.
        for (const char* k : {"clientName", "mobileNo", "bookingNo", "minAmt", "maxAmt"})
            if (const QString v = q.text(QString::fromLatin1(k)); !v.isEmpty()) f.append({QString::fromLatin1(k), v});
        return f;
    };
    s.notices.onServerError = QStringLiteral("Server error. Please try again.");
    s.notices.onInvalidAnswer = true;
    s.notices.onTimeout = true;
    s.notices.onOtherFailure = false;
    s.notices.empty = QStringLiteral("No data found.");
    s.notices.refusalMissing = QStringLiteral("No data found");
    s.prepareFolders = false;
    s.chips = true;
    s.savesWithShow = true;
    s.columns = columns();
    s.columnsFollowCard = true;
    // Sums the given rows afresh with the same Totals the exports use, so the footer agrees with
    // them for the same rows.
    s.footer = [](const std::vector<RawJson>& rows) {
        const Totals t(rows);
        return QList<ReportFooterLine>{
            {QStringLiteral("Total Qty: ") + quantity(t.qty), QStringLiteral("Total Amt: ") + indianRupees().format(t.amount),
             true, QStringLiteral("BookingQty"), QStringLiteral("BookingAmount")},
            {QStringLiteral("Total Delivered Qty: ") + quantity(t.delivered),
             QStringLiteral("Total Paid Amt: ") + indianRupees().format(t.paid), false, QStringLiteral("BookingDeliveredQty"),
             QStringLiteral("BookingPaidAmount")},
        };
    };
    s.wording.pdfSaved = QStringLiteral("PDF exported successfully");
    s.wording.excelSaved = QStringLiteral("Excel exported successfully");
    s.wording.savedWithPath = false;
    s.wording.pdfFailed = QStringLiteral("Failed to export PDF. Please try again.");
    s.wording.excelFailed = QStringLiteral("Failed to export Excel. Please try again.");
    s.exports.pdf = bookingsPdf;
    // The extension is added after fileBaseName has cleaned the name, so cleaning cannot touch it.
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return bookingrows::fileBaseName(snap.query, QStringLiteral("PDF")) + QStringLiteral(".pdf"); };
    s.exports.sheet = bookingsSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) {
        return bookingrows::fileBaseName(snap.query, QStringLiteral("Excel")) + QStringLiteral(".xlsx");
    };
    s.exports.shopNameFallback = QStringLiteral("Shop");
    return s;
}

}  // namespace

namespace bookingrows {

// The order of the keys is their priority. A blank value does not end the search: with c_name "  "
// and client_name "Client A " the result is "Client A".
QString pick(const RawJson& row, std::initializer_list<QStringView> keys) {
    for (QStringView k : keys) {
        const QString v = reportkit::text(row, k).trimmed();
        if (!v.isEmpty()) return v;
    }
    return QString();
}

QString clientName(const RawJson& row) { return pick(row, {u"c_name", u"client_name", u"customer_name", u"name"}); }

QString mobileNo(const RawJson& row) {
    return pick(row, {u"mobile_no", u"c_mobileno1", u"c_phone", u"phone", u"mobile"});
}

// Whatever is not yes, an empty value included, reads as "No Bill".
QString processType(const RawJson& row) {
    return reportkit::text(row, u"billing_required").toLower() == QLatin1String("yes") ? QStringLiteral("Bill")
                                                                                        : QStringLiteral("No Bill");
}

// The comparison is exact, so only the spelling "Dryclean" is changed to match the filter's
// wording.
QString displayServiceType(const RawJson& row) {
    const QString t = reportkit::text(row, u"service_type");
    return t == QLatin1String("Dryclean") ? QStringLiteral("Dry Clean") : t;
}

// For Dry Clean, No Bills, the other two on All and April 2024, the PDF name before cleaning is
// "Bookings_DryClean_NoBills_All_All_20240401-20240430_PDF". An unset choice is written as "All".
QString fileBaseName(const ReportQuery& q, const QString& kind) {
    auto part = [&](const QString& key) {
        QString v = q.choice(key);
        if (v.isEmpty()) v = QStringLiteral("All");
        return v.remove(QLatin1Char(' '));
    };
    return reportkit::cleanFileName(QStringLiteral("Bookings_") + part(kType) + QLatin1Char('_') + part(kProcess) +
                                    QLatin1Char('_') + part(kPaid) + QLatin1Char('_') + part(kWork) + QLatin1Char('_') +
                                    q.from.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                                    q.to.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + kind);
}

}  // namespace bookingrows

// The local static is built on the first call and then lives until the program ends, so the
// returned reference stays valid for each screen that uses it.
const ReportSpec& ReportBookingsScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportBookingsScreen::ReportBookingsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
