// Endpoints for adding a client: the WhatsApp duplicate check and the save.
#include <array>
#include <map>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kCheckPath = "/applications/revudavedaraz/manage_clients/check_client_mobile_no.php";
constexpr const char *kSavePath = "/applications/revudavedaraz/manage_clients/save_client_vadoz.php";

// Shared by the early check and the save, so both word a duplicate alike.
constexpr const char *kDuplicateText = "A client with this WhatsApp number already exists.";

// The save's fields in the order the form sends them.
constexpr std::array<const char *, 22> kSaveFields = {
    "client_name", "country_code", "whatsapp_no", "mobile_no", "email",  "gender",   "state",   "city",
    "dob",         "anniversary",  "country",     "area",      "houseno", "aptname", "buildno", "nearby",
    "street",      "landmark",     "pin",         "gst_no",    "user_id", "branch_code"};

// The request carries only the number (no shop), so the answer says no more than
// whether the number is known: no client name, no shop.
Reply checkMobile(Context &c) {
    // The search covers the clients of all branches, whereas saveClient looks for a duplicate only
    // within the branch being saved to.
    const std::string number = trimmed(c.form.require("mobileNo"));
    if (number.empty())
        return refusal("Please enter a WhatsApp number.");
    auto q = c.db.query("SELECT 1 FROM clients WHERE mobile = ? LIMIT 1", number);
    // Built with jsonReply because the status here is "exists" or "new", not the "success" or
    // "error" that the usual helpers write.
    if (q.next())
        return jsonReply({{"status", "exists"}, {"message", kDuplicateText}});
    return jsonReply({{"status", "new"}, {"message", nullptr}});
}

// Collects and checks the whole form first, then writes the client and its details under one new
// id.
Reply saveClient(Context &c) {
    // The loop sets an entry for each name in kSaveFields. Later lookups use operator[], which
    // would quietly add an empty entry for a misspelt name, so a field used below must be in that
    // list.
    std::map<std::string, std::string> v;
    for (const char *name : kSaveFields)
        v[name] = trimmed(c.form.value(name));
    // Called for the check alone; the result is dropped because the trimmed values are already in
    // v.
    for (const char *name : {"client_name", "whatsapp_no", "user_id", "branch_code"})
        c.form.require(name);

    if (!userInBranch(c.db, v["user_id"], v["branch_code"]))
        return refusal("Invalid user or branch.");
    if (v["client_name"].empty())
        return refusal("Client name is required.");
    if (!isDigits(v["whatsapp_no"], 10))
        return refusal("Please enter a valid 10-digit WhatsApp number.");
    {
        // The braces end this query before the transaction below begins.
        auto q = c.db.query("SELECT 1 FROM clients WHERE branch_code = ? AND mobile = ?", v["branch_code"],
                            v["whatsapp_no"]);
        if (q.next())
            return refusal(kDuplicateText);
    }

    Db::Transaction tx(c.db);
    // Taken once, so created_at and updated_at of a new client are equal.
    const std::string now = nowText();
    c.db.run("INSERT INTO clients (branch_code, c_name, mobile, created_at) VALUES (?, ?, ?, ?)", v["branch_code"],
             v["client_name"], v["whatsapp_no"], now);
    // Must be read before the next INSERT, which could replace the last id with its own.
    const std::int64_t code = c.db.lastInsertId();
    // Values are matched by position. The form's mobile_no goes to mobile2 here, while whatsapp_no
    // has already gone to clients.mobile.
    c.db.run(
        "INSERT INTO client_details (client_id, country_code, mobile2, email, gender, state, city, dob, anniversary, "
        "country, area, houseno, aptname, buildno, nearby, street, landmark, pin, gst_no, updated_by, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        code, v["country_code"], v["mobile_no"], v["email"], v["gender"], v["state"], v["city"], v["dob"],
        v["anniversary"], v["country"], v["area"], v["houseno"], v["aptname"], v["buildno"], v["nearby"],
        v["street"], v["landmark"], v["pin"], v["gst_no"], v["user_id"], now);
    tx.commit();
    // The new id goes back as client_code, the field updateClient expects for a later edit.
    return success({{"message", "Client added successfully!"}, {"client_code", code}});
}

}  // namespace

void addNewClientRoutes(Router &router) {
    router.post(kCheckPath, checkMobile);
    router.post(kSavePath, saveClient);
}

}  // namespace standin
