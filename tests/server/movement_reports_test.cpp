// The delivered, pending-deliveries, bookings and employee-history reports on the demo seed, and
// what the delivery and status screens' endpoints write into them.
#include <ctime>

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

// The first four paths are reports, read through `report`. The tests write through `kBillQty` and
// `kWorkdone` and then read the reports again to see the new rows.
const std::string kDelivered = "/applications/revudavedaraz/reports/delivered_clothes_report.php";
const std::string kPending = "/applications/revudavedaraz/reports/pending_clothes_deliveries_report.php";
const std::string kBookings = "/applications/varorivova/reports/bookings_report.php";
const std::string kHistory = "/applications/varorivova/reports/employee_history_report.php";
const std::string kBillQty = "/applications/varorivova/payments/update_bill_deliv_qty_pending.php";
const std::string kBookingQty = "/applications/varorivova/booking/shop_update_delivered_qty.php";
const std::string kWorkdone = "/applications/varorivova/search/update_all_bill_status.php";

class MovementReports : public ServerTest {
protected:
    // The dates have no defaults because each test depends on its period. Further filters follow
    // the common fields, and a test may leave them out to see what the report does without them.
    Answer report(const std::string &path, const std::string &from, const std::string &to, const Fields &more = {}) {
        Fields f{{"branch_code", "BR01"}, {"fromDate", from}, {"toDate", to}};
        f.insert(f.end(), more.begin(), more.end());
        return post(path, f);
    }
    // The values of `key` over the rows under `list`, joined by ",".
    static std::string column(const Answer &a, const std::string &list, const std::string &key) {
        // An empty value keeps its place between the commas, so a row without a booking number
        // still shows. `list` is given without its slash here, unlike the paths handed to `size`
        // and `at`.
        std::string out;
        for (size_t i = 0; i < a.size("/" + list); ++i)
            out += (i ? "," : "") + a.at("/" + list + "/" + std::to_string(i) + "/" + key);
        return out;
    }
    // The quantity and status endpoints are sent no date, so the server stamps those rows itself.
    // This local date has to be the same day for the tests to find them.
    static std::string today() {
        const std::time_t t = std::time(nullptr);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&t));
        return buf;
    }
};

TEST_F(MovementReports, DeliveredBillsWithTheirPaymentsAndFilters) {
    const Answer all = report(kDelivered, "2023-01-01", "2023-01-31", {{"serviceType", "All"}, {"debug", "1"}});
    ASSERT_EQ(all.text("status"), "success") << all.body;
    EXPECT_EQ(column(all, "bills", "bill_no"), "BR01/2022-23/0003,BR01/2022-23/0004");
    // The pending quantity is the total less what was handed over: 6 pieces with 3 given leave 3.
    // The hand-over test below starts from these numbers.
    EXPECT_EQ(all.at("/bills/0/delivered_datetime") + "|" + all.at("/bills/0/service_type") + "|" +
                  all.at("/bills/0/tot_qty") + "|" + all.at("/bills/0/deliv_qty") + "|" + all.at("/bills/0/pending_qty") +
                  "|" + all.at("/bills/0/bill_mop") + "|" + all.at("/bills/0/c_name"),
              "2023-01-14 18:20:00|Press|6|3|3|Online|Farah Khan");
    // Paid in full on the day: what was paid is the grand total.
    EXPECT_EQ(all.at("/bills/0/total_paid_amt"), all.at("/bills/0/bill_grand_amt"));
    EXPECT_EQ(all.at("/bills/1/bill_mop"), "Cash");

    // `bills` holds the expected bill numbers joined by commas in reply order, so a case checks
    // which bills come back and not just how many.
    struct Case {
        const char *what;
        Fields fields;
        std::string bills;
    } const cases[] = {
        {"a kind by its own word", {{"serviceType", "Press"}}, "BR01/2022-23/0003"},
        {"a kind written together", {{"serviceType", "Dryclean"}}, ""},
        {"a bill number contained", {{"serviceType", "All"}, {"billNo", "0004"}}, "BR01/2022-23/0004"},
        {"a pattern's own percent sign", {{"serviceType", "All"}, {"billNo", "%"}}, ""},
        {"no booking number", {{"serviceType", "All"}, {"bookingNo", "BK"}}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(column(report(kDelivered, "2023-01-01", "2023-01-31", c.fields), "bills", "bill_no"), c.bills) << c.what;
    // The range goes by the day of delivery with both ends included; one of the two January bills
    // falls on the 15th.
    EXPECT_EQ(report(kDelivered, "2023-01-15", "2023-01-15").size("/bills"), 1u);
    // A service type outside the accepted ones is an error, and so is a date written day first.
    EXPECT_EQ(report(kDelivered, "2023-01-01", "2023-01-31", {{"serviceType", "Ironing"}}).text("status"), "error");
    EXPECT_EQ(report(kDelivered, "01-01-2023", "2023-01-31").text("message"), "Invalid date range.");
}

TEST_F(MovementReports, PendingDeliveriesAreTheHandOversTheDeliveryScreensWrite) {
    const Answer seeded = report(kPending, "2023-01-01", "2025-12-31", {{"serviceType", "All"}});
    ASSERT_EQ(seeded.text("status"), "success") << seeded.body;
    // A row is one hand-over and not one bill or booking, which is why BK0007 appears twice. Its
    // two rows of 2 pieces make the 4 that the bookings report shows as delivered. The first row
    // belongs to a bill without a booking, hence the leading comma in the next check.
    EXPECT_EQ(column(seeded, "bills", "qty_deliv"), "1,2,2");
    EXPECT_EQ(column(seeded, "bills", "booking_no"), ",BK0007,BK0007");
    EXPECT_EQ(column(seeded, "bills", "employee_name"), "Ravi Kumar,Asha Quenby,Ravi Kumar");
    EXPECT_EQ(seeded.at("/bills/0/bill_no") + "|" + seeded.at("/bills/0/client_name") + "|" + seeded.at("/bills/0/user_id"),
              "BR01/2022-23/0003|Farah Khan|1002");
    EXPECT_NE(seeded.at("/bills/0/c_code"), "");
    // One of the two BK0007 rows is left under Press, so the service type belongs to the hand-over
    // and not to the booking as a whole.
    EXPECT_EQ(column(report(kPending, "2023-01-01", "2025-12-31", {{"serviceType", "Press"}}), "bills", "delivered_at"),
              "2023-01-16 10:05:00,2025-01-19 11:32:00");
    EXPECT_EQ(report(kPending, "2023-01-01", "2025-12-31", {{"bookingNo", "0007"}}).size("/bills"), 2u);

    // Pieces handed over today, of a bill and of a booking, are today's rows, with who gave them.
    ASSERT_EQ(post(kBillQty, {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0003"}, {"billType", "Press"},
                              {"add_qty", "2"}, {"user_id", "1001"}})
                  .flag("success"),
              true);
    // With 5 of 6 given, another 5 would make 10, more than the bill holds. This must come after
    // the accepted call and before today's rows are read.
    const Answer refused = post(kBillQty, {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0003"}, {"billType", "Press"},
                                           {"add_qty", "5"}, {"user_id", "1001"}});
    EXPECT_EQ(refused.flag("success"), false);  // beyond the total: no hand-over recorded
    const Answer now = report(kPending, today(), today());
    // Exactly one row for today shows both that the accepted pieces were recorded and that the
    // refused ones left nothing behind.
    ASSERT_EQ(now.size("/bills"), 1u) << now.body;
    EXPECT_EQ(now.at("/bills/0/qty_deliv") + "|" + now.at("/bills/0/employee_name") + "|" + now.at("/bills/0/service_type"),
              "2|Asha Quenby|Press");
    // The delivered report then counts the bill's pieces as handed over.
    const Answer delivered = report(kDelivered, "2023-01-14", "2023-01-14");
    EXPECT_EQ(delivered.at("/bills/0/deliv_qty") + "|" + delivered.at("/bills/0/pending_qty"), "5|1");
}

TEST_F(MovementReports, BookingsByPickupDateAndEachFilter) {
    const Answer all = report(kBookings, "2025-01-01", "2025-01-10", {{"bookingType", "All"}, {"bookingStatus", "All"}});
    ASSERT_EQ(all.text("status"), "success") << all.body;
    // The ten bookings come in the order of their pickup dates, so BK0007, picked up on the 7th,
    // is at index 6.
    EXPECT_EQ(all.size("/bills"), 10u);
    // BK0007: no bill, 600.00 paid in cash on delivery, six pieces with four handed over.
    EXPECT_EQ(all.at("/bills/6/booking_no") + "|" + all.at("/bills/6/billing_required") + "|" + all.at("/bills/6/tot_qty") +
                  "|" + all.at("/bills/6/deliv_qty") + "|" + all.at("/bills/6/total_amt") + "|" +
                  all.at("/bills/6/paid_status") + "|" + all.at("/bills/6/booking_status") + "|" +
                  all.at("/bills/6/c_name") + "|" + all.at("/bills/6/mobile_no") + "|" + all.at("/bills/6/pickup_date"),
              "BK0007|No|6|4|600.00|Paid|Delivered|Farah Khan|9988776655|2025-01-07");
    // `bookingStatus` chooses between bookings with and without a bill, while `workStatus` looks
    // at the stage of the work. They are separate filters, so BK0005 turns up under both.
    struct Case {
        const char *what;
        Fields fields;
        std::string bookings;
    } const cases[] = {
        {"booking type", {{"bookingType", "Press"}, {"bookingStatus", "All"}}, "BK0003,BK0008"},
        {"with bills", {{"bookingType", "All"}, {"bookingStatus", "Bills"}}, "BK0005,BK0006"},
        {"booking status", {{"bookingType", "All"}, {"bookingStatus", "All"}, {"workStatus", "In Process"}}, "BK0004,BK0005"},
        {"client contained", {{"bookingType", "All"}, {"bookingStatus", "All"}, {"clientName", "Rahul"}},
         "BK0004,BK0008,BK0010"},
        {"mobile contained", {{"bookingType", "All"}, {"bookingStatus", "All"}, {"mobileNo", "99887"}}, "BK0003,BK0007"},
        {"amount bounds", {{"bookingType", "All"}, {"bookingStatus", "No Bills"}, {"minAmt", "450"}, {"maxAmt", "500"}},
         "BK0004"},
        {"paid", {{"bookingType", "All"}, {"bookingStatus", "All"}, {"paidStatus", "Paid"}}, "BK0007"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(column(report(kBookings, "2025-01-01", "2025-01-10", c.fields), "bills", "booking_no"), c.bookings) << c.what;
    // An unknown stage is refused, and so is an amount that is not a number through and through,
    // although this one starts with a digit.
    EXPECT_EQ(report(kBookings, "2025-01-01", "2025-01-10", {{"workStatus", "Lost"}}).text("status"), "error");
    EXPECT_EQ(report(kBookings, "2025-01-01", "2025-01-10", {{"minAmt", "1' OR 1=1"}}).text("message"),
              "Amounts must be numbers.");
}

TEST_F(MovementReports, HistoryReadsTheStatusLogsTheStatusScreensWrite) {
    const Answer bills = report(kHistory, "2023-01-01", "2023-01-31", {{"scope", "Bill"}});
    ASSERT_EQ(bills.text("status"), "success") << bills.body;
    // Three bills changed status in January 2023. The void one comes last, and its row gives the
    // status before and after, who changed it and why.
    EXPECT_EQ(column(bills, "history", "reference_no"), "BR01/2022-23/0002,BR01/2022-23/0003,BR01/2022-23/0005");
    EXPECT_EQ(bills.at("/history/2/event_type") + "|" + bills.at("/history/2/bill_type") + "|" +
                  bills.at("/history/2/old_status") + "|" + bills.at("/history/2/new_status") + "|" +
                  bills.at("/history/2/changed_by_name") + "|" + bills.at("/history/2/reason"),
              "bill|Dry Clean|In Process|Void|Asha Quenby|Client cancelled the order");
    EXPECT_EQ(report(kHistory, "2023-01-01", "2023-01-31", {{"scope", "Booking"}}).size("/history"), 0u);
    // No scope is sent here and the booking changes are still listed. Their order is not that of
    // the booking numbers.
    EXPECT_EQ(column(report(kHistory, "2025-01-01", "2025-01-31", {}), "history", "reference_no"), "BK0002,BK0008,BK0007");
    // Three bill changes and three booking changes make the six, so the All scope joins both logs.
    EXPECT_EQ(report(kHistory, "2023-01-01", "2025-12-31", {{"scope", "All"}}).size("/history"), 6u);
    // The employee filter also runs across both logs and keeps the rows that user 1002 changed.
    EXPECT_EQ(column(report(kHistory, "2023-01-01", "2025-12-31", {{"scope", "All"}, {"employee_user_id", "1002"}}),
                     "history", "new_status"),
              "Workdone,Rejected,Delivered");
    EXPECT_EQ(report(kHistory, "2023-01-01", "2025-12-31", {{"scope", "All"}, {"reference", "0007"}}).size("/history"), 1u);
    EXPECT_EQ(report(kHistory, "2023-01-01", "2025-12-31", {{"scope", "Everything"}}).text("status"), "error");

    // A status change made today through the bill screen's endpoint is today's history.
    ASSERT_EQ(post(kWorkdone, {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0001"}, {"billType", "Dry Clean"},
                               {"new_status", "Workdone"}, {"user_id", "1002"}})
                  .flag("success"),
              true);
    const Answer now = report(kHistory, today(), today(), {{"scope", "Bill"}});
    // The seed has no bill change dated today, so the single row is the one just written.
    ASSERT_EQ(now.size("/history"), 1u) << now.body;
    EXPECT_EQ(now.at("/history/0/reference_no") + "|" + now.at("/history/0/new_status") + "|" +
                  now.at("/history/0/changed_by_user_id"),
              "BR01/2022-23/0001|Workdone|1002");
}

}  // namespace
