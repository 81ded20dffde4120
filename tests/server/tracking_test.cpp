// Bill tracking endpoints on the demo bills: the strict kind of the detail load, the forward-only
// status steps, Void with a reason, delivered quantities within the total, and the detail PDFs.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

const std::string kDetails = "/applications/varorivova/search/view_all_bill_details_3.php";
const std::string kWorkdone = "/applications/varorivova/search/update_all_bill_status.php";
const std::string kVoid = "/applications/varorivova/search/update_all_bill_status_void.php";
const std::string kQty = "/applications/varorivova/payments/update_bill_deliv_qty_pending.php";
const std::string kShare = "/applications/varorivova/search/get_all_bill_share.php";
const std::string kPdf = "/applications/varorivova/printing/get_all_bill_print_pdf.php";

// Gives the four-digit serial of the demo bills for single digits only: 3 becomes
// "BR01/2022-23/0003", while 10 would become "00010".
std::string demo(int serial) { return "BR01/2022-23/000" + std::to_string(serial); }

// The expected values start from the seeded state of the demo bills, so a change to the seed has
// to be followed here.
class ServerTracking : public ServerTest {
protected:
    Answer details(const std::string &billNo, const std::string &type) {
        return post(kDetails, {{"branch_code", "BR01"}, {"billNo", billNo}, {"billType", type}});
    }
    // One helper serves both status endpoints. The reason is sent only to the Void path; for any
    // other path a given reason is dropped.
    Answer step(const std::string &path, const std::string &billNo, const std::string &type, const std::string &status,
                const std::string &reason = "", const std::string &userId = "1002") {
        Fields f{{"branch_code", "BR01"}, {"billNo", billNo}, {"billType", type}, {"new_status", status}};
        if (path == kVoid) f.push_back({"void_reason", reason});
        f.push_back({"user_id", userId});
        return post(path, f);
    }
    // The quantity is text so that a test can send values such as "1.5" that are not whole
    // numbers.
    Answer deliver(const std::string &billNo, const std::string &type, const std::string &qty) {
        return post(kQty, {{"branch_code", "BR01"}, {"billNo", billNo}, {"billType", type}, {"add_qty", qty}, {"user_id", "1001"}});
    }
};

TEST_F(ServerTracking, DetailsMatchTheKindExactly) {
    const Answer a = details(demo(3), "Press");
    ASSERT_EQ(a.flag("success"), true) << a.body;
    // Joining the fields lets one comparison cover them all, and a failure prints the whole set at
    // once.
    EXPECT_EQ(a.at("/work_status") + "|" + a.at("/tot_qty") + "|" + a.at("/deliv_qty") + "|" + a.at("/client_name") + "|" +
                  a.at("/delivered_at"),
              "Delivered|6|3|Farah Khan|2023-01-14 18:20:00");
    EXPECT_EQ(a.size("/data"), 2u);
    // Bill 3 exists as "Press", yet other letter case, another kind or a leading space does not
    // find it.
    for (const char *other : {"press", "PRESS", "Dry Clean", " Press"})
        EXPECT_EQ(details(demo(3), other).flag("success"), false) << other;
    EXPECT_EQ(details("BR01/2022-23/0099", "Press").text("message"), "Bill not found.");
}

TEST_F(ServerTracking, StatusMovesOneStepForwardOnly) {
    // The cases run in order on shared bills, so their order matters. Bill 1 first has to survive
    // two refusals, then moves to Workdone, and only then can the following Void be refused as a
    // step back. Moving the accepted case up would change what the earlier ones test.
    struct Case {
        const char *what;
        std::string path;
        int serial;
        const char *type, *status, *reason;
        bool ok;
    } const cases[] = {
        {"workdone from workdone", kWorkdone, 2, "Washing", "Workdone", "", false},
        {"void from workdone", kVoid, 2, "Washing", "Void", "late", false},
        {"workdone from delivered", kWorkdone, 4, "Other", "Workdone", "", false},
        {"workdone from void", kWorkdone, 5, "Dry Clean", "Workdone", "", false},
        {"delivered is not this path's", kWorkdone, 1, "Dry Clean", "Delivered", "", false},
        {"void without reason", kVoid, 1, "Dry Clean", "Void", "   ", false},
        {"workdone from in process", kWorkdone, 1, "Dry Clean", "Workdone", "", true},
        {"then nothing back", kVoid, 1, "Dry Clean", "Void", "late", false},
        {"void from pending", kVoid, 6, "Dry Clean", "Void", "  wrong clothes ", true},
    };
    for (const Case &c : cases) {
        const Answer a = step(c.path, demo(c.serial), c.type, c.status, c.reason);
        EXPECT_EQ(a.flag("success"), c.ok) << c.what << ": " << a.body;
    }
    EXPECT_EQ(details(demo(1), "Dry Clean").at("/work_status"), "Workdone");
    // The reason was sent as "  wrong clothes " and comes back trimmed, while the reason of three
    // spaces above counted as none.
    const Answer voided = details(demo(6), "Dry Clean");
    EXPECT_EQ(voided.at("/work_status") + "|" + voided.at("/void_reason"), "Void|wrong clothes");
    // Another shop's user changes nothing.
    EXPECT_EQ(step(kWorkdone, demo(2), "Washing", "Workdone", "", "2001").flag("success"), false);
}

TEST_F(ServerTracking, DeliveredQuantityStaysWithinTheTotal) {
    // Each accepted case raises the start of the next. Bill 3 has 6 pieces with 3 delivered:
    // adding 4 would make 7 and is refused, adding 2 gives 5, adding 1 gives 6, and one more is
    // refused because nothing is left.
    struct Case {
        int serial;
        const char *type, *qty;
        bool ok;
        const char *deliveredAfter;
    } const cases[] = {
        {3, "Press", "4", false, "3"}, {3, "Press", "0", false, "3"},  {3, "Press", "1.5", false, "3"},
        {3, "Press", "2", true, "5"},  {3, "Press", "1", true, "6"},   {3, "Press", "1", false, "6"},
        {2, "Washing", "1", false, "0"},  // not delivered
    };
    for (const Case &c : cases) {
        EXPECT_EQ(deliver(demo(c.serial), c.type, c.qty).flag("success"), c.ok) << c.serial << " " << c.qty;
        // Read back after refusals too, so a request that answers with an error but still changes
        // the quantity is caught.
        EXPECT_EQ(details(demo(c.serial), c.type).at("/deliv_qty"), c.deliveredAfter) << c.serial << " " << c.qty;
    }
}

TEST_F(ServerTracking, BothDetailPdfsArePdfs) {
    for (const std::string &path : {kShare, kPdf}) {
        // Demo bill 4 is of kind "Other", so this is the matching request.
        const Answer a = post(path, {{"branch_code", "BR01"}, {"billType", "Other"}, {"billNo", demo(4)}});
        EXPECT_EQ(a.contentType, "application/pdf") << path;
        EXPECT_EQ(a.body.rfind("%PDF-", 0), 0u) << path;
        // The same bill number under the wrong kind gets a refusal with a success field in place
        // of a PDF.
        EXPECT_EQ(post(path, {{"branch_code", "BR01"}, {"billType", "Press"}, {"billNo", demo(4)}}).flag("success"), false);
    }
}

}  // namespace
