// A shop's opening hours: the weekly timing, its holidays and its temporary closures. Reads are
// GET with `user_branch_code`; writes are form POSTs that name the shop the same way.
#include <cstdio>

#include "db.h"
#include "form.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

// Each handler resolves the shop through shopOf first, then checks its inputs and returns a
// refusal at the first bad one, so rows are written only once the input has passed. Times go
// through clockTime and days through dayOf or parseIsoDate before they are stored, which gives
// later lookups one fixed text form to match. Timing is a single upserted row per shop, while
// holidays and closures are lists of rows. The queries and deletes also filter on branch_code, so
// an id that belongs to another shop matches nothing. addShopTimingRoutes binds the handlers to
// their paths.
constexpr const char *kFolder = "/applications/varorivova/setting/";
// Longer names, reasons and day lists are refused rather than cut.
constexpr size_t kMaxText = 200;

std::string path(const char *file) { return std::string(kFolder) + file; }

// The shop the request names; nothing for an unknown one.
std::optional<std::string> shopOf(Context &c) {
    std::string branch = trimmed(c.form.require("user_branch_code"));
    // The trimmed code is both what is looked up and what is returned, so the handlers bind
    // exactly the text that was found to exist.
    if (!shopExists(c.db, branch))
        return std::nullopt;
    return branch;
}

// "H:mm", "HH:mm" or "HH:mm:ss" on the 24-hour clock, as "HH:mm:ss"; "" for an empty text.
std::optional<std::string> clockTime(const std::string &text, bool allowEmpty) {
    const std::string t = trimmed(text);
    if (t.empty())
        return allowEmpty ? std::optional<std::string>("") : std::nullopt;
    // Seconds start at 0 because "H:mm" never sets them; used stays 0 until a scan gets as far as
    // its %n.
    int h = -1, m = -1, s = 0, used = 0;
    // %2d takes at most two characters per part, and %n stores how many characters were consumed
    // without counting as a field, hence the 3 here and the 2 below.
    const bool withSeconds = std::sscanf(t.c_str(), "%2d:%2d:%2d%n", &h, &m, &s, &used) == 3;
    // The second scan starts again from the beginning. For "9:05" the first one stops after two
    // fields without reaching %n, and this one then sets used to 4.
    if (!withSeconds && std::sscanf(t.c_str(), "%2d:%2d%n", &h, &m, &used) != 2)
        return std::nullopt;
    // The whole text must have been consumed: "9:05:" scans as two fields but leaves used at 4 of
    // 5. The character test is needed as well, since %d skips blanks and takes a sign, so "9: 5"
    // and "+9:05" would otherwise get through.
    if (size_t(used) != t.size() || t.find_first_not_of("0123456789:") != std::string::npos)
        return std::nullopt;
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return std::nullopt;
    // Eight characters and the closing zero. The range check above keeps each part to two digits,
    // so "9:05" becomes "09:05:00" and always fits.
    char out[9];
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", h, m, s);
    return std::string(out);
}

// The day of "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss" (a closure covers whole days, so the time
// of a bound is not kept).
std::optional<Date> dayOf(const std::string &text) {
    const std::string t = trimmed(text);
    // The length is tested first, so t[10] and substr(11) are in range. A time that follows the
    // day must still be a valid one, although it is dropped afterwards.
    if (t.size() != 10 && !(t.size() == 19 && t[10] == ' ' && isClockTime(std::string_view(t).substr(11))))
        return std::nullopt;
    return parseIsoDate(std::string_view(t).substr(0, 10));
}

Reply getTiming(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    auto q = c.db.query(
        "SELECT open_time, close_time, lunch_start, lunch_end, working_days FROM shop_timing WHERE branch_code = ?",
        *branch);
    // No row means the shop exists but has never saved its hours, which gets a different message
    // from an unknown shop.
    if (!q.next())
        return refusal("Timing not set");
    return success({{"data",
                     {{"open_time", q.text(0)},
                      {"close_time", q.text(1)},
                      {"lunch_start", q.text(2)},
                      {"lunch_end", q.text(3)},
                      {"working_days", q.text(4)}}},
                    {"message", "Timing loaded."}});
}

// Save and update both write the one row of the shop: a second save is no duplicate, and an
// update of a shop without timing creates it.
Reply writeTiming(Context &c, const char *done) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    // With allowEmpty false an empty text yields no value, so both times are mandatory.
    const auto open = clockTime(c.form.require("open_time"), false);
    const auto close = clockTime(c.form.require("close_time"), false);
    if (!open || !close)
        return refusal("Enter the opening and closing time as HH:mm.");
    // An empty lunch text gives an optional that holds "", which passes the check below; only a
    // malformed time gives an empty optional. "No break" is therefore stored as empty text.
    const auto lunchStart = clockTime(c.form.value("lunch_start"), true);
    const auto lunchEnd = clockTime(c.form.value("lunch_end"), true);
    if (!lunchStart || !lunchEnd)
        return refusal("Enter the lunch break as HH:mm, or leave it empty.");
    const std::string days = trimmed(c.form.require("working_days"));
    // A list made only of separators, such as ", ,", names no day and is treated like an empty
    // one.
    if (days.empty() || days.find_first_not_of(", ") == std::string::npos)
        return refusal("Choose at least one working day.");
    // size() counts bytes, so the limit is 200 bytes and not 200 characters; exactly 200 still
    // passes.
    if (days.size() > kMaxText)
        return refusal("Too many working days.");
    // ON CONFLICT relies on branch_code being unique in shop_timing. The excluded row is the one
    // this INSERT tried to add, so all the settings are replaced together, and an empty lunch text
    // clears an earlier break.
    c.db.run(
        "INSERT INTO shop_timing (branch_code, open_time, close_time, lunch_start, lunch_end, working_days, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (branch_code) DO UPDATE SET open_time = excluded.open_time, "
        "close_time = excluded.close_time, lunch_start = excluded.lunch_start, lunch_end = excluded.lunch_end, "
        "working_days = excluded.working_days, updated_at = excluded.updated_at",
        *branch, *open, *close, *lunchStart, *lunchEnd, days, nowText());
    return success({{"message", done}});
}

Reply getHolidays(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    // The id settles the order of rows that share a date, so the list comes out the same way each
    // time. A shop without holidays gets a success with an empty array.
    auto q = c.db.query(
        "SELECT id, holiday_name, holiday_date FROM shop_holidays WHERE branch_code = ? ORDER BY holiday_date, id",
        *branch);
    JsonValue data = JsonValue::array();
    while (q.next())
        data.push({{"id", q.integer(0)}, {"holiday_name", q.text(1)}, {"holiday_date", q.text(2)}});
    return success({{"data", data}});
}

Reply addHoliday(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    const std::string name = trimmed(c.form.require("holiday_name"));
    if (name.empty())
        return refusal("Holiday name is required.");
    if (name.size() > kMaxText)
        return refusal("Holiday name is too long.");
    // Goes straight to parseIsoDate, whereas deleteHoliday goes through dayOf and so also takes a
    // day followed by a time.
    const auto day = parseIsoDate(trimmed(c.form.require("holiday_date")));
    if (!day)
        return refusal("Enter the holiday date as yyyy-MM-dd.");
    // Compares the same isoText form that the insert stores, so equal days are equal texts. A shop
    // can have one holiday per date, whatever its name.
    auto taken = c.db.query("SELECT 1 FROM shop_holidays WHERE branch_code = ? AND holiday_date = ?", *branch,
                            isoText(*day));
    if (taken.next())
        return refusal("A holiday is already set on that date.");
    c.db.run("INSERT INTO shop_holidays (branch_code, holiday_name, holiday_date, created_at) VALUES (?, ?, ?, ?)",
             *branch, name, isoText(*day), nowText());
    // The new id is read before any other insert can run on this connection; the client can send
    // it back as holiday_id.
    return success({{"message", "Holiday added successfully."}, {"id", c.db.lastInsertId()}});
}

// By id, else by date; a request naming neither deletes nothing.
Reply deleteHoliday(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    const std::string id = trimmed(c.form.value("holiday_id"));
    const std::string date = trimmed(c.form.value("holiday_date"));
    int removed = 0;
    // An id takes precedence over a date. If the id is malformed the request is refused, and the
    // date is not tried instead.
    if (!id.empty()) {
        // Digits only and at most 18 of them, so std::stoll cannot throw: the largest such number
        // is below the 64-bit limit of about 9.2 times 10 to the 18th.
        if (id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos)
            return refusal("Holiday not found.");
        removed = c.db.run("DELETE FROM shop_holidays WHERE branch_code = ? AND id = ?", *branch, std::stoll(id));
    } else if (!date.empty()) {
        const auto day = dayOf(date);
        if (!day)
            return refusal("Holiday not found.");
        removed = c.db.run("DELETE FROM shop_holidays WHERE branch_code = ? AND holiday_date = ?", *branch,
                           isoText(*day));
    } else {
        return refusal("Say which holiday to delete.");
    }
    // Zero rows covers both an id that does not exist and one that belongs to another shop; the
    // caller cannot tell them apart.
    if (removed == 0)
        return refusal("Holiday not found.");
    return success({{"message", "Holiday deleted successfully."}});
}

// A closure's bounds are whole days: it starts at the first day's midnight and ends as the
// last day ends, so the shop stays shut all of its last day.
Reply getClosures(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    auto q = c.db.query(
        "SELECT id, reason, first_day, last_day FROM shop_closures WHERE branch_code = ? ORDER BY first_day, id",
        *branch);
    JsonValue data = JsonValue::array();
    // The table keeps only days, so the times are appended here. A closure of one day has the same
    // day in both columns and reads as 00:00:00 to 23:59:59 of that day.
    while (q.next())
        data.push({{"id", q.integer(0)},
                   {"reason", q.text(1)},
                   {"close_start", q.text(2) + " 00:00:00"},
                   {"close_end", q.text(3) + " 23:59:59"}});
    return success({{"data", data}});
}

Reply addClosure(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    const std::string reason = trimmed(c.form.require("reason"));
    if (reason.empty())
        return refusal("Reason is required.");
    if (reason.size() > kMaxText)
        return refusal("Reason is too long.");
    const auto first = dayOf(c.form.require("close_start"));
    const auto last = dayOf(c.form.require("close_end"));
    if (!first || !last)
        return refusal("Enter the start and end as yyyy-MM-dd HH:mm:ss.");
    // The bounds are compared as days, so a closure of a single day is valid even when the time
    // sent for its end is earlier than the time sent for its start.
    if (*last < *first)
        return refusal("End date cannot be before start date.");
    c.db.run("INSERT INTO shop_closures (branch_code, reason, first_day, last_day, created_at) VALUES (?, ?, ?, ?, ?)",
             *branch, reason, isoText(*first), isoText(*last), nowText());
    return success({{"message", "Temporary close saved successfully."}, {"id", c.db.lastInsertId()}});
}

// By id, else by both bounds (their days); a request naming neither deletes nothing.
Reply deleteClosure(Context &c) {
    const auto branch = shopOf(c);
    if (!branch)
        return refusal("Unknown shop.");
    const std::string id = trimmed(c.form.value("temp_close_id"));
    const std::string start = trimmed(c.form.value("close_start"));
    const std::string end = trimmed(c.form.value("close_end"));
    int removed = 0;
    if (!id.empty()) {
        if (id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos)
            return refusal("Temporary closure not found.");
        removed = c.db.run("DELETE FROM shop_closures WHERE branch_code = ? AND id = ?", *branch, std::stoll(id));
    } else if (!start.empty() && !end.empty()) {
        // dayOf drops the times, so the close_start and close_end texts that getClosures returned
        // can be sent back unchanged.
        const auto first = dayOf(start);
        const auto last = dayOf(end);
        if (!first || !last)
            return refusal("Temporary closure not found.");
        // Both days must match exactly; a closure that merely overlaps the range stays. Closures
        // of the shop with identical bounds are all removed.
        removed = c.db.run("DELETE FROM shop_closures WHERE branch_code = ? AND first_day = ? AND last_day = ?",
                           *branch, isoText(*first), isoText(*last));
    } else {
        return refusal("Say which temporary closure to delete.");
    }
    if (removed == 0)
        return refusal("Temporary closure not found.");
    return success({{"message", "Temporary closure deleted successfully."}});
}

}  // namespace

void addShopTimingRoutes(Router &router) {
    router.get(path("get_shop_timing.php"), getTiming);
    // Save and update share writeTiming and differ only in the message. The lambdas supply it,
    // since a handler receives nothing but the Context.
    router.post(path("save_shop_timing.php"),
                [](Context &c) { return writeTiming(c, "Shop timing saved successfully."); });
    router.post(path("update_shop_timing.php"),
                [](Context &c) { return writeTiming(c, "Shop timing updated successfully."); });
    router.get(path("get_holidays.php"), getHolidays);
    router.post(path("add_holiday.php"), addHoliday);
    router.post(path("delete_holiday.php"), deleteHoliday);
    router.get(path("get_temp_closures.php"), getClosures);
    router.post(path("add_temp_close.php"), addClosure);
    router.post(path("delete_temp_closure.php"), deleteClosure);
}

}  // namespace standin
