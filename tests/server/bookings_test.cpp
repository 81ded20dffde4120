// A booking's story on the stand-in: a booking with a bill is delivered with its bill, one without
// a bill is delivered with its items, and neither can be handed over a second time; every booking
// of the demo seed agrees with its bill and its items.
#include <gtest/gtest.h>

#include <map>

#include "server_fixture.h"

namespace {

const std::string kDetail = "/applications/varorivova/booking/shop_fetch_booking_detail.php";
const std::string kStatus = "/applications/varorivova/booking/shop_update_booking_status.php";
const std::string kItemQty = "/applications/varorivova/booking/shop_update_delivered_qty.php";
const std::string kNoBillDeliver = "/applications/varorivova/booking/mark_delivered.php";
const std::string kBillDeliver = "/applications/varorivova/payments/bill_delivered_vadoz.php";
const std::string kBillVoid = "/applications/varorivova/search/update_all_bill_status_void.php";

class ServerBookingStory : public FileDbServerTest {
protected:
    Answer detail(const std::string &no) { return post(kDetail, {{"booking_no", no}, {"branch_code", "BR01"}}); }
    // Status, delivered moment present or not, and each item as "service qty/delivered".
    std::string story(const std::string &no) {
        const Answer a = detail(no);
        std::string out = a.at("/booking/status") + (a.at("/booking/delivered_at").empty() ? "" : " at") + ":";
        for (size_t i = 0; i < a.size("/items"); ++i) {
            const std::string item = "/items/" + std::to_string(i);
            out += " " + a.at(item + "/service_type") + " " + a.at(item + "/quantity") + "/" + a.at(item + "/deliv_qty");
        }
        return out;
    }
    Answer handOver(const std::string &no, const std::string &service, const std::string &qty) {
        return post(kItemQty, {{"booking_no", no}, {"branch_code", "BR01"}, {"service_type", service}, {"add_qty", qty},
                               {"user_id", "1001"}});
    }
    Answer deliverWithoutBill(const std::string &no, const std::string &qty, const std::string &payable,
                              const std::string &pending, const std::string &mop, const std::string &paid) {
        return post(kNoBillDeliver, {{"booking_no", no}, {"branch_code", "BR01"}, {"user_id", "1002"}, {"deliv_qty", qty},
                                     {"payable_amt", payable}, {"paid_amt", paid}, {"pendingAmt", pending},
                                     {"advanceAmt", "0.00"}, {"mop", mop}});
    }
    std::string changes(const std::string &no) {
        std::string out;
        for (const auto &r : rows("SELECT c.from_status || '>' || c.to_status FROM booking_status_changes c JOIN bookings b "
                                  "USING (booking_id) WHERE b.booking_no = '" + no + "' ORDER BY c.change_id"))
            out += (out.empty() ? "" : ",") + r[0];
        return out;
    }
};

}  // namespace

// BK0006: Arjun's booking, Workdone, with its bill BR01/2022-23/0008 (29.50; Arjun owes 150.00).
TEST_F(ServerBookingStory, ABookingWithABillIsDeliveredWithItsBill) {
    ASSERT_EQ(story("BK0006"), "Workdone: Other 1/0");
    const Answer paid = post(kBillDeliver, {{"request_id", "bk6"}, {"billType", "Other"}, {"branch_code", "BR01"},
                                            {"serial", "0008"}, {"bill_id", ""}, {"bill_no", "BR01/2022-23/0008"},
                                            {"fy_year", "2022-23"}, {"date", "2025-06-01"}, {"time", "10:15:00"},
                                            {"userId", "1001"}, {"paidAmt", "179.50"}, {"pendingAmt", "0.00"},
                                            {"advanceAmt", "0.00"}, {"mop", "Cash"}, {"deliv_qty", "1"}});
    ASSERT_EQ(paid.flag("success"), true) << paid.body;
    EXPECT_EQ(story("BK0006"), "Delivered at: Other 1/1");
    EXPECT_EQ(detail("BK0006").at("/booking/delivered_at"), "2025-06-01 10:15:00");
    EXPECT_EQ(changes("BK0006"), "Workdone>Delivered");
    // Nothing is left to hand over, and a delivered booking's pieces go with its bill anyway.
    EXPECT_EQ(handOver("BK0006", "Other", "1").text("message"), "This booking has a bill. Hand over its pieces with its bill.");
    EXPECT_EQ(story("BK0006"), "Delivered at: Other 1/1");
}

// BK0005: Meera's booking, In Process, with its bill BR01/2022-23/0007. The bill voided from the
// bill search voids the booking; the booking screen's own Void after its bill's is answered as done.
TEST_F(ServerBookingStory, ABookingsBillVoidedElsewhereVoidsTheBooking) {
    const Answer voided = post(kBillVoid, {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0007"}, {"billType", "Dry Clean"},
                                           {"new_status", "Void"}, {"void_reason", "Torn on arrival"}, {"user_id", "1002"}});
    ASSERT_EQ(voided.flag("success"), true) << voided.body;
    EXPECT_EQ(story("BK0005"), "Void: Dry Clean 2/0");
    EXPECT_EQ(detail("BK0005").at("/booking/void_reason"), "Torn on arrival");
    const Answer own = post(kStatus, {{"booking_no", "BK0005"}, {"branch_code", "BR01"}, {"action", "status_changed"},
                                      {"user_id", "1001"}, {"new_status", "Void"}, {"void_reason", "Torn on arrival"}});
    EXPECT_EQ(own.text("status"), "success") << own.body;
    EXPECT_EQ(changes("BK0005"), "In Process>Void");
}

// BK0011: Meera's washing without a bill, 4 pieces, 350.00; BK1013: Arjun's dry cleaning without a bill
// and without a payable, 4 pieces (Arjun owes 150.00).
TEST_F(ServerBookingStory, ABookingWithoutABillIsDeliveredWithItsItemsOnce) {
    ASSERT_EQ(story("BK0011"), "Workdone: Washing 4/0");
    const Answer all = deliverWithoutBill("BK0011", "4", "350.00", "0.00", "Cash", "350.00");
    ASSERT_EQ(all.flag("status"), true) << all.body;
    EXPECT_EQ(story("BK0011"), "Delivered at: Washing 4/4");
    EXPECT_EQ(changes("BK0011"), "Workdone>Delivered");
    const Answer again = handOver("BK0011", "Washing", "2");
    EXPECT_EQ(again.text("status"), "error") << again.body;
    EXPECT_EQ(again.text("message"), "Delivered quantity cannot exceed the item's quantity.");
    EXPECT_EQ(story("BK0011"), "Delivered at: Washing 4/4");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM delivery_events e JOIN bookings b USING (booking_id) WHERE b.booking_no = 'BK0011'")[0][0],
              "0");

    // Two of four now: the other two may follow, once.
    ASSERT_EQ(story("BK1013"), "Workdone: Dry Clean 4/0");
    const Answer part = deliverWithoutBill("BK1013", "2", "250.00", "250.00", "Unpaid", "0.00");
    ASSERT_EQ(part.flag("status"), true) << part.body;
    EXPECT_EQ(story("BK1013"), "Delivered at: Dry Clean 4/2");
    EXPECT_EQ(handOver("BK1013", "Dry Clean", "2").text("status"), "success");
    EXPECT_EQ(handOver("BK1013", "Dry Clean", "1").text("message"), "Delivered quantity cannot exceed the item's quantity.");
    EXPECT_EQ(story("BK1013"), "Delivered at: Dry Clean 4/4");
}

// Every seeded booking tells one story with its bill and its items.
TEST_F(ServerBookingStory, EverySeededBookingAgreesWithItsBillAndItems) {
    const auto bookings = rows(
        "SELECT b.booking_no, b.status, b.delivered_at, COALESCE(b.quantity, -1), b.billing_required, "
        "COALESCE(l.bill_no, '-'), COALESCE(l.work_status, '-'), COALESCE(l.booking_no, '-'), b.bill_no, "
        "(SELECT COUNT(*) FROM booking_items i WHERE i.booking_id = b.booking_id), "
        "(SELECT COALESCE(SUM(quantity), 0) FROM booking_items i WHERE i.booking_id = b.booking_id), "
        "(SELECT COALESCE(SUM(deliv_qty), 0) FROM booking_items i WHERE i.booking_id = b.booking_id) "
        "FROM bookings b LEFT JOIN bills l ON l.bill_id = b.bill_id ORDER BY b.booking_no");
    ASSERT_GT(bookings.size(), 50u);
    // The booking's status for each work status of its bill.
    const std::map<std::string, std::string> follows{
        {"In Process", "In Process"}, {"pending", "In Process"}, {"Workdone", "Workdone"},
        {"Delivered", "Delivered"},   {"Void", "Void"}};
    for (const auto &r : bookings) {
        SCOPED_TRACE(r[0] + " " + r[1]);
        const std::string &status = r[1], &deliveredAt = r[2], &quantity = r[3], &billNo = r[5], &work = r[6];
        const long items = std::stol(r[9]), ordered = std::stol(r[10]), delivered = std::stol(r[11]);
        EXPECT_GE(items, 1);
        if (status == "Delivered") {
            EXPECT_GE(delivered, 1);
            EXPECT_FALSE(deliveredAt.empty());
        } else {
            EXPECT_EQ(delivered, 0);
            EXPECT_EQ(deliveredAt, "");
        }
        if (billNo != "-") {
            ASSERT_TRUE(follows.count(work)) << work;
            EXPECT_EQ(status, follows.at(work)) << "bill " << billNo << " is " << work;
            EXPECT_EQ(r[7], r[0]) << "the bill names another booking";
            EXPECT_EQ(r[8], billNo);
            EXPECT_EQ(r[4], "Yes");
        } else {
            EXPECT_NE(r[4], "Yes") << "billed without a bill";
            if (quantity != "-1") EXPECT_EQ(std::stol(quantity), ordered) << "its pieces and its items' differ";
        }
    }
    // And every bill made from a booking is that booking's.
    for (const auto &r : rows("SELECT l.bill_no, l.booking_no, COALESCE(b.booking_no, '-') FROM bills l "
                              "LEFT JOIN bookings b ON b.bill_id = l.bill_id WHERE l.booking_no <> ''"))
        EXPECT_EQ(r[1], r[2]) << r[0];
}
