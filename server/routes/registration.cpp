// Self-registration: the branch-code check and the pending registration.
#include <array>
#include <map>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

// Answers whether a branch code names a shop, and takes in sign-ups as rows of registrations
// without creating a user. Both handlers look codes up through shopName, which registerUser uses
// in opposite ways: an employee's code must exist and an owner's must not. Checks run first and
// the single insert last, so a refused sign-up stores nothing.
constexpr const char *kBranchCheckPath = "/applications/varorivova/users/check_branch_code.php";
constexpr const char *kRegistrationPath = "/applications/varorivova/users/signintemp_vadoz.php";

// The registration's fields in the order the form sends them.
constexpr std::array<const char *, 22> kRegistrationFields = {
    "uname",     "shopname",      "mobileno",  "email_id",    "logname",      "user_type",
    "branch_code", "usergender",  "state",     "city",        "area",         "pin",
    "refer_user_id", "device_id", "device_name", "manufacturer", "model",     "android_version",
    "api_version", "ip_address",  "regretted", "editionName"};

// Fields the server needs; the device facts, the time stamp and the edition are kept when sent.
constexpr std::array<const char *, 13> kRequiredFields = {
    "uname", "shopname", "mobileno", "email_id", "logname", "user_type", "branch_code",
    "usergender", "state", "city", "area", "pin", "refer_user_id"};

// An empty optional means that no shop has the code, which is different from a shop whose name is
// an empty text.
std::optional<std::string> shopName(Db &db, const std::string &branchCode) {
    auto q = db.query("SELECT shop_name FROM shops WHERE branch_code = ?", branchCode);
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

// Replies here carry a success flag, so errors are built in that form rather than with refusal().
Reply failure(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

Reply checkBranchCode(Context &c) {
    const std::string code = trimmed(c.form.require("branch_code"));
    if (const auto name = shopName(c.db, code))
        return jsonReply({{"success", true}, {"exists", true}, {"shop_name", *name}});
    // An unknown code is still a successful lookup: success stays true and exists carries the
    // answer.
    return jsonReply({{"success", true}, {"exists", false}, {"message", "Branch code not found."}});
}

Reply registerUser(Context &c) {
    // Called only for its check that the field was sent; the values are read and trimmed below.
    for (const char *name : kRequiredFields)
        c.form.require(name);
    std::map<std::string, std::string> v;
    for (const char *name : kRegistrationFields)
        v[name] = trimmed(c.form.value(name));

    // State and city may be blank. The shop name and branch code are missing from this list
    // because their rules depend on the user type.
    for (const char *name : {"uname", "logname", "mobileno", "email_id", "usergender", "area", "pin", "refer_user_id"}) {
        if (v[name].empty())
            return failure("Please fill in all required fields.");
    }
    // This reference, like branchCode below, stays valid when v["shopname"] is assigned, since a
    // std::map does not move its elements.
    const std::string &userType = v["user_type"];
    if (userType != "Owner" && userType != "Employee")
        return failure("Invalid user type.");

    const std::string &branchCode = v["branch_code"];
    if (userType == "Employee") {
        const auto name = branchCode.empty() ? std::nullopt : shopName(c.db, branchCode);
        if (!name)
            return failure("Branch code not found.");
        v["shopname"] = *name;  // an employee joins the shop the code names
    } else {
        // An owner may leave the code empty, but a code that is sent must not belong to an
        // existing shop.
        if (!branchCode.empty() && shopName(c.db, branchCode))
            return failure("This branch code is already registered.");
        if (v["shopname"].empty())
            return failure("Please fill in all required fields.");
    }

    // A login name is unique within its branch, among users and pending registrations alike.
    {
        // The numbered parameters let both halves share two values. Only pending registrations
        // block a name. For an owner without a code the branch is the empty text, so the name is
        // compared with rows whose branch is empty too.
        auto q = c.db.query(
            "SELECT 1 FROM users WHERE branch_code = ?1 AND login_name = ?2 "
            "UNION ALL SELECT 1 FROM registrations WHERE branch_code = ?1 AND logname = ?2 AND status = 'pending'",
            branchCode, v["logname"]);
        if (q.next())
            return failure("This login name is already taken. Please choose another.");
    }

    // The values follow the column list one by one: the 22 form fields, then the time of creation.
    // No status is given, so the column's default applies.
    c.db.run(
        "INSERT INTO registrations (uname, shopname, mobileno, email_id, logname, user_type, branch_code, usergender, "
        "state, city, area, pin, refer_user_id, device_id, device_name, manufacturer, model, android_version, "
        "api_version, ip_address, regretted, edition_name, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        v["uname"], v["shopname"], v["mobileno"], v["email_id"], v["logname"], userType, branchCode, v["usergender"],
        v["state"], v["city"], v["area"], v["pin"], v["refer_user_id"], v["device_id"], v["device_name"],
        v["manufacturer"], v["model"], v["android_version"], v["api_version"], v["ip_address"], v["regretted"],
        v["editionName"], nowText());
    return jsonReply({{"success", true}, {"message", "Registration submitted successfully."}});
}

}  // namespace

void addRegistrationRoutes(Router &router) {
    router.post(kBranchCheckPath, checkBranchCode);
    router.post(kRegistrationPath, registerUser);
}

}  // namespace standin
