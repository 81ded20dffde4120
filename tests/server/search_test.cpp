// Bill search endpoints on the demo bills (fiscal year 2022-23, January 2023): the all-bills
// filters and whitelisted sorts, LIKE patterns taken literally, serials padded or not, the mobile
// and date lists, the sheet's lines and the PDFs of the sheet's print and share paths.
#include <gtest/gtest.h>

#include <algorithm>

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
    // Only the last character of each bill number is kept, so "BR01/2022-23/0004" gives "4". This
    // tells bills apart while their serials end in different digits; branch and year are lost. An
    // answer without a "/data/bills" array has size 0 and gives "", the same as an empty list, so
    // check the success flag first where that difference matters.
    std::string out;
    for (size_t i = 0; i < a.size("/data/bills"); ++i) {
        const std::string no = a.at("/data/bills/" + std::to_string(i) + "/bill_no");
        // The comma goes before every entry but the first, so three bills give "6,5,4" with
        // nothing to trim.
        out += (out.empty() ? "" : ",") + no.substr(no.size() - 1);
    }
    return out;
}

using ServerSearch = ServerTest;

TEST_F(ServerSearch, AllBillsFiltersAndSorts) {
    // The six demo bills of 11 to 16 January 2023.
    const Fields january = {{"branch_code", "BR01"}, {"fromDate", "2023-01-11"}, {"toDate", "2023-01-16"}};
    // One request and the bills it must find. extra holds the filters added to branch, sort and
    // dates, and expected is compared as one string, so a right set in a wrong order fails too.
    // For the amount bounds, bill 3 at 75.52 lies below 94.4, while 6 and 5, the two largest by
    // the amount sort, lie above 318.60, which leaves 1, 2 and 4.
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
        // The case's name is added to each failure message in this round, since the checks
        // themselves show only bodies and digits.
        SCOPED_TRACE(c.name);
        Fields f = {{"branch_code", "BR01"}, {"sort", c.sort}};
        f.insert(f.end(), c.extra.begin(), c.extra.end());
        // The range is copied from its second field on, because the branch is already the first
        // field of f and would otherwise be sent twice.
        f.insert(f.end(), january.begin() + 1, january.end());
        const Answer a = post(kAll, f);
        // A refused request would also yield "" from numbers(), which is what the two wildcard
        // cases expect. Success is therefore asserted before the list is compared, and the first
        // refusal ends the whole test.
        ASSERT_EQ(a.flag("success"), true) << a.body;
        EXPECT_EQ(numbers(a), c.expected);
    }
    // A single billDate takes the place of the range here, and of the six bills only that of 13
    // January may come back.
    const Answer one = post(kAll, {{"branch_code", "BR01"}, {"sort", "date_desc"}, {"billDate", "2023-01-13"}});
    EXPECT_EQ(numbers(one), "3");
    EXPECT_EQ(one.at("/data/bills/0/c_name") + "|" + one.at("/data/bills/0/grand_amt"), "Farah Khan|75.52");
    // The branch has to narrow the list: the same month asked for another branch must not show the
    // bills of BR01.
    const Answer other = post(kAll, {{"branch_code", "BR02"}, {"sort", "date_desc"}, {"fromDate", "2023-01-01"}, {"toDate", "2023-01-31"}});
    EXPECT_EQ(other.size("/data/bills"), 0u);
}

TEST_F(ServerSearch, AllBillsRefusesWhatItDoesNotKnow) {
    const Fields range = {{"fromDate", "2023-01-11"}, {"toDate", "2023-01-16"}};
    // Each request carries a valid branch and date range and goes wrong in one field: a sort that
    // is no listed name, a bill type that does not exist, or an amount with letters after its
    // digits. The refusal can thus be put down to that field.
    for (const Fields &extra : {Fields{{"sort", "bill_date; DROP TABLE bills"}}, Fields{{"sort", "date_desc"}, {"billTypes", "Laundry"}},
                                Fields{{"sort", "date_desc"}, {"minAmt", "12abc"}}}) {
        Fields f = {{"branch_code", "BR01"}};
        f.insert(f.end(), extra.begin(), extra.end());
        f.insert(f.end(), range.begin(), range.end());
        const Answer a = post(kAll, f);
        // The flag is an optional, so an answer that is not JSON or has no boolean "success" fails
        // here as well instead of passing for a refusal.
        EXPECT_EQ(a.flag("success"), false) << a.body;
    }
    // The bills are all still there.
    EXPECT_EQ(post(kAll, {{"branch_code", "BR01"}, {"sort", "date_desc"}, {"fromDate", "2023-01-11"}, {"toDate", "2023-01-16"}})
                  .size("/data/bills"),
              6u);
}

TEST_F(ServerSearch, OneBillBySerialPaddedOrNot) {
    // Serial 3 is written with six, four and one digits. Each form must find the same bill, and
    // the answer always gives the number back with four digits.
    for (const std::string number : {"BR01/2022-23/000003", "BR01/2022-23/0003", "BR01/2022-23/3"}) {
        const Answer a = post(kOne, {{"branch_code", "BR01"}, {"billType", "Press"}, {"serial", "3"}, {"billNo", number}});
        ASSERT_EQ(a.flag("success"), true) << number << a.body;
        // Several values are joined by "|" so that one comparison covers them all and a failure
        // shows them side by side.
        EXPECT_EQ(a.at("/bill_no") + "|" + a.at("/tot_qty") + "|" + a.at("/grand_amt") + "|" + a.at("/client_name"),
                  "BR01/2022-23/0003|6|75.52|Farah Khan");
        EXPECT_EQ(a.size("/data"), 2u);
    }
    // Kind and branch are part of the lookup. Bill 3 is a press bill of BR01, so asking for it as
    // Washing, or from BR02 in the next check, must fail although the number itself exists.
    EXPECT_EQ(post(kOne, {{"branch_code", "BR01"}, {"billType", "Washing"}, {"serial", "3"}, {"billNo", "BR01/2022-23/000003"}})
                  .text("message"),
              "Bill not found");
    EXPECT_EQ(post(kOne, {{"branch_code", "BR02"}, {"billType", "Press"}, {"serial", "3"}, {"billNo", "BR01/2022-23/000003"}})
                  .flag("success"),
              false);
    // The kind is spelled "dryclean" here, "Dryclean" in the mobile search and "Dry Clean" in the
    // date search; each request keeps the spelling of its own endpoint. Index 1 is the second line
    // of the bill.
    const Answer sheet = post(kSheet, {{"branch_code", "BR01"}, {"billNo", "BR01/2022-23/0001"}, {"billType", "dryclean"}});
    EXPECT_EQ(sheet.at("/data/1/cloth_name") + "|" + sheet.at("/work_status"), "Saree|In Process");
}

TEST_F(ServerSearch, MobileAndDateLists) {
    // The two bills found belong to different years, which numbers() does not show: "1" is this
    // year's bill and "6" the one of 2022-23, so the later bill comes first.
    const Answer mine = post(kMobile, {{"branch_code", "BR01"}, {"mobNo", "9123456780"}, {"billType", "Dryclean"}});
    ASSERT_EQ(mine.flag("success"), true) << mine.body;
    // The demo's bill 6 of 2022-23 and this year's dry-clean bill waiting at the counter.
    EXPECT_EQ(numbers(mine), "1,6");
    EXPECT_EQ(mine.at("/data/total_bills") + "|" + mine.at("/data/client_name"), "2|Arjun Mehta");
    EXPECT_EQ(post(kMobile, {{"branch_code", "BR01"}, {"mobNo", "9988776655"}, {"billType", "Washing"}}).size("/data/bills"), 1u);
    // Five digits are no whole mobile number. The search refuses them instead of treating them as
    // a fragment, unlike billNo in the all-bills search.
    EXPECT_EQ(post(kMobile, {{"branch_code", "BR01"}, {"mobNo", "98765"}, {"billType", "Press"}}).flag("success"), false);

    // The status comes back as stored, "pending", although the all-bills filter counts this same
    // bill 6 under "In Process".
    const Answer day = post(kDate, {{"branch_code", "BR01"}, {"billDate", "2023-01-16"}, {"billType", "Dry Clean"}});
    EXPECT_EQ(numbers(day), "6");
    EXPECT_EQ(day.at("/data/bills/0/c_name") + "|" + day.at("/data/bills/0/work_status"), "Arjun Mehta|pending");
}

TEST_F(ServerSearch, PdfsOfThePrintAndSharePaths) {
    // The print path takes the kind as a field, whereas the share paths below carry it in their
    // file name and are sent no billType.
    const Answer print = post(kPrint, {{"billType", "Other"}, {"billNo", "BR01/2022-23/0004"}, {"branch_code", "BR01"}});
    EXPECT_EQ(print.contentType, "application/pdf");
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the body begins with the PDF signature.
    EXPECT_EQ(print.body.rfind("%PDF-", 0), 0u);
    const Answer share = post("/applications/revudavedaraz/search/get_wash_bill_share.php",
                              {{"billNo", "BR01/2022-23/0002"}, {"branch_code", "BR01"}});
    EXPECT_EQ(share.contentType, "application/pdf");
    // The path fixes the kind: bill 0002 is no press bill.
    const Answer wrong = post("/applications/revudavedaraz/search/get_press_bill_share.php",
                              {{"billNo", "BR01/2022-23/0002"}, {"branch_code", "BR01"}});
    // A refusal must come as JSON with a false flag; a PDF body would not parse and would leave
    // the flag empty.
    EXPECT_EQ(wrong.flag("success"), false);
}

}  // namespace

namespace {

const std::string kBookings = "/applications/varorivova/booking/search_bookings.php";
const std::string kBookingsCsv = "/applications/varorivova/booking/export_bookings_csv.php";

// The last 30 days as the bookings tab asks for them.
Fields bookingQuery(const Fields &changes) {
    Fields f = {{"branch_code", "BR01"}, {"q", ""}, {"status", ""}, {"date_field", "created_at"}, {"start_date", ""},
                {"end_date", ""}, {"sort_by", "created_at"}, {"sort_dir", "desc"}, {"page", "1"}, {"per_page", "20"},
                {"billing_required", ""}, {"service_type", ""}};
    // A change overwrites the default of the same name and keeps its place. A name that is not
    // among the defaults is dropped silently, so a new field has to be appended by the caller, as
    // the CSV request does with max_rows.
    for (const auto &[k, v] : changes)
        for (auto &field : f)
            if (field.first == k) field.second = v;
    return f;
}

using ServerBookingSearch = ServerTest;

TEST_F(ServerBookingSearch, PagesCountsFiltersAndTheCsv) {
    // The demo's 45 recent bookings (and the older ones) in pages of 20.
    const Answer first = post(kBookings, bookingQuery({{"start_date", "2000-01-01"}, {"end_date", "2100-01-01"}}));
    ASSERT_EQ(first.text("status"), "success") << first.body;
    EXPECT_EQ(first.size("/items"), 20u);
    EXPECT_EQ(first.flag("has_more"), true);
    // The total arrives as text through at(). If it were absent, std::stoul would throw on
    // "<missing>" and fail the test.
    const size_t total = std::stoul(first.at("/total"));
    EXPECT_GE(total, 45u);
    // Rounds up to whole pages: 45 bookings give 64 / 20 = 3 pages with 45 - 40 = 5 on the last,
    // while 40 give 59 / 20 = 2 with a full last page of 20.
    const size_t pages = (total + 19) / 20;
    const Answer last = post(kBookings, bookingQuery({{"start_date", "2000-01-01"}, {"end_date", "2100-01-01"},
                                                      {"page", std::to_string(pages)}}));
    EXPECT_EQ(last.flag("has_more"), false);
    EXPECT_EQ(last.size("/items"), total - 20 * (pages - 1));

    // A status list; the counts cover every status of the other filters.
    const Answer two = post(kBookings, bookingQuery({{"status", "Pending,Void"}, {"start_date", "2000-01-01"}, {"end_date", "2100-01-01"}}));
    for (size_t i = 0; i < two.size("/items"); ++i) {
        const std::string s = two.at("/items/" + std::to_string(i) + "/status");
        EXPECT_TRUE(s == "Pending" || s == "Void") << s;
    }
    // The counts leave the status filter out while the total applies it, so the total must equal
    // the sum of the two chosen statuses, and Approved keeps its entry though no such booking is
    // listed.
    const size_t pendingOrVoid = std::stoul(two.at("/status_counts/Pending")) + std::stoul(two.at("/status_counts/Void"));
    EXPECT_EQ(std::stoul(two.at("/total")), pendingOrVoid);
    EXPECT_NE(two.at("/status_counts/Approved"), "<missing>");

    // Text is matched literally; a sort outside the list is refused.
    EXPECT_EQ(post(kBookings, bookingQuery({{"q", "%"}})).size("/items"), 0u);
    EXPECT_EQ(post(kBookings, bookingQuery({{"q", "BK1001"}})).at("/items/0/booking_no"), "BK1001");
    EXPECT_EQ(post(kBookings, bookingQuery({{"sort_by", "created_at; DROP TABLE bookings"}})).text("status"), "error");

    // The CSV: the same filters, the row cap, a header and one line per booking.
    Fields csv = bookingQuery({{"start_date", "2000-01-01"}, {"end_date", "2100-01-01"}});
    // The export is not paged, so both paging fields go and a row cap is added instead.
    csv.erase(std::remove_if(csv.begin(), csv.end(), [](const auto &f) { return f.first == "page" || f.first == "per_page"; }),
              csv.end());
    csv.push_back({"max_rows", "7"});
    const Answer file = post(kBookingsCsv, csv);
    EXPECT_EQ(file.contentType.rfind("text/csv", 0), 0u) << file.contentType;
    // Seven bookings and the header make eight line ends, the last line closed by one too. At
    // least 45 bookings match, so the cap is really reached.
    EXPECT_EQ(std::count(file.body.begin(), file.body.end(), '\n'), 8);
    EXPECT_EQ(file.body.rfind("booking_no,status,", 0), 0u);
}

}  // namespace
