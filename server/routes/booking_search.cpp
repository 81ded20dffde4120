// Booking search: text across number, name and mobile; a status list; a date range on the
// creation or pickup day; billed or not; service type; a whitelisted sort; pages with `has_more`
// and the status counts of the filtered set; and the same filters as a CSV file.
#include <algorithm>
#include <optional>
#include <tuple>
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
    // The sort key of its first booking, and that booking's creation time and id (read only
    // where two statuses' first bookings share the key).
    std::string first, firstCreated;
    std::int64_t firstId = 0;
};

// The bookings of the branch that pass every filter, in the asked order: the ids of the chosen
// ones from position `from` (at most `limit` of them), their count and the status tally.
struct Matches {
    std::vector<std::int64_t> ids;
    std::int64_t chosen = 0;
    std::vector<Tally> tally;
};

// Every filter but the status as SQL over `bookings b`, with its values in order. Only the
// filters asked for are in it, so that a search without a text or billing filter reads an index
// alone (bookings_by_branch_status_days holds every other column they need).
struct Where {
    std::string sql;
    std::vector<Db::Value> values;
};

Where whereOf(const std::string &branch, const Filters &f) {
    Where w{"b.branch_code = ?", {branch}};
    if (!f.q.empty()) {
        w.sql += " AND (contains_text(b.booking_no, ?) OR contains_text(b.client_name, ?) OR contains_text(b.client_mobile, ?))";
        w.values.insert(w.values.end(), {f.q, f.q, f.q});
    }
    const std::string day = f.dateColumn == "pickup_date" ? "b.pickup_date" : "substr(b.created_at, 1, 10)";
    if (!f.start.empty()) {
        w.sql += " AND " + day + " >= ?";
        w.values.emplace_back(f.start);
    }
    if (!f.end.empty()) {
        w.sql += " AND " + day + " <= ?";
        w.values.emplace_back(f.end);
    }
    if (!f.billing.empty()) {
        w.sql += " AND (b.bill_id IS NOT NULL OR b.billing_required = 'Yes') = ?";
        w.values.emplace_back(std::int64_t{f.billing == "Yes"});
    }
    if (!f.service.empty()) {
        // The stored service texts kindFromWord takes for the kind: lower case (ASCII), without
        // spaces, tabs, dashes and underscores, one of the kind's words.
        std::string words;
        for (const char *word : {"dryclean", "press", "washing", "wash", "other", "otherjob", "job"})
            if (const BillKindSpec *kind = kindFromWord(word); kind && kind->billType == f.service)
                words += std::string(words.empty() ? "'" : ", '") + word + "'";
        w.sql += " AND replace(replace(replace(replace(lower(b.service_type), ' ', ''), char(9), ''), '-', ''), '_', '') IN (" +
                 words + ")";
    }
    return w;
}

// The tally from one grouped count (SQLite reads it from an index: no booking is read whole),
// ordered by each status's first booking: its key's greatest (or least) value, then, where two
// statuses share that value, the creation time and id of their first booking with it. Then the
// page: the chosen statuses' bookings in the asked order, from SQLite's index of that order, from
// `from` on (ties by creation time, then by booking id, as they always went).
Matches matching(Context &c, const std::string &branch, const Filters &f, std::int64_t from, std::int64_t limit) {
    const std::string key = f.sortBy == "pickup_date" ? "b.pickup_date" : f.sortBy == "status" ? "b.status" : "b.created_at";
    const bool desc = f.sortDir == "desc";
    const Where w = whereOf(branch, f);
    Matches m;
    {
        const std::string sql = "SELECT b.status, count(*), " + std::string(desc ? "max(" : "min(") + key +
                                ") FROM bookings b WHERE " + w.sql + " GROUP BY b.status";
        auto q = c.db.queryWith(sql.c_str(), w.values);
        while (q.next()) {
            Tally t{q.text(0), q.integer(1), false, q.text(2)};
            t.chosen = f.statuses.empty() ||
                       std::find(f.statuses.begin(), f.statuses.end(), statusKey(t.status)) != f.statuses.end();
            m.tally.push_back(std::move(t));
        }
    }
    const auto before = [desc](const std::string &a, const std::string &b) { return desc ? b < a : a < b; };
    std::sort(m.tally.begin(), m.tally.end(), [&](const Tally &a, const Tally &b) { return before(a.first, b.first); });
    // Statuses whose first bookings share the key (the status sort never has two).
    for (auto run = m.tally.begin(); run != m.tally.end();) {
        const auto end = std::find_if(run, m.tally.end(), [&](const Tally &t) { return t.first != run->first; });
        if (end - run > 1) {
            const std::string sql = "SELECT b.created_at, b.booking_id FROM bookings b WHERE " + w.sql + " AND b.status = ? AND " +
                                    key + " = ? ORDER BY b.created_at, b.booking_id LIMIT 1";
            for (auto t = run; t != end; ++t) {
                std::vector<Db::Value> values = w.values;
                values.insert(values.end(), {t->status, t->first});
                auto q = c.db.queryWith(sql.c_str(), values);
                if (q.next()) {
                    t->firstCreated = q.text(0);
                    t->firstId = q.integer(1);
                }
            }
            std::sort(run, end, [](const Tally &a, const Tally &b) {
                return std::tie(a.firstCreated, a.firstId) < std::tie(b.firstCreated, b.firstId);
            });
        }
        run = end;
    }

    std::vector<Db::Value> values = w.values;
    std::string chosenSql;
    bool all = true;
    for (const Tally &t : m.tally) {
        if (t.chosen) {
            m.chosen += t.count;
            chosenSql += chosenSql.empty() ? "?" : ", ?";
            values.emplace_back(t.status);
        } else {
            all = false;
        }
    }
    if (m.chosen <= from || limit <= 0)
        return m;
    const std::string dir = desc ? " DESC" : " ASC";
    const std::string sql = "SELECT b.booking_id FROM bookings b WHERE " + w.sql +
                            (all ? std::string() : " AND b.status IN (" + chosenSql + ")") + " ORDER BY " +
                            (key == "b.created_at" ? key + dir : key + dir + ", b.created_at") +
                            ", b.booking_id LIMIT ? OFFSET ?";
    if (all)
        values.resize(w.values.size());
    values.insert(values.end(), {limit, from});
    auto q = c.db.queryWith(sql.c_str(), values);
    while (q.next())
        m.ids.push_back(q.integer(0));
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
