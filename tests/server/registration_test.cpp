// Branch-code check and self-registration.
#include "server_fixture.h"

namespace {

// The registration's 22 fields in the order the form sends them.
Fields registration(const std::string &userType, const std::string &loginName, const std::string &branchCode,
                    const std::string &fullName = "Neha Sharma") {
    // Only an owner sends a laundry name; an employee sends it empty and joins the shop of the
    // branch code.
    return {{"uname", fullName},
            {"shopname", userType == "Owner" ? "Sparkle Cleaners" : ""},
            {"mobileno", "9876501234"},
            {"email_id", "neha@example.com"},
            {"logname", loginName},
            {"user_type", userType},
            {"branch_code", branchCode},
            {"usergender", "Female"},
            {"state", "Maharashtra"},
            {"city", "Pune"},
            {"area", "Kothrud"},
            {"pin", "411038"},
            {"refer_user_id", "1001"},
            {"device_id", "N/A"},
            {"device_name", "N/A"},
            {"manufacturer", "N/A"},
            {"model", "N/A"},
            {"android_version", "N/A"},
            {"api_version", "N/A"},
            {"ip_address", "10.0.0.5"},
            {"regretted", "2025-01-15 10:30:00.123456"},
            {"editionName", "Lumo"}};
}

// Works on its own copy, so calls can be nested and the argument stays as it was. A name that is
// not in the list changes nothing and gives no sign, so a misspelt one would leave the case
// testing a valid form.
Fields with(Fields fields, const std::string &name, const std::string &value) {
    for (auto &[k, v] : fields) {
        if (k == name)
            v = value;
    }
    return fields;
}

// Removes the field altogether, which the server treats differently from an empty value: a missing
// required field is a 400, an empty one a refusal with status 200. An unknown name is ignored here
// too.
Fields without(Fields fields, const std::string &name) {
    std::erase_if(fields, [&](const auto &f) { return f.first == name; });
    return fields;
}

}  // namespace

using ServerBranchCheck = ServerTest;

TEST_F(ServerBranchCheck, AnswersWithJsonBooleans) {
    const Answer found = post(kBranchCheckPath, {{"branch_code", "BR01"}});
    EXPECT_EQ(found.flag("success"), true) << found.body;
    EXPECT_EQ(found.flag("exists"), true);
    EXPECT_EQ(found.text("shop_name"), "Quenby's Demo Laundry");

    const Answer missing = post(kBranchCheckPath, {{"branch_code", "BR99"}});
    // An unknown code is still a successful check; exists carries the result, so the two flags
    // must be read separately.
    EXPECT_EQ(missing.flag("success"), true) << missing.body;
    EXPECT_EQ(missing.flag("exists"), false);
    EXPECT_EQ(missing.text("message"), "Branch code not found.");

    // "+" decodes to a space, which the trimmed code drops.
    EXPECT_EQ(postRaw(kBranchCheckPath, "branch_code=+BR01+", kFormType).flag("exists"), true);
}

using ServerRegistration = ServerTest;

// The cases run in order against one server, and accepted rows stay pending. The refusals of
// "amit" and "neha" as pending names therefore depend on the accepted rows above them, and moving
// a row can change its outcome. Code 2002 appears twice because an employee may join that shop
// while an owner may not claim it.
TEST_F(ServerRegistration, Outcomes) {
    struct Case {
        const char *what;
        Fields fields;
        bool accepted;
    } const cases[] = {
        {"owner with a new shop", registration("Owner", "neha", ""), true},
        {"employee of an existing shop", registration("Employee", "amit", "BR01"), true},
        {"employee of the demo's shop without users", registration("Employee", "amit", "2002"), true},
        {"owner with the code of the demo's second shop", registration("Owner", "omar", "2002"), false},
        {"login name of an existing user", registration("Employee", "staff", "BR01"), false},
        {"pending login name again", registration("Employee", "amit", "BR01", "Amit Two"), false},
        {"pending owner login name again", registration("Owner", "neha", ""), false},
        {"employee of an unknown shop", registration("Employee", "vik", "BR99"), false},
        {"employee without a branch code", registration("Employee", "vik", ""), false},
        {"owner with an existing branch code", registration("Owner", "zara", "BR01"), false},
        {"unknown user type", registration("Manager", "zed", ""), false},
        {"blank full name", with(registration("Owner", "yash", ""), "uname", "  "), false},
        {"blank laundry name of an owner", with(registration("Owner", "yash", ""), "shopname", ""), false},
        {"without the optional facts", without(without(registration("Owner", "ira", ""), "editionName"), "regretted"),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Answer a = post(kRegistrationPath, c.fields);
        // A refusal by the rules is a normal answer; only the success flag tells it from an
        // acceptance.
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.flag("success"), c.accepted) << a.body;  // a JSON boolean, not text
        if (c.accepted)
            EXPECT_EQ(a.text("message"), "Registration submitted successfully.");
        else
            EXPECT_FALSE(a.text("message").empty());
    }
}

TEST_F(ServerRegistration, MissingFieldIsAJsonRefusal) {
    const Answer a = post(kRegistrationPath, without(registration("Owner", "neha", ""), "pin"));
    // A field that is absent altogether is a malformed request, hence 400 and the status text
    // instead of the success flag.
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.text("status"), "error");
    EXPECT_EQ(a.text("message"), "Missing field: pin.");
}

using ServerRegistrationStore = FileDbServerTest;

TEST_F(ServerRegistrationStore, KeepsTheFieldsAsSent) {
    // An employee is used because the form's shopname is then empty, so the stored name can only
    // come from the server.
    ASSERT_EQ(post(kRegistrationPath, registration("Employee", "amit", "BR01")).flag("success"), true);
    // Reads the table directly. Most columns must equal what was sent, down to the microseconds of
    // regretted; shopname is filled in from branch BR01 and status starts as pending. The single
    // expected row also shows that the request was stored once.
    EXPECT_EQ(rows("SELECT uname, shopname, logname, user_type, branch_code, state, city, pin, refer_user_id, "
                   "ip_address, regretted, edition_name, status FROM registrations"),
              (std::vector<std::vector<std::string>>{{"Neha Sharma", "Quenby's Demo Laundry", "amit", "Employee",
                                                      "BR01", "Maharashtra", "Pune", "411038", "1001", "10.0.0.5",
                                                      "2025-01-15 10:30:00.123456", "Lumo", "pending"}}));
}
