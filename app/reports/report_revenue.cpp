/*
 * Describes a table of daily revenue figures with the server's own totals, and its footer, PDF and
 * spreadsheet, as one ReportSpec handed to ReportFrame. revenueRows takes the rows out of the
 * answer, while the totals stay in the answer and are read from there by the footer and both
 * exports, so nothing is added up here. kFigures and headers() together fix the column order, and
 * the two must change in step. The document builders run on a worker thread, from a snapshot of
 * rows, query and answer.
 */
#include "reports/report_revenue.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// The six figures of a row and of the totals, in column order.
const char16_t* const kFigures[] = {u"bill_amount",      u"bill_paid_amt",  u"booking_amount",
                                    u"booking_paid_amt", u"advance_amount", u"pend_paid_amt"};

// For the footer only; the PDF writes its figures through fixed() and the sheet stores them as
// numbers.
QString money(const RawJson& value) { return indianRupees().format(number(value)); }

// The totals the server sent with the rows.
RawJson totalsOf(const RawJson& answer) { return answer.value(u"totals"); }

// Shared by both exports, which add their own ending after the cleaning. Year-first dates make one
// branch's files sort by the start of their period.
QString fileBase(const ReportSnapshot& s) {
    return cleanFileName(QStringLiteral("Revenue_") + s.user.branchCode + QLatin1Char('_') +
                         s.query.from.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-') +
                         s.query.to.toString(QStringLiteral("yyyyMMdd")));
}

// Table, PDF and sheet all use this list, the exports from a worker thread; a function-local
// static is initialised once even when threads meet here.
const QStringList& headers() {
    static const QStringList h{QStringLiteral("S. No"),          QStringLiteral("Date"),
                               QStringLiteral("Bill Amount"),    QStringLiteral("Bill Paid Amt"),
                               QStringLiteral("Booking Amount"), QStringLiteral("Booking Paid Amt"),
                               QStringLiteral("Advance Amount"), QStringLiteral("Pend Paid Amt")};
    return h;
}

ReportPdf revenuePdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.gapAfterShop = 6;
    doc.title = QStringLiteral("Revenue Report");
    doc.gapAfterTitle = 4;
    // The period of the loaded rows, not of dates picked on the card since then.
    doc.period = s.query.periodLine();
    doc.headers = headers();
    doc.cellAlign = Qt::AlignRight;
    doc.totalsSize = 11;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QStringList cells{QString::number(i + 1), formatDate(r.value(u"date"))};
        // Appends the six figures after number and date, giving the eight cells that headers()
        // names.
        for (const char16_t* k : kFigures) cells << fixed(number(r, QStringView(k)), 2);
        doc.rows.append(std::move(cells));
    }
    // The snapshot carries the answer only for an unpaged report; with paging switched on, these
    // totals would have no source.
    const RawJson t = totalsOf(s.answer);
    auto total = [&t](const char16_t* k) { return fixed(number(t, QStringView(k)), 2); };
    doc.totals = {QStringLiteral("Totals  |  Bill: ") + total(u"bill_amount") + QStringLiteral("  |  Bill Paid: ") +
                  total(u"bill_paid_amt") + QStringLiteral("  |  Booking: ") + total(u"booking_amount") +
                  QStringLiteral("  |  Booking Paid: ") + total(u"booking_paid_amt") + QStringLiteral("  |  Advance: ") +
                  total(u"advance_amount") + QStringLiteral("  |  Pend Paid: ") + total(u"pend_paid_amt")};
    return doc;
}

void revenueSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = headers();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::numberCell(double(i + 1)) << SheetCell::textCell(formatDate(r.value(u"date")));
        for (const char16_t* k : kFigures) cells << SheetCell::numberCell(number(r, QStringView(k)));
    }
    const RawJson t = totalsOf(s.answer);
    QList<SheetCell>& totals = sheet.addRow();
    // The label and an empty cell fill the serial and date columns, so each total lands under its
    // own figure.
    totals << SheetCell::textCell(QStringLiteral("TOTAL")) << SheetCell::textCell(QString());
    for (const char16_t* k : kFigures) totals << SheetCell::numberCell(number(t, QStringView(k)));
}

// Rows and totals are read together: an answer whose rows are no list or
// whose totals are no object gives neither.
std::optional<std::vector<RawJson>> revenueRows(const RawJson& answer, const ReportQuery&) {
    const RawJson list = answer.value(u"rows");
    const RawJson totals = totalsOf(answer);
    // Absent parts are accepted: with neither rows nor totals the result is an empty list, which
    // counts as no data. Rows as a list with totals as an array give nullopt, which ReportState
    // reports as a failure.
    if ((!list.isNone() && !list.isArray()) || (!totals.isNone() && !totals.isObject())) return std::nullopt;
    return list.isArray() ? list.elements() : std::vector<RawJson>();
}

ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::Revenue);
    s.name = QStringLiteral("Revenue");
    s.path = RevenueReportScreen::kPath;
    // When rowsOf is set, ReportState takes the rows from it and does not look at rowsKey.
    s.rowsOf = revenueRows;
    s.notices.refusalMissing = QStringLiteral("No records found");
    s.notices.refusalBlank = QStringLiteral("No records found");
    s.columns = {{QStringLiteral("S. No"), 70, Qt::AlignHCenter, false, position},
                 {QStringLiteral("Date"), 110, Qt::AlignLeft, false, dateCell(QStringLiteral("date"))}};
    // One width per entry of kFigures, in its order; a seventh figure needs a width, a header and
    // a higher loop bound.
    const int widths[] = {130, 130, 140, 150, 140, 140};
    // The offset of 2 skips "S. No" and "Date": kFigures[0], bill_amount, meets headers()[2],
    // "Bill Amount", and kFigures[5] meets headers()[7], "Pend Paid Amt".
    for (int i = 0; i < 6; ++i)
        s.columns.append({headers()[i + 2], widths[i], Qt::AlignRight, false, moneyCell(QString::fromUtf16(kFigures[i]))});
    // Takes the whole state because the plain footer callback gets only the rows and could not
    // reach the totals. Without rows there are no lines, so no zero totals appear before a fetch
    // or after an empty one.
    s.footerOf = [](const ReportState& state) {
        if (state.rows().empty()) return QList<ReportFooterLine>();
        const RawJson t = totalsOf(state.answer());
        return QList<ReportFooterLine>{
            {QStringLiteral("Bill: ") + money(t.value(u"bill_amount")) + QStringLiteral("   |   Bill Paid: ") +
                 money(t.value(u"bill_paid_amt")),
             QString(), false, QStringLiteral("RevenueBill")},
            {QStringLiteral("Booking: ") + money(t.value(u"booking_amount")) + QStringLiteral("   |   Booking Paid: ") +
                 money(t.value(u"booking_paid_amt")),
             QString(), false, QStringLiteral("RevenueBooking")},
            {QStringLiteral("Advance: ") + money(t.value(u"advance_amount")) + QStringLiteral("   |   Pending Paid: ") +
                 money(t.value(u"pend_paid_amt")),
             QString(), false, QStringLiteral("RevenueAdvance")},
        };
    };
    s.exports.pdf = revenuePdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileBase(snap) + QStringLiteral("_Report.pdf"); };
    s.exports.sheet = revenueSheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileBase(snap) + QStringLiteral("_Report.xlsx"); };
    return s;
}

}  // namespace

const ReportSpec& RevenueReportScreen::spec() {
    // Built at the first call, which comes from the constructor below before its base exists; that
    // works because spec() is static.
    static const ReportSpec s = makeSpec();
    return s;
}

RevenueReportScreen::RevenueReportScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
