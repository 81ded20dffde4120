// Version check, login, re-authentication and the session endpoints, over loopback.
#include "server_fixture.h"

namespace {

// Compared whole with each refused login, whatever was wrong: the password, the login name, the
// user id or empty fields. A server that began to say which part failed would break these checks.
constexpr const char *kInvalidLogin = "Invalid login details. Please check your User Id, Login Name and Password.";
// One text for refusals with different causes: another device, no login yet, an unknown user, a
// logout and an inactive account.
constexpr const char *kExpired = "Session expired. Please login again.";

}  // namespace

using ServerVersionCheck = ServerTest;

// One table of versions runs against two packages. The first rests on the minimum the fixture
// starts with, which the rows place above 0.99 and no higher than 1.0. The second gets its own
// minimum of 1.9.0, where comparing by number and comparing by text give different results.
TEST_F(ServerVersionCheck, OutcomesByVersionAndPackage) {
    ASSERT_EQ(post("/__test/set_min_version", {{"package_name", "com.example.numeric"}, {"min_version", "1.9.0"}})
                  .text("status"),
              "success");
    // A missing part counts as zero, so 1.0 passes like 1.0.0. 0.99 fails because the first number
    // decides: 0 is below 1, however large the second is. An unreadable version and an unknown
    // package both give error, not update_required.
    struct Case {
        const char *package, *version, *status;
    } const cases[] = {
        {"com.quenbys.pellomar", "1.0.0", "success"},
        {"com.quenbys.pellomar", "1.0", "success"},
        {"com.quenbys.pellomar", "1.0.0+7", "success"},
        {"com.quenbys.pellomar", "1.0.1", "success"},
        {"com.quenbys.pellomar", "10.0.0", "success"},
        {"com.quenbys.pellomar", "0.9.9", "update_required"},
        {"com.quenbys.pellomar", "0.99", "update_required"},
        {"com.example.numeric", "1.10.0", "success"},   // numbers, not text: 10 > 9
        {"com.example.numeric", "1.8.99", "update_required"},
        {"com.unknown.app", "1.0.0", "error"},
        {"com.quenbys.pellomar", "abc", "error"},
        {"com.quenbys.pellomar", "", "error"},
        {"com.quenbys.pellomar", "1..0", "error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.package) + " " + c.version);
        const Answer a = post(kVersionPath, {{"appVersion", c.version}, {"packageName", c.package}});
        // Refusals arrive with HTTP 200 as well; the outcome is read from the status field of the
        // body.
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.text("status"), c.status) << a.body;
        EXPECT_FALSE(a.text("message").empty()) << a.body;
    }
    EXPECT_EQ(post(kVersionPath, {{"appVersion", "1.0.0"}, {"packageName", "com.quenbys.pellomar"}}).text("message"),
              "App is up to date");
    EXPECT_EQ(post(kVersionPath, {{"appVersion", "1.0.0"}, {"packageName", "nope"}}).text("message"),
              "Unknown application.");
}

TEST_F(ServerVersionCheck, RaisedMinimumForcesUpdate) {
    const Fields check = {{"appVersion", "1.0.0"}, {"packageName", "com.quenbys.pellomar"}};
    // Without this first success the test would also pass on a server that refuses 1.0.0 from the
    // start.
    ASSERT_EQ(post(kVersionPath, check).text("status"), "success");
    post("/__test/set_min_version", {{"package_name", "com.quenbys.pellomar"}, {"min_version", "1.0.1"}});
    EXPECT_EQ(post(kVersionPath, check).text("status"), "update_required");
}

// '+' is a space and %2B a plus: a package named "p+w" is found only through %2B.
TEST_F(ServerVersionCheck, FormDecodingOfPlus) {
    // Registered through post, which must escape the plus itself: sent bare, the name would be
    // stored with a space and the last check of this test would find it.
    post("/__test/set_min_version", {{"package_name", "p+w"}, {"min_version", "1.0.0"}});
    // postRaw, because the escapes are the subject here and must reach the server exactly as
    // written.
    EXPECT_EQ(postRaw(kVersionPath, "appVersion=1.0.0&packageName=p%2Bw", kFormType).text("status"), "success");
    EXPECT_EQ(postRaw(kVersionPath, "appVersion=1.0.0&packageName=p+w", kFormType).text("message"),
              "Unknown application.");
}

using ServerLogin = ServerTest;

// The refused rows show the rules one at a time: case counts in the login name and in the
// password, a trailing blank is kept, and the user id, login name and password must belong to the
// same user.
TEST_F(ServerLogin, Outcomes) {
    struct Case {
        const char *userId, *loginName, *password;
        const char *userType;  // nullptr: refused
    } const cases[] = {
        {"1001", "owner", "owner@123", "Owner"},
        {"1002", "staff", "staff@123", "Employee"},
        {"1001", "owner", "owner@1234", nullptr},
        {"1001", "owner", "Owner@123", nullptr},
        {"1001", "owner", "owner@123 ", nullptr},  // the password is taken as typed
        {"1001", "staff", "staff@123", nullptr},   // another user's login name
        {"1002", "staff", "owner@123", nullptr},   // another user's password
        {"1001", "Owner", "owner@123", nullptr},
        {"9999", "owner", "owner@123", nullptr},
        {"1001", "owner", "", nullptr},
        {"", "", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.userId) + "/" + c.loginName + "/" + c.password);
        const Answer a = login(c.userId, c.loginName, c.password);
        EXPECT_EQ(a.status, 200);
        if (c.userType) {
            EXPECT_EQ(a.text("status"), "success") << a.body;
            EXPECT_EQ(a.text("branchCode"), "BR01");
            EXPECT_EQ(a.text("login_type"), "Standard");
            EXPECT_EQ(a.text("user_type"), c.userType);
            EXPECT_EQ(a.text("message"), "Login successful");
        } else {
            EXPECT_EQ(a.text("status"), "error") << a.body;
            EXPECT_EQ(a.text("message"), kInvalidLogin);
            // The branch comes with a success; a refusal must leave the field out, not send it
            // empty.
            EXPECT_FALSE(a.has("branchCode"));
        }
    }
}

using ServerReauth = ServerTest;

// Each row logs in again, and that login replaces the device left by the row before, so the rows
// do not depend on one another. An empty device at login counts as N/A. N/A is no wildcard,
// though: it is refused after dev-A, and dev-A is refused after N/A.
TEST_F(ServerReauth, DeviceOfTheLastLoginDecides) {
    struct Case {
        const char *loginDevice, *reauthDevice;
        bool accepted;
    } const cases[] = {
        {"dev-A", "dev-A", true}, {"dev-A", "dev-B", false}, {"dev-A", "N/A", false},
        {"N/A", "N/A", true},     {"", "N/A", true},         {"N/A", "dev-A", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.loginDevice) + " -> " + c.reauthDevice);
        ASSERT_EQ(login("1002", "staff", "staff@123", c.loginDevice).text("status"), "success");
        const Answer a = post(kReauthPath, {{"userid", "1002"}, {"device_id", c.reauthDevice}});
        EXPECT_EQ(a.status, 200);
        if (c.accepted) {
            EXPECT_EQ(a.text("status"), "success") << a.body;
            EXPECT_EQ(a.text("branchCode"), "BR01");
        } else {
            EXPECT_EQ(a.text("status"), "error") << a.body;
            EXPECT_EQ(a.text("message"), kExpired);
        }
    }
}

// The order matters: user 1001 is known but must not have logged in when the first line runs, and
// the logout comes last because the same device is turned away after it.
TEST_F(ServerReauth, RefusedWithoutLoginForUnknownUserAndAfterLogout) {
    EXPECT_EQ(post(kReauthPath, {{"userid", "1001"}, {"device_id", "N/A"}}).text("message"), kExpired);
    EXPECT_EQ(post(kReauthPath, {{"userid", "4242"}, {"device_id", "N/A"}}).text("message"), kExpired);

    ASSERT_EQ(login("1001", "owner", "owner@123", "dev-A").text("status"), "success");
    ASSERT_EQ(post(kReauthPath, {{"userid", "1001"}, {"device_id", "dev-A"}}).text("status"), "success");
    // Ending the session (the app closed) keeps it resumable; a logout does not.
    EXPECT_EQ(post(kEndSessionPath, {{"userid", "1001"}}).text("status"), "success");
    EXPECT_EQ(post(kReauthPath, {{"userid", "1001"}, {"device_id", "dev-A"}}).text("status"), "success");
    // A logout answers logout_success, so a check for plain success would fail here.
    EXPECT_EQ(post(kLogoutPath, {{"userid", "1001"}, {"logout_datetime", "2025-01-15 18:00:00"}}).text("status"),
              "logout_success");
    EXPECT_EQ(post(kReauthPath, {{"userid", "1001"}, {"device_id", "dev-A"}}).text("message"), kExpired);
}

// The shop's code travels in fcm_user_id. Only that field varies between the calls, so nothing but
// the branch can explain the refusal of BR99.
TEST_F(ServerReauth, PushTokenNeedsAKnownShop) {
    const auto update = [this](const char *branch) {
        return post(kPushTokenPath, {{"fcm_user_type", "shop"},
                                     {"fcm_user_id", branch},
                                     {"fcm_token", "token-1"},
                                     {"platform", "windows"},
                                     {"app_id", "lumo"},
                                     {"package_name", "com.quenbys.pellomar"},
                                     {"device_id", ""}});
    };
    EXPECT_EQ(update("BR01").text("status"), "success");
    EXPECT_EQ(update("BR01").text("status"), "success");  // the same token again is an update
    EXPECT_EQ(update("BR99").text("status"), "error");
}

using ServerSessions = FileDbServerTest;

// Follows one session through its life in the database file. The queries on sessions have no WHERE
// clause: the first comparison shows that the login made exactly one row, and the later checks
// read that row at index 0.
TEST_F(ServerSessions, RowsFollowLoginHeartbeatEndAndLogout) {
    ASSERT_EQ(login("1002", "staff", "staff@123", "dev-A").text("status"), "success");
    EXPECT_EQ(rows("SELECT user_id, device_id, login_datetime, ended_at FROM sessions"),
              (std::vector<std::vector<std::string>>{{"1002", "dev-A", "2025-01-15 10:30:00.123", "NULL"}}));
    EXPECT_EQ(rows("SELECT device_id, device_name, model, ip_address, signed_in FROM user_devices"),
              (std::vector<std::vector<std::string>>{{"dev-A", "shop-pc", "Linux PC", "192.168.1.20", "1"}}));
    // Shows that the typed password does not stand in the column in clear; which hash is used is
    // left open.
    const std::string passwordColumn = rows("SELECT password_hash FROM users WHERE user_id = '1002'")[0][0];
    EXPECT_EQ(passwordColumn.find("staff@123"), std::string::npos);

    ASSERT_EQ(post(kHeartbeatPath, {{"userid", "1002"}, {"device_name", "N/A"}, {"model", "N/A"}}).text("status"),
              "success");
    // For the time only its presence is checked. The model N/A must be stored as sent, not turned
    // into NULL.
    EXPECT_EQ(rows("SELECT last_heartbeat IS NOT NULL, heartbeat_model FROM sessions")[0],
              (std::vector<std::string>{"1", "N/A"}));

    post(kEndSessionPath, {{"userid", "1002"}});
    // The session has to be ended first, so that the next heartbeat has something to undo: it must
    // set ended_at back to NULL.
    EXPECT_EQ(rows("SELECT ended_at IS NOT NULL FROM sessions")[0][0], "1");
    post(kHeartbeatPath, {{"userid", "1002"}, {"device_name", "N/A"}, {"model", "N/A"}});  // the app resumed
    EXPECT_EQ(rows("SELECT ended_at IS NULL FROM sessions")[0][0], "1");

    post(kLogoutPath, {{"userid", "1002"}, {"logout_datetime", "2025-01-15 18:00:00"}});
    // A logout stores the time the app gives and ends the session too; the device row, marked 1 at
    // login, goes back to 0.
    EXPECT_EQ(rows("SELECT logout_datetime, ended_at IS NOT NULL FROM sessions")[0],
              (std::vector<std::string>{"2025-01-15 18:00:00", "1"}));
    EXPECT_EQ(rows("SELECT signed_in FROM user_devices")[0][0], "0");

    EXPECT_EQ(post(kHeartbeatPath, {{"userid", "7777"}, {"device_name", "N/A"}, {"model", "N/A"}}).text("status"),
              "error");
    EXPECT_EQ(post(kLogoutPath, {{"userid", "7777"}, {"logout_datetime", "2025-01-15 18:00:00"}}).text("status"),
              "error");
}

TEST_F(ServerSessions, InactiveUserIsRefused) {
    // Proves that the credentials are good, so that the refusal after the update can only come
    // from the status.
    ASSERT_EQ(login("1002", "staff", "staff@123").text("status"), "success");
    // Changed in the database itself, past the server: the next login must read the status afresh.
    exec("UPDATE users SET status = 'inactive' WHERE user_id = '1002'");

    const Answer a = login("1002", "staff", "staff@123");
    EXPECT_EQ(a.text("status"), "error");
    // Only the word is looked for, so the rest of the message may be reworded.
    EXPECT_NE(a.text("message").find("inactive"), std::string::npos) << a.body;
    EXPECT_EQ(post(kReauthPath, {{"userid", "1002"}, {"device_id", "N/A"}}).text("message"), kExpired);
    // A wrong password still gets the general refusal, so it tells nothing about the account.
    EXPECT_EQ(login("1002", "staff", "wrong").text("message"), kInvalidLogin);
}
