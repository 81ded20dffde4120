#include "support/support_ticket.h"

#include "shell/json_text.h"

namespace app {

namespace {

QString textOr(const RawJson& json, QStringView key, const QString& fallback) {
    const RawJson v = json.value(key);
    return v.isNone() ? fallback : v.text();
}

// The value's text form read as a whole number; 0 when it is none.
qint64 wholeOr0(const RawJson& json, QStringView key) {
    bool ok = false;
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
    if (status == kClosed) return QColor(0x2E7D32);
    if (status == kInProgress) return QColor(0xEF6C00);
    return QColor(0x607D8B);
}

QColor priorityColor(const QString& priority) {
    if (priority == QLatin1String("High")) return QColor(0xC62828);
    if (priority == QLatin1String("Low")) return QColor(0x607D8B);
    return QColor(0xEF6C00);
}

QString sentName(const QString& displayName) {
    static const QStringList labels = {QStringLiteral("Loading..."), QStringLiteral("Unknown"), QStringLiteral("Offline")};
    if (displayName.trimmed().isEmpty() || labels.contains(displayName)) return QStringLiteral("Unknown");
    return displayName;
}

}  // namespace tickets

}  // namespace app
