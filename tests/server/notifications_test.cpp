// Unread notifications per shop and marking them read, over loopback.
#include "server_fixture.h"

namespace {

// Checks a shop's list of unread notifications and the marking of one as read. The receiver fields
// built here go into both fixture helpers: one flattens the list into a string, the other marks a
// single id. The tests alternate the two, so an expected string depends on the marks made earlier
// in the same test.
Fields receiver(const char *branch) { return {{"receiver_type", "shop"}, {"receiver_id", branch}}; }

}  // namespace

class ServerNotifications : public ServerTest {
protected:
    // The ids of the shop's unread notifications, newest first.
    std::string unreadIds(const char *branch = "BR01", const char *markRead = "0") {
        Fields fields = receiver(branch);
        fields.emplace_back("mark_read", markRead);
        const Answer a = post(kUnreadPath, fields);
        std::string ids;
        for (size_t i = 0; i < a.size("/notifications"); ++i)
            ids += a.at("/notifications/" + std::to_string(i) + "/notif_id") + " ";
        // The status leads the string, so a refused request gives "error: " and can't pass for an
        // empty list, "success: ". Each id keeps a trailing space.
        return a.text("status") + ": " + ids;
    }

    Answer markRead(const char *id, const char *branch = "BR01") {
        Fields fields = receiver(branch);
        fields.emplace_back("notif_id", id);
        return post(kMarkReadPath, fields);
    }
};

TEST_F(ServerNotifications, MarkReadIsSuccessThenAlreadyRead) {
    ASSERT_EQ(unreadIds(), "success: 3 2 1 ");
    const Answer first = post(kUnreadPath, {{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "0"}});
    EXPECT_EQ(first.at("/notifications/0/noti_type"), "approved");
    EXPECT_EQ(first.at("/notifications/0/booking_no"), "BK0001");
    EXPECT_EQ(first.at("/notifications/0/created_at"), "2025-01-15 12:40:00");

    EXPECT_EQ(markRead("2").text("status"), "success");
    EXPECT_EQ(markRead("2").text("status"), "already_read");
    EXPECT_EQ(unreadIds(), "success: 3 1 ");

    struct Case {
        // Unknown, non-numeric, empty and negative ids, plus BR01's own id 1 asked for through
        // BR99. A refusal is still HTTP 200; only the JSON status tells.
        const char *id, *branch;
    } const refused[] = {{"999", "BR01"}, {"abc", "BR01"}, {"", "BR01"}, {"1", "BR99"}, {"-1", "BR01"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(std::string(c.id) + "@" + c.branch);
        const Answer a = markRead(c.id, c.branch);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.text("status"), "error") << a.body;
    }
    EXPECT_EQ(unreadIds("BR99"), "error: ");
}

TEST_F(ServerNotifications, EachShopSeesAndMarksOnlyItsOwn) {
    const Answer added = post("/__test/notify", {{"receiver_type", "shop"},
                                                 {"receiver_id", "BR02"},
                                                 {"title", "Elsewhere"},
                                                 {"noti_type", "booking"},
                                                 {"created_at", "2025-02-01 08:00:00"}});
    ASSERT_EQ(added.text("status"), "success");
    const std::string otherId = added.at("/notif_id");
    // The new row is later than BR01's newest, so it would come first here if the shop filter
    // failed.
    EXPECT_EQ(unreadIds(), "success: 3 2 1 ");
    // Another shop's notification is unknown to this shop, and stays unread.
    EXPECT_EQ(markRead(otherId.c_str()).text("status"), "error");
    // Id and receiver_id both match here; the receiver type alone must cause the refusal.
    EXPECT_EQ(post(kMarkReadPath, {{"receiver_type", "customer"}, {"receiver_id", "BR02"}, {"notif_id", otherId}})
                  .text("status"),
              "error");

    // mark_read "1" hands the list over once and marks it read.
    EXPECT_EQ(unreadIds("BR01", "1"), "success: 3 2 1 ");
    EXPECT_EQ(unreadIds(), "success: ");
    EXPECT_EQ(markRead("1").text("status"), "already_read");
}
