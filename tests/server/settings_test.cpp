// The settings endpoints over loopback: each record is the one billing reads (delivery days,
// GST for bill totals, cloth rates for the items screens), the refusals, and the owner-only
// rate write.
#include "server_fixture.h"

namespace {

// The paths fall in two folders: delivery days and GST under one, cloth rates under the other. The
// tests write through these and then read back through fixture paths such as kDeliveryDaysPath and
// kUserDetailPath as well, so a value must reach the endpoints that billing uses, not just its own
// getter.
constexpr const char *kGetDays = "/applications/revudavedaraz/settings/get_deliv_days.php";
constexpr const char *kUpdateDays = "/applications/revudavedaraz/settings/update_deliv_days.php";
constexpr const char *kGetGst = "/applications/revudavedaraz/settings/get_gst_detail.php";
constexpr const char *kUpdateGst = "/applications/revudavedaraz/settings/update_gst_detail.php";
constexpr const char *kAllRates = "/applications/varorivova/setting/fetch_all_clothe_rates.php";
constexpr const char *kUpdateRate = "/applications/varorivova/setting/update_cloth_rate.php";

// The days are passed as text, not numbers, so that the refusal table can send "x", "2.5" or an
// empty field. The order is washing, dry clean, press, other; the branch has a default because a
// single row needs another one.
Fields days(const char *w, const char *d, const char *p, const char *o, const char *branch = "BR01") {
    return {{"branch_code", branch}, {"washing", w}, {"dryclean", d}, {"press", p}, {"other", o}};
}
// The argument order is name, GST number, S rate, C rate, status, five texts in a row, so a
// swapped pair still compiles. The branch is fixed to BR01.
Fields gst(const char *name, const char *no, const char *s, const char *c, const char *status) {
    return {{"branch_code", "BR01"}, {"shopName", name},  {"userGstNo", no},
            {"userSGstRate", s},     {"userCGstRate", c}, {"userGstStatus", status}};
}
// The user comes first because the same form is accepted or refused by who sends it: 1001 may
// write, 1002 and 4242 may not. The four rates follow in the order wash, dry clean, press, other.
Fields rate(const char *user, const char *cloth, const char *w, const char *d, const char *p, const char *o) {
    return {{"userid", user}, {"branch_code", "BR01"}, {"clthname", cloth}, {"washrat", w},
            {"dcrat", d},     {"pressrat", p},         {"otherrat", o}};
}

}  // namespace

using ServerSettings = ServerTest;

TEST_F(ServerSettings, DeliveryDaysAreTheRecordBillEntryReads) {
    const Answer read = post(kGetDays, {{"branch_code", "BR01"}});
    EXPECT_EQ(read.flag("success"), true);
    // The search runs on the raw body, so it pins what a lookup by path would hide: the four
    // values are JSON numbers without quotes, and their keys come in this order.
    EXPECT_EQ(read.body.find("\"data\":{\"washing\":2,\"dryclean\":3,\"press\":1,\"other\":4}") != std::string::npos,
              true)
        << read.body;

    // One accepted write covers several edges: " 5 " shows that surrounding spaces are dropped,
    // "0" is the lowest value allowed, and "10" has two digits.
    EXPECT_EQ(post(kUpdateDays, days(" 5 ", "0", "7", "10")).flag("success"), true);
    const Answer billing = post(kDeliveryDaysPath, {{"branch_code", "BR01"}});
    EXPECT_EQ(billing.at("/data/washing") + " " + billing.at("/data/dryclean") + " " + billing.at("/data/press") +
                  " " + billing.at("/data/other"),
              "5 0 7 10");

    // Each row spoils one thing and keeps the rest valid, so its message can have one cause: a
    // letter, a negative, a fraction, an empty field, and 1000, the first value above the limit.
    // The last row has good days but an unknown branch.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {days("1", "2", "x", "4"), "Delivery days must be whole numbers from 0 to 999."},
        {days("1", "-2", "3", "4"), "Delivery days must be whole numbers from 0 to 999."},
        {days("1", "2.5", "3", "4"), "Delivery days must be whole numbers from 0 to 999."},
        {days("1", "", "3", "4"), "Delivery days must be whole numbers from 0 to 999."},
        {days("1", "1000", "3", "4"), "Delivery days must be whole numbers from 0 to 999."},
        {days("1", "2", "3", "4", "BR99"), "Unknown shop."},
    };
    for (const Bad &b : bad) {
        const Answer a = post(kUpdateDays, b.fields);
        EXPECT_EQ(a.flag("success"), false) << a.body;
        EXPECT_EQ(a.text("message"), b.message);
    }
    // The 7 comes from the accepted write. Every refused row carries "3" or "x" for press, so a
    // row stored before its check failed would show here.
    EXPECT_EQ(post(kGetDays, {{"branch_code", "BR01"}}).at("/data/press"), "7");  // refusals changed nothing
}

TEST_F(ServerSettings, GstDetailsFeedBillTotals) {
    const Answer read = post(kGetGst, {{"branch_code", "BR01"}});
    EXPECT_EQ(read.text("status"), "success");
    // The rates come back as texts with two decimals, and the seeded pair of 9.00 is what gives
    // the 18 % that other tests count on.
    EXPECT_EQ(read.at("/user_data/user_shopNm") + "|" + read.at("/user_data/user_gst_no") + "|" +
                  read.at("/user_data/user_s_gst_rate") + "|" + read.at("/user_data/user_c_gst_rate") + "|" +
                  read.at("/user_data/user_gst_status"),
              "Quenby's Demo Laundry|27ABCDE1234F1Z5|9.00|9.00|Applicable");

    // The rows cover a name that is blank once trimmed, a status outside the two allowed words,
    // and a missing number while GST applies. Then come four bad rates: empty, two dots, three
    // decimals, and 101, above the upper limit. The bad rate is put in the S field each time, with
    // a valid 9 in the C field.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {gst(" ", "X", "9", "9", "Applicable"), "Company name is required."},
        {gst("Shop", "X", "9", "9", "Maybe"), "GST status must be Applicable or Not Applicable."},
        {gst("Shop", "", "9", "9", "Applicable"), "GST number is required when GST is applicable."},
        {gst("Shop", "X", "", "9", "Applicable"),
         "Enter GST rates as percentages from 0 to 100 with at most two decimals."},
        {gst("Shop", "X", "1.2.3", "9", "Applicable"),
         "Enter GST rates as percentages from 0 to 100 with at most two decimals."},
        {gst("Shop", "X", "2.555", "9", "Applicable"),
         "Enter GST rates as percentages from 0 to 100 with at most two decimals."},
        {gst("Shop", "X", "101", "9", "Applicable"),
         "Enter GST rates as percentages from 0 to 100 with at most two decimals."},
    };
    // The GST and rate endpoints report a text status of "error", while the delivery days endpoint
    // answers with a boolean success flag, hence the different check here.
    for (const Bad &b : bad) {
        const Answer a = post(kUpdateGst, b.fields);
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_EQ(a.text("message"), b.message);
    }

    // 2.5 % + 2.5 % on a 60.00 line gives 3.00 GST; not applicable (any case) with empty rates gives none.
    ASSERT_EQ(post(kUpdateGst, gst("New Name", "GSTX", "2.5", "2.5", " applicable ")).text("status"), "success");
    // The rate was sent as "2.5" and is read back with its second decimal filled in.
    EXPECT_EQ(post(kGetGst, {{"branch_code", "BR01"}}).at("/user_data/user_s_gst_rate"), "2.50");
    EXPECT_EQ(post(kUserDetailPath, {{"userid", "1001"}, {"branch_code", "BR01"}}).at("/shop_details/user_shopNm"),
              "New Name");
    // Each call opens a new bill with one line of 1 x 60, so its totals come from the GST settings
    // in force at that moment. The result joins GST rate, GST amount and grand total. The check
    // inside is an EXPECT because a failing ASSERT returns without a value, which a lambda
    // returning a string cannot do.
    auto billTotals = [&](const char *date) {
        const Answer bill = createBill(kDryClean, date);
        const std::string id = bill.at("/bill_id"), no = bill.text("bill_no");
        EXPECT_EQ(addLine(kDryClean, id, no, "Shirt", "1", "60").text("status"), "success");
        const Answer v = viewItems(kDryClean, id, no);
        return v.at("/header/tot_gst_rate") + " " + v.at("/header/tot_gst_amt") + " " + v.at("/header/grand_amt");
    };
    EXPECT_EQ(billTotals("01-06-2025"), "5.00 3.00 63.00");
    ASSERT_EQ(post(kUpdateGst, gst("New Name", "", "", "", "NOT APPLICABLE")).text("status"), "success");
    // The status is matched without regard to case but read back in one fixed spelling: "NOT
    // APPLICABLE" becomes "Not Applicable".
    EXPECT_EQ(post(kGetGst, {{"branch_code", "BR01"}}).at("/user_data/user_gst_status"), "Not Applicable");
    EXPECT_EQ(billTotals("02-06-2025"), "0.00 0.00 60.00");
}

TEST_F(ServerSettings, ClothRatesListAndOwnerOnlyUpsert) {
    const Answer all = post(kAllRates, {{"branch_code", "BR01"}});
    EXPECT_EQ(all.text("status"), "success");
    // The count is an ASSERT because the next check reads into row 0, which must exist.
    ASSERT_EQ(all.size("/bills"), 6u);
    EXPECT_EQ(all.at("/bills/0/sno") + " " + all.at("/bills/0/c_name") + " " + all.at("/bills/0/wash_rate") + " " +
                  all.at("/bills/0/dc_rate") + " " + all.at("/bills/0/press_rate") + " " + all.at("/bills/0/other_rate"),
              "1 Shirt 30.00 60.00 10.00 20.00");
    // An unknown branch is an error, not an empty list.
    EXPECT_EQ(post(kAllRates, {{"branch_code", "BR99"}}).text("status"), "error");

    // The four rates are written in different forms (whole, one decimal, zero, two decimals) to
    // show that each is accepted and that zero is a valid rate.
    ASSERT_EQ(post(kUpdateRate, rate("1001", "Saree", "65", "155.5", "0", "52.25")).text("status"), "success");
    const Answer one = post(kClothRatePath, {{"cloth_name", "Saree"}, {"branch_code", "BR01"}});
    // The form has no field for job_rate, yet the answer carries one: it equals the other rate,
    // 52.25 in both places.
    EXPECT_EQ(one.at("/bills/0/wash_rate") + " " + one.at("/bills/0/dc_rate") + " " + one.at("/bills/0/press_rate") +
                  " " + one.at("/bills/0/other_rate") + " " + one.at("/bills/0/job_rate"),
              "65.00 155.50 0.00 52.25 52.25");

    // The first two rows differ in user alone: 1002 belongs to the shop but is not its owner, 4242
    // does not belong to it. After an unknown cloth come a negative rate, a malformed one and an
    // empty one, each in a different column.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {rate("1002", "Saree", "1", "1", "1", "1"), "Only the shop owner can change cloth rates."},
        {rate("4242", "Saree", "1", "1", "1", "1"), "User does not belong to this shop."},
        {rate("1001", "Parachute", "1", "1", "1", "1"), "Unknown cloth."},
        {rate("1001", "Saree", "1", "-1", "1", "1"), "Enter every rate as a number of 0 or more."},
        {rate("1001", "Saree", "1", "1", "1..", "1"), "Enter every rate as a number of 0 or more."},
        {rate("1001", "Saree", "1", "1", "1", ""), "Enter every rate as a number of 0 or more."},
    };
    // The rows that name Saree send a wash rate of 1, so a refused write that still got through
    // would replace the 65.00 read after the loop.
    for (const Bad &b : bad) {
        const Answer a = post(kUpdateRate, b.fields);
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_EQ(a.text("message"), b.message);
    }
    // The employee's refused write left the owner's rates in place.
    EXPECT_EQ(post(kClothRatePath, {{"cloth_name", "Saree"}, {"branch_code", "BR01"}}).at("/bills/0/wash_rate"),
              "65.00");
}
