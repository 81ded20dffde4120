// Bill search endpoints on the demo bills (fiscal year 2022-23, January 2023): the all-bills
// filters and whitelisted sorts, LIKE patterns taken literally, serials padded or not, the mobile
// and date lists, the sheet's lines and the PDFs of the sheet's print and share paths.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

const std::string kAll = "/applications/varorivova/search/all_bills_search.php";
const std::string kOne = "/applications/varorivova/search/view_all_bill_details.php";
const std::string kSheet = "/applications/varorivova/search/view_all_bill_details_2.php";
const std::string kMobile = "/applications/varorivova/search/mobileno_wise_search.php";
const std::string kDate = "/applications/varorivova/search/date_wise_search.php";
const std::string kPrint = "/applications/revudavedaraz/search/get_all_bill_print.php";

// The bill numbers of an all-bills answer, joined by ",".
std::string numbers(const Answer &a) {
    std::string out;
    for (size_t i = 0; i < a.size("/data/bills"); ++i) {
        const std::string no = a.at("/data/bills/" + std::to_string(i) + "/bill_no");
        out += (out.empty() ? "" : ",") + no.substr(no.size() - 1);
    }
    return out;
}

using ServerSearch = ServerTest;

TEST_F(ServerSearch, AllBillsFiltersAndSorts) {
    // The six demo bills of 11 to 16 January 2023.
    const Fields january = {{"branch_code", "BR01"}, {"fromDate", "2023-01-11"}, {"toDate", "2023-01-16"}};
    struct Case {
        const char *name;
        Fields extra;
        std::string sort, expected;
    } const cases[] = {
        {"everything, newest first", {}, "date_desc", "6,5,4,3,2,1"},
        {"oldest first", {}, "date_asc", "1,2,3,4,5,6"},
        {"amount high to low", {}, "amount_desc", "6,5,1,2,4,3"},
        {"bill number ascending", {}, "billno_asc", "1,2,3,4,5,6"},
        {"two kinds", {{"billTypes", "Washing,Press"}}, "date_asc", "2,3"},
        {"in process counts pending", {{"status", "In Process"}}, "date_asc", "1,6"},
        {"delivered", {{"status", "Delivered"}}, "date_asc", "3,4"},
        {"number fragment", {{"billNo", "0004"}}, "date_asc", "4"},
        {"a percent sign is no wildcard", {{"billNo", "%"}}, "date_asc", ""},
        {"an underscore is no wildcard", {{"billNo", "2022_23"}}, "date_asc", ""},
        {"inclusive amount bounds", {{"minAmt", "94.4"}, {"maxAmt", "318.60"}}, "date_asc", "1,2,4"},
        {"a point sets no bound", {{"minAmt", "."}}, "date_asc", "1,2,3,4,5,6"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fields f = {{"branch_code", "BR01"}, {"sort", c.sort}};
        f.insert(f.end(), c.extra.begin(), c.extra.end());
        f.insert(f.end(), january.begin() + 1, january.end());
        const Answer a = post(kAll, f);
        ASSERT_EQ(a.flag("success"), true) << a.body;
        EXPECT_EQ(numbers(a), c.expected);
    }
    const Answer one = post(kAll, {{"branch_code", "BR01"}, {"sort", "date_desc"}, {"billDate", "2023-01-13"}});
    EXPECT_EQ(numbers(one), "3");
    EXPECT_EQ(one.at("/data/bills/0/c_name") + "|" + one.at("/data/bills/0/grand_amt"), "Farah Khan|75.52");
    const Answer other = post(kAll, {{"branch_code", "BR02"}, {"sort", "date_desc"}, {"fromDate", "2023-01-01"}, {"toDate", "2023-01-31"}});
    EXPECT_EQ(other.size("/data/bills"), 0u);
}

TEST_F(ServerSearch, AllBillsRefusesWhatItDoesNotKnow) {
    const Fields range = {{"fromDate", "2023-01-11"}, {"toDate", "2023-01-16"}};
    for (const Fields &extra : {Fields{{"sort", "bill_date; DROP TABLE bills"}}, Fields{{"sort", "date_desc"}, {"billTypes", "Laundry"}},
                                Fields{{"sort", "date_desc"}, {"minAmt", "12abc"}}}) {
        Fields f = {{"branch_code", "BR01"}};
        f.insert(f.end(), extra.begin(), extra.end());
        f.insert(f.end(), range.begin(), range.end());
        const Answer a = post(kAll, f);
        EXPECT_EQ(a.flag("success"), false) << a.body;
    }
    // The bills are all still there.
    EXPECT_EQ(post(kAll, {{"branch_code", "BR01"}, {"sort", "date_desc"}, {"fromDate", "2023-01-11"}, {"toDate", "2023-01-16"}})
                  .size("/data/bills"),
              6u);
}

TEST_F(ServerSearch, OneBillBySerialPaddedOrNot) {
    for (const std::string number : {"BR01/2022-23/000003", "BR01/2022-23/0003", "BR01/2022-23/3"}) {
        const Answer a = post(kOne, {{"branch_code", "BR01"}, {"billType", "Press"}, {"serial", "3"}, {"billNo", number}});
        ASSERT_EQ(a.flag("success"), true) << number << a.body;
        EXPECT_EQ(a.at("/bill_no") + "|" + a.at("/tot_qty") + "|" + a.at("/grand_amt") + "|" + a.at("/client_name"),
                  "BR01/2022-23/0003|6|75.52|Farah Khan");
        EXPECT_EQ(a.size("/data"), 2u);
    }
    EXPECT_EQ(post(kOne, {{"branch_code", "BR01"}, {"billType", "Washing"}, {"serial", "3"}, {"billNo", "BR01/2022-23/000003"}})
                  .text("message"),
              "Bill not found");
    EXPECT_EQ(post(kOne, {{"branch_code", "BR02"}, {"billType", "Press"}, {"serial", "3"}, {"billNo", "BR01/2022-23/000003"}})
                  .flag("success"),
              false);
    const Answer sheet = post(kSheet, {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0001"}, {"billType", "dryclean"}});
    EXPECT_EQ(sheet.at("/data/1/cloth_name") + "|" + sheet.at("/work_status"), "Saree|In Process");
}

TEST_F(ServerSearch, MobileAndDateLists) {
    const Answer mine = post(kMobile, {{"branch_code", "BR01"}, {"mobNo", "9123456780"}, {"billType", "Dryclean"}});
    ASSERT_EQ(mine.flag("success"), true) << mine.body;
    EXPECT_EQ(numbers(mine), "6");
    EXPECT_EQ(mine.at("/data/total_bills") + "|" + mine.at("/data/client_name"), "1|Arjun Mehta");
    EXPECT_EQ(post(kMobile, {{"branch_code", "BR01"}, {"mobNo", "9988776655"}, {"billType", "Washing"}}).size("/data/bills"), 0u);
    EXPECT_EQ(post(kMobile, {{"branch_code", "BR01"}, {"mobNo", "98765"}, {"billType", "Press"}}).flag("success"), false);

    const Answer day = post(kDate, {{"branch_code", "BR01"}, {"billDate", "2023-01-16"}, {"billType", "Dry Clean"}});
    EXPECT_EQ(numbers(day), "6");
    EXPECT_EQ(day.at("/data/bills/0/c_name") + "|" + day.at("/data/bills/0/work_status"), "Arjun Mehta|pending");
}

TEST_F(ServerSearch, PdfsOfThePrintAndSharePaths) {
    const Answer print = post(kPrint, {{"billType", "Other"}, {"billNo", "BR01/2022-23/0004"}, {"branch_code", "BR01"}});
    EXPECT_EQ(print.contentType, "application/pdf");
    EXPECT_EQ(print.body.rfind("%PDF-", 0), 0u);
    const Answer share = post("/applications/revudavedaraz/search/get_wash_bill_share.php",
                              {{"billNo", "BR01/2022-23/0002"}, {"branch_code", "BR01"}});
    EXPECT_EQ(share.contentType, "application/pdf");
    // The path fixes the kind: bill 0002 is no press bill.
    const Answer wrong = post("/applications/revudavedaraz/search/get_press_bill_share.php",
                              {{"billNo", "BR01/2022-23/0002"}, {"branch_code", "BR01"}});
    EXPECT_EQ(wrong.flag("success"), false);
}

}  // namespace
