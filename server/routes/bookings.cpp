// Customer bookings on the shop's side: one booking with its items, client and bill; its status
// moving along the booking chain (accept or reject a pending booking, then Picked, In Process
// with or without a bill, Workdone or Void); the linked bill's work status; pieces of a delivered
// booking handed over later.
#include <algorithm>
#include <cctype>

#include "db.h"
#include "form.h"
#include "routes/booking_flow.h"
#include "routes/payments.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

using bookingflow::statusWord;

// The lambda takes each character as unsigned char because std::tolower is undefined for negative
// values, which a plain char holding a non-ASCII byte can be. The text is taken by value, so the
// caller's string stays as it was.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// The one step of the chain that may follow `from` to `to` ("Delivered" is recorded at payment,
// never here).
bool stepAllowed(const std::string &from, const std::string &to) {
    // Both words must already have gone through statusWord, since the comparison is exact and
    // case-sensitive. Pending has no entry because updateBookingStatus handles accept and reject
    // on their own path before it asks here.
    if (from == "Approved")
        return to == "Picked";
    if (from == "Picked")
        return to == "In Process";
    if (from == "In Process")
        return to == "Workdone" || to == "Void";
    // Any other starting word ends the chain: Workdone, Void, Rejected and Delivered allow no
    // further step, and an unknown word is refused the same way.
    return false;
}

// One row of the bookings table as loadBooking read it, a snapshot that later updates do not
// refresh. The optional numbers keep a NULL column apart from a stored 0, and the handlers branch
// on that difference.
struct Booking {
    std::int64_t id = 0;
    std::string no, status, billingRequired, voidReason, deliveredAt, pickupDate, pickupTime, createdAt,
        serviceType, billNo, shape, clientName, clientMobile;
    std::optional<std::int64_t> billId, clientId, payablePaise, quantity;
};

// Finds a booking by number and branch together, so a number from another branch gives nullopt
// just like an unknown one. The handlers that write call it inside their transaction, so the
// status they check and the change they make belong together.
std::optional<Booking> loadBooking(Db &db, const std::string &bookingNo, const std::string &branch) {
    auto q = db.query(
        "SELECT booking_id, booking_no, status, billing_required, void_reason, delivered_at, pickup_date, "
        "pickup_time, created_at, service_type, bill_no, answer_shape, client_name, client_mobile, bill_id, "
        "client_id, payable_paise, quantity FROM bookings WHERE booking_no = ? AND branch_code = ?",
        bookingNo, branch);
    if (!q.next())
        return std::nullopt;
    Booking b;
    // Columns are read by position, 0 to 17, in the order of the SELECT list. A column added in
    // the middle of the query shifts every index after it, so the two must be changed together.
    b.id = q.integer(0);
    b.no = q.text(1);
    b.status = q.text(2);
    b.billingRequired = q.text(3);
    b.voidReason = q.text(4);
    b.deliveredAt = q.text(5);
    b.pickupDate = q.text(6);
    b.pickupTime = q.text(7);
    b.createdAt = q.text(8);
    b.serviceType = q.text(9);
    b.billNo = q.text(10);
    b.shape = q.text(11);
    b.clientName = q.text(12);
    b.clientMobile = q.text(13);
    // Turns NULL into an empty optional instead of a number. For the payable this matters: a
    // stored 0 is a charge of nothing, while NULL makes markDelivered work the charge out from the
    // amount sent.
    auto opt = [&q](int c) { return q.isNull(c) ? std::nullopt : std::optional<std::int64_t>(q.integer(c)); };
    b.billId = opt(14);
    b.clientId = opt(15);
    b.payablePaise = opt(16);
    b.quantity = opt(17);
    return b;
}

// A refusal the booking screen reads: `status` "error" with the message.
Reply bookingRefusal(std::string_view message) { return refusal(message); }

// A part of the answer in the booking's shape: itself, a one-element array, its JSON text.
JsonValue shaped(const std::string &shape, JsonValue part) {
    // For a part {"a":1}, "list" gives [{"a":1}] and "text" gives the string "{\"a\":1}". Any
    // other shape word, "object" included, returns the part unchanged.
    if (shape == "list") {
        JsonValue list = JsonValue::array();
        list.push(std::move(part));
        return list;
    }
    if (shape == "text")
        return JsonValue(part.dump());
    return part;
}

// Builds the answer from up to four reads: the booking, its items, its client and its bill.
// Numbers go out as text, and the shape stored with the booking decides how each part is wrapped
// at the end.
Reply bookingDetail(Context &c) {
    const std::string bookingNo = trimmed(c.form.require("booking_no"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const auto b = loadBooking(c.db, bookingNo, branch);
    if (!b)
        return bookingRefusal("Booking not found.");

    JsonValue booking{{"booking_no", b->no},
                      {"status", b->status},
                      {"billing_required", b->billingRequired},
                      {"pickup_date", b->pickupDate},
                      {"pickup_time", b->pickupTime},
                      {"created_at", b->createdAt},
                      {"service_type", b->serviceType},
                      {"delivered_at", b->deliveredAt},
                      {"void_reason", b->voidReason},
                      {"bill_id", b->billId ? std::to_string(*b->billId) : std::string()},
                      {"bill_no", b->billNo}};
    // The payable and the quantity are left out of the answer when NULL, so a reader can tell "not
    // set" from zero. The bill id differs: its key is present either way, with an empty text when
    // there is no bill.
    if (b->payablePaise)
        booking.set("payable_amt", formatPaise(*b->payablePaise));
    if (b->quantity)
        booking.set("quantity", std::to_string(*b->quantity));

    JsonValue items = JsonValue::array();
    {
        auto q = c.db.query(
            "SELECT service_type, quantity, deliv_qty FROM booking_items WHERE booking_id = ? ORDER BY item_id", b->id);
        while (q.next())
            items.push({{"booking_id", std::to_string(b->id)},
                        {"service_type", q.text(0)},
                        {"quantity", std::to_string(q.integer(1))},
                        {"deliv_qty", std::to_string(q.integer(2))}});
    }

    // Starts with the name and mobile kept on the booking itself, which remain the answer when no
    // client is linked or the linked row is not found. A found client replaces the whole object,
    // including these two values.
    JsonValue client{{"c_name", b->clientName}, {"c_mobileno1", b->clientMobile}};
    if (b->clientId) {
        // The LEFT JOIN keeps a client that has no details row; an inner join would drop it and
        // the answer would fall back to the booking's own name and mobile.
        auto q = c.db.query(
            "SELECT c.c_name, c.mobile, d.houseno, d.aptname, d.buildno, d.nearby, d.street, d.landmark, d.area, "
            "d.city FROM clients c LEFT JOIN client_details d ON d.client_id = c.client_id WHERE c.client_id = ?",
            *b->clientId);
        if (q.next()) {
            client = JsonValue{{"c_name", q.text(0)},   {"c_mobileno1", q.text(1)}, {"c_photo_url", ""},
                               {"c_houseNo", q.text(2)}, {"c_aptNam", q.text(3)},   {"c_buildNo", q.text(4)},
                               {"c_nearby", q.text(5)},  {"c_stretNam", q.text(6)}, {"c_landmrk", q.text(7)},
                               {"c_area", q.text(8)},    {"c_city", q.text(9)}};
        }
    }

    // Stays an empty object when the booking has no bill or the bill row is not found, so the key
    // can still be sent.
    JsonValue billing = JsonValue::object();
    if (b->billId) {
        auto q = c.db.query(
            "SELECT bill_no, bill_date, bill_time, deliv_date, bill_type, void_reason, work_status FROM bills "
            "WHERE bill_id = ?",
            *b->billId);
        if (q.next())
            billing = JsonValue{{"bill_no", q.text(0)},   {"bill_date", q.text(1)},   {"bill_time", q.text(2)},
                                {"deliv_date", q.text(3)}, {"bill_type", q.text(4)},   {"void_reason", q.text(5)},
                                {"work_status", q.text(6)}};
    }

    // The shape "missing" means the other parts are missing, not the booking: it is sent as a
    // plain object, and items, client and billing get no key at all.
    JsonValue answer{{"status", "success"}, {"booking", shaped(b->shape == "missing" ? "object" : b->shape, booking)}};
    if (b->shape != "missing") {
        // Passing the items through shaped with "list" would nest them as [[...]], so only "text"
        // is applied to them and the other shapes send the plain array.
        answer.set("items", b->shape == "text" ? shaped("text", items) : items);  // a list stays a list
        answer.set("client", shaped(b->shape, client));
        answer.set("billing", shaped(b->shape, billing));
    }
    return jsonReply(answer);
}

// Accept or reject a pending booking (`action`), or one step of the chain (`action`
// "status_changed" with `new_status`), with the no-bill fields and the void reason.
Reply updateBookingStatus(Context &c) {
    const std::string bookingNo = trimmed(c.form.require("booking_no"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string action = trimmed(c.form.require("action"));
    const std::string userId = trimmed(c.form.require("user_id"));
    if (!userInBranch(c.db, userId, branch))
        return bookingRefusal("User not found for this shop.");

    // The transaction opens before the booking is read, so the status tested below is the one the
    // change starts from. Each refusal after this point returns before the first write.
    Db::Transaction tx(c.db);
    const auto b = loadBooking(c.db, bookingNo, branch);
    if (!b)
        return bookingRefusal("Booking not found.");
    const std::string from = statusWord(b->status);

    // Accepting and rejecting have their own branch, which needs no new_status and commits by
    // itself. Both start only from Pending, so a second accept is refused because the booking is
    // Approved by then.
    if (action == "booking_approved" || action == "booking_rejected") {
        if (from != "Pending")
            return bookingRefusal("Only a pending booking can be accepted or rejected.");
        const std::string to = action == "booking_approved" ? "Approved" : "Rejected";
        bookingflow::move(c.db, b->id, to, userId);
        tx.commit();
        return success({{"message", "Booking " + lower(to) + "."}, {"new_status", to}});
    }
    if (action != "status_changed")
        return bookingRefusal("Unknown action.");

    const std::string to = statusWord(trimmed(c.form.require("new_status")));
    // The booking's own step after its bill's: the bill has taken the booking there already.
    if (b->billId && from == to && (to == "Workdone" || to == "Void"))
        return success({{"message", "Status updated."}, {"new_status", to}});
    if (!stepAllowed(from, to))
        return bookingRefusal("A booking that is " + from + " cannot move to " + to + ".");

    std::string voidReason;
    // The reason is required only for Void; for the other steps voidReason stays empty and is
    // passed to move that way.
    if (to == "Void") {
        voidReason = trimmed(c.form.value("void_reason"));
        if (voidReason.empty())
            return bookingRefusal("A reason is required to void a booking.");
    }

    const bool noBill = trimmed(c.form.value("no_bill")) == "1";
    // Both are filled only when noBill is set and its checks have passed. The reply at the end
    // dereferences them under the same condition, which has to stay in step with this block.
    std::optional<std::int64_t> quantity, payable;
    if (noBill) {
        if (to != "In Process")
            return bookingRefusal("A booking goes without a bill only into In Process.");
        if (b->billId)
            return bookingRefusal("This booking already has a bill.");
        const auto qty = parseMicros(trimmed(c.form.value("quantity")));
        const auto amount = parseMicros(trimmed(c.form.value("payable_amt")));
        // Quantities are parsed in millionths, so whole pieces are multiples of 1'000'000. "3"
        // becomes 3'000'000 and passes, "2.5" becomes 2'500'000 and fails on the remainder, and
        // "0" fails the minimum of one piece.
        if (!qty || *qty < 1'000'000 || *qty % 1'000'000 != 0)
            return bookingRefusal("Enter a valid quantity.");
        if (!amount)
            return bookingRefusal("Enter a valid amount.");
        quantity = *qty / 1'000'000;
        payable = microsToPaise(*amount);
        // The no-bill figures and the status move share one transaction, so the booking does not
        // become In Process without them. b still holds the old values afterwards, which is why
        // the reply uses the local ones.
        c.db.run("UPDATE bookings SET billing_required = 'No', quantity = ?, payable_paise = ? WHERE booking_id = ?",
                 *quantity, *payable, b->id);
    }
    bookingflow::move(c.db, b->id, to, userId, voidReason);
    tx.commit();
    if (noBill)
        return success({{"message", "Status updated."},
                        {"new_status", to},
                        {"billing_required", "No"},
                        {"quantity", std::to_string(*quantity)},
                        {"payable_amt", formatPaise(*payable)}});
    return success({{"message", "Status updated."}, {"new_status", to}});
}

// The bill of a booking: In Process to Workdone (the booking follows), or to Void with a reason.
Reply updateBookingBillStatus(Context &c) {
    const std::string billIdText = trimmed(c.form.require("bill_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string action = trimmed(c.form.require("action"));
    const std::string wanted = statusWord(trimmed(c.form.require("new_work_status")));
    const std::string userId = trimmed(c.form.require("user_id"));
    if (!userInBranch(c.db, userId, branch))
        return bookingRefusal("User not found for this shop.");
    if (action != "work_status_changed")
        return bookingRefusal("Unknown action.");
    if (wanted != "Workdone" && wanted != "Void")
        return bookingRefusal("Invalid status.");
    const auto billMicros = parseMicros(billIdText);
    // The id goes through the same millionths parser: "42" becomes 42'000'000 and then 42, while
    // "42.5" leaves a remainder and is answered as a bill that does not exist.
    if (!billMicros || *billMicros % 1'000'000 != 0)
        return bookingRefusal("Bill not found.");
    const std::int64_t billId = *billMicros / 1'000'000;
    const std::string reason = trimmed(c.form.value("void_reason"));
    if (wanted == "Void" && reason.empty())
        return bookingRefusal("A reason is required to void a bill.");

    Db::Transaction tx(c.db);
    auto q = c.db.query("SELECT work_status FROM bills WHERE bill_id = ? AND branch_code = ?", billId, branch);
    if (!q.next())
        return bookingRefusal("Bill not found.");
    // The status is copied out before the loop below moves the query past its row. That loop reads
    // the query to its end, so the read is finished before the bill is updated, although q itself
    // lives until the function returns.
    const std::string stored = lower(trimmed(q.text(0)));
    while (q.next()) {
    }
    // Three stored spellings count as in process, compared without regard to case or outer spaces.
    // The history row below writes "In Process" for all of them.
    if (stored != "in process" && stored != "pending" && stored != "inprocess")
        return bookingRefusal("Only a bill in process can change its work status.");
    c.db.run("UPDATE bills SET work_status = ?, void_reason = ? WHERE bill_id = ?", wanted, reason, billId);
    c.db.run(
        "INSERT INTO bill_status_changes (bill_id, from_status, to_status, user_id, changed_at) VALUES (?, ?, ?, ?, ?)",
        billId, "In Process", wanted, userId, nowText());
    // followBill is given the bill's id but not its new status, so the bill row has to be updated
    // first. Running before the commit keeps the bill, its history row and the booking's step in
    // one transaction.
    bookingflow::followBill(c.db, billId, userId);
    tx.commit();
    return success({{"message", "Bill updated to " + wanted + "."}});
}

// Pieces of one item of a delivered booking handed over after its delivery.
Reply addBookingDeliveredQty(Context &c) {
    const std::string bookingNo = trimmed(c.form.require("booking_no"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string bookingIdText = trimmed(c.form.value("booking_id"));
    const std::string service = trimmed(c.form.require("service_type"));
    const std::string userId = trimmed(c.form.require("user_id"));
    if (!userInBranch(c.db, userId, branch))
        return bookingRefusal("User not found for this shop.");
    const auto add = parseMicros(trimmed(c.form.require("add_qty")));
    // Only a positive whole number of pieces passes, so this endpoint can raise the delivered
    // count but not correct it downwards.
    if (!add || *add <= 0 || *add % 1'000'000 != 0)
        return bookingRefusal("Enter a valid quantity.");
    const std::int64_t pieces = *add / 1'000'000;

    Db::Transaction tx(c.db);
    const auto b = loadBooking(c.db, bookingNo, branch);
    if (!b)
        return bookingRefusal("Booking not found.");
    // booking_id is optional, but when sent it must be the id of the booking found by number and
    // branch. It is compared as text, so "007" does not match booking 7.
    if (!bookingIdText.empty() && bookingIdText != std::to_string(b->id))
        return bookingRefusal("The item does not belong to this booking.");
    if (statusWord(b->status) != "Delivered")
        return bookingRefusal("Only a delivered booking takes delivered quantities.");
    if (b->billId)
        return bookingRefusal("This booking has a bill. Hand over its pieces with its bill.");
    auto q = c.db.query(
        "SELECT item_id, quantity, deliv_qty FROM booking_items WHERE booking_id = ? AND service_type = ? "
        "ORDER BY item_id",
        b->id, service);
    // Where several items share the service type, the row with the lowest item_id is the one used.
    // Its values are copied before the rest of the query is read through and the updates start.
    if (!q.next())
        return bookingRefusal("Item not found.");
    const std::int64_t itemId = q.integer(0), quantity = q.integer(1), delivered = q.integer(2);
    while (q.next()) {
    }
    // The limit applies to the running total, not to this handover alone. With 5 ordered and 3
    // delivered, adding 2 gives 5 and passes, while adding 3 gives 6 and is refused.
    if (delivered + pieces > quantity)
        return bookingRefusal("Delivered quantity cannot exceed the item's quantity.");
    // The item stores the new total, while the delivery event below records only the pieces of
    // this handover. Both are written in one transaction so that the total and the events move
    // together.
    c.db.run("UPDATE booking_items SET deliv_qty = ? WHERE item_id = ?", delivered + pieces, itemId);
    c.db.run(
        "INSERT INTO delivery_events (branch_code, booking_id, service_type, qty, user_id, delivered_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        branch, b->id, service, static_cast<double>(pieces), userId, nowText());
    tx.commit();
    return success({{"message", "Delivered quantity updated successfully."}});
}

// The pieces of a booking: its own quantity (a booking without a bill), else its items'.
std::int64_t bookingQuantity(Db &db, const Booking &b) {
    if (b.quantity)
        return *b.quantity;
    // SUM over no rows is NULL, and COALESCE turns it into 0, so a booking without items counts as
    // zero pieces. A quantity stored on the booking is used first, even when it is 0.
    auto q = db.query("SELECT COALESCE(SUM(quantity), 0) FROM booking_items WHERE booking_id = ?", b.id);
    return q.next() ? q.integer(0) : 0;
}

// A booking without a bill as its payment screen reads it: the booking's figures with the
// client's dues and advance, all at the top level.
Reply noBillBooking(Context &c) {
    const std::string bookingNo = trimmed(c.form.require("booking_no"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const auto b = loadBooking(c.db, bookingNo, branch);
    // This screen's answers carry a boolean "success" in place of the "status" text that
    // bookingRefusal sends, so the not-found reply is built by hand.
    if (!b)
        return jsonReply({{"success", false}, {"message", "Booking not found."}});
    const ClientBalance balance = clientBalance(c.db, b->clientId);
    JsonValue answer{{"success", true},
                     {"booking_no", b->no},
                     {"status", statusWord(b->status)},
                     {"pickup_date", b->pickupDate},
                     {"quantity", std::to_string(bookingQuantity(c.db, *b))}};
    // The delivered count is sent only once the booking is Delivered; before that the key is
    // absent, not zero.
    if (statusWord(b->status) == "Delivered")
        answer.set("deliv_qty", std::to_string(bookingflow::pieces(c.db, b->id).delivered));
    // A booking that names no payable is shown as 0 here, whereas markDelivered derives the charge
    // from the amount sent.
    answer.set("payable_amt", formatPaise(b->payablePaise.value_or(0)));
    answer.set("pend_amt", formatPaise(balance.pendingPaise));
    answer.set("adv_amt", formatPaise(balance.advancePaise));
    return jsonReply(answer);
}

// The delivery endpoint answers with a boolean status, false here and true on success, unlike the
// text status of bookingRefusal. The two are not interchangeable for the caller.
Reply deliveryRefusal(std::string_view message) { return jsonReply({{"status", false}, {"message", message}}); }

// A booking without a bill handed over with its payment, once. The amounts must agree with the
// client's ledger: `payable_amt` is the booking's payable plus the dues (a booking that names no
// payable is charged what is sent beyond the dues), and the new dues and advance are the split of
// that charge and the money paid in the mode (payments.h).
Reply markDelivered(Context &c) {
    const std::string bookingNo = trimmed(c.form.require("booking_no"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string userId = trimmed(c.form.require("user_id"));
    if (!userInBranch(c.db, userId, branch))
        return deliveryRefusal("User not found for this shop.");
    const std::string mop = c.form.require("mop");
    if (!isPaymentMode(mop))
        return deliveryRefusal("Invalid mode of payment.");
    const auto qty = parseMicros(trimmed(c.form.require("deliv_qty")));
    const auto payable = parseMoneyPaise(c.form.require("payable_amt"));
    const auto paid = parseMoneyPaise(c.form.require("paid_amt"));
    const auto pending = parseMoneyPaise(c.form.require("pendingAmt"));
    const auto advance = parseMoneyPaise(c.form.require("advanceAmt"));
    // The optionals are tested before *paid is read, since reading an empty one is undefined. Only
    // the paid amount is checked for its sign here; the others are compared with the computed
    // figures further down.
    if (!payable || !paid || !pending || !advance || *paid < 0)
        return deliveryRefusal("Enter valid amounts.");
    if (!qty || *qty < 1'000'000 || *qty % 1'000'000 != 0)
        return deliveryRefusal("Enter a valid quantity.");

    Db::Transaction tx(c.db);
    // Reading the status inside the transaction that also records the delivery is what makes it
    // happen once: a repeated request finds Delivered and stops before a second ledger entry.
    const auto b = loadBooking(c.db, bookingNo, branch);
    if (!b)
        return deliveryRefusal("Booking not found.");
    if (b->billId)
        return deliveryRefusal("This booking has a bill. Deliver it with its bill.");
    const std::string status = statusWord(b->status);
    // Delivered and Void would fail the Workdone test below as well; they are tested first to give
    // the user a more exact message.
    if (status == "Delivered")
        return deliveryRefusal("This Booking No. is already Delivered.");
    if (status == "Void")
        return deliveryRefusal("This booking is Void. Cannot deliver.");
    if (status != "Workdone")
        return deliveryRefusal("Only a booking whose work is done can be delivered.");
    if (*qty / 1'000'000 > bookingflow::deliverableWithoutBill(c.db, b->id))
        return deliveryRefusal("Delivered quantity cannot exceed the booking's quantity.");

    const ClientBalance before = clientBalance(c.db, b->clientId);
    // Amounts are in paise. With a stored payable of 50000 and dues of 20000, the form must send
    // 70000. With no stored payable, 70000 sent gives a charge of 70000 - 20000 = 50000, and the
    // sum test below then holds by itself, leaving the sign and split tests to do the checking.
    const std::int64_t charge = b->payablePaise ? *b->payablePaise : *payable - before.pendingPaise;
    const auto expected = expectedSplit(mop, charge, *paid, before);
    // The order matters: expected is tested for a value before its fields are read. A mismatch
    // also catches a screen loaded before the client's balance changed, hence the advice to load
    // the booking again.
    if (charge < 0 || *payable != charge + before.pendingPaise || !expected || expected->pendingPaise != *pending ||
        expected->advancePaise != *advance)
        return deliveryRefusal("The amounts do not match the client's balance. Please load the booking again.");

    // The time is taken once so that the ledger entry and the delivery carry the same moment. The
    // slices below rely on a text with a ten-character date, one separator and an eight-character
    // time.
    const std::string now = nowText();
    // The entry records the balance before and after the payment, and the after figures are the
    // computed split, already proven equal to what the form sent. It is written in the same
    // transaction as the delivery, so neither stands without the other.
    recordLedgerEntry(c.db, {branch, b->clientId, "booking_delivery", std::nullopt, b->no, charge, *paid, mop, before,
                             {expected->pendingPaise, expected->advancePaise}, "", userId, now.substr(0, 10),
                             now.substr(11, 8)});
    bookingflow::deliverWithoutBill(c.db, b->id, *qty / 1'000'000, userId, now);
    tx.commit();
    return jsonReply({{"status", true}, {"message", "Delivered updated successfully"}});
}

}  // namespace

// The handlers sit in the unnamed namespace, so this function is the only way other code reaches
// them. The paths are fixed by the callers that post to them; renaming a handler is harmless, but
// changing a path cuts its callers off.
void addBookingRoutes(Router &router) {
    router.post("/applications/varorivova/booking/view_booking_detail.php", noBillBooking);
    router.post("/applications/varorivova/booking/mark_delivered.php", markDelivered);
    router.post("/applications/varorivova/booking/shop_fetch_booking_detail.php", bookingDetail);
    router.post("/applications/varorivova/booking/shop_update_booking_status.php", updateBookingStatus);
    router.post("/applications/varorivova/booking/shop_update_bill_status.php", updateBookingBillStatus);
    router.post("/applications/varorivova/booking/shop_update_delivered_qty.php", addBookingDeliveredQty);
}

}  // namespace standin
