// Support and help: suggestions, support tickets with their notes, and the packaged user manual
// on the web host. A ticket answers only to its own source (type and id) and to that user's branch;
// internal notes never reach a shop; a shop note's author and a closer are recorded by the
// user's own name, whatever name the request gives.
#include <string>
#include <string_view>

#include "db.h"
#include "form.h"
#include "manual_pdf.h"
#include "routes.h"

namespace standin {
namespace {

// Stores suggestions and lets a shop user list, open, read, answer and close support tickets; it
// also serves the manual as a PDF. Listing and creating check the source with validSource, while
// detail, note and close get their ticket id from ownTicket, which yields one only for a ticket of
// the named user. Once a ticket is closed, addNote and closeTicket refuse it. supportAnswer plays
// the other side of the conversation for tests and does not check ownership. Changes that take
// more than one statement run in a transaction.
constexpr const char *kSuggestionPath = "/applications/revudavedaraz/settings/save_user_suggestion.php";
constexpr const char *kListPath = "/applications/varorivova/support/list_tickets.php";
constexpr const char *kCreatePath = "/applications/varorivova/support/create_ticket.php";
constexpr const char *kDetailPath = "/applications/varorivova/support/get_ticket_detail.php";
constexpr const char *kNotePath = "/applications/varorivova/support/add_ticket_note.php";
constexpr const char *kClosePath = "/applications/varorivova/support/close_ticket.php";
constexpr const char *kManualPath = "/web_assets/manuals/quenbys_user_manual_lumo.pdf";

constexpr size_t kMaxSubject = 150;     // suggestion subject, in characters
constexpr size_t kMaxSuggestion = 500;  // suggestion text, in characters
constexpr size_t kMaxTicketText = 5000; // a ticket's subject, message or note, in characters

// Characters of UTF-8 text (bytes that do not continue a sequence).
size_t characters(std::string_view utf8) {
    // Continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and they are
    // skipped. A two-byte letter such as "é" counts once, and the limits do not depend on the
    // script used.
    size_t n = 0;
    for (unsigned char ch : utf8)
        if ((ch & 0xC0) != 0x80)
            ++n;
    return n;
}

// Gives empty text when there is no such user.
std::string userName(Db &db, const std::string &userId) {
    auto q = db.query("SELECT user_name FROM users WHERE user_id = ?", userId);
    return q.next() ? q.text(0) : std::string();
}

// The match is exact, including case: "high" and an empty text are both refused.
bool isPriority(std::string_view p) { return p == "Low" || p == "Medium" || p == "High"; }

Reply saveSuggestion(Context &c) {
    const std::string userId = trimmed(c.form.require("user_id"));
    const std::string subject = trimmed(c.form.value("subject"));
    const std::string priority = trimmed(c.form.value("priority"));
    const std::string text = trimmed(c.form.value("suges"));
    // Used purely as an existence test; the branch it finds is not needed here.
    if (!branchOfUser(c.db, userId))
        return refusal("User not found.");
    if (subject.empty() || text.empty())
        return refusal("Subject and suggestion are required.");
    if (characters(subject) > kMaxSubject)
        return refusal("Subject too long.");
    if (characters(text) > kMaxSuggestion)
        return refusal("Suggestion too long.");
    if (!isPriority(priority))
        return refusal("Unknown priority.");
    c.db.run("INSERT INTO suggestions (user_id, user_name, subject, priority, suggestion, created_at) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             userId, c.form.value("user_name"), subject, priority, text, nowText());
    return success({{"message", "Thank you! Your suggestion has been sent."}});
}

// The ticket's fields as the shop reads them.
constexpr const char *kTicketColumns =
    "ticket_id, ticket_no, subject, message, status, priority, created_at, updated_at, closed_at";

// Reads columns by position, so the indexes must be kept in step with the order of kTicketColumns.
// The query must already stand on a row. closed_at is sent as a JSON null while the column is
// NULL, not as empty text.
JsonValue ticketOf(const Query &q) {
    return JsonValue{{"ticket_id", q.integer(0)}, {"ticket_no", q.text(1)},  {"subject", q.text(2)},
                     {"message", q.text(3)},      {"status", q.text(4)},     {"priority", q.text(5)},
                     {"created_at", q.text(6)},   {"updated_at", q.text(7)},
                     {"closed_at", q.isNull(8) ? JsonValue() : JsonValue(q.text(8))}};
}

// A shop user as a ticket source: type "shop" and a user of the branch.
bool validSource(Context &c, const std::string &type, const std::string &id, const std::string &branch) {
    return type == "shop" && userInBranch(c.db, id, branch);
}

Reply listTickets(Context &c) {
    const std::string type = trimmed(c.form.require("ticket_source_type"));
    const std::string id = trimmed(c.form.require("ticket_source_id"));
    const std::string branch = trimmed(c.form.require("user_branch_code"));
    if (!validSource(c, type, id, branch))
        return refusal("User not found for this shop.");
    // strtol gives 0 for text that is not a number, so a limit of "abc" ends up as 50 and such an
    // offset as 0.
    long limit = std::strtol(c.form.value("limit", "50").c_str(), nullptr, 10);
    long offset = std::strtol(c.form.value("offset", "0").c_str(), nullptr, 10);
    // An out-of-range limit falls back to the default and is not clamped: 500 gives 50 rows, not
    // 200.
    if (limit < 1 || limit > 200)
        limit = 50;
    if (offset < 0)
        offset = 0;
    // Only constant text is joined into the SQL; the request's values are bound. The temporary
    // string lives until the call ends, so c_str() stays valid for it. Descending ticket_id puts
    // the newest ticket first.
    auto q = c.db.query((std::string("SELECT ") + kTicketColumns +
                         " FROM support_tickets WHERE source_type = ? AND source_id = ? AND branch_code = ? "
                         "ORDER BY ticket_id DESC LIMIT ? OFFSET ?")
                            .c_str(),
                        type, id, branch, static_cast<std::int64_t>(limit), static_cast<std::int64_t>(offset));
    JsonValue tickets = JsonValue::array();
    while (q.next())
        tickets.push(ticketOf(q));
    return success({{"tickets", tickets}});
}

Reply createTicket(Context &c) {
    const std::string type = trimmed(c.form.require("ticket_source_type"));
    const std::string id = trimmed(c.form.require("ticket_source_id"));
    const std::string branch = trimmed(c.form.require("user_branch_code"));
    const std::string subject = trimmed(c.form.value("subject"));
    const std::string message = trimmed(c.form.value("message"));
    std::string priority = trimmed(c.form.value("priority", "Medium"));
    if (!validSource(c, type, id, branch))
        return refusal("User not found for this shop.");
    if (subject.empty() || message.empty())
        return refusal("Subject and message are required.");
    if (characters(subject) > kMaxTicketText || characters(message) > kMaxTicketText)
        return refusal("Ticket text too long.");
    if (!isPriority(priority))
        return refusal("Unknown priority.");
    // Taken once, so a new ticket has identical created_at and updated_at.
    const std::string now = nowText();
    // The ticket number is built from the row's id, which exists only after the insert. The
    // transaction keeps other connections from seeing a ticket that has no number yet.
    Db::Transaction tx(c.db);
    c.db.run("INSERT INTO support_tickets (source_type, source_id, source_name, branch_code, subject, message, "
             "status, priority, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'New', ?, ?, ?)",
             type, id, userName(c.db, id), branch, subject, message, priority, now, now);
    // Must be read before any other insert on this connection replaces it.
    const std::int64_t ticketId = c.db.lastInsertId();
    char number[32];
    // Id 42 becomes "TKT-000042". Six digits is a minimum, so larger ids simply grow longer, and
    // 32 bytes hold even the longest 64-bit number with the prefix.
    std::snprintf(number, sizeof number, "TKT-%06lld", static_cast<long long>(ticketId));
    c.db.run("UPDATE support_tickets SET ticket_no = ? WHERE ticket_id = ?", std::string(number), ticketId);
    tx.commit();
    return success({{"message", "Ticket created successfully."}, {"ticket_id", ticketId}, {"ticket_no", number}});
}

// The ticket the request names, when it belongs to the named source and that user's branch.
std::optional<std::int64_t> ownTicket(Context &c) {
    const std::string idText = trimmed(c.form.require("ticket_id"));
    const std::string type = trimmed(c.form.require("ticket_source_type"));
    const std::string source = trimmed(c.form.require("ticket_source_id"));
    // Up to 18 digits fit in 64 bits, so std::stoll cannot throw. Malformed ids give the same
    // empty result as foreign or missing tickets, and callers answer all of them with "Ticket not
    // found."
    if (idText.empty() || idText.size() > 18 || idText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::int64_t ticketId = std::stoll(idText);
    // The join checks the user as they are now: still active, and still in the branch the ticket
    // was opened for. A user who has moved to another branch can no longer reach tickets from the
    // old one.
    auto q = c.db.query("SELECT t.ticket_id FROM support_tickets t JOIN users u ON u.user_id = t.source_id "
                        "WHERE t.ticket_id = ? AND t.source_type = ? AND t.source_id = ? "
                        "AND u.branch_code = t.branch_code AND u.status = 'active'",
                        ticketId, type, source);
    if (!q.next())
        return std::nullopt;
    return ticketId;
}

Reply ticketDetail(Context &c) {
    const auto ticketId = ownTicket(c);
    if (!ticketId)
        return refusal("Ticket not found.");
    auto t = c.db.query((std::string("SELECT ") + kTicketColumns + " FROM support_tickets WHERE ticket_id = ?").c_str(),
                        *ticketId);
    // ownTicket has just matched this row, so the result is not tested; the step is still needed
    // to put the query on the row before ticketOf reads it.
    t.next();
    JsonValue ticket = ticketOf(t);
    // Internal notes are the support team's own: never sent to a shop.
    auto n = c.db.query("SELECT note_id, note, is_internal, created_by, created_at FROM support_ticket_notes "
                        "WHERE ticket_id = ? AND is_internal = 0 ORDER BY note_id",
                        *ticketId);
    // Because of the filter in the query, is_internal is 0 in each note that is sent. Ordering by
    // note_id gives the conversation from oldest to newest.
    JsonValue notes = JsonValue::array();
    while (n.next())
        notes.push(JsonValue{{"note_id", n.integer(0)},
                             {"note", n.text(1)},
                             {"is_internal", n.integer(2)},
                             {"created_by", n.text(3)},
                             {"created_at", n.text(4)}});
    return success({{"ticket", ticket}, {"notes", notes}});
}

// Empty text means that there is no such ticket; supportAnswer relies on this to detect one.
std::string statusOf(Db &db, std::int64_t ticketId) {
    auto q = db.query("SELECT status FROM support_tickets WHERE ticket_id = ?", ticketId);
    return q.next() ? q.text(0) : std::string();
}

Reply addNote(Context &c) {
    const auto ticketId = ownTicket(c);
    if (!ticketId)
        return refusal("Ticket not found.");
    const std::string note = trimmed(c.form.value("note"));
    if (note.empty())
        return refusal("Please type your message.");
    if (characters(note) > kMaxTicketText)
        return refusal("Message too long.");
    // Anything but "0" is refused, so a request that asks for an internal note is not quietly
    // stored as a visible one. A missing field counts as "0".
    if (trimmed(c.form.value("is_internal", "0")) != "0")
        return refusal("A shop cannot add internal notes.");
    if (statusOf(c.db, *ticketId) == "Closed")
        return refusal("This ticket is closed.");
    const std::string now = nowText();
    // The note and the ticket's updated_at are saved together and carry the same time, so the
    // ticket's last change agrees with its newest note.
    Db::Transaction tx(c.db);
    c.db.run("INSERT INTO support_ticket_notes (ticket_id, note, is_internal, created_by, created_at) "
             "VALUES (?, ?, 0, ?, ?)",
             *ticketId, note, userName(c.db, trimmed(c.form.value("ticket_source_id"))), now);
    c.db.run("UPDATE support_tickets SET updated_at = ? WHERE ticket_id = ?", now, *ticketId);
    tx.commit();
    return success({{"message", "Reply sent."}});
}

Reply closeTicket(Context &c) {
    const auto ticketId = ownTicket(c);
    if (!ticketId)
        return refusal("Ticket not found.");
    // Stops a second close from overwriting who closed the ticket and when.
    if (statusOf(c.db, *ticketId) == "Closed")
        return refusal("This ticket is already closed.");
    const std::string now = nowText();
    // Status, closing time and closer change in a single statement, so no explicit transaction is
    // needed. closed_at and updated_at get the same time.
    c.db.run("UPDATE support_tickets SET status = 'Closed', closed_at = ?, closed_by = ?, updated_at = ? "
             "WHERE ticket_id = ?",
             now, userName(c.db, trimmed(c.form.value("ticket_source_id"))), now, *ticketId);
    return success({{"message", "Ticket closed."}});
}

Reply manual(Context &) {
    Reply reply;
    reply.contentType = "application/pdf";
    // The length is passed explicitly because a PDF may contain zero bytes, which would end a
    // plain C string early. sizeof gives the byte count only while kManualPdf is an array and not
    // a pointer.
    reply.body.assign(reinterpret_cast<const char *>(kManualPdf), sizeof kManualPdf);
    return reply;
}

// Test control: the support side answers a ticket. Moves it to `status` (default "In Progress";
// a closed ticket stays closed) and adds a note by `created_by` (default "Support"), internal
// when `is_internal` is "1".
Reply supportAnswer(Context &c) {
    const std::string idText = trimmed(c.form.require("ticket_id"));
    // Unlike the shop handlers, which refuse without naming a status code, this control gives 400
    // for bad input and 404 for an unknown ticket.
    if (idText.empty() || idText.size() > 18 || idText.find_first_not_of("0123456789") != std::string::npos)
        return refusal("Ticket not found.", 400);
    const std::int64_t ticketId = std::stoll(idText);
    const std::string current = statusOf(c.db, ticketId);
    if (current.empty())
        return refusal("Ticket not found.", 404);
    const std::string status = trimmed(c.form.value("status", "In Progress"));
    if (status != "New" && status != "In Progress" && status != "Closed")
        return refusal("Unknown status.", 400);
    const std::string now = nowText();
    Db::Transaction tx(c.db);
    // On a closed ticket the status and updated_at are left alone, yet a note sent along is still
    // added below.
    if (current != "Closed")
        c.db.run("UPDATE support_tickets SET status = ?, updated_at = ? WHERE ticket_id = ?", status, now, ticketId);
    const std::string note = c.form.value("note");
    // Trimming only decides whether there is a note at all; the text is stored as it was sent,
    // with its outer blanks.
    if (!trimmed(note).empty())
        c.db.run("INSERT INTO support_ticket_notes (ticket_id, note, is_internal, created_by, created_at) "
                 "VALUES (?, ?, ?, ?, ?)",
                 ticketId, note, std::int64_t(trimmed(c.form.value("is_internal")) == "1" ? 1 : 0),
                 c.form.value("created_by", "Support"), now);
    // Also reached when no note was sent, or when the ticket was closed and nothing changed; the
    // reply is a success in those cases too.
    tx.commit();
    return success();
}

}  // namespace

// Listing and detail are POST although they only read, because their parameters come as form
// fields; the manual takes no input and is the one GET.
void addSupportRoutes(Router &router) {
    router.post(kSuggestionPath, saveSuggestion);
    router.post(kListPath, listTickets);
    router.post(kCreatePath, createTicket);
    router.post(kDetailPath, ticketDetail);
    router.post(kNotePath, addNote);
    router.post(kClosePath, closeTicket);
    router.get(kManualPath, manual);
}

// Kept out of addSupportRoutes, so a router has this control only when it is asked for separately.
void addSupportTestControls(Router &router) { router.post("/__test/support_answer", supportAnswer); }

}  // namespace standin
