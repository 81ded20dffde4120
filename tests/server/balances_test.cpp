// Dues paid and advances taken by WhatsApp number, and the shop's daily expenses: each payment one
// row of the client ledger, checked against the balance it moves.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

const std::string kPendLookup = "/applications/veltraneappapi/payments/view_client_pend_amt.php";
const std::string kPayPending = "/applications/veltraneappapi/payments/pay_pending_vadoz.php";
const std::string kAdvLookup = "/applications/varorivova/payments/view_client_adv_amt.php";
const std::string kSaveAdvance = "/applications/varorivova/payments/save_advance_vadoz.php";
const std::string kNames = "/applications/varorivova/expenses/get_expenses_list.php";
const std::string kDay = "/applications/varorivova/expenses/fetch_daily_expenses.php";
const std::string kSave = "/applications/varorivova/expenses/save_daily_expense.php";
const std::string kRemove = "/applications/varorivova/expenses/daily_exp_remove.php";
const std::string kArjun = "9123456780";  // dues 150.00
const std::string kFarah = "9988776655";  // advance 50.00

class ServerBalances : public ServerTest {
protected:
    Answer pending(const std::string &mobile) { return post(kPendLookup, {{"branch_code", "BR01"}, {"whatsAppNo", mobile}}); }
    Answer advance(const std::string &mobile) { return post(kAdvLookup, {{"branch_code", "BR01"}, {"whatsAppNo", mobile}}); }
    Answer payDues(const std::string &code, const std::string &paid, const std::string &left, const std::string &mop = "Cash") {
        return post(kPayPending, {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", "2025-06-01 10:00:00.123456"},
                                  {"time", "2025-06-01 10:00:00.123789"}, {"clientCode", code}, {"paidAmt", paid},
                                  {"pendingAmt", left}, {"mop", mop}});
    }
    Answer saveAdvance(const std::string &code, const std::string &total, const std::string &mop = "Online") {
        return post(kSaveAdvance, {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", "2025-06-01 10:00:00.5"},
                                   {"time", "2025-06-01 10:00:00.5"}, {"clientCode", code}, {"advanceAmt", total}, {"mop", mop}});
    }
};

TEST_F(ServerBalances, DuesArePaidOnceAgainstTheLedger) {
    const Answer a = pending(kArjun);
    ASSERT_EQ(a.flag("success"), true) << a.body;
    EXPECT_EQ(a.at("/data/client_name") + "|" + a.at("/data/pendamt"), "Arjun Mehta|150.00");
    const std::string code = a.at("/data/c_code");
    EXPECT_EQ(pending("9000000000").text("message"), "Client not found");
    EXPECT_EQ(pending("9876543210").text("message"), "No pending amount found.");  // Meera owes nothing

    EXPECT_EQ(payDues(code, "100", "60.00").flag("success"), false);   // 50.00 would be left
    EXPECT_EQ(payDues(code, "200", "-50.00").flag("success"), false);  // more than the dues
    EXPECT_EQ(payDues(code, "100", "50.00", "Mix").flag("success"), false);
    EXPECT_EQ(payDues("", "100", "50.00").text("message"), "Client not found");
    const Answer paid = payDues(code, "100", "50.00");
    ASSERT_EQ(paid.flag("success"), true) << paid.body;
    EXPECT_EQ(pending(kArjun).at("/data/pendamt"), "50.00");
    // The same payment again no longer agrees with the dues.
    EXPECT_EQ(payDues(code, "100", "50.00").flag("success"), false);
}

TEST_F(ServerBalances, AnAdvanceArrivesAsItsTotalAndOnlyRaisesIt) {
    const Answer a = advance(kFarah);
    ASSERT_EQ(a.flag("success"), true) << a.body;
    EXPECT_EQ(a.at("/data/adv_amt"), "50.00");
    const std::string code = a.at("/data/c_code");
    EXPECT_EQ(advance("9000000000").text("message"), "No Advance amount found for this number.");
    EXPECT_EQ(saveAdvance("", "150.00").text("message"), "Client not found");
    EXPECT_EQ(saveAdvance(code, "50.00").flag("success"), false);  // nothing taken
    EXPECT_EQ(saveAdvance(code, "20.00").flag("success"), false);  // a stale total cannot lower it
    ASSERT_EQ(saveAdvance(code, "350.00").flag("success"), true);
    EXPECT_EQ(advance(kFarah).at("/data/adv_amt"), "350.00");
    EXPECT_EQ(advance(kFarah).at("/data/date"), "2025-06-01");
}

TEST_F(ServerBalances, ExpensesAreSavedListedByDayAndRemovedByNumber) {
    const Answer names = post(kNames, {{"userId", "1002"}});
    ASSERT_EQ(names.text("status"), "success") << names.body;
    EXPECT_EQ(names.at("/data/0/exp_name"), "Tea & Snacks");
    EXPECT_EQ(post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-16"}}).text("status"), "error");
    const Answer day = post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-14"}});
    ASSERT_EQ(day.text("status"), "success");
    EXPECT_EQ(day.size("/dailyexp"), 2u);
    EXPECT_EQ(day.at("/dailyexp/1/exp_amt") + "|" + day.at("/dailyexp/1/user_name"), "450.00|Asha Quenby");

    const Fields entry{{"userid", "1002"}, {"branch_code", "BR01"}, {"date", "2025-01-16"}, {"time", "08:00:00"},
                       {"expname", "Transport"}, {"expdesp", "  "}, {"expamt", "99.5"}};
    const Answer saved = post(kSave, entry);
    ASSERT_EQ(saved.text("status"), "success") << saved.body;
    const Answer listed = post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-16"}});
    EXPECT_EQ(listed.at("/dailyexp/0/exp_amt") + "|" + listed.at("/dailyexp/0/exp_descrp") + "|" + listed.at("/dailyexp/0/user_name"),
              "99.50|  |Ravi Kumar");
    Fields zero = entry;
    zero[6].second = "0";
    EXPECT_EQ(post(kSave, zero).text("status"), "error");
    EXPECT_EQ(post(kRemove, {{"expno", saved.at("/exp_no")}, {"branch_code", "BR02"}}).flag("success"), false);
    EXPECT_EQ(post(kRemove, {{"expno", saved.at("/exp_no")}, {"branch_code", "BR01"}}).flag("success"), true);
    EXPECT_EQ(post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-16"}}).text("status"), "error");
}

}  // namespace
