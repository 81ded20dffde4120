// Finding and editing a client: the record with its details, the update and who may make it.
#include "server_fixture.h"

namespace {
constexpr const char *kFetch = "/applications/revudavedaraz/manage_clients/fetch_client.php";
constexpr const char *kUpdate = "/applications/revudavedaraz/manage_clients/update_client_vadoz.php";

// Builds a complete update form in which the code and the number are the caller's choice. The
// defaults, user 1001 and branch BR01, are the pair the update accepts. The two dates are written
// day first, one without leading zeros and one with them, and FetchUpdateAndFetchAgain expects
// their rewritten forms, so change both places together.
Fields updateFields(const std::string &code, const std::string &whatsapp, const std::string &user = "1001",
                    const std::string &branch = "BR01") {
    Fields f = {{"client_code", code},   {"client_name", "Meera R Iyer"}, {"country_code", "+91"},
                {"whatsapp_no", whatsapp}, {"mobile_no", "9000000001"},  {"email", "m@x.in"},
                {"gender", "Female"},    {"state", "Kerala"},              {"city", "Kochi"},
                {"dob", "5-3-1990"},     {"anniversary", "14-02-2015"},    {"country", "Bharat"},
                {"area", "Fort"},        {"houseno", "12"},                {"aptname", "Sea View"},
                {"buildno", "B 3"},      {"nearby", "Church"},             {"street", "Beach Rd"},
                {"landmark", "Park"},    {"pin", "682001"},                {"gst_no", "32ABCDE1234F1Z5"},
                {"user_id", user}};
    // An empty branch leaves the field out altogether instead of sending it empty.
    if (!branch.empty()) f.push_back({"branch_code", branch});
    return f;
}
}  // namespace

using ServerClientsEdit = ServerTest;

TEST_F(ServerClientsEdit, FetchUpdateAndFetchAgain) {
    const Answer found = post(kFetch, {{"whatsapp_no", "9876543210"}, {"branch_code", "BR01"}});
    ASSERT_EQ(found.text("status"), "success") << found.body;
    // The code is read from the answer, so the test does not depend on which number the stored
    // client was given.
    const std::string code = found.at("/client_data/c_code");
    EXPECT_EQ(found.at("/client_data/c_name"), "Meera Iyer");
    // Empty before the update, so the GST number seen later must have come from it.
    EXPECT_EQ(found.at("/client_data/c_gstNo"), "");
    // Number and branch must both match: first the right number in the wrong branch, then an
    // unknown number in the right one.
    EXPECT_EQ(post(kFetch, {{"whatsapp_no", "9876543210"}, {"branch_code", "BR02"}}).text("status"), "error");
    EXPECT_EQ(post(kFetch, {{"whatsapp_no", "9000000000"}, {"branch_code", "BR01"}}).text("status"), "error");

    // The number is the one the client already has, so the duplicate check must not count the
    // client against itself.
    const Answer updated = post(kUpdate, updateFields(code, "9876543210"));
    ASSERT_EQ(updated.text("status"), "success") << updated.body;
    const Answer again = post(kFetch, {{"whatsapp_no", "9876543210"}, {"branch_code", "BR01"}});
    // The same code shows that the record was changed in place and not replaced by a new one.
    EXPECT_EQ(again.at("/client_data/c_code"), code);
    EXPECT_EQ(again.at("/client_data/c_name"), "Meera R Iyer");
    // Dates come back year first with zeros filled in: 5-3-1990 is 5 March, hence 1990-03-05.
    EXPECT_EQ(again.at("/client_data/c_dob") + " " + again.at("/client_data/c_doa"), "1990-03-05 2015-02-14");
    EXPECT_EQ(again.at("/client_data/c_gstNo") + " " + again.at("/client_data/c_stretNam") + " " +
                  again.at("/client_data/c_state") + "/" + again.at("/client_data/c_city"),
              "32ABCDE1234F1Z5 Beach Rd Kerala/Kochi");
    // Without a branch field the user's own branch is used.
    EXPECT_EQ(post(kUpdate, updateFields(code, "9876543210", "1001", "")).text("status"), "success");
}

TEST_F(ServerClientsEdit, RefusalsLeaveTheRecordAlone) {
    const std::string code =
        post(kFetch, {{"whatsapp_no", "9876543210"}, {"branch_code", "BR01"}}).at("/client_data/c_code");
    // A second client of the same branch, needed for the row that tries to take over the first
    // one's number.
    const std::string other =
        post(kFetch, {{"whatsapp_no", "9123456780"}, {"branch_code", "BR01"}}).at("/client_data/c_code");
    // Each row departs from a valid update in one respect, so a refusal can be put down to that
    // respect.
    struct Case {
        const char *what;
        Fields fields;
    } const cases[] = {
        {"employee", updateFields(code, "9876543210", "1002")},
        {"user of another branch", updateFields(code, "9876543210", "1001", "BR02")},
        {"unknown user", updateFields(code, "9876543210", "4242")},
        {"unknown client", updateFields("99999", "9876543210")},
        {"no client code", updateFields("0", "9876543210")},
        {"another client's number", updateFields(other, "9876543210")},
        {"bad number", updateFields(code, "98765")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = post(kUpdate, c.fields);
        // A refusal still has HTTP status 200; the caller learns of it from the status field in
        // the body.
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_FALSE(a.text("message").empty());
    }
    // The refused forms carried the name "Meera R Iyer" and an email, so the old name and an empty
    // email show that nothing was written, not even in part.
    const Answer after = post(kFetch, {{"whatsapp_no", "9876543210"}, {"branch_code", "BR01"}});
    EXPECT_EQ(after.at("/client_data/c_name"), "Meera Iyer");
    EXPECT_EQ(after.at("/client_data/c_email"), "");
}
