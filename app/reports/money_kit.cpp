/*
 * Holds the settings and small converters that the money report tabs build on. frameSpec looks up
 * a tab's row through variation and turns it into a ReportSpec, to which the tab then adds its own
 * columns, filters and exports. The cell helpers turn row values into display text, while the
 * colour and bold rules go the other way and parse the shown text back into a number. Apart from
 * the constants and a table built on first use nothing is kept between calls, so the helpers can
 * be called in any order.
 */
#include "reports/money_kit.h"

#include <QStringList>

#include "reports/report_kit.h"
#include "shell/theme.h"

namespace app::moneyreports {

namespace {

const QString kNoRecords = QStringLiteral("No records found.");
const QString kNoData = QStringLiteral("No data found.");
// Ends in a line break because the saved file's path follows it; Revenue's text has none, as
// frameSpec turns the path off for that tab.
const QString kExcelFileSaved = QStringLiteral("Excel file saved:\n");
const QString kExcelSaved = QStringLiteral("Excel saved:\n");

// `status` true, or a text reading "true" in any case.
const SuccessTest kTrueInAnyCase{true, {QStringLiteral("true")}, false, true};

}  // namespace

// The enum value is the row index, with no range check, so the rows must stand in the order of
// Report: PaidBills is row 0, Advance row 3, NetProfit row 9. A report added in the middle of the
// enum needs its row at the same place, or the later ones take a neighbour's settings. The table
// is built on the first call, and the returned reference stays valid after it.
const Variation& variation(Report report) {
    using G = Generation;
    using W = Write;
    const SuccessTest& exact = success::kSuccessText;
    const SuccessTest& anyCase = success::kSuccessTextAnyCase;
    // gen, success, failure notices, time-out, refusal, other, empty, write, excel text, notice first, saves with Show, folders
    static const Variation rows[] = {
        {G::Two, anyCase, false, false, false, false, kNoRecords, W::Direct, kExcelFileSaved, false, false, false},  // Paid Bills
        {G::One, exact, true, true, true, false, kNoData, W::Saver, kExcelSaved, false, true, false},                 // Pendings
        {G::One, exact, true, true, true, false, kNoRecords, W::Direct, kExcelFileSaved, false, true, false},         // Pend Paids
        {G::Two, exact, true, true, true, false, kNoRecords, W::Saver, kExcelSaved, false, true, true},               // Advance
        {G::Two, anyCase, false, false, true, false, QStringLiteral("No advance spend found for selected filters."), W::Saver,
         kExcelSaved, false, false, true},                                                                            // Advance Spend
        {G::Two, exact, true, true, true, false, kNoRecords, W::Saver, kExcelSaved, false, true, true},               // Advance Remains
        {G::One, exact, true, true, true, false, kNoRecords, W::Saver, kExcelSaved, false, true, false},              // Expenses
        {G::One, exact, true, true, true, false, kNoData, W::Direct, kExcelSaved, false, true, false},                // GST
        {G::Three, anyCase, false, false, true, false, kNoData, W::Saver, QStringLiteral("Excel saved!"), false, false, true},  // Revenue
        {G::One, kTrueInAnyCase, true, true, true, true, QString(), W::Direct, kExcelFileSaved, true, true, false},   // Net Profit
    };
    return rows[int(report)];
}

// Copies the row field by field, so a new Variation field reaches a spec only once it is copied
// here too. Report::Advance, for example, comes out with the Full card, the failure, time-out and
// refusal notices on, and "No records found." for an empty answer.
ReportSpec frameSpec(Report report) {
    const Variation& v = variation(report);
    ReportSpec s;
    s.success = v.success;
    s.notices.onServerError = v.failureNotices ? std::optional<QString>(kServerErrorNotice) : std::nullopt;
    s.notices.onInvalidAnswer = v.failureNotices;
    s.notices.onTimeout = v.timeoutNotice;
    s.notices.onRefusal = v.refusalNotice;
    s.notices.onOtherFailure = v.otherNotice;
    s.notices.empty = v.empty;
    s.savesWithShow = v.savesWithShow;
    s.prepareFolders = v.prepareFolders;
    s.wording.excelSaved = v.excelSaved;
    s.exports.noticeBeforeOpen = v.noticeBeforeOpen;
    switch (v.generation) {
        case Generation::One: s.card = ReportSpec::Card::Inline; break;
        case Generation::Two: s.card = ReportSpec::Card::Full; break;
        case Generation::Three:
            s.card = ReportSpec::Card::DatesOnly;
            s.filterNotices = false;
            s.offlineLine.clear();  // the offline panel: icon, title and Retry only
            s.wording.pdfSaved = QStringLiteral("PDF saved!");
            s.wording.savedWithPath = false;
            s.wording.pdfFailed = QStringLiteral("PDF export failed.");
            s.wording.excelFailed = QStringLiteral("Excel export failed.");
            break;
    }
    return s;
}

QString plain(double amount) { return reportkit::fixed(amount, 2); }

QString rupeeText(double amount) { return QStringLiteral("₹") + plain(amount); }


// Both branches set the same ten fields, so neither head leans on ReportPdf's defaults for them; a
// field added to one branch needs a value in the other. Title, headers, rows and totals are left
// to the caller.
ReportPdf pdfHead(PdfHead head) {
    ReportPdf doc;
    if (head == PdfHead::Frame) {
        doc.logoHeight = 50;
        doc.gapAfterLogo = 8;
        doc.shopNameSize = 18;
        doc.gapAfterShop = 5;
        doc.titleSize = 14;
        doc.gapAfterTitle = 10;
        doc.periodSize = 10;
        doc.gapAfterPeriod = 10;
        doc.gapBeforeTotals = 10;
        doc.footerGap = 10;
    } else {
        doc.logoHeight = 60;
        doc.gapAfterLogo = 0;
        doc.shopNameSize = 16;
        doc.gapAfterShop = 10;
        doc.titleSize = 14;
        doc.gapAfterTitle = 8;
        doc.periodSize = 10;
        doc.gapAfterPeriod = 12;
        doc.gapBeforeTotals = 10;
        doc.footerGap = 0;
    }
    return doc;
}

// Parts are padded, not checked or cut: ":30" gives "00:30", and "9:05 PM" gives "09:05 PM"
// because the second part is already longer than two characters.
QString shortTime(const RawJson& value) {
    const QString t = value.text().trimmed();
    if (t.isEmpty()) return QStringLiteral("N/A");
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() < 2) return t;
    return parts[0].rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') + parts[1].rightJustified(2, QLatin1Char('0'));
}

QString dateTimeCell(const RawJson& date, const RawJson& time, bool trimDate) {
    QString d = reportkit::formatDate(date);
    if (trimDate) d = d.trimmed();
    const QString t = shortTime(time);
    const QString na = QStringLiteral("N/A");
    // A time that already reads "N/A" has no colon, so shortTime hands it through and it counts as
    // missing here, like a blank one. The date is trimmed before this comparison, which is exact.
    if (d == na && t == na) return na;
    if (d == na) return t;
    if (t == na) return d;
    return d + QLatin1Char(' ') + t;
}

// Drops the currency sign and grouping commas: "₹1,500.00" becomes "1500.00", then 1500. Text
// without digits gives 0, as does one that does not parse, such as "5-3". Full stops are kept
// wherever they stand, so the text must not carry a prefix like "Rs.", which would turn "Rs.500"
// into 0.5.
double amountOf(const QString& cellText) {
    QString digits;
    for (const QChar c : cellText)
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')) digits += c;
    return digits.toDouble();
}

// Judges the text in the cell, so the emphasis agrees with what the reader sees. 1000 itself
// counts, 999.99 does not, and neither does -1500.
bool largeAmount(const QString& cellText) { return amountOf(cellText) >= 1000; }

QColor largeAmountGreen(const QString& cellText) { return largeAmount(cellText) ? theme::kGreenDeep : theme::kBodyText; }

// The cells follow the order of the caller's headers, which must match by position. The index
// counts from zero, so index 0 prints as 1.
QStringList paymentPdfRow(const RawJson& row, int index, QStringView amountKey) {
    using namespace reportkit;
    return {QString::number(index + 1), formatDate(row.value(u"date")), text(row, u"time"),  text(row, u"c_name"),
            text(row, u"c_mobileno1"),  fixed(number(row, amountKey), 2), text(row, u"mode_of_payment")};
}

QList<SheetCell> paymentSheetRow(const RawJson& row, QStringView amountKey) {
    using namespace reportkit;
    return {SheetCell::textCell(formatDate(row.value(u"date"))), SheetCell::textCell(text(row, u"time")),
            SheetCell::textCell(text(row, u"c_name")),           SheetCell::textCell(text(row, u"c_mobileno1")),
            SheetCell::numberCell(number(row, amountKey)),       SheetCell::textCell(text(row, u"mode_of_payment"))};
}

// An invalid moment gives an empty string.
QString dayText(const QDateTime& moment) { return moment.toString(QStringLiteral("dd-MM-yyyy")); }

}  // namespace app::moneyreports
