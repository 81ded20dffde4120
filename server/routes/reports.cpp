// The bill and work reports. Each reads the tables the billing and tracking screens write.
#include <optional>
#include <string>
#include <utility>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/report_filters.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

// Builds the two bill reports from shared parts: the filters are read from the form once, turned
// into SQL parameters, and the matching rows are streamed out as JSON. An unset filter travels as
// an empty text or -1, which the queries take as no condition. Everything that can be refused is
// checked before streaming starts. The row writers read columns by position, so the column lists
// in the header and the indexes here must change together.
std::int64_t amountBound(const Form &form, const char *name, bool &ok) {
    const std::string text = trimmed(form.value(name));
    if (text.empty())
        return -1;
    const auto micros = parseMicros(text);
    if (!micros) {
        // The flag is only ever cleared, never set, so a caller can start with true, read several
        // bounds and test it once at the end.
        ok = false;
        return -1;
    }
    return microsToPaise(*micros);
}


bool readDateRange(const Form &form, std::string &from, std::string &to) {
    const auto f = parseIsoDate(trimmed(form.require("fromDate")));
    const auto t = parseIsoDate(trimmed(form.require("toDate")));
    // The outputs are written only when both dates parse. Their order is not checked: a from later
    // than to is accepted, and the BETWEEN in the queries then matches no bill.
    if (!f || !t)
        return false;
    from = isoText(*f);
    to = isoText(*t);
    return true;
}

// Fills f step by step and stops at the first bad value, so f may be half filled when a refusal is
// returned and must not be used then.
std::optional<Reply> readBillFilters(Context &c, BillFilters &f) {
    f.branch = trimmed(c.form.require("branch_code"));
    if (!readDateRange(c.form, f.from, f.to))
        return refusal("Invalid date range.");
    std::string type = trimmed(c.form.value("billType", "All"));
    // A missing field, an empty one and "All" all end as the empty text, which switches the kind
    // condition off.
    if (type == "All" || type.empty()) {
        type.clear();
    } else {
        const BillKindSpec *kind = kindFromWord(type);
        if (!kind)
            return refusal("Invalid bill type.");
        // The word from the form is replaced by the kind's billType, because the queries compare
        // it with the bill_type column.
        type = kind->billType;
    }
    f.type = type;
    bool ok = true;
    // Only the form of the bounds is checked; a minimum above the maximum is accepted and matches
    // nothing.
    f.minPaise = amountBound(c.form, "minAmt", ok);
    f.maxPaise = amountBound(c.form, "maxAmt", ok);
    if (!ok)
        return refusal("Amounts must be numbers.");
    f.client = trimmed(c.form.value("clientName"));
    f.booking = trimmed(c.form.value("bookingNo"));
    f.billNo = trimmed(c.form.value("billNo"));
    return std::nullopt;
}

// Column numbers are relative to first, so a query may put columns of its own in front, as
// summaryReport does with booking_no.
void addBillRowFields(JsonRows &rows, Query &q, int first, const GstSplit &split) {
    const auto text = [&](int i) { return q.view(first + i); };
    // Adding 0.5 before the cast rounds to the nearest whole number, so a product such as
    // 2299999.9999 is not cut to 2299999. This holds for quantities of zero or more.
    const auto micros = [&](int i) { return static_cast<std::int64_t>(q.real(first + i) * 1e6 + 0.5); };
    const std::int64_t gst = q.integer(first + 9);
    const std::int64_t sgst = split.stateShare(gst);
    rows.field("bill_date", text(0));
    rows.field("bill_time", text(1));
    rows.field("deliv_date", text(2));
    rows.field("bill_no", text(3));
    rows.field("c_name", text(4));
    rows.field("bill_type", text(5));
    rows.field("tot_qty", formatMicros(micros(6), 0));
    rows.field("deliv_qty", formatMicros(micros(7), 0));
    rows.field("bill_amt", formatPaise(q.integer(first + 8)));
    rows.field("s_gst_amt", formatPaise(sgst));
    // The central share is what the state share leaves, so the two always add up to the stored
    // GST. With 101 paise and a state share of 51, this sends 50.
    rows.field("c_gst_amt", formatPaise(gst - sgst));
    rows.field("grand_amt", formatPaise(q.integer(first + 10)));
    rows.field("work_status", text(11));
    rows.field("delivered_date", text(12));
}

void addLineRowFields(JsonRows &rows, Query &q) {
    rows.field("bill_date", q.view(0));
    rows.field("deliv_date", q.view(1));
    rows.field("bill_no", q.view(2));
    rows.field("c_name", q.view(3));
    rows.field("cloth_name", q.view(4));
    rows.field("work_type", q.view(5));
    rows.field("qty", formatMicros(static_cast<std::int64_t>(q.real(6) * 1e6 + 0.5), 0));
    // The rate text wins when there is one, so wording that is not a plain amount survives;
    // rate_paise is used only when it is empty.
    if (q.view(7).empty())
        rows.field("rate", formatPaise(q.integer(8)));
    else
        rows.field("rate", q.view(7));
    rows.field("amount", formatPaise(q.integer(9)));
}

namespace {

constexpr const char *kSummaryPath = "/applications/revudavedaraz/reports/summary_report.php";
constexpr const char *kDetailPath = "/applications/revudavedaraz/reports/detail_report.php";

// One row per bill of the branch whose bill date lies in [fromDate, toDate], narrowed by
// billType ("All": any kind), clientName (contained), bookingNo and billNo (contained) and
// minAmt/maxAmt (on the grand total). GST is split into its state and central shares by the
// shop's two rates (half each when the shop has none now).
Reply summaryReport(Context &c) {
    BillFilters f;
    if (auto refused = readBillFilters(c, f))
        return *refused;
    const auto split = gstSplitOf(c.db, f.branch);
    if (!split)
        return refusal("Shop not found.");

    // The text is built once and holds only numbered placeholders, so no form value becomes part
    // of the SQL. A placeholder used twice, as in (?8 < 0 OR grand_amt_paise >= ?8), both switches
    // a filter off and applies it.
    static const std::string sql = std::string("SELECT booking_no, ") + kBillRowColumns +
                                   " FROM bills "
                                   "WHERE branch_code = ?1 AND bill_date BETWEEN ?2 AND ?3 "
                                   "AND (?4 = '' OR bill_type = ?4) "
                                   "AND (?5 = '' OR contains_text(client_name, ?5)) "
                                   "AND (?6 = '' OR contains_text(booking_no, ?6)) "
                                   "AND (?7 = '' OR contains_text(bill_no, ?7)) "
                                   "AND (?8 < 0 OR grand_amt_paise >= ?8) AND (?9 < 0 OR grand_amt_paise <= ?9) "
                                   "ORDER BY bill_date, bill_time, bill_id";
    // Written row by row as read and sent as written: a week of a big shop is 100,000 bills.
    return streamed([f, split = *split](Db &db, AnswerWriter &out) {
        // The writer works on its own copies of the filters and the split, so it does not depend
        // on the handler's locals.
        auto q = db.query(sql.c_str(), f.branch, f.from, f.to, f.type, f.client, f.booking, f.billNo, f.minPaise,
                          f.maxPaise);
        JsonRows rows(R"({"status":"success","bills":[)", out);
        // open() is asked first, so no further bill is read once the output is closed.
        while (rows.open() && q.next()) {
            rows.beginRow();
            rows.field("booking_no", q.view(0));
            // Column 0 is booking_no, so the shared bill columns start at 1.
            addBillRowFields(rows, q, 1, split);
            rows.endRow();
        }
        std::move(rows).finish("]}");
    });
}

// One row per cloth line of the branch's bills whose bill date lies in [fromDate, toDate],
// narrowed by billType, clientName and billNo (contained) and minAmt/maxAmt (on the line's
// amount). The rate is sent as listed.
Reply detailReport(Context &c) {
    // The booking number is read with the other filters but not bound below, so the bill number is
    // ?6 here and the amount bounds are ?7 and ?8.
    BillFilters f;
    if (auto refused = readBillFilters(c, f))
        return *refused;
    static const std::string sql = std::string("SELECT ") + kLineRowColumns +
                                   ", b.bill_type FROM bill_items i JOIN bills b ON b.bill_id = i.bill_id "
                                   "WHERE b.branch_code = ?1 AND b.bill_date BETWEEN ?2 AND ?3 "
                                   "AND (?4 = '' OR b.bill_type = ?4) "
                                   "AND (?5 = '' OR contains_text(b.client_name, ?5)) "
                                   "AND (?6 = '' OR contains_text(b.bill_no, ?6)) "
                                   "AND (?7 < 0 OR i.amount_paise >= ?7) AND (?8 < 0 OR i.amount_paise <= ?8) "
                                   "ORDER BY b.bill_date, b.bill_time, b.bill_id, i.bill_item_no";
    return streamed([f](Db &db, AnswerWriter &out) {
        auto q = db.query(sql.c_str(), f.branch, f.from, f.to, f.type, f.client, f.billNo, f.minPaise, f.maxPaise);
        JsonRows rows(R"({"status":"success","bills":[)", out);
        while (rows.open() && q.next()) {
            rows.beginRow();
            addLineRowFields(rows, q);
            // The shared line columns take 0 to 9, which puts the bill type added to this SELECT
            // at 10.
            rows.field("bill_type", q.view(10));
            rows.endRow();
        }
        std::move(rows).finish("]}");
    });
}

}  // namespace

void addReportRoutes(Router &router) {
    router.post(kSummaryPath, summaryReport);
    router.post(kDetailPath, detailReport);
}

}  // namespace standin
