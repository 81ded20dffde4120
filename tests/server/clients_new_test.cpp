// The new-client endpoints over loopback: the WhatsApp duplicate check and the save, which
// stores a client with its details and refuses a second client with the same number in a branch.
#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

constexpr const char *kCheckPath = "/applications/revudavedaraz/manage_clients/check_client_mobile_no.php";
constexpr const char *kSavePath = "/applications/revudavedaraz/manage_clients/save_client_vadoz.php";

// The 22 fields in the form's order, with a few values replaced.
Fields clientRecord(const std::string &whatsapp, const std::string &name = "Blue River",
                    const std::string &userId = "1002", const std::string &branch = "BR01") {
    // The GST number is in lower case and the anniversary is empty, so that the check of the
    // stored row would show any rewriting of either. User 1002 may save a client here, although
    // the update endpoint refuses the same user as an employee.
    return {{"client_name", name},  {"country_code", "+91"}, {"whatsapp_no", whatsapp}, {"mobile_no", "9000011111"},
            {"email", "b@r.in"},    {"gender", "Female"},    {"state", "Kerala"},       {"city", "Kochi"},
            {"dob", "05-03-1990"},  {"anniversary", ""},     {"country", "Bharat"},     {"area", "Fort"},
            {"houseno", "12"},      {"aptname", "Palm"},     {"buildno", "B2"},         {"nearby", "Park"},
            {"street", "Beach Rd"}, {"landmark", "Church"},  {"pin", "682001"},         {"gst_no", "32abcde1234f1z5"},
            {"user_id", userId},    {"branch_code", branch}};
}

}  // namespace

using ServerNewClient = FileDbServerTest;

// Saves through the endpoint but checks with SQL on the server's database, so the result does not
// rest on what another endpoint reports.
TEST_F(ServerNewClient, SaveStoresClientAndDetailsThenRefusesTheSameNumber) {
    const Answer saved = post(kSavePath, clientRecord("9811122233"));
    EXPECT_EQ(saved.text("status"), "success") << saved.body;
    EXPECT_EQ(saved.text("message"), "Client added successfully!");
    const std::string code = saved.at("/client_code");
    // "<missing>" is what at() gives for an absent key. The test must stop here, because the code
    // is pasted into the SQL below.
    ASSERT_NE(code, "<missing>");

    EXPECT_EQ(rows("SELECT client_id, branch_code, c_name, mobile FROM clients WHERE mobile = '9811122233'"),
              (std::vector<std::vector<std::string>>{{code, "BR01", "Blue River", "9811122233"}}));
    // The details are stored as they were sent: the date keeps its day-first form, the GST number
    // its lower case, and the empty anniversary stays an empty text. updated_by holds the user who
    // saved.
    EXPECT_EQ(rows("SELECT country_code, mobile2, email, gender, state, city, dob, anniversary, country, area, "
                   "houseno, aptname, buildno, nearby, street, landmark, pin, gst_no, updated_by "
                   "FROM client_details WHERE client_id = " + code),
              (std::vector<std::vector<std::string>>{{"+91", "9000011111", "b@r.in", "Female", "Kerala", "Kochi",
                                                      "05-03-1990", "", "Bharat", "Fort", "12", "Palm", "B2", "Park",
                                                      "Beach Rd", "Church", "682001", "32abcde1234f1z5", "1002"}}));

    // The same number again in the branch is a refusal in a 200 answer; nothing more is stored.
    const Answer again = post(kSavePath, clientRecord("9811122233", "Other Name"));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.text("status"), "error");
    EXPECT_EQ(again.text("message"), "A client with this WhatsApp number already exists.");
    // The second attempt used another name, so the count also shows that the name plays no part in
    // what makes a duplicate.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE mobile = '9811122233'")[0][0], "1");
}

TEST_F(ServerNewClient, SaveRefusesBadInput) {
    // The blank name is three spaces, so a plain test for empty text would let it through. The
    // short number has nine digits; the one with letters has ten characters, so checking the
    // length alone would not catch it. A wrong branch and an unknown user share one message, which
    // does not tell the caller which of the two was wrong.
    struct Case {
        const char *what;
        Fields fields;
        const char *message;
    } const cases[] = {
        {"blank name", clientRecord("9811100000", "   "), "Client name is required."},
        {"short number", clientRecord("981110000"), "Please enter a valid 10-digit WhatsApp number."},
        {"letters", clientRecord("98111abcde"), "Please enter a valid 10-digit WhatsApp number."},
        {"user of another branch", clientRecord("9811100000", "A", "1002", "BR99"), "Invalid user or branch."},
        {"unknown user", clientRecord("9811100000", "A", "4242"), "Invalid user or branch."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = post(kSavePath, c.fields);
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_EQ(a.text("message"), c.message);
    }
    // Fields that are absent, unlike fields with bad values, make it a bad request by its HTTP
    // status.
    EXPECT_EQ(post(kSavePath, {{"client_name", "A"}}).status, 400);
    // The blank name and both user rows used this number, so a count of zero covers those three.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM clients WHERE mobile = '9811100000'")[0][0], "0");
}

// Asks about one number before and after it is saved, so the save is what turns "new" into
// "exists".
TEST_F(ServerNewClient, CheckSaysOnlyWhetherTheNumberIsKnown) {
    const Answer fresh = post(kCheckPath, {{"mobileNo", "9811155555"}});
    EXPECT_EQ(fresh.text("status"), "new");
    // The key is present with a null value; an absent key would read "<missing>".
    EXPECT_EQ(fresh.at("/message"), "null");

    ASSERT_EQ(post(kSavePath, clientRecord("9811155555", "Secret Person")).text("status"), "success");
    // The spaces around the number must be trimmed before the lookup, or it would count as new.
    const Answer known = post(kCheckPath, {{"mobileNo", " 9811155555 "}});
    EXPECT_EQ(known.text("status"), "exists");
    EXPECT_EQ(known.text("message"), "A client with this WhatsApp number already exists.");
    EXPECT_EQ(known.body.find("Secret"), std::string::npos);  // names no client

    // An empty number is refused in the body, an absent field by the HTTP status.
    EXPECT_EQ(post(kCheckPath, {{"mobileNo", ""}}).text("status"), "error");
    EXPECT_EQ(post(kCheckPath, {}).status, 400);
}
