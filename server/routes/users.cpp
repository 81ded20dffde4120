// Users and sessions: login, re-authentication, heartbeat, end of session and logout.
#include "db.h"
#include "form.h"
#include "password.h"
#include "routes/routes.h"

namespace standin {

namespace {

// The first four paths share one application folder; logout lies under another, so the paths
// cannot be built from one common prefix.
constexpr const char *kLoginPath = "/applications/varorivova/users/login_kirya.php";
constexpr const char *kReauthPath = "/applications/varorivova/users/login_authentic.php";
constexpr const char *kHeartbeatPath = "/applications/varorivova/users/user_heartbeat.php";
constexpr const char *kEndSessionPath = "/applications/varorivova/users/end_session.php";
constexpr const char *kLogoutPath = "/applications/revudavedaraz/users/logout_vadoz.php";

constexpr const char *kInvalidLogin = "Invalid login details. Please check your User Id, Login Name and Password.";
constexpr const char *kSessionExpired = "Session expired. Please login again.";

// The members stand in the column order of findUser's SELECT, which fills them by position; a
// change to one needs the same change to the other.
struct User {
    std::string userId, loginName, passwordHash, branchCode, loginType, userType, status;
};

std::optional<User> findUser(Db &db, const std::string &userId) {
    auto q = db.query(
        "SELECT user_id, login_name, password_hash, branch_code, login_type, user_type, status "
        "FROM users WHERE user_id = ?",
        userId);
    if (!q.next())
        return std::nullopt;
    return User{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6)};
}

// Looks at the row's existence and not at its status, so heartbeat, end of session and logout
// still work for a user who has been made inactive.
bool userExists(Db &db, const std::string &userId) {
    auto q = db.query("SELECT 1 FROM users WHERE user_id = ?", userId);
    return q.next();
}

Reply login(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string loginName = trimmed(c.form.require("loginname"));
    // Not trimmed, unlike the id and the login name: blanks at either end are part of the
    // password.
    const std::string &password = c.form.require("password");
    // Passed through the same function as in reauthenticate, so that the value stored here and the
    // value compared there have the same form.
    const std::string deviceId = deviceIdOrNA(c.form.require("device_id"));
    std::string loginAt = trimmed(c.form.value("login_datetime"));
    if (loginAt.empty())
        loginAt = nowText();

    const auto user = findUser(c.db, userId);
    // One answer for every wrong value, so the refusal does not tell which one was wrong. The
    // deliberately slow hash runs without holding the database.
    if (!user || user->loginName != loginName ||
        !c.withoutDb([&] { return verifyPassword(password, user->passwordHash); }))
        return refusal(kInvalidLogin);
    // Checked after the password, so the inactive message reaches just a caller who gave the right
    // login values.
    if (user->status != "active")
        return refusal("Your account is inactive. Please contact your shop owner.");

    const std::string now = nowText();
    // The device row and the new session are saved together; otherwise a device could be signed in
    // without a session for its heartbeats.
    Db::Transaction tx(c.db);
    // The conflict on user_id keeps one device row per user. A login on a second phone overwrites
    // the first phone's id, and reauthenticate then refuses the first.
    c.db.run(
        "INSERT INTO user_devices (user_id, device_id, device_name, manufacturer, model, android_version, "
        "api_version, ip_address, signed_in, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?) "
        "ON CONFLICT (user_id) DO UPDATE SET device_id = excluded.device_id, device_name = excluded.device_name, "
        "manufacturer = excluded.manufacturer, model = excluded.model, android_version = excluded.android_version, "
        "api_version = excluded.api_version, ip_address = excluded.ip_address, signed_in = 1, "
        "updated_at = excluded.updated_at",
        user->userId, deviceId, c.form.value("device_name"), c.form.value("manufacturer"), c.form.value("model"),
        c.form.value("android_version"), c.form.value("api_version"), c.form.value("ip_address"), now);
    // A new row for each login. Earlier sessions of the user stay as they are, which is why
    // heartbeat looks for the highest session_id. The login time may come from the phone, while
    // updated_at above is the server's.
    c.db.run("INSERT INTO sessions (user_id, device_id, login_datetime) VALUES (?, ?, ?)", user->userId, deviceId,
             loginAt);
    tx.commit();

    return jsonReply({{"status", "success"},
                      {"branchCode", user->branchCode},
                      {"login_type", user->loginType},
                      {"user_type", user->userType},
                      {"message", "Login successful"}});
}

// The session resumes only on the device of the user's last login, and not after a logout.
Reply reauthenticate(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string deviceId = deviceIdOrNA(c.form.require("device_id"));

    const auto user = findUser(c.db, userId);
    if (!user || user->status != "active")
        return refusal(kSessionExpired);
    // An end of session leaves signed_in at 1, so the user can resume after it; logout sets it to
    // 0 and this query then finds no row.
    auto q = c.db.query("SELECT device_id FROM user_devices WHERE user_id = ? AND signed_in = 1", userId);
    if (!q.next() || q.text(0) != deviceId)
        return refusal(kSessionExpired);
    return jsonReply({{"status", "success"}, {"branchCode", user->branchCode}, {"message", "Session verified."}});
}

// The latest session not ended by a logout; a heartbeat after an end of session reopens it.
Reply heartbeat(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string deviceName = c.form.value("device_name");
    const std::string model = c.form.value("model");
    if (!userExists(c.db, userId))
        return refusal("Unknown user.");
    // Without an open session the subquery gives NULL, the comparison matches no row and nothing
    // is updated, yet the answer is still a success. Clearing ended_at is what reopens a session.
    c.db.run(
        "UPDATE sessions SET last_heartbeat = ?, heartbeat_device_name = ?, heartbeat_model = ?, ended_at = NULL "
        "WHERE session_id = (SELECT MAX(session_id) FROM sessions WHERE user_id = ? AND logout_datetime IS NULL)",
        nowText(), deviceName, model, userId);
    return jsonReply({{"status", "success"}, {"message", "Heartbeat recorded."}});
}

Reply endSession(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    if (!userExists(c.db, userId))
        return refusal("Unknown user.");
    // Covers all open sessions of the user, not just the latest. Rows that already have an end
    // time keep it, so a repeated call changes nothing.
    c.db.run("UPDATE sessions SET ended_at = ? WHERE user_id = ? AND ended_at IS NULL AND logout_datetime IS NULL",
             nowText(), userId);
    return jsonReply({{"status", "success"}, {"message", "Session ended."}});
}

// Closes the user's sessions on whatever device they began, and signs the stored device out in the
// same transaction.
Reply logout(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    std::string logoutAt = trimmed(c.form.value("logout_datetime"));
    if (logoutAt.empty())
        logoutAt = nowText();
    if (!userExists(c.db, userId))
        return refusal("Unknown user.");
    const std::string now = nowText();
    Db::Transaction tx(c.db);
    // COALESCE keeps the time of an earlier end of session. The first parameter is the server's
    // time for ended_at, the second the time sent by the phone, or the server's when that is
    // blank.
    c.db.run(
        "UPDATE sessions SET ended_at = COALESCE(ended_at, ?), logout_datetime = ? "
        "WHERE user_id = ? AND logout_datetime IS NULL",
        now, logoutAt, userId);
    // The row and its device id stay; the cleared flag alone makes reauthenticate answer that the
    // session has expired, until the next login sets it again.
    c.db.run("UPDATE user_devices SET signed_in = 0, updated_at = ? WHERE user_id = ?", now, userId);
    tx.commit();
    // The status word here is "logout_success", not the "success" of the other four handlers.
    return jsonReply({{"status", "logout_success"}, {"message", "Logged out successfully."}});
}

}  // namespace

void addUserRoutes(Router &router) {
    router.post(kLoginPath, login);
    router.post(kReauthPath, reauthenticate);
    router.post(kHeartbeatPath, heartbeat);
    router.post(kEndSessionPath, endSession);
    router.post(kLogoutPath, logout);
}

}  // namespace standin
