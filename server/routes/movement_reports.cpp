// The reports of what moves through the shop: delivered bills with what was paid, the hand-overs
// of clothes left after a delivery, bookings by pickup date, and the log of status changes. Each
// reads the tables the delivery, booking and status screens write.
#include <optional>
#include <string>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/report_filters.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Answers four POST reports on delivered bills, later hand-overs, bookings and status changes,
// each from one SELECT whose rows are written into a single JSON object. Every handler runs the
// same course: fill a Period, check its own filters, return the first refusal before querying,
// then bind the values as numbered parameters. An empty text or a negative amount bound switches
// its SQL condition off, so optional filters need no change to the statement. Result columns are
// read by position, so a select list and the indexes in the loop below it must change together.
// The handlers share no state between requests.
constexpr const char *kDeliveredPath = "/applications/revudavedaraz/reports/delivered_clothes_report.php";
constexpr const char *kPendingDeliveriesPath = "/applications/revudavedaraz/reports/pending_clothes_deliveries_report.php";
constexpr const char *kBookingsPath = "/applications/varorivova/reports/bookings_report.php";
constexpr const char *kHistoryPath = "/applications/varorivova/reports/employee_history_report.php";

// Scales the quantity to whole millionths and rounds half away from zero, since the cast alone
// cuts towards zero. The sign matters because a pending quantity goes below zero when more was
// delivered than billed: -1.5 becomes -1500000.5 and is cut to -1500000, while adding 0.5 would
// give -1499999.
std::string quantityText(double qty) { return formatMicros(static_cast<std::int64_t>(qty * 1e6 + (qty < 0 ? -0.5 : 0.5)), 0); }

// The period and the branch every report here starts with.
struct Period {
    // Both days are inclusive, because the queries compare them as text with BETWEEN.
    std::string branch, from, to;
};

// An empty result means success and a filled one is the refusal the handler must return at once,
// as the period may then be only partly filled. An unknown branch is not refused here; it simply
// matches no rows and gives an empty list.
std::optional<Reply> readPeriod(Context &c, Period &p) {
    p.branch = trimmed(c.form.require("branch_code"));
    if (!readDateRange(c.form, p.from, p.to))
        return refusal("Invalid date range.");
    return std::nullopt;
}

// A service or bill kind by its word ("Dry Clean", "Dryclean", ...): "" for "All" or none.
std::optional<std::string> serviceFilter(const Form &form, const char *name) {
    const std::string word = trimmed(form.value(name, "All"));
    // An empty text is a valid answer meaning no filter, while nullopt means the word is unknown.
    // Callers must keep the two apart.
    if (word.empty() || word == "All")
        return std::string();
    const BillKindSpec *kind = kindFromWord(word);
    if (!kind)
        return std::nullopt;
    // The kind's stored name is returned rather than the word sent, because the queries compare it
    // with the column by plain equality.
    return std::string(kind->billType);
}

// Delivered bills whose delivery falls in the period, with the bill's quantities (pending =
// total - delivered), its grand total, what was paid for it (the ledger's payments) and the mode
// of the latest payment. `debug` is ignored.
Reply deliveredClothes(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return *refused;
    const auto service = serviceFilter(c.form, "serviceType");
    // This tests whether a value is present, not whether it is empty, so "All" passes with its
    // empty text.
    if (!service)
        return refusal("Invalid service type.");
    // Payments are read in subqueries rather than joined, so a bill paid in several parts stays
    // one row, and one without payments shows 0 and an empty mode. The period limits the delivery
    // only: payments entered on other days still count towards the total. The latest mode skips
    // ledger rows with no mode, so such a row does not blank it. Only the first ten characters of
    // delivered_at are compared; with its time kept, a delivery on the last day would sort after
    // the end day and be lost.
    auto q = c.db.query(
        "SELECT b.delivered_at, b.booking_no, b.bill_no, b.bill_type, b.tot_qty, b.deliv_qty, b.grand_amt_paise, "
        "(SELECT COALESCE(SUM(l.paid_paise), 0) FROM client_ledger l WHERE l.bill_id = b.bill_id), "
        "COALESCE((SELECT l.mop FROM client_ledger l WHERE l.bill_id = b.bill_id AND l.mop <> '' "
        "ORDER BY l.entry_id DESC LIMIT 1), ''), b.client_name FROM bills b "
        "WHERE b.branch_code = ?1 AND b.work_status IN ('Delivered', '26') AND b.delivered_at <> '' "
        "AND substr(b.delivered_at, 1, 10) BETWEEN ?2 AND ?3 AND (?4 = '' OR b.bill_type = ?4) "
        "AND (?5 = '' OR contains_text(b.bill_no, ?5)) "
        "AND (?6 = '' OR contains_text(b.booking_no, ?6)) "
        "ORDER BY b.delivered_at, b.bill_id",
        p.branch, p.from, p.to, *service, trimmed(c.form.value("billNo")), trimmed(c.form.value("bookingNo")));
    // The head opens the array that the closing text at the end completes, so the two must be
    // edited as a pair.
    JsonRows rows(R"({"status":"success","bills":[)");
    while (q.next()) {
        // Quantities are read as reals because they can be fractional: 5 in total with 3.5
        // delivered leaves 1.5 pending.
        const double total = q.real(4), delivered = q.real(5);
        rows.beginRow();
        rows.field("delivered_datetime", q.view(0));
        rows.field("booking_no", q.view(1));
        rows.field("bill_no", q.view(2));
        rows.field("service_type", q.view(3));
        rows.field("tot_qty", quantityText(total));
        rows.field("deliv_qty", quantityText(delivered));
        rows.field("pending_qty", quantityText(total - delivered));
        rows.field("bill_grand_amt", formatPaise(q.integer(6)));
        rows.field("total_paid_amt", formatPaise(q.integer(7)));
        rows.field("bill_mop", q.view(8));
        rows.field("c_name", q.view(9));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// The hand-overs of clothes left after a delivery (delivery_events, written when pieces are
// added to a delivered bill or booking), with the client and the employee who gave them out.
Reply pendingDeliveries(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return *refused;
    const auto service = serviceFilter(c.form, "serviceType");
    if (!service)
        return refusal("Invalid service type.");
    // An event may point to a bill, a booking or neither, so the joins are outer ones and COALESCE
    // takes the first side that has a value. The bill number comes from the bill first and the
    // booking number from the booking first. The two number filters repeat these same expressions,
    // so they test exactly the text shown in the row. The period applies to the hand-over's own
    // time, not to the first delivery, and event_id settles the order of events at the same
    // moment.
    auto q = c.db.query(
        "SELECT e.delivered_at, e.service_type, COALESCE(b.bill_no, k.bill_no, ''), "
        "COALESCE(k.booking_no, b.booking_no, ''), e.qty, COALESCE(b.client_name, k.client_name, ''), "
        "COALESCE(b.client_id, k.client_id), COALESCE(u.user_name, ''), e.user_id FROM delivery_events e "
        "LEFT JOIN bills b ON b.bill_id = e.bill_id LEFT JOIN bookings k ON k.booking_id = e.booking_id "
        "LEFT JOIN users u ON u.user_id = e.user_id "
        "WHERE e.branch_code = ?1 AND substr(e.delivered_at, 1, 10) BETWEEN ?2 AND ?3 "
        "AND (?4 = '' OR e.service_type = ?4) "
        "AND (?5 = '' OR contains_text(COALESCE(b.bill_no, k.bill_no, ''), ?5)) "
        "AND (?6 = '' OR contains_text(COALESCE(k.booking_no, b.booking_no, ''), ?6)) "
        "ORDER BY e.delivered_at, e.event_id",
        p.branch, p.from, p.to, *service, trimmed(c.form.value("billNo")), trimmed(c.form.value("bookingNo")));
    // One row is one hand-over, although the list is named bills: a bill whose left pieces were
    // given out twice appears twice.
    JsonRows rows(R"({"status":"success","bills":[)");
    while (q.next()) {
        rows.beginRow();
        rows.field("delivered_at", q.view(0));
        rows.field("service_type", q.view(1));
        rows.field("bill_no", q.view(2));
        rows.field("booking_no", q.view(3));
        rows.field("qty_deliv", quantityText(q.real(4)));
        rows.field("client_name", q.view(5));
        // The client code is null when neither the bill nor the booking supplies one, and is then
        // sent as empty text instead of a number.
        rows.field("c_code", q.isNull(6) ? std::string() : std::to_string(q.integer(6)));
        rows.field("employee_name", q.view(7));
        rows.field("user_id", q.view(8));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// The booking statuses the filter takes, as stored.
std::optional<std::string> workStatusFilter(const std::string &word) {
    // The match is exact, including case and the space in "In Process"; a word such as "approved"
    // gives nullopt and so a refusal.
    static const char *const statuses[] = {"Pending", "Approved",  "Picked", "In Process",
                                           "Workdone", "Delivered", "Void",   "Rejected"};
    if (word.empty() || word == "All")
        return std::string();
    for (const char *s : statuses)
        if (word == s)
            return std::string(s);
    return std::nullopt;
}

// Bookings whose pickup date lies in the period. A billed booking's amount is its bill's grand
// total, an unbilled one's what the client pays; paid is the ledger's payments for the bill or
// the booking, and "Paid" means the amount is covered. Quantities are the booking's pieces.
Reply bookingsReport(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return *refused;
    const auto service = serviceFilter(c.form, "bookingType");
    if (!service)
        return refusal("Invalid booking type.");
    // The word goes to the query as sent, "All" included, so the SQL accepts both '' and 'All' as
    // no filter. The paid status below works the same way, unlike the service and work status,
    // where "All" has already become empty.
    const std::string process = trimmed(c.form.value("bookingStatus", "All"));
    if (process != "All" && process != "Bills" && process != "No Bills" && !process.empty())
        return refusal("Invalid booking process.");
    const std::string paid = trimmed(c.form.value("paidStatus", "All"));
    if (paid != "All" && paid != "Paid" && paid != "Pending" && !paid.empty())
        return refusal("Invalid paid status.");
    const auto work = workStatusFilter(trimmed(c.form.value("workStatus", "All")));
    if (!work)
        return refusal("Invalid booking status.");
    // Both bounds report through the same flag, so one check after the two calls covers them.
    bool ok = true;
    const std::int64_t minPaise = amountBound(c.form, "minAmt", ok), maxPaise = amountBound(c.form, "maxAmt", ok);
    if (!ok)
        return refusal("Amounts must be numbers.");
    // The first step works out each booking's amounts, the second derives the paid status from
    // them, and the outer WHERE can then filter on these computed values. Ledger rows are matched
    // by bill or by booking delivery in one OR condition, so a row that meets both is summed once,
    // and money taken at the booking's delivery still counts after it is billed. The mode of
    // payment uses the same condition and must stay in step with it.
    auto q = c.db.query(
        "WITH r AS (SELECT k.booking_id, k.booking_no, k.billing_required, k.pickup_date, k.pickup_time, "
        "k.client_name, k.client_mobile, k.status, k.service_type, k.bill_id, "
        "COALESCE((SELECT SUM(i.quantity) FROM booking_items i WHERE i.booking_id = k.booking_id), 0) AS tot_qty, "
        "COALESCE((SELECT SUM(i.deliv_qty) FROM booking_items i WHERE i.booking_id = k.booking_id), 0) AS deliv_qty, "
        "CASE WHEN k.bill_id IS NOT NULL THEN (SELECT b.grand_amt_paise FROM bills b WHERE b.bill_id = k.bill_id) "
        "ELSE COALESCE(k.payable_paise, 0) END AS total_paise, "
        "(SELECT COALESCE(SUM(l.paid_paise), 0) FROM client_ledger l WHERE (k.bill_id IS NOT NULL AND l.bill_id = "
        "k.bill_id) "
        "OR (l.kind = 'booking_delivery' AND l.booking_no = k.booking_no)) AS paid_paise, "
        "COALESCE((SELECT l.mop FROM client_ledger l WHERE ((k.bill_id IS NOT NULL AND l.bill_id = k.bill_id) "
        "OR (l.kind = 'booking_delivery' AND l.booking_no = k.booking_no)) AND l.mop <> '' "
        "ORDER BY l.entry_id DESC LIMIT 1), '') AS mop "
        "FROM bookings k WHERE k.branch_code = ?1 AND k.pickup_date BETWEEN ?2 AND ?3), "
        "s AS (SELECT *, CASE WHEN total_paise > 0 AND paid_paise >= total_paise THEN 'Paid' ELSE 'Pending' END AS "
        "paid_status "
        "FROM r) "
        "SELECT booking_no, billing_required, pickup_date, pickup_time, paid_status, tot_qty, deliv_qty, total_paise, "
        "paid_paise, mop, status, service_type, client_name, client_mobile FROM s "
        "WHERE (?4 = '' OR service_type = ?4) "
        "AND (?5 IN ('', 'All') OR (?5 = 'Bills' AND bill_id IS NOT NULL) OR (?5 = 'No Bills' AND bill_id IS NULL)) "
        "AND (?6 IN ('', 'All') OR paid_status = ?6) AND (?7 = '' OR status = ?7) "
        "AND (?8 = '' OR contains_text(client_name, ?8)) "
        "AND (?9 = '' OR contains_text(client_mobile, ?9)) "
        "AND (?10 = '' OR contains_text(booking_no, ?10)) "
        "AND (?11 < 0 OR total_paise >= ?11) AND (?12 < 0 OR total_paise <= ?12) "
        "ORDER BY pickup_date, pickup_time, booking_id",
        p.branch, p.from, p.to, *service, process, paid, *work, trimmed(c.form.value("clientName")),
        trimmed(c.form.value("mobileNo")), trimmed(c.form.value("bookingNo")), minPaise, maxPaise);
    JsonRows rows(R"({"status":"success","bills":[)");
    while (q.next()) {
        rows.beginRow();
        rows.field("booking_no", q.view(0));
        rows.field("billing_required", q.view(1));
        rows.field("pickup_date", q.view(2));
        rows.field("pickup_time", q.view(3));
        // With a total of 50000 paise, payments of 20000 and 30000 give "Paid", and 20000 alone
        // gives "Pending". A total of 0 is "Pending" whatever was paid, because the rule requires
        // an amount above 0.
        rows.field("paid_status", q.view(4));
        // Pieces are summed from the booking's items and read as whole numbers, so they skip the
        // rounding used for bill quantities.
        rows.field("tot_qty", std::to_string(q.integer(5)));
        rows.field("deliv_qty", std::to_string(q.integer(6)));
        rows.field("total_amt", formatPaise(q.integer(7)));
        rows.field("paid_amt", formatPaise(q.integer(8)));
        rows.field("mop", q.view(9));
        rows.field("booking_status", q.view(10));
        rows.field("service_type", q.view(11));
        rows.field("c_name", q.view(12));
        rows.field("mobile_no", q.view(13));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

// The status changes of the branch's bookings and bills in the period, from the logs the
// status screens write, narrowed by scope, the employee's user id (exact) and the reference
// (contained).
Reply employeeHistory(Context &c) {
    Period p;
    if (auto refused = readPeriod(c, p))
        return *refused;
    // The default is "Booking", not "All", and an empty word is refused here, unlike in the other
    // filters.
    const std::string scope = trimmed(c.form.value("scope", "Booking"));
    if (scope != "Booking" && scope != "Bill" && scope != "All")
        return refusal("Invalid history type.");
    const std::string employee = trimmed(c.form.value("employee_user_id"));
    const std::string reference = trimmed(c.form.value("reference"));
    // The two logs are joined by UNION ALL, and the scope test inside each half empties the half
    // not asked for. Change ids come from separate tables and can coincide, so changes at the same
    // moment are ordered by part, bookings before bills, and then by id. The reason is stored on
    // the booking or bill rather than in the log, so it is shown only for changes to Void, or to
    // Rejected for bookings, and stays empty for others.
    auto q = c.db.query(
        "SELECT h.changed_at, h.event_type, h.service, h.reference_no, h.from_status, h.to_status, h.user_id, "
        "COALESCE(u.user_name, ''), reason FROM ("
        "SELECT s.changed_at, 'booking' AS event_type, k.service_type AS service, k.booking_no AS reference_no, "
        "s.from_status, s.to_status, s.user_id, CASE WHEN s.to_status IN ('Void', 'Rejected') THEN k.void_reason "
        "ELSE '' END AS reason, s.change_id AS id, 0 AS part FROM booking_status_changes s "
        "JOIN bookings k ON k.booking_id = s.booking_id WHERE k.branch_code = ?1 AND ?4 IN ('Booking', 'All') "
        "UNION ALL "
        "SELECT s.changed_at, 'bill', b.bill_type, b.bill_no, s.from_status, s.to_status, s.user_id, "
        "CASE WHEN s.to_status = 'Void' THEN b.void_reason ELSE '' END, s.change_id, 1 FROM bill_status_changes s "
        "JOIN bills b ON b.bill_id = s.bill_id WHERE b.branch_code = ?1 AND ?4 IN ('Bill', 'All')) h "
        "LEFT JOIN users u ON u.user_id = h.user_id "
        "WHERE substr(changed_at, 1, 10) BETWEEN ?2 AND ?3 AND (?5 = '' OR h.user_id = ?5) "
        "AND (?6 = '' OR contains_text(reference_no, ?6)) "
        "ORDER BY changed_at, part, id",
        p.branch, p.from, p.to, scope, employee, reference);
    JsonRows rows(R"({"status":"success","history":[)");
    while (q.next()) {
        const bool booking = q.view(1) == "booking";
        rows.beginRow();
        rows.field("changed_at", q.view(0));
        rows.field("event_type", q.view(1));
        // The key itself depends on the event, so a row carries either service_type or bill_type,
        // never both.
        rows.field(booking ? "service_type" : "bill_type", q.view(2));
        rows.field("reference_no", q.view(3));
        rows.field("old_status", q.view(4));
        rows.field("new_status", q.view(5));
        rows.field("changed_by_user_id", q.view(6));
        rows.field("changed_by_name", q.view(7));
        // The status is taken as an owned string here because a string view cannot be appended to
        // a literal with +.
        rows.field("action", "Status changed to " + q.text(5));
        rows.field("reason", q.view(8));
        rows.endRow();
    }
    return rowsReply(std::move(rows), "]}");
}

}  // namespace

// The handlers are local to this file, so this call is the way the router gets to know them; a new
// report needs its path and handler added here.
void addMovementReportRoutes(Router &router) {
    router.post(kDeliveredPath, deliveredClothes);
    router.post(kPendingDeliveriesPath, pendingDeliveries);
    router.post(kBookingsPath, bookingsReport);
    router.post(kHistoryPath, employeeHistory);
}

}  // namespace standin
