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

struct Booking {
    std::string no, status, createdAt, pickupDate, pickupTime, name, mobile, city, service, photo;
    std::int64_t id = 0;
    std::optional<std::int64_t> ownQty;  // a booking without a bill: its own pieces
    bool billed = false;
};

// The booking's pieces: its items' sum (one indexed look-up), else its own quantity, else 0.
// Asked only for the rows an answer writes, never for every booking that matched.
std::int64_t quantityOf(Db &db, const Booking &b) {
    auto q = db.query("SELECT SUM(quantity) FROM booking_items WHERE booking_id = ?", b.id);
    if (q.next() && !q.isNull(0))
        return q.integer(0);
    return b.ownQty.value_or(0);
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

// The bookings of the branch that pass every filter but the status, in the asked order.
std::vector<Booking> matching(Context &c, const std::string &branch, const Filters &f) {
    const std::string dateExpr = f.dateColumn == "pickup_date" ? "b.pickup_date" : "substr(b.created_at, 1, 10)";
    const std::string sql =
        "SELECT b.booking_no, b.status, b.created_at, b.pickup_date, b.pickup_time, b.client_name, b.client_mobile, "
        "COALESCE(d.city, ''), b.service_type, "
        "b.booking_id, b.quantity, b.bill_id IS NOT NULL OR b.billing_required = 'Yes' "
        "FROM bookings b LEFT JOIN client_details d ON d.client_id = b.client_id "
        "WHERE b.branch_code = ? AND (? = '' OR contains_text(b.booking_no, ?) OR contains_text(b.client_name, ?) "
        "OR contains_text(b.client_mobile, ?)) AND (? = '' OR " +
        dateExpr + " >= ?) AND (? = '' OR " + dateExpr + " <= ?)";
    auto q = c.db.query(sql.c_str(), branch, f.q, f.q, f.q, f.q, f.start, f.start, f.end, f.end);
    std::vector<Booking> out;
    while (q.next()) {
        Booking b{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7), q.text(8), ""};
        b.id = q.integer(9);
        if (!q.isNull(10))
            b.ownQty = q.integer(10);
        b.billed = q.integer(11) != 0;
        if (!f.billing.empty() && b.billed != (f.billing == "Yes"))
            continue;
        if (!f.service.empty()) {
            const BillKindSpec *kind = kindFromWord(b.service);
            if (!kind || kind->billType != f.service)
                continue;
        }
        out.push_back(std::move(b));
    }
    const auto key = [&](const Booking &b) -> const std::string & {
        return f.sortBy == "pickup_date" ? b.pickupDate : f.sortBy == "status" ? b.status : b.createdAt;
    };
    std::stable_sort(out.begin(), out.end(), [&](const Booking &a, const Booking &b) {
        return f.sortDir == "asc" ? key(a) < key(b) : key(b) < key(a);
    });
    return out;
}

bool statusChosen(const Filters &f, const Booking &b) {
    if (f.statuses.empty())
        return true;
    const std::string key = statusKey(b.status);
    return std::find(f.statuses.begin(), f.statuses.end(), key) != f.statuses.end();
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

    const std::vector<Booking> all = matching(c, branch, *f);
    JsonValue counts = JsonValue::object();
    std::vector<std::pair<std::string, std::int64_t>> tally;
    std::vector<const Booking *> chosen;
    for (const Booking &b : all) {
        auto it = std::find_if(tally.begin(), tally.end(), [&](const auto &t) { return t.first == b.status; });
        if (it == tally.end())
            tally.push_back({b.status, 1});
        else
            ++it->second;
        if (statusChosen(*f, b))
            chosen.push_back(&b);
    }
    for (const auto &[status, n] : tally)
        counts.set(status, n);
    JsonValue items = JsonValue::array();
    const std::int64_t from = (page - 1) * size;
    for (std::int64_t i = from; i < static_cast<std::int64_t>(chosen.size()) && i < from + size; ++i) {
        const Booking &b = *chosen[static_cast<size_t>(i)];
        items.push(JsonValue{{"booking_no", b.no},
                             {"status", b.status},
                             {"created_at", b.createdAt},
                             {"pickup_date", b.pickupDate},
                             {"pickup_time", b.pickupTime},
                             {"c_name", b.name},
                             {"c_mobileno1", b.mobile},
                             {"c_city", b.city},
                             {"service_type", b.service},
                             {"total_qty", std::to_string(quantityOf(c.db, b))},
                             {"billing_required", b.billed ? "Yes" : "No"},
                             {"c_photo_url", b.photo}});
    }
    const bool more = from + size < static_cast<std::int64_t>(chosen.size());
    return jsonReply({{"status", "success"},
                      {"items", items},
                      {"has_more", more},
                      {"total", static_cast<std::int64_t>(chosen.size())},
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
    std::int64_t rows = 0;
    for (const Booking &b : matching(c, branch, *f)) {
        if (!statusChosen(*f, b))
            continue;
        if (rows++ == cap)
            break;
        for (const std::string *v : {&b.no, &b.status, &b.createdAt, &b.pickupDate, &b.pickupTime, &b.name, &b.mobile, &b.city,
                                     &b.service})
            csv += csvField(*v) + ",";
        csv += std::to_string(quantityOf(c.db, b)) + "," + (b.billed ? "Yes" : "No") + "\r\n";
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
