// Notifications: a receiver's unread list, marking one read, and the push-token update.
#include <cstdint>
#include <utility>
#include <vector>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

// The three handlers below serve a receiver's notifications and push tokens, and each is bound to
// one of these paths at the end. The two notification handlers first pass the request through
// receiverOf, which either yields a checked receiver or leaves the refusal text. Listing shares
// one writer lambda between two modes: a plain read is streamed, while reading and marking builds
// the whole answer inside a transaction. A notification counts as unread as long as its read_at is
// NULL, so marking means filling that column.
constexpr const char *kUpdateTokenPath = "/applications/bookingapi/notification/update_fcm_token.php";
constexpr const char *kUnreadPath = "/applications/bookingapi/notification/fetch_unread_notifications.php";
constexpr const char *kMarkReadPath = "/applications/bookingapi/notification/mark_notification_read.php";

// Both parts are trimmed and non-empty once receiverOf has returned one, so the queries can use
// them as they stand.
struct Receiver {
    std::string type, id;
};

// The receiver named by the request; a shop receiver must be a known shop.
std::optional<Receiver> receiverOf(Context &c, std::string &problem) {
    Receiver r{trimmed(c.form.require("receiver_type")), trimmed(c.form.require("receiver_id"))};
    if (r.type.empty() || r.id.empty()) {
        problem = "Receiver details are required.";
        return std::nullopt;
    }
    if (r.type == "shop" && !shopExists(c.db, r.id)) {
        problem = "Unknown shop.";
        return std::nullopt;
    }
    return r;
}

// Newest first. With mark_read "1" the listed notifications are marked read as well.
Reply unreadNotifications(Context &c) {
    std::string problem;
    const auto receiver = receiverOf(c, problem);
    if (!receiver)
        return refusal(problem);
    // Only "1" asks for marking; a missing field falls back to "0", and a text such as "true" also
    // leaves the rows unread.
    const bool markRead = trimmed(c.form.value("mark_read", "0")) == "1";

    // A shop may have 100,000 unread: counted first (the count leads the answer), then written
    // row by row as read. Only read, they are written out as read, without the server's lock.
    const auto write = [receiver = *receiver, markRead](Db &db, AnswerWriter *out) {
        std::int64_t count = 0;
        {
            auto n = db.query(
                "SELECT count(*) FROM notifications WHERE receiver_type = ? AND receiver_id = ? AND read_at IS NULL",
                receiver.type, receiver.id);
            if (n.next())
                count = n.integer(0);
        }
        const std::string head = R"({"status":"success","count":)" + std::to_string(count) + R"(,"notifications":[)";
        // With `out` the rows go to that writer; without it they are gathered, and the finished
        // text comes back from the lambda as the reply body.
        JsonRows rows = out ? JsonRows(head, *out) : JsonRows(head);
        // The ids are collected while the rows are written, so exactly the notifications put in
        // the answer get marked.
        std::vector<std::int64_t> ids;
        if (markRead)
            ids.reserve(static_cast<size_t>(count));
        {
            auto q = db.query(
                "SELECT notif_id, receiver_type, receiver_id, title, body, noti_type, booking_no, created_at "
                "FROM notifications WHERE receiver_type = ? AND receiver_id = ? AND read_at IS NULL "
                "ORDER BY created_at DESC, notif_id DESC",
                receiver.type, receiver.id);
            bool first = true;
            while (rows.open() && q.next()) {
                if (markRead)
                    ids.push_back(q.integer(0));
                rows.beginRow();
                rows.field("notif_id", q.integer(0));
                rows.field("receiver_type", q.view(1));
                rows.field("receiver_id", q.view(2));
                rows.field("title", q.view(3));
                rows.field("body", q.view(4));
                rows.field("noti_type", q.view(5));
                rows.field("booking_no", q.view(6));
                rows.field("created_at", q.view(7));
                rows.endRow();
                // std::exchange gives true for the first row alone, so the expected count is
                // passed on once, after one complete row, and not at all for an empty list.
                if (std::exchange(first, false))
                    rows.expectRows(static_cast<size_t>(count));
            }
        }
        // The updates wait until the reading query has gone out of scope, so they do not change
        // rows that the SELECT is still walking through. One `now` gives the whole batch the same
        // read_at.
        if (markRead) {
            const std::string now = nowText();
            for (const std::int64_t id : ids)
                db.run("UPDATE notifications SET read_at = ? WHERE notif_id = ?", now, id);
        }
        return std::move(rows).finish("]}");
    };
    if (!markRead)
        return streamed([write](Db &db, AnswerWriter &out) { write(db, &out); });
    // Read and marked in one transaction, under the lock: written whole.
    Db::Transaction tx(c.db);
    Reply reply;
    reply.body = write(c.db, nullptr);
    // Committed only once the body is complete, so the marks are not made final before their
    // answer exists.
    tx.commit();
    return reply;
}

// "success" when this call marked it, "already_read" when it was read before.
Reply markNotificationRead(Context &c) {
    std::string problem;
    const auto receiver = receiverOf(c, problem);
    if (!receiver)
        return refusal(problem);
    const std::string idText = trimmed(c.form.require("notif_id"));
    // Eighteen digits are at most 999,999,999,999,999,999, which fits in 64 bits, so stoll below
    // can neither overflow nor meet a sign or a letter.
    if (idText.empty() || idText.size() > 18 || idText.find_first_not_of("0123456789") != std::string::npos)
        return refusal("Invalid notification id.");
    const std::int64_t id = std::stoll(idText);

    // Three states: empty for no such row, false for unread, true for read before.
    std::optional<bool> wasRead;
    {
        // The receiver is part of the condition, so another receiver's notification is answered as
        // not found.
        auto q = c.db.query(
            "SELECT read_at IS NOT NULL FROM notifications WHERE notif_id = ? AND receiver_type = ? AND "
            "receiver_id = ?",
            id, receiver->type, receiver->id);
        if (q.next())
            wasRead = q.integer(0) != 0;
    }
    if (!wasRead)
        return refusal("Notification not found.");
    if (*wasRead)
        return jsonReply({{"status", "already_read"}, {"message", "Notification already read."}});
    c.db.run("UPDATE notifications SET read_at = ? WHERE notif_id = ?", nowText(), id);
    return success({{"message", "Notification marked as read."}});
}

Reply updatePushToken(Context &c) {
    const std::string userType = trimmed(c.form.require("fcm_user_type"));
    const std::string userId = trimmed(c.form.require("fcm_user_id"));
    const std::string token = trimmed(c.form.require("fcm_token"));
    if (userType.empty() || userId.empty() || token.empty())
        return refusal("Push token details are required.");
    if (userType == "shop") {
        auto q = c.db.query("SELECT 1 FROM shops WHERE branch_code = ?", userId);
        if (!q.next())
            return refusal("Unknown shop.");
    }
    // The conflict key is user type, user id and token together: the same token sent again
    // refreshes its row, while a second token for the same user gets a row of its own.
    c.db.run(
        "INSERT INTO push_tokens (fcm_user_type, fcm_user_id, fcm_token, platform, app_id, package_name, device_id, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (fcm_user_type, fcm_user_id, fcm_token) DO UPDATE SET platform = excluded.platform, "
        "app_id = excluded.app_id, package_name = excluded.package_name, device_id = excluded.device_id, "
        "updated_at = excluded.updated_at",
        userType, userId, token, c.form.value("platform"), c.form.value("app_id"), c.form.value("package_name"),
        c.form.value("device_id"), nowText());
    return jsonReply({{"status", "success"}, {"message", "Token updated."}});
}

}  // namespace

void addNotificationRoutes(Router &router) {
    router.post(kUpdateTokenPath, updatePushToken);
    router.post(kUnreadPath, unreadNotifications);
    router.post(kMarkReadPath, markNotificationRead);
}

}  // namespace standin
