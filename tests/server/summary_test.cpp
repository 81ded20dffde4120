// The bill summary and print data over loopback: lines and totals, removal, the bill PDF read
// by poppler's pdftotext, and the print-data answer.
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "server_fixture.h"

namespace {

// The text of a PDF as poppler reads it ("" when pdftotext cannot read it).
std::string pdfText(const std::string &pdf) {
    std::string path = ::testing::TempDir() + "bill-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    close(fd);
    std::ofstream(path, std::ios::binary) << pdf;
    std::string text;
    if (FILE *p = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (const size_t n = fread(buffer, 1, sizeof buffer, p))
            text.append(buffer, n);
        if (pclose(p) != 0)
            text.clear();
    }
    std::remove(path.c_str());
    return text;
}

}  // namespace

class ServerSummary : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        const Answer made = createBill(kOther, "15-01-2025", "9123456780");  // Arjun Mehta, 150.00 pending
        billId = made.at("/bill_id");
        billNo = made.text("bill_no");
        ASSERT_EQ(addLine(kOther, billId, billNo, "Saree", "2", "50").text("status"), "success");
        ASSERT_EQ(addLine(kOther, billId, billNo, "Shirt", "3", "12.5").text("status"), "success");
    }

    Answer remove(const std::string &itemNo, const Kind &kind = kOther) {
        return post(billingPath(kind, "%s_item_remove.php"),
                    {{"bill_id", billId}, {"billno", billNo}, {"bilitmno", itemNo}, {"branch_code", "BR01"}});
    }

    std::string billId, billNo;
};

TEST_F(ServerSummary, LinesAndTotalsAsTexts) {
    const Answer a = viewItems(kOther, billId, billNo);
    EXPECT_EQ(a.text("status"), "success") << a.body;
    ASSERT_EQ(a.size("/items"), 2u);
    EXPECT_EQ(a.at("/items/1/cloth_name") + "|" + a.at("/items/1/work_type") + "|" + a.at("/items/1/qty") + "|" +
                  a.at("/items/1/rate") + "|" + a.at("/items/1/amount"),
              "Shirt|Normal|3|12.50|37.50");
    EXPECT_EQ(a.at("/header/tot_qty") + " " + a.at("/header/bill_amt") + " " + a.at("/header/tot_gst_amt") + " " +
                  a.at("/header/grand_amt"),
              "5 137.50 24.75 162.25");
    // By number alone, as a summary opened with an empty bill id asks.
    EXPECT_EQ(viewItems(kOther, "", billNo).at("/header/bill_id"), billId);

    struct Case {
        const char *what;
        const Kind &kind;
        std::string id, no, userId, branch;
    } const refused[] = {
        {"another kind", kWashing, billId, billNo, "1002", "BR01"},
        {"unknown id", kOther, "777", "", "1002", "BR01"},
        {"numbers disagree", kOther, billId, "BR01/2024-25/0999", "1002", "BR01"},
        {"neither given", kOther, "", "", "1002", "BR01"},
        {"user of no shop", kOther, billId, billNo, "4242", "BR01"},
        {"another branch", kOther, billId, billNo, "1002", "BR02"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        const Answer r = viewItems(c.kind, c.id, c.no, c.userId, c.branch);
        EXPECT_EQ(r.text("status"), "error") << r.body;
        EXPECT_FALSE(r.text("message").empty());
    }
}

TEST_F(ServerSummary, RemovalRecomputesTotals) {
    const std::string first = viewItems(kOther, billId, billNo).at("/items/0/bill_item_no");
    const Answer removed = remove(first);
    EXPECT_EQ(removed.text("status"), "success") << removed.body;
    EXPECT_EQ(removed.text("message"), "Item removed");
    Answer a = viewItems(kOther, billId, billNo);
    EXPECT_EQ(a.size("/items"), 1u);
    EXPECT_EQ(a.at("/header/tot_qty") + " " + a.at("/header/bill_amt") + " " + a.at("/header/tot_gst_amt") + " " +
                  a.at("/header/grand_amt"),
              "3 37.50 6.75 44.25");

    // The same line again, a line of another bill, and a line id that is no number are refused.
    const Answer otherBill = createBill(kOther, "16-01-2025");
    ASSERT_EQ(addLine(kOther, otherBill.at("/bill_id"), otherBill.text("bill_no"), "Blanket", "1", "100")
                  .text("status"),
              "success");
    const std::string foreign = viewItems(kOther, otherBill.at("/bill_id"), "").at("/items/0/bill_item_no");
    for (const std::string &item : {first, foreign, std::string("x1"), std::string("")})
        EXPECT_EQ(remove(item).text("status"), "error") << item;
    EXPECT_EQ(remove(viewItems(kOther, billId, billNo).at("/items/0/bill_item_no"), kPress).text("status"), "error");

    EXPECT_EQ(remove(viewItems(kOther, billId, billNo).at("/items/0/bill_item_no")).text("status"), "success");
    a = viewItems(kOther, billId, billNo);
    EXPECT_EQ(a.text("status"), "success");
    EXPECT_EQ(a.at("/items"), "[]");
    EXPECT_EQ(a.at("/header/grand_amt"), "0.00");
}

TEST_F(ServerSummary, BillPdfOpensInPdftotextAndNamesTheBill) {
    for (int i = 0; i < 60; ++i)  // enough lines for a second page
        ASSERT_EQ(addLine(kOther, billId, billNo, "Towel " + std::to_string(i), "1", "5").text("status"), "success");
    const Answer pdf =
        post(billingPath(kOther, "get_%s_bill_share.php"), {{"bill_id", billId}, {"billNo", billNo}, {"branch_code", "BR01"}});
    EXPECT_EQ(pdf.status, 200);
    EXPECT_EQ(pdf.contentType, "application/pdf");
    const std::string text = pdfText(pdf.body);
    ASSERT_FALSE(text.empty()) << pdf.body.substr(0, 200);
    for (const std::string &expected : {std::string("Quenby's Demo Laundry"), "Bill No: " + billNo,
                                        std::string("Meera Iyer"), std::string("9123456780"), std::string("Saree"), std::string("Towel 59"),
                                        std::string("437.50"), std::string("Grand Total"), std::string("516.25")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    EXPECT_NE(text.find('\f'), text.rfind('\f')) << "expected more than one page";

    // By number alone; an unknown bill gets a JSON refusal, not a document.
    EXPECT_EQ(post(billingPath(kOther, "get_%s_bill_share.php"), {{"bill_id", ""}, {"billNo", billNo}, {"branch_code", "BR01"}})
                  .contentType,
              "application/pdf");
    const Answer unknown =
        post(billingPath(kOther, "get_%s_bill_share.php"), {{"bill_id", "4242"}, {"billNo", ""}, {"branch_code", "BR01"}});
    EXPECT_EQ(unknown.contentType, "application/json");
    EXPECT_EQ(unknown.text("status"), "error");
}

TEST_F(ServerSummary, PrintDataFromTheSameBill) {
    const auto printData = [this](const std::string &type, const std::string &id, const std::string &no,
                                  const char *branch = "BR01") {
        return post(kPrintDataPath, {{"billType", type}, {"bill_id", id}, {"billNo", no}, {"branch_code", branch}});
    };
    const Answer a = printData("Other", billId, billNo);
    ASSERT_EQ(a.flag("success"), true) << a.body;
    EXPECT_EQ(a.text("billTitle"), "Other Bill");
    EXPECT_EQ(a.at("/shop/name") + "|" + a.at("/shop/city") + "|" + a.at("/shop/gstNo"),
              "Quenby's Demo Laundry|Pune|27ABCDE1234F1Z5");
    EXPECT_EQ(a.at("/bill/bill_id") + "|" + a.at("/bill/billNo"), billId + "|" + billNo);
    EXPECT_EQ(a.at("/bill/billDate") + "|" + a.at("/bill/billDateDisplay") + "|" + a.at("/bill/deliveryDate") + "|" +
                  a.at("/bill/deliveryDateDisplay"),
              "2025-01-15 10:15:00|15/01/2025|2025-01-15|15/01/2025");
    EXPECT_EQ(a.at("/client/name") + "|" + a.at("/client/mobile") + "|" + a.at("/client/pendingAmt") + "|" +
                  a.at("/client/advanceAmt"),
              "Meera Iyer|9123456780|150.00|0.00");
    EXPECT_EQ(a.size("/items"), 2u);
    EXPECT_EQ(a.at("/items/0/cloth_name") + " " + a.at("/items/0/rate") + " " + a.at("/items/0/amount"),
              "Saree 50.00 100.00");
    EXPECT_EQ(a.at("/totals/billAmt") + " " + a.at("/totals/gstRate") + " " + a.at("/totals/gstAmt") + " " +
                  a.at("/totals/grandAmt"),
              "137.50 18.00 24.75 162.25");

    struct Case {
        std::string type, id, no;
        bool found;
    } const cases[] = {
        {"Other Job", "", billNo, true},  // the bill detail screen's word, by number alone
        {"other", billId, "", true},
        {"", billId, billNo, true},
        {"Washing", billId, billNo, false},
        {"press", billId, billNo, false},
        {"Laundry", billId, billNo, false},
        {"Other", "", "", false},
        {"Other", billId, "BR01/2024-25/0999", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type + "|" + c.id + "|" + c.no);
        const Answer r = printData(c.type, c.id, c.no);
        EXPECT_EQ(r.flag("success"), c.found) << r.body;
        if (!c.found)
            EXPECT_FALSE(r.text("message").empty());
    }
    EXPECT_EQ(printData("Other", billId, billNo, "BR02").flag("success"), false);

    const Answer press = createBill(kPress, "20-01-2025", "9988776655");  // Farah Khan, 50.00 in advance
    EXPECT_EQ(printData("press", press.at("/bill_id"), "").at("/client/advanceAmt"), "50.00");
}
