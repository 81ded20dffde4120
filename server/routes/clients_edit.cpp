// Endpoints for finding and editing a client.
#include <cstdio>
#include <iterator>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kFetchPath = "/applications/revudavedaraz/manage_clients/fetch_client.php";
constexpr const char *kUpdatePath = "/applications/revudavedaraz/manage_clients/update_client_vadoz.php";

// The detail columns with their record keys and update fields, in table order.
struct Detail {
    // Three names tie one value together and may differ: the column mobile2 is answered as
    // c_mobileno2 and read back from the form field mobile_no. Only column is compared in code, to
    // pick out the two dates.
    const char *column, *key, *field;
};
// The order is a contract with the SQL below. fetchClient reads result column i for entry i, and
// updateClient binds v[0] to v[17] by hand in this order, so dob, entry 6, is both d.text(6) and
// v[6]. A new entry needs its place in the SELECT, the SET list and the bound values.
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
    // The %c catches trailing text: a fourth conversion makes the count 4, so "5-3-1990 x" comes
    // back unchanged. "5-3-1990" becomes "1990-03-05". A text already in ISO form also passes
    // through, since "1990-03-05" reads as year 5, below 1000.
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
    // The code goes out as a string here, while viewClients sends c_code as a number.
    record.set("c_code", std::to_string(id));
    record.set("c_name", q.text(1));
    record.set("c_mobileno1", q.text(2));
    auto d = c.db.query(
        "SELECT country_code, mobile2, email, gender, state, city, dob, anniversary, country, area, houseno, aptname, "
        "buildno, nearby, street, landmark, pin, gst_no FROM client_details WHERE client_id = ?",
        id);
    // A client may have no details row. The loop then still sets every key, with an empty text, so
    // the record has the same shape either way.
    const bool has = d.next();
    for (size_t i = 0; i < std::size(kDetails); ++i) {
        std::string value = has ? d.text(int(i)) : std::string();
        // Only the answer is converted; the stored text stays as it was entered.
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
    // Read with value, not require, because the branch may be left out. An unknown user then
    // leaves it empty, and the membership test below refuses, as there is no users row for that
    // id.
    std::string branch = trimmed(c.form.value("branch_code"));
    if (branch.empty())
        branch = branchOfUser(c.db, userId).value_or(std::string());
    if (!userInBranch(c.db, userId, branch))
        return refusal("User does not belong to this shop.");
    // Membership and active status are settled by now, so the user id alone is enough here. The
    // comparison is exact: "owner" in lower case is refused.
    auto role = c.db.query("SELECT user_type FROM users WHERE user_id = ?", userId);
    if (!role.next() || role.text(0) != "Owner")
        return refusal("Only the shop owner can edit clients.");

    std::int64_t code = 0;
    // The order of the tests matters. Length and digits are checked before std::stoll runs, and 18
    // digits fit in 64 bits, so the conversion cannot throw. "000" passes the digit test but gives
    // 0 and is refused.
    if (codeText.empty() || codeText.size() > 18 || codeText.find_first_not_of("0123456789") != std::string::npos ||
        (code = std::stoll(codeText)) <= 0)
        return refusal("Invalid client code.");
    auto owner = c.db.query("SELECT branch_code FROM clients WHERE client_id = ?", code);
    // A client of another branch gets the same answer as one that does not exist.
    if (!owner.next() || owner.text(0) != branch)
        return refusal("Client not found");

    const std::string name = trimmed(c.form.require("client_name"));
    const std::string mobile = trimmed(c.form.require("whatsapp_no"));
    if (name.empty())
        return refusal("Client name is required.");
    if (!isDigits(mobile, 10))
        return refusal("Enter a valid 10-digit WhatsApp number.");
    // Leaving out the client's own row lets an edit keep its number unchanged.
    auto other = c.db.query("SELECT 1 FROM clients WHERE branch_code = ? AND mobile = ? AND client_id <> ?", branch,
                            mobile, code);
    if (other.next())
        return refusal("Another client of this shop has this WhatsApp number.");

    // Filled in kDetails order, which the UPDATE below counts on. A blank field becomes an empty
    // text and overwrites the stored one. Dates are kept as sent; isoDate is applied on fetching.
    std::string v[std::size(kDetails)];
    for (size_t i = 0; i < std::size(kDetails); ++i)
        v[i] = trimmed(c.form.value(kDetails[i].field));

    // The three statements change two tables and belong together, so they share one transaction.
    // All refusals come before it opens.
    Db::Transaction tx(c.db);
    c.db.run("UPDATE clients SET c_name = ?, mobile = ? WHERE client_id = ?", name, mobile, code);
    // The UPDATE below changes only a row that exists, so a client without details gets an empty
    // row first. An existing row is left alone.
    c.db.run("INSERT OR IGNORE INTO client_details (client_id) VALUES (?)", code);
    // Takes 21 values: the 18 details, then who and when, then the client id for the WHERE.
    c.db.run("UPDATE client_details SET country_code = ?, mobile2 = ?, email = ?, gender = ?, state = ?, city = ?, "
             "dob = ?, anniversary = ?, country = ?, area = ?, houseno = ?, aptname = ?, buildno = ?, nearby = ?, "
             "street = ?, landmark = ?, pin = ?, gst_no = ?, updated_by = ?, updated_at = ? WHERE client_id = ?",
             v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15],
             v[16], v[17], userId, nowText(), code);
    tx.commit();
    return success({{"message", "Client updated successfully!"}});
}

}  // namespace

void addEditClientRoutes(Router &router) {
    router.post(kFetchPath, fetchClient);
    router.post(kUpdatePath, updateClient);
}

}  // namespace standin
