// Bill entry and lines over loopback: shop settings read by billing, bill numbers per branch and
// fiscal year (also under concurrent creation), clients and bookings, adding lines, and the
// totals with GST in paise.
#include <set>
#include <thread>

#include "server_fixture.h"

using ServerBillingSettings = ServerTest;

// Reads the settings that billing starts from, first with a known branch or user and then mostly
// with an unknown one. An unknown branch (BR99) or user (4242) is an error, but an unknown cloth
// is a success with no rates.
TEST_F(ServerBillingSettings, DeliveryDaysClothsWorkTypesAndRates) {
    const Answer days = post(kDeliveryDaysPath, {{"branch_code", "BR01"}});
    EXPECT_EQ(days.flag("success"), true);
    // The four values are joined so that one comparison checks them all and their order: 3 for dry
    // cleaning, 1 for press, 2 for washing, 4 for other.
    EXPECT_EQ(days.at("/data/dryclean") + days.at("/data/press") + days.at("/data/washing") + days.at("/data/other"),
              "3124");
    EXPECT_EQ(post(kDeliveryDaysPath, {{"branch_code", "BR99"}}).flag("success"), false);

    const Answer cloths = post(kClothListPath, {{"userId", "1002"}});
    EXPECT_EQ(cloths.text("status"), "success");
    // ASSERT rather than EXPECT, because the next check reads entry 5 as the last of six.
    ASSERT_EQ(cloths.size("/data"), 6u);
    EXPECT_EQ(cloths.at("/data/0/cloth_name") + "," + cloths.at("/data/5/cloth_name"), "Shirt,Bedsheet");
    EXPECT_EQ(post(kClothListPath, {{"userId", "4242"}}).text("status"), "error");

    // The prefix serves twice: "dc" gives both the endpoint get_dc_types.php and the answer's
    // fields dc_type, dc_color and dc_icon_url.
    struct TypeCase {
        const char *prefix, *first;
    } const types[] = {{"dc", "Normal DC"}, {"press", "Normal Press"}, {"wash", "Normal Wash"}, {"job", "Rafoo"}};
    for (const auto &t : types) {
        SCOPED_TRACE(t.prefix);
        const Answer a = postRaw(std::string("/applications/varorivova/setting/get_") + t.prefix + "_types.php", "",
                                 kFormType);
        EXPECT_EQ(a.text("status"), "success") << a.body;
        EXPECT_EQ(a.size("/data"), 3u);
        const std::string p = std::string("/data/0/") + t.prefix;
        EXPECT_EQ(a.at(p + "_type"), t.first);
        EXPECT_EQ(a.at(p + "_color").front(), '#');
        EXPECT_EQ(a.at(p + "_icon_url"), "");
    }

    const Answer rate = post(kClothRatePath, {{"cloth_name", "Saree"}, {"branch_code", "BR01"}});
    EXPECT_EQ(rate.text("status"), "success");
    EXPECT_EQ(rate.at("/bills/0/dc_rate") + " " + rate.at("/bills/0/press_rate") + " " +
                  rate.at("/bills/0/wash_rate") + " " + rate.at("/bills/0/job_rate") + " " +
                  rate.at("/bills/0/other_rate"),
              "150.00 30.00 60.00 50.00 50.00");
    // A cloth without rates must not look like a failure to the caller, so the answer stays a
    // success and its list is empty.
    const Answer unknown = post(kClothRatePath, {{"cloth_name", "Parachute"}, {"branch_code", "BR01"}});
    EXPECT_EQ(unknown.text("status"), "success");
    EXPECT_EQ(unknown.size("/bills"), 0u);
    // Besides the count, the text itself must be an empty JSON array, not null or some other empty
    // value.
    EXPECT_EQ(unknown.at("/bills"), "[]");
    EXPECT_EQ(post(kClothRatePath, {{"cloth_name", "Shirt"}, {"branch_code", "BR99"}}).text("status"), "error");
}

// A well-formed number that nobody has gives an empty list, while a malformed one is an error.
TEST_F(ServerBillingSettings, ClientLookUpByTenDigits) {
    const Answer found = post(kClientLookupPath, {{"mobile_no", "9123456780"}, {"branch_code", "BR01"}});
    EXPECT_EQ(found.text("status"), "success");
    EXPECT_EQ(found.at("/data/0/c_name"), "Arjun Mehta");
    EXPECT_EQ(post(kClientLookupPath, {{"mobile_no", "9000000000"}, {"branch_code", "BR01"}}).size("/data"), 0u);
    // Nine digits, eleven digits, a country prefix and nothing at all: the number is neither cut
    // nor completed to make it fit.
    for (const char *bad : {"912345678", "91234567801", "+919123456780", ""})
        EXPECT_EQ(post(kClientLookupPath, {{"mobile_no", bad}, {"branch_code", "BR01"}}).text("status"), "error")
            << bad;
}

// Fixture for the tests that create bills. They send requests to the server and also use SQL on
// its database: exec arranges what no request here sets up, and rows and count check what was
// really stored.
class ServerBills : public FileDbServerTest {
protected:
    // Adds shop BR02 with its own user 2001, for cases where a user, booking or bill of one shop
    // is used with another. The user's branch_code ties it to the new shop.
    void addSecondShop() {
        exec("INSERT INTO shops (branch_code, shop_name, created_at) VALUES ('BR02', 'Second Shop', '2025-01-01')");
        exec(
            "INSERT INTO users (user_id, login_name, password_hash, branch_code, user_type, regis_date) VALUES "
            "('2001', 'owner2', 'x', 'BR02', 'Owner', '2025-01-01')");
    }
    // The argument is pasted straight after FROM, so a caller may add a condition, as in "clients
    // WHERE c_name = 'Rush'". The result is text and is compared with strings such as "3".
    std::string count(const std::string &table) { return rows("SELECT COUNT(*) FROM " + table)[0][0]; }
};

// Two shops each have a client of the same number: the look-up answers only the shop it names, the
// older client of the other shop included, and names the shop in each record.
TEST_F(ServerBills, ClientLookUpAnswersOnlyTheAskedShop) {
    addSecondShop();
    // BR02's bill comes first, so its client is the older one. A look-up by number alone that took
    // the first match would then answer BR01 with the wrong client.
    ASSERT_EQ(createBill(kWashing, "15-01-2025", "9000000009", "2001", "BR02").text("status"), "success");
    ASSERT_EQ(createBill(kWashing, "16-01-2025", "9000000009", "1002", "BR01").text("status"), "success");
    // Both clients were created under the same default name, so they are renamed to show which
    // shop's record comes back.
    exec("UPDATE clients SET c_name = 'Other Shop Client' WHERE mobile = '9000000009' AND branch_code = 'BR02'");
    exec("UPDATE clients SET c_name = 'Own Client' WHERE mobile = '9000000009' AND branch_code = 'BR01'");
    for (const auto &[branch, name] : {std::pair{"BR01", "Own Client"}, {"BR02", "Other Shop Client"}}) {
        SCOPED_TRACE(branch);
        const Answer a = post(kClientLookupPath, {{"mobile_no", "9000000009"}, {"branch_code", branch}});
        ASSERT_EQ(a.text("status"), "success") << a.body;
        ASSERT_EQ(a.size("/data"), 1u) << a.body;
        EXPECT_EQ(a.at("/data/0/c_name"), name);
        EXPECT_EQ(a.at("/data/0/branch_code"), branch);
    }
    EXPECT_EQ(post(kClientLookupPath, {{"mobile_no", "9000000009"}, {"branch_code", "BR99"}}).text("status"), "error");
    // Without a shop nothing is answered: the field is required.
    const Answer noShop = post(kClientLookupPath, {{"mobile_no", "9000000009"}});
    // A missing field is an HTTP 400, whereas a field with a refused value is answered with status
    // 200 and an error in the body, as the creation and line tests expect.
    EXPECT_EQ(noShop.status, 400);
    EXPECT_EQ(noShop.size("/data"), 0u);
}

// A bill number is branch, fiscal year and a four-digit serial. The serial counts separately for
// each pair of branch and year, and the year runs from April to March, so 31-03-2025 belongs to
// 2024-25 and the next day to 2025-26.
TEST_F(ServerBills, NumbersPerBranchAndFiscalYear) {
    addSecondShop();
    struct Case {
        const Kind &kind;
        const char *date, *userId, *branch, *billNo;
    } const cases[] = {
        {kDryClean, "31-03-2025", "1002", "BR01", "BR01/2024-25/0001"},
        {kPress, "31-03-2025", "1002", "BR01", "BR01/2024-25/0002"},  // one series for all kinds
        {kWashing, "01-04-2025", "1002", "BR01", "BR01/2025-26/0001"},  // April starts a new year
        {kOther, "15-01-2026", "1001", "BR01", "BR01/2025-26/0002"},
        {kDryClean, "1-4-2024", "1002", "BR01", "BR01/2024-25/0003"},
        {kDryClean, "31-03-2025", "2001", "BR02", "BR02/2024-25/0001"},  // each branch its own series
        {kWashing, "29-02-2028", "1002", "BR01", "BR01/2027-28/0001"},
    };
    std::set<std::string> ids;
    // The cases share one database and each expected serial builds on the cases before it, so
    // their order matters. 1-4-2024 gets 0003 although it is the earliest date: serials follow
    // creation, not the bill date. It also shows that a day and month of one digit are accepted.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind.billType) + " " + c.date + " " + c.branch);
        const Answer a = createBill(c.kind, c.date, "9876543210", c.userId, c.branch);
        EXPECT_EQ(a.text("status"), "success") << a.body;
        EXPECT_EQ(a.text("bill_no"), c.billNo);
        ids.insert(a.at("/bill_id"));
    }
    // Serial 0001 occurs in four of the cases, yet every bill must have its own id across branches
    // and years.
    EXPECT_EQ(ids.size(), std::size(cases));
    // Dates arrive day first and are stored year first, so 15-01-2026 becomes 2026-01-15. A new
    // bill starts as In Process.
    EXPECT_EQ(rows("SELECT bill_type, bill_date, deliv_date, work_status FROM bills WHERE bill_no = "
                   "'BR01/2025-26/0002'")[0],
              (std::vector<std::string>{"Other", "2026-01-15", "2026-01-15", "In Process"}));
}

// Eight threads create five bills each in one branch and fiscal year, so all 40 requests compete
// for the same serial counter.
TEST_F(ServerBills, ConcurrentCreationGivesDistinctSerials) {
    constexpr int kThreads = 8, kEach = 5;
    // The outer vector has its full size before any thread starts, and each thread appends only to
    // its own element, so no lock is needed.
    std::vector<std::vector<std::string>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; numbers can be captured by reference
        // because the threads are joined before it goes out of scope.
        threads.emplace_back([this, t, &numbers] {
            // Each thread has its own connection, so the requests can overlap on the server
            // instead of queuing on a shared client.
            httplib::Client own("127.0.0.1", server->port());
            for (int i = 0; i < kEach; ++i) {
                // Adding 100 keeps the suffix at three digits, so the numbers have the required
                // ten: 9000000100 for thread 0 up to 9000000107 for thread 7.
                const auto r = own.Post(billingPath(kPress, "create_bill.php"),
                                        formEncode({{"bill_type", "Press"},
                                                    {"client_name", "Rush"},
                                                    {"whatsapp_no", "9000000" + std::to_string(100 + t)},
                                                    {"user_id", "1002"},
                                                    {"branch_code", "BR01"},
                                                    {"bill_date", "10-06-2025"},
                                                    {"bill_time", "09:00:00"},
                                                    {"deliv_date", "11-06-2025"}}),
                                        kFormType);
                // A failed request leaves the body empty, so its serial is missing from the
                // comparison below; a null result is never dereferenced inside the thread.
                Answer a;
                a.body = r ? r->body : "";
                numbers[t].push_back(a.text("bill_no"));
            }
        });
    }
    // The lists may be read only after every thread has finished writing.
    for (auto &thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto &list : numbers)
        distinct.insert(list.begin(), list.end());
    // Comparing with the full set 0001 to 0040 rules out repeats and gaps alike: a serial given
    // twice would collapse in the set and leave fewer than 40.
    std::set<std::string> expected;
    for (int serial = 1; serial <= kThreads * kEach; ++serial) {
        char text[32];
        std::snprintf(text, sizeof text, "BR01/2025-26/%04d", serial);
        expected.insert(text);
    }
    EXPECT_EQ(distinct, expected);
    // The five bills of a thread share one mobile number, so the first creates the client and the
    // others reuse it: 8 clients, not 40.
    EXPECT_EQ(count("clients WHERE c_name = 'Rush'"), std::to_string(kThreads));
}

// Each case spoils a good dry-clean request in one respect and expects an error. The counts at the
// end show that no refusal left a bill, a number series or a client behind.
TEST_F(ServerBills, CreationRefusalsCreateNothing) {
    addSecondShop();
    struct Case {
        const char *what;
        Fields fields;  // replacing the good request's fields of the same name
    } const cases[] = {
        {"kind of another endpoint", {{"bill_type", "Press"}}},
        {"user of another shop", {{"user_id", "2001"}}},
        {"unknown user", {{"user_id", "4242"}}},
        {"short number", {{"whatsapp_no", "987654321"}}},
        {"number with a plus", {{"whatsapp_no", "+919876543210"}}},
        {"blank name", {{"client_name", "   "}}},
        {"ISO bill date", {{"bill_date", "2025-01-15"}}},
        {"no such day", {{"bill_date", "31-02-2025"}}},
        {"bad time", {{"bill_time", "25:00:00"}}},
        {"bad delivery date", {{"deliv_date", "tomorrow"}}},
        {"unknown booking", {{"booking_no", "BK9999"}, {"from_booking", "1"}}},
        {"booking of another shop", {{"branch_code", "BR02"}, {"user_id", "2001"}, {"booking_no", "BK0001"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The request that every case starts from. Its mobile number belongs to no client, so a
        // client found under it afterwards could only come from a refused request.
        Fields fields = {{"bill_type", "Dry Clean"}, {"client_name", "Neha Joshi"}, {"whatsapp_no", "9000000001"},
                         {"user_id", "1002"},        {"branch_code", "BR01"},       {"bill_date", "15-01-2025"},
                         {"bill_time", "10:15:00"},  {"deliv_date", "18-01-2025"}};
        // A field of the same name is overwritten, since appending it would send two values for
        // one name. Fields that the base lacks, such as booking_no, are appended.
        for (const auto &[name, value] : c.fields) {
            bool replaced = false;
            for (auto &field : fields)
                if (field.first == name)
                    field.second = value, replaced = true;
            if (!replaced)
                fields.emplace_back(name, value);
        }
        const Answer a = post(billingPath(kDryClean, "create_bill.php"), fields);
        // The refusal is carried in the body, with a message to show, while the HTTP status stays
        // 200.
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_FALSE(a.text("message").empty());
        EXPECT_FALSE(a.has("bill_no"));
    }
    // The demo shop's own bills (fiscal year 2022-23, and three of this year) aside.
    EXPECT_EQ(count("bills WHERE fiscal_year <> '2022-23'"), "3");
    // Serial series are rows too: a request dated 15-01-2025 that got as far as taking a number
    // would have opened one for 2024-25.
    EXPECT_EQ(count("bill_serials WHERE fiscal_year <> '2022-23'"), "1");
    EXPECT_EQ(count("clients WHERE mobile = '9000000001'"), "0");
}

// The first bill for an unknown number creates its client and the second reuses it; then a bill
// made from a booking is linked from both sides.
TEST_F(ServerBills, NewNumberMakesAClientAndABookingLinksOnce) {
    ASSERT_EQ(createBill(kWashing, "15-01-2025", "9000000009").text("status"), "success");
    ASSERT_EQ(createBill(kWashing, "16-01-2025", "9000000009").text("status"), "success");
    // The whole result is compared, so a second client row for the number would fail here.
    EXPECT_EQ(rows("SELECT c_name, branch_code FROM clients WHERE mobile = '9000000009'"),
              (std::vector<std::vector<std::string>>{{"Meera Iyer", "BR01"}}));
    // The next entry finds the new client by that number.
    EXPECT_EQ(post(kClientLookupPath, {{"mobile_no", "9000000009"}, {"branch_code", "BR01"}}).at("/data/0/c_name"),
              "Meera Iyer");

    const Fields fromBooking = {{"booking_no", "BK0001"}, {"from_booking", "1"}, {"client_mobile", "9876543210"}};
    const Answer made = createBill(kDryClean, "17-01-2025", "9876543210", "1002", "BR01", fromBooking);
    ASSERT_EQ(made.text("status"), "success") << made.body;
    // The booking must hold the id and number of its bill, and the bill in turn the booking's
    // number. Checking one side alone would miss a link that was half written.
    EXPECT_EQ(rows("SELECT bill_id, bill_no FROM bookings WHERE booking_no = 'BK0001'")[0],
              (std::vector<std::string>{made.at("/bill_id"), made.text("bill_no")}));
    EXPECT_EQ(rows("SELECT booking_no, from_booking, client_mobile FROM bills WHERE bill_id = " + made.at("/bill_id"))[0],
              (std::vector<std::string>{"BK0001", "1", "9876543210"}));
    // A second bill for the same booking is refused.
    EXPECT_EQ(createBill(kDryClean, "17-01-2025", "9876543210", "1002", "BR01", fromBooking).text("status"), "error");
}

// One press bill is looked up three times by its number. Only the request with its own kind and
// branch may find it, because the number alone does not decide.
TEST_F(ServerBills, HeaderLookUpByNumberKindAndBranch) {
    const Answer made = createBill(kPress, "15-01-2025");
    const std::string billNo = made.text("bill_no");
    const auto header = [this, &billNo](const Kind &kind, const char *branch) {
        return post(billingPath(kind, "get_%s_bill_header.php"), {{"billNo", billNo}, {"branch_code", branch}});
    };
    const Answer found = header(kPress, "BR01");
    EXPECT_EQ(found.flag("success"), true);
    EXPECT_EQ(found.at("/data/bill_id"), made.at("/bill_id"));
    EXPECT_EQ(found.at("/data/bill_no"), billNo);
    EXPECT_EQ(header(kDryClean, "BR01").flag("success"), false);  // a press bill is no dry-clean bill
    EXPECT_EQ(header(kPress, "BR02").flag("success"), false);
}

// Each case has a single reason for refusal, and its other values agree with each other. The
// "other" bill lends a real id and number, so those cases fail on the mismatch and not because the
// bill does not exist.
TEST_F(ServerBills, AddLineRefusesWhatIsNotItsBill) {
    addSecondShop();
    const Answer dc = createBill(kDryClean, "15-01-2025");
    const Answer other = createBill(kOther, "15-01-2025");
    const std::string id = dc.at("/bill_id"), no = dc.text("bill_no");
    struct Case {
        const char *what;
        const Kind &kind;
        // These are std::string because some are filled from answers; a bare pointer into such a
        // temporary would dangle once the table is built.
        std::string billId, billNo, qty, rate, userId, branch;
    } const cases[] = {
        {"empty bill id", kDryClean, "", no, "1", "10", "1002", "BR01"},
        {"unknown bill id", kDryClean, "99999", no, "1", "10", "1002", "BR01"},
        {"bill id not a number", kDryClean, "1 OR 1=1", no, "1", "10", "1002", "BR01"},
        {"bill of another kind", kDryClean, other.at("/bill_id"), other.text("bill_no"), "1", "10", "1002", "BR01"},
        {"number of another bill", kDryClean, id, other.text("bill_no"), "1", "10", "1002", "BR01"},
        {"branch of another shop", kDryClean, id, no, "1", "10", "2001", "BR02"},
        {"user of another shop", kDryClean, id, no, "1", "10", "2001", "BR01"},
        {"zero quantity", kDryClean, id, no, "0", "10", "1002", "BR01"},
        {"negative quantity", kDryClean, id, no, "-2", "10", "1002", "BR01"},
        {"quantity no number", kDryClean, id, no, "two", "10", "1002", "BR01"},
        {"negative rate", kDryClean, id, no, "1", "-5", "1002", "BR01"},
        {"rate no number", kDryClean, id, no, "1", "12,5", "1002", "BR01"},
    };
    // "1 OR 1=1" must fail as an id that is not a number instead of reaching a query. "12,5" is
    // refused although "1,000" is accepted as a quantity elsewhere: a comma may group digits but
    // is no decimal point.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = addLine(c.kind, c.billId, c.billNo, "Shirt", c.qty, c.rate, c.userId, c.branch);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_EQ(a.flag("success"), false);
    }
    // The demo's bills of this year have four lines.
    EXPECT_EQ(count("bill_items WHERE bill_id IN (SELECT bill_id FROM bills WHERE fiscal_year <> '2022-23')"), "4");
    // The same bill accepts a good line, so the refusals were not due to the bill itself. Blanks
    // and leading zeros are dropped: " 007 " is stored as the number 7.0, and the rate "60" as the
    // text 60.00.
    EXPECT_EQ(addLine(kDryClean, id, no, "Shirt", " 007 ", "60", "1002", "BR01").text("status"), "success");
    EXPECT_EQ(rows("SELECT qty, rate_text FROM bill_items WHERE bill_id = " + id)[0], (std::vector<std::string>{"7.0", "60.00"}));
}

// Halves of a paisa round up, and GST is rounded once on the combined rate. For 10.50 at 5 %,
// 0.525 becomes 0.53 and the grand total 11.03; rounding the two 2.5 % shares apart would give
// 0.26 twice, so 0.52. The amount of 3 x 1.005 must be 3.02, which binary floating point would
// miss, as it holds 1.005 slightly too low.
TEST_F(ServerBills, TotalsAndGstInPaiseWithExactHalves) {
    struct Line {
        const char *qty, *rate, *amount;
    };
    struct Case {
        const char *what, *gstStatus;
        // Hundredths of a percent, so 250 and 250 make the 5.00 shown as the GST rate.
        int sgstBp, cgstBp;
        std::vector<Line> lines;
        const char *totQty, *billAmt, *gstRate, *gstAmt, *grandAmt;
    } const cases[] = {
        {"5 % of 10.50 is 0.525", "Applicable", 250, 250, {{"1", "10.50", "10.50"}}, "1", "10.50", "5.00", "0.53",
         "11.03"},
        {"3 x 1.005 is 3.015", "Applicable", 900, 900, {{"3", "1.005", "3.02"}}, "3", "3.02", "18.00", "0.54", "3.56"},
        {"12.5 % of 1.00", "Applicable", 625, 625, {{"1", "1", "1.00"}}, "1", "1.00", "12.50", "0.13", "1.13"},
        {"two lines at 18 %", "Applicable", 900, 900, {{"3", "12.5", "37.50"}, {"2", "60", "120.00"}}, "5",
         "157.50", "18.00", "28.35", "185.85"},
        {"GST not applicable", "Not Applicable", 900, 900, {{"2", "0.125", "0.25"}}, "2", "0.25", "0.00", "0.00",
         "0.25"},
        {"free line", "Applicable", 900, 900, {{"4", "0", "0.00"}}, "4", "0.00", "18.00", "0.00", "0.00"},
        {"no lines yet", "Applicable", 900, 900, {}, "0", "0.00", "18.00", "0.00", "0.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rates are set before the bill is created and each case gets a new bill, so neither
        // old rates nor earlier lines enter its totals. With "Not Applicable" the shop keeps its
        // 900 and 900, but the bill must show 0.00.
        exec("UPDATE shops SET gst_status = '" + std::string(c.gstStatus) + "', sgst_rate_bp = " +
             std::to_string(c.sgstBp) + ", cgst_rate_bp = " + std::to_string(c.cgstBp));
        const Answer bill = createBill(kWashing, "15-01-2025");
        const std::string id = bill.at("/bill_id"), no = bill.text("bill_no");
        for (const Line &line : c.lines)
            ASSERT_EQ(addLine(kWashing, id, no, "Shirt", line.qty, line.rate).text("status"), "success");
        const Answer view = viewItems(kWashing, id, no);
        ASSERT_EQ(view.text("status"), "success") << view.body;
        // Items are expected in the order in which they were added.
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(view.at("/items/" + std::to_string(i) + "/amount"), c.lines[i].amount);
        EXPECT_EQ(view.at("/header/tot_qty"), c.totQty);
        EXPECT_EQ(view.at("/header/bill_amt"), c.billAmt);
        EXPECT_EQ(view.at("/header/tot_gst_rate"), c.gstRate);
        EXPECT_EQ(view.at("/header/tot_gst_amt"), c.gstAmt);
        EXPECT_EQ(view.at("/header/grand_amt"), c.grandAmt);
    }
}

// Lines past the bound are refused with the program's text and never stored; the bill's total
// stays within the bound too, so nothing stored or summed wraps.
TEST_F(ServerBills, AmountsPastTheBoundAreRefusedNotWrapped) {
    // All cases use this one bill and their order counts: the first eight must leave it empty, the
    // ninth fills it exactly to the bound, and the last then fails on the total with just 0.01.
    const Answer bill = createBill(kDryClean, "15-01-2025");
    const std::string id = bill.at("/bill_id"), no = bill.text("bill_no");
    struct Case {
        const char *qty, *rate, *message;  // message empty: stored
    } const cases[] = {
        {"999999999", "999999999", "Amount must not exceed 100000000000.00."},
        {"100000", "1000000.000001", "Amount must not exceed 100000000000.00."},
        {"1000000000", "1", "Enter valid quantity (> 0)"},
        {"2", "1000000000", "Enter valid rate (>= 0)"},
        {"2", "0.1234567", "Enter valid rate (>= 0)"},
        {"2.5", "10", "Enter valid quantity (> 0)"},
        {"1", "1e400", "Enter valid rate (>= 0)"},
        {"-0", "10", "Enter valid quantity (> 0)"},
        {"100000", "1000000", ""},  // exactly the bound
        {"1", "0.01", "Bill total must not exceed 100000000000.00."},
    };
    // Quantity and rate are checked before their product. 999999999 passes both checks and fails
    // on the amount, while 1000000000 already fails as a quantity or a rate. A rate may have six
    // decimals but not seven: 100000 x 1000000.000001 gets as far as the amount, 100000000000.10,
    // and is refused there.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.qty) + " x " + c.rate);
        const Answer a = addLine(kDryClean, id, no, "Shirt", c.qty, c.rate);
        EXPECT_EQ(a.status, 200);
        if (*c.message) {
            EXPECT_EQ(a.text("status"), "error") << a.body;
            EXPECT_EQ(a.flag("success"), false);
            EXPECT_EQ(a.text("message"), c.message);
        } else {
            EXPECT_EQ(a.text("status"), "success") << a.body;
        }
    }
    EXPECT_EQ(count("bill_items WHERE bill_id = " + id), "1");
    const Answer view = viewItems(kDryClean, id, no);
    EXPECT_EQ(view.at("/items/0/amount"), "100000000000.00");
    EXPECT_EQ(view.at("/header/bill_amt"), "100000000000.00");
    // The bound applies to the amount before GST, so the grand total may exceed it, here by 18 %.
    EXPECT_EQ(view.at("/header/grand_amt"), "118000000000.00");
}

// The number rule of the line: grouping, a trailing point and an exponent are read exactly;
// the amount is the exact product, rounded once.
TEST_F(ServerBills, LineNumbersAreReadExactly) {
    // Rounding the rate first would show: 50 x 0.90505 is 45.2525 and gives 45.25, but 0.91 would
    // give 45.50; 2 x 0.005 is 0.01, but a rate rounded to 0.01 would give 0.02. Commas may also
    // group in the Indian way, as in 1,50,000.5.
    struct Case {
        const char *qty, *rate, *amount;
    } const cases[] = {
        {"50", "0.90505", "45.25"}, {"1,000", "1.5", "1500.00"}, {"3", "12.", "36.00"},
        {"1e1", "1.05E-1", "1.05"}, {" 2\t", "\n0.005 ", "0.01"}, {"1", "1,50,000.5", "150000.50"},
    };
    const Answer bill = createBill(kPress, "15-01-2025");
    const std::string id = bill.at("/bill_id"), no = bill.text("bill_no");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(std::string(c.qty) + " x " + c.rate);
        // ASSERT keeps lines and cases in step: line i is read back as item i of the one bill, and
        // a refused line would shift all later ones.
        ASSERT_EQ(addLine(kPress, id, no, "Shirt", c.qty, c.rate).text("status"), "success");
        EXPECT_EQ(viewItems(kPress, id, no).at("/items/" + std::to_string(i) + "/amount"), c.amount);
    }
}
