/*
 * Writes booking status changes together with their log rows, and spreads delivered pieces over a
 * booking's items. followBill reads a bill once, then passes the linked bookings through move and,
 * on delivery, handOver; deliverWithoutBill takes the same two steps for a booking with no bill.
 * Stored statuses pass through statusWord before they are compared, so the rules here match only
 * the written forms. The functions share no state but the database rows, and each rereads what it
 * needs.
 */
#include "routes/booking_flow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "db.h"
#include "routes/routes.h"
#include "values.h"

namespace standin::bookingflow {

namespace {

std::string lower(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative char values, which
    // non-ASCII bytes can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

bool ended(const std::string &word) { return word == "Delivered" || word == "Void" || word == "Rejected"; }

}  // namespace

std::string statusWord(const std::string &stored) {
    static const char *const kWords[] = {"Pending", "Approved", "Rejected",  "Picked",
                                         "In Process", "Workdone", "Delivered", "Void"};
    const std::string s = lower(trimmed(stored));
    if (s == "26")
        return "Delivered";
    for (const char *w : kWords)
        if (s == lower(w))
            return w;
    // Unknown text goes back untrimmed, so it equals none of the written words and ended() treats
    // it as still open.
    return stored;
}

// `to` must be in written form, since it is compared and stored exactly as given. A repeated move
// returns early, so it adds no second log row and leaves the first void reason or delivery moment
// in place.
void move(Db &db, std::int64_t bookingId, const std::string &to, const std::string &userId,
          const std::string &voidReason, const std::string &deliveredAt) {
    std::string from;
    {
        auto q = db.query("SELECT status FROM bookings WHERE booking_id = ?", bookingId);
        if (!q.next())
            return;
        from = q.text(0);
    }
    if (statusWord(from) == to)
        return;
    if (to == "Void")
        db.run("UPDATE bookings SET status = ?, void_reason = ? WHERE booking_id = ?", to, voidReason, bookingId);
    else if (to == "Delivered")
        db.run("UPDATE bookings SET status = ?, delivered_at = ? WHERE booking_id = ?", to,
               deliveredAt.empty() ? nowText() : deliveredAt, bookingId);
    else
        db.run("UPDATE bookings SET status = ? WHERE booking_id = ?", to, bookingId);
    db.run(
        "INSERT INTO booking_status_changes (booking_id, from_status, to_status, user_id, changed_at) "
        "VALUES (?, ?, ?, ?, ?)",
        bookingId, statusWord(from), to, userId, nowText());
}

Pieces pieces(Db &db, std::int64_t bookingId) {
    // SUM over no rows is NULL; COALESCE makes a booking without items read as 0 and 0.
    auto q = db.query(
        "SELECT COALESCE(SUM(quantity), 0), COALESCE(SUM(deliv_qty), 0) FROM booking_items WHERE booking_id = ?",
        bookingId);
    Pieces p;
    if (q.next()) {
        p.ordered = q.integer(0);
        p.delivered = q.integer(1);
    }
    return p;
}

std::int64_t handOver(Db &db, std::int64_t bookingId, std::int64_t delivered) {
    struct Item {
        std::int64_t id, quantity, delivered;
    };
    std::vector<Item> items;
    {
        auto q = db.query("SELECT item_id, quantity, deliv_qty FROM booking_items WHERE booking_id = ? ORDER BY item_id",
                          bookingId);
        while (q.next())
            items.push_back({q.integer(0), q.integer(1), q.integer(2)});
    }
    std::int64_t left = delivered, placed = 0;
    for (const Item &i : items) {
        // `delivered` is a new total, not an addition. With quantities 3 and 5 and nothing handed
        // over, a total of 4 gives 3 and 1. An item already above its share keeps its count, which
        // can push `left` below zero, hence the inner max with 0.
        const std::int64_t now = std::max(i.delivered, std::min(i.quantity, std::max<std::int64_t>(left, 0)));
        if (now != i.delivered)
            db.run("UPDATE booking_items SET deliv_qty = ? WHERE item_id = ?", now, i.id);
        left -= now;
        placed += now;
    }
    return placed;
}

void followBill(Db &db, std::int64_t billId, const std::string &userId) {
    std::string work, reason, deliveredAt;
    double totQty = 0, delivQty = 0;
    {
        auto q = db.query("SELECT work_status, void_reason, delivered_at, tot_qty, deliv_qty FROM bills WHERE bill_id = ?",
                          billId);
        if (!q.next())
            return;
        work = lower(trimmed(q.text(0)));
        reason = q.text(1);
        deliveredAt = q.text(2);
        totQty = q.real(3);
        delivQty = q.real(4);
    }
    // Collected before the loop because move updates the same table this query reads.
    std::vector<std::pair<std::int64_t, std::string>> bookings;
    {
        auto q = db.query("SELECT booking_id, status FROM bookings WHERE bill_id = ?", billId);
        while (q.next())
            bookings.emplace_back(q.integer(0), statusWord(q.text(1)));
    }
    for (const auto &[bookingId, status] : bookings) {
        if (work == "workdone") {
            if (status == "In Process")
                move(db, bookingId, "Workdone", userId);
        } else if (work == "void") {
            if (!ended(status))
                move(db, bookingId, "Void", userId, reason);
        } else if (work == "delivered" || work == "26") {
            if (status == "Void" || status == "Rejected")
                continue;
            // On a booking already Delivered this does nothing, but handOver below still runs, so
            // a later, larger bill quantity reaches the items.
            move(db, bookingId, "Delivered", userId, "", deliveredAt);
            // The bill's cloth pieces and the booking's service pieces are counted apart: a bill
            // handed over in full hands over every item; a part of it, that many pieces in order.
            const bool whole = delivQty + 1e-9 >= totQty;
            handOver(db, bookingId,
                     whole ? pieces(db, bookingId).ordered : static_cast<std::int64_t>(std::floor(delivQty + 1e-9)));
        }
    }
}

std::int64_t deliverableWithoutBill(Db &db, std::int64_t bookingId) {
    std::optional<std::int64_t> own;
    {
        auto q = db.query("SELECT quantity FROM bookings WHERE booking_id = ?", bookingId);
        if (q.next() && !q.isNull(0))
            own = q.integer(0);
    }
    const Pieces p = pieces(db, bookingId);
    if (p.ordered == 0)
        return own.value_or(0);
    // The smaller count wins: own quantity 5 with items holding 3 gives 3, own 2 gives 2. Pieces
    // already handed over are not subtracted.
    return own ? std::min(*own, p.ordered) : p.ordered;
}

void deliverWithoutBill(Db &db, std::int64_t bookingId, std::int64_t count, const std::string &userId,
                        const std::string &deliveredAt) {
    // The item must exist before handOver, which fills only stored items. With no positive
    // quantity none is added, and the booking becomes Delivered with no pieces placed.
    if (pieces(db, bookingId).ordered == 0) {
        std::string service;
        std::int64_t quantity = 0;
        {
            auto q = db.query("SELECT service_type, COALESCE(quantity, 0) FROM bookings WHERE booking_id = ?", bookingId);
            if (q.next()) {
                service = q.text(0);
                quantity = q.integer(1);
            }
        }
        if (quantity > 0)
            db.run("INSERT INTO booking_items (booking_id, service_type, quantity, deliv_qty) VALUES (?, ?, ?, 0)",
                   bookingId, service, quantity);
    }
    move(db, bookingId, "Delivered", userId, "", deliveredAt);
    handOver(db, bookingId, count);
}

}  // namespace standin::bookingflow
