// Revenue, net profit, expenses, dues paid and the advance reports: each figure read from the
// ledger and the expenses the payment screens write, so the reports agree with each other, with
// their own rows and with a payment or expense just entered.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "server_fixture.h"

namespace {

// The replies do not share one form: net profit carries a boolean in `status`, read with `flag`,
// while the others refuse a request with the word "error", read with `text`. The remaining-advance
// report is posted without dates because it gives present balances; the others are asked for a
// period.
const std::string kRevenue = "/applications/revudavedaraz/reports/revenue_report.php";
const std::string kNetProfit = "/applications/varorivova/reports/net_profit_report.php";
const std::string kExpenses = "/applications/varorivova/reports/expenses_report.php";
const std::string kPendPaid = "/applications/veltraneappapi/reports/pend_paid_report.php";
const std::string kAdvanceAmt = "/applications/varorivova/reports/advance_amt_report.php";
const std::string kAdvanceSpend = "/applications/varorivova/reports/advance_spend_report.php";
const std::string kAdvanceRemain = "/applications/varorivova/reports/advance_remain_report.php";

// "123.45" or "-5.00" in paise; the test fails on anything else.
std::int64_t paise(const std::string &text) {
    // The sign is taken off before parsing and put back at the end, because "-0.50" would
    // otherwise give a whole part of 0 and lose its minus. "-5.00" is read as 5 and 0, makes 500
    // and returns -500. Empty text makes sscanf match nothing, so the check fails but the function
    // still returns 0 and the test goes on.
    long long whole = 0;
    int cents = 0;
    const bool negative = !text.empty() && text[0] == '-';
    EXPECT_EQ(std::sscanf(text.c_str() + (negative ? 1 : 0), "%lld.%2d", &whole, &cents), 2) << text;
    const std::int64_t v = whole * 100 + cents;
    return negative ? -v : v;
}

std::string today() {
    // Uses the local time zone, so the date can differ from the UTC date around midnight. The ten
    // characters and the terminator fit in the buffer.
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &tm);
    return out;
}

std::string fiscalYearNow() {
    const std::string d = today();
    const int y = std::stoi(d.substr(0, 4)), m = std::stoi(d.substr(5, 2));
    // The fiscal year starts in April and is named by its first year: 2025-03-31 gives "2024-25"
    // and 2025-04-01 gives "2025-26". The modulo keeps the second part at two digits over a
    // century, so 2099 gives "2099-00".
    const int first = m >= 4 ? y : y - 1;
    char out[16];
    std::snprintf(out, sizeof out, "%d-%02d", first, (first + 1) % 100);
    return out;
}

class ServerMoneyReportsMore : public ServerTest {
protected:
    // The default range is wide enough to take in the whole demo seed. `extra` is added after the
    // three common fields, and the branch is fixed, so a test of another shop has to call `post`
    // itself.
    Answer period(const std::string &path, const std::string &from = "2000-01-01", const std::string &to = "2100-12-31",
                  const Fields &extra = {}) {
        Fields f{{"branch_code", "BR01"}, {"fromDate", from}, {"toDate", to}};
        f.insert(f.end(), extra.begin(), extra.end());
        return post(path, f);
    }
    // Σ of one key over the array at `list`.
    std::int64_t sum(const Answer &a, const std::string &list, const std::string &key) {
        // Adding whole paise keeps the comparisons exact, which adding doubles would not. An empty
        // list sums to 0 and so matches a total of "0.00".
        std::int64_t total = 0;
        for (size_t i = 0; i < a.size(list); ++i)
            total += paise(a.at(list + "/" + std::to_string(i) + "/" + key));
        return total;
    }
    std::string column(const Answer &a, const std::string &list, const std::string &key) {
        // Joining the values in reply order lets one comparison check the number of rows, their
        // content and their sorting together.
        std::string out;
        for (size_t i = 0; i < a.size(list); ++i)
            out += (i ? "," : "") + a.at(list + "/" + std::to_string(i) + "/" + key);
        return out;
    }
    // Revenue, net profit and the row reports over one range agree figure by figure.
    void expectAgreement(const std::string &from, const std::string &to) {
        // The range is added to every failure message below, since the same checks run for several
        // ranges.
        SCOPED_TRACE(from + ".." + to);
        const Answer rev = period(kRevenue, from, to);
        const Answer np = period(kNetProfit, from, to);
        // These two stop the helper when a report was refused, as the figures after them would
        // then be missing. They return from this helper and not from the calling test, which
        // continues.
        ASSERT_EQ(rev.text("status"), "success") << rev.body;
        ASSERT_EQ(np.flag("status"), true) << np.body;
        // The billed and booked amounts are checked here against their own rows, but they take no
        // part in the income below, which counts money received.
        const char *keys[] = {"bill_amount", "bill_paid_amt", "booking_amount", "booking_paid_amt", "advance_amount",
                              "pend_paid_amt"};
        for (const char *k : keys)
            EXPECT_EQ(sum(rev, "/rows", k), paise(rev.at(std::string("/totals/") + k))) << k;
        // Income is the sum of four receipts: paid on bills, paid on bookings without a bill,
        // advances taken and old dues paid. With 100.00 of dues and 1500.00 of advance on one day
        // it is 1600.00. Spending an advance is not among them, so that money is counted once,
        // when it comes in.
        const std::int64_t income = paise(rev.at("/totals/bill_paid_amt")) + paise(rev.at("/totals/booking_paid_amt")) +
                                    paise(rev.at("/totals/advance_amount")) + paise(rev.at("/totals/pend_paid_amt"));
        // The two reports name the same figures differently: `no_bill_paid` in net profit is
        // `booking_paid_amt` in revenue, and `pending_paid` is `pend_paid_amt`.
        EXPECT_EQ(paise(np.text("bill_paid")), paise(rev.at("/totals/bill_paid_amt")));
        EXPECT_EQ(paise(np.text("no_bill_paid")), paise(rev.at("/totals/booking_paid_amt")));
        EXPECT_EQ(paise(np.text("advance_amount")), paise(rev.at("/totals/advance_amount")));
        EXPECT_EQ(paise(np.text("pending_paid")), paise(rev.at("/totals/pend_paid_amt")));
        EXPECT_EQ(paise(np.text("total_revenue")), income);
        EXPECT_EQ(paise(np.text("total_income")), income);
        // Net profit gives one expense total, so it is compared with the sum of the expense rows
        // over the same dates. The difference is then worked out from that total and may be
        // negative.
        EXPECT_EQ(paise(np.text("total_expenses")), sum(period(kExpenses, from, to), "/Expenses", "exp_amt"));
        EXPECT_EQ(paise(np.text("net_profit")), income - paise(np.text("total_expenses")));
        EXPECT_EQ(paise(np.text("advance_amount")), sum(period(kAdvanceAmt, from, to), "/advance", "adv_amt"));
        // The mode has to be sent even when no narrowing is wanted, because this report answers
        // 400 without it.
        EXPECT_EQ(paise(np.text("pending_paid")),
                  sum(period(kPendPaid, from, to, {{"MOP", "All"}}), "/pendings", "paid_amt"));
    }
};

TEST_F(ServerMoneyReportsMore, TheDemoSeedAgreesAcrossTheReports) {
    expectAgreement("2000-01-01", "2100-12-31");
    // A short range inside the seed shows that the reports cut the period at the same days, which
    // the whole range cannot show.
    expectAgreement("2023-01-15", "2023-01-16");

    const Answer rev = period(kRevenue, "2023-01-12", "2023-01-16");
    // One row a day, oldest first, with both end dates included. Row 0 is therefore the 12th and
    // row 4 the 16th, which the next check relies on.
    EXPECT_EQ(column(rev, "/rows", "date"), "2023-01-12,2023-01-13,2023-01-14,2023-01-15,2023-01-16");
    EXPECT_EQ(rev.at("/rows/0/advance_amount") + "|" + rev.at("/rows/4/pend_paid_amt"), "50.00|20.00");
    // A range of a single day works because the end date counts in full.
    EXPECT_EQ(period(kRevenue, "2025-01-18", "2025-01-18").at("/totals/booking_paid_amt"), "600.00");

    // Rahul's advance of 50.00, then spent on his bill of the next day; dues of 20.00 paid after.
    const Answer adv = period(kAdvanceAmt, "2023-01-01", "2023-01-31");
    EXPECT_EQ(adv.at("/advance/0/c_name") + "|" + adv.at("/advance/0/adv_amt") + "|" + adv.at("/advance/0/mode_of_payment") +
                  "|" + adv.at("/advance/0/date") + " " + adv.at("/advance/0/time"),
              "Rahul Deshpande|50.00|Cash|2023-01-12 10:30:00");
    const Answer spend = period(kAdvanceSpend, "2023-01-01", "2023-01-31", {{"serviceType", "All"}});
    // The row count is asserted first, so that the reads of row 0 below have a row to read and a
    // second spend would be noticed.
    ASSERT_EQ(spend.size("/spends"), 1u) << spend.body;
    EXPECT_EQ(spend.at("/spends/0/c_name") + "|" + spend.at("/spends/0/service_type") + "|" +
                  spend.at("/spends/0/adv_spend_amt") + "|" + spend.at("/spends/0/bill_no") + "|" +
                  spend.at("/spends/0/user_name"),
              "Rahul Deshpande|Other|50.00|BR01/2022-23/0004|Asha Quenby");
    // The same payment is asked for by two modes: Cash finds the 20.00 and Online finds nothing,
    // so the mode really narrows the rows.
    const Answer dues = period(kPendPaid, "2023-01-01", "2023-01-31", {{"MOP", "Cash"}});
    EXPECT_EQ(column(dues, "/pendings", "paid_amt") + "|" + dues.at("/pendings/0/c_mobileno1"), "20.00|9012345678");
    EXPECT_EQ(period(kPendPaid, "2023-01-01", "2023-01-31", {{"MOP", "Online"}}).size("/pendings"), 0u);

    const Answer exp = period(kExpenses, "2025-01-14", "2025-01-15");
    EXPECT_EQ(column(exp, "/Expenses", "exp_amt"), "120.00,450.00,850.50");
    EXPECT_EQ(exp.at("/Expenses/0/user_name") + "|" + exp.at("/Expenses/2/exp_name"), "Ravi Kumar|Detergent");
}

TEST_F(ServerMoneyReportsMore, PaymentsAndExpensesEnteredNowAppearInTheirReports) {
    // A fixed day on which the seed has no receipts or expenses, so row 0 of each report is the
    // entry made here and the totals below can be given as exact figures.
    const std::string day = "2025-06-01";
    // Arjun pays 100.00 of his dues, Meera brings an advance, the shop spends on detergent.
    const Answer arjun = post("/applications/veltraneappapi/payments/view_client_pend_amt.php",
                              {{"branch_code", "BR01"}, {"whatsAppNo", "9123456780"}});
    // The payment names the client by code, which is why the lookup by mobile number comes first.
    // `pendingAmt` is what stays owed after it: dues of 150.00 less 100.00 leave 50.00. This
    // endpoint is sent a full date and time in both fields, unlike the two saves that follow.
    ASSERT_EQ(post("/applications/veltraneappapi/payments/pay_pending_vadoz.php",
                   {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", day + " 10:00:00"}, {"time", day + " 10:00:00"},
                    {"clientCode", arjun.at("/data/c_code")}, {"paidAmt", "100"}, {"pendingAmt", "50.00"}, {"mop", "Card"}})
                  .flag("success"),
              true);
    const Answer meera = post("/applications/varorivova/payments/view_client_adv_amt.php",
                              {{"branch_code", "BR01"}, {"whatsAppNo", "9876543210"}});
    ASSERT_EQ(post("/applications/varorivova/payments/save_advance_vadoz.php",
                   {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", day}, {"time", "11:30:00"},
                    {"clientCode", meera.at("/data/c_code")}, {"advanceAmt", "1500.00"}, {"mop", "Online"}})
                  .flag("success"),
              true);
    // The expense endpoint spells its fields in its own way, `userid` in place of `userId`, and
    // answers with a status word where the payment endpoints give a boolean.
    ASSERT_EQ(post("/applications/varorivova/expenses/save_daily_expense.php",
                   {{"userid", "1001"}, {"branch_code", "BR01"}, {"date", day}, {"time", "12:00:00"},
                    {"expname", "Detergent"}, {"expdesp", "Bulk pack"}, {"expamt", "1250.50"}})
                  .text("status"),
              "success");

    EXPECT_EQ(period(kPendPaid, day, day, {{"MOP", "Card"}}).at("/pendings/0/paid_amt"), "100.00");
    EXPECT_EQ(period(kAdvanceAmt, day, day).at("/advance/0/adv_amt"), "1500.00");
    EXPECT_EQ(period(kExpenses, day, day).at("/Expenses/0/exp_amt"), "1250.50");
    // 100.00 of dues and 1500.00 of advance make 1600.00 received; less the expense of 1250.50
    // that leaves 349.50.
    const Answer np = period(kNetProfit, day, day);
    EXPECT_EQ(np.text("total_revenue") + "|" + np.text("total_expenses") + "|" + np.text("net_profit"),
              "1600.00|1250.50|349.50");
    expectAgreement(day, day);

    // Meera's advance is now the largest balance; it is spent on her current dry-clean bill.
    const Answer remain = post(kAdvanceRemain, {{"branch_code", "BR01"}, {"sort", "amt_desc"}});
    // Two clients hold a balance: Meera with 1500.00 and Farah with 50.00. Rahul is not listed, as
    // his advance was spent in full.
    EXPECT_EQ(column(remain, "/advance_remains", "c_name"), "Meera Iyer,Farah Khan");
    EXPECT_EQ(remain.at("/advance_remains/0/date") + " " + remain.at("/advance_remains/0/time"), day + " 11:30:00");
    // The bill is found by type, serial and the fiscal year running today, so the year is worked
    // out at run time. A fixed year would stop matching the following April.
    const Answer bill = post("/applications/varorivova/payments/view_all_bill_details.php",
                             {{"branch_code", "BR01"}, {"billType", "Press"}, {"serial", "3"}, {"fy_year", fiscalYearNow()}});
    ASSERT_EQ(bill.flag("success"), true) << bill.body;
    // The bill total is read from the server, so the test does not depend on its amount. 150000 is
    // the advance of 1500.00 in paise, and the text built from the rest is valid while the bill is
    // no larger than that. A bill of 94.40 would leave 140560, written "1405.60"; the padding
    // keeps 5 paise as ".05".
    const std::int64_t grand = paise(bill.text("grand_amt"));
    const std::int64_t leftAdvance = 150000 - grand;
    char leftText[32];
    std::snprintf(leftText, sizeof leftText, "%lld.%02lld", static_cast<long long>(leftAdvance / 100),
                  static_cast<long long>(leftAdvance % 100));
    // Paying from the advance sends no new money, so `paidAmt` is 0.00, and `advanceAmt` carries
    // the balance that remains afterwards, not the amount spent. The later date keeps this spend
    // apart from the entries of the first day.
    const Answer delivered = post("/applications/varorivova/payments/bill_delivered_vadoz.php",
                                  {{"request_id", "spend-1"}, {"billType", "Press"}, {"branch_code", "BR01"}, {"serial", "3"},
                                   {"bill_id", ""}, {"bill_no", ""}, {"fy_year", fiscalYearNow()}, {"date", "2025-06-02"},
                                   {"time", "09:45:00"}, {"userId", "1002"}, {"paidAmt", "0.00"}, {"pendingAmt", "0.00"},
                                   {"advanceAmt", leftText}, {"mop", "From Advance"}, {"deliv_qty", "4"}});
    ASSERT_EQ(delivered.flag("success"), true) << delivered.body;
    const Answer spend = period(kAdvanceSpend, "2025-06-02", "2025-06-02", {{"serviceType", "Press"}});
    ASSERT_EQ(spend.size("/spends"), 1u) << spend.body;
    // The amount spent was never sent, so this shows that the server records the bill total as the
    // spend.
    EXPECT_EQ(paise(spend.at("/spends/0/adv_spend_amt")), grand);
    EXPECT_EQ(spend.at("/spends/0/service_type") + "|" + spend.at("/spends/0/user_id") + "|" + spend.at("/spends/0/date"),
              "Press|1002|2025-06-02");
    // Each narrowing the screen sends, one at a time.
    const struct {
        Fields extra;
        size_t rows;
    } narrowings[] = {
        {{{"serviceType", "Dryclean"}}, 0},      {{{"serviceType", "All"}, {"clientName", "eera"}}, 1},
        {{{"serviceType", "All"}, {"userId", "1001"}}, 0}, {{{"serviceType", "All"}, {"billNo", "0003"}}, 1},
        {{{"serviceType", "All"}, {"minAmt", "99999"}}, 0}, {{{"serviceType", "All"}, {"clientName", "%"}}, 0},
    };
    // The filter under test stands last in each list, so `back()` names it in the failure message.
    for (const auto &n : narrowings)
        EXPECT_EQ(period(kAdvanceSpend, "2025-06-02", "2025-06-02", n.extra).size("/spends"), n.rows)
            << n.extra.back().first << "=" << n.extra.back().second;
    // The stored balance must equal the amount sent with the delivery, which ties the remaining
    // report to the spend report.
    EXPECT_EQ(paise(post(kAdvanceRemain, {{"branch_code", "BR01"}, {"clientName", "Meera"}})
                        .at("/advance_remains/0/adv_amt")),
              leftAdvance);
}

TEST_F(ServerMoneyReportsMore, AdvanceBalancesSortAndNarrowOnTheServer) {
    const Answer meera = post("/applications/varorivova/payments/view_client_adv_amt.php",
                              {{"branch_code", "BR01"}, {"whatsAppNo", "9876543210"}});
    // An advance that is smaller and older than Farah's 50.00, for a client whose name sorts after
    // hers. The two rows then have a definite order by name, amount and date.
    ASSERT_EQ(post("/applications/varorivova/payments/save_advance_vadoz.php",
                   {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", "2020-03-01"}, {"time", "08:00:00"},
                    {"clientCode", meera.at("/data/c_code")}, {"advanceAmt", "20.00"}, {"mop", "Cash"}})
                  .flag("success"),
              true);
    // Both directions of each key are listed, and they expect opposite orders. A sort that was
    // ignored would therefore fail one of each pair.
    const struct {
        const char *sort, *names;
    } sorts[] = {
        {"name_asc", "Farah Khan,Meera Iyer"},  {"name_desc", "Meera Iyer,Farah Khan"},
        {"amt_desc", "Farah Khan,Meera Iyer"},  {"amt_asc", "Meera Iyer,Farah Khan"},
        {"date_desc", "Farah Khan,Meera Iyer"}, {"date_asc", "Meera Iyer,Farah Khan"},
    };
    for (const auto &s : sorts)
        EXPECT_EQ(column(post(kAdvanceRemain, {{"branch_code", "BR01"}, {"sort", s.sort}}), "/advance_remains", "c_name"),
                  s.names)
            << s.sort;
    // A sort outside the accepted words gets an error, and does not fall back to the default
    // order.
    const Answer bad = post(kAdvanceRemain, {{"branch_code", "BR01"}, {"sort", "c_name; DROP TABLE clients"}});
    EXPECT_EQ(bad.text("status"), "error");
    EXPECT_EQ(column(post(kAdvanceRemain, {{"branch_code", "BR01"}, {"clientCode", meera.at("/data/c_code")}}),
                     "/advance_remains", "c_name"),
              "Meera Iyer");
    // The upper bound is inclusive: 50.00 passes a maximum of 50, while Meera's 20.00 falls below
    // the minimum of 30.
    EXPECT_EQ(column(post(kAdvanceRemain, {{"branch_code", "BR01"}, {"minAmt", "30"}, {"maxAmt", "50"}}),
                     "/advance_remains", "adv_amt"),
              "50.00");
    // A code that merely begins with digits finds no row, so it is not cut down to 12.
    EXPECT_EQ(post(kAdvanceRemain, {{"branch_code", "BR01"}, {"clientCode", "12ab"}}).size("/advance_remains"), 0u);
    // Without a sort Farah's row comes first, recognised here by her mobile number.
    EXPECT_EQ(post(kAdvanceRemain, {{"branch_code", "BR01"}}).at("/advance_remains/0/c_mobileno1"), "9988776655");
}

TEST_F(ServerMoneyReportsMore, BadRequestsAreRefusedInEachReportsOwnForm) {
    // Each case breaks one request and expects that report's own wording. The expenses case has an
    // impossible month and also an end before its start; the message about the range shows that
    // the dates are checked before their order.
    const struct {
        const std::string *path;
        Fields extra;
        std::string from, to, message;
    } cases[] = {
        {&kRevenue, {}, "2025-02-01", "2025-01-01", "To Date cannot be before From Date"},
        {&kExpenses, {}, "2025-13-01", "2025-01-01", "Invalid date range."},
        {&kPendPaid, {{"MOP", "Bitcoin"}}, "2025-01-01", "2025-01-31", "Invalid mode of payment."},
        {&kAdvanceAmt, {}, "01-01-2025", "2025-01-31", "Invalid date range."},
        {&kAdvanceSpend, {{"serviceType", "Carpet"}}, "2025-01-01", "2025-01-31", "Invalid service type."},
        {&kAdvanceSpend, {{"serviceType", "All"}, {"minAmt", "ten"}}, "2025-01-01", "2025-01-31", "Amounts must be numbers."},
    };
    for (const auto &c : cases) {
        const Answer a = period(*c.path, c.from, c.to, c.extra);
        EXPECT_EQ(a.text("status") + "|" + a.text("message"), "error|" + c.message) << *c.path;
    }
    // Kept out of the table because this report refuses with a false boolean, where the table
    // expects the word "error".
    const Answer np = period(kNetProfit, "2025-02-01", "2025-01-01");
    EXPECT_EQ(np.flag("status"), false);
    EXPECT_EQ(np.text("message"), "To Date cannot be before From Date");
    EXPECT_EQ(post(kRevenue, {{"branch_code", "ZZ99"}, {"fromDate", "2025-01-01"}, {"toDate", "2025-01-02"}}).text("message"),
              "Shop not found.");
    // Leaving the mode out is refused with HTTP status 400, a different case from the unknown mode
    // in the table above.
    EXPECT_EQ(post(kPendPaid, {{"branch_code", "BR01"}, {"fromDate", "2025-01-01"}, {"toDate", "2025-01-02"}}).status, 400);
    // A period with nothing in it: empty lists and zero figures, still a success.
    const Answer empty = period(kRevenue, "2001-01-01", "2001-01-31");
    EXPECT_EQ(empty.size("/rows"), 0u);
    EXPECT_EQ(empty.at("/totals/bill_amount"), "0.00");
    EXPECT_EQ(period(kNetProfit, "2001-01-01", "2001-01-31").text("net_profit"), "0.00");
}

}  // namespace
