// Booking search: text across number, name and mobile; a status list; a date range on the
// creation or pickup day; billed or not; service type; a whitelisted sort; pages with `has_more`
// and the status counts of the filtered set; and the same filters as a CSV file.
#include <algorithm>
#include <optional>
#include <cctype>

#include "db.h"
#include "form.h"
#include "routes/bills.h"
#include "routes/routes.h"
#include "values.h"

namespace standin {

namespace {

Reply bookingRefusal(std::string_view message) { return jsonReply({{"status", "error"}, {"message", message}}); }

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// A stored status as the filter names it: "26" is Delivered; case is ignored.
std::string statusKey(const std::string &stored) {
    const std::string s = lower(trimmed(stored));
    if (s == "26")
        return "delivered";
    if (s == "inprocess" || s == "pending process")
        return "in process";
    return s;
}

// One booking as an answer writes it.
struct Booking {
    std::string no, status, createdAt, pickupDate, pickupTime, name, mobile, city, service, photo;
    std::int64_t qty = 0;
    bool billed = false;
};

// The booking's texts, its city and its pieces: its items' sum, else its own quantity, else 0.
// Read only for the rows an answer writes, never for every booking that matched.
Booking bookingById(Db &db, std::int64_t id) {
    auto q = db.query(
        "SELECT b.booking_no, b.status, b.created_at, b.pickup_date, b.pickup_time, b.client_name, b.client_mobile, "
        "COALESCE(d.city, ''), b.service_type, b.bill_id IS NOT NULL OR b.billing_required = 'Yes', "
        "(SELECT SUM(i.quantity) FROM booking_items i WHERE i.booking_id = b.booking_id), b.quantity "
        "FROM bookings b LEFT JOIN client_details d ON d.client_id = b.client_id WHERE b.booking_id = ?",
        id);
    Booking b;
    if (!q.next())
        return b;
    b = Booking{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7), q.text(8), ""};
    b.billed = q.integer(9) != 0;
    b.qty = !q.isNull(10) ? q.integer(10) : !q.isNull(11) ? q.integer(11) : 0;
    return b;
}

struct Filters {
    std::string q, dateColumn, start, end, sortBy, sortDir, billing, service;
    std::vector<std::string> statuses;  // lower case; empty: all
};

// The request's filters; nothing, with the refusal, when one is not allowed.
std::optional<Filters> readFilters(Context &c, std::string &problem) {
    Filters f;
    f.q = trimmed(c.form.value("q"));
    const std::string field = trimmed(c.form.value("date_field", "created_at"));
    if (field != "created_at" && field != "pickup_date") {
        problem = "Invalid date field.";
        return std::nullopt;
    }
    f.dateColumn = field;
    for (auto [name, out] : {std::pair{"start_date", &f.start}, std::pair{"end_date", &f.end}}) {
        const std::string text = trimmed(c.form.value(name));
        if (text.empty())
            continue;
        const auto d = parseIsoDate(text);
        if (!d) {
            problem = "Invalid date.";
            return std::nullopt;
        }
        *out = isoText(*d);
    }
    f.sortBy = trimmed(c.form.value("sort_by", "created_at"));
    if (f.sortBy != "created_at" && f.sortBy != "pickup_date" && f.sortBy != "status") {
        problem = "Invalid sort.";
        return std::nullopt;
    }
    f.sortDir = lower(trimmed(c.form.value("sort_dir", "desc")));
    if (f.sortDir != "asc" && f.sortDir != "desc") {
        problem = "Invalid sort direction.";
        return std::nullopt;
    }
    f.billing = trimmed(c.form.value("billing_required"));
    if (!f.billing.empty() && f.billing != "Yes" && f.billing != "No") {
        problem = "Invalid billing filter.";
        return std::nullopt;
    }
    const std::string service = trimmed(c.form.value("service_type"));
    if (!service.empty()) {
        const BillKindSpec *kind = kindFromWord(service);
        if (!kind) {
            problem = "Invalid service type.";
            return std::nullopt;
        }
        f.service = kind->billType;
    }
    const std::string statuses = c.form.value("status");
    size_t start = 0;
    while (start <= statuses.size()) {
        const size_t end = statuses.find(',', start);
        const std::string part = lower(trimmed(statuses.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (!part.empty())
            f.statuses.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return f;
}

// The statuses met among the bookings that pass every filter but the status, in the order of
// their first booking in the answer's order, with their counts.
struct Tally {
    std::string status;
    std::int64_t count = 0;
    bool chosen = false;  // the status filter takes it
};

// The bookings of the branch that pass every filter, in the asked order: the ids of the chosen
// ones from position `from` (at most `limit` of them), their count and the status tally.
struct Matches {
    std::vector<std::int64_t> ids;
    std::int64_t chosen = 0;
    std::vector<Tally> tally;
};

// One pass over the small keys only (id, status, service), in the order SQLite reads them from
// the index of the asked sort: ties go by creation time, then by booking id, as they always did
// (the bookings were read in the branch index's order and sorted stably). A booking's texts are
// read afterwards, for the rows written only.
Matches matching(Context &c, const std::string &branch, const Filters &f, std::int64_t from, std::int64_t limit) {
    const std::string dateExpr = f.dateColumn == "pickup_date" ? "b.pickup_date" : "substr(b.created_at, 1, 10)";
    const std::string key = f.sortBy == "pickup_date" ? "b.pickup_date" : f.sortBy == "status" ? "b.status" : "b.created_at";
    const std::string dir = f.sortDir == "asc" ? " ASC" : " DESC";
    const std::string sql =
        "SELECT b.booking_id, b.status, b.service_type FROM bookings b "
        "WHERE b.branch_code = ?1 AND (?2 = '' OR contains_text(b.booking_no, ?2) OR contains_text(b.client_name, ?2) "
        "OR contains_text(b.client_mobile, ?2)) AND (?3 = '' OR " +
        dateExpr + " >= ?3) AND (?4 = '' OR " + dateExpr +
        " <= ?4) AND (?5 = '' OR (b.bill_id IS NOT NULL OR b.billing_required = 'Yes') = (?5 = 'Yes')) ORDER BY " +
        (key == "b.created_at" ? "b.created_at" + dir : key + dir + ", b.created_at") + ", b.booking_id";
    auto q = c.db.query(sql.c_str(), branch, f.q, f.start, f.end, f.billing);
    Matches m;
    // The service filter's answer per stored service text (a shop has a handful of them).
    std::vector<std::pair<std::string, bool>> services;
    while (q.next()) {
        if (!f.service.empty()) {
            const std::string_view service = q.view(2);
            auto known = std::find_if(services.begin(), services.end(), [&](const auto &s) { return s.first == service; });
            if (known == services.end()) {
                const BillKindSpec *kind = kindFromWord(service);
                services.emplace_back(std::string(service), kind && kind->billType == f.service);
                known = std::prev(services.end());
            }
            if (!known->second)
                continue;
        }
        const std::string_view status = q.view(1);
        auto t = std::find_if(m.tally.begin(), m.tally.end(), [&](const Tally &t) { return t.status == status; });
        if (t == m.tally.end()) {
            Tally fresh{std::string(status), 0, false};
            fresh.chosen = f.statuses.empty() ||
                           std::find(f.statuses.begin(), f.statuses.end(), statusKey(fresh.status)) != f.statuses.end();
            m.tally.push_back(std::move(fresh));
            t = std::prev(m.tally.end());
        }
        ++t->count;
        if (!t->chosen)
            continue;
        if (m.chosen >= from && m.chosen - from < limit)
            m.ids.push_back(q.integer(0));
        ++m.chosen;
    }
    return m;
}

Reply searchBookings(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    std::string problem;
    const auto f = readFilters(c, problem);
    if (!f)
        return bookingRefusal(problem);
    const std::string pageText = trimmed(c.form.value("page", "1")), sizeText = trimmed(c.form.value("per_page", "20"));
    if (pageText.empty() || pageText.size() > 6 || pageText.find_first_not_of("0123456789") != std::string::npos ||
        sizeText.empty() || sizeText.size() > 3 || sizeText.find_first_not_of("0123456789") != std::string::npos)
        return bookingRefusal("Invalid page.");
    const std::int64_t page = std::max<std::int64_t>(1, std::stoll(pageText));
    const std::int64_t size = std::clamp<std::int64_t>(std::stoll(sizeText), 1, 100);
    const std::int64_t from = (page - 1) * size;

    const Matches m = matching(c, branch, *f, from, size);
    JsonValue counts = JsonValue::object();
    for (const Tally &t : m.tally)
        counts.set(t.status, t.count);
    JsonValue items = JsonValue::array();
    for (const std::int64_t id : m.ids) {
        const Booking b = bookingById(c.db, id);
        items.push(JsonValue{{"booking_no", b.no},
                             {"status", b.status},
                             {"created_at", b.createdAt},
                             {"pickup_date", b.pickupDate},
                             {"pickup_time", b.pickupTime},
                             {"c_name", b.name},
                             {"c_mobileno1", b.mobile},
                             {"c_city", b.city},
                             {"service_type", b.service},
                             {"total_qty", std::to_string(b.qty)},
                             {"billing_required", b.billed ? "Yes" : "No"},
                             {"c_photo_url", b.photo}});
    }
    const bool more = from + size < m.chosen;
    return jsonReply({{"status", "success"},
                      {"items", items},
                      {"has_more", more},
                      {"total", m.chosen},
                      {"status_counts", counts}});
}

std::string csvField(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    return out + "\"";
}

Reply exportBookings(Context &c) {
    const std::string branch = trimmed(c.form.require("branch_code"));
    std::string problem;
    const auto f = readFilters(c, problem);
    if (!f)
        return bookingRefusal(problem);
    const std::string capText = trimmed(c.form.value("max_rows", "5000"));
    if (capText.empty() || capText.size() > 5 || capText.find_first_not_of("0123456789") != std::string::npos)
        return bookingRefusal("Invalid row limit.");
    const std::int64_t cap = std::clamp<std::int64_t>(std::stoll(capText), 1, 5000);
    std::string csv = "booking_no,status,created_at,pickup_date,pickup_time,client_name,mobile,city,service_type,total_qty,billing\r\n";
    for (const std::int64_t id : matching(c, branch, *f, 0, cap).ids) {
        const Booking b = bookingById(c.db, id);
        for (const std::string *v : {&b.no, &b.status, &b.createdAt, &b.pickupDate, &b.pickupTime, &b.name, &b.mobile, &b.city,
                                     &b.service})
            csv += csvField(*v) + ",";
        csv += std::to_string(b.qty) + "," + (b.billed ? "Yes" : "No") + "\r\n";
    }
    Reply reply;
    reply.contentType = "text/csv; charset=utf-8";
    reply.body = std::move(csv);
    return reply;
}

}  // namespace

void addBookingSearchRoutes(Router &router) {
    router.post("/applications/varorivova/booking/search_bookings.php", searchBookings);
    router.post("/applications/varorivova/booking/export_bookings_csv.php", exportBookings);
}

}  // namespace standin
