// Payments: a bill looked up for its delivery with the client's dues and advance, and the delivery
// recorded with its payment in the client ledger (schema.sql, client_ledger and client_balances).
#include <algorithm>
#include <cctype>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/booking_flow.h"
#include "routes/payments.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

// Money and deliveries meet here: lookUp shows a bill with the client's current balance, and
// deliver books the handover. The form sends back the dues and advance it expects, and deliver
// works them out again with expectedSplit from the stored balance, refusing if they differ. Only
// then does it write the ledger row, the bill, the status change and the linked booking, all
// before one commit. Amounts are whole paise and quantities are millionths of a piece, so
// comparisons are exact.
std::optional<std::int64_t> parseMoneyPaise(std::string_view text) {
    std::string t = trimmed(text);
    bool negative = false;
    // One leading sign is taken off here and put back on the result: "-12.50" is parsed as 12.50,
    // becomes 1250 paise and is returned as -1250.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    const auto micros = parseMicros(t);
    if (!micros)
        return std::nullopt;
    const std::int64_t paise = microsToPaise(*micros);
    return negative ? -paise : paise;
}

ClientBalance clientBalance(Db &db, std::optional<std::int64_t> clientId) {
    // Starts at zero, so a client without a row in the view gets the same answer as no client.
    ClientBalance b;
    if (!clientId)
        return b;
    auto q = db.query("SELECT pending_paise, advance_paise FROM client_balances WHERE client_id = ?", *clientId);
    if (q.next()) {
        b.pendingPaise = q.integer(0);
        b.advancePaise = q.integer(1);
    }
    return b;
}

// The match is exact, including capitals and spaces: "cash" or " Cash" is not a mode.
bool isPaymentMode(const std::string &mop) {
    static const char *const modes[] = {"Cash", "Online", "Card", "Cheque", "From Advance", "Mix", "Unpaid"};
    return std::any_of(std::begin(modes), std::end(modes), [&](const char *m) { return mop == m; });
}

// Works from its arguments alone and stores nothing; the caller supplies the balance and books the
// result. Except in "Unpaid", at least one of the two results is zero.
std::optional<PaymentSplitResult> expectedSplit(const std::string &mop, std::int64_t chargePaise, std::int64_t paidPaise,
                                                const ClientBalance &before) {
    if (!isPaymentMode(mop) || paidPaise < 0)
        return std::nullopt;
    PaymentSplitResult r;
    if (mop == "Unpaid") {
        // The dues grow by the charge; the advance is left for later.
        if (paidPaise != 0)
            return std::nullopt;
        // With dues of 20000, an advance of 10000 and a charge of 50000 the result is 70000 and
        // 10000: both may stay above zero in this mode.
        r.pendingPaise = before.pendingPaise + chargePaise;
        r.advancePaise = before.advancePaise;
        return r;
    }
    // No money changes hands in this mode. If the advance is too small, the rest becomes dues: a
    // charge of 50000 against an advance of 20000 leaves 30000 pending.
    if (mop == "From Advance" && paidPaise != 0)
        return std::nullopt;
    // The advance is set against the charge and the dues first; the money paid covers the rest
    // and what is paid beyond it becomes the new advance.
    const std::int64_t due = chargePaise + before.pendingPaise - before.advancePaise;
    // With a charge of 50000, dues of 20000 and an advance of 10000, due is 60000: paying 40000
    // leaves 20000 pending, paying 70000 leaves an advance of 10000. A large advance makes due
    // negative: a charge of 50000 against an advance of 80000 gives -30000, and paying nothing
    // keeps 30000 as advance.
    r.pendingPaise = paidPaise >= due ? 0 : due - paidPaise;
    r.advancePaise = paidPaise >= due ? paidPaise - due : 0;
    return r;
}

void recordLedgerEntry(Db &db, const LedgerEntry &e) {
    // An entry without a request id gets NULL instead of an empty text, since in SQL a NULL never
    // equals another NULL and such entries therefore do not look like repeats of one request.
    const std::optional<std::string> requestId =
        e.requestId.empty() ? std::nullopt : std::optional<std::string>(e.requestId);
    // The row keeps the change of the balance, not the balance: going from 20000 pending and 10000
    // advance to 20000 and 0 is stored as 0 and -10000. The entry date and time come from the
    // caller, created_at from the clock.
    db.run(
        "INSERT INTO client_ledger (branch_code, client_id, kind, bill_id, booking_no, charge_paise, paid_paise, mop, "
        "pending_delta_paise, advance_delta_paise, request_id, user_id, entry_date, entry_time, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        e.branchCode, e.clientId, e.kind, e.billId, e.bookingNo, e.chargePaise, e.paidPaise, e.mop,
        e.after.pendingPaise - e.before.pendingPaise, e.after.advancePaise - e.before.advancePaise, requestId, e.userId,
        e.date, e.time, nowText());
}

std::pair<std::string, std::string> entryMoment(std::string_view date, std::string_view time) {
    const std::string now = nowText();  // "yyyy-MM-dd HH:mm:ss"
    const std::string d = trimmed(date), t = trimmed(time);
    // Each part falls back by itself, so a valid date with an unusable time is paired with the
    // current time. From "2025-04-01 09:05:00" the pieces are "2025-04-01" and "09:05:00".
    return {parseIsoDate(d) ? d : now.substr(0, 10), isClockTime(t) ? t : now.substr(11, 8)};
}

namespace {

constexpr const char *kLookupPath = "/applications/varorivova/payments/view_all_bill_details.php";
constexpr const char *kDeliverPath = "/applications/varorivova/payments/bill_delivered_vadoz.php";

Reply paymentRefusal(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

std::string lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// A stored status may be the word in any case or the text "26"; lookUp and deliver both ask here,
// so they agree on what is already handed over.
bool isDelivered(const std::string &status) {
    const std::string s = lower(trimmed(status));
    return s == "delivered" || s == "26";
}

// "2025-26", "2025-2026", "2025/26" and " 2025 - 26 " all name the year from April 2025.
std::string shortFiscalYear(std::string_view text) {
    std::string t;
    for (char ch : text)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            t += ch == '/' ? '-' : ch;
    // Only the nine-character form is shortened: "2025-2026" gives "2025-" and "26". Other texts
    // go to the query as they are, without spaces and with dashes for slashes.
    if (t.size() == 9 && t[4] == '-' && std::all_of(t.begin(), t.begin() + 4, ::isdigit) &&
        std::all_of(t.begin() + 5, t.end(), ::isdigit))
        return t.substr(0, 5) + t.substr(7, 2);
    return t;
}

// A serial as a number ("7", "0007", "000007" are one bill); nothing for anything but 1 to 9 digits.
std::optional<std::int64_t> serialNumber(std::string_view text) {
    const std::string t = trimmed(text);
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(t);
}

// The resolved bill with two more columns that findPaymentBill reads itself; the quantity is in
// millionths, so 12 pieces are 12,000,000.
struct PaymentBill {
    BillRecord bill;
    std::string fiscalYear;
    std::int64_t delivQtyMicros = 0;
};

// The bill of the branch and kind: by `bill_id` when given (agreeing with `bill_no` when that is
// given too), else by its number, else by serial within the fiscal year.
std::optional<PaymentBill> findPaymentBill(Context &c, const BillKindSpec *kind, std::string &problem) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string idText = c.form.has("bill_id") ? trimmed(c.form.require("bill_id")) : std::string();
    const std::string billNo = c.form.has("bill_no") ? trimmed(c.form.require("bill_no")) : std::string();
    std::optional<BillRecord> bill;
    const std::optional<std::int64_t> serial = serialNumber(c.form.require("serial"));
    if (!idText.empty()) {
        bill = resolveBill(c.db, idText, billNo, branch, kind, problem);
    } else {
        // The serial is required only when no bill_id was sent; with an id an unusable serial does
        // no harm.
        if (!serial) {
            problem = "Enter a valid bill serial.";
            return std::nullopt;
        }
        // A serial is looked up within its branch, kind and fiscal year. `kind` is dereferenced
        // here, so callers must rule out null first, as both handlers do.
        auto q = c.db.query(
            "SELECT bill_id FROM bills WHERE branch_code = ? AND bill_type = ? AND fiscal_year = ? AND serial = ?", branch,
            kind->billType, shortFiscalYear(c.form.require("fy_year")), *serial);
        if (q.next())
            bill = resolveBill(c.db, std::to_string(q.integer(0)), "", branch, kind, problem);
        else
            problem = "Bill not found.";
    }
    if (!bill)
        return std::nullopt;
    PaymentBill out{*bill, {}, 0};
    auto q = c.db.query("SELECT fiscal_year, deliv_qty FROM bills WHERE bill_id = ?", bill->billId);
    if (q.next()) {
        out.fiscalYear = q.text(0);
        // Adding 0.5 before the cast rounds to the nearest millionth; a bare cast would cut a
        // product such as 2999999.9999 down to 2999999.
        out.delivQtyMicros = static_cast<std::int64_t>(q.real(1) * 1'000'000.0 + 0.5);
    }
    return out;
}

Reply lookUp(Context &c) {
    const BillKindSpec *kind = kindFromWord(c.form.require("billType"));
    if (!kind)
        return paymentRefusal("Unknown bill type.");
    std::string problem;
    const auto found = findPaymentBill(c, kind, problem);
    if (!found)
        return paymentRefusal(problem);
    const BillRecord &b = found->bill;
    const ClientBalance balance = clientBalance(c.db, b.clientId);
    JsonValue answer = JsonValue::object();
    answer.set("success", true);
    answer.set("bill_id", b.billId);
    answer.set("bill_no", b.billNo);
    answer.set("fy_year", found->fiscalYear);
    answer.set("bill_type", b.billType);
    answer.set("bill_date", b.billDate);
    answer.set("deliv_date", b.delivDate);
    answer.set("client_name", b.clientName);
    answer.set("work_status", b.workStatus);
    answer.set("tot_qty", qtyText(b.totQtyMicros));
    // The pieces handed over of a delivered bill; a bill still to deliver hands over all of them.
    if (isDelivered(b.workStatus))
        answer.set("deliv_qty", qtyText(found->delivQtyMicros));
    answer.set("bill_amt", formatPaise(b.billAmtPaise));
    answer.set("gst_amt", formatPaise(b.gstAmtPaise));
    answer.set("grand_amt", formatPaise(b.grandAmtPaise));
    // deliver starts from the same balance and grand total, so figures worked out from this answer
    // agree with its check unless the balance or the bill has changed in between.
    answer.set("pend_amt", formatPaise(balance.pendingPaise));
    answer.set("adv_amt", formatPaise(balance.advancePaise));
    return jsonReply(answer);
}

Reply deliver(Context &c) {
    const std::string userId = trimmed(c.form.require("userId"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return paymentRefusal("User not found for this shop.");
    const BillKindSpec *kind = kindFromWord(c.form.require("billType"));
    if (!kind)
        return paymentRefusal("Unknown bill type.");
    const std::string requestId = trimmed(c.form.require("request_id"));
    const std::string mop = c.form.require("mop");
    if (!isPaymentMode(mop))
        return paymentRefusal("Invalid mode of payment.");
    const auto paid = parseMoneyPaise(c.form.require("paidAmt"));
    const auto pending = parseMoneyPaise(c.form.require("pendingAmt"));
    const auto advance = parseMoneyPaise(c.form.require("advanceAmt"));
    // Only the paid amount is tested for a sign here; the other two must later equal the computed
    // split exactly.
    if (!paid || !pending || !advance || *paid < 0)
        return paymentRefusal("Enter valid amounts.");

    // Opened before the ledger, bill and balance are read, so the checks and the writes that
    // depend on them belong to one transaction. The refusals below all return before the first
    // write.
    Db::Transaction tx(c.db);
    // A repeated request is recognised by its id and answered as a success, without charging the
    // client twice. Without an id, the bill's own status below is what stops a repeat.
    if (!requestId.empty()) {
        auto seen = c.db.query("SELECT 1 FROM client_ledger WHERE request_id = ?", requestId);
        if (seen.next())
            return jsonReply({{"success", true}, {"already_delivered", true}, {"message", "Already delivered."}});
    }
    std::string problem;
    const auto found = findPaymentBill(c, kind, problem);
    if (!found)
        return paymentRefusal(problem);
    const BillRecord &b = found->bill;
    if (isDelivered(b.workStatus))
        return jsonReply({{"success", true}, {"already_delivered", true}, {"message", "Already delivered."}});
    if (lower(trimmed(b.workStatus)) == "void")
        return paymentRefusal("This bill is Void. Cannot deliver.");
    // Only whole pieces pass: "3" is 3,000,000 with remainder 0, while "2.5" leaves 500,000 and is
    // refused.
    const auto qty = parseMicros(trimmed(c.form.require("deliv_qty")));
    if (!qty || *qty % 1'000'000 != 0)
        return paymentRefusal("Enter a valid quantity.");
    if (*qty > b.totQtyMicros)
        return paymentRefusal("Delivered quantity cannot exceed the bill's total quantity.");

    const ClientBalance before = clientBalance(c.db, b.clientId);
    const auto expected = expectedSplit(mop, b.grandAmtPaise, *paid, before);
    // For a grand total of 50000, an advance of 10000 and 40000 paid, both figures must be 0. Had
    // that advance been used up since the lookup, 10000 would be expected as pending and the
    // form's 0 refused.
    if (!expected || expected->pendingPaise != *pending || expected->advancePaise != *advance)
        return paymentRefusal("The amounts do not match the client's balance. Please load the bill again.");

    const auto [date, time] = entryMoment(c.form.require("date"), c.form.require("time"));
    // The braces fill LedgerEntry by position, so the order must follow its declaration; swapping
    // neighbours of one type, such as charge and paid, would still compile. The empty text is the
    // booking number, as this entry belongs to a bill.
    recordLedgerEntry(c.db, {branch, b.clientId, "bill_delivery", b.billId, "", b.grandAmtPaise, *paid, mop, before,
                             {expected->pendingPaise, expected->advancePaise}, requestId, userId, date, time});
    // The column holds pieces, so 3,000,000 is written as 3.0. delivered_at takes the same moment
    // as the ledger entry.
    c.db.run("UPDATE bills SET work_status = 'Delivered', deliv_qty = ?, delivered_at = ? WHERE bill_id = ?",
             static_cast<double>(*qty) / 1'000'000.0, date + " " + time, b.billId);
    // b was loaded before the update above, so b.workStatus is still the old status.
    c.db.run(
        "INSERT INTO bill_status_changes (bill_id, from_status, to_status, user_id, changed_at) "
        "VALUES (?, ?, 'Delivered', ?, ?)",
        b.billId, b.workStatus, userId, nowText());
    bookingflow::followBill(c.db, b.billId, userId);  // the bill's booking is delivered with it
    tx.commit();
    return jsonReply({{"success", true}, {"already_delivered", false}, {"message", "Bill delivered."}});
}

}  // namespace

void addPaymentRoutes(Router &router) {
    router.post(kLookupPath, lookUp);
    router.post(kDeliverPath, deliver);
}

}  // namespace standin
