// The dashboard's data over loopback: user and shop details, access flags, broadcasts, and the
// two image folders.
#include <fstream>

#include "server_fixture.h"

namespace {

// The length is given outright so that the view covers exactly the eight bytes that open a PNG
// file; the image test compares a served file's first bytes with them.
constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

}  // namespace

using ServerDashboard = FileDbServerTest;

TEST_F(ServerDashboard, UserAndShopDetailsOnlyForAUserOfThatShop) {
    // This second shop has to exist: user 1001 asking for BR02 must be refused for not belonging
    // there, not because BR02 is unknown.
    exec("INSERT INTO shops (branch_code, shop_name, created_at) VALUES ('BR02', 'Second Shop', '2025-01-01')");
    struct Case {
        const char *userId, *branch, *userName;  // userName nullptr: refused
    } const cases[] = {
        {"1001", "BR01", "Asha Quenby"}, {"1002", "BR01", "Ravi Kumar"}, {"1001", "BR02", nullptr},
        {"9999", "BR01", nullptr},       {"", "BR01", nullptr},           {"1001", "", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.userId) + "@" + c.branch);
        const Answer a = post(kUserDetailPath, {{"userid", c.userId}, {"branch_code", c.branch}});
        // A refusal travels as HTTP 200 too; only the status in the body tells it from a success.
        EXPECT_EQ(a.status, 200);
        if (!c.userName) {
            EXPECT_EQ(a.text("status"), "error") << a.body;
            EXPECT_FALSE(a.has("shop_details"));
            continue;
        }
        EXPECT_EQ(a.text("status"), "success") << a.body;
        EXPECT_EQ(a.at("/user_details/user_name"), c.userName);
        EXPECT_EQ(a.at("/shop_details/user_shopNm"), "Quenby's Demo Laundry");
        EXPECT_EQ(a.at("/shop_details/user_shop_logo"), "logo_BR01.png");
    }
    // User 1001 has a photo of its own, while 1002 must get the placeholder name instead of an
    // empty field.
    const Answer owner = post(kUserDetailPath, {{"userid", "1001"}, {"branch_code", "BR01"}});
    EXPECT_EQ(owner.at("/user_details/user_photo"), "photo_1001.png");
    EXPECT_EQ(post(kUserDetailPath, {{"userid", "1002"}, {"branch_code", "BR01"}}).at("/user_details/user_photo"),
              "no_image.png");
    // The start date is a plain ISO date, which the dashboard shows as dd-MM-yyyy.
    const std::string since = owner.at("/user_details/user_regis_date");
    // SQLite's date() gives back the same text only for yyyy-MM-dd. For 01-02-2025 it yields NULL,
    // and from 2025-01-01 10:00:00 it drops the time, so neither comparison gives 1.
    EXPECT_EQ(rows("SELECT date('" + since + "') = '" + since + "'")[0][0], "1") << since;
    // The search runs over the raw body, so it also catches a key such as password_hash at any
    // depth.
    EXPECT_EQ(owner.body.find("password"), std::string::npos);
}

TEST_F(ServerDashboard, PermissionsPerEmployee) {
    // User 1003 gets a users row but none in employee_permissions, so the user is valid while its
    // flags are not stored.
    exec(
        "INSERT INTO users (user_id, login_name, password_hash, branch_code, user_type, regis_date) VALUES "
        "('1003', 'helper', 'x', 'BR01', 'Employee', '2025-01-01')");
    struct Case {
        const char *userId, *branch, *status, *rowFound;
        const char *flags;  // the six flags in their order, as digits
    } const cases[] = {
        {"1002", "BR01", "success", "1", "111000"},
        {"1003", "BR01", "success", "0", nullptr},  // no access row set by the owner
        {"1002", "BR99", "error", nullptr, nullptr},
        {"4242", "BR01", "error", nullptr, nullptr},
    };
    // These names must stay in the order of the digits in flags: 111000 means that
    // can_manage_clients, can_billing and can_search are 1 and the other three 0.
    const char *keys[] = {"can_manage_clients", "can_billing", "can_search", "can_payments", "can_reports",
                          "can_settings"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.userId) + "@" + c.branch);
        const Answer a = post(kPermissionsPath, {{"employee_user_id", c.userId}, {"branch_code", c.branch}});
        EXPECT_EQ(a.text("status"), c.status) << a.body;
        if (!c.rowFound)
            continue;
        EXPECT_EQ(a.text("permission_row_found"), c.rowFound);
        // The permissions object comes only with a found row; for 1003 it must be absent, not
        // filled with zeros.
        EXPECT_EQ(a.has("permissions"), c.flags != nullptr);
        for (int i = 0; c.flags && i < 6; ++i)
            EXPECT_EQ(a.at(std::string("/permissions/") + keys[i]), std::string(1, c.flags[i])) << keys[i];
    }
    // The same request after the change must show the new flag, so an answer remembered from the
    // loop above would fail here.
    exec("UPDATE employee_permissions SET can_reports = 1 WHERE user_id = '1002'");
    EXPECT_EQ(post(kPermissionsPath, {{"employee_user_id", "1002"}, {"branch_code", "BR01"}})
                  .at("/permissions/can_reports"),
              "1");
}

TEST_F(ServerDashboard, ActiveBroadcastsByPeriodScopeAndSwitch) {
    // Status and ids are joined in the order of the answer, so one comparison checks who gets
    // which messages and in what order. A refusal lists no messages and gives "error: ".
    const auto ids = [this](const char *userId, const char *branch) {
        const Answer a = post(kBroadcastsPath, {{"branch_code", branch}, {"user_id", userId}});
        std::string list;
        for (size_t i = 0; i < a.size("/messages"); ++i)
            list += a.at("/messages/" + std::to_string(i) + "/id") + " ";
        return a.text("status") + ": " + list;
    };
    // 1 every shop, 2 this shop, 3 the employee alone; 4 expired, 5 another shop, 6 for customers.
    EXPECT_EQ(ids("1002", "BR01"), "success: 3 2 1 ");
    EXPECT_EQ(ids("1001", "BR01"), "success: 2 1 ");
    EXPECT_EQ(ids("1002", "BR02"), "error: ");
    // The owner sees only 2 and 1. Switching one off and moving the other's start into the future
    // removes both, and an empty list is still a success.
    exec("UPDATE broadcasts SET is_active = 0 WHERE id = 2");
    exec("UPDATE broadcasts SET start_at = '2999-01-01 00:00:00' WHERE id = 1");
    EXPECT_EQ(ids("1001", "BR01"), "success: ");
    const Answer a = post(kBroadcastsPath, {{"branch_code", "BR01"}, {"user_id", "1002"}});
    EXPECT_EQ(a.at("/messages/0/title"), "Shift");
    EXPECT_EQ(a.at("/messages/0/start_at"), "2024-01-01 00:00:00");
}

TEST_F(ServerDashboard, ImageFoldersServeTheirFilesAndNothingOutside) {
    const std::string files = server->filesDir();
    // This file sits one level above the image folders, so ../secret.txt would reach a real file
    // if the dots were followed. The hidden image is real as well: its 400 comes from its name, as
    // an absent file gives 404.
    std::ofstream(files + "/secret.txt") << "not for the web";
    std::ofstream(files + "/user_logos/.hidden.png") << "hidden";
    // 404 is for an acceptable name that the folder does not hold, 400 for a name refused as such,
    // whether its dots and slashes come plain or percent-encoded.
    struct Case {
        const char *path;
        int status;
    } const cases[] = {
        {"/applications/user_logos/logo_BR01.png", 200},
        {"/applications/user_photos/photo_1001.png", 200},
        {"/applications/user_logos/photo_1001.png", 404},  // each folder serves its own files only
        {"/applications/user_logos/missing.png", 404},
        {"/applications/user_logos/../secret.txt", 400},
        {"/applications/user_logos/..%2Fsecret.txt", 400},
        {"/applications/user_logos/%2e%2e%2fsecret.txt", 400},
        {"/applications/user_photos/..%5C..%5Csecret.txt", 400},
        {"/applications/user_logos/%2Fetc%2Fpasswd", 400},
        {"/applications/user_logos/..", 400},
        {"/applications/user_logos/.hidden.png", 400},
        {"/applications/user_logos/a%00b.png", 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const Answer a = get(c.path);
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_EQ(a.body.find("not for the web"), std::string::npos);
        if (c.status == 200) {
            EXPECT_EQ(a.contentType, "image/png");
            EXPECT_EQ(a.body.substr(0, kPngSignature.size()), kPngSignature);
        } else {
            EXPECT_TRUE(a.isObject()) << a.body;
        }
    }
    // The image exists at this path, so the refusal is about the method alone.
    EXPECT_EQ(post("/applications/user_logos/logo_BR01.png", {}).status, 405);
}
