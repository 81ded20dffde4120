// Bill tracking: one bill with its client, lines and totals; its work status moving forward
// (In Process → Workdone, In Process → Void with a reason); pieces of a delivered bill handed over
// later; and the bill PDF for the detail screen's Share and Pdf.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/booking_flow.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Sent by billDetails as user_shopNm when the bill's shop has no row or has an empty name, so the
// field is not blank.
constexpr const char *kFallbackShopName = "Quenby's Sorvel Mirado";

// Readers test `success` for the JSON value true.
Reply trackingRefusal(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

// Takes its own copy and changes it in place. The lambda takes unsigned char because std::tolower
// is undefined for negative values, which a plain char can hold for bytes above 127.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// The stored status in its written form: "pending" and "inprocess" are In Process; "26" is
// Delivered (it counts as delivered for every figure).
std::string statusWord(const std::string &stored) {
    // Trimmed and lower-cased just for the comparison. An unknown status goes back exactly as
    // stored, so it equals none of the four words and both status checks in this file refuse it.
    const std::string s = lower(trimmed(stored));
    if (s == "pending" || s == "inprocess" || s == "in process")
        return "In Process";
    if (s == "workdone")
        return "Workdone";
    if (s == "delivered" || s == "26")
        return "Delivered";
    if (s == "void")
        return "Void";
    return stored;
}

// A bill together with the three columns that findBill reads by a query of its own after
// resolveBill has found the record.
struct TrackedBill {
    BillRecord bill;
    std::string voidReason, deliveredAt;
    // Pieces times 1,000,000, the same unit as BillRecord's totQtyMicros, so the two can be
    // compared as integers: 3 pieces are 3'000'000.
    std::int64_t delivQtyMicros = 0;
};

// The bill of (branch_code, billNo, billType). The type is compared exactly with the stored kind
// ("Dry Clean" finds a dry-clean bill, "Dryclean" does not).
std::optional<TrackedBill> findBill(Context &c, std::string &problem) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string billNo = trimmed(c.form.require("billNo"));
    // Left untrimmed, unlike the two values above, because it is compared character by character
    // with the stored kind.
    const std::string billType = c.form.require("billType");
    if (billNo.empty()) {
        problem = "Bill number is required.";
        return std::nullopt;
    }
    auto bill = resolveBill(c.db, "", billNo, branch, nullptr, problem);
    if (!bill)
        return std::nullopt;
    // A bill that exists under another kind gets the same answer as one that does not exist.
    if (bill->billType != billType) {
        problem = "Bill not found.";
        return std::nullopt;
    }
    TrackedBill t{*bill};
    auto q = c.db.query("SELECT void_reason, delivered_at, deliv_qty FROM bills WHERE bill_id = ?", bill->billId);
    if (q.next()) {
        t.voidReason = q.text(0);
        t.deliveredAt = q.text(1);
        // deliv_qty is a REAL column. Rounding, where a cast would cut off, keeps a product that
        // lands just under a whole micro from losing one.
        t.delivQtyMicros = std::llround(q.real(2) * 1'000'000.0);
    }
    return t;
}

// Read-only. The status goes out as stored, so "pending" is sent as "pending"; statusWord is
// applied just where a change is decided.
Reply billDetails(Context &c) {
    std::string problem;
    const auto found = findBill(c, problem);
    if (!found)
        return trackingRefusal(problem);
    const BillRecord &bill = found->bill;
    // A missing shop does not fail the request: the empty record leads to the fallback name
    // further down.
    const ShopRecord shop = loadShop(c.db, bill.branchCode).value_or(ShopRecord{});

    // The number written on the bill wins and the client's own mobile fills in when that is empty.
    // The address has no other source than the client row, so a bill without a client sends it
    // empty.
    std::string address, mobile = bill.whatsappNo;
    if (bill.clientId) {
        auto q = c.db.query("SELECT address, mobile FROM clients WHERE client_id = ?", *bill.clientId);
        if (q.next()) {
            address = q.text(0);
            if (mobile.empty())
                mobile = q.text(1);
        }
    }
    JsonValue data = JsonValue::array();
    for (const BillLine &line : billLines(c.db, bill.billId))
        data.push(lineJson(line));
    return jsonReply({{"success", true},
                      {"data", data},
                      {"bill_no", bill.billNo},
                      {"bill_type", bill.billType},
                      {"work_status", bill.workStatus},
                      {"user_shopNm", shop.name.empty() ? std::string(kFallbackShopName) : shop.name},
                      {"client_name", bill.clientName},
                      {"c_mobileno1", mobile},
                      {"c_address", address},
                      {"bill_date", bill.billDate},
                      {"bill_time", bill.billTime},
                      {"deliv_date", bill.delivDate},
                      {"delivered_at", found->deliveredAt},
                      {"void_reason", found->voidReason},
                      {"booking_no", bill.bookingNo},
                      {"tot_qty", qtyText(bill.totQtyMicros)},
                      {"deliv_qty", qtyText(found->delivQtyMicros)},
                      {"bill_amt", formatPaise(bill.billAmtPaise)},
                      {"tot_gst_rate", formatBasisPoints(bill.gstRateBp)},
                      {"tot_gst_amt", formatPaise(bill.gstAmtPaise)},
                      {"grand_amt", formatPaise(bill.grandAmtPaise)}});
}

// One forward step of the work status, in one transaction with its record in the status log.
Reply changeStatus(Context &c, const std::string &wanted) {
    // The wanted status comes from the route, not from the form. User, status word and reason are
    // checked before the transaction opens, so a bad request is refused without starting one.
    const std::string userId = trimmed(c.form.require("user_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return trackingRefusal("User not found for this shop.");
    // The form must name the status its route stands for, in any case: "void" passes on the Void
    // route and is refused on the Workdone route.
    if (lower(trimmed(c.form.require("new_status"))) != lower(wanted))
        return trackingRefusal("Invalid status.");
    // Stays empty for Workdone, and the UPDATE below then writes that empty text into void_reason.
    std::string reason;
    if (wanted == "Void") {
        reason = trimmed(c.form.require("void_reason"));
        if (reason.empty())
            return trackingRefusal("A reason is required to void a bill.");
    }
    std::string problem;
    // Opened before the bill is read, so the status that is checked and the status that is
    // replaced belong to one transaction. The refusals below return before anything is written.
    Db::Transaction tx(c.db);
    const auto found = findBill(c, problem);
    if (!found)
        return trackingRefusal(problem);
    // The written form is used for the check and for the log, so a bill stored as "pending" can
    // move on and is logged as coming from "In Process".
    const std::string from = statusWord(found->bill.workStatus);
    if (from != "In Process")
        return trackingRefusal(wanted == "Void" ? "Only a bill in process can be voided."
                                                : "Only a bill in process can be marked Workdone.");
    c.db.run("UPDATE bills SET work_status = ?, void_reason = ? WHERE bill_id = ?", wanted, reason,
             found->bill.billId);
    c.db.run(
        "INSERT INTO bill_status_changes (bill_id, from_status, to_status, user_id, changed_at) VALUES (?, ?, ?, ?, ?)",
        found->bill.billId, from, wanted, userId, nowText());
    // Must follow the UPDATE, so that it finds the new status, and precede the commit, so that
    // what it writes through c.db is saved together with the bill.
    bookingflow::followBill(c.db, found->bill.billId, userId);
    tx.commit();
    return jsonReply({{"success", true}, {"message", "Status updated to " + wanted + "."}});
}

// Pieces of a delivered bill handed over after its delivery: a whole number above 0 that keeps
// the delivered total within the bill's total.
Reply addDeliveredQty(Context &c) {
    const std::string userId = trimmed(c.form.require("user_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return trackingRefusal("User not found for this shop.");
    // In micros a whole number leaves no remainder: "2" gives 2'000'000 and passes, "2.5" gives
    // 2'500'000, leaves 500'000 and is refused. Text that does not parse gives an empty optional
    // and the same refusal.
    const auto add = parseMicros(trimmed(c.form.require("add_qty")));
    if (!add || *add <= 0 || *add % 1'000'000 != 0)
        return trackingRefusal("Enter a valid quantity.");
    std::string problem;
    // The delivered total is read, checked and rewritten inside this transaction, because the
    // UPDATE below stores a new total and not an increment.
    Db::Transaction tx(c.db);
    const auto found = findBill(c, problem);
    if (!found)
        return trackingRefusal(problem);
    if (statusWord(found->bill.workStatus) != "Delivered")
        return trackingRefusal("Only a delivered bill takes delivered quantities.");
    // With 6 pieces on the bill and 3 delivered, adding 3 gives exactly 6 and is accepted; adding
    // 4 gives 7 and is refused.
    if (found->delivQtyMicros + *add > found->bill.totQtyMicros)
        return trackingRefusal("Delivered quantity cannot exceed the bill's total quantity.");
    // The bill gets the new running total, while the event row below gets just the pieces added
    // now. Both are turned back from micros into pieces.
    c.db.run("UPDATE bills SET deliv_qty = ? WHERE bill_id = ?",
             static_cast<double>(found->delivQtyMicros + *add) / 1'000'000.0, found->bill.billId);
    c.db.run(
        "INSERT INTO delivery_events (branch_code, bill_id, service_type, qty, user_id, delivered_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        branch, found->bill.billId, found->bill.billType, static_cast<double>(*add) / 1'000'000.0, userId, nowText());
    bookingflow::followBill(c.db, found->bill.billId, userId);
    tx.commit();
    return jsonReply({{"success", true}, {"message", "Delivered quantity updated."}});
}

// Finds the bill by the same three form values as billDetails, so a wrong kind is refused here
// too. A missing shop gives an empty shop record, not a refusal.
Reply billPdf(Context &c) {
    std::string problem;
    const auto found = findBill(c, problem);
    if (!found)
        return trackingRefusal(problem);
    return billPdfReply(c, loadShop(c.db, found->bill.branchCode).value_or(ShopRecord{}), found->bill,
                        billLines(c.db, found->bill.billId));
}

}  // namespace

// The two status routes share changeStatus and differ in the word bound by the lambda. The last
// three paths all answer with the same PDF.
void addTrackingRoutes(Router &router) {
    router.post("/applications/varorivova/search/view_all_bill_details_3.php", billDetails);
    router.post("/applications/varorivova/search/update_all_bill_status.php",
                [](Context &c) { return changeStatus(c, "Workdone"); });
    router.post("/applications/varorivova/search/update_all_bill_status_void.php",
                [](Context &c) { return changeStatus(c, "Void"); });
    router.post("/applications/varorivova/payments/update_bill_deliv_qty_pending.php", addDeliveredQty);
    router.post("/applications/varorivova/search/get_all_bill_share.php", billPdf);
    router.post("/applications/varorivova/printing/get_all_bill_print_pdf.php", billPdf);
    router.post("/applications/varorivova/search/get_all_bill_print.php", billPdf);
}

}  // namespace standin
