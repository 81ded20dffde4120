// Payment endpoints on the demo bills: the look-up by kind, serial and fiscal year with the
// client's balance, and the delivery whose amounts must agree with the ledger; a delivery is
// recorded once and moves the client's dues and advance, which every look-up then shows.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

const std::string kLookup = "/applications/varorivova/payments/view_all_bill_details.php";
const std::string kDeliver = "/applications/varorivova/payments/bill_delivered_vadoz.php";
const std::string kPrint = "/applications/varorivova/search/get_all_bill_print.php";

class ServerPayments : public ServerTest {
protected:
    Answer lookUp(const std::string &type, const std::string &serial, const std::string &fy = "2022-23") {
        return post(kLookup, {{"branch_code", "BR01"}, {"billType", type}, {"serial", serial}, {"fy_year", fy}});
    }
    Answer deliver(const std::string &type, const std::string &serial, const std::string &paid, const std::string &pending,
                   const std::string &advance, const std::string &mop, const std::string &requestId,
                   const std::string &qty = "1", const std::string &userId = "1002") {
        return post(kDeliver, {{"request_id", requestId}, {"billType", type}, {"branch_code", "BR01"}, {"serial", serial},
                               {"bill_id", ""}, {"bill_no", ""}, {"fy_year", "2022-23"}, {"date", "2025-06-01"},
                               {"time", "10:15:00"}, {"userId", userId}, {"paidAmt", paid}, {"pendingAmt", pending},
                               {"advanceAmt", advance}, {"mop", mop}, {"deliv_qty", qty}});
    }
    std::string balance(const std::string &type, const std::string &serial) {
        const Answer a = lookUp(type, serial);
        return a.at("/pend_amt") + "|" + a.at("/adv_amt");
    }
};

TEST_F(ServerPayments, LookUpFindsTheBillBySerialAsANumber) {
    // Dry Clean 0006 of Arjun Mehta: 250.00 + 60.00, 18 % GST; his dues 150.00.
    for (const std::string serial : {"6", "0006", "000006"}) {
        const Answer a = lookUp("Dry Clean", serial);
        ASSERT_EQ(a.flag("success"), true) << serial << a.body;
        EXPECT_EQ(a.at("/bill_no") + "|" + a.at("/fy_year") + "|" + a.at("/client_name") + "|" + a.at("/work_status") + "|" +
                      a.at("/tot_qty") + "|" + a.at("/grand_amt") + "|" + a.at("/pend_amt") + "|" + a.at("/adv_amt"),
                  "BR01/2022-23/0006|2022-23|Arjun Mehta|pending|2|365.80|150.00|0.00");
        EXPECT_FALSE(a.has("deliv_qty"));  // still to deliver: all of it
    }
    EXPECT_EQ(lookUp("Dryclean", "6", "2022-2023").flag("success"), true);
    EXPECT_EQ(lookUp("Press", "3").at("/deliv_qty"), "3");  // delivered: the pieces handed over
    struct Refused {
        const char *type, *serial, *fy, *message;
    } refused[] = {
        {"Press", "6", "2022-23", "Bill not found."},      // another kind
        {"Dry Clean", "6", "2023-24", "Bill not found."},  // another year
        {"Dry Clean", "6a", "2022-23", "Enter a valid bill serial."},
        {"Laundry", "6", "2022-23", "Unknown bill type."},
    };
    for (const auto &r : refused) {
        const Answer a = lookUp(r.type, r.serial, r.fy);
        EXPECT_EQ(a.flag("success"), false) << r.type << r.serial;
        EXPECT_EQ(a.text("message"), r.message);
    }
}

TEST_F(ServerPayments, DeliveryMustAgreeWithTheLedgerAndIsRecordedOnce) {
    // Arjun: bill 0006 is 365.80, dues 150.00, so 515.80 is due.
    struct Refusal {
        const char *paid, *pending, *advance, *mop;
    } wrong[] = {
        {"100.00", "400.00", "0.00", "Cash"},     // the dues would be 415.80
        {"600.00", "0.00", "0.00", "Cash"},       // 84.20 would go to the advance
        {"10.00", "505.80", "0.00", "Unpaid"},    // nothing is paid in Unpaid
        {"0.00", "365.80", "0.00", "Unpaid"},     // Unpaid keeps the old dues too
        {"0.00", "515.80", "0.00", "Barter"},     // no such mode
    };
    for (const auto &w : wrong) {
        const Answer a = deliver("Dry Clean", "6", w.paid, w.pending, w.advance, w.mop, std::string("r-") + w.paid + w.mop);
        EXPECT_EQ(a.flag("success"), false) << w.paid << w.mop << a.body;
    }
    EXPECT_EQ(balance("Dry Clean", "6"), "150.00|0.00");

    const Answer paid = deliver("Dry Clean", "6", "600.00", "0.00", "84.20", "Card", "r-1", "2");
    ASSERT_EQ(paid.flag("success"), true) << paid.body;
    EXPECT_EQ(paid.flag("already_delivered"), false);
    // Every look-up of Arjun's bills shows the new balance; the bill is delivered with 2 pieces.
    EXPECT_EQ(balance("Washing", "2"), "0.00|84.20");
    const Answer after = lookUp("Dry Clean", "6");
    EXPECT_EQ(after.at("/work_status") + "|" + after.at("/deliv_qty"), "Delivered|2");
    // Again, by the same request or another: nothing more is recorded.
    for (const std::string id : {"r-1", "r-2"}) {
        const Answer again = deliver("Dry Clean", "6", "600.00", "0.00", "84.20", "Card", id, "2");
        EXPECT_EQ(again.flag("success"), true);
        EXPECT_EQ(again.flag("already_delivered"), true);
    }
    EXPECT_EQ(balance("Washing", "2"), "0.00|84.20");

    // The advance pays his washing bill 0002 (259.60) in part: "From Advance" leaves 175.40 due.
    const Answer fromAdvance = deliver("Washing", "2", "0.00", "175.40", "0.00", "From Advance", "r-3", "5");
    ASSERT_EQ(fromAdvance.flag("success"), true) << fromAdvance.body;
    EXPECT_EQ(balance("Washing", "2"), "175.40|0.00");
}

TEST_F(ServerPayments, DeliveryRefusesVoidBillsOtherShopsAndTooManyPieces) {
    EXPECT_EQ(deliver("Dry Clean", "5", "0.00", "0.00", "0.00", "Unpaid", "v").text("message"), "This bill is Void. Cannot deliver.");
    EXPECT_EQ(deliver("Dry Clean", "1", "0.00", "0.00", "0.00", "Unpaid", "u", "1", "2001").text("message"),
              "User not found for this shop.");
    EXPECT_EQ(deliver("Dry Clean", "1", "0.00", "247.80", "0.00", "Unpaid", "q", "4").text("message"),
              "Delivered quantity cannot exceed the bill's total quantity.");
    EXPECT_EQ(deliver("Dry Clean", "1", "0.00", "247.80", "0.00", "Unpaid", "q2", "1.5").text("message"), "Enter a valid quantity.");
    // A delivered bill answers already delivered.
    EXPECT_EQ(deliver("Press", "3", "0.00", "0.00", "50.00", "Unpaid", "d").flag("already_delivered"), true);
    // The print PDF of the payment tab.
    const Answer pdf = post(kPrint, {{"billType", "Press"}, {"billNo", "BR01/2022-23/0003"}, {"branch_code", "BR01"}});
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.contentType, "application/pdf");
    EXPECT_EQ(pdf.body.rfind("%PDF-", 0), 0u);
}

}  // namespace
