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

// The helpers fix the branch, the user and the times, and leave the amounts to the tests. Amounts
// travel as text. A lookup yields the client code at /data/c_code, which the two saving calls
// need.
class ServerBalances : public ServerTest {
protected:
    Answer pending(const std::string &mobile) { return post(kPendLookup, {{"branch_code", "BR01"}, {"whatsAppNo", mobile}}); }
    Answer advance(const std::string &mobile) { return post(kAdvLookup, {{"branch_code", "BR01"}, {"whatsAppNo", mobile}}); }
    // The app sends what is paid and also what it believes is left, and the server checks both
    // against the ledger. With 150.00 due, 100 paid goes only with 50.00 left.
    Answer payDues(const std::string &code, const std::string &paid, const std::string &left, const std::string &mop = "Cash") {
        return post(kPayPending, {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", "2025-06-01 10:00:00.123456"},
                                  {"time", "2025-06-01 10:00:00.123789"}, {"clientCode", code}, {"paidAmt", paid},
                                  {"pendingAmt", left}, {"mop", mop}});
    }
    // total is the new advance as a whole, not the money taken now: going from 50.00 to 350.00
    // means that 300.00 was taken.
    Answer saveAdvance(const std::string &code, const std::string &total, const std::string &mop = "Online") {
        return post(kSaveAdvance, {{"userId", "1002"}, {"branch_code", "BR01"}, {"date", "2025-06-01 10:00:00.5"},
                                   {"time", "2025-06-01 10:00:00.5"}, {"clientCode", code}, {"advanceAmt", total}, {"mop", mop}});
    }
};

// The refused payments come first and must leave the ledger alone; otherwise the good payment,
// which counts on 150.00 still being due, would fail.
TEST_F(ServerBalances, DuesArePaidOnceAgainstTheLedger) {
    const Answer a = pending(kArjun);
    ASSERT_EQ(a.flag("success"), true) << a.body;
    EXPECT_EQ(a.at("/data/client_name") + "|" + a.at("/data/pendamt"), "Arjun Mehta|150.00");
    // Taken from the answer and not written out, so that the test does not depend on how codes are
    // given.
    const std::string code = a.at("/data/c_code");
    EXPECT_EQ(pending("9000000000").text("message"), "Client not found");
    EXPECT_EQ(pending("9876543210").text("message"), "No pending amount found.");  // Meera owes nothing

    EXPECT_EQ(payDues(code, "100", "60.00").flag("success"), false);   // 50.00 would be left
    // The sum is right, 150 - 200 = -50, so it is the negative remainder that must be refused.
    EXPECT_EQ(payDues(code, "200", "-50.00").flag("success"), false);  // more than the dues
    // The amounts are those of the good payment below, which leaves the mode Mix as the sole
    // reason to refuse.
    EXPECT_EQ(payDues(code, "100", "50.00", "Mix").flag("success"), false);
    EXPECT_EQ(payDues("", "100", "50.00").text("message"), "Client not found");
    const Answer paid = payDues(code, "100", "50.00");
    ASSERT_EQ(paid.flag("success"), true) << paid.body;
    EXPECT_EQ(pending(kArjun).at("/data/pendamt"), "50.00");
    // The same payment again no longer agrees with the dues.
    EXPECT_EQ(payDues(code, "100", "50.00").flag("success"), false);
}

// Because the total is sent, a total equal to the stored one means that nothing was taken, and a
// lower one comes from an outdated screen; both are refused, and the first good total is then
// 350.00.
TEST_F(ServerBalances, AnAdvanceArrivesAsItsTotalAndOnlyRaisesIt) {
    const Answer a = advance(kFarah);
    ASSERT_EQ(a.flag("success"), true) << a.body;
    EXPECT_EQ(a.at("/data/adv_amt"), "50.00");
    const std::string code = a.at("/data/c_code");
    // This lookup words an unknown number differently from the dues lookup, which says that the
    // client was not found.
    EXPECT_EQ(advance("9000000000").text("message"), "No Advance amount found for this number.");
    EXPECT_EQ(saveAdvance("", "150.00").text("message"), "Client not found");
    EXPECT_EQ(saveAdvance(code, "50.00").flag("success"), false);  // nothing taken
    EXPECT_EQ(saveAdvance(code, "20.00").flag("success"), false);  // a stale total cannot lower it
    ASSERT_EQ(saveAdvance(code, "350.00").flag("success"), true);
    EXPECT_EQ(advance(kFarah).at("/data/adv_amt"), "350.00");
    // The payment was sent with a time and a fraction of a second; the lookup gives back the day
    // alone.
    EXPECT_EQ(advance(kFarah).at("/data/date"), "2025-06-01");
}

TEST_F(ServerBalances, ExpensesAreSavedListedByDayAndRemovedByNumber) {
    const Answer names = post(kNames, {{"userId", "1002"}});
    ASSERT_EQ(names.text("status"), "success") << names.body;
    EXPECT_EQ(names.at("/data/0/exp_name"), "Tea & Snacks");
    // A day without expenses is an error, not an empty list. The last line of the test uses this
    // to see that the removed entry is gone.
    EXPECT_EQ(post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-16"}}).text("status"), "error");
    const Answer day = post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-14"}});
    ASSERT_EQ(day.text("status"), "success");
    EXPECT_EQ(day.size("/dailyexp"), 2u);
    EXPECT_EQ(day.at("/dailyexp/1/exp_amt") + "|" + day.at("/dailyexp/1/user_name"), "450.00|Asha Quenby");

    // The description of two blanks must come back untrimmed, while the amount 99.5 is brought to
    // two decimals, 99.50.
    const Fields entry{{"userid", "1002"}, {"branch_code", "BR01"}, {"date", "2025-01-16"}, {"time", "08:00:00"},
                       {"expname", "Transport"}, {"expdesp", "  "}, {"expamt", "99.5"}};
    const Answer saved = post(kSave, entry);
    ASSERT_EQ(saved.text("status"), "success") << saved.body;
    const Answer listed = post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-16"}});
    EXPECT_EQ(listed.at("/dailyexp/0/exp_amt") + "|" + listed.at("/dailyexp/0/exp_descrp") + "|" + listed.at("/dailyexp/0/user_name"),
              "99.50|  |Ravi Kumar");
    Fields zero = entry;
    // Index 6 is expamt by its place in entry; a field added before it would make this change
    // another one.
    zero[6].second = "0";
    EXPECT_EQ(post(kSave, zero).text("status"), "error");
    // The number exists but belongs to BR01, so another branch must not remove it. Tried before
    // the real removal, while there is still something to remove.
    EXPECT_EQ(post(kRemove, {{"expno", saved.at("/exp_no")}, {"branch_code", "BR02"}}).flag("success"), false);
    EXPECT_EQ(post(kRemove, {{"expno", saved.at("/exp_no")}, {"branch_code", "BR01"}}).flag("success"), true);
    EXPECT_EQ(post(kDay, {{"branch_code", "BR01"}, {"date", "2025-01-16"}}).text("status"), "error");
}

}  // namespace

namespace {

const std::string kBookingLoad = "/applications/varorivova/booking/view_booking_detail.php";
const std::string kMarkDelivered = "/applications/varorivova/booking/mark_delivered.php";

// Built on ServerBalances because a delivery moves the same dues and advance: the test saves an
// advance and reads the dues through the inherited helpers.
class ServerNoBillDelivery : public ServerBalances {
protected:
    Answer load(const std::string &no) { return post(kBookingLoad, {{"branch_code", "BR01"}, {"booking_no", no}}); }
    // The answer's status is a flag here, while load answers with a success flag and the booking's
    // status as text. left is the rest to be owed and adv the advance that remains.
    Answer deliver(const std::string &no, const std::string &qty, const std::string &payable, const std::string &paid,
                   const std::string &left, const std::string &adv, const std::string &mop) {
        return post(kMarkDelivered, {{"booking_no", no}, {"branch_code", "BR01"}, {"user_id", "1002"}, {"deliv_qty", qty},
                                     {"payable_amt", payable}, {"paid_amt", paid}, {"pendingAmt", left},
                                     {"advanceAmt", adv}, {"mop", mop}});
    }
};

}  // namespace

// BK0011: Meera Iyer's washing, 4 pieces, 350.00 to pay, no bill; Meera owes nothing and has no
// advance until one is saved.
TEST_F(ServerNoBillDelivery, ABookingWithoutABillIsDeliveredOnceAgainstTheLedger) {
    const Answer a = load("BK0011");
    ASSERT_EQ(a.flag("success"), true) << a.body;
    // Joined into one text, so that a mismatch shows the whole state at once.
    EXPECT_EQ(a.text("status") + "|" + a.text("quantity") + "|" + a.text("payable_amt") + "|" + a.text("pend_amt") + "|" +
                  a.text("adv_amt"),
              "Workdone|4|350.00|0.00|0.00");
    EXPECT_EQ(load("BK9999").text("message"), "Booking not found.");
    EXPECT_EQ(load("BK9999").flag("success"), false);

    // An advance of 100.00 first: the delivery must set it against the charge.
    const std::string code = advance("9876543210").at("/data/c_code");
    ASSERT_EQ(saveAdvance(code, "100.00").flag("success"), true);
    ASSERT_EQ(load("BK0011").text("adv_amt"), "100.00");

    // With the advance set off, 350.00 - 100.00 = 250.00 is to be split. The first row splits
    // 350.00 and forgets the advance; the second balances, but for a charge of 300.00; the third
    // adds up to 250.00, yet pays money under From Advance. The last three carry good amounts, so
    // only the pieces or the mode can be at fault.
    struct Refused {
        const char *name, *qty, *payable, *paid, *left, *adv, *mop;
        const char *message;
    } const refused[] = {
        {"dues not the split", "4", "350.00", "100.00", "250.00", "0.00", "Cash",
         "The amounts do not match the client's balance. Please load the booking again."},
        {"payable changed", "4", "300.00", "200.00", "0.00", "0.00", "Cash",
         "The amounts do not match the client's balance. Please load the booking again."},
        {"paid in From Advance", "4", "350.00", "10.00", "240.00", "0.00", "From Advance",
         "The amounts do not match the client's balance. Please load the booking again."},
        {"too many pieces", "5", "350.00", "250.00", "0.00", "0.00", "Cash",
         "Delivered quantity cannot exceed the booking's quantity."},
        {"no pieces", "0", "350.00", "250.00", "0.00", "0.00", "Cash", "Enter a valid quantity."},
        {"unknown mode", "4", "350.00", "250.00", "0.00", "0.00", "Barter", "Invalid mode of payment."},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        // A refusal must change nothing: each row and the good delivery after the loop expect the
        // booking as it was loaded.
        const Answer d = deliver("BK0011", r.qty, r.payable, r.paid, r.left, r.adv, r.mop);
        EXPECT_EQ(d.flag("status"), false) << d.body;
        EXPECT_EQ(d.text("message"), r.message);
    }
    // Paid 200.00 of the 250.00 left after the advance: 50.00 stays due.
    const Answer ok = deliver("BK0011", "3", "350.00", "200.00", "50.00", "0.00", "Cash");
    ASSERT_EQ(ok.flag("status"), true) << ok.body;
    const Answer after = load("BK0011");
    // Three of four pieces still make the booking Delivered. The advance is used up, and 250.00 -
    // 200.00 = 50.00 has become dues.
    EXPECT_EQ(after.text("status") + "|" + after.text("deliv_qty") + "|" + after.text("pend_amt") + "|" + after.text("adv_amt"),
              "Delivered|3|50.00|0.00");
    EXPECT_EQ(pending("9876543210").at("/data/pendamt"), "50.00");
    // Once only.
    EXPECT_EQ(deliver("BK0011", "3", "400.00", "200.00", "50.00", "0.00", "Cash").text("message"),
              "This Booking No. is already Delivered.");
    // A booking with a bill, and one whose work is not done, are not delivered here.
    EXPECT_EQ(deliver("BK0006", "1", "0.00", "0.00", "0.00", "0.00", "Unpaid").text("message"),
              "This booking has a bill. Deliver it with its bill.");
    EXPECT_EQ(deliver("BK0004", "1", "450.00", "0.00", "450.00", "0.00", "Unpaid").text("message"),
              "Only a booking whose work is done can be delivered.");
}
