// The one place a booking moves through its states. Every road that changes a booking's status,
// its bill's work status or a delivery calls it inside its own transaction, so that a booking and
// its bill tell one story: a bill that is finished, voided or delivered takes its booking with it,
// and a booking's delivered pieces are its items' (booking_items.deliv_qty), stored nowhere else.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

class Db;

namespace bookingflow {

// A stored booking status in its written form ("in process" → "In Process", "26" → "Delivered");
// any other text stays as stored.
std::string statusWord(const std::string &stored);

// Moves the booking to `to`, with the change logged, unless it is there already. A void reason is
// kept only with "Void"; "Delivered" takes its moment (`deliveredAt`, "yyyy-MM-dd HH:mm:ss").
void move(Db &db, std::int64_t bookingId, const std::string &to, const std::string &userId,
          const std::string &voidReason = "", const std::string &deliveredAt = "");

// The pieces the booking's items hold, and how many of them are handed over.
struct Pieces {
    std::int64_t ordered = 0, delivered = 0;
};
Pieces pieces(Db &db, std::int64_t bookingId);

// Sets the booking's items to `delivered` pieces handed over in all, filled item by item in their
// order, each up to its own quantity; never takes pieces back. Returns the pieces it could place.
std::int64_t handOver(Db &db, std::int64_t bookingId, std::int64_t delivered);

// The booking linked to the bill (bookings.bill_id) follows the bill as it stands now: a finished
// bill finishes a booking in process; a voided bill voids a booking not yet ended, with the
// bill's reason; a delivered bill delivers the booking at the bill's moment and its items with
// the bill's pieces (all of them once the bill's pieces are all handed over).
void followBill(Db &db, std::int64_t billId, const std::string &userId);

// A booking without a bill handed over with `count` pieces now: Delivered, its items delivered.
// A booking that lists no items gets one item of its service with its own quantity first.
void deliverWithoutBill(Db &db, std::int64_t bookingId, std::int64_t count, const std::string &userId,
                        const std::string &deliveredAt);

// The pieces a delivery without a bill may hand over: the booking's own quantity when it has one,
// within what its items hold (a booking without items: its own quantity).
std::int64_t deliverableWithoutBill(Db &db, std::int64_t bookingId);

}  // namespace bookingflow
}  // namespace standin
