// The client ledger shared by the payment routes (bills, bookings, dues, advances): a client's
// balance, the split a payment must agree with, and one ledger row per money event.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace standin {

class Db;

struct ClientBalance {
    std::int64_t pendingPaise = 0, advancePaise = 0;
};
// The client's dues and advance now (the view client_balances); zero for no client.
ClientBalance clientBalance(Db &db, std::optional<std::int64_t> clientId);

// Money text in paise: the number rule of parseMicros with an optional sign; nothing otherwise.
std::optional<std::int64_t> parseMoneyPaise(std::string_view text);

// "Cash", "Online", "Card", "Cheque", "From Advance", "Mix", "Unpaid".
bool isPaymentMode(const std::string &mop);

struct PaymentSplitResult {
    std::int64_t pendingPaise = 0, advancePaise = 0;
};
// The client's dues and advance after a charge (a bill's grand total) paid with `paidPaise` in
// mode `mop`: the advance is set against the charge and the dues first, and what is paid beyond
// them becomes the new advance; "Unpaid" adds the charge to the dues and keeps the advance.
// Nothing for an unknown mode, a negative payment, or a payment in "Unpaid" or "From Advance".
std::optional<PaymentSplitResult> expectedSplit(const std::string &mop, std::int64_t chargePaise, std::int64_t paidPaise,
                                                const ClientBalance &before);

struct LedgerEntry {
    std::string branchCode;
    std::optional<std::int64_t> clientId;
    std::string kind;  // bill_delivery, booking_delivery, dues, advance
    std::optional<std::int64_t> billId;
    std::string bookingNo;
    std::int64_t chargePaise = 0, paidPaise = 0;
    std::string mop;
    ClientBalance before, after;
    std::string requestId, userId, date, time;
};
// The day ("yyyy-MM-dd") of the client's latest ledger entry that moved `column`
// (pending_delta_paise or advance_delta_paise) up, else the day the client was made.
std::string lastRaised(Db &db, std::int64_t clientId, std::string_view createdAt, const char *column);

// One row of client_ledger, inside the caller's transaction.
void recordLedgerEntry(Db &db, const LedgerEntry &entry);

// The date ("yyyy-MM-dd") and time ("HH:mm:ss") sent, or now where they are not such texts.
std::pair<std::string, std::string> entryMoment(std::string_view date, std::string_view time);

}  // namespace standin
