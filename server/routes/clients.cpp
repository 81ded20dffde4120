// The clients' endpoints: the WhatsApp duplicate check and the save of a new client, the
// look-up and update of one client, and the shop's client list. Clients belong to a branch;
// the number is unique within it.
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

// ---- New client -----------------------------------------------------------------------

constexpr const char *kCheckPath = "/applications/revudavedaraz/manage_clients/check_client_mobile_no.php";
constexpr const char *kSavePath = "/applications/revudavedaraz/manage_clients/save_client_vadoz.php";

constexpr const char *kDuplicateText = "A client with this WhatsApp number already exists.";

// The save's fields in the order the form sends them.
constexpr std::array<const char *, 22> kSaveFields = {
    "client_name", "country_code", "whatsapp_no", "mobile_no", "email",  "gender",   "state",   "city",
    "dob",         "anniversary",  "country",     "area",      "houseno", "aptname", "buildno", "nearby",
    "street",      "landmark",     "pin",         "gst_no",    "user_id", "branch_code"};

// The request carries only the number (no shop), so the answer says no more than
// whether the number is known: no client name, no shop.
Reply checkMobile(Context &c) {
    const std::string number = trimmed(c.form.require("mobileNo"));
    if (number.empty())
        return refusal("Please enter a WhatsApp number.");
    auto q = c.db.query("SELECT 1 FROM clients WHERE mobile = ? LIMIT 1", number);
    if (q.next())
        return jsonReply({{"status", "exists"}, {"message", kDuplicateText}});
    return jsonReply({{"status", "new"}, {"message", nullptr}});
}

Reply saveClient(Context &c) {
    std::map<std::string, std::string> v;
    for (const char *name : kSaveFields)
        v[name] = trimmed(c.form.value(name));
    for (const char *name : {"client_name", "whatsapp_no", "user_id", "branch_code"})
        c.form.require(name);

    if (!userInBranch(c.db, v["user_id"], v["branch_code"]))
        return refusal("Invalid user or branch.");
    if (v["client_name"].empty())
        return refusal("Client name is required.");
    if (!isDigits(v["whatsapp_no"], 10))
        return refusal("Please enter a valid 10-digit WhatsApp number.");
    {
        auto q = c.db.query("SELECT 1 FROM clients WHERE branch_code = ? AND mobile = ?", v["branch_code"],
                            v["whatsapp_no"]);
        if (q.next())
            return refusal(kDuplicateText);
    }

    Db::Transaction tx(c.db);
    const std::string now = nowText();
    c.db.run("INSERT INTO clients (branch_code, c_name, mobile, created_at) VALUES (?, ?, ?, ?)", v["branch_code"],
             v["client_name"], v["whatsapp_no"], now);
    const std::int64_t code = c.db.lastInsertId();
    c.db.run(
        "INSERT INTO client_details (client_id, country_code, mobile2, email, gender, state, city, dob, anniversary, "
        "country, area, houseno, aptname, buildno, nearby, street, landmark, pin, gst_no, updated_by, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        code, v["country_code"], v["mobile_no"], v["email"], v["gender"], v["state"], v["city"], v["dob"],
        v["anniversary"], v["country"], v["area"], v["houseno"], v["aptname"], v["buildno"], v["nearby"],
        v["street"], v["landmark"], v["pin"], v["gst_no"], v["user_id"], now);
    tx.commit();
    return success({{"message", "Client added successfully!"}, {"client_code", code}});
}

// ---- Edit client ----------------------------------------------------------------------

constexpr const char *kFetchPath = "/applications/revudavedaraz/manage_clients/fetch_client.php";
constexpr const char *kUpdatePath = "/applications/revudavedaraz/manage_clients/update_client_vadoz.php";

// The detail columns with their record keys and update fields, in table order.
struct Detail {
    const char *column, *key, *field;
};
constexpr Detail kDetails[] = {
    {"country_code", "c_country_code", "country_code"}, {"mobile2", "c_mobileno2", "mobile_no"},
    {"email", "c_email", "email"},                       {"gender", "c_gender", "gender"},
    {"state", "c_state", "state"},                       {"city", "c_city", "city"},
    {"dob", "c_dob", "dob"},                             {"anniversary", "c_doa", "anniversary"},
    {"country", "c_country", "country"},                 {"area", "c_area", "area"},
    {"houseno", "c_houseNo", "houseno"},                 {"aptname", "c_aptNam", "aptname"},
    {"buildno", "c_buildNo", "buildno"},                 {"nearby", "c_nearby", "nearby"},
    {"street", "c_stretNam", "street"},                  {"landmark", "c_landmrk", "landmark"},
    {"pin", "c_pin", "pin"},                             {"gst_no", "c_gstNo", "gst_no"},
};

// "d-M-yyyy" or "dd-MM-yyyy" as ISO "yyyy-MM-dd"; any other text as it is.
std::string isoDate(const std::string &text) {
    int d = 0, m = 0, y = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%c", &d, &m, &y, &tail) != 3 || y < 1000 || m < 1 || m > 12 || d < 1 ||
        d > 31)
        return text;
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
    return out;
}

// By WhatsApp number within the branch; the record with its details (empty texts until edited).
Reply fetchClient(Context &c) {
    const std::string mobile = trimmed(c.form.require("whatsapp_no"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    auto q = c.db.query("SELECT client_id, c_name, mobile FROM clients WHERE branch_code = ? AND mobile = ?", branch,
                        mobile);
    if (!q.next())
        return refusal("Client not found");
    const std::int64_t id = q.integer(0);
    JsonValue record = JsonValue::object();
    record.set("c_code", std::to_string(id));
    record.set("c_name", q.text(1));
    record.set("c_mobileno1", q.text(2));
    auto d = c.db.query(
        "SELECT country_code, mobile2, email, gender, state, city, dob, anniversary, country, area, houseno, aptname, "
        "buildno, nearby, street, landmark, pin, gst_no FROM client_details WHERE client_id = ?",
        id);
    const bool has = d.next();
    for (size_t i = 0; i < std::size(kDetails); ++i) {
        std::string value = has ? d.text(int(i)) : std::string();
        if (std::string_view(kDetails[i].column) == "dob" || std::string_view(kDetails[i].column) == "anniversary")
            value = isoDate(value);
        record.set(kDetails[i].key, value);
    }
    return success({{"client_data", record}});
}

// By client code. The user must be an active owner of the branch, and the client must be the
// branch's; the branch is the one sent, else the user's own.
Reply updateClient(Context &c) {
    const std::string codeText = trimmed(c.form.require("client_code"));
    const std::string userId = trimmed(c.form.require("user_id"));
    std::string branch = trimmed(c.form.value("branch_code"));
    if (branch.empty())
        branch = branchOfUser(c.db, userId).value_or(std::string());
    if (!userInBranch(c.db, userId, branch))
        return refusal("User does not belong to this shop.");
    auto role = c.db.query("SELECT user_type FROM users WHERE user_id = ?", userId);
    if (!role.next() || role.text(0) != "Owner")
        return refusal("Only the shop owner can edit clients.");

    std::int64_t code = 0;
    if (codeText.empty() || codeText.size() > 18 || codeText.find_first_not_of("0123456789") != std::string::npos ||
        (code = std::stoll(codeText)) <= 0)
        return refusal("Invalid client code.");
    auto owner = c.db.query("SELECT branch_code FROM clients WHERE client_id = ?", code);
    if (!owner.next() || owner.text(0) != branch)
        return refusal("Client not found");

    const std::string name = trimmed(c.form.require("client_name"));
    const std::string mobile = trimmed(c.form.require("whatsapp_no"));
    if (name.empty())
        return refusal("Client name is required.");
    if (!isDigits(mobile, 10))
        return refusal("Enter a valid 10-digit WhatsApp number.");
    auto other = c.db.query("SELECT 1 FROM clients WHERE branch_code = ? AND mobile = ? AND client_id <> ?", branch,
                            mobile, code);
    if (other.next())
        return refusal("Another client of this shop has this WhatsApp number.");

    std::string v[std::size(kDetails)];
    for (size_t i = 0; i < std::size(kDetails); ++i)
        v[i] = trimmed(c.form.value(kDetails[i].field));

    Db::Transaction tx(c.db);
    c.db.run("UPDATE clients SET c_name = ?, mobile = ? WHERE client_id = ?", name, mobile, code);
    c.db.run("INSERT OR IGNORE INTO client_details (client_id) VALUES (?)", code);
    c.db.run("UPDATE client_details SET country_code = ?, mobile2 = ?, email = ?, gender = ?, state = ?, city = ?, "
             "dob = ?, anniversary = ?, country = ?, area = ?, houseno = ?, aptname = ?, buildno = ?, nearby = ?, "
             "street = ?, landmark = ?, pin = ?, gst_no = ?, updated_by = ?, updated_at = ? WHERE client_id = ?",
             v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15],
             v[16], v[17], userId, nowText(), code);
    tx.commit();
    return success({{"message", "Client updated successfully!"}});
}

// ---- Client list ----------------------------------------------------------------------

constexpr const char *kViewClientsPath = "/applications/revudavedaraz/manage_clients/view_clients.php";

// Every client of the branch with the rest of its record, oldest first. The list keys are the
// table's: the GST number is c_gst_no here (c_gstNo in the single-client answer).
Reply viewClients(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (branch.empty())
        return refusal("Branch code is required.");
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");

    // A big shop's clients are written row by row as they are read, without the server's lock,
    // and sent as written.
    return streamed([branch](Db &db, AnswerWriter &out) {
        auto q = db.query(
            "SELECT c.client_id, c.c_name, d.country_code, c.mobile, d.mobile2, d.email, d.gender, d.dob, "
            "d.anniversary, d.houseno, d.aptname, d.buildno, d.nearby, d.street, d.landmark, d.area, d.pin, d.city, "
            "d.state, d.country, d.gst_no "
            "FROM clients c LEFT JOIN client_details d ON d.client_id = c.client_id "
            "WHERE c.branch_code = ? ORDER BY c.client_id",
            branch);
        static const char *const kKeys[] = {"c_name",    "c_country_code", "c_mobileno1", "c_mobileno2", "c_email",
                                             "c_gender",  "c_dob",          "c_doa",       "c_houseNo",   "c_aptNam",
                                             "c_buildNo", "c_nearby",       "c_stretNam",  "c_landmrk",   "c_area",
                                             "c_pin",     "c_city",         "c_state",     "c_country",   "c_gst_no"};
        JsonRows rows(R"({"status":"success","data":[)", out);
        while (rows.open() && q.next()) {
            rows.beginRow();
            rows.field("c_code", q.integer(0));
            for (int k = 0; k < 20; ++k)
                rows.field(kKeys[k], q.view(k + 1));  // a missing detail (NULL) is an empty text
            rows.endRow();
        }
        std::move(rows).finish("]}");
    });
}

}  // namespace

void addClientRoutes(Router &router) {
    router.post(kCheckPath, checkMobile);
    router.post(kSavePath, saveClient);
    router.post(kFetchPath, fetchClient);
    router.post(kUpdatePath, updateClient);
    router.post(kViewClientsPath, viewClients);
}

}  // namespace standin
