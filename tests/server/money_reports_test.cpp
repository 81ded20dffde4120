// The money reports over loopback, on the demo shop: the dues of client_balances, the payments
// of the ledger a page at a time (totalCount, hasMore as a JSON boolean, the filters), and the
// GST of delivered bills only, split as the bill reports split it.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

// Three of these paths are reports that are read. The last is the delivery endpoint, which the
// tests use to create a payment before they read the reports again.
const std::string kPending = "/applications/veltraneappapi/reports/pending_amt_report.php";
const std::string kPaid = "/applications/veltraneappapi/reports/bill_paid_report.php";
const std::string kGst = "/applications/varorivova/reports/gst_report.php";
const std::string kDeliver = "/applications/varorivova/payments/bill_delivered_vadoz.php";

class ServerMoneyReports : public ServerTest {
protected:
    // The defaults match every payment of the shop, and `extra` is added after them. A filter such
    // as `billType` is then sent twice, and the filter tests count on the later value taking
    // effect. Page and size are strings so that values which are not numbers can be sent too.
    Answer paid(const Fields& extra, const std::string& page = "1", const std::string& size = "50") {
        Fields f{{"branch_code", "BR01"}, {"fromDate", "2023-01-01"}, {"toDate", "2030-12-31"},
                 {"billType", "All"},     {"billMOP", "All"},         {"page", page},
                 {"pageSize", size}};
        f.insert(f.end(), extra.begin(), extra.end());
        return post(kPaid, f);
    }
    // Dry Clean 0006 of Arjun Mehta (365.80, his dues 150.00) delivered and paid 600.00 by card.
    void payArjunsBill() {
        // The figures must balance: the bill of 365.80 and old dues of 150.00 make 515.80, so
        // 600.00 leaves 84.20, sent as the new advance, and nothing owed. The 2025 date places
        // this payment after the seeded ones of January 2023. A failed check here leaves the
        // helper but not the calling test.
        const Answer a = post(kDeliver, {{"request_id", "r-money"},
                                         {"billType", "Dry Clean"},
                                         {"branch_code", "BR01"},
                                         {"serial", "6"},
                                         {"bill_id", ""},
                                         {"bill_no", ""},
                                         {"fy_year", "2022-23"},
                                         {"date", "2025-06-01"},
                                         {"time", "10:15:00"},
                                         {"userId", "1002"},
                                         {"paidAmt", "600.00"},
                                         {"pendingAmt", "0.00"},
                                         {"advanceAmt", "84.20"},
                                         {"mop", "Card"},
                                         {"deliv_qty", "2"}});
        ASSERT_EQ(a.flag("success"), true) << a.body;
    }
};

TEST_F(ServerMoneyReports, PendingsListTheDuesOfTheLedgerNotTheOpeningFigure) {
    Answer a = post(kPending, {{"branch_code", "BR01"}});
    ASSERT_EQ(a.text("status"), "success") << a.body;
    bool arjun = false;
    // The row is searched for by name because the order of the list is not part of this test.
    for (size_t i = 0; i < a.size("/pendings"); ++i) {
        const std::string row = "/pendings/" + std::to_string(i);
        if (a.at(row + "/c_name") != "Arjun Mehta") continue;
        arjun = true;
        EXPECT_EQ(a.at(row + "/pend_amt") + "|" + a.at(row + "/c_mobileno"), "150.00|9123456780");
        // Ten characters mean a plain date without a time.
        EXPECT_EQ(a.at(row + "/date").size(), 10u);
    }
    // Without this check a list that lacked the client would pass, since the loop would have
    // compared nothing.
    EXPECT_TRUE(arjun) << a.body;
    // His dues are paid with his bill: he is owed nothing now, though his opening figure stays.
    payArjunsBill();
    a = post(kPending, {{"branch_code", "BR01"}});
    // The whole reply is searched, so the name may not appear in any row or field.
    EXPECT_EQ(a.body.find("Arjun Mehta"), std::string::npos) << a.body;
    EXPECT_EQ(post(kPending, {{"branch_code", "NOPE"}}).text("status"), "error");
}

TEST_F(ServerMoneyReports, PaidBillsComeAPageAtATimeWithTheirCountAndFilters) {
    // Adds a third payment to the two of the seed, which gives enough rows for more than one page
    // and the only one made by card.
    payArjunsBill();
    Answer all = paid({});
    ASSERT_EQ(all.text("status"), "success") << all.body;
    ASSERT_EQ(all.size("/payments"), 3u);
    EXPECT_EQ(all.at("/totalCount"), "3");
    EXPECT_EQ(all.at("/hasMore"), "false");
    // The oldest payment comes first, so the one just made is row 2.
    EXPECT_EQ(all.at("/payments/0/paid_date") + "|" + all.at("/payments/0/bill_no") + "|" +
                  all.at("/payments/0/mode_of_payment") + "|" + all.at("/payments/0/bill_type"),
              "2023-01-14|BR01/2022-23/0003|Online|Press");
    // The paid amount is the money handed over, which here exceeds the bill because it also covers
    // old dues and an advance.
    EXPECT_EQ(
        all.at("/payments/2/grand_amt") + "|" + all.at("/payments/2/paid_amt") + "|" + all.at("/payments/2/c_name"),
        "365.80|600.00|Arjun Mehta");

    // Pages of two: the first says more follow (a JSON true), the second ends it.
    const Answer first = paid({}, "1", "2");
    EXPECT_EQ(first.size("/payments"), 2u);
    EXPECT_EQ(first.flag("hasMore"), true);
    EXPECT_EQ(first.at("/totalCount"), "3");
    const Answer second = paid({}, "2", "2");
    EXPECT_EQ(second.size("/payments"), 1u);
    EXPECT_EQ(second.flag("hasMore"), false);
    EXPECT_EQ(paid({}, "3", "2").size("/payments"), 0u);

    // Each case adds its filter to the defaults of `paid`. "arjun" finds "Arjun Mehta", so case is
    // ignored, and "99887" is a part of a mobile number. The minimum of 500 leaves just the
    // payment of 600.00.
    struct Case {
        const char* what;
        Fields extra;
        size_t rows;
    } const cases[] = {
        {"mode", {{"billMOP", "Card"}}, 1},
        {"kind with its blank", {{"billType", "Dry Clean"}}, 1},
        {"kind", {{"billType", "Press"}}, 1},
        {"client contained", {{"clientName", "arjun"}}, 1},
        {"mobile contained", {{"mobileNo", "99887"}}, 1},
        {"bill no contained", {{"billNo", "0004"}}, 1},
        {"min paid", {{"minPaidAmt", "500"}}, 1},
        {"max total", {{"maxTotalAmt", "80"}}, 1},  // 75.52 of the press bill; 94.40 of the other
        {"a LIKE wildcard is literal", {{"clientName", "%"}}, 0},
        {"one day", {{"fromDate", "2023-01-15"}, {"toDate", "2023-01-15"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = paid(c.extra);
        ASSERT_EQ(a.text("status"), "success") << a.body;
        EXPECT_EQ(a.size("/payments"), c.rows) << a.body;
        // The count must follow the filter as well; an unfiltered count would still say 3.
        EXPECT_EQ(a.at("/totalCount"), std::to_string(c.rows));
    }
    // An unknown mode, an amount or page size that is not a number, and page 0 are refused with an
    // error and not replaced by defaults. Pages are numbered from 1.
    EXPECT_EQ(paid({{"billMOP", "Barter"}}).text("status"), "error");
    EXPECT_EQ(paid({{"minPaidAmt", "lots"}}).text("status"), "error");
    EXPECT_EQ(paid({}, "0").text("status"), "error");
    EXPECT_EQ(paid({}, "1", "x").text("status"), "error");
}

TEST_F(ServerMoneyReports, GstListsDeliveredBillsOnlyWithTheirShares) {
    // The order of these fields matters, since the steps below change them by position: 1 is the
    // start date, 3 the bill type and 4 the status.
    Fields f{{"branch_code", "BR01"},
             {"fromDate", "2023-01-01"},
             {"toDate", "2023-01-31"},
             {"billType", "All"},
             {"billStatus", "Delivered"}};
    Answer a = post(kGst, f);
    ASSERT_EQ(a.text("status"), "success") << a.body;
    ASSERT_EQ(a.size("/bills"), 2u);  // 0003 and 0004; the other bills of January are not delivered
    EXPECT_EQ(a.at("/bills/0/bill_no") + "|" + a.at("/bills/0/delivered_date"),
              "BR01/2022-23/0003|2023-01-14 18:20:00");
    for (const char* row : {"/bills/0", "/bills/1"}) {
        const std::string r = row;
        // The net amount and the two tax shares must add up to the grand total. The tolerance
        // allows for rounding in doubles but is well below one paisa, so a share that is off by
        // 0.01 still fails.
        const double bill = std::stod(a.at(r + "/bill_amt")), sgst = std::stod(a.at(r + "/s_gst_amt")),
                     cgst = std::stod(a.at(r + "/c_gst_amt")), grand = std::stod(a.at(r + "/grand_amt"));
        EXPECT_NEAR(bill + sgst + cgst, grand, 0.001) << a.body;
    }
    f[3].second = "Press";
    EXPECT_EQ(post(kGst, f).size("/bills"), 1u);
    // The type goes back to All first, so that the date alone narrows the list. Bill 0003 was
    // delivered on the 14th and drops out, which leaves 0004.
    f[3].second = "All";
    f[1].second = "2023-01-15";
    EXPECT_EQ(post(kGst, f).size("/bills"), 1u);
    // This report covers delivered bills, so another status is an error and not an empty list.
    f[4].second = "Pending";
    EXPECT_EQ(post(kGst, f).text("status"), "error");
}

}  // namespace
