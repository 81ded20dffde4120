// The branch's client list: every client of the branch with its details, in the table's keys.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

constexpr const char *kViewClientsPath = "/applications/revudavedaraz/manage_clients/view_clients.php";

using ServerClientTable = FileDbServerTest;

TEST_F(ServerClientTable, ListsTheBranchClientsWithTheirDetails) {
    // Selecting from clients by name fills in the client's id, so the test need not know it. The
    // other clients of the branch are left without details here.
    exec("INSERT INTO client_details (client_id, country_code, mobile2, email, gender, state, city, dob, anniversary, "
         "country, area, houseno, aptname, buildno, nearby, street, landmark, pin, gst_no) "
         "SELECT client_id, '91', '9000000001', 'a@b.in', 'Male', 'Maharashtra', 'Pune', '5-6-1990', '1-1-2015', "
         "'Bharat', 'Kothrud', '12', 'Sun Apt', 'B2', 'Park', 'MG Road', 'Temple', '411038', '=1+1' "
         "FROM clients WHERE c_name = 'Arjun Mehta'");
    // A second branch with a client of its own: if the list ignored the branch, it would have five
    // entries instead of four.
    exec("INSERT INTO shops (branch_code, shop_name, created_at) VALUES ('BR02', 'Other Shop', '2024-01-01 10:00:00')");
    exec("INSERT INTO clients (branch_code, c_name, mobile, created_at) VALUES ('BR02', 'Elsewhere', '9111111111', "
         "'2024-01-01 10:00:00')");

    const Answer a = post(kViewClientsPath, {{"branch_code", "BR01"}});
    ASSERT_EQ(a.text("status"), "success") << a.body;
    ASSERT_EQ(a.size("/data"), 4u);
    // Checks the first and last places. Arjun Mehta, who was given details, is at index 1, so the
    // order is not alphabetical.
    EXPECT_EQ(a.at("/data/0/c_name") + "," + a.at("/data/3/c_name"), "Meera Iyer,Rahul Deshpande");
    // A client without details gives empty texts for them.
    EXPECT_EQ(a.at("/data/0/c_mobileno1"), "9876543210");
    EXPECT_EQ(a.at("/data/0/c_city"), "");
    // Pairs of answer key and expected text. The dates and the GST text "=1+1" must come back
    // exactly as stored.
    const std::string keys[][2] = {
        {"c_country_code", "91"}, {"c_mobileno1", "9123456780"}, {"c_mobileno2", "9000000001"},
        {"c_email", "a@b.in"},    {"c_gender", "Male"},          {"c_dob", "5-6-1990"},
        {"c_doa", "1-1-2015"},    {"c_houseNo", "12"},           {"c_aptNam", "Sun Apt"},
        {"c_buildNo", "B2"},      {"c_nearby", "Park"},          {"c_stretNam", "MG Road"},
        {"c_landmrk", "Temple"},  {"c_area", "Kothrud"},         {"c_pin", "411038"},
        {"c_city", "Pune"},       {"c_state", "Maharashtra"},    {"c_country", "Bharat"},
        {"c_gst_no", "=1+1"},
    };
    for (const auto &k : keys) EXPECT_EQ(a.at("/data/1/" + k[0]), k[1]) << k[0];
    // The list spells this key c_gst_no while the fetch of a single client uses c_gstNo; the two
    // must not be mixed up.
    EXPECT_EQ(a.at("/data/1/c_gstNo"), "<missing>");
}

TEST_F(ServerClientTable, RefusesAnUnknownOrMissingBranch) {
    // An unknown code, an empty one and one of blanks are refused in the body, while a request
    // without the field gets status 400 below.
    for (const char *branch : {"BR99", "", "   "})
        EXPECT_EQ(post(kViewClientsPath, {{"branch_code", branch}}).text("status"), "error") << branch;
    EXPECT_EQ(post(kViewClientsPath, {}).status, 400);
}

}  // namespace
