// Endpoints for the shop's client list.
#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

namespace {

constexpr const char *kViewClientsPath = "/applications/revudavedaraz/manage_clients/view_clients.php";

// Every client of the branch with the rest of its record, oldest first. The list keys are the
// table's: the GST number is c_gst_no here (c_gstNo in the single-client answer).
Reply viewClients(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (branch.empty())
        return refusal("Branch code is required.");
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");

    JsonValue list = JsonValue::array();
    auto q = c.db.query(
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
    while (q.next()) {
        JsonValue client = JsonValue::object();
        client.set("c_code", q.integer(0));
        for (int k = 0; k < 20; ++k)
            client.set(kKeys[k], q.isNull(k + 1) ? std::string() : q.text(k + 1));
        list.push(std::move(client));
    }
    return success({{"data", std::move(list)}});
}

}  // namespace

void addClientTableRoutes(Router &router) { router.post(kViewClientsPath, viewClients); }

}  // namespace standin
