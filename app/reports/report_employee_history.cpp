/*
 * Turns a list of status changes into a table, a PDF and a sheet, through one ReportSpec that is
 * built on first use and given to ReportFrame. Rows become text in one place, rowTexts, whose ten
 * entries follow the order of the headers after S.No; the table picks an entry by index and both
 * exports take the whole list. Adding or moving a column therefore means changing rowTexts, the
 * header list and the column table together. The chosen scope appears in the PDF title, the footer
 * and the file names.
 */
#include "reports/report_employee_history.h"

#include "reports/report_kit.h"
#include "shell/theme.h"
#include "ui/work_status_colour.h"

namespace app {

namespace {

using namespace reportkit;

const QString kScope = QStringLiteral("scope");

// Supplies the second colour so that the function fits a column's colour slot, which passes the
// label alone. The call is qualified because the plain name would find this function itself.
QColor serviceColour(const QString& label) { return reportkit::serviceColour(label, QColor::fromRgba(0x8A000000)); }

// The shared work-status colours, but "in process" in gold as this report has always shown it.
QColor statusColour(const QString& status) {
    const QString t = status.trimmed().toLower();
    return t == QLatin1String("in process") ? theme::kGold : workStatusColour(t);
}

// "Booking" and anything unexpected take the last mark. The marks repeat those of scope.items in
// makeSpec, so the two must be changed together.
QString scopeIcon(const QString& scope) {
    if (scope == QLatin1String("All")) return QStringLiteral("☑");
    if (scope == QLatin1String("Bill")) return QStringLiteral("▤");
    return QStringLiteral("▦");  // an event note
}

// Eleven headings: S.No, then ten in the order of rowTexts.
const QStringList& headers() {
    static const QStringList h{QStringLiteral("S.No"),       QStringLiteral("Date/Time"),   QStringLiteral("Type"),
                               QStringLiteral("Service Type"), QStringLiteral("Reference"), QStringLiteral("Old Status"),
                               QStringLiteral("New Status"), QStringLiteral("Employee ID"), QStringLiteral("Employee Name"),
                               QStringLiteral("Action"),     QStringLiteral("Reason")};
    return h;
}

// The ten texts after S.No, alike in the table and both files.
QStringList rowTexts(const RawJson& r) {
    // Entry 0 is the time, entry 2 the derived service label and entry 9 the reason. The table
    // finds them by position, so inserting one shifts those after it.
    return {formatDateTime(r.value(u"changed_at")), text(r, u"event_type"), ReportEmployeeHistoryScreen::serviceLabel(r),
            text(r, u"reference_no"), text(r, u"old_status"), text(r, u"new_status"),
            text(r, u"changed_by_user_id"), text(r, u"changed_by_name"), text(r, u"action"), text(r, u"reason")};
}

QList<ReportColumn> columns() {
    // One entry per text of rowTexts, in the same order. S.No is not listed, because it comes from
    // the row's position and not from its data.
    struct Col {
        const char* title;
        int width;
        Qt::Alignment align;
        bool bold;
        std::function<QColor(const QString&)> colour;
    } const cols[] = {
        {"Date/Time", 150, Qt::AlignLeft, false, {}},      {"Type", 90, Qt::AlignLeft, false, {}},
        {"Service Type", 120, Qt::AlignLeft, true, serviceColour}, {"Reference", 180, Qt::AlignLeft, false, {}},
        {"Old Status", 120, Qt::AlignLeft, true, statusColour}, {"New Status", 120, Qt::AlignLeft, true, statusColour},
        {"Employee ID", 110, Qt::AlignHCenter, false, {}}, {"Employee Name", 180, Qt::AlignLeft, false, {}},
        {"Action", 160, Qt::AlignLeft, false, {}},         {"Reason", 220, Qt::AlignLeft, false, {}},
    };
    QList<ReportColumn> out{
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position}};
    int n = 0;
    for (const Col& c : cols) {
        // A fresh copy for each column, captured by value: the cell functions run after this
        // function has returned, when n no longer exists. Reference is the fourth entry, so it
        // keeps 3 and reads reference_no.
        const int at = n++;
        // Each cell builds the row's ten texts and keeps one; value() gives an empty string for a
        // position outside the list.
        out.append({QString::fromLatin1(c.title), c.width, c.align, c.bold,
                    [at](const RawJson& row, int) { return rowTexts(row).value(at); }, c.colour});
    }
    return out;
}

// ext brings its own dot: scope "Bill" with ".pdf" makes Employee_History_Bill_Report.pdf. Spaces
// in a scope become underscores before the cleaning.
QString fileName(const ReportQuery& q, const char* ext) {
    QString scope = q.choice(kScope);
    scope.replace(QLatin1Char(' '), QLatin1Char('_'));
    return cleanFileName(QStringLiteral("Employee_History_") + cleanFileName(scope) + QStringLiteral("_Report") +
                         QLatin1String(ext));
}

ReportPdf historyPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.logoHeight = 60;
    doc.gapAfterShop = 12;
    doc.title = QStringLiteral("Employee History Report (") + s.query.choice(kScope) + QLatin1Char(')');
    doc.titleSize = 18;
    doc.gapAfterTitle = 4;
    doc.period = QStringLiteral("From: ") + s.query.from.toString(QStringLiteral("dd-MM-yyyy")) +
                 QStringLiteral("    To: ") + s.query.to.toString(QStringLiteral("dd-MM-yyyy"));
    doc.gapAfterPeriod = 10;
    doc.headers = headers();
    doc.cellAlign = Qt::AlignLeft;
    doc.numberColumns = QList<bool>(doc.headers.size(), false);
    doc.numberColumns[0] = true;
    doc.rows.reserve(qsizetype(s.rows.size()));
    for (size_t i = 0; i < s.rows.size(); ++i) doc.rows.append(QStringList{QString::number(i + 1)} + rowTexts(s.rows[i]));
    doc.gapBeforeTotals = 10;
    doc.totalsAtRight = false;
    doc.totalsFill = theme::kGrey300;
    doc.totalsBorder = 0;
    doc.totalsSize = 10;
    doc.totals = {QStringLiteral("Total Events: %1").arg(s.rows.size())};
    doc.footerGap = 0;
    return doc;
}

void historySheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = headers();
    for (size_t i = 0; i < s.rows.size(); ++i) {
        QList<SheetCell>& cells = sheet.addRow();
        cells << SheetCell::numberCell(double(i + 1));
        // Text cells even for the employee ID, so an ID received as "007" keeps its zeros.
        for (QString& t : rowTexts(s.rows[i])) cells << SheetCell::textCell(std::move(t));
    }
}

ReportSpec makeSpec() {
    ReportSpec s;
    s.name = QStringLiteral("History");
    s.path = ReportEmployeeHistoryScreen::kPath;
    s.rowsKey = QStringLiteral("history");
    s.success = success::kSuccessText;
    ReportChoice scope;
    scope.key = kScope;
    scope.label = QStringLiteral("History Type");
    scope.sheetTitle = QStringLiteral("Select History Type");
    scope.items = {
        {QStringLiteral("Booking"), QStringLiteral("Booking"), QStringLiteral("▦"), theme::kBlue},
        {QStringLiteral("Bill"), QStringLiteral("Bill"), QStringLiteral("▤"), theme::kGreen},
        {QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("☑"), theme::kIndigo},
    };
    scope.initial = QStringLiteral("Booking");
    scope.fieldIcon = scopeIcon;
    s.choices = {scope};
    s.texts = {
        {QStringLiteral("employee_user_id"), QStringLiteral("Employee User ID (Optional)"), QStringLiteral("☺"), true},
        {QStringLiteral("reference"), QStringLiteral("Reference (Optional)"), QStringLiteral("#")},
    };
    // Hints are set by position: 0 is the employee ID and 1 the reference, so reordering s.texts
    // must move these too.
    s.texts[0].hint = QStringLiteral("e.g. 12");
    s.texts[1].hint = QStringLiteral("Booking No / Bill No");
    s.textsInMore = false;
    s.objectRowsOnly = true;
    s.notices.onServerError = QStringLiteral("Server error. Please try again.");
    s.notices.onInvalidAnswer = true;
    s.notices.onTimeout = true;
    s.notices.onOtherFailure = false;
    s.notices.empty = QStringLiteral("No data found.");
    s.notices.refusalMissing = QStringLiteral("No data");
    s.savesWithShow = true;
    s.columns = columns();
    // Takes the query beside the rows because the footer names the scope. Rows are counted, so one
    // employee with three changes adds three.
    s.footerWithCard = [](const std::vector<RawJson>& rows, const ReportQuery& card) {
        return QList<ReportFooterLine>{{QStringLiteral("Total Events: %1").arg(rows.size()),
                                        QStringLiteral("Scope: ") + card.choice(kScope), true,
                                        QStringLiteral("HistoryEvents"), QStringLiteral("HistoryScope")}};
    };
    s.exports.pdf = historyPdf;
    s.exports.pdfFileName = [](const ReportSnapshot& snap) { return fileName(snap.query, ".pdf"); };
    s.exports.sheet = historySheet;
    s.exports.sheetFileName = [](const ReportSnapshot& snap) { return fileName(snap.query, ".xlsx"); };
    return s;
}

}  // namespace

// Looks through three keys in order and stops at the first that isn't blank, then folds its
// spelling. With billing_type blank and bill_type "DC" the result is "Dry Clean", and service_type
// is not read.
QString ReportEmployeeHistoryScreen::serviceLabel(const RawJson& row) {
    QString service;
    for (const char16_t* k : {u"billing_type", u"bill_type", u"service_type"}) {
        service = text(row, QStringView(k)).trimmed();
        if (!service.isEmpty()) break;
    }
    // With no service on the row, an event type of booking in any letter case gives "Booking"; a
    // bill event gives "-".
    if (service.isEmpty())
        return text(row, u"event_type").trimmed().toLower() == QLatin1String("booking") ? QStringLiteral("Booking")
                                                                                        : QStringLiteral("-");
    const QString t = service.toLower();
    if (t == QLatin1String("washing") || t == QLatin1String("wash")) return QStringLiteral("Washing");
    if (t == QLatin1String("dryclean") || t == QLatin1String("dry clean") || t == QLatin1String("dc") ||
        t == QLatin1String("dry-clean"))
        return QStringLiteral("Dry Clean");
    if (t == QLatin1String("press")) return QStringLiteral("Press");
    if (t == QLatin1String("other") || t == QLatin1String("others")) return QStringLiteral("Other");
    // An unlisted service keeps its own letter case and is only trimmed, since t was folded just
    // for the comparisons.
    return service;
}

const ReportSpec& ReportEmployeeHistoryScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportEmployeeHistoryScreen::ReportEmployeeHistoryScreen(QString userId, QString branchCode, QString loginType,
                                                         QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
