// The settings area's records: delivery days, GST details and cloth rates. Bill entry, bill
// totals and the bill items screens read the same rows (billing.cpp, bills.cpp).
#include <algorithm>
#include <cctype>

#include "db.h"
#include "form.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

constexpr const char *kGetDaysPath = "/applications/revudavedaraz/settings/get_deliv_days.php";
constexpr const char *kUpdateDaysPath = "/applications/revudavedaraz/settings/update_deliv_days.php";
constexpr const char *kGetGstPath = "/applications/revudavedaraz/settings/get_gst_detail.php";
constexpr const char *kUpdateGstPath = "/applications/revudavedaraz/settings/update_gst_detail.php";
// The two cloth rate paths lie under another application folder than the four above, and their
// folder is "setting", without the final s. Paths are matched as exact text, so these differences
// must be kept.
constexpr const char *kAllRatesPath = "/applications/varorivova/setting/fetch_all_clothe_rates.php";
constexpr const char *kUpdateRatePath = "/applications/varorivova/setting/update_cloth_rate.php";

// Used both as the form's field names and as the reply's keys. The order must match the columns in
// the SELECT and the INSERT below, because the counts are passed by index.
constexpr const char *kDayKeys[4] = {"washing", "dryclean", "press", "other"};
// Days are whole numbers up to this many; a longer wait is no delivery date.
constexpr std::int64_t kMaxDays = 999;
// A GST rate above 100 % is refused.
constexpr std::int64_t kMaxRateBp = 10'000;

// The delivery-days endpoints answer {"success":false,"message":...} when refused.
Reply daysRefusal(std::string_view message) { return jsonReply({{"success", false}, {"message", message}}); }

// Accepts one to three digits, so "0", "7" and "007" pass while "", "-1", "2.5" and "1000" give
// nothing. Checking length and digits first means std::stoll cannot throw. If kMaxDays ever goes
// above 999, the length limit has to grow with it.
std::optional<std::int64_t> dayCount(const std::string &text) {
    const std::string t = trimmed(text);
    if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const std::int64_t v = std::stoll(t);
    return v <= kMaxDays ? std::optional(v) : std::nullopt;
}

Reply getDeliveryDays(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return daysRefusal("Unknown shop.");
    // A shop that has not saved its delivery days yet has no row and gets four zeros, not a
    // refusal.
    std::int64_t days[4] = {0, 0, 0, 0};
    auto q = c.db.query("SELECT washing, dryclean, press, other FROM delivery_days WHERE branch_code = ?", branch);
    if (q.next())
        for (int i = 0; i < 4; ++i)
            days[i] = q.integer(i);
    JsonValue data = JsonValue::object();
    for (int i = 0; i < 4; ++i)
        data.set(kDayKeys[i], days[i]);
    return jsonReply({{"success", true}, {"data", data}, {"message", "Delivery days loaded."}});
}

// Upserts the four counts; no user id travels with them, so the branch is all that is checked.
Reply updateDeliveryDays(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return daysRefusal("Unknown shop.");
    std::int64_t days[4];
    // All four counts are checked before anything is written, so one bad value leaves the stored
    // row unchanged.
    for (int i = 0; i < 4; ++i) {
        const auto v = dayCount(c.form.require(kDayKeys[i]));
        if (!v)
            return daysRefusal("Delivery days must be whole numbers from 0 to 999.");
        days[i] = *v;
    }
    // The first save inserts the shop's row and later ones overwrite all four counts; `excluded`
    // is the row that was about to be inserted. ON CONFLICT needs a unique key on branch_code.
    c.db.run(
        "INSERT INTO delivery_days (branch_code, washing, dryclean, press, other) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (branch_code) DO UPDATE SET washing = excluded.washing, dryclean = excluded.dryclean, "
        "press = excluded.press, other = excluded.other",
        branch, days[0], days[1], days[2], days[3]);
    return jsonReply({{"success", true}, {"message", "Delivery days updated successfully."}});
}

Reply getGst(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    // This one query also serves as the check that the shop exists. The rates are stored in basis
    // points and turned into percentage text for the reply, so 900 is 9 percent.
    auto q = c.db.query(
        "SELECT shop_name, gst_no, sgst_rate_bp, cgst_rate_bp, gst_status FROM shops WHERE branch_code = ?", branch);
    if (!q.next())
        return refusal("Unknown shop.");
    return success({{"user_data",
                     {{"user_shopNm", q.text(0)},
                      {"user_gst_no", q.text(1)},
                      {"user_s_gst_rate", formatBasisPoints(q.integer(2))},
                      {"user_c_gst_rate", formatBasisPoints(q.integer(3))},
                      {"user_gst_status", q.text(4)}}},
                    {"message", "GST details loaded."}});
}

std::string lowerCase(std::string s) {
    // The cast back to char is there because std::tolower returns an int, and the unsigned char
    // parameter keeps bytes outside ASCII within the range it accepts.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return s;
}

// A rate text in basis points: empty is 0 while GST does not apply.
std::optional<std::int64_t> gstRate(const std::string &text, bool applicable) {
    // Gives nothing when the rate must be refused. A rate that is filled in is checked even while
    // GST does not apply, so unreadable text is refused in both cases. With 10,000 basis points as
    // the limit, 100 percent passes and anything above it does not.
    const std::string t = trimmed(text);
    if (t.empty())
        return applicable ? std::nullopt : std::optional<std::int64_t>(0);
    const auto bp = parsePercentBp(t);
    if (!bp || *bp > kMaxRateBp)
        return std::nullopt;
    return bp;
}

// The shop name is the business profile's too; the rates apply to bills created afterwards.
Reply updateGst(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string shopName = trimmed(c.form.require("shopName"));
    const std::string gstNo = trimmed(c.form.require("userGstNo"));
    const std::string statusText = lowerCase(trimmed(c.form.require("userGstStatus")));
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");
    if (shopName.empty())
        return refusal("Company name is required.");
    // The comparison is made in lower case, so "APPLICABLE" is accepted too. What gets stored is
    // one of two fixed spellings chosen from `applicable`, not the text that was sent.
    if (statusText != "applicable" && statusText != "not applicable")
        return refusal("GST status must be Applicable or Not Applicable.");
    const bool applicable = statusText == "applicable";
    // Without GST the number may be empty, and whatever was sent is stored as it is.
    if (applicable && gstNo.empty())
        return refusal("GST number is required when GST is applicable.");
    // Both rates are read before either is tested, and they share one message. Nothing is stored
    // unless both are valid.
    const auto sgst = gstRate(c.form.require("userSGstRate"), applicable);
    const auto cgst = gstRate(c.form.require("userCGstRate"), applicable);
    if (!sgst || !cgst)
        return refusal("Enter GST rates as percentages from 0 to 100 with at most two decimals.");
    c.db.run(
        "UPDATE shops SET shop_name = ?, gst_no = ?, sgst_rate_bp = ?, cgst_rate_bp = ?, gst_status = ? "
        "WHERE branch_code = ?",
        shopName, gstNo, *sgst, *cgst, applicable ? "Applicable" : "Not Applicable", branch);
    return success({{"message", "GST details updated."}});
}

// Every cloth of the shop that has rates, in the shop's order; sno counts from 1.
Reply allClothRates(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    if (!shopExists(c.db, branch))
        return refusal("Unknown shop.");
    // The inner join leaves out a cloth until updateClothRate has given it a rates row. Cloths
    // with the same sort_order are listed by name. A shop with no rates gets an empty list and a
    // success.
    auto q = c.db.query(
        "SELECT c.cloth_name, r.wash_rate_paise, r.dc_rate_paise, r.press_rate_paise, r.other_rate_paise "
        "FROM cloths c JOIN cloth_rates r ON r.cloth_id = c.cloth_id WHERE c.branch_code = ? "
        "ORDER BY c.sort_order, c.cloth_name",
        branch);
    JsonValue bills = JsonValue::array();
    std::int64_t sno = 0;
    while (q.next())
        bills.push({{"sno", ++sno},
                    {"c_name", q.text(0)},
                    {"wash_rate", formatPaise(q.integer(1))},
                    {"dc_rate", formatPaise(q.integer(2))},
                    {"press_rate", formatPaise(q.integer(3))},
                    {"other_rate", formatPaise(q.integer(4))}});
    return success({{"bills", bills}});
}

// Converts a rate to whole paise. Unreadable text and an amount above kMaxPaise both give nothing,
// so the caller answers them with the same message.
std::optional<std::int64_t> ratePaise(const std::string &text) {
    const auto micros = parseMicros(trimmed(text));
    if (!micros)
        return std::nullopt;
    const std::int64_t paise = microsToPaise(*micros);
    return paise <= kMaxPaise ? std::optional(paise) : std::nullopt;
}

// Upserts one cloth's four rates. Only an active owner of the branch may write them.
Reply updateClothRate(Context &c) {
    const std::string userId = trimmed(c.form.require("userid"));
    const std::string branch = trimmed(c.form.require("branch_code"));
    const std::string cloth = trimmed(c.form.require("clthname"));
    // This check comes before the role query because that query looks at the user id alone.
    // Without it, an owner of another shop would pass as an owner here.
    if (!userInBranch(c.db, userId, branch))
        return refusal("User does not belong to this shop.");
    auto role = c.db.query("SELECT user_type FROM users WHERE user_id = ?", userId);
    if (!role.next() || role.text(0) != "Owner")
        return refusal("Only the shop owner can change cloth rates.");
    // The lookup is limited to the branch, so a shop can only reach its own cloths. The name must
    // match an existing cloth: this endpoint sets rates but does not create cloths.
    auto found = c.db.query("SELECT cloth_id FROM cloths WHERE branch_code = ? AND cloth_name = ?", branch, cloth);
    if (!found.next())
        return refusal("Unknown cloth.");
    const std::int64_t clothId = found.integer(0);
    // The order of these fields must match the rate columns in the INSERT, since the amounts are
    // bound by index.
    const char *keys[4] = {"washrat", "dcrat", "pressrat", "otherrat"};
    std::int64_t paise[4];
    for (int i = 0; i < 4; ++i) {
        const auto p = ratePaise(c.form.require(keys[i]));
        if (!p)
            return refusal("Enter every rate as a number of 0 or more.");
        paise[i] = *p;
    }
    // All four rates are replaced together, and only after each of them has been read
    // successfully. The conflict on cloth_id, which needs a unique key, turns a second save into
    // an update.
    c.db.run(
        "INSERT INTO cloth_rates (cloth_id, wash_rate_paise, dc_rate_paise, press_rate_paise, other_rate_paise) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (cloth_id) DO UPDATE SET wash_rate_paise = excluded.wash_rate_paise, "
        "dc_rate_paise = excluded.dc_rate_paise, press_rate_paise = excluded.press_rate_paise, "
        "other_rate_paise = excluded.other_rate_paise",
        clothId, paise[0], paise[1], paise[2], paise[3]);
    return success({{"message", "Cloth rate saved."}});
}

}  // namespace

// The endpoints that only read are registered for POST as well, because they take branch_code from
// the form.
void addSettingsRoutes(Router &router) {
    router.post(kGetDaysPath, getDeliveryDays);
    router.post(kUpdateDaysPath, updateDeliveryDays);
    router.post(kGetGstPath, getGst);
    router.post(kUpdateGstPath, updateGst);
    router.post(kAllRatesPath, allClothRates);
    router.post(kUpdateRatePath, updateClothRate);
}

}  // namespace standin
