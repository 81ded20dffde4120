// The profile, password, access and broadcast endpoints over loopback: what they write is what
// the dashboard and the login read, owner-only writes refuse an employee, uploads are stored
// under the server's own names after their bytes are checked.
#include <filesystem>
#include <fstream>
#include <thread>

#include "server_fixture.h"

namespace {

// Drives the settings endpoints as the demo shop's owner, 1001, and its employee, 1002. The
// builders below turn a few varying values into complete forms, so a case can break one rule and
// leave the rest valid. A test typically sends the refused requests first, then one accepted
// write, and reads the result back through a different endpoint such as the dashboard, the login
// or the employee list. Steps within a test build on the data left by earlier ones, so their order
// matters.
constexpr const char *kFetchBusiness = "/applications/revudavedaraz/settings/fetch_business_profile.php";
constexpr const char *kUpdateBusiness = "/applications/revudavedaraz/settings/update_business_profile.php";
constexpr const char *kUploadLogo = "/applications/revudavedaraz/settings/upload_shop_logo.php";
constexpr const char *kFetchPersonal = "/applications/revudavedaraz/settings/fetch_personal_profile.php";
constexpr const char *kUpdatePersonal = "/applications/revudavedaraz/settings/update_personal_profile.php";
constexpr const char *kUploadPhoto = "/applications/revudavedaraz/settings/upload_user_photo.php";
constexpr const char *kResetPassword = "/applications/revudavedaraz/settings/reset_password.php";
constexpr const char *kAccessList = "/applications/varorivova/setting/employee_access_list.php";
constexpr const char *kAccessUpdate = "/applications/varorivova/setting/employee_access_update.php";
constexpr const char *kBroadcastList = "/applications/varorivova/setting/get_broadcast_messages.php";
constexpr const char *kBroadcastAdd = "/applications/varorivova/setting/add_broadcast_message.php";
constexpr const char *kBroadcastDelete = "/applications/varorivova/setting/delete_broadcast_message.php";

// The length must match the literal: 8 signature bytes, four '0' digits and IHDR make 16. Tests
// pad this prefix with filler to reach an exact size.
const std::string kPng("\x89PNG\r\n\x1a\n0000IHDR", 16);

// Fills the whole business form and leaves only the values under test as parameters. user_mbno3 is
// sent empty on purpose, so the read-back can show that an empty value is stored as empty.
Fields business(const char *user, const char *name, const char *state = "Maharashtra", const char *city = "Pune") {
    return {{"userid", user},         {"branch_code", "BR01"},   {"user_shopNm", name},  {"user_mbno2", "98"},
            {"user_mbno3", ""},       {"user_area_code", "020"}, {"user_lanline_no", "2541"},
            {"user_state", state},    {"user_city", city},       {"user_shpNo", "12A"},  {"user_aptNam", "Sun Apts"},
            {"user_buildNo", "B2"},   {"user_nearby", "Park"},   {"user_stretNam", "Lake Road"},
            {"user_landmrk", "Gate"}, {"user_area", "Kothrud"},  {"user_pin_code", "411038"}};
}

// Builds the body by hand with the fixed boundary XyZ, so callers must name the same boundary in
// the content type. Nothing is escaped: a value or file containing a line break and --XyZ would
// end its part early. The file is always declared as application/octet-stream, so the declared
// type gives the server no hint of the image format.
std::string multipart(const Fields &fields, const std::string &fileField, const std::string &fileName,
                      const std::string &bytes) {
    std::string body;
    for (const auto &[k, v] : fields)
        body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
    body += "--XyZ\r\nContent-Disposition: form-data; name=\"" + fileField + "\"; filename=\"" + fileName +
            "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--XyZ--\r\n";
    return body;
}

// Each character of f is the flag for the key at the same index, so "000011" grants only
// can_reports and can_settings. f needs at least six characters, because the loop reads f[0] to
// f[5]. Characters pass through unchecked, which lets a case send "11111x".
Fields access(const char *owner, const char *employee, const char *status, const char *f) {
    Fields out{{"owner_user_id", owner}, {"branch_code", "BR01"}, {"employee_user_id", employee}, {"user_status", status}};
    const char *keys[] = {"can_manage_clients", "can_billing", "can_search", "can_payments", "can_reports",
                          "can_settings"};
    for (int i = 0; i < 6; ++i)
        out.push_back({keys[i], std::string(1, f[i])});
    return out;
}

// Has no id field, so posting it adds a notice; a test appends an id to change an existing one.
// The sender defaults to the owner, and passing "1002" gives the employee's refused case.
Fields broadcast(const char *message, const char *start, const char *end, const char *by = "1001") {
    return {{"user_branch_code", "BR01"}, {"title", "Hi"},  {"message", message}, {"start_at", start},
            {"end_at", end},              {"is_active", "1"}, {"created_by", by}};
}

}  // namespace

using ServerProfiles = ServerTest;

TEST_F(ServerProfiles, BusinessProfileIsTheShopTheDashboardReads) {
    const Answer read = post(kFetchBusiness, {{"userid", "1001"}, {"branch_code", "BR01"}});
    EXPECT_EQ(read.text("status"), "success");
    EXPECT_EQ(read.at("/shop_details/user_shopNm") + "|" + read.at("/shop_details/user_state") + "|" +
                  read.at("/shop_details/user_city"),
              "Quenby's Demo Laundry|Maharashtra|Pune");
    EXPECT_EQ(read.at("/shop_details/user_shop_logo_url"),
              "http://127.0.0.1:" + std::to_string(server->port()) + "/applications/user_logos/logo_BR01.png");

    // The refused writes come before the accepted one. The employee's form is otherwise valid, so
    // only the ownership rule can stop it, and a name of two spaces counts as missing.
    EXPECT_EQ(post(kUpdateBusiness, business("1002", "Staff Shop")).text("message"),
              "Only the shop owner can change this.");
    EXPECT_EQ(post(kUpdateBusiness, business("1001", "  ")).text("message"), "Shop name is required.");
    // The spaces around the name are there to be trimmed: the reads below expect "New Name".
    EXPECT_EQ(post(kUpdateBusiness, business("1001", " New Name ", "Goa", "Panaji")).text("status"), "success");

    const Answer again = post(kFetchBusiness, {{"userid", "1002"}, {"branch_code", "BR01"}});
    // Read as the employee, who may see what only the owner may change. The expected text ends in
    // a bar because user_mbno3 came back empty.
    EXPECT_EQ(again.at("/shop_details/user_shopNm") + "|" + again.at("/shop_details/user_city") + "|" +
                  again.at("/shop_details/user_landmrk") + "|" + again.at("/shop_details/user_mbno3"),
              "New Name|Panaji|Gate|");
    const Answer dash = post(kUserDetailPath, {{"userid", "1002"}, {"branch_code", "BR01"}});
    EXPECT_EQ(dash.at("/shop_details/user_shopNm"), "New Name");
    // The dashboard calls this field city, while the profile endpoint calls it user_city; both
    // must show the one stored value.
    EXPECT_EQ(dash.at("/shop_details/city"), "Panaji");
}

TEST_F(ServerProfiles, UploadsAreCheckedAndStoredUnderTheServersOwnName) {
    const Fields owner{{"userid", "1001"}, {"branch_code", "BR01"}};
    // Each case fails for one reason: an employee with a good image, no bytes, a GIF, and a PNG
    // one byte over the limit (16 + 2097137 = 2097153 bytes).
    struct Case {
        Fields fields;
        std::string bytes;
        const char *message;
    } const refused[] = {
        {{{"userid", "1002"}, {"branch_code", "BR01"}}, kPng, "Only the shop owner can change this."},
        {owner, "", "Please choose an image to upload."},
        {owner, "GIF89a-not-accepted", "Only JPG, PNG and WEBP images are accepted."},
        {owner, kPng + std::string(2 * 1024 * 1024 - kPng.size() + 1, 'x'), "The image is larger than 2 MB."},
    };
    for (const Case &c : refused) {
        const Answer a = postRaw(kUploadLogo, multipart(c.fields, "logo", "../../evil.png", c.bytes),
                                 "multipart/form-data; boundary=XyZ");
        EXPECT_EQ(a.text("message"), c.message) << a.body;
    }

    // Exactly 2 MB, 16 + 2097136 = 2097152 bytes, is still accepted, so the limit is inclusive.
    const std::string atLimit = kPng + std::string(2 * 1024 * 1024 - kPng.size(), 'x');
    const Answer ok = postRaw(kUploadLogo, multipart(owner, "logo", "../../evil.png", atLimit),
                              "multipart/form-data; boundary=XyZ");
    ASSERT_EQ(ok.text("status"), "success") << ok.body;
    const std::string url = ok.text("logo_url");
    const std::string prefix = "http://127.0.0.1:" + std::to_string(server->port()) + "/applications/user_logos/";
    // Must stop the test on a mismatch, since the next line cuts off the prefix by length alone.
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string file = url.substr(prefix.size());
    EXPECT_EQ(file.find("evil"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 4), ".png");
    // Looks one level above the server's files for a file written under the client's name,
    // "../../evil.png".
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(server->filesDir()).parent_path() / "evil.png"));
    const Answer served = get("/applications/user_logos/" + file);
    EXPECT_EQ(served.status, 200);
    // Comparing the full body shows that the upload was neither cut nor re-encoded.
    EXPECT_EQ(served.body, atLimit);
    // The dashboard gives the bare file name, where the upload answer gives a full URL.
    EXPECT_EQ(post(kUserDetailPath, owner).at("/shop_details/user_shop_logo"), file);

    // Any user may replace the own photo; the dashboard and the employee list name the new file.
    const Answer photo = postRaw(kUploadPhoto,
                                 multipart({{"userid", "1002"}, {"branch_code", "BR01"}}, "user_photo", "me.PNG",
                                           "\xFF\xD8\xFF\xE0jpeg"),
                                 "multipart/form-data; boundary=XyZ");
    ASSERT_EQ(photo.text("status"), "success") << photo.body;
    const std::string photoFile = photo.text("photo_url").substr(photo.text("photo_url").rfind('/') + 1);
    // The client's name ends in .PNG but the bytes start like a JPEG, and the bytes decide the
    // extension.
    EXPECT_EQ(photoFile.substr(photoFile.size() - 4), ".jpg");
    EXPECT_EQ(post(kUserDetailPath, {{"userid", "1002"}, {"branch_code", "BR01"}}).at("/user_details/user_photo"),
              photoFile);
    EXPECT_EQ(post(kAccessList, {{"owner_user_id", "1001"}, {"branch_code", "BR01"}}).at("/employees/0/user_photo"),
              photoFile);
}

TEST_F(ServerProfiles, PersonalProfileRoundTrip) {
    const Fields who{{"userid", "1001"}, {"branch_code", "BR01"}};
    const Answer read = post(kFetchPersonal, who);
    EXPECT_EQ(read.at("/user_details/user_loginNm") + "|" + read.at("/personal_profile/user_country_code") + "|" +
                  read.at("/personal_profile/user_zav_link"),
              "owner|+91|https://zav.example/asha");
    // The empty link must clear the stored one, so the read-back ends in a bar. This differs from
    // the empty user_status in the access update, which keeps the old value.
    EXPECT_EQ(post(kUpdatePersonal, {{"userid", "1001"}, {"branch_code", "BR01"}, {"user_name", "Asha Q"},
                                     {"user_gender", "Other"}, {"user_zav_link", ""}, {"user_country_code", "+44"}})
                  .text("status"),
              "success");
    const Answer again = post(kFetchPersonal, who);
    EXPECT_EQ(again.at("/user_details/user_name") + "|" + again.at("/user_details/user_gender") + "|" +
                  again.at("/personal_profile/user_country_code") + "|" + again.at("/personal_profile/user_zav_link"),
              "Asha Q|Other|+44|");
    // The user exists but does not belong to BR99, and that alone is an error.
    EXPECT_EQ(post(kFetchPersonal, {{"userid", "1001"}, {"branch_code", "BR99"}}).text("status"), "error");
}

TEST_F(ServerProfiles, PasswordIsStoredAsSentAndOnlyForAnActiveUser) {
    // The trailing space is part of the password. The logins below fail with the old password and
    // with "new pass", and succeed only when the space is sent too.
    EXPECT_EQ(post(kResetPassword, {{"userId", "1002"}, {"newPass", "new pass "}}).text("status"), "success");
    EXPECT_EQ(login("1002", "staff", "staff@123").text("status"), "error");
    EXPECT_EQ(login("1002", "staff", "new pass").text("status"), "error");
    EXPECT_EQ(login("1002", "staff", "new pass ").text("status"), "success");

    EXPECT_EQ(post(kResetPassword, {{"userId", "9999"}, {"newPass", "x"}}).text("message"),
              "User not found or inactive.");
    // Spaces are kept in a password, yet one made only of spaces counts as empty.
    EXPECT_EQ(post(kResetPassword, {{"userId", "1002"}, {"newPass", "   "}}).text("message"),
              "Password cannot be empty.");
    // An inactive account cannot be given a new password.
    EXPECT_EQ(post(kAccessUpdate, access("1001", "1002", "Inactive", "000000")).text("status"), "success");
    // The user still exists, but the deactivation just above brings the same answer as for an
    // unknown id.
    EXPECT_EQ(post(kResetPassword, {{"userId", "1002"}, {"newPass", "abc"}}).text("message"),
              "User not found or inactive.");
}

// The hash is made without holding the database, so two resets of one user overlap there: each
// answers success and one of the two passwords stands. First with the first reset held where it
// lets the database go while the second runs whole, then as 20 pairs sent at the same moment.
TEST_F(ServerProfiles, ResetsOfOneUserAtTheSameMomentAllSucceed) {
    // Builds the request without sending it, because sendTogether takes finished requests and
    // starts them itself.
    const auto reset = [](const std::string &password) {
        return Request{"POST", kResetPassword, formEncode({{"userId", "1002"}, {"newPass", password}}), kFormType};
    };
    // Must be set before the thread starts, or the first reset could run through without being
    // held.
    holdWhereTheDatabaseIsLetGo(kResetPassword);
    std::vector<Answer> first;
    // The thread writes first, so the test reads it only after join.
    std::thread held([&] { first = sendTogether({reset("held one")}, 1); });
    // The second reset may start only once the first is known to be held; otherwise the two might
    // not overlap.
    ASSERT_TRUE(waitUntilHeld(1));
    const Answer meanwhile = post(kResetPassword, {{"userId", "1002"}, {"newPass", "meanwhile"}});
    // A count still at 1 after the second reset has answered proves that it ran entirely inside
    // the first one.
    EXPECT_EQ(heldCount(), 1) << "the first reset went on before it was released";
    // Has to come before join, which would otherwise wait for a request that is still held.
    release();
    held.join();
    EXPECT_EQ(meanwhile.status, 200) << meanwhile.body;
    EXPECT_EQ(meanwhile.text("status"), "success") << meanwhile.body;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].status, 200) << first[0].body;
    EXPECT_EQ(first[0].text("status"), "success") << first[0].body;
    // The released reset writes last, so its password replaces "meanwhile".
    EXPECT_EQ(login("1002", "staff", "held one").text("status"), "success");

    std::vector<Request> pairs;
    for (int i = 0; i < 20; ++i) {
        // The a and b of a pair stand next to each other, so that the group size of 2 passed to
        // sendTogether puts them in the same group.
        pairs.push_back(reset("pair " + std::to_string(i) + " a"));
        pairs.push_back(reset("pair " + std::to_string(i) + " b"));
    }
    const std::vector<Answer> answers = sendTogether(pairs, 2);
    for (size_t i = 0; i < answers.size(); ++i) {
        // The number is the index in the flat list: reset 7 is "pair 3 b".
        SCOPED_TRACE("reset " + std::to_string(i));
        EXPECT_EQ(answers[i].status, 200) << answers[i].body;
        EXPECT_EQ(answers[i].text("status"), "success") << answers[i].body;
    }
    // Only the last pair can be checked by login, since each pair overwrites the one before.
    const bool a = login("1002", "staff", "pair 19 a").text("status") == "success";
    const bool b = login("1002", "staff", "pair 19 b").text("status") == "success";
    // Two equal values fail either way: both false means neither password was stored, both true
    // that the login accepts more than one.
    EXPECT_NE(a, b) << "exactly one password of the last pair stands";
}

TEST_F(ServerProfiles, AccessFlagsAreTheOnesTheDashboardReads) {
    const Answer list = post(kAccessList, {{"owner_user_id", "1001"}, {"branch_code", "BR01"}});
    // One entry means that the owner is not listed among the employees; later checks rely on index
    // 0 being 1002.
    ASSERT_EQ(list.size("/employees"), 1u) << list.body;
    EXPECT_EQ(list.at("/employees/0/user_loginNm") + "|" + list.at("/employees/0/user_status") + "|" +
                  list.at("/employees/0/can_billing") + list.at("/employees/0/can_reports"),
              "staff|Active|10");
    // Even reading the list is for the owner, though the message speaks of changing.
    EXPECT_EQ(post(kAccessList, {{"owner_user_id", "1002"}, {"branch_code", "BR01"}}).text("message"),
              "Only the shop owner can change this.");

    // One rule is broken per row. In the second the owner names himself, and he is not an employee
    // of the shop.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {access("1002", "1002", "", "111111"), "Only the shop owner can change this."},
        {access("1001", "1001", "", "111111"), "Employee not found for this shop."},
        {access("1001", "1002", "", "11111x"), "Access flags must be 1 or 0."},
        {access("1001", "1002", "gone", "111111"), "Account status must be Active or Inactive."},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(post(kAccessUpdate, b.fields).text("message"), b.message);

    // An empty status keeps the stored one.
    EXPECT_EQ(post(kAccessUpdate, access("1001", "1002", "", "000011")).text("status"), "success");
    // Reads through the dashboard's own endpoint. Of "000011", billing is the second flag, reports
    // the fifth and settings the sixth, which gives "011".
    const Answer perms = post(kPermissionsPath, {{"employee_user_id", "1002"}, {"branch_code", "BR01"}});
    EXPECT_EQ(perms.at("/permissions/can_billing") + perms.at("/permissions/can_reports") +
                  perms.at("/permissions/can_settings"),
              "011");
    // A login that still works shows that the blank status left the account Active.
    EXPECT_EQ(login("1002", "staff", "staff@123").text("status"), "success");
}

TEST_F(ServerProfiles, BroadcastsAreTheShopsNoticesToItsCustomers) {
    const Answer list = get(std::string(kBroadcastList) + "?user_branch_code=BR01");
    ASSERT_EQ(list.text("status"), "success");
    // Counts are compared with this starting value, so the test does not depend on how many
    // notices the demo data holds.
    const size_t before = list.size("/data");

    // Values sit just past the rules: "Hi" is one character short, 10:04:59 is 299 seconds after
    // the start instead of 300, and 30 February has the right form but is no real date.
    struct Bad {
        Fields fields;
        const char *message;
    } const bad[] = {
        {broadcast("Hello", "2030-01-01 10:00:00", "2030-01-01 12:00:00", "1002"),
         "Only the shop owner can change this."},
        {broadcast("Hi", "2030-01-01 10:00:00", "2030-01-01 12:00:00"), "Message must be 3 to 800 characters."},
        {broadcast("Hello", "2030-01-01 10:00:00", "2030-01-01 10:04:59"),
         "The message must show for at least 5 minutes."},
        {broadcast("Hello", "2030-02-30 10:00:00", "2030-03-01 10:00:00"),
         "Start and end must be date-times yyyy-MM-dd HH:mm:ss."},
    };
    for (const Bad &b : bad)
        EXPECT_EQ(post(kBroadcastAdd, b.fields).text("message"), b.message);

    // Exactly five minutes is accepted, one second more than the refused case.
    EXPECT_EQ(post(kBroadcastAdd, broadcast("Open late", "2030-01-01 10:00:00", "2030-01-01 10:05:00")).text("status"),
              "success");
    const Answer after = get(std::string(kBroadcastList) + "?user_branch_code=BR01");
    ASSERT_EQ(after.size("/data"), before + 1);
    // The new notice is expected at the head of the list, which is also where its id is taken
    // from.
    EXPECT_EQ(after.at("/data/0/message") + "|" + after.at("/data/0/is_active"), "Open late|1");
    const std::string id = after.at("/data/0/id");

    Fields update = broadcast("Open later", "2030-01-01 10:00:00", "2030-01-01 11:00:00");
    // With an id, the add endpoint changes that notice instead of adding another.
    update.push_back({"id", id});
    EXPECT_EQ(post(kBroadcastAdd, update).text("status"), "success");
    EXPECT_EQ(get(std::string(kBroadcastList) + "?user_branch_code=BR01").at("/data/0/message"), "Open later");

    // A customers' notice never reaches a dashboard, even while active.
    const Answer dash = post(kBroadcastsPath, {{"branch_code", "BR01"}, {"user_id", "1001"}});
    // Searches the raw body rather than one JSON path, so the text would be found wherever it
    // appeared.
    EXPECT_EQ(dash.body.find("Open later"), std::string::npos);

    EXPECT_EQ(post(kBroadcastDelete, {{"user_branch_code", "BR01"}, {"id", id}}).text("status"), "success");
    // Deleting twice is an error, not a silent success, and the empty id below gets the same
    // answer.
    EXPECT_EQ(post(kBroadcastDelete, {{"user_branch_code", "BR01"}, {"id", id}}).text("message"),
              "Broadcast not found.");
    EXPECT_EQ(post(kBroadcastDelete, {{"user_branch_code", "BR01"}, {"id", ""}}).text("message"),
              "Broadcast not found.");
    // Back at the starting count, which also shows that the update left no second row behind.
    EXPECT_EQ(get(std::string(kBroadcastList) + "?user_branch_code=BR01").size("/data"), before);
}
