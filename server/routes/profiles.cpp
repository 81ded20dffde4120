// Profiles and the owner's shop-wide settings: the business profile and its logo, the personal
// profile and its photo, the password change, the employees' access flags and the broadcasts to
// the customers' booking app. The dashboard reads what these write (fetch_user_detail.php,
// get_employee_permissions.php); the booking app's broadcasts never reach a dashboard.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <variant>

#include "db.h"
#include "form.h"
#include "password.h"
#include "routes/routes.h"

namespace standin {

namespace {

// Each handler here turns one form request into a JSON reply. Most of them first match the user id
// they are sent to a branch, and the shop-wide changes also ask isOwnerOf for an active owner.
// Fields are then trimmed and checked, and only after that do the SQL writes run, so a refusal
// leaves the tables as they were. Values meant for two tables go through one transaction, and a
// picture reaches the disk before its name reaches a row. The handlers keep no state of their own
// between requests; the Context carries the form, the database and the folders.
constexpr const char *kFetchBusinessPath = "/applications/revudavedaraz/settings/fetch_business_profile.php";
constexpr const char *kUpdateBusinessPath = "/applications/revudavedaraz/settings/update_business_profile.php";
constexpr const char *kUploadLogoPath = "/applications/revudavedaraz/settings/upload_shop_logo.php";
constexpr const char *kFetchPersonalPath = "/applications/revudavedaraz/settings/fetch_personal_profile.php";
constexpr const char *kUpdatePersonalPath = "/applications/revudavedaraz/settings/update_personal_profile.php";
constexpr const char *kUploadPhotoPath = "/applications/revudavedaraz/settings/upload_user_photo.php";
constexpr const char *kResetPasswordPath = "/applications/revudavedaraz/settings/reset_password.php";
constexpr const char *kAccessListPath = "/applications/varorivova/setting/employee_access_list.php";
constexpr const char *kAccessUpdatePath = "/applications/varorivova/setting/employee_access_update.php";
constexpr const char *kBroadcastListPath = "/applications/varorivova/setting/get_broadcast_messages.php";
constexpr const char *kBroadcastAddPath = "/applications/varorivova/setting/add_broadcast_message.php";
constexpr const char *kBroadcastDeletePath = "/applications/varorivova/setting/delete_broadcast_message.php";

constexpr const char *kOwnerOnly = "Only the shop owner can change this.";
constexpr const char *kUnknownUser = "User not found for this shop.";
// An upload's largest file, as the screens check it.
constexpr size_t kMaxUploadBytes = 2 * 1024 * 1024;

// The business profile's keys in the order the update sends them, with the column of each:
// the shop's own row keeps name, area and city (the dashboard and the bills read them there),
// shop_profiles the rest.
struct ProfileKey {
    // inShops decides which of the two queries in fetchBusiness supplies the value, and each query
    // lists its columns in the order of this table.
    const char *key, *column;
    bool inShops;
};
// The position of an entry matters: updateBusiness picks values by index, with 0 the shop name, 6
// the city and 13 the area. Moving or inserting an entry means changing those indexes and the
// column lists in both SELECTs and both writes.
constexpr ProfileKey kBusinessKeys[] = {
    {"user_shopNm", "shop_name", true},   {"user_mbno2", "mobile2", false},     {"user_mbno3", "mobile3", false},
    {"user_area_code", "area_code", false}, {"user_lanline_no", "landline", false}, {"user_state", "state", false},
    {"user_city", "city", true},          {"user_shpNo", "shop_no", false},     {"user_aptNam", "apartment", false},
    {"user_buildNo", "building", false},  {"user_nearby", "nearby", false},     {"user_stretNam", "street", false},
    {"user_landmrk", "landmark", false},  {"user_area", "area", true},          {"user_pin_code", "pin_code", false},
};

// These names serve as form fields in accessUpdate and as JSON keys in accessList. Their order
// must match the permission columns in both SQL statements, since both handlers pair them by
// index.
constexpr const char *kFlags[] = {"can_manage_clients", "can_billing", "can_search",
                                  "can_payments",       "can_reports", "can_settings"};

// User, branch, active status and owner type must all hold on the same row, so an inactive owner
// or the owner of another branch gets false.
bool isOwnerOf(Db &db, const std::string &userId, const std::string &branch) {
    auto q = db.query(
        "SELECT 1 FROM users WHERE user_id = ? AND branch_code = ? AND status = 'active' AND user_type = 'Owner'",
        userId, branch);
    return q.next();
}

// A picture's address under its served folder; empty for none.
std::string pictureUrl(const Context &c, const char *folder, const std::string &file) {
    // The placeholder name no_image.png counts as no picture, so the client gets an empty text
    // instead of an address.
    if (file.empty() || file == "no_image.png")
        return {};
    return c.baseUrl + folder + file;
}

// The stored file's suffix from the bytes themselves (PNG, JPEG, WEBP); none for anything else.
std::optional<std::string> imageSuffix(const std::string &data) {
    // The signature holds control bytes, so its length of 8 is given outright and the whole of it
    // is compared.
    if (data.size() >= 8 && data.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ".png";
    // Plain char may be signed, and then the byte 0xFF would read as -1 and never equal 0xFF;
    // hence the casts. The size test comes first because the bytes are indexed directly.
    if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF &&
        static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF)
        return ".jpg";
    // WEBP sits in a RIFF container: bytes 4 to 7 hold a length and are skipped, and the format
    // name starts at byte 8. The size test also keeps compare from throwing on a start position
    // past the end.
    if (data.size() >= 12 && data.compare(0, 4, "RIFF") == 0 && data.compare(8, 4, "WEBP") == 0)
        return ".webp";
    return std::nullopt;
}

// Checks an uploaded picture and stores it under a name of the server's own (never the name the
// client sent); the new file name, or a refusal.
std::variant<std::string, Reply> storePicture(Context &c, const char *field, const char *folder, const char *stem) {
    // The checks run from cheapest to the disk write, so a refused upload creates no file. The
    // returned name has no folder in it; callers store it as it is and pictureUrl adds the folder
    // when reading.
    const FormFile *file = c.form.file(field);
    if (!file || file->data.empty())
        return refusal("Please choose an image to upload.");
    // The limit is inclusive: a file of exactly 2,097,152 bytes passes and one byte more is
    // refused.
    if (file->data.size() > kMaxUploadBytes)
        return refusal("The image is larger than 2 MB.");
    // The suffix follows the content, so a PNG sent under a .jpg name is stored as .png.
    const auto suffix = imageSuffix(file->data);
    if (!suffix)
        return refusal("Only JPG, PNG and WEBP images are accepted.");
    std::random_device rd;
    // Two 32-bit random values at eight hex digits each make 16 characters, and the 17th place is
    // for the terminating zero. A logo may thus become logo_0000abcd12345678.png.
    char tag[17];
    std::snprintf(tag, sizeof tag, "%08x%08x", rd(), rd());
    const std::string name = std::string(stem) + "_" + tag + *suffix;
    const std::string path = c.filesDir + "/" + folder + "/" + name;
    // The bytes go to a .part file first, so the final name does not exist until the rename, when
    // the content has been written.
    const std::string partial = path + ".part";
    {
        // The inner block ends the stream's life, and so closes the file, before it is renamed.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(file->data.data(), static_cast<std::streamsize>(file->data.size()));
        if (!out.good())
            return refusal("The image could not be stored. Please try again.");
    }
    std::error_code ec;
    // With the error_code argument rename reports a failure in ec instead of throwing, so it can
    // be answered as a refusal.
    std::filesystem::rename(partial, path, ec);
    if (ec)
        return refusal("The image could not be stored. Please try again.");
    return name;
}

// The profile forms' user ("userid") and shop ("branch_code"), or the refusal of a user who is
// not of that shop.
std::optional<Reply> readShopUser(Context &c, std::string &userId, std::string &branch) {
    // Both texts are filled before the check, so they hold values even when a refusal comes back.
    // Callers must return that refusal at once; an empty optional means the pair is confirmed and
    // may be used in SQL.
    userId = trimmed(c.form.require("userid"));
    branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return refusal(kUnknownUser);
    return std::nullopt;
}

// Reading needs only a user of the shop, while updateBusiness asks for the owner. The reply is put
// together from the shops row and the shop_profiles row, in the order of kBusinessKeys.
Reply fetchBusiness(Context &c) {
    std::string userId, branch;
    if (auto refused = readShopUser(c, userId, branch))
        return *refused;
    auto s = c.db.query("SELECT shop_name, city, area, shop_logo FROM shops WHERE branch_code = ?", branch);
    s.next();
    // The three texts stand in the order in which the inShops entries appear in kBusinessKeys:
    // name, city, area.
    const std::string shopCols[] = {s.text(0), s.text(1), s.text(2)};
    const std::string logo = s.text(3);
    auto p = c.db.query(
        "SELECT mobile2, mobile3, area_code, landline, state, shop_no, apartment, building, nearby, street, "
        "landmark, pin_code FROM shop_profiles WHERE branch_code = ?",
        branch);
    // A shop that has not saved its profile yet has no row here, and its fields are then sent as
    // empty texts rather than left out.
    const bool hasProfile = p.next();
    JsonValue details = JsonValue::object();
    // Each source has its own counter, which moves only when that source is read. So user_mbno2
    // takes profile column 0, user_state takes column 4, user_city takes shopCols[1], and
    // user_shpNo goes on with profile column 5.
    int shopIndex = 0, profileIndex = 0;
    for (const ProfileKey &k : kBusinessKeys) {
        if (k.inShops)
            details.set(k.key, shopCols[shopIndex++]);
        else
            details.set(k.key, hasProfile ? p.text(profileIndex++) : std::string());
    }
    details.set("user_shop_logo_url", pictureUrl(c, "/applications/user_logos/", logo));
    return success({{"shop_details", details}, {"message", "Business profile loaded."}});
}

// Saves the whole profile at once. Only the shop name must be filled; any other field sent empty
// overwrites the stored value with an empty text.
Reply updateBusiness(Context &c) {
    std::string userId, branch;
    if (auto refused = readShopUser(c, userId, branch))
        return *refused;
    if (!isOwnerOf(c.db, userId, branch))
        return refusal(kOwnerOnly);
    std::vector<std::string> v;
    // All fields are read before the transaction opens, and v then has the same indexes as
    // kBusinessKeys.
    for (const ProfileKey &k : kBusinessKeys)
        v.push_back(trimmed(c.form.require(k.key)));
    if (v[0].empty())
        return refusal("Shop name is required.");
    // One transaction covers both tables, so the shop's name and its address details change
    // together.
    Db::Transaction tx(c.db);
    c.db.run("UPDATE shops SET shop_name = ?, city = ?, area = ? WHERE branch_code = ?", v[0], v[6], v[13], branch);
    // The first save inserts the row and later ones replace its values. The arguments skip v[0],
    // v[6] and v[13], which went to shops above.
    c.db.run(
        "INSERT INTO shop_profiles (branch_code, mobile2, mobile3, area_code, landline, state, shop_no, apartment, "
        "building, nearby, street, landmark, pin_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (branch_code) DO UPDATE SET mobile2 = excluded.mobile2, mobile3 = excluded.mobile3, "
        "area_code = excluded.area_code, landline = excluded.landline, state = excluded.state, "
        "shop_no = excluded.shop_no, apartment = excluded.apartment, building = excluded.building, "
        "nearby = excluded.nearby, street = excluded.street, landmark = excluded.landmark, "
        "pin_code = excluded.pin_code",
        branch, v[1], v[2], v[3], v[4], v[5], v[7], v[8], v[9], v[10], v[11], v[12], v[14]);
    tx.commit();
    return success({{"message", "Business profile updated."}});
}

Reply uploadLogo(Context &c) {
    std::string userId, branch;
    if (auto refused = readShopUser(c, userId, branch))
        return *refused;
    // The owner check stands before storePicture, so a user who may not change the logo leaves no
    // file behind.
    if (!isOwnerOf(c.db, userId, branch))
        return refusal(kOwnerOnly);
    // The file is stored first and the row updated after it, so shop_logo is not set to a name
    // whose file failed to be written.
    auto stored = storePicture(c, "logo", "user_logos", "logo");
    // The variant holds either the refusal or the file name; get_if gives null when it is the
    // name.
    if (auto *r = std::get_if<Reply>(&stored))
        return *r;
    const std::string name = std::get<std::string>(stored);
    c.db.run("UPDATE shops SET shop_logo = ? WHERE branch_code = ?", name, branch);
    return success({{"logo_url", pictureUrl(c, "/applications/user_logos/", name)},
                    {"message", "Logo uploaded successfully."}});
}

Reply fetchPersonal(Context &c) {
    std::string userId, branch;
    if (auto refused = readShopUser(c, userId, branch))
        return *refused;
    // The user id alone is enough here, because readShopUser has already matched it to the branch.
    auto u = c.db.query("SELECT user_id, user_name, login_name, mobile, email, gender, user_photo FROM users "
                        "WHERE user_id = ?",
                        userId);
    u.next();
    JsonValue user{{"user_id", u.text(0)},     {"user_name", u.text(1)}, {"user_loginNm", u.text(2)},
                   {"user_mbno1", u.text(3)},  {"user_email", u.text(4)}, {"user_gender", u.text(5)},
                   {"user_photo_url", pictureUrl(c, "/applications/user_photos/", u.text(6))}};
    auto p = c.db.query("SELECT zav_link, country_code FROM user_profiles WHERE user_id = ?", userId);
    // Without a saved user_profiles row the link is empty and the country code falls back to +91,
    // so the screen has a value to show before the first save.
    const bool has = p.next();
    JsonValue personal{{"user_zav_link", has ? p.text(0) : std::string()},
                       {"user_country_code", has ? p.text(1) : std::string("+91")}};
    return success({{"user_details", user}, {"personal_profile", personal}, {"message", "Profile loaded."}});
}

// Changes the name, gender, link and country code only. The login name, mobile number and email
// that fetchPersonal returns are not written here.
Reply updatePersonal(Context &c) {
    std::string userId, branch;
    if (auto refused = readShopUser(c, userId, branch))
        return *refused;
    const std::string name = trimmed(c.form.require("user_name"));
    const std::string gender = trimmed(c.form.require("user_gender"));
    const std::string zav = trimmed(c.form.require("user_zav_link"));
    const std::string country = trimmed(c.form.require("user_country_code"));
    if (name.empty())
        return refusal("Full name is required.");
    if (country.empty())
        return refusal("Country code is required.");
    // The name and gender live in users and the rest in user_profiles, so both writes share a
    // transaction; the second one inserts on the first save and overwrites later.
    Db::Transaction tx(c.db);
    c.db.run("UPDATE users SET user_name = ?, gender = ? WHERE user_id = ?", name, gender, userId);
    c.db.run(
        "INSERT INTO user_profiles (user_id, zav_link, country_code) VALUES (?, ?, ?) ON CONFLICT (user_id) "
        "DO UPDATE SET zav_link = excluded.zav_link, country_code = excluded.country_code",
        userId, zav, country);
    tx.commit();
    return success({{"message", "Personal profile updated."}});
}

// The photo belongs to the user's own row, so membership of the shop is enough here, where
// uploadLogo asks for the owner.
Reply uploadPhoto(Context &c) {
    std::string userId, branch;
    if (auto refused = readShopUser(c, userId, branch))
        return *refused;
    auto stored = storePicture(c, "user_photo", "user_photos", "photo");
    if (auto *r = std::get_if<Reply>(&stored))
        return *r;
    const std::string name = std::get<std::string>(stored);
    c.db.run("UPDATE users SET user_photo = ? WHERE user_id = ?", name, userId);
    return success({{"photo_url", pictureUrl(c, "/applications/user_photos/", name)},
                    {"message", "Photo uploaded successfully."}});
}

// The new password is stored exactly as sent (login compares it as typed); only an empty or blank
// one is refused. The password is never written anywhere but as its hash.
Reply resetPassword(Context &c) {
    // The field is spelled userId here, while the profile forms read by readShopUser send userid.
    const std::string userId = trimmed(c.form.require("userId"));
    const std::string &password = c.form.require("newPass");
    {
        auto q = c.db.query("SELECT status FROM users WHERE user_id = ?", userId);
        if (!q.next() || q.text(0) != "active")
            return refusal("User not found or inactive.");
    }  // done before the database is let go for the hash
    // Trimming serves this test alone. A password of three spaces is refused, while one with a
    // space at its end is hashed with that space.
    if (trimmed(password).empty())
        return refusal("Password cannot be empty.");
    const std::string hash = c.withoutDb([&] { return hashPassword(password); });
    // The status is tested again because the account may have changed while the database was let
    // go for the hash. If no active row is left the update changes nothing, and the count gives
    // the same refusal as above.
    if (c.db.run("UPDATE users SET password_hash = ? WHERE user_id = ? AND status = 'active'", hash, userId) != 1)
        return refusal("User not found or inactive.");
    return success({{"message", "Password changed successfully."}});
}

Reply accessList(Context &c) {
    const std::string owner = trimmed(c.form.require("owner_user_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!isOwnerOf(c.db, owner, branch))
        return refusal(kOwnerOnly);
    // The LEFT JOIN keeps employees who have no permission row yet; an inner join would drop them
    // from the list, and the owner could not grant them anything.
    auto q = c.db.query(
        "SELECT u.user_id, u.user_photo, u.user_name, u.login_name, u.mobile, u.email, u.status, "
        "p.can_manage_clients, p.can_billing, p.can_search, p.can_payments, p.can_reports, p.can_settings "
        "FROM users u LEFT JOIN employee_permissions p ON p.user_id = u.user_id AND p.branch_code = u.branch_code "
        "WHERE u.branch_code = ? AND u.user_type = 'Employee' ORDER BY u.user_name, u.user_id",
        branch);
    JsonValue employees = JsonValue::array();
    while (q.next()) {
        // The photo is sent as the stored file name, not as an address as in fetchPersonal. Any
        // status other than active is shown as Inactive.
        JsonValue e{{"user_id", q.text(0)},      {"user_photo", q.text(1)}, {"user_name", q.text(2)},
                    {"user_loginNm", q.text(3)}, {"user_mbNo1", q.text(4)}, {"user_email", q.text(5)},
                    {"user_status", q.text(6) == "active" ? "Active" : "Inactive"}};
        // The flags start at column 7 in the order of kFlags, so i = 2 reads column 9, can_search.
        // A missing permission row gives nulls, which are sent as 0.
        for (int i = 0; i < 6; ++i)
            e.set(kFlags[i], q.isNull(7 + i) ? 0 : q.integer(7 + i));
        employees.push(e);
    }
    return success({{"employees", employees}});
}

// The flags change only for an employee of the owner's own branch. An empty user_status keeps
// the stored one.
Reply accessUpdate(Context &c) {
    const std::string owner = trimmed(c.form.require("owner_user_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string employee = trimmed(c.form.require("employee_user_id"));
    const std::string status = trimmed(c.form.require("user_status"));
    if (!isOwnerOf(c.db, owner, branch))
        return refusal(kOwnerOnly);
    // Inactive employees are found too, since the status is not part of the query; otherwise an
    // owner could not activate one again. Owners are not matched, so their rows cannot be changed
    // here.
    auto e = c.db.query("SELECT 1 FROM users WHERE user_id = ? AND branch_code = ? AND user_type = 'Employee'",
                        employee, branch);
    if (!e.next())
        return refusal("Employee not found for this shop.");
    int flags[6];
    // Every flag must be sent and be exactly 0 or 1; an empty text or "true" is refused. All six
    // are parsed before the first write, so a bad last flag does not leave the others changed.
    for (int i = 0; i < 6; ++i) {
        const std::string v = trimmed(c.form.require(kFlags[i]));
        if (v != "0" && v != "1")
            return refusal("Access flags must be 1 or 0.");
        flags[i] = v == "1" ? 1 : 0;
    }
    std::string newStatus;
    if (!status.empty()) {
        // Lowers ASCII letters only ('A' is 65, plus 32 gives 97, 'a'). The "Active" that
        // accessList sends can so come back unchanged and be stored as the "active" the queries
        // compare with.
        std::string lower;
        for (char ch : status)
            lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        if (lower != "active" && lower != "inactive")
            return refusal("Account status must be Active or Inactive.");
        newStatus = lower;
    }
    Db::Transaction tx(c.db);
    // The conflict is on user_id alone, so a user has one permission row, and its branch is
    // rewritten along with the flags.
    c.db.run(
        "INSERT INTO employee_permissions (user_id, branch_code, can_manage_clients, can_billing, can_search, "
        "can_payments, can_reports, can_settings, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (user_id) DO UPDATE SET branch_code = excluded.branch_code, "
        "can_manage_clients = excluded.can_manage_clients, can_billing = excluded.can_billing, "
        "can_search = excluded.can_search, can_payments = excluded.can_payments, "
        "can_reports = excluded.can_reports, can_settings = excluded.can_settings, updated_at = excluded.updated_at",
        employee, branch, flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], nowText());
    if (!newStatus.empty())
        c.db.run("UPDATE users SET status = ? WHERE user_id = ?", newStatus, employee);
    tx.commit();
    return success({{"message", "Access updated."}});
}

Reply broadcastList(Context &c) {
    const std::string branch = trimmed(c.form.require("user_branch_code"));
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");
    // Inactive and expired broadcasts are listed as well, as no condition looks at is_active or
    // the dates. The start times are texts with the year first, so sorting them as text puts the
    // latest first; the id settles equal times.
    auto q = c.db.query(
        "SELECT id, title, message, start_at, end_at, is_active, created_by FROM broadcasts "
        "WHERE target_scope = 'customers' AND to_user_branch_code = ? ORDER BY start_at DESC, id DESC",
        branch);
    JsonValue data = JsonValue::array();
    while (q.next()) {
        data.push({{"id", q.integer(0)},
                   {"title", q.text(1)},
                   {"message", q.text(2)},
                   {"start_at", q.text(3)},
                   {"end_at", q.text(4)},
                   {"is_active", q.integer(5) == 1 ? "1" : "0"},
                   {"created_by", q.text(6)}});
    }
    return success({{"data", data}});
}

// "yyyy-MM-dd HH:mm:ss" as seconds since an arbitrary origin (days from a civil calendar); none
// when the text is not such a date-time.
std::optional<std::int64_t> secondsOf(const std::string &text) {
    int y, mo, d, h, mi, s;
    char tail;
    // Six conversions mean the text ended after the seconds; a seventh means something followed.
    // The length alone would let "2024-3-5 9:7:0 abcd" through, which also has 19 characters.
    if (text.size() != 19 || std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
        return std::nullopt;
    // The lower bounds on the time are needed because %d also accepts a minus sign.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    const auto days = std::chrono::sys_days(std::chrono::year(y) / mo / d);
    // A day up to 31 passed the range test above in every month; this rejects dates the calendar
    // lacks, such as 30 February, before the computed days are used.
    if (!std::chrono::year_month_day(std::chrono::year(y) / mo / d).ok())
        return std::nullopt;
    // The day count is widened to 64 bits before multiplying, because days times 86400 no longer
    // fits 32 bits from 2038 on. As an example, 1970-01-02 00:00:10 gives 86410.
    return std::int64_t(days.time_since_epoch().count()) * 86400 + h * 3600 + mi * 60 + s;
}

// Counts characters by skipping UTF-8 continuation bytes, whose top two bits are 10. The two bytes
// C3 A9 of "é" count once: C3 is a lead byte, A9 is skipped.
size_t utf8Length(const std::string &text) {
    size_t n = 0;
    for (unsigned char ch : text)
        n += (ch & 0xC0) != 0x80;
    return n;
}

// Adds a broadcast, or edits one when the form has an id. All checks are shared, so an edit must
// send every field again and meet the same limits.
Reply broadcastAdd(Context &c) {
    const std::string branch = trimmed(c.form.require("user_branch_code"));
    const std::string title = trimmed(c.form.require("title"));
    const std::string message = trimmed(c.form.require("message"));
    const std::string startAt = trimmed(c.form.require("start_at"));
    const std::string endAt = trimmed(c.form.require("end_at"));
    const std::string active = trimmed(c.form.require("is_active"));
    const std::string createdBy = trimmed(c.form.require("created_by"));
    // Two checks give two answers: a user who is not of this shop is unknown, and one who is but
    // does not own it is told that only the owner may do this.
    if (!userInBranch(c.db, createdBy, branch))
        return refusal(kUnknownUser);
    if (!isOwnerOf(c.db, createdBy, branch))
        return refusal(kOwnerOnly);
    // The limits are in characters, not bytes: 800 Devanagari letters take 2,400 bytes and still
    // pass.
    if (utf8Length(message) < 3 || utf8Length(message) > 800)
        return refusal("Message must be 3 to 800 characters.");
    const auto start = secondsOf(startAt), end = secondsOf(endAt);
    if (!start || !end)
        return refusal("Start and end must be date-times yyyy-MM-dd HH:mm:ss.");
    // Exactly 300 seconds is enough, while 10:00:00 to 10:04:59 gives 299 and is refused. An end
    // before the start gives a negative difference and is refused here too.
    if (*end - *start < 300)
        return refusal("The message must show for at least 5 minutes.");
    if (active != "1" && active != "0")
        return refusal("Active must be 1 or 0.");
    // The presence of the field decides, not its content: an id that matches no broadcast ends in
    // the refusal and does not create a new one.
    if (const std::string *id = c.form.find("id")) {
        // The branch and scope in the WHERE clause keep an edit within the shop's own customer
        // broadcasts. created_by is overwritten, so it names whoever saved last.
        const int changed = c.db.run(
            "UPDATE broadcasts SET title = ?, message = ?, start_at = ?, end_at = ?, is_active = ?, created_by = ? "
            "WHERE id = ? AND target_scope = 'customers' AND to_user_branch_code = ?",
            title, message, startAt, endAt, active == "1" ? 1 : 0, createdBy, trimmed(*id), branch);
        if (changed != 1)
            return refusal("Broadcast not found.");
        return success({{"message", "Broadcast updated."}});
    }
    c.db.run(
        "INSERT INTO broadcasts (target_scope, to_user_branch_code, title, message, start_at, end_at, is_active, "
        "created_by, created_at) VALUES ('customers', ?, ?, ?, ?, ?, ?, ?, ?)",
        branch, title, message, startAt, endAt, active == "1" ? 1 : 0, createdBy, nowText());
    return success({{"message", "Broadcast saved."}});
}

Reply broadcastDelete(Context &c) {
    const std::string branch = trimmed(c.form.require("user_branch_code"));
    const std::string id = trimmed(c.form.require("id"));
    if (id.empty())
        return refusal("Broadcast not found.");
    // An id that belongs to another branch matches no row, so it gets the same answer as one that
    // does not exist.
    const int removed = c.db.run(
        "DELETE FROM broadcasts WHERE id = ? AND target_scope = 'customers' AND to_user_branch_code = ?", id, branch);
    if (removed != 1)
        return refusal("Broadcast not found.");
    return success({{"message", "Broadcast deleted."}});
}

}  // namespace

// Binds each path to its handler. The broadcast list is the one route registered for GET; the rest
// are POST, even those that only read.
void addProfileRoutes(Router &router) {
    router.post(kFetchBusinessPath, fetchBusiness);
    router.post(kUpdateBusinessPath, updateBusiness);
    router.post(kUploadLogoPath, uploadLogo);
    router.post(kFetchPersonalPath, fetchPersonal);
    router.post(kUpdatePersonalPath, updatePersonal);
    router.post(kUploadPhotoPath, uploadPhoto);
    router.post(kResetPasswordPath, resetPassword);
    router.post(kAccessListPath, accessList);
    router.post(kAccessUpdatePath, accessUpdate);
    router.get(kBroadcastListPath, broadcastList);
    router.post(kBroadcastAddPath, broadcastAdd);
    router.post(kBroadcastDeletePath, broadcastDelete);
}

}  // namespace standin
