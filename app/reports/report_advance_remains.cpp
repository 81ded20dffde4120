/*
 * Describes the Advance Remains tab to the shared report frame: a list of clients with the advance
 * each has left, filtered by name, code and amount range and sorted by the server. On a fetch the
 * fields function turns the chosen filters into form fields; the rows that come back feed the
 * table, the footer, the PDF and the sheet. Sort choices are held by their visible label and
 * translated to a server code only when the form is built. The screen class only passes the
 * finished spec to ReportFrame.
 */
#include "reports/report_advance_remains.h"

#include "reports/report_kit.h"
#include "reports/money_kit.h"
#include "shell/theme.h"

namespace app {

namespace {

using namespace reportkit;
using namespace moneyreports;

// One key in three roles: it names the choice, looks it up in the query and is the form field's
// name, so changing it also changes what the server receives.
const QString kSort = QStringLiteral("sort");

struct SortOrder {
    const char* label;
    const char* code;
};
// The drop-down's orders and the code the server sorts by.
constexpr SortOrder kOrders[] = {
    {"Name (A-Z)", "name_asc"},         {"Name (Z-A)", "name_desc"},       {"Amount (High-Low)", "amt_desc"},
    {"Amount (Low-High)", "amt_asc"},   {"Updated (Newest)", "date_desc"}, {"Updated (Oldest)", "date_asc"},
};

// Matches the whole label, case included: "Amount (High-Low)" gives "amt_desc". A label not in the
// table, an empty one included, falls back to sorting by name from A to Z.
QString sortToApi(const QString& label) {
    for (const SortOrder& o : kOrders)
        if (label == QLatin1String(o.label)) return QString::fromLatin1(o.code);
    return QStringLiteral("name_asc");
}

// Shared by the table, the PDF and the sheet, so the three show the same text for a row.
QString updatedCell(const RawJson& row) { return dateTimeCell(row.value(u"date"), row.value(u"time"), false); }

double totalRemaining(const std::vector<RawJson>& rows) {
    double t = 0;
    for (const RawJson& r : rows) t += number(r, u"adv_amt");
    return t;
}

// Sets no period line, in keeping with the spec, which is marked as not dated.
ReportPdf remainsPdf(const ReportSnapshot& s) {
    ReportPdf doc;
    doc.title = QStringLiteral("Advance Remaining Report");
    doc.headers = {QStringLiteral("S.No"),        QStringLiteral("Updated"), QStringLiteral("Client Code"),
                   QStringLiteral("Client Name"), QStringLiteral("Mobile"),  QStringLiteral("Remaining Amt")};
    doc.cellAlign = Qt::AlignLeft;
    double total = 0;
    for (size_t i = 0; i < s.rows.size(); ++i) {
        const RawJson& r = s.rows[i];
        const double amt = number(r, u"adv_amt");
        // Adds the amount before rounding, so the total can differ from the sum of the printed
        // cells: two rows of 0.004 print as 0.00 each, yet the total prints as 0.01.
        total += amt;
        doc.rows.append({QString::number(i + 1), updatedCell(r), text(r, u"c_code"), text(r, u"c_name"),
                         text(r, u"c_mobileno1"), fixed(amt, 2)});
    }
    doc.totals = {QStringLiteral("Total Remaining: Rs.") + fixed(total, 2)};
    return doc;
}

// Leaves out the position and the total. The amount goes in as a number, the other cells as text.
void remainsSheet(const ReportSnapshot& s, SheetSpec& sheet) {
    sheet.headers = {QStringLiteral("Updated"), QStringLiteral("Client Code"), QStringLiteral("Client Name"),
                     QStringLiteral("Mobile"), QStringLiteral("Remaining Amt")};
    for (const RawJson& r : s.rows)
        sheet.appendRow({SheetCell::textCell(updatedCell(r)), SheetCell::textCell(text(r, u"c_code")),
                           SheetCell::textCell(text(r, u"c_name")), SheetCell::textCell(text(r, u"c_mobileno1")),
                           SheetCell::numberCell(number(r, u"adv_amt"))});
}

ReportSpec makeSpec() {
    ReportSpec s = moneyreports::frameSpec(moneyreports::Report::AdvanceRemains);
    s.name = QStringLiteral("AdvanceRemains");
    s.path = ReportAdvanceRemainsScreen::kPath;
    s.rowsKey = QStringLiteral("advance_remains");
    s.dated = false;
    s.textsInMore = false;
    s.resetLabel = QStringLiteral("↺  Reset");
    s.nonListIsEmpty = true;
    ReportChoice sort;
    sort.key = kSort;
    sort.label = QStringLiteral("Sort");
    sort.sheetTitle = QStringLiteral("Sort");
    for (const SortOrder& o : kOrders) {
        const QString l = QString::fromLatin1(o.label);
        // The label fills both of the first two places, so the query gives back the label and
        // sortToApi can find it in the same table.
        sort.items.append({l, l, QStringLiteral("⇅"), theme::kTealLight});
    }
    // The first entry of kOrders is the starting choice, so reordering the table changes the
    // default.
    sort.initial = QString::fromLatin1(kOrders[0].label);
    sort.fieldIcon = [](const QString&) { return QStringLiteral("⇅"); };
    // Must equal the key of the client code text below, which is how the two are paired.
    sort.besideText = QStringLiteral("clientCode");
    s.choices = {sort};
    s.texts = {
        {QStringLiteral("clientName"), QStringLiteral("Client Name (contains)"), QStringLiteral("⌕")},
        {QStringLiteral("clientCode"), QStringLiteral("Client Code"), QStringLiteral("#"), true},
        {QStringLiteral("minAmt"), QStringLiteral("Min Amount"), QStringLiteral("₹"), true},
        {QStringLiteral("maxAmt"), QStringLiteral("Max Amount"), QStringLiteral("₹"), true},
    };
    // Hints and layout are set by position: 0 is the name, 1 the code, 2 the minimum and 3 the
    // maximum. Reordering the texts means renumbering these lines.
    s.texts[1].hint = QStringLiteral("e.g. 1021");
    s.texts[2].hint = QStringLiteral("0");
    s.texts[3].hint = QStringLiteral("5000");
    s.texts[0].alone = true;  // the name across the card; the code beside the sort; the amounts paired
    // Branch and sort are sent on every fetch, a filter only when it has text. With just a minimum
    // of 500 entered, the form holds branch_code, sort and minAmt=500. The keys in the loop must
    // match those of the texts above, or the entered value is not found.
    s.fields = [](const ReportQuery& q, const UserContext& u) {
        FormFields f{{QStringLiteral("branch_code"), u.branchCode}, {kSort, sortToApi(q.choice(kSort))}};
        for (const char* k : {"clientCode", "clientName", "minAmt", "maxAmt"}) {
            const QString v = q.text(QString::fromLatin1(k));
            if (!v.isEmpty()) f.append({QString::fromLatin1(k), v});
        }
        return f;
    };
    s.notices.refusalMissing = QStringLiteral("No records found.");
    s.notices.refusalBlank = QStringLiteral("No records found.");
    s.headersAligned = true;
    s.columns = {
        {QStringLiteral("S.No"), 60, Qt::AlignHCenter, false, position},
        {QStringLiteral("Updated"), 150, Qt::AlignLeft, false, [](const RawJson& r, int) { return updatedCell(r); }},
        {QStringLiteral("Client Code"), 110, Qt::AlignLeft, false, textCell(QStringLiteral("c_code"))},
        {QStringLiteral("Client Name"), 200, Qt::AlignLeft, false, textCell(QStringLiteral("c_name"))},
        {QStringLiteral("Mobile No"), 140, Qt::AlignLeft, false, textCell(QStringLiteral("c_mobileno1"), QStringLiteral("N/A"))},
        {QStringLiteral("Remaining Amt"), 140, Qt::AlignRight, false, moneyCell(QStringLiteral("adv_amt")), largeAmountGreen},
    };
    s.columns[5].boldWhen = largeAmount;  // 1000 or more: dark green and bold
    // Index 3 is "Client Name" and index 5 above is "Remaining Amt", so both must move if a column
    // is inserted before them.
    s.columns[3].lines = 2;  // the client's name
    // Works from the rows it is handed, so count and sum cover the same set; an empty list gives a
    // count of 0 and a sum of zero.
    s.footer = [](const std::vector<RawJson>& rows) {
        return QList<ReportFooterLine>{{QStringLiteral("Total Clients: ") + QString::number(rows.size()),
                                        QStringLiteral("Total Remaining: ") + indianRupees().format(totalRemaining(rows)), false,
                                        QStringLiteral("AdvanceRemainsCount"), QStringLiteral("AdvanceRemainsTotal")}};
    };
    s.exports.pdf = remainsPdf;
    s.exports.pdfFileName = [](const ReportSnapshot&) { return QStringLiteral("Advance_Remaining_Report.pdf"); };
    s.exports.sheet = remainsSheet;
    s.exports.sheetFileName = [](const ReportSnapshot&) { return QStringLiteral("Advance_Remaining_Report.xlsx"); };
    return s;
}

}  // namespace

// The first call builds the spec and later calls return the same object, so the reference given to
// ReportFrame does not dangle when a screen closes.
const ReportSpec& ReportAdvanceRemainsScreen::spec() {
    static const ReportSpec s = makeSpec();
    return s;
}

ReportAdvanceRemainsScreen::ReportAdvanceRemainsScreen(QString userId, QString branchCode, QString loginType, QWidget* parent)
    : ReportFrame(spec(), std::move(userId), std::move(branchCode), std::move(loginType), parent) {}

}  // namespace app
