// The money reports over the client ledger and the daily expenses: revenue and net profit over a
// period, expenses, dues paid, advances received, advances spent and advance balances. Every
// figure is read from the tables the payment and expense screens write (schema.sql:
// client_ledger, client_balances, daily_expenses, bills) and has one definition here:
//
//   bill amount        Σ grand total of the branch's bills (Void excluded) by bill date
//   bill paid          Σ paid_paise of ledger rows of kind bill_delivery by entry date
//   booking amount     Σ charge_paise of ledger rows of kind booking_delivery by entry date
//   booking paid       Σ paid_paise of ledger rows of kind booking_delivery by entry date
//   advance received   Σ paid_paise of ledger rows of kind advance by entry date
//   pending paid       Σ paid_paise of ledger rows of kind dues by entry date
//   expenses           Σ amount_paise of daily_expenses by exp_date
//   advance spent      -advance_delta_paise of a delivery row whose advance went down
//   advance remaining  client_balances.advance_paise (clients with an advance above 0)
//
// Revenue's rows are the days of the range with any of its six figures, its totals their sums;
// net profit's income is the money received (bill paid + advance + pending paid + booking paid,
// the same day figures summed) and its net profit that income less the expenses.
#include <algorithm>
#include <cstdint>
#include <map>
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

constexpr const char *kRevenuePath = "/applications/revudavedaraz/reports/revenue_report.php";
constexpr const char *kNetProfitPath = "/applications/varorivova/reports/net_profit_report.php";
constexpr const char *kExpensesPath = "/applications/varorivova/reports/expenses_report.php";
constexpr const char *kPendPaidPath = "/applications/veltraneappapi/reports/pend_paid_report.php";
constexpr const char *kAdvanceAmtPath = "/applications/varorivova/reports/advance_amt_report.php";
constexpr const char *kAdvanceSpendPath = "/applications/varorivova/reports/advance_spend_report.php";
constexpr const char *kAdvanceRemainPath = "/applications/varorivova/reports/advance_remain_report.php";

struct Period {
    std::string branch, from, to;
};

// The branch and the inclusive day range every dated report reads; the refusal otherwise.
std::optional<std::string> readPeriod(Context &c, Period &p) {
    p.branch = trimmed(c.form.require("branch_code"));
    const bool dates = readDateRange(c.form, p.from, p.to);
    if (!shopExists(c.db, p.branch))
        return std::string("Shop not found.");
    if (!dates)
        return std::string("Invalid date range.");
    if (p.to < p.from)  // "yyyy-MM-dd" texts sort as their days
        return std::string("To Date cannot be before From Date");
    return std::nullopt;
}

// The six revenue figures and the expenses of one day, in paise.
struct DayFigures {
    std::int64_t billAmount = 0, billPaid = 0, bookingAmount = 0, bookingPaid = 0, advance = 0, pendPaid = 0,
                 expenses = 0;
    bool hasRevenue() const {
        return billAmount || billPaid || bookingAmount || bookingPaid || advance || pendPaid;
    }
    DayFigures &operator+=(const DayFigures &o) {
        billAmount += o.billAmount;
        billPaid += o.billPaid;
        bookingAmount += o.bookingAmount;
        bookingPaid += o.bookingPaid;
        advance += o.advance;
        pendPaid += o.pendPaid;
        expenses += o.expenses;
        return *this;
    }
    // Money received: what net profit calls its income.
    std::int64_t income() const { return billPaid + bookingPaid + advance + pendPaid; }
};

// The one place the day figures are read: revenue and net profit both sum these.
std::map<std::string, DayFigures> dayFigures(Db &db, const Period &p) {
    std::map<std::string, DayFigures> days;
    {
        auto q = db.query(
            "SELECT bill_date, SUM(grand_amt_paise) FROM bills WHERE branch_code = ? AND bill_date BETWEEN ? AND ? "
            "AND work_status <> 'Void' GROUP BY bill_date",
            p.branch, p.from, p.to);
        while (q.next())
            days[q.text(0)].billAmount += q.integer(1);
    }
    {
        auto q = db.query(
            "SELECT entry_date, kind, SUM(charge_paise), SUM(paid_paise) FROM client_ledger "
            "WHERE branch_code = ? AND entry_date BETWEEN ? AND ? GROUP BY entry_date, kind",
            p.branch, p.from, p.to);
        while (q.next()) {
            DayFigures &d = days[q.text(0)];
            const std::string kind = q.text(1);
            if (kind == "bill_delivery") {
                d.billPaid += q.integer(3);
            } else if (kind == "booking_delivery") {
                d.bookingAmount += q.integer(2);
                d.bookingPaid += q.integer(3);
            } else if (kind == "advance") {
                d.advance += q.integer(3);
            } else if (kind == "dues") {
                d.pendPaid += q.integer(3);
            }
        }
    }
    {
        auto q = db.query(
            "SELECT exp_date, SUM(amount_paise) FROM daily_expenses WHERE branch_code = ? AND exp_date BETWEEN ? AND ? "
            "GROUP BY exp_date",
            p.branch, p.from, p.to);
        while (q.next())
            days[q.text(0)].expenses += q.integer(1);
    }
    return days;
}

// The six figures of a day or of the totals, into the open row of `out`.
void writeRevenueFigures(JsonRows &out, const DayFigures &d) {
    out.field("bill_amount", formatPaise(d.billAmount));
    out.field("bill_paid_amt", formatPaise(d.billPaid));
    out.field("booking_amount", formatPaise(d.bookingAmount));
    out.field("booking_paid_amt", formatPaise(d.bookingPaid));
    out.field("advance_amount", formatPaise(d.advance));
    out.field("pend_paid_amt", formatPaise(d.pendPaid));
}

// One row per day of the range with any revenue figure, oldest first; totals are the rows' sums.
Reply revenue(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return refusal(*refused);
    JsonRows rows(R"({"status":"success","rows":[)");
    DayFigures total;
    for (const auto &[date, d] : dayFigures(c.db, p)) {
        if (!d.hasRevenue())
            continue;
        rows.beginRow();
        rows.field("date", date);
        writeRevenueFigures(rows, d);
        rows.endRow();
        total += d;
    }
    JsonRows totals("");
    totals.beginRow();
    writeRevenueFigures(totals, total);
    totals.endRow();
    return rowsReply(std::move(rows), "],\"totals\":" + std::move(totals).finish("}"));
}

// The period's income, expenses and net profit; `status` is JSON true.
Reply netProfit(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return jsonReply({{"status", false}, {"message", *refused}});
    DayFigures total;
    for (const auto &entry : dayFigures(c.db, p))
        total += entry.second;
    const std::string income = formatPaise(total.income());
    return jsonReply({{"status", true},
                      {"bill_paid", formatPaise(total.billPaid)},
                      {"advance_amount", formatPaise(total.advance)},
                      {"pending_paid", formatPaise(total.pendPaid)},
                      {"no_bill_paid", formatPaise(total.bookingPaid)},
                      {"total_expenses", formatPaise(total.expenses)},
                      {"total_income", income},
                      {"total_revenue", income},
                      {"net_profit", formatPaise(total.income() - total.expenses)}});
}

// The expenses of the range by date and time, under the key `Expenses`.
Reply expenses(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return refusal(*refused);
    auto q = c.db.query(
        "SELECT e.exp_date, e.exp_time, COALESCE(u.user_name, e.user_id), e.exp_name, e.exp_descrp, e.amount_paise "
        "FROM daily_expenses e LEFT JOIN users u ON u.user_id = e.user_id "
        "WHERE e.branch_code = ? AND e.exp_date BETWEEN ? AND ? ORDER BY e.exp_date, e.exp_time, e.exp_no",
        p.branch, p.from, p.to);
    JsonRows rows(R"({"status":"success","Expenses":[)");
    while (q.next()) {
        rows.beginRow();
        rows.field("date", q.view(0));
        rows.field("time", q.view(1));
        rows.field("user_name", q.view(2));
        rows.field("exp_name", q.view(3));
        rows.field("exp_descrp", q.view(4));
        rows.field("exp_amt", formatPaise(q.integer(5)));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// Ledger rows of one kind in the range (dues paid, advances taken), by date and time, with the
// client; `mop` narrows to one mode ("" for any). The answer's list is `listKey`.
Reply paymentRows(Db &db, const Period &p, const char *kind, const std::string &mop, const char *listKey,
                  const char *amountKey) {
    auto q = db.query(
        "SELECT l.entry_date, l.entry_time, COALESCE(c.c_name, ''), COALESCE(c.mobile, ''), l.paid_paise, l.mop "
        "FROM client_ledger l LEFT JOIN clients c ON c.client_id = l.client_id "
        "WHERE l.branch_code = ?1 AND l.kind = ?2 AND l.entry_date BETWEEN ?3 AND ?4 AND (?5 = '' OR l.mop = ?5) "
        "ORDER BY l.entry_date, l.entry_time, l.entry_id",
        p.branch, std::string(kind), p.from, p.to, mop);
    std::string head = R"({"status":"success",)";
    JsonRows::appendString(head, listKey);
    JsonRows rows(head + ":[");
    while (q.next()) {
        rows.beginRow();
        rows.field("date", q.view(0));
        rows.field("time", q.view(1));
        rows.field("c_name", q.view(2));
        rows.field("c_mobileno1", q.view(3));
        rows.field(amountKey, formatPaise(q.integer(4)));
        rows.field("mode_of_payment", q.view(5));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// Dues paid in the range, for one mode of payment or "All".
Reply pendPaid(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return refusal(*refused);
    std::string mop = trimmed(c.form.require("MOP"));
    if (mop == "All")
        mop.clear();
    else if (!isPaymentMode(mop))
        return refusal("Invalid mode of payment.");
    return paymentRows(c.db, p, "dues", mop, "pendings", "paid_amt");
}

// Advances taken in the range.
Reply advanceAmt(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return refusal(*refused);
    return paymentRows(c.db, p, "advance", "", "advance", "adv_amt");
}

// Deliveries in the range that took money from the client's advance: the bill's kind (or the
// booking's service) as the service type, narrowed by serviceType ("All": any; "Dryclean" is
// "Dry Clean"), clientName, bookingNo and billNo (contained), userId (exact) and minAmt/maxAmt
// on the amount spent.
Reply advanceSpend(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return refusal(*refused);
    std::string type = trimmed(c.form.value("serviceType", "All"));
    if (type == "All" || type.empty()) {
        type.clear();
    } else {
        const BillKindSpec *kind = kindFromWord(type);
        if (!kind)
            return refusal("Invalid service type.");
        type = kind->billType;
    }
    bool ok = true;
    const std::int64_t minPaise = amountBound(c.form, "minAmt", ok);
    const std::int64_t maxPaise = amountBound(c.form, "maxAmt", ok);
    if (!ok)
        return refusal("Amounts must be numbers.");
    auto q = c.db.query(
        "SELECT * FROM ("
        " SELECT l.entry_date AS d, l.entry_time AS t, COALESCE(c.c_name, b.client_name, bk.client_name, '') AS name,"
        "  COALESCE(c.mobile, '') AS mobile, l.user_id AS uid, COALESCE(u.user_name, '') AS uname,"
        "  COALESCE(b.bill_type, bk.service_type, '') AS service, -l.advance_delta_paise AS spent,"
        "  COALESCE(NULLIF(l.booking_no, ''), b.booking_no, '') AS booking, COALESCE(b.bill_no, '') AS bill,"
        "  l.entry_id AS id"
        " FROM client_ledger l LEFT JOIN clients c ON c.client_id = l.client_id"
        " LEFT JOIN bills b ON b.bill_id = l.bill_id"
        " LEFT JOIN bookings bk ON bk.booking_no = l.booking_no AND l.booking_no <> ''"
        " LEFT JOIN users u ON u.user_id = l.user_id"
        " WHERE l.branch_code = ?1 AND l.kind IN ('bill_delivery', 'booking_delivery') AND l.advance_delta_paise < 0"
        "  AND l.entry_date BETWEEN ?2 AND ?3) "
        "WHERE (?4 = '' OR service = ?4) AND (?5 = '' OR contains_text(name, ?5))"
        " AND (?6 = '' OR uid = ?6) AND (?7 = '' OR contains_text(booking, ?7))"
        " AND (?8 = '' OR contains_text(bill, ?8))"
        " AND (?9 < 0 OR spent >= ?9) AND (?10 < 0 OR spent <= ?10) "
        "ORDER BY d, t, id",
        p.branch, p.from, p.to, type, trimmed(c.form.value("clientName")), trimmed(c.form.value("userId")),
        trimmed(c.form.value("bookingNo")), trimmed(c.form.value("billNo")), minPaise, maxPaise);
    JsonRows rows(R"({"status":"success","spends":[)");
    while (q.next()) {
        rows.beginRow();
        rows.field("date", q.view(0));
        rows.field("time", q.view(1));
        rows.field("c_name", q.view(2));
        rows.field("c_mobileno1", q.view(3));
        rows.field("user_id", q.view(4));
        rows.field("user_name", q.view(5));
        rows.field("service_type", q.view(6));
        rows.field("adv_spend_amt", formatPaise(q.integer(7)));
        rows.field("booking_no", q.view(8));
        rows.field("bill_no", q.view(9));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// Clients whose advance now is above 0, with the day and time it last changed (the client's
// first day when it never did), narrowed by clientCode (exact), clientName (contained) and
// minAmt/maxAmt, in one of six whitelisted orders; ties go by client code.
Reply advanceRemain(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return refusal("Shop not found.");
    static const std::map<std::string, std::string> orders = {
        {"name_asc", "c_name COLLATE NOCASE ASC"}, {"name_desc", "c_name COLLATE NOCASE DESC"},
        {"amt_desc", "adv DESC"},                   {"amt_asc", "adv ASC"},
        {"date_desc", "updated DESC"},              {"date_asc", "updated ASC"},
    };
    const auto order = orders.find(trimmed(c.form.value("sort", "name_asc")));
    if (order == orders.end())
        return refusal("Invalid sort order.");
    const std::string code = trimmed(c.form.value("clientCode"));
    if (!code.empty() && (code.size() > 18 || code.find_first_not_of("0123456789") != std::string::npos))
        return success({{"advance_remains", JsonValue::array()}});
    bool ok = true;
    const std::int64_t minPaise = amountBound(c.form, "minAmt", ok);
    const std::int64_t maxPaise = amountBound(c.form, "maxAmt", ok);
    if (!ok)
        return refusal("Amounts must be numbers.");
    // The sort expression comes from the whitelist above, never from the request.
    const std::string sql =
        "SELECT * FROM ("
        " SELECT cl.client_id AS code, cl.c_name AS c_name, cl.mobile AS mobile, cb.advance_paise AS adv,"
        "  COALESCE((SELECT l.entry_date || ' ' || l.entry_time FROM client_ledger l"
        "   WHERE l.client_id = cl.client_id AND l.advance_delta_paise <> 0"
        "   ORDER BY l.entry_date DESC, l.entry_time DESC, l.entry_id DESC LIMIT 1), cl.created_at) AS updated"
        " FROM clients cl JOIN client_balances cb ON cb.client_id = cl.client_id"
        " WHERE cl.branch_code = ?1 AND cb.advance_paise > 0) "
        "WHERE (?2 = '' OR code = CAST(?2 AS INTEGER)) AND (?3 = '' OR contains_text(c_name, ?3))"
        " AND (?4 < 0 OR adv >= ?4) AND (?5 < 0 OR adv <= ?5) "
        "ORDER BY " +
        order->second + ", code";
    auto q = c.db.query(sql.c_str(), branch, code, trimmed(c.form.value("clientName")), minPaise, maxPaise);
    JsonRows rows(R"({"status":"success","advance_remains":[)");
    while (q.next()) {
        const std::string_view updated = q.view(4);
        rows.beginRow();
        rows.field("c_code", std::to_string(q.integer(0)));
        rows.field("c_name", q.view(1));
        rows.field("c_mobileno1", q.view(2));
        rows.field("adv_amt", formatPaise(q.integer(3)));
        rows.field("date", updated.substr(0, 10));
        rows.field("time", updated.size() > 11 ? updated.substr(11, 8) : std::string_view());
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

}  // namespace

void addMoneyReportMoreRoutes(Router &router) {
    router.post(kRevenuePath, revenue);
    router.post(kNetProfitPath, netProfit);
    router.post(kExpensesPath, expenses);
    router.post(kPendPaidPath, pendPaid);
    router.post(kAdvanceAmtPath, advanceAmt);
    router.post(kAdvanceSpendPath, advanceSpend);
    router.post(kAdvanceRemainPath, advanceRemain);
}

}  // namespace standin
