// Bill entry and bill lines: delivery days, client look-up, cloth list, work types, cloth rates,
// bill creation, bill header look-up and adding a line, for the four bill kinds.
#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kDeliveryDaysPath = "/applications/revudavedaraz/billing/get_deliv_days.php";
constexpr const char *kClientLookupPath = "/applications/revudavedaraz/billing/get_client_detail.php";
constexpr const char *kClothListPath = "/applications/revudavedaraz/billing/get_cloths_list.php";
constexpr const char *kClothRatePath = "/applications/varorivova/setting/get_cloth_rate.php";
constexpr const char *kWorkTypesFolder = "/applications/varorivova/setting/";
// The program refuses the same line with the same text before it sends it.
constexpr const char *kAmountTooLarge = "Amount must not exceed 100000000000.00.";
constexpr const char *kBillTotalTooLarge = "Bill total must not exceed 100000000000.00.";

// {"status":"error","success":false,"message":...}: read by callers that test either marker.
Reply billingRefusal(std::string_view message) {
    return jsonReply({{"status", "error"}, {"success", false}, {"message", message}});
}

Reply deliveryDays(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return billingRefusal("Unknown shop.");
    std::int64_t days[4] = {0, 0, 0, 0};
    auto q = c.db.query("SELECT washing, dryclean, press, other FROM delivery_days WHERE branch_code = ?", branch);
    if (q.next()) {
        for (int i = 0; i < 4; ++i)
            days[i] = q.integer(i);
    }
    return jsonReply({{"success", true},
                      {"status", "success"},
                      {"data", {{"washing", days[0]}, {"dryclean", days[1]}, {"press", days[2]}, {"other", days[3]}}}});
}

// By the ten-digit mobile number, among the clients of the shop `branch_code` names (another shop
// may have a client of the same number); the name, number and shop are answered.
Reply clientLookup(Context &c) {
    const std::string mobile = trimmed(c.form.require("mobile_no"));
    if (!isDigits(mobile, 10))
        return refusal("Enter a valid 10-digit mobile number.");
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");
    auto q = c.db.query(
        "SELECT client_id, c_name, mobile, branch_code FROM clients WHERE mobile = ? AND branch_code = ? "
        "ORDER BY client_id",
        mobile, branch);
    JsonValue data = JsonValue::array();
    while (q.next())
        data.push(
            {{"c_code", q.integer(0)}, {"c_name", q.text(1)}, {"c_mobileno1", q.text(2)}, {"branch_code", q.text(3)}});
    return success({{"data", data}});
}

// The cloths of the user's shop, in the shop's order.
Reply clothList(Context &c) {
    const std::string userId = trimmed(c.form.require("userId"));
    const auto branch = branchOfUser(c.db, userId);
    if (!branch || !userInBranch(c.db, userId, *branch))
        return refusal("Unknown user.");
    auto q = c.db.query(
        "SELECT cloth_id, cloth_name FROM cloths WHERE branch_code = ? ORDER BY sort_order, cloth_name", *branch);
    JsonValue data = JsonValue::array();
    while (q.next())
        data.push({{"cloth_id", q.integer(0)}, {"cloth_name", q.text(1)}});
    return success({{"data", data}});
}

// The kind's work types, shared by every shop; the request has no fields.
Reply workTypes(Context &c, const BillKindSpec &kind) {
    const std::string p = kind.typePrefix;
    auto q = c.db.query(
        "SELECT work_type_id, type_name, color, icon_url FROM work_types WHERE kind = ? ORDER BY sort_order, "
        "work_type_id",
        p);
    JsonValue data = JsonValue::array();
    while (q.next()) {
        JsonValue row = JsonValue::object();
        row.set(p + "_id", q.integer(0));
        row.set(p + "_type", q.text(1));
        row.set(p + "_color", q.text(2));
        row.set(p + "_icon_url", q.text(3));
        data.push(std::move(row));
    }
    return success({{"data", data}});
}

// One row per cloth: the four rates as two-decimal texts; the Other kind's rate under both of
// its names, job_rate and other_rate.
Reply clothRate(Context &c) {
    const std::string cloth = trimmed(c.form.require("cloth_name"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");
    auto q = c.db.query(
        "SELECT c.cloth_name, r.wash_rate_paise, r.dc_rate_paise, r.press_rate_paise, r.other_rate_paise "
        "FROM cloths c JOIN cloth_rates r ON r.cloth_id = c.cloth_id WHERE c.branch_code = ? AND c.cloth_name = ?",
        branch, cloth);
    JsonValue bills = JsonValue::array();
    if (!q.next())
        return success({{"bills", bills}, {"message", "No rate found for this cloth."}});
    bills.push({{"cloth_name", q.text(0)},
                {"wash_rate", formatPaise(q.integer(1))},
                {"dc_rate", formatPaise(q.integer(2))},
                {"press_rate", formatPaise(q.integer(3))},
                {"other_rate", formatPaise(q.integer(4))},
                {"job_rate", formatPaise(q.integer(4))}});
    return success({{"bills", bills}});
}

// Creates the bill with the next serial of its branch and fiscal year (April to March, from the
// bill date sent), all in one transaction, so bills created at the same time never share a serial.
Reply createBill(Context &c, const BillKindSpec &kind) {
    const std::string billType = trimmed(c.form.require("bill_type"));
    const std::string clientName = trimmed(c.form.require("client_name"));
    const std::string whatsapp = trimmed(c.form.require("whatsapp_no"));
    const std::string userId = trimmed(c.form.require("user_id"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string billTime = trimmed(c.form.require("bill_time"));
    const auto billDate = parseDayMonthYear(c.form.require("bill_date"));
    const auto delivDate = parseDayMonthYear(c.form.require("deliv_date"));
    const std::string bookingNo = trimmed(c.form.value("booking_no"));
    const bool fromBooking = trimmed(c.form.value("from_booking")) == "1";
    const std::string clientMobile = trimmed(c.form.value("client_mobile"));

    if (billType != kind.billType)
        return refusal("Bill type does not match this bill.");
    if (!userInBranch(c.db, userId, branch))
        return refusal("User not found for this shop.");
    if (clientName.empty())
        return refusal("Client name is required.");
    if (!isDigits(whatsapp, 10))
        return refusal("Enter a valid 10-digit WhatsApp number.");
    if (!clientMobile.empty() && !isDigits(clientMobile, 10))
        return refusal("Enter a valid 10-digit client mobile number.");
    if (!billDate || !isClockTime(billTime))
        return refusal("Invalid bill date or time.");
    if (!delivDate)
        return refusal("Invalid delivery date.");
    if (fromBooking && bookingNo.empty())
        return refusal("Booking number is required for a bill from a booking.");

    const std::string fiscalYear = fiscalYearLabel(*billDate);
    const std::string now = nowText();
    Db::Transaction tx(c.db);

    std::optional<std::int64_t> bookingId;
    if (!bookingNo.empty()) {
        auto q = c.db.query("SELECT booking_id, bill_id FROM bookings WHERE booking_no = ? AND branch_code = ?",
                            bookingNo, branch);
        if (!q.next())
            return refusal("Booking not found.");
        if (!q.isNull(1))
            return refusal("This booking already has a bill.");
        bookingId = q.integer(0);
    }

    // A WhatsApp number the shop does not know yet becomes a new client under the name given.
    std::int64_t clientId = 0;
    {
        auto q = c.db.query("SELECT client_id FROM clients WHERE branch_code = ? AND mobile = ?", branch, whatsapp);
        if (q.next())
            clientId = q.integer(0);
    }
    if (clientId == 0) {
        c.db.run("INSERT INTO clients (branch_code, c_name, mobile, created_at) VALUES (?, ?, ?, ?)", branch,
                 clientName, whatsapp, now);
        clientId = c.db.lastInsertId();
    }

    std::int64_t serial = 0;
    {
        auto q = c.db.query(
            "INSERT INTO bill_serials (branch_code, fiscal_year, last_serial) VALUES (?, ?, 1) "
            "ON CONFLICT (branch_code, fiscal_year) DO UPDATE SET last_serial = last_serial + 1 "
            "RETURNING last_serial",
            branch, fiscalYear);
        q.next();
        serial = q.integer(0);
        while (q.next()) {
        }
    }
    std::string serialText = std::to_string(serial);
    if (serialText.size() < 4)
        serialText.insert(0, 4 - serialText.size(), '0');
    const std::string billNo = branch + "/" + fiscalYear + "/" + serialText;

    c.db.run(
        "INSERT INTO bills (bill_no, branch_code, fiscal_year, serial, bill_type, client_id, client_name, "
        "whatsapp_no, client_mobile, user_id, bill_date, bill_time, deliv_date, booking_no, from_booking, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        billNo, branch, fiscalYear, serial, kind.billType, clientId, clientName, whatsapp, clientMobile, userId,
        isoText(*billDate), billTime, isoText(*delivDate), bookingNo, fromBooking ? 1 : 0, now);
    const std::int64_t billId = c.db.lastInsertId();
    recomputeBillTotals(c.db, billId);  // an empty bill still carries the shop's GST rate
    if (bookingId)
        c.db.run("UPDATE bookings SET bill_id = ?, bill_no = ?, billing_required = 'Yes' WHERE booking_id = ?", billId,
                 billNo, *bookingId);
    tx.commit();

    return success({{"message", "Bill created successfully."}, {"bill_id", billId}, {"bill_no", billNo}});
}

Reply billHeader(Context &c, const BillKindSpec &kind) {
    const std::string billNo = trimmed(c.form.require("billNo"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (billNo.empty())
        return billingRefusal("Bill number is required.");
    std::string problem;
    const auto bill = resolveBill(c.db, "", billNo, branch, &kind, problem);
    if (!bill)
        return billingRefusal(problem);
    return jsonReply({{"success", true},
                      {"status", "success"},
                      {"data",
                       {{"bill_id", bill->billId},
                        {"bill_no", bill->billNo},
                        {"bill_type", bill->billType},
                        {"client_name", bill->clientName},
                        {"whatsapp_no", bill->whatsappNo},
                        {"bill_date", bill->billDate},
                        {"bill_time", bill->billTime},
                        {"deliv_date", bill->delivDate},
                        {"booking_no", bill->bookingNo},
                        {"work_status", bill->workStatus}}}});
}

// Stores one line and adds it to the bill's totals. The amount is the server's own
// quantity x rate (exact decimals, rounded half away from zero to paise); `clthtotamt` is not
// trusted.
Reply addLine(Context &c, const BillKindSpec &kind) {
    const std::string billId = trimmed(c.form.require("bill_id"));
    const std::string billNo = trimmed(c.form.require("billno"));
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string cloth = trimmed(c.form.require("clthname"));
    const std::string workType = trimmed(c.form.require("worktype"));
    const auto qty = parseMicros(c.form.require("clthqty"));
    const auto rate = parseMicros(c.form.require("clthrat"));

    if (billId.empty())
        return billingRefusal("Bill id is required.");
    if (!userInBranch(c.db, userId, branch))
        return billingRefusal("User not found for this shop.");
    std::string problem;
    const auto bill = resolveBill(c.db, billId, billNo, branch, &kind, problem);
    if (!bill)
        return billingRefusal(problem);
    if (cloth.empty() || cloth == "Select Cloth")
        return billingRefusal("Please select a cloth.");
    if (workType.empty())
        return billingRefusal("Please select a work type.");
    // A quantity is a whole number of pieces.
    if (!qty || *qty <= 0 || *qty % 1'000'000 != 0)
        return billingRefusal("Enter valid quantity (> 0)");
    if (!rate)
        return billingRefusal("Enter valid rate (>= 0)");
    // Past the bound a line is refused, not wrapped; the same bound holds for the bill's total,
    // so the totals of a bill and of any sum of bills stay far inside 64 bits.
    const auto amount = lineAmountPaise(*qty, *rate);
    if (!amount)
        return billingRefusal(kAmountTooLarge);
    if (bill->billAmtPaise > kMaxPaise - *amount)
        return billingRefusal(kBillTotalTooLarge);

    Db::Transaction tx(c.db);
    c.db.run(
        "INSERT INTO bill_items (bill_id, cloth_name, work_type, qty, rate_text, rate_paise, amount_paise, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        bill->billId, cloth, workType, static_cast<double>(*qty) / 1'000'000.0, formatMicros(*rate, 2),
        microsToPaise(*rate), *amount, nowText());
    const std::int64_t itemNo = c.db.lastInsertId();
    addLineToBillTotals(c.db, bill->billId, *qty, *amount);
    tx.commit();
    return jsonReply({{"status", "success"},
                      {"success", true},
                      {"message", "Cloth added successfully."},
                      {"bill_item_no", itemNo}});
}

}  // namespace

void addBillingRoutes(Router &router) {
    router.post(kDeliveryDaysPath, deliveryDays);
    router.post(kClientLookupPath, clientLookup);
    router.post(kClothListPath, clothList);
    router.post(kClothRatePath, clothRate);
    for (const BillKindSpec &kind : billKinds()) {
        const std::string typesPath = std::string(kWorkTypesFolder) + "get_" + kind.typePrefix + "_types.php";
        router.post(typesPath, [&kind](Context &c) { return workTypes(c, kind); });
        router.get(typesPath, [&kind](Context &c) { return workTypes(c, kind); });
        router.post(billingPath(kind, "create_bill.php"), [&kind](Context &c) { return createBill(c, kind); });
        router.post(billingPath(kind, std::string("get_") + kind.word + "_bill_header.php"),
                    [&kind](Context &c) { return billHeader(c, kind); });
        router.post(billingPath(kind, std::string("update_") + kind.word + "_bill.php"),
                    [&kind](Context &c) { return addLine(c, kind); });
    }
}

}  // namespace standin
