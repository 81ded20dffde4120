/*
 * Turns the server's JSON into ticket and note structs and picks colours and the sender name for
 * them. Both fromJson functions read through the same two helpers, so a missing or odd value ends
 * as a default and never as an error.
 */
#include "support/support_ticket.h"

#include "shell/json_text.h"
#include "shell/theme.h"

namespace app {

namespace {

QString textOr(const RawJson& json, QStringView key, const QString& fallback) {
    const RawJson v = json.value(key);
    return v.isNone() ? fallback : v.text();
}

// The value's text form read as a whole number; 0 when it is none.
qint64 wholeOr0(const RawJson& json, QStringView key) {
    bool ok = false;
    // "42" gives 42; "12a", an empty text or a number beyond 64 bits fails and gives 0.
    const qint64 n = json.value(key).text().toLongLong(&ok);
    return ok ? n : 0;
}

}  // namespace

SupportTicket SupportTicket::fromJson(const RawJson& json) {
    SupportTicket t;
    t.ticketId = wholeOr0(json, u"ticket_id");
    t.ticketNo = textOr(json, u"ticket_no", QString());
    t.subject = textOr(json, u"subject", QString());
    t.message = textOr(json, u"message", QString());
    // `t` is fresh, so its own status and priority, "New" and "Medium", serve as the fallbacks.
    t.status = textOr(json, u"status", t.status);
    t.priority = textOr(json, u"priority", t.priority);
    t.createdAt = textOr(json, u"created_at", QString());
    return t;
}

SupportTicketNote SupportTicketNote::fromJson(const RawJson& json) {
    SupportTicketNote n;
    n.note = textOr(json, u"note", QString());
    n.isInternal = int(wholeOr0(json, u"is_internal"));
    n.createdBy = textOr(json, u"created_by", QString());
    n.createdAt = textOr(json, u"created_at", QString());
    return n;
}

namespace tickets {

QColor statusColor(const QString& status) {
    // The match is exact: "closed" in lower case gets the slate of an unknown status.
    if (status == kClosed) return theme::kGreenDark;
    if (status == kInProgress) return theme::kWarning;
    return theme::kSlate;
}

QColor priorityColor(const QString& priority) {
    if (priority == QLatin1String("High")) return theme::kDanger;
    if (priority == QLatin1String("Low")) return theme::kSlate;
    return theme::kWarning;
}

QString sentName(const QString& displayName) {
    static const QStringList labels = {QStringLiteral("Loading..."), QStringLiteral("Unknown"), QStringLiteral("Offline")};
    // Trimming serves only the blank test; a real name goes out with its spaces.
    if (displayName.trimmed().isEmpty() || labels.contains(displayName)) return QStringLiteral("Unknown");
    return displayName;
}

}  // namespace tickets

}  // namespace app
