// The dashboard's data: user and shop details, an employee's access flags, active broadcast
// messages, and the two image folders (user photos, shop logos).
#include <filesystem>
#include <fstream>
#include <iterator>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kUserDetailPath = "/applications/revudavedaraz/settings/fetch_user_detail.php";
constexpr const char *kPermissionsPath = "/applications/varorivova/setting/get_employee_permissions.php";
constexpr const char *kBroadcastsPath = "/applications/varorivova/broadcast/get_user_active_broadcast_messages.php";
// The closing slash is part of the prefix: serveFile cuts off exactly this length and expects a
// bare file name after it.
constexpr const char *kPhotosFolder = "/applications/user_photos/";
constexpr const char *kLogosFolder = "/applications/user_logos/";

// The six access flags in the order the dashboard reads them.
constexpr const char *kFlags[] = {"can_manage_clients", "can_billing", "can_search",
                                  "can_payments",       "can_reports", "can_settings"};

// Answers with two records, the user and the shop, once the user is known to be active in the
// branch.
Reply userDetails(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return refusal("User not found for this shop.");

    // Columns are read by position below, so the SELECT list and the record must change together.
    // substr keeps the first ten characters, which turns "2024-01-31 10:15:00" into "2024-01-31".
    auto u = c.db.query(
        "SELECT user_id, user_name, user_photo, substr(regis_date, 1, 10), user_type, login_name, mobile, email, "
        "gender FROM users WHERE user_id = ?",
        userId);
    // The result needs no test, because userInBranch has just found a row for this user id.
    u.next();
    JsonValue user{{"user_id", u.text(0)},     {"user_name", u.text(1)},   {"user_photo", u.text(2)},
                   {"user_regis_date", u.text(3)}, {"user_type", u.text(4)}, {"user_loginNm", u.text(5)},
                   {"user_mbNo1", u.text(6)},  {"user_email", u.text(7)},  {"user_gender", u.text(8)}};

    auto s = c.db.query(
        "SELECT branch_code, shop_name, shop_logo, address, area, city, contact, gst_no FROM shops "
        "WHERE branch_code = ?",
        branch);
    s.next();
    JsonValue shop{{"branch_code", s.text(0)}, {"user_shopNm", s.text(1)}, {"user_shop_logo", s.text(2)},
                   {"address", s.text(3)},     {"area", s.text(4)},        {"city", s.text(5)},
                   {"contact", s.text(6)},     {"gstNo", s.text(7)}};
    return success({{"user_details", user}, {"shop_details", shop}});
}

// Tells two cases apart: a user who is not active in the branch is refused, while one with no
// flags set gets a success with permission_row_found "0".
Reply employeePermissions(Context &c) {
    const std::string userId = trimmed(c.form.require("employee_user_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!userInBranch(c.db, userId, branch))
        return refusal("Employee not found for this shop.");

    auto q = c.db.query(
        "SELECT can_manage_clients, can_billing, can_search, can_payments, can_reports, can_settings "
        "FROM employee_permissions WHERE user_id = ? AND branch_code = ?",
        userId, branch);
    if (!q.next())
        return success({{"permission_row_found", "0"}, {"message", "No access has been set for this employee."}});
    JsonValue flags = JsonValue::object();
    // Pairs kFlags[i] with result column i, so the SELECT must name the flags in the same order as
    // kFlags. The 6 is the length of both.
    for (int i = 0; i < 6; ++i)
        flags.set(kFlags[i], q.integer(i));
    return success({{"permission_row_found", "1"}, {"permissions", flags}});
}

// Active now: switched on, inside its period, and meant for every shop, this shop, or this user.
Reply activeBroadcasts(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string userId = trimmed(c.form.require("user_id"));
    if (!userInBranch(c.db, userId, branch))
        return refusal("User not found for this shop.");

    // Numbered parameters let one value serve several places: ?1 is the current time for both ends
    // of the period, which are inclusive, and ?2 is the branch in two conditions. The times are
    // compared as text, so start_at and end_at need nowText's layout. A message for one user must
    // match the branch as well as the user.
    auto q = c.db.query(
        "SELECT id, title, message, target_scope, to_user_branch_code, start_at, end_at FROM broadcasts "
        "WHERE is_active = 1 AND start_at <= ?1 AND end_at >= ?1 AND ("
        "target_scope = 'all' OR (target_scope = 'branch' AND to_user_branch_code = ?2) OR "
        "(target_scope = 'user' AND to_user_branch_code = ?2 AND to_user_id = ?3)) "
        "ORDER BY start_at DESC, id DESC",
        nowText(), branch, userId);
    JsonValue messages = JsonValue::array();
    while (q.next()) {
        // A missing target branch goes out as JSON null and not as an empty text.
        messages.push({{"id", q.integer(0)},
                       {"title", q.text(1)},
                       {"message", q.text(2)},
                       {"target_scope", q.text(3)},
                       {"to_user_branch_code", q.isNull(4) ? JsonValue() : JsonValue(q.text(4))},
                       {"start_at", q.text(5)},
                       {"end_at", q.text(6)}});
    }
    return success({{"messages", messages}});
}

// A served file's name: one plain name inside the folder, never a path out of it.
bool isPlainFileName(std::string_view name) {
    // The leading dot rules out hidden files as well as "." itself, and ".." is refused anywhere,
    // even in "a..png".
    if (name.empty() || name.size() > 200 || name.front() == '.' || name.find("..") != std::string_view::npos)
        return false;
    // Unsigned, so that bytes of 0x80 and above, as in UTF-8 names, do not turn negative and fall
    // under the control character test. Both slashes and the colon are refused because they can
    // separate parts of a path.
    for (unsigned char ch : name) {
        if (ch < 0x20 || ch == 0x7f || ch == '/' || ch == '\\' || ch == ':')
            return false;
    }
    return true;
}

// Goes by the text after the last dot, in any letter case, and not by the file's content:
// "Photo.JPG" gives image/jpeg. A name without a dot, or with another ending, gets the general
// binary type.
std::string imageType(std::string_view name) {
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    // Lowers ASCII letters only, where capitals and small letters lie 32 apart.
    for (char &ch : ext)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    if (ext == "png")
        return "image/png";
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "gif")
        return "image/gif";
    if (ext == "webp")
        return "image/webp";
    return "application/octet-stream";
}

// Turns the request path into a file of one folder under filesDir and answers with its bytes.
// Unlike the form routes, its refusals carry HTTP codes, 400 for a bad name and 404 for a file it
// cannot give.
Reply serveFile(Context &c, const char *prefix, const char *folder) {
    // Router::find picks a folder handler only when the path starts with its prefix and goes on
    // after it, so the cut is within range: "/applications/user_logos/a.png" leaves "a.png".
    const std::string name = c.path.substr(std::string_view(prefix).size());
    // Has to come before the name is joined to the folder, since nothing later looks at its
    // characters.
    if (!isPlainFileName(name))
        return refusal("Invalid file name.", 400);
    const std::string path = c.filesDir + "/" + folder + "/" + name;
    std::error_code ec;
    // The overload with an error code reports a failure as false instead of throwing. Directories
    // end up here too.
    if (!std::filesystem::is_regular_file(path, ec))
        return refusal("Not found.", 404);
    std::ifstream in(path, std::ios::binary);
    // The file may still fail to open after the test above, for example when it cannot be read.
    if (!in)
        return refusal("Not found.", 404);
    Reply reply;
    reply.contentType = imageType(name);
    // The whole file is held in memory as the body.
    reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return refusal("Not found.", 404);
    return reply;
}

}  // namespace

void addDashboardRoutes(Router &router) {
    router.post(kUserDetailPath, userDetails);
    router.post(kPermissionsPath, employeePermissions);
    router.post(kBroadcastsPath, activeBroadcasts);
    // The same constant registers the folder and is cut off in serveFile, which keeps the two in
    // step. The last argument is the folder's name under filesDir.
    router.getFolder(kPhotosFolder, [](Context &c) { return serveFile(c, kPhotosFolder, "user_photos"); });
    router.getFolder(kLogosFolder, [](Context &c) { return serveFile(c, kLogosFolder, "user_logos"); });
}

}  // namespace standin
