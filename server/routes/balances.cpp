// A client's dues paid and advance taken, looked up by WhatsApp number; each payment is one row of
// the client ledger (payments.h) and moves the balance every look-up then shows.
#include "db.h"
#include "form.h"
#include "routes/payments.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kPendingLookupPath = "/applications/veltraneappapi/payments/view_client_pend_amt.php";
constexpr const char *kPayPendingPath = "/applications/veltraneappapi/payments/pay_pending_vadoz.php";
constexpr const char *kAdvanceLookupPath = "/applications/varorivova/payments/view_client_adv_amt.php";
constexpr const char *kSaveAdvancePath = "/applications/varorivova/payments/save_advance_vadoz.php";

Reply balanceRefusal(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

// The date and time of a client's "yyyy-MM-dd HH:mm:ss.ffffff" texts.
std::pair<std::string, std::string> momentOf(const Context &c) {
    const std::string date = trimmed(c.form.require("date")), time = trimmed(c.form.require("time"));
    // A time text of 19 characters or more is taken as a full date and time: "2024-05-01
    // 14:30:05.123456" yields "14:30:05" from offset 11. A shorter text is passed on as it came.
    return entryMoment(date.substr(0, 10), time.size() >= 19 ? time.substr(11, 8) : time);
}

// The match is exact and the caller does not trim the field, so "cash" or "Cash " is refused.
bool isDirectMode(const std::string &mop) { return mop == "Cash" || mop == "Online" || mop == "Card" || mop == "Cheque"; }

struct ClientRow {
    std::int64_t id = 0;
    std::string name, createdAt;
};

// The shop is part of the key: a number known only to another shop finds nothing here.
std::optional<ClientRow> clientByMobile(Db &db, const std::string &branch, const std::string &mobile) {
    auto q = db.query("SELECT client_id, c_name, created_at FROM clients WHERE branch_code = ? AND mobile = ?", branch, mobile);
    if (!q.next())
        return std::nullopt;
    return ClientRow{q.integer(0), q.text(1), q.text(2)};
}

std::optional<ClientRow> clientByCode(Db &db, const std::string &branch, const std::string &code) {
    // Digits only and at most 18 of them, so std::stoll can neither throw on malformed text nor
    // run out of range; the largest 64-bit value has 19 digits.
    if (code.empty() || code.size() > 18 || code.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    auto q = db.query("SELECT client_id, c_name, created_at FROM clients WHERE branch_code = ? AND client_id = ?", branch,
                      std::stoll(code));
    if (!q.next())
        return std::nullopt;
    return ClientRow{q.integer(0), q.text(1), q.text(2)};
}

// Hands the client's id and creation time to the function of the same name at the end of the
// namespace, which falls back on the creation date.
std::string lastRaised(Db &db, const ClientRow &c, const char *column) {
    return standin::lastRaised(db, c.id, c.createdAt, column);
}

// A client without dues is answered as a refusal, unlike advanceLookup, which reports an advance
// of zero as a success.
Reply pendingLookup(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const auto client = clientByMobile(c.db, branch, trimmed(c.form.require("whatsAppNo")));
    if (!client)
        return balanceRefusal("Client not found");
    const ClientBalance b = clientBalance(c.db, client->id);
    if (b.pendingPaise <= 0)
        return balanceRefusal("No pending amount found.");
    return jsonReply({{"success", true},
                      {"data",
                       {{"c_code", std::to_string(client->id)},
                        {"pendDate", lastRaised(c.db, *client, "pending_delta_paise")},
                        {"client_name", client->name},
                        {"pendamt", formatPaise(b.pendingPaise)}}}});
}

// What every payment to a client's balance starts with: the shop's user, a direct mode of
// payment and the client by its code, checked in that order.
struct BalancePayment {
    std::string userId, branch, mop;
    ClientRow client;
};

// Returns the refusal to send, or nothing once p is completely filled. After a refusal p may be
// half filled, so callers must return at once and not use it.
std::optional<Reply> readBalancePayment(Context &c, BalancePayment &p) {
    p.userId = trimmed(c.form.require("userId"));
    p.branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, p.userId, p.branch))
        return balanceRefusal("User not found for this shop.");
    p.mop = c.form.require("mop");
    if (!isDirectMode(p.mop))
        return balanceRefusal("Invalid mode of payment.");
    // The code is looked up within the branch the user was just checked against, so a client of
    // another shop counts as not found.
    const auto client = clientByCode(c.db, p.branch, trimmed(c.form.require("clientCode")));
    if (!client)
        return balanceRefusal("Client not found");
    p.client = *client;
    return std::nullopt;
}

// Dues paid: the amount paid in a direct mode, at most the dues; `pendingAmt` must be the dues left.
Reply payPending(Context &c) {
    // Opened before the balance is read, so that the checks and the ledger entry built on that
    // balance share one transaction. Every refusal below returns before the commit.
    Db::Transaction tx(c.db);
    BalancePayment p;
    if (auto refused = readBalancePayment(c, p))
        return *refused;
    const auto paid = parseMoneyPaise(c.form.require("paidAmt"));
    const auto left = parseMoneyPaise(c.form.require("pendingAmt"));
    const ClientBalance before = clientBalance(c.db, p.client.id);
    // An unreadable, zero or negative amount is refused, and the upper bound keeps the dues from
    // falling below zero.
    if (!paid || *paid <= 0 || *paid > before.pendingPaise)
        return balanceRefusal("Enter a valid paid amount.");
    // With dues of 500.00 and 200.00 paid the caller must send 300.00. If the dues have changed
    // since its look-up, the figures disagree and nothing is recorded.
    if (!left || *left != before.pendingPaise - *paid)
        return balanceRefusal("The amounts do not match the client's dues. Please look the client up again.");
    const auto [date, time] = momentOf(c);
    // The entry carries the balance before and after: the dues drop by the amount paid and the
    // advance stays as it was.
    recordLedgerEntry(c.db, {p.branch, p.client.id, "dues", std::nullopt, "", 0, *paid, p.mop, before,
                             {before.pendingPaise - *paid, before.advancePaise}, "", p.userId, date, time});
    tx.commit();
    return jsonReply({{"success", true}, {"message", "Pending amount paid."}});
}

// Only an unknown number is refused here. The date answered is that of the newest ledger row that
// raised the advance, or the client's creation date when there is none.
Reply advanceLookup(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const auto client = clientByMobile(c.db, branch, trimmed(c.form.require("whatsAppNo")));
    if (!client)
        return balanceRefusal("No Advance amount found for this number.");
    const ClientBalance b = clientBalance(c.db, client->id);
    return jsonReply({{"success", true},
                      {"data",
                       {{"c_code", std::to_string(client->id)},
                        {"date", lastRaised(c.db, *client, "advance_delta_paise")},
                        {"client_name", client->name},
                        {"adv_amt", formatPaise(b.advancePaise)}}}});
}

// The advance arrives as the client's new total; the money taken now is what it adds to the
// stored advance, which must be more than nothing. A total computed from a stale look-up
// cannot lower the advance.
Reply saveAdvance(Context &c) {
    Db::Transaction tx(c.db);
    BalancePayment p;
    if (auto refused = readBalancePayment(c, p))
        return *refused;
    const auto total = parseMoneyPaise(c.form.require("advanceAmt"));
    const ClientBalance before = clientBalance(c.db, p.client.id);
    // Sending the same total twice is refused the second time, because it no longer exceeds the
    // stored advance.
    if (!total || *total <= before.advancePaise)
        return balanceRefusal("The advance must be more than the client's advance now. Please look the client up again.");
    // With 1000.00 stored and a new total of 1500.00, the ledger records 500.00 taken. The check
    // above guarantees a positive figure.
    const std::int64_t taken = *total - before.advancePaise;
    const auto [date, time] = momentOf(c);
    // Mirrors payPending: here the dues are carried over unchanged and the advance becomes the
    // total sent.
    recordLedgerEntry(c.db, {p.branch, p.client.id, "advance", std::nullopt, "", 0, taken, p.mop, before,
                             {before.pendingPaise, *total}, "", p.userId, date, time});
    tx.commit();
    return jsonReply({{"success", true}, {"message", "Advance saved."}});
}

}  // namespace

void addBalanceRoutes(Router &router) {
    router.post(kPendingLookupPath, pendingLookup);
    router.post(kPayPendingPath, payPending);
    router.post(kAdvanceLookupPath, advanceLookup);
    router.post(kSaveAdvancePath, saveAdvance);
}

// The date of the client's latest ledger row in which the given column is positive, the entry id
// settling ties within a day. Without such a row it is the first ten characters of the creation
// time, its date part.
std::string lastRaised(Db &db, std::int64_t clientId, std::string_view createdAt, const char *column) {
    // A column name cannot be bound as a parameter, so it is joined into the SQL. Pass a fixed
    // column name, as the callers above do, and never text from a request.
    const std::string sql = std::string("SELECT entry_date FROM client_ledger WHERE client_id = ? AND ") + column +
                            " > 0 ORDER BY entry_date DESC, entry_id DESC LIMIT 1";
    auto q = db.query(sql.c_str(), clientId);
    return q.next() ? q.text(0) : std::string(createdAt.substr(0, 10));
}

}  // namespace standin
