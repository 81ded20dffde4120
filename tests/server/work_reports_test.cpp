// The work reports over loopback against the demo seed: bills by work status (stored
// variants of a status matched as their status, "26" as delivered) and the cloth lines of
// one work type on the day their bill was delivered.
#include <set>

#include "server_fixture.h"

namespace {

constexpr const char *kStatusPath = "/applications/revudavedaraz/reports/bill_status_report.php";
constexpr const char *kJobTypePath = "/applications/revudavedaraz/reports/job_type_report.php";

}  // namespace

class ServerWorkReports : public ServerTest {
protected:
    // The bill numbers' serials of a status answer, and the statuses as sent.
    std::set<std::string> serials(const Answer &a) {
        std::set<std::string> out;
        for (size_t i = 0; i < a.size("/bills"); ++i) {
            const std::string no = a.at("/bills/" + std::to_string(i) + "/bill_no");
            out.insert(no.substr(no.size() - 4));
        }
        return out;
    }
    Answer status(const std::string &status, const std::string &type = "All") {
        return post(kStatusPath, {{"branch_code", "BR01"}, {"fromDate", "2023-01-11"}, {"toDate", "2023-01-18"},
                                  {"billType", type}, {"billStatus", status}});
    }
};

TEST_F(ServerWorkReports, BillsByStatusWithStoredVariantsAndTheOtherFilters) {
    const struct {
        const char *status, *type;
        std::set<std::string> serials;
    } cases[] = {
        {"All", "All", {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008"}},
        {"In Process", "All", {"0001", "0006", "0007"}},  // "pending" is in process
        {"in process", "Dryclean", {"0001", "0006", "0007"}},
        {"Workdone", "All", {"0002", "0008"}},
        {"Delivered", "All", {"0003", "0004"}},
        {"Delivered", "Press", {"0003"}},
        {"Void", "All", {"0005"}},
        {"", "Washing", {"0002"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.status) + " / " + c.type);
        const Answer a = status(c.status, c.type);
        ASSERT_EQ(a.text("status"), "success") << a.body;
        EXPECT_EQ(serials(a), c.serials);
    }
    // The row as sent: the stored status, the delivery moment, no booking number.
    const Answer pending = status("In Process", "All");
    bool sawPending = false;
    for (size_t i = 0; i < pending.size("/bills"); ++i)
        sawPending |= pending.at("/bills/" + std::to_string(i) + "/work_status") == "pending";
    EXPECT_TRUE(sawPending);
    const Answer delivered = status("Delivered", "Press");
    EXPECT_EQ(delivered.at("/bills/0/delivered_date"), "2023-01-14 18:20:00");
    EXPECT_EQ(delivered.at("/bills/0/tot_qty"), "6");
    EXPECT_EQ(delivered.at("/bills/0/booking_no"), "<missing>");
    // An unknown status is refused, never matched loosely.
    EXPECT_EQ(status("Done").text("status"), "error");
    const Answer named = post(kStatusPath, {{"branch_code", "BR01"}, {"fromDate", "2023-01-11"}, {"toDate", "2023-01-18"},
                                            {"billType", "All"}, {"billStatus", "All"}, {"clientName", "meera"},
                                            {"billNo", "%"}});
    EXPECT_TRUE(serials(named).empty());  // "%" is taken literally
}

TEST_F(ServerWorkReports, LinesOfOneWorkTypeOnTheDayTheirBillWasDelivered) {
    auto lines = [&](const std::string &type, const std::string &job, const std::string &from, const std::string &to) {
        return post(kJobTypePath, {{"branch_code", "BR01"}, {"fromDate", from}, {"toDate", to}, {"billType", type},
                                   {"jobType", job}});
    };
    // Press bill 3 was made on the 13th and delivered on the 14th.
    const Answer steam = lines("Press", "steam press", "2023-01-14", "2023-01-14");
    ASSERT_EQ(steam.text("status"), "success") << steam.body;
    ASSERT_EQ(steam.size("/bills"), 1u);
    EXPECT_EQ(steam.at("/bills/0/cloth_name"), "Trousers");
    EXPECT_EQ(steam.at("/bills/0/work_type"), "Steam Press");
    EXPECT_EQ(steam.at("/bills/0/qty"), "2");
    EXPECT_EQ(steam.at("/bills/0/amount"), "24.00");
    EXPECT_EQ(steam.at("/bills/0/bill_type"), "<missing>");
    EXPECT_EQ(lines("Press", "Steam Press", "2023-01-01", "2023-01-13").size("/bills"), 0u);
    // Open bills have no delivery day; another kind has none of these lines.
    EXPECT_EQ(lines("Dry Clean", "Normal DC", "2023-01-01", "2023-12-31").size("/bills"), 0u);
    EXPECT_EQ(lines("Washing", "Steam Press", "2023-01-01", "2023-12-31").size("/bills"), 0u);
    EXPECT_EQ(lines("Other", "Alteration", "2023-01-15", "2023-01-15").size("/bills"), 1u);
    EXPECT_EQ(lines("Press", "", "2023-01-14", "2023-01-14").text("status"), "error");
    EXPECT_EQ(lines("All", "Steam Press", "2023-01-14", "2023-01-14").text("status"), "error");
}
