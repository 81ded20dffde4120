// The bill summary and print data over loopback: lines and totals, removal, the bill PDF read
// by poppler's pdftotext, and the print-data answer.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "server/pdf.h"

#include "server_fixture.h"

namespace {

// The text of a PDF as poppler reads it ("" when pdftotext cannot read it).
std::string pdfText(const std::string &pdf) {
    // mkstemp needs the six X at the end of the name and overwrites them in place, so path holds
    // the real file name afterwards.
    std::string path = ::testing::TempDir() + "bill-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    // Just the unique name is needed; the descriptor is closed at once and the file reopened as a
    // stream.
    close(fd);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // pdftotext opens the file. Binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << pdf;
    std::string text;
    // The quotes keep a path with spaces in one piece, the lone dash sends the text to standard
    // output, and -layout keeps columns side by side, so a row of the bill stays on one line.
    if (FILE *p = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        // A read of 0 bytes ends the loop, at the end of the output or on an error; the exit
        // status below tells the two apart where pdftotext itself failed.
        while (const size_t n = fread(buffer, 1, sizeof buffer, p))
            text.append(buffer, n);
        // Output from a failed run is dropped, so a caller never takes part of a document for the
        // whole. The empty result is what the tests assert against.
        if (pclose(p) != 0)
            text.clear();
    }
    std::remove(path.c_str());
    return text;
}

}  // namespace

// A text too wide for its room is cut before a character (never inside one) to the longest start
// that fits with "...": one more character would not fit. Widths come from the same writer.
TEST(StandinPdf, FittedTextIsTheLongestStartThatFitsWithItsDots) {
    using Font = standin::PdfWriter::Font;
    const standin::PdfWriter pdf;
    // The widths in room are chosen so that the first case fits and the others do not. They mix
    // one-, two- and three-byte characters, bytes that are not valid UTF-8, and a text long enough
    // to show a cut that is slow in its length.
    struct Case {
        const char *what;
        std::string text;
        double room;
        Font font;
    } const cases[] = {
        {"fits whole", "Shirt", 100, Font::Regular},
        {"plain letters", std::string(500, 'W') + "x", 120, Font::Regular},
        {"bold", "Blanket double bed heavy woollen", 60, Font::Bold},
        {"two-byte letters", "Crêpe de chine façonné " + std::string(300, 'e'), 90, Font::Regular},
        {"rupee signs", "\u20b9\u20b9\u20b9\u20b9\u20b9\u20b9\u20b9\u20b9\u20b9\u20b9", 50, Font::Regular},
        {"Indian script", "\u0938\u093e\u0921\u093c\u0940 silk \u0938\u093e\u0921\u093c\u0940", 30, Font::Regular},
        {"broken bytes", "ab\xe2\x82" + std::string(100, 'c') + "\x80\xff d", 40, Font::Regular},
        {"no room even for the dots", "Saree", 5, Font::Regular},
        {"100,000 characters", std::string(100'000, 'm'), 160, Font::Regular},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Size 10 and the case's font must be the same in each width measured below, or the
        // comparison with room means nothing.
        const std::string fit = pdf.fitted(c.text, 10, c.font, c.room);
        // A text that fits is returned unchanged, without dots, and the checks on the cut do not
        // apply to it.
        if (pdf.textWidth(c.text, 10, c.font) <= c.room) {
            EXPECT_EQ(fit, c.text);
            continue;
        }
        // An ASSERT, because size() - 3 would wrap round on a shorter result and substr would
        // throw.
        ASSERT_GE(fit.size(), 3u);
        ASSERT_EQ(fit.substr(fit.size() - 3), "...");
        const std::string start = fit.substr(0, fit.size() - 3);
        ASSERT_EQ(c.text.compare(0, start.size(), start), 0) << "not a start of the text: " << fit;
        // Dots on an uncut text would be wrong, and the next check reads the byte just after the
        // start, which must exist.
        ASSERT_LT(start.size(), c.text.size());
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx, so masking with
        // 0xc0 gives 0x80 for them alone. For ê, bytes C3 AA, a cut before AA is caught, while a
        // cut before C3 is fine.
        EXPECT_NE(static_cast<unsigned char>(c.text[start.size()]) & 0xc0, 0x80) << "cut inside a character";
        // When the dots are wider than the room they are still returned, so this result may exceed
        // it and the width check has to be skipped.
        if (start.empty() && pdf.textWidth("...", 10, c.font) > c.room)
            continue;  // nothing fits: the dots alone
        EXPECT_LE(pdf.textWidth(fit, 10, c.font), c.room);
        // Moves to the end of the next whole character. With two rupee signs kept, start is 6
        // bytes; next begins at 7 and steps over the two continuation bytes to 9.
        size_t next = start.size() + 1;  // the start with one more character
        while (next < c.text.size() && (static_cast<unsigned char>(c.text[next]) & 0xc0) == 0x80)
            ++next;
        // If next reaches the end, the longer start would be the whole text, which was already
        // found too wide without any dots.
        if (next < c.text.size())
            EXPECT_GT(pdf.textWidth(c.text.substr(0, next) + "...", 10, c.font), c.room) << "a longer start fits";
    }
}

class ServerSummary : public ServerTest {
protected:
    // The base SetUp has to run first, since the lines after it already send requests. The asserts
    // stop a test whose bill is incomplete.
    void SetUp() override {
        ServerTest::SetUp();
        const Answer made = createBill(kOther, "15-01-2025", "9123456780");  // Arjun Mehta, 150.00 pending
        billId = made.at("/bill_id");
        billNo = made.text("bill_no");
        ASSERT_EQ(addLine(kOther, billId, billNo, "Saree", "2", "50").text("status"), "success");
        ASSERT_EQ(addLine(kOther, billId, billNo, "Shirt", "3", "12.5").text("status"), "success");
    }

    // Sends the fixture's own bill with whatever line id it is given, so a test can pair it with a
    // line of another bill or with the wrong kind. The endpoint's field names are billno and
    // bilitmno, while the PDF and print requests spell the number billNo.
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
    // Lines are listed in the order they were added, and the rate sent as "12.5" is shown with two
    // decimals.
    EXPECT_EQ(a.at("/items/1/cloth_name") + "|" + a.at("/items/1/work_type") + "|" + a.at("/items/1/qty") + "|" +
                  a.at("/items/1/rate") + "|" + a.at("/items/1/amount"),
              "Shirt|Normal|3|12.50|37.50");
    // The seeded GST is 9 + 9 = 18 %: 137.50 x 0.18 = 24.75, and the grand total is 162.25.
    EXPECT_EQ(a.at("/header/tot_qty") + " " + a.at("/header/bill_amt") + " " + a.at("/header/tot_gst_amt") + " " +
                  a.at("/header/grand_amt"),
              "5 137.50 24.75 162.25");
    // By number alone, as a summary opened with an empty bill id asks.
    EXPECT_EQ(viewItems(kOther, "", billNo).at("/header/bill_id"), billId);

    // Each row differs from a valid request in one respect. A bill is found by id or by number,
    // but when both are given they must agree, and the kind, user and branch must match as well.
    // kind is a reference, so the rows must name objects that outlive the table.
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
        // The wording is left open here; a refusal just has to say something.
        EXPECT_FALSE(r.text("message").empty());
    }
}

TEST_F(ServerSummary, RemovalRecomputesTotals) {
    // The line ids are taken from the summary. Row 0 is the Saree line, worth 100.00.
    const std::string first = viewItems(kOther, billId, billNo).at("/items/0/bill_item_no");
    const Answer removed = remove(first);
    EXPECT_EQ(removed.text("status"), "success") << removed.body;
    EXPECT_EQ(removed.text("message"), "Item removed");
    Answer a = viewItems(kOther, billId, billNo);
    EXPECT_EQ(a.size("/items"), 1u);
    // Left are 3 x 12.50 = 37.50, with GST of 6.75, so quantity, GST and grand total must all have
    // been worked out again.
    EXPECT_EQ(a.at("/header/tot_qty") + " " + a.at("/header/bill_amt") + " " + a.at("/header/tot_gst_amt") + " " +
                  a.at("/header/grand_amt"),
              "3 37.50 6.75 44.25");

    // The same line again, a line of another bill, and a line id that is no number are refused.
    const Answer otherBill = createBill(kOther, "16-01-2025");
    ASSERT_EQ(addLine(kOther, otherBill.at("/bill_id"), otherBill.text("bill_no"), "Blanket", "1", "100")
                  .text("status"),
              "success");
    // Read by id with an empty number, the counterpart of the lookup by number alone.
    const std::string foreign = viewItems(kOther, otherBill.at("/bill_id"), "").at("/items/0/bill_item_no");
    for (const std::string &item : {first, foreign, std::string("x1"), std::string("")})
        EXPECT_EQ(remove(item).text("status"), "error") << item;
    // The line and the bill are right and the kind is wrong, which must be enough to refuse.
    EXPECT_EQ(remove(viewItems(kOther, billId, billNo).at("/items/0/bill_item_no"), kPress).text("status"), "error");

    // The same line is now removed under its own kind, which also shows that the refusals above
    // left it in place.
    EXPECT_EQ(remove(viewItems(kOther, billId, billNo).at("/items/0/bill_item_no")).text("status"), "success");
    a = viewItems(kOther, billId, billNo);
    EXPECT_EQ(a.text("status"), "success");
    // Removing the last line leaves the bill itself readable, with an empty list and zero totals.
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
    // Empty text means that pdftotext failed. The start of the body is printed because it may be
    // an error answer instead of a PDF.
    ASSERT_FALSE(text.empty()) << pdf.body.substr(0, 200);
    // Sixty towels at 5 add 300 to 137.50, giving 437.50; with 18 % GST of 78.75 the grand total
    // is 516.25. "Towel 59" is the last line added, so finding it shows that the lines run on past
    // the first page.
    for (const std::string &expected : {std::string("Quenby's Demo Laundry"), "Bill No: " + billNo,
                                        std::string("Meera Iyer"), std::string("9123456780"), std::string("Saree"), std::string("Towel 59"),
                                        std::string("437.50"), std::string("Grand Total"), std::string("516.25")})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // pdftotext ends each page with a form feed. With one page the first and last are the same,
    // and with none both searches give npos, so the check fails in either case.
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

// Lines whose cloth name and work type are 10,000 and 100,000 characters long (the form lets them
// through) are cut to their columns with "...", and while such a bill's PDF is drawn the server
// answers other requests: the PDF's route is held where it lets the database go, and a read sent
// then is answered before it goes on. (Its times at both lengths: bench/standin_pdf_bench.)
TEST_F(ServerSummary, LongLinesAreCutToTheirColumnsWhileOtherRequestsGoOn) {
    // The same string is used to set the hold and to send the request, so that the hold catches
    // this route.
    const std::string sharePath = billingPath(kOther, "get_%s_bill_share.php");
    // Repeats ten letters until the text is long enough, then trims it to the exact length, so the
    // start stays readable in the PDF.
    const auto longText = [](const std::string &start, size_t length) {
        std::string text = start;
        while (text.size() < length)
            text += "abcdefghij";
        text.resize(length);
        return text;
    };
    // Both rounds add to the same bill, so the second PDF has the line of the first round in it
    // too.
    for (const size_t length : {size_t(10'000), size_t(100'000)}) {
        SCOPED_TRACE(length);
        const std::string cloth = longText("Silk saree ", length), work = longText("Hand dyed ", length);
        const Answer added = post(billingPath(kOther, "update_%s_bill.php"),
                                  {{"bill_id", billId}, {"billno", billNo}, {"userid", "1002"}, {"branch_code", "BR01"},
                                   {"bdate", "15-01-2025"}, {"delidate", "18-01-2025"}, {"whatsappNo", "9123456780"},
                                   {"clthname", cloth}, {"worktype", work}, {"clthqty", "1"}, {"clthrat", "10"},
                                   {"clthtotamt", "10.00"}});
        ASSERT_EQ(added.text("status"), "success") << added.body.substr(0, 300);

        // The hold is set before the thread starts; otherwise the request could pass the point
        // before anything stopped it.
        holdWhereTheDatabaseIsLetGo(sharePath);
        // Declared outside the thread, which fills it by reference. It is read only after join, so
        // the two threads never touch it at once.
        std::vector<Answer> pdf;
        std::thread drawing([&] {
            pdf = sendTogether({{"POST", sharePath,
                                 formEncode({{"bill_id", billId}, {"billNo", billNo}, {"branch_code", "BR01"}}),
                                 kFormType}},
                               1);
        });
        // Waiting here makes the overlap certain: the read below is sent while the PDF request is
        // known to be under way, without relying on timing.
        ASSERT_TRUE(waitUntilHeld(1));
        const Answer days = post(kDeliveryDaysPath, {{"branch_code", "BR01"}});
        // A count of still 1 proves that the read was answered during the drawing, not after it.
        // As an EXPECT it lets a failing test go on to release and join.
        EXPECT_EQ(heldCount(), 1) << "the PDF went on before the read was answered";
        // The release must come before join, which would otherwise wait for a request that is
        // still held.
        release();
        drawing.join();
        EXPECT_EQ(days.flag("success"), true) << days.body;

        ASSERT_EQ(pdf.size(), 1u);
        EXPECT_EQ(pdf[0].status, 200);
        ASSERT_EQ(pdf[0].contentType, "application/pdf") << pdf[0].body.substr(0, 300);
        // In the shorter round the two texts alone come to 20,000 characters, the limit set here,
        // and the bound stays the same when they are ten times longer.
        EXPECT_LT(pdf[0].body.size(), 20'000u) << "the long texts went into the PDF whole";
        const std::string text = pdfText(pdf[0].body);
        EXPECT_NE(text.find("Silk saree abcdef"), std::string::npos) << text;
        EXPECT_NE(text.find("Hand dyed abc"), std::string::npos) << text;
        EXPECT_NE(text.find("..."), std::string::npos) << text;
        // The capital S matches the ordinary line from SetUp, not the "Silk saree" one, so the
        // long line has not pushed its neighbour out.
        EXPECT_NE(text.find("Saree"), std::string::npos) << text;
    }
}

// A client's name of any length (2 MB here, the form takes it) is cut to its place in the bill's
// head as the lines are cut to their columns: the PDF stays a bill's size, the name's start and
// the delivery date beside it show.
TEST_F(ServerSummary, ALongClientNameIsCutToItsPlaceInTheHead) {
    // The start is 19 characters and each step adds 11, so the loop stops at 2,000,006. The spaces
    // give the name many words, unlike the unbroken padding of the cloth names.
    std::string name = "Meenakshi Sundaram ";
    while (name.size() < 2'000'000)
        name += "abcdefghij ";
    const Answer made = post(billingPath(kOther, "create_bill.php"),
                             {{"bill_type", "Other"}, {"client_name", name}, {"whatsapp_no", "9000000017"},
                              {"user_id", "1002"}, {"branch_code", "BR01"}, {"bill_date", "15-01-2025"},
                              {"bill_time", "10:15:00"}, {"deliv_date", "18-01-2025"}});
    ASSERT_EQ(made.text("status"), "success") << made.body.substr(0, 300);
    // Uses the id and number of the bill just made, not those of the fixture's bill, whose client
    // has a short name.
    const Answer pdf = post(billingPath(kOther, "get_%s_bill_share.php"),
                            {{"bill_id", made.at("/bill_id")}, {"billNo", made.text("bill_no")}, {"branch_code", "BR01"}});
    ASSERT_EQ(pdf.contentType, "application/pdf") << pdf.body.substr(0, 300);
    EXPECT_LT(pdf.body.size(), 20'000u) << "the name went into the PDF whole";
    const std::string text = pdfText(pdf.body);
    // The match includes the label and the first filler word, so the name must be cut well after
    // its real part. On failure a limited piece of the text is printed.
    EXPECT_NE(text.find("Client: Meenakshi Sundaram abcdefghij"), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("..."), std::string::npos) << text.substr(0, 2000);
    EXPECT_NE(text.find("Delivery Date: 18-01-2025"), std::string::npos) << text.substr(0, 2000);
}

TEST_F(ServerSummary, PrintDataFromTheSameBill) {
    // The bill type is passed as free text, not as a Kind, because the endpoint has to interpret
    // the word itself; the cases below try several spellings.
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
    // Each date comes twice, year first for programs and day first with slashes for the printed
    // bill. The bill date carries its time as well, the delivery date does not.
    EXPECT_EQ(a.at("/bill/billDate") + "|" + a.at("/bill/billDateDisplay") + "|" + a.at("/bill/deliveryDate") + "|" +
                  a.at("/bill/deliveryDateDisplay"),
              "2025-01-15 10:15:00|15/01/2025|2025-01-15|15/01/2025");
    // The pending amount is the client's balance of 150.00, not this bill's total of 162.25.
    EXPECT_EQ(a.at("/client/name") + "|" + a.at("/client/mobile") + "|" + a.at("/client/pendingAmt") + "|" +
                  a.at("/client/advanceAmt"),
              "Meera Iyer|9123456780|150.00|0.00");
    EXPECT_EQ(a.size("/items"), 2u);
    EXPECT_EQ(a.at("/items/0/cloth_name") + " " + a.at("/items/0/rate") + " " + a.at("/items/0/amount"),
              "Saree 50.00 100.00");
    // Here the GST rate is the sum of both halves, 9 + 9 = 18.00, and the amounts must equal those
    // of the bill summary.
    EXPECT_EQ(a.at("/totals/billAmt") + " " + a.at("/totals/gstRate") + " " + a.at("/totals/gstAmt") + " " +
                  a.at("/totals/grandAmt"),
              "137.50 18.00 24.75 162.25");

    // The type is matched loosely: lower case, an added word or no type at all still finds the
    // bill. A type that names another kind, or none that is known, is refused, as are a request
    // with neither id nor number and one where the two disagree.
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
    // The id and number are right, but they do not open the bill from another branch.
    EXPECT_EQ(printData("Other", billId, billNo, "BR02").flag("success"), false);

    // The fixture's client has no advance, so a second bill for a client who has one is needed to
    // see that field filled. It also covers the press kind, looked up by id alone.
    const Answer press = createBill(kPress, "20-01-2025", "9988776655");  // Farah Khan, 50.00 in advance
    EXPECT_EQ(printData("press", press.at("/bill_id"), "").at("/client/advanceAmt"), "50.00");
}
