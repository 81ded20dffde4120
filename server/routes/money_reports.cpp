// The money reports: what is owed (client_balances), what was paid against bills
// (client_ledger's bill deliveries) and the GST of delivered bills. Each reads the tables the
// payment and billing screens write; the figures are defined once (ENDPOINTS.md).
#include <algorithm>
#include <optional>
#include <string>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/payments.h"
#include "routes/report_filters.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kPendingPath = "/applications/veltraneappapi/reports/pending_amt_report.php";
constexpr const char *kPaidPath = "/applications/veltraneappapi/reports/bill_paid_report.php";
constexpr const char *kGstPath = "/applications/varorivova/reports/gst_report.php";

constexpr std::int64_t kMaxPageSize = 1000;

// A whole number of at most nine digits; nothing otherwise.
std::optional<std::int64_t> smallWhole(const std::string &text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// The date range sent as fromDate and toDate, or the refusal.
std::optional<Reply> readRange(const Context &c, std::string &from, std::string &to) {
    if (!readDateRange(c.form, from, to))
        return refusal("Invalid date range.");
    return std::nullopt;
}

// The bill kind sent ("All" or empty: any), as bills.bill_type, or the refusal.
std::optional<Reply> readKind(const Context &c, std::string &type) {
    type = trimmed(c.form.value("billType", "All"));
    if (type == "All" || type.empty()) {
        type.clear();
        return std::nullopt;
    }
    const BillKindSpec *kind = kindFromWord(type);
    if (!kind)
        return refusal("Invalid bill type.");
    type = kind->billType;
    return std::nullopt;
}

// The clients of the branch who owe money now (client_balances), by name: the day their dues
// last grew, name, mobile and dues.
Reply pendingReport(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return refusal("Shop not found.");
    auto q = c.db.query(
        "SELECT c.client_id, c.created_at, c.c_name, c.mobile, b.pending_paise FROM client_balances b "
        "JOIN clients c ON c.client_id = b.client_id WHERE b.branch_code = ? AND b.pending_paise > 0 "
        "ORDER BY c.c_name COLLATE NOCASE, c.client_id",
        branch);
    struct Due {
        std::int64_t id;
        std::string createdAt, name, mobile;
        std::int64_t paise;
    };
    std::vector<Due> dues;
    while (q.next())
        dues.push_back({q.integer(0), q.text(1), q.text(2), q.text(3), q.integer(4)});
    JsonRows rows(R"({"status":"success","pendings":[)");
    for (const Due &d : dues) {
        rows.beginRow();
        rows.field("date", lastRaised(c.db, d.id, d.createdAt, "pending_delta_paise"));
        rows.field("c_name", d.name);
        rows.field("c_mobileno", d.mobile);
        rows.field("pend_amt", formatPaise(d.paise));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// The payments taken against the branch's bills (bill deliveries of the ledger) whose paid date
// lies in [fromDate, toDate], narrowed by billType, billMOP ("All": any), clientName, mobileNo
// (bill's mobile or WhatsApp number), billNo and paymentNo (contained), and min/max of the bill's
// grand total and of the amount paid; by paid date and time, a page at a time.
Reply paidReport(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    std::string from, to, type;
    if (auto refused = readRange(c, from, to))
        return *refused;
    if (auto refused = readKind(c, type))
        return *refused;
    std::string mop = trimmed(c.form.value("billMOP", "All"));
    if (mop == "All")
        mop.clear();
    else if (!isPaymentMode(mop))
        return refusal("Invalid mode of payment.");
    bool ok = true;
    const std::int64_t minTotal = amountBound(c.form, "minTotalAmt", ok), maxTotal = amountBound(c.form, "maxTotalAmt", ok);
    const std::int64_t minPaid = amountBound(c.form, "minPaidAmt", ok), maxPaid = amountBound(c.form, "maxPaidAmt", ok);
    if (!ok)
        return refusal("Amounts must be numbers.");
    const auto page = smallWhole(trimmed(c.form.value("page", "1")));
    const auto pageSize = smallWhole(trimmed(c.form.value("pageSize", "50")));
    if (!page || *page < 1 || !pageSize || *pageSize < 1)
        return refusal("Invalid page.");
    const std::int64_t size = std::min(*pageSize, kMaxPageSize);
    const std::string client = trimmed(c.form.value("clientName"));
    const std::string mobile = trimmed(c.form.value("mobileNo"));
    const std::string billNo = trimmed(c.form.value("billNo"));
    const std::string paymentNo = trimmed(c.form.value("paymentNo"));

    const std::string where =
        "FROM client_ledger l JOIN bills b ON b.bill_id = l.bill_id "
        "WHERE l.branch_code = ?1 AND l.kind = 'bill_delivery' AND l.entry_date BETWEEN ?2 AND ?3 "
        "AND (?4 = '' OR b.bill_type = ?4) AND (?5 = '' OR l.mop = ?5) "
        "AND (?6 = '' OR contains_text(b.client_name, ?6)) "
        "AND (?7 = '' OR contains_text(b.client_mobile, ?7) OR contains_text(b.whatsapp_no, ?7)) "
        "AND (?8 = '' OR contains_text(b.bill_no, ?8)) "
        "AND (?9 = '' OR contains_text(CAST(l.entry_id AS TEXT), ?9)) "
        "AND (?10 < 0 OR b.grand_amt_paise >= ?10) AND (?11 < 0 OR b.grand_amt_paise <= ?11) "
        "AND (?12 < 0 OR l.paid_paise >= ?12) AND (?13 < 0 OR l.paid_paise <= ?13) ";
    std::int64_t total = 0;
    {
        const std::string sql = "SELECT COUNT(*) " + where;
        auto q = c.db.query(sql.c_str(), branch, from, to, type, mop, client, mobile, billNo, paymentNo, minTotal, maxTotal,
                            minPaid, maxPaid);
        if (q.next())
            total = q.integer(0);
    }
    const std::int64_t offset = (*page - 1) * size;
    const std::string sql =
        "SELECT l.entry_id, l.entry_date, l.entry_time, b.bill_no, b.client_name, b.grand_amt_paise, l.paid_paise, l.mop, "
        "b.bill_type " +
        where + "ORDER BY l.entry_date, l.entry_time, l.entry_id LIMIT ?14 OFFSET ?15";
    auto q = c.db.query(sql.c_str(), branch, from, to, type, mop, client, mobile, billNo, paymentNo, minTotal, maxTotal,
                        minPaid, maxPaid, size, offset);
    JsonRows rows(R"({"status":"success","payments":[)");
    std::int64_t count = 0;
    while (q.next()) {
        ++count;
        rows.beginRow();
        rows.field("payment_no", std::to_string(q.integer(0)));
        rows.field("paid_date", q.view(1));
        rows.field("paid_time", q.view(2));
        rows.field("bill_no", q.view(3));
        rows.field("c_name", q.view(4));
        rows.field("grand_amt", formatPaise(q.integer(5)));
        rows.field("paid_amt", formatPaise(q.integer(6)));
        rows.field("mode_of_payment", q.view(7));
        rows.field("bill_type", q.view(8));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "],\"totalCount\":" + std::to_string(total) + ",\"hasMore\":" +
                                          (offset + count < total ? "true" : "false") + "}");
}

// The branch's delivered bills whose delivery day lies in [fromDate, toDate], of one kind or
// all, with the GST split as the bill reports split it; by delivery moment.
Reply gstReport(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    std::string from, to, type;
    if (auto refused = readRange(c, from, to))
        return *refused;
    if (auto refused = readKind(c, type))
        return *refused;
    if (trimmed(c.form.value("billStatus", "Delivered")) != "Delivered")
        return refusal("Only delivered bills are reported.");
    const auto split = gstSplitOf(c.db, branch);
    if (!split)
        return refusal("Shop not found.");
    auto q = c.db.query(
        "SELECT bill_date, deliv_date, delivered_at, bill_no, client_name, bill_type, tot_qty, bill_amt_paise, "
        "tot_gst_amt_paise, grand_amt_paise FROM bills "
        "WHERE branch_code = ?1 AND lower(work_status) IN ('delivered', '26') AND delivered_at <> '' "
        "AND substr(delivered_at, 1, 10) BETWEEN ?2 AND ?3 AND (?4 = '' OR bill_type = ?4) "
        "ORDER BY delivered_at, bill_id",
        branch, from, to, type);
    JsonRows rows(R"({"status":"success","bills":[)");
    while (q.next()) {
        const std::int64_t gst = q.integer(8);
        const std::int64_t sgst = split->stateShare(gst);
        rows.beginRow();
        rows.field("bill_date", q.view(0));
        rows.field("deliv_date", q.view(1));
        rows.field("delivered_date", q.view(2));
        rows.field("bill_no", q.view(3));
        rows.field("c_name", q.view(4));
        rows.field("bill_type", q.view(5));
        rows.field("tot_qty", formatMicros(static_cast<std::int64_t>(q.real(6) * 1e6 + 0.5), 0));
        rows.field("bill_amt", formatPaise(q.integer(7)));
        rows.field("s_gst_amt", formatPaise(sgst));
        rows.field("c_gst_amt", formatPaise(gst - sgst));
        rows.field("grand_amt", formatPaise(q.integer(9)));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

}  // namespace

void addMoneyReportRoutes(Router &router) {
    router.post(kPendingPath, pendingReport);
    router.post(kPaidPath, paidReport);
    router.post(kGstPath, gstReport);
}

}  // namespace standin
