// A fresh stand-in server per test (demo seed, test controls) and a loopback client for it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "server/server.h"

using Fields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ (so "+" goes as %2B, a space as %20).
std::string formEncode(const Fields &fields);

// One answer. The body is read as JSON by nlohmann-json (in server_fixture.cpp only).
struct Answer {
    bool answered = false;  // false: the connection failed or closed without an answer
    int status = 0;
    std::string contentType;
    std::string body;

    bool isObject() const;                      // the body is a JSON object
    bool has(const char *key) const;
    std::string text(const char *key) const;    // a JSON string value, "" otherwise
    std::optional<bool> flag(const char *key) const;  // a JSON boolean value, nothing otherwise
    // The value at a JSON pointer ("/header/tot_qty"): a string as it is, any other value as its
    // JSON text ("5", "true", "null"); "<missing>" when there is none.
    std::string at(const std::string &pointer) const;
    size_t size(const std::string &pointer) const;  // elements of the array or object there, else 0
};

// One bill kind as the endpoints name it.
struct Kind {
    const char *billType, *folder, *word;
};
inline constexpr Kind kDryClean{"Dry Clean", "dryclean", "dryclean"};
inline constexpr Kind kPress{"Press", "press", "press"};
inline constexpr Kind kWashing{"Washing", "washing", "wash"};
inline constexpr Kind kOther{"Other", "other", "other"};
// "/applications/varorivova/billing/<folder>/<file>" with "%s" in file replaced by the word.
std::string billingPath(const Kind &kind, const std::string &file);

// The plans of the server's statements that read every row of a table that grows with use.
std::vector<std::string> fullScans(standin::StandinServer &server);

// A request as a test sends it: "GET" or "POST" with a body of that type.
struct Request {
    std::string method, path, body, contentType;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual standin::ServerOptions options() const;

    Answer post(const std::string &path, const Fields &fields);
    Answer postRaw(const std::string &path, const std::string &body, const std::string &contentType);
    Answer get(const std::string &path);
    // Sends the requests `width` at a time, each on a connection of its own, a group's requests let
    // go together once their threads are all running; the answers in the requests' order.
    std::vector<Answer> sendTogether(const std::vector<Request> &requests, size_t width);
    // Holds the next request of `path` where its route lets the database go (POST
    // /__test/hold_let_go); heldCount() reads how many wait there, release() lets them all go on.
    void holdWhereTheDatabaseIsLetGo(const std::string &path);
    int heldCount();
    // Waits (up to a minute, however busy the machine) until `count` requests are held.
    bool waitUntilHeld(int count);
    void release();
    // Adds a fault through POST /__test/fault; fails the test unless it was accepted.
    void fault(const Fields &fields);
    Answer login(const std::string &userId, const std::string &loginName, const std::string &password,
                 const std::string &deviceId = "N/A");
    // GET /__test/requests read into records; fails the test unless it is a JSON array of them.
    std::vector<standin::LoggedRequest> requestsOverHttp();

    // A new bill as the entry screen creates it (dates "dd-MM-yyyy"); extra fields go after the rest.
    Answer createBill(const Kind &kind, const std::string &billDate, const std::string &whatsapp = "9876543210",
                      const std::string &userId = "1002", const std::string &branch = "BR01",
                      const Fields &extra = {});
    // One line as the items screen posts it.
    Answer addLine(const Kind &kind, const std::string &billId, const std::string &billNo, const std::string &cloth,
                   const std::string &qty, const std::string &rate, const std::string &userId = "1002",
                   const std::string &branch = "BR01");
    // The summary's load of the bill's lines and totals.
    Answer viewItems(const Kind &kind, const std::string &billId, const std::string &billNo,
                     const std::string &userId = "1002", const std::string &branch = "BR01");

    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<httplib::Client> client;
};

// The same server on a database file, which the test reads and changes with SQLite directly.
class FileDbServerTest : public ServerTest {
protected:
    void SetUp() override;
    void TearDown() override;
    standin::ServerOptions options() const override;

    // Rows of a query, each value as text (NULL as "NULL").
    std::vector<std::vector<std::string>> rows(const std::string &sql);
    void exec(const std::string &sql);

    std::string dbPath;
};

// Paths of the endpoints under test.
inline constexpr const char *kVersionPath = "/applications/varorivova/lumo_ver_cnt.php";
inline constexpr const char *kLoginPath = "/applications/varorivova/users/login_kirya.php";
inline constexpr const char *kReauthPath = "/applications/varorivova/users/login_authentic.php";
inline constexpr const char *kHeartbeatPath = "/applications/varorivova/users/user_heartbeat.php";
inline constexpr const char *kEndSessionPath = "/applications/varorivova/users/end_session.php";
inline constexpr const char *kLogoutPath = "/applications/revudavedaraz/users/logout_vadoz.php";
inline constexpr const char *kPushTokenPath = "/applications/bookingapi/notification/update_fcm_token.php";
inline constexpr const char *kBranchCheckPath = "/applications/varorivova/users/check_branch_code.php";
inline constexpr const char *kRegistrationPath = "/applications/varorivova/users/signintemp_vadoz.php";
inline constexpr const char *kUserDetailPath = "/applications/revudavedaraz/settings/fetch_user_detail.php";
inline constexpr const char *kPermissionsPath = "/applications/varorivova/setting/get_employee_permissions.php";
inline constexpr const char *kBroadcastsPath =
    "/applications/varorivova/broadcast/get_user_active_broadcast_messages.php";
inline constexpr const char *kUnreadPath = "/applications/bookingapi/notification/fetch_unread_notifications.php";
inline constexpr const char *kMarkReadPath = "/applications/bookingapi/notification/mark_notification_read.php";
inline constexpr const char *kDeliveryDaysPath = "/applications/revudavedaraz/billing/get_deliv_days.php";
inline constexpr const char *kClientLookupPath = "/applications/revudavedaraz/billing/get_client_detail.php";
inline constexpr const char *kClothListPath = "/applications/revudavedaraz/billing/get_cloths_list.php";
inline constexpr const char *kClothRatePath = "/applications/varorivova/setting/get_cloth_rate.php";
inline constexpr const char *kPrintDataPath = "/applications/varorivova/printing/get_all_bill_print_data.php";
inline constexpr const char *kFormType = "application/x-www-form-urlencoded";
