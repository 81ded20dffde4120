// The answers written row by row (the reports, the unread notifications, All Bills, the client
// list) and the booking search that reads only its page's texts, each compared with a plain
// reference read straight from the database: the same rows, in the same order (ties included),
// with the same fields and totals. The long lists are written from a snapshot without the
// server's lock: a write goes through while one is on its way, and the list shows the shop as it
// stood when it was asked for.
// The shop's texts are made hostile first: quotes, backslashes, control characters, Devanagari,
// empty texts and missing values.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/db.h"
#include "server/routes/bills.h"
#include "server/routes/routes.h"
#include "server/values.h"
#include "server_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Texts the shop's rows are given in turn (SQL expressions).
const char *const kHostile[] = {
    R"('He said "hi" \ and \\ left')",
    "'राम कुमार' || char(10) || 'दूसरी पंक्ति'",
    "char(1) || 'ctl' || char(9) || char(31) || char(127) || '\"'",
    "''",
    "'Plain Client'",
};
// Also the divisor in hostileBy, so a text added to the list is used without further change.
constexpr int kHostileCount = sizeof kHostile / sizeof *kHostile;

// "CASE <key> % 5 WHEN 0 THEN ... END": one of the hostile texts per row.
std::string hostileBy(const std::string &key) {
    // key is an SQL expression, not a value, so one UPDATE gives neighbouring rows different
    // texts. Row 7 gets text 7 % 5 = 2, the one with control characters. abs keeps a negative key
    // from giving a negative remainder, which no branch would match.
    std::string out = "CASE abs(" + key + ") % " + std::to_string(kHostileCount);
    for (int i = 0; i < kHostileCount; ++i)
        out += " WHEN " + std::to_string(i) + " THEN " + kHostile[i];
    // No ELSE is needed, since the remainders 0 to 4 each have a branch.
    return out + " END";
}

// NULL becomes an empty text, which is also how the expected answers show a missing value. The
// length is asked for after the text, as SQLite advises, so that both refer to the same form of
// the value.
std::string columnText(sqlite3_stmt *s, int i) {
    const auto *p = sqlite3_column_text(s, i);
    return p ? std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(sqlite3_column_bytes(s, i)))
             : std::string();
}
// Uses the server's own formatter, so these tests compare which amounts are sent and not how an
// amount is written.
std::string paise(sqlite3_stmt *s, int i) { return standin::formatPaise(sqlite3_column_int64(s, i)); }
// For quantities of zero or more: adding 0.5 before the cut rounds to the nearest millionth, so
// that 2.5 held as a floating value gives 2500000 even if it falls slightly short. The delivered
// clothes report has its own rounding, because its difference can be negative.
std::string qty(sqlite3_stmt *s, int i) {
    return standin::formatMicros(static_cast<std::int64_t>(sqlite3_column_double(s, i) * 1e6 + 0.5), 0);
}

// ASCII letters in either case, every other byte as written.
std::string folded(std::string text) {
    // The bytes of a Devanagari letter in UTF-8 lie outside A to Z, so such a text passes through
    // unbroken.
    for (char &ch : text)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}
// An empty part is found in any text, so callers ask first whether the filter is set.
bool contains(const std::string &text, const std::string &part) { return folded(text).find(folded(part)) != std::string::npos; }

// Holds a second connection to the database file the server works on. Through it a test changes
// the shop and reads its references without passing through the code under test; that is why it
// builds on the fixture with a file.
class BigAnswers : public FileDbServerTest {
protected:
    void SetUp() override {
        FileDbServerTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function. Without this check the
        // code below would go on with a server or a path that is not there.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db_), SQLITE_OK);
        // The server may hold a lock on the file at that moment; the connection then waits up to
        // five seconds instead of failing at once.
        sqlite3_busy_timeout(db_, 5000);
        makeHostile();
    }
    void TearDown() override {
        // Closed before the base class takes its part down. After a SetUp that stopped early db_
        // is still null, which sqlite3_close accepts.
        sqlite3_close(db_);
        FileDbServerTest::TearDown();
    }

    // ASSERT needs a function that returns void, and it leaves only this helper: the test is
    // marked as failed but its caller runs on.
    void sql(const std::string &text) {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << text;
    }

    // Every row of `text`, handed to `row` while the statement stands on it.
    void each(const std::string &text, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, text.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_) << "\n" << text;
        // row must copy what it wants to keep, since the text SQLite hands out is valid only until
        // the next step. It must not step or finalize the statement itself.
        while (sqlite3_step(s) == SQLITE_ROW)
            row(s);
        sqlite3_finalize(s);
    }

    // {"status":"success", <list>: [rows of `text` made by `make`]}
    Json listOf(const char *list, const std::string &text, const std::function<Json(sqlite3_stmt *)> &make) {
        // The rows stay in the order of the query, and arrays compare element by element, so a
        // wrong order in the server's answer fails like a wrong row.
        Json rows = Json::array();
        each(text, [&](sqlite3_stmt *s) { rows.push_back(make(s)); });
        // Json is the ordered kind and keeps its fields as they were put in, so status has to be
        // set before the list.
        Json out = Json::object();
        out["status"] = "success";
        out[list] = rows;
        return out;
    }

    Json answer(const std::string &path, const Fields &fields) {
        const Answer a = post(path, fields);
        EXPECT_EQ(a.status, 200) << path;
        // Parsing without exceptions turns a broken body into a discarded value. Callers check for
        // that, and an escape the server got wrong is reported as a failure with its path.
        return Json::parse(a.body, nullptr, false);
    }

    void expectSame(const std::string &path, const Fields &fields, const Json &reference) {
        // Both sides are cut to 3000 bytes in the message only; the comparison covers the whole
        // answers.
        const Json got = answer(path, fields);
        EXPECT_FALSE(got.is_discarded()) << path;
        EXPECT_EQ(got, reference) << path << "\n got: " << got.dump().substr(0, 3000)
                                  << "\n want: " << reference.dump().substr(0, 3000);
    }

    // The shop's texts made hostile, more bookings with ties in every sort key, and
    // notifications with ties in their time.
    void makeHostile() {
        // The shifts give the columns of one row different texts: bill 3 gets the empty text as
        // its client, the plain one as its booking number and, as 5 % 5 = 0, the one with quotes
        // as its void reason.
        sql("UPDATE bills SET client_name = " + hostileBy("bill_id") + ", booking_no = " + hostileBy("bill_id + 1") +
            ", void_reason = " + hostileBy("bill_id + 2"));
        // Items with an even number keep their work type, so that the job type report can still
        // find normal ones among the hostile.
        sql("UPDATE bill_items SET cloth_name = " + hostileBy("bill_item_no") + ", work_type = CASE bill_item_no % 2 WHEN 0 "
            "THEN work_type ELSE " + hostileBy("bill_item_no + 3") + " END");
        sql("UPDATE clients SET c_name = " + hostileBy("client_id"));
        sql("UPDATE client_details SET city = " + hostileBy("client_id + 1"));
        sql("UPDATE daily_expenses SET exp_descrp = " + hostileBy("exp_no") + ", exp_name = " + hostileBy("exp_no + 1"));
        sql("UPDATE users SET user_name = " + hostileBy("user_id"));
        // Only each third booking is changed, so that ordinary names and numbers stay in the list
        // beside the hostile ones.
        sql("UPDATE bookings SET client_name = " + hostileBy("booking_id") + ", client_mobile = " +
            hostileBy("booking_id + 2") + " WHERE booking_id % 3 = 0");
        // Bookings that tie on their time, their pickup day and their status, stored out of their
        // numbers' order; stored statuses in several spellings; no items, no own quantity, no client.
        const char *const statuses[] = {"Pending", "pending", "26", " Void ", "In Process", "स्थिति", ""};
        // Several spellings of one service, an empty one and one outside the usual names, to try
        // the service filter. Six services against seven statuses give 28 different pairs over the
        // 28 rows.
        const char *const services[] = {"Dry Clean", "dryclean", "Washing", "", "Other Job", "Press"};
        for (int i = 0; i < 28; ++i) {
            // 11 and 28 have no common divisor, so the 28 ids are all different but jump about:
            // 900000, 900011, 900022, 900005. Bookings that tie on their time therefore cannot
            // come out right just by the order in which they were inserted.
            const int id = 900000 + (i * 11) % 28;
            // Seven rows share 10:00 on the 10th; the others share 09:30 on the 10th, 11th or
            // 12th. Ties in the creation time are what make the second sort key, the id, count.
            const std::string created = i % 4 == 0 ? "2026-01-10 10:00:00" : "2026-01-1" + std::to_string(i % 3) + " 09:30:00";
            sql("INSERT INTO bookings (booking_id, booking_no, branch_code, client_name, client_mobile, service_type, status, "
                "created_at, billing_required, quantity, pickup_date, pickup_time, client_id) VALUES (" +
                std::to_string(id) + ", 'BKT" + std::to_string(100 - i) + "', 'BR01', " + hostileBy(std::to_string(i)) +
                ", '98765" + std::to_string(10000 + i) + "', '" + services[i % 6] + "', '" + statuses[i % 7] + "', '" +
                created + "', '" + (i % 2 ? "Yes" : "") + "', " + (i % 5 == 0 ? "NULL" : std::to_string(i)) + ", '" +
                (i % 3 ? "2026-01-20" : "") + "', '', " + (i % 4 == 1 ? "NULL" : "1") + ")");
            // The items' quantity i + 2 never equals the booking's own i, so reading the wrong one
            // shows: for i = 4 the answer must be 6 and not 4. For i = 10 the booking has no
            // quantity of its own and the items alone give 12.
            if (i % 3 == 1)
                sql("INSERT INTO booking_items (booking_id, service_type, quantity) VALUES (" + std::to_string(id) +
                    ", 'Washing', " + std::to_string(i + 2) + ")");
        }
        // Twelve notifications on three times, four to each, so that the order within a time has
        // to come from the id.
        for (int i = 0; i < 12; ++i)
            sql("INSERT INTO notifications (receiver_type, receiver_id, title, body, noti_type, booking_no, created_at) "
                "VALUES ('shop', 'BR01', " + hostileBy(std::to_string(i)) + ", " + hostileBy(std::to_string(i + 1)) +
                ", " + hostileBy(std::to_string(i + 2)) + ", " + (i % 2 ? "''" : "'BKT9'") + ", '2026-02-0" +
                std::to_string(i % 3) + " 08:00:00')");
    }

    // The test's own connection, apart from the server's; null until SetUp opens it.
    sqlite3 *db_ = nullptr;
};

// Wide enough to take in the shop's rows, so that the reports are compared without their date
// filter playing a part.
const Fields kAllTime = {{"branch_code", "BR01"}, {"fromDate", "2000-01-01"}, {"toDate", "2099-12-31"}};
// Works on a copy and only appends. A name already present is not replaced but would be sent
// twice, so callers add names that kAllTime does not have.
Fields with(Fields fields, const Fields &more) {
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

// ---- the booking search, against the reading it always did ------------------------------------

struct Booking {
    // The order of the first nine texts is that of the columns in the query below, which fills
    // them by position; moving one here would mix up the fields without a compile error.
    std::string no, status, createdAt, pickupDate, pickupTime, name, mobile, city, service;
    std::int64_t id = 0;
    // Empty when the column is NULL, which is not the same as a stored 0.
    std::optional<std::int64_t> ownQty;
    bool billed = false;
};

// Brings the stored spellings to one word for the filter: 26 becomes delivered, a padded Void
// becomes void, inprocess becomes in process. Pending stays a status of its own here, while the
// bill search further down counts it as in process.
std::string statusWord(const std::string &stored) {
    std::string s = folded(standin::trimmed(stored));
    if (s == "26")
        return "delivered";
    if (s == "inprocess" || s == "pending process")
        return "in process";
    return s;
}

// One request to the booking search. The reference filters by the same object that fields() sends,
// so the two cannot ask for different things.
struct Search {
    std::string q, dateField = "created_at", start, end, sortBy = "created_at", sortDir = "desc", billing, service, status;
    int page = 1, perPage = 20;
    // Fields that are not set are sent empty, and an empty filter must mean no filter.
    Fields fields() const {
        return {{"branch_code", "BR01"}, {"q", q},           {"date_field", dateField}, {"start_date", start},
                {"end_date", end},       {"sort_by", sortBy}, {"sort_dir", sortDir},     {"billing_required", billing},
                {"service_type", service}, {"status", status}, {"page", std::to_string(page)},
                {"per_page", std::to_string(perPage)}};
    }
};

TEST_F(BigAnswers, TheBookingSearchAnswersAsWhenItReadEveryBookingWhole) {
    // The reference: every booking of the branch read whole in the order the search always read
    // them (the branch's index: creation time, then id), filtered and sorted stably as it was.
    std::vector<Booking> stored;
    // The LEFT JOIN keeps bookings without a client, whose city is then empty. Bookings with equal
    // keys must come out in this order of time and id, since the sort below keeps what it finds.
    each("SELECT b.booking_no, b.status, b.created_at, b.pickup_date, b.pickup_time, b.client_name, b.client_mobile, "
         "COALESCE(d.city, ''), b.service_type, b.booking_id, b.quantity, "
         "b.bill_id IS NOT NULL OR b.billing_required = 'Yes' FROM bookings b "
         "LEFT JOIN client_details d ON d.client_id = b.client_id WHERE b.branch_code = 'BR01' "
         "ORDER BY b.created_at, b.booking_id",
         [&](sqlite3_stmt *s) {
             Booking b{columnText(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3), columnText(s, 4),
                       columnText(s, 5), columnText(s, 6), columnText(s, 7), columnText(s, 8)};
             b.id = sqlite3_column_int64(s, 9);
             // sqlite3_column_int64 gives 0 for NULL, so the type has to be asked first to tell no
             // quantity from a quantity of 0.
             if (sqlite3_column_type(s, 10) != SQLITE_NULL)
                 b.ownQty = sqlite3_column_int64(s, 10);
             b.billed = sqlite3_column_int64(s, 11) != 0;
             stored.push_back(b);
         });
    // Guards against a test that passes on a short list: with seven to a page, the second page
    // must have something to show.
    ASSERT_GT(stored.size(), 60u);
    // The items decide if there are any, then the booking's own quantity, then 0. SUM over no rows
    // gives one row holding NULL, and sum then stays empty.
    const auto quantity = [&](const Booking &b) {
        std::optional<std::int64_t> sum;
        each("SELECT SUM(quantity) FROM booking_items WHERE booking_id = " + std::to_string(b.id), [&](sqlite3_stmt *s) {
            if (sqlite3_column_type(s, 0) != SQLITE_NULL)
                sum = sqlite3_column_int64(s, 0);
        });
        return sum ? *sum : b.ownQty.value_or(0);
    };
    // The chosen bookings in order, and the status counts in the order their first booking shows.
    const auto reference = [&](const Search &f, std::vector<const Booking *> &chosen) {
        // chosen is filled by appending and must be empty when passed in. It holds pointers into
        // stored, which is not changed any more from here on.
        std::vector<const Booking *> all;
        for (const Booking &b : stored) {
            // A creation time is cut to its day, because with the time attached a booking of the
            // last day would compare greater than end and fall out.
            const std::string day = f.dateField == "pickup_date" ? b.pickupDate : b.createdAt.substr(0, 10);
            if (!f.q.empty() && !contains(b.no, f.q) && !contains(b.name, f.q) && !contains(b.mobile, f.q))
                continue;
            // ISO days sort as text in calendar order, and both ends are included. A booking
            // without a pickup day has an empty one, which is less than any start, so it drops out
            // as soon as a start is given.
            if ((!f.start.empty() && day < f.start) || (!f.end.empty() && day > f.end))
                continue;
            if (!f.billing.empty() && b.billed != (f.billing == "Yes"))
                continue;
            if (!f.service.empty()) {
                const auto *kind = standin::kindFromWord(b.service);
                // Two spellings are the same service when they lead to the same entry, so the
                // pointers are compared. The test for null has to be there: otherwise an unknown
                // service would match an unknown filter.
                if (!kind || kind != standin::kindFromWord(f.service))
                    continue;
            }
            all.push_back(&b);
        }
        // The return type is spelled out so that the key is a reference; without it each
        // comparison of the sort would copy a text.
        const auto key = [&](const Booking *b) -> const std::string & {
            return f.sortBy == "pickup_date" ? b->pickupDate : f.sortBy == "status" ? b->status : b->createdAt;
        };
        // Descending swaps the two sides instead of turning the list round. Equal keys therefore
        // keep the order of time and id in both directions; a reversed list would reverse the ties
        // too.
        std::stable_sort(all.begin(), all.end(), [&](const Booking *a, const Booking *b) {
            return f.sortDir == "asc" ? key(a) < key(b) : key(b) < key(a);
        });
        std::vector<std::string> wanted;
        // Cuts the list at its commas. The bound includes size() so that the last word is taken,
        // after which from is size() + 1 and the loop ends. Words are trimmed and folded as the
        // stored ones are, and empty ones are dropped.
        for (size_t from = 0; from <= f.status.size();) {
            const size_t comma = std::min(f.status.find(',', from), f.status.size());
            if (const std::string w = folded(standin::trimmed(f.status.substr(from, comma - from))); !w.empty())
                wanted.push_back(w);
            from = comma + 1;
        }
        // Counted before the status filter, so the counts keep telling how many bookings other
        // statuses would give while total follows the filter.
        Json counts = Json::object();
        for (const Booking *b : all) {
            // The key is the status as stored, so Pending and pending are counted apart, although
            // the filter below takes them as one.
            counts[b->status] = counts.contains(b->status) ? counts[b->status].get<std::int64_t>() + 1 : 1;
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), statusWord(b->status)) != wanted.end())
                chosen.push_back(b);
        }
        return counts;
    };

    std::vector<Search> searches;
    const Search plain;
    // The variants set filters only; sorting and paging are put on them in the loop, so each
    // filter meets each order.
    Search byStatus = plain, byText = plain, byService = plain, byQuote = plain;
    // Blanks, mixed case and a word that is not ASCII in one list; delivered must also bring the
    // bookings stored as 26.
    byStatus.status = "pending, delivered,Void,स्थिति";
    byText.q = "राम";
    byText.billing = "No";
    byService.service = "Dry Clean";
    byService.dateField = "pickup_date";
    byService.start = "2026-01-01";
    byService.end = "2026-01-31";
    // A double quote has to get through the form, the search and the JSON of the answer.
    byQuote.q = "\"";
    byQuote.billing = "Yes";
    byQuote.start = "2026-01-10";
    byQuote.end = "2026-01-11";
    // Five filters, three sort fields, two directions and three pages make 90 searches.
    for (const Search &base : {plain, byStatus, byText, byService, byQuote})
        for (const char *sortBy : {"created_at", "pickup_date", "status"})
            for (const char *dir : {"asc", "desc"})
                for (const int page : {1, 2, 30}) {
                    Search s = base;
                    s.sortBy = sortBy;
                    s.sortDir = dir;
                    s.page = page;
                    // Page 30 at three to a page skips 87 bookings. A filter that leaves no more
                    // than that must give an empty list, while total and the status counts are
                    // still filled.
                    s.perPage = page == 30 ? 3 : 7;
                    searches.push_back(s);
                }
    for (const Search &f : searches) {
        SCOPED_TRACE(formEncode(f.fields()));
        std::vector<const Booking *> chosen;
        const Json counts = reference(f, chosen);
        Json items = Json::array();
        const size_t from = static_cast<size_t>((f.page - 1) * f.perPage);
        for (size_t i = from; i < chosen.size() && i < from + f.perPage; ++i) {
            const Booking &b = *chosen[i];
            // The quantity is sent as text and the billing mark as a word. The photo is an empty
            // text here and must not be missing.
            items.push_back(Json{{"booking_no", b.no},          {"status", b.status},
                                 {"created_at", b.createdAt},   {"pickup_date", b.pickupDate},
                                 {"pickup_time", b.pickupTime}, {"c_name", b.name},
                                 {"c_mobileno1", b.mobile},     {"c_city", b.city},
                                 {"service_type", b.service},   {"total_qty", std::to_string(quantity(b))},
                                 {"billing_required", b.billed ? "Yes" : "No"}, {"c_photo_url", ""}});
        }
        Json want = Json::object();
        want["status"] = "success";
        want["items"] = items;
        // With 20 bookings chosen, page 2 of seven covers 8 to 14, and 7 + 7 < 20 says that more
        // follow. A page past the end gives false.
        want["has_more"] = from + f.perPage < chosen.size();
        want["total"] = chosen.size();
        want["status_counts"] = counts;
        expectSame("/applications/varorivova/booking/search_bookings.php", f.fields(), want);

        // The CSV export of the same filters, at a cap of 5 rows, byte for byte.
        if (f.page != 1)
            continue;
        // The export has no pages, so it is compared once for each filter and order and not again
        // for the further pages.
        std::string csv =
            "booking_no,status,created_at,pickup_date,pickup_time,client_name,mobile,city,service_type,total_qty,billing\r\n";
        // A text is put in quotes only when it holds a comma, a quote or a line break, and a quote
        // within it is doubled: a"b becomes "a""b". Leading blanks and other control characters
        // pass without quotes.
        const auto field = [](const std::string &text) {
            if (text.find_first_of(",\"\r\n") == std::string::npos)
                return text;
            std::string out = "\"";
            for (char ch : text)
                out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            return out + "\"";
        };
        // The cap cuts the sorted list, so the five rows are the first five of the search and not
        // any five.
        for (size_t i = 0; i < chosen.size() && i < 5; ++i) {
            const Booking &b = *chosen[i];
            // The order of these pointers is the order of the header's columns.
            for (const std::string *v : {&b.no, &b.status, &b.createdAt, &b.pickupDate, &b.pickupTime, &b.name, &b.mobile,
                                         &b.city, &b.service})
                csv += field(*v) + ",";
            csv += std::to_string(quantity(b)) + "," + (b.billed ? "Yes" : "No") + "\r\n";
        }
        Fields exportFields = f.fields();
        exportFields.emplace_back("max_rows", "5");
        // Compared as bytes and not parsed, so the line ends and the choice of where to quote are
        // part of what must stay the same.
        EXPECT_EQ(post("/applications/varorivova/booking/export_bookings_csv.php", exportFields).body, csv);
    }
}

// ---- the unread notifications -----------------------------------------------------------------

TEST_F(BigAnswers, TheUnreadNotificationsAnswerAsTheirRowsStand) {
    Json want = Json::object();
    Json list = Json::array();
    // The newest comes first, and among equal times the higher id; with four added notifications
    // to a time this second key is needed.
    each("SELECT notif_id, receiver_type, receiver_id, title, body, noti_type, booking_no, created_at FROM notifications "
         "WHERE receiver_type = 'shop' AND receiver_id = 'BR01' AND read_at IS NULL ORDER BY created_at DESC, notif_id DESC",
         [&](sqlite3_stmt *s) {
             list.push_back(Json{{"notif_id", sqlite3_column_int64(s, 0)}, {"receiver_type", columnText(s, 1)},
                                 {"receiver_id", columnText(s, 2)},      {"title", columnText(s, 3)},
                                 {"body", columnText(s, 4)},             {"noti_type", columnText(s, 5)},
                                 {"booking_no", columnText(s, 6)},       {"created_at", columnText(s, 7)}});
         });
    ASSERT_GT(list.size(), 12u);
    want["status"] = "success";
    want["count"] = list.size();
    want["notifications"] = list;
    // Asked without marking first. The next call expects the very same list, which also shows that
    // this one marked nothing as read.
    expectSame(kUnreadPath, {{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "0"}}, want);
    // Read and marked in one go: the same answer, and nothing unread after it.
    expectSame(kUnreadPath, {{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "1"}}, want);
    // With nothing unread the list must be an empty array and the count 0; neither field may be
    // left out.
    Json none = Json::object();
    none["status"] = "success";
    none["count"] = 0;
    none["notifications"] = Json::array();
    expectSame(kUnreadPath, {{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "0"}}, none);
}

// ---- All Bills and the client list ------------------------------------------------------------

std::string digitsOf(const std::string &text) {
    std::string out;
    for (char ch : text)
        if (ch >= '0' && ch <= '9')
            out += ch;
    return out;
}

TEST_F(BigAnswers, AllBillsAndTheClientListAnswerAsTheirRowsStand) {
    // Amounts and days that tie, so that every sort meets equal keys.
    sql("UPDATE bills SET grand_amt_paise = (bill_id % 3) * 10000, work_status = CASE bill_id % 4 WHEN 0 THEN 'Pending' "
        "WHEN 1 THEN ' inprocess' WHEN 2 THEN '26' ELSE work_status END");
    // Even clients get a NULL area beside a hostile house number; the answer must show that area
    // as an empty text and not as null.
    sql("UPDATE client_details SET houseno = " + hostileBy("client_id + 2") + ", area = NULL WHERE client_id % 2 = 0");
    // The eleven texts are filled by position from the query. The amount stands between them
    // there, as column 6, and is set on its own.
    struct Bill {
        std::string no, type, status, date, name, mobile, house, apartment, street, area, city;
        std::int64_t paise = 0;
    };
    std::vector<Bill> stored;
    // Date, time and id give the order that bills with an equal sort key must keep, whichever way
    // the list is sorted.
    each("SELECT b.bill_no, b.bill_type, b.work_status, b.bill_date, b.client_name, b.whatsapp_no, b.grand_amt_paise, "
         "COALESCE(d.houseno, ''), COALESCE(d.aptname, ''), COALESCE(d.street, ''), COALESCE(d.area, ''), "
         "COALESCE(d.city, '') FROM bills b LEFT JOIN client_details d ON d.client_id = b.client_id "
         "WHERE b.branch_code = 'BR01' ORDER BY b.bill_date, b.bill_time, b.bill_id",
         [&](sqlite3_stmt *s) {
             Bill b{columnText(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3), columnText(s, 4),
                    columnText(s, 5), columnText(s, 7), columnText(s, 8), columnText(s, 9), columnText(s, 10),
                    columnText(s, 11)};
             b.paise = sqlite3_column_int64(s, 6);
             stored.push_back(b);
         });
    ASSERT_GT(stored.size(), 10u);
    // Here pending and both spellings of in process are one status, unlike in the booking search,
    // so the filter In Process must also bring the bills just set to Pending.
    const auto statusWordOf = [](const std::string &stored) {
        const std::string s = folded(standin::trimmed(stored));
        return s == "pending" || s == "inprocess" || s == "in process" ? std::string("in process")
               : s == "26"                                             ? std::string("delivered")
                                                                       : s;
    };
    // A filter is written twice: more is what the server is sent, and the fields after it say what
    // the reference applies. They must be changed together, or the two sides answer different
    // questions.
    struct Case {
        std::string sort;
        Fields more;
        std::vector<std::string> types;  // bill types taken; none: all
        std::string status, billNo;
        // -1 stands for no limit, because 0 is a real amount: a bill whose id divides by three has
        // just been given 0.00.
        std::int64_t min = -1, max = -1;
    };
    std::vector<Case> cases;
    for (const char *sort : {"date_desc", "date_asc", "amount_desc", "amount_asc", "billno_asc", "billno_desc"})
        cases.push_back({sort});
    // The types are sent in one list with a blank and a spelling without its space, yet have to
    // find the bills stored as Washing and Dry Clean.
    cases.push_back({"amount_desc", {{"billTypes", "Washing, dryclean"}, {"status", "In Process"}}, {"Washing", "Dry Clean"},
                     "in process"});
    // Equal limits show that both ends belong to the range: only bills of exactly 10000 paise
    // pass, once asked for as 100 and once as 100.00.
    cases.push_back({"billno_desc", {{"minAmt", "100"}, {"maxAmt", "100.00"}, {"billNo", "/0"}}, {}, "", "/0", 10000, 10000});
    cases.push_back({"date_asc", {{"status", "delivered"}, {"billTypes", "press"}}, {"Press"}, "delivered"});
    for (const Case &c : cases) {
        const Fields fields = with(with(kAllTime, {{"sort", c.sort}}), c.more);
        SCOPED_TRACE(formEncode(fields));
        std::vector<const Bill *> chosen;
        for (const Bill &b : stored) {
            if (!c.types.empty() && std::find(c.types.begin(), c.types.end(), b.type) == c.types.end())
                continue;
            if (!c.status.empty() && statusWordOf(b.status) != c.status)
                continue;
            if ((c.min >= 0 && b.paise < c.min) || (c.max >= 0 && b.paise > c.max) ||
                (!c.billNo.empty() && !contains(b.no, c.billNo)))
                continue;
            chosen.push_back(&b);
        }
        // Puts the number of digits before the digits, which sorts them as numbers without turning
        // them into an integer that could overflow: 9 gives (1, "9") and comes before 10 with (2,
        // "10"), where plain text would put 10 first.
        const auto serial = [](const Bill *b) {
            const std::string d = digitsOf(b->no);
            return std::pair(d.size(), d);
        };
        // Stable, with strict comparisons only. With three different amounts over more than ten
        // bills many comparisons are ties, and those must leave the order of the query alone.
        std::stable_sort(chosen.begin(), chosen.end(), [&](const Bill *a, const Bill *b) {
            if (c.sort == "date_desc") return a->date > b->date;
            if (c.sort == "date_asc") return a->date < b->date;
            if (c.sort == "amount_desc") return a->paise > b->paise;
            if (c.sort == "amount_asc") return a->paise < b->paise;
            if (c.sort == "billno_asc") return serial(a) < serial(b);
            return serial(b) < serial(a);
        });
        Json bills = Json::array();
        for (const Bill *b : chosen)
            bills.push_back(Json{{"bill_no", b->no},     {"bill_type", b->type},          {"work_status", b->status},
                                 {"grand_amt", standin::formatPaise(b->paise)}, {"bill_date", b->date},
                                 {"c_name", b->name},    {"c_mobileno1", b->mobile},      {"c_houseNo", b->house},
                                 {"c_aptNam", b->apartment}, {"c_stretNam", b->street}, {"c_area", b->area},
                                 {"c_city", b->city}});
        Json want = Json::object();
        // This endpoint answers with a success flag and wraps its list in data, unlike the
        // reports, so listOf cannot build it.
        want["success"] = true;
        want["data"] = Json{{"bills", bills}, {"total", chosen.size()}};
        expectSame("/applications/varorivova/search/all_bills_search.php", fields, want);
    }

    Json clients = Json::array();
    // The LEFT JOIN keeps a client who has no details; the missing columns then read as empty
    // texts. No name or number is left out, since the client list sends the whole record.
    each("SELECT c.client_id, c.c_name, d.country_code, c.mobile, d.mobile2, d.email, d.gender, d.dob, d.anniversary, "
         "d.houseno, d.aptname, d.buildno, d.nearby, d.street, d.landmark, d.area, d.pin, d.city, d.state, d.country, "
         "d.gst_no FROM clients c LEFT JOIN client_details d ON d.client_id = c.client_id WHERE c.branch_code = 'BR01' "
         "ORDER BY c.client_id",
         [&](sqlite3_stmt *s) {
             Json row{{"c_code", sqlite3_column_int64(s, 0)}};
             // The keys follow the columns of the query one by one: key k belongs to column k + 1,
             // as column 0 is the code. A column added to one has to be added to the other at the
             // same place.
             const char *const keys[] = {"c_name",   "c_country_code", "c_mobileno1", "c_mobileno2", "c_email",
                                         "c_gender", "c_dob",          "c_doa",       "c_houseNo",   "c_aptNam",
                                         "c_buildNo", "c_nearby",      "c_stretNam",  "c_landmrk",   "c_area",
                                         "c_pin",    "c_city",         "c_state",     "c_country",   "c_gst_no"};
             for (int k = 0; k < 20; ++k)
                 row[keys[k]] = columnText(s, k + 1);
             clients.push_back(row);
         });
    ASSERT_GT(clients.size(), 3u);
    Json want = Json::object();
    want["status"] = "success";
    want["data"] = clients;
    expectSame("/applications/revudavedaraz/manage_clients/view_clients.php", {{"branch_code", "BR01"}}, want);
}

// A long answer on its way to a client that reads it slowly holds up no write, and lists the
// shop as it stood when it was asked for.
TEST_F(BigAnswers, ALongListOnItsWayHoldsUpNoWriteAndShowsTheShopAsItWasAsked) {
    // 40,000 more unread notifications of about 300 bytes each: 12 MB, more than the loopback
    // socket's buffers hold, so that the server still writes while the write below is sent.
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
        "INSERT INTO notifications (receiver_type, receiver_id, title, body, noti_type, booking_no, created_at) "
        "SELECT 'shop', 'BR01', 'Booking ' || i, printf('%.250c', 'x'), 'booking', 'BK' || i, "
        "'2026-03-01 10:00:00' FROM n");
    // Both are read before the request goes out, because the answer must show this state even
    // though one notification is marked read while it is on its way.
    std::int64_t unread = 0, newest = 0;
    each("SELECT count(*) FROM notifications WHERE receiver_type = 'shop' AND receiver_id = 'BR01' AND read_at IS NULL",
         [&](sqlite3_stmt *s) { unread = sqlite3_column_int64(s, 0); });
    // Sorted as the answer is, so this is the row that must come first. The 40,000 added share one
    // time, and among them the highest id wins.
    each("SELECT notif_id FROM notifications WHERE receiver_type = 'shop' AND receiver_id = 'BR01' AND read_at IS NULL "
         "ORDER BY created_at DESC, notif_id DESC LIMIT 1",
         [&](sqlite3_stmt *s) { newest = sqlite3_column_int64(s, 0); });
    ASSERT_GT(unread, 40000);

    // A client with a small receive buffer that reads the head of the answer and then stops.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    int small = 4096;
    // Set before connect, because the size bears on the window the two sides agree on. A small
    // buffer fills soon, and the server is then held up in the middle of its answer.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server->port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    const std::string body = "receiver_type=shop&receiver_id=BR01&mark_read=0";
    // Written by hand because the test must stop reading midway. Connection: close makes the
    // server end the connection after the answer, which is what ends the last reading loop.
    const std::string request = std::string("POST ") + kUnreadPath +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string received;
    char buffer[4096];
    // The start of the list shows that the server has begun to write. The search runs over the
    // bytes gathered so far, since the mark may be split between two reads.
    while (received.find("\"notifications\":[") == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // 0 means that the server has closed and a negative value an error; without this check
        // either would keep the loop running for ever.
        ASSERT_GT(n, 0) << received;
        received.append(buffer, static_cast<size_t>(n));
    }

    // Meanwhile the newest is marked read (it would wait for the whole answer under one lock).
    const Answer marked = post(kMarkReadPath, {{"receiver_type", "shop"}, {"receiver_id", "BR01"},
                                               {"notif_id", std::to_string(newest)}});
    // While that post ran, this thread read nothing from the slow connection. A write that waited
    // for the long answer would have waited for a reader who was himself waiting for the write.
    EXPECT_EQ(marked.text("status"), "success") << marked.body;

    // Now the rest is drained until recv gives 0 at the server's close.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, static_cast<size_t>(n));
    close(fd);
    const size_t headEnd = received.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    // The answer has to be sent in chunks; the loop below can read no other form.
    EXPECT_NE(received.substr(0, headEnd).find("Transfer-Encoding: chunked"), std::string::npos);
    // The chunks put together: size line, bytes, CRLF, until the empty one.
    std::string text;
    for (size_t at = headEnd + 4;;) {
        const size_t line = received.find("\r\n", at);
        ASSERT_NE(line, std::string::npos);
        const size_t size = std::stoul(received.substr(at, line - at), nullptr, 16);
        if (size == 0)
            break;
        // A connection cut short would otherwise pass as a shorter text, because substr silently
        // stops at the end.
        ASSERT_LE(line + 2 + size, received.size());
        text += received.substr(line + 2, size);
        at = line + 2 + size + 2;
    }
    const Json got = Json::parse(text, nullptr, false);
    ASSERT_FALSE(got.is_discarded());
    // The count from before the request, although one notification fewer is unread by now: count
    // and list come from the same snapshot.
    EXPECT_EQ(got["count"], unread);
    ASSERT_EQ(got["notifications"].size(), static_cast<size_t>(unread));
    // The one marked read in the meantime is still there, and still first.
    EXPECT_EQ(got["notifications"][0]["notif_id"], newest);
    // Asked again, the newest is read.
    EXPECT_EQ(answer(kUnreadPath, {{"receiver_type", "shop"}, {"receiver_id", "BR01"}, {"mark_read", "0"}})["count"],
              unread - 1);
}

// ---- the reports ----------------------------------------------------------------------------

TEST_F(BigAnswers, TheReportsAnswerAsTheirRowsStand) {
    // Opened with the server's own class, only to read the branch's GST split from the same file;
    // the rows are read through the test's connection.
    standin::Db serverDb(dbPath);
    const auto split = standin::gstSplitOf(serverDb, "BR01");
    // Asserted because the lambdas below dereference it for each bill.
    ASSERT_TRUE(split);
    // first is the column at which the bill's columns start, and row may already hold fields. The
    // summary report puts booking_no before them and passes 1; the bill status report has nothing
    // before them and passes 0.
    const auto billRow = [&](sqlite3_stmt *s, int first, Json row) {
        // Only the state's share is worked out; the other is what remains of the tax. The two
        // therefore add up to the total even when it is an odd number of paise.
        const std::int64_t gst = sqlite3_column_int64(s, first + 9), sgst = split->stateShare(gst);
        row["bill_date"] = columnText(s, first);
        row["bill_time"] = columnText(s, first + 1);
        row["deliv_date"] = columnText(s, first + 2);
        row["bill_no"] = columnText(s, first + 3);
        row["c_name"] = columnText(s, first + 4);
        row["bill_type"] = columnText(s, first + 5);
        row["tot_qty"] = qty(s, first + 6);
        row["deliv_qty"] = qty(s, first + 7);
        row["bill_amt"] = paise(s, first + 8);
        row["s_gst_amt"] = standin::formatPaise(sgst);
        row["c_gst_amt"] = standin::formatPaise(gst - sgst);
        row["grand_amt"] = paise(s, first + 10);
        row["work_status"] = columnText(s, first + 11);
        row["delivered_date"] = columnText(s, first + 12);
        return row;
    };
    // The order must match the offsets in billRow, from bill_date at 0 to delivered_at at 12.
    const std::string billColumns =
        "bill_date, bill_time, deliv_date, bill_no, client_name, bill_type, tot_qty, deliv_qty, bill_amt_paise, "
        "tot_gst_amt_paise, grand_amt_paise, work_status, delivered_at";
    // The rate is shown as it was typed if that text was kept, and otherwise formatted from its
    // paise. Both columns are read for this, at 7 and 8.
    const auto lineRow = [&](sqlite3_stmt *s) {
        return Json{{"bill_date", columnText(s, 0)}, {"deliv_date", columnText(s, 1)}, {"bill_no", columnText(s, 2)},
                    {"c_name", columnText(s, 3)},    {"cloth_name", columnText(s, 4)}, {"work_type", columnText(s, 5)},
                    {"qty", qty(s, 6)},
                    {"rate", columnText(s, 7).empty() ? paise(s, 8) : columnText(s, 7)},
                    {"amount", paise(s, 9)}};
    };
    // The ten columns lineRow reads, in its order. The names b and i bind the queries that use
    // them to bills and bill_items under those names.
    const std::string lineColumns = "b.bill_date, b.deliv_date, b.bill_no, b.client_name, i.cloth_name, i.work_type, "
                                    "i.qty, i.rate_text, i.rate_paise, i.amount_paise";

    {
        const Json want = listOf("bills",
                                 "SELECT booking_no, " + billColumns +
                                     " FROM bills WHERE branch_code = 'BR01' ORDER BY bill_date, bill_time, bill_id",
                                 [&](sqlite3_stmt *s) { return billRow(s, 1, Json{{"booking_no", columnText(s, 0)}}); });
        // Two empty lists would compare equal, so the shop must have bills to show.
        ASSERT_GT(want["bills"].size(), 5u);
        expectSame("/applications/revudavedaraz/reports/summary_report.php", kAllTime, want);
    }
    // All must act as no filter: the reference has no condition on the status, and rows in any
    // spelling of it are expected.
    expectSame("/applications/revudavedaraz/reports/bill_status_report.php", with(kAllTime, {{"billStatus", "All"}}),
               listOf("bills",
                      "SELECT " + billColumns + " FROM bills WHERE branch_code = 'BR01' ORDER BY bill_date, bill_time, bill_id",
                      [&](sqlite3_stmt *s) { return billRow(s, 0, Json::object()); }));
    // bill_type is put after the shared columns, at 10, and goes into the row last. Within a bill
    // the items follow their number.
    expectSame("/applications/revudavedaraz/reports/detail_report.php", kAllTime,
               listOf("bills",
                      "SELECT " + lineColumns + ", b.bill_type FROM bill_items i JOIN bills b ON b.bill_id = i.bill_id "
                      "WHERE b.branch_code = 'BR01' ORDER BY b.bill_date, b.bill_time, b.bill_id, i.bill_item_no",
                      [&](sqlite3_stmt *s) {
                          Json row = lineRow(s);
                          row["bill_type"] = columnText(s, 10);
                          return row;
                      }));
    // The stored work type is trimmed and folded before it is compared, but comes back as stored.
    // The order is that of the delivery, not of the bill, and bills without a delivery time are
    // left out.
    expectSame("/applications/revudavedaraz/reports/job_type_report.php",
               with(kAllTime, {{"billType", "Press"}, {"jobType", "normal"}}),
               listOf("bills",
                      "SELECT " + lineColumns + " FROM bill_items i JOIN bills b ON b.bill_id = i.bill_id "
                      "WHERE b.branch_code = 'BR01' AND b.bill_type = 'Press' AND lower(trim(i.work_type)) = 'normal' "
                      "AND b.delivered_at <> '' ORDER BY b.delivered_at, b.bill_id, i.bill_item_no",
                      lineRow));
    // Tax is listed for delivered bills only, under either stored form of the status, and only
    // with a delivery time to sort by.
    expectSame("/applications/varorivova/reports/gst_report.php", kAllTime,
               listOf("bills",
                      "SELECT bill_date, deliv_date, delivered_at, bill_no, client_name, bill_type, tot_qty, bill_amt_paise, "
                      "tot_gst_amt_paise, grand_amt_paise FROM bills WHERE branch_code = 'BR01' "
                      "AND lower(work_status) IN ('delivered', '26') AND delivered_at <> '' ORDER BY delivered_at, bill_id",
                      [&](sqlite3_stmt *s) {
                          const std::int64_t gst = sqlite3_column_int64(s, 8), sgst = split->stateShare(gst);
                          return Json{{"bill_date", columnText(s, 0)},      {"deliv_date", columnText(s, 1)},
                                      {"delivered_date", columnText(s, 2)}, {"bill_no", columnText(s, 3)},
                                      {"c_name", columnText(s, 4)},         {"bill_type", columnText(s, 5)},
                                      {"tot_qty", qty(s, 6)},               {"bill_amt", paise(s, 7)},
                                      {"s_gst_amt", standin::formatPaise(sgst)},
                                      {"c_gst_amt", standin::formatPaise(gst - sgst)},
                                      {"grand_amt", paise(s, 9)}};
                      }));
    {
        // A page of two of the payments, with the count of all and whether more follow.
        const std::string payments =
            "FROM client_ledger l JOIN bills b ON b.bill_id = l.bill_id WHERE l.branch_code = 'BR01' "
            "AND l.kind = 'bill_delivery'";
        // Counted with the same FROM and WHERE that the pages use, so that count and rows cannot
        // drift apart.
        std::int64_t total = 0;
        each("SELECT COUNT(*) " + payments, [&](sqlite3_stmt *s) { total = sqlite3_column_int64(s, 0); });
        // With at least four payments, page 1 is full and more follow, and page 2 has two rows as
        // well.
        ASSERT_GT(total, 3);
        for (const int page : {1, 2, 9}) {
            // Page 9 skips 16 payments. If there are no more than that, the list must be empty
            // while the count still gives them all.
            Json want = listOf("payments",
                               "SELECT l.entry_id, l.entry_date, l.entry_time, b.bill_no, b.client_name, b.grand_amt_paise, "
                               "l.paid_paise, l.mop, b.bill_type " +
                                   payments + " ORDER BY l.entry_date, l.entry_time, l.entry_id LIMIT 2 OFFSET " +
                                   std::to_string((page - 1) * 2),
                               [&](sqlite3_stmt *s) {
                                   // The number is the ledger's entry id, sent as text and not as
                                   // a number.
                                   return Json{{"payment_no", std::to_string(sqlite3_column_int64(s, 0))},
                                               {"paid_date", columnText(s, 1)},
                                               {"paid_time", columnText(s, 2)},
                                               {"bill_no", columnText(s, 3)},
                                               {"c_name", columnText(s, 4)},
                                               {"grand_amt", paise(s, 5)},
                                               {"paid_amt", paise(s, 6)},
                                               {"mode_of_payment", columnText(s, 7)},
                                               {"bill_type", columnText(s, 8)}};
                               });
            want["totalCount"] = total;
            // What lies before the page plus what is on it, against the total: with four payments
            // page 1 gives 0 + 2 < 4, so more follow, and page 2 gives 2 + 2 < 4, which is false.
            want["hasMore"] = (page - 1) * 2 + static_cast<std::int64_t>(want["payments"].size()) < total;
            expectSame("/applications/veltraneappapi/reports/bill_paid_report.php",
                       with(kAllTime, {{"page", std::to_string(page)}, {"pageSize", "2"}}), want);
        }
    }
    // The list's name starts with a capital here. An expense whose user is no longer known shows
    // the user id in place of the name.
    expectSame("/applications/varorivova/reports/expenses_report.php", kAllTime,
               listOf("Expenses",
                      "SELECT e.exp_date, e.exp_time, COALESCE(u.user_name, e.user_id), e.exp_name, e.exp_descrp, "
                      "e.amount_paise FROM daily_expenses e LEFT JOIN users u ON u.user_id = e.user_id "
                      "WHERE e.branch_code = 'BR01' ORDER BY e.exp_date, e.exp_time, e.exp_no",
                      [&](sqlite3_stmt *s) {
                          return Json{{"date", columnText(s, 0)},     {"time", columnText(s, 1)},
                                      {"user_name", columnText(s, 2)}, {"exp_name", columnText(s, 3)},
                                      {"exp_descrp", columnText(s, 4)}, {"exp_amt", paise(s, 5)}};
                      }));
    // Dues paid and advances taken: the ledger's rows of the kind with their client.
    for (const auto &[path, kind, list, amount] :
         {std::tuple{"/applications/veltraneappapi/reports/pend_paid_report.php", "dues", "pendings", "paid_amt"},
          std::tuple{"/applications/varorivova/reports/advance_amt_report.php", "advance", "advance", "adv_amt"}}) {
        // The two reports differ only in the kind of ledger row, the list's name and the amount's
        // name. The LEFT JOIN keeps entries without a client, with an empty name and number.
        const Json want = listOf(list,
                                 std::string("SELECT l.entry_date, l.entry_time, COALESCE(c.c_name, ''), COALESCE(c.mobile, ''), "
                                             "l.paid_paise, l.mop FROM client_ledger l LEFT JOIN clients c ON "
                                             "c.client_id = l.client_id WHERE l.branch_code = 'BR01' AND l.kind = '") +
                                     kind + "' ORDER BY l.entry_date, l.entry_time, l.entry_id",
                                 [&, amount = amount](sqlite3_stmt *s) {
                                     // amount is captured under its own name with an initializer,
                                     // because C++17 does not let a lambda capture a structured
                                     // binding directly.
                                     return Json{{"date", columnText(s, 0)},        {"time", columnText(s, 1)},
                                                 {"c_name", columnText(s, 2)},      {"c_mobileno1", columnText(s, 3)},
                                                 {amount, paise(s, 4)},             {"mode_of_payment", columnText(s, 5)}};
                                 });
        EXPECT_FALSE(want[list].empty()) << path;
        expectSame(path, with(kAllTime, {{"MOP", "All"}}), want);
    }
    // Paid is the sum of the bill's ledger rows, 0 if there are none. The mode is the latest one
    // that is not empty, so a later entry without a mode does not hide it.
    expectSame("/applications/revudavedaraz/reports/delivered_clothes_report.php", kAllTime,
               listOf("bills",
                      "SELECT b.delivered_at, b.booking_no, b.bill_no, b.bill_type, b.tot_qty, b.deliv_qty, b.grand_amt_paise, "
                      "(SELECT COALESCE(SUM(l.paid_paise), 0) FROM client_ledger l WHERE l.bill_id = b.bill_id), "
                      "COALESCE((SELECT l.mop FROM client_ledger l WHERE l.bill_id = b.bill_id AND l.mop <> '' "
                      "ORDER BY l.entry_id DESC LIMIT 1), ''), b.client_name FROM bills b WHERE b.branch_code = 'BR01' "
                      "AND b.work_status IN ('Delivered', '26') AND b.delivered_at <> '' ORDER BY b.delivered_at, b.bill_id",
                      [&](sqlite3_stmt *s) {
                          const double total = sqlite3_column_double(s, 4), delivered = sqlite3_column_double(s, 5);
                          // Rounds away from zero on either side, because total - delivered can
                          // fall below zero: -1.5 gives -1500000.5, cut to -1500000. Adding 0.5
                          // there would give -1499999.
                          const auto q = [](double v) {
                              return standin::formatMicros(static_cast<std::int64_t>(v * 1e6 + (v < 0 ? -0.5 : 0.5)), 0);
                          };
                          return Json{{"delivered_datetime", columnText(s, 0)}, {"booking_no", columnText(s, 1)},
                                      {"bill_no", columnText(s, 2)},            {"service_type", columnText(s, 3)},
                                      {"tot_qty", q(total)},                    {"deliv_qty", q(delivered)},
                                      {"pending_qty", q(total - delivered)},    {"bill_grand_amt", paise(s, 6)},
                                      {"total_paid_amt", paise(s, 7)},          {"bill_mop", columnText(s, 8)},
                                      {"c_name", columnText(s, 9)}};
                      }));
    {
        // The status changes of bills and bookings, with the hostile void reasons and names.
        Json rows = Json::array();
        // The last column, 0 for bookings and 1 for bills, orders the two kinds when their times
        // are equal. It comes before change_id because the ids are from two tables and say nothing
        // about each other. A booking gives its reason when voided or rejected, a bill only when
        // voided.
        each("SELECT s.changed_at, 'booking', k.service_type, k.booking_no, s.from_status, s.to_status, s.user_id, "
             "COALESCE(u.user_name, ''), CASE WHEN s.to_status IN ('Void', 'Rejected') THEN k.void_reason ELSE '' END, "
             "s.change_id, 0 FROM booking_status_changes s JOIN bookings k ON k.booking_id = s.booking_id "
             "LEFT JOIN users u ON u.user_id = s.user_id WHERE k.branch_code = 'BR01' "
             "UNION ALL SELECT s.changed_at, 'bill', b.bill_type, b.bill_no, s.from_status, s.to_status, s.user_id, "
             "COALESCE(u.user_name, ''), CASE WHEN s.to_status = 'Void' THEN b.void_reason ELSE '' END, s.change_id, 1 "
             "FROM bill_status_changes s JOIN bills b ON b.bill_id = s.bill_id LEFT JOIN users u ON u.user_id = s.user_id "
             "WHERE b.branch_code = 'BR01' ORDER BY 1, 11, 10",
             [&](sqlite3_stmt *s) {
                 const std::string event = columnText(s, 1);
                 Json row{{"changed_at", columnText(s, 0)}, {"event_type", event}};
                 // The same column goes under a different name for each kind, so a reader of the
                 // answer must look at event_type first.
                 row[event == "booking" ? "service_type" : "bill_type"] = columnText(s, 2);
                 row["reference_no"] = columnText(s, 3);
                 row["old_status"] = columnText(s, 4);
                 row["new_status"] = columnText(s, 5);
                 row["changed_by_user_id"] = columnText(s, 6);
                 row["changed_by_name"] = columnText(s, 7);
                 row["action"] = "Status changed to " + columnText(s, 5);
                 row["reason"] = columnText(s, 8);
                 rows.push_back(row);
             });
        ASSERT_FALSE(rows.empty());
        Json want = Json::object();
        want["status"] = "success";
        want["history"] = rows;
        expectSame("/applications/varorivova/reports/employee_history_report.php", with(kAllTime, {{"scope", "All"}}),
                   want);
    }
}

// The reports whose figures take more than one read (the dues' last rise, the advance's last
// change, a booking's payments, the day figures): their rows against the same rows read apart.
TEST_F(BigAnswers, TheReportsOfComputedFiguresKeepTheirHostileTexts) {
    // Every name the answers carry must come back as stored, whatever it holds.
    std::vector<std::string> names;
    // Read after the names were made hostile, so these are the exact bytes the reports should give
    // back.
    each("SELECT DISTINCT c_name FROM clients WHERE branch_code = 'BR01'", [&](sqlite3_stmt *s) { names.push_back(columnText(s, 0)); });
    const auto namesOf = [](const Json &list, const char *key) {
        std::vector<std::string> out;
        for (const Json &row : list)
            out.push_back(row.at(key).get<std::string>());
        return out;
    };
    // The figures of these reports are not worked out again here. Each is held to the number of
    // rows that countSql finds and to having a name in each row, which shows that the answer
    // parses with the hostile texts in it.
    struct Case {
        std::string path;
        Fields fields;
        const char *list, *nameKey, *countSql;
    } const cases[] = {
        {"/applications/veltraneappapi/reports/pending_amt_report.php", {{"branch_code", "BR01"}}, "pendings", "c_name",
         "SELECT COUNT(*) FROM client_balances WHERE branch_code = 'BR01' AND pending_paise > 0"},
        {"/applications/varorivova/reports/advance_remain_report.php", {{"branch_code", "BR01"}, {"sort", "name_asc"}},
         "advance_remains", "c_name",
         "SELECT COUNT(*) FROM client_balances WHERE branch_code = 'BR01' AND advance_paise > 0"},
        {"/applications/varorivova/reports/bookings_report.php", kAllTime, "bills", "c_name",
         "SELECT COUNT(*) FROM bookings WHERE branch_code = 'BR01' AND pickup_date BETWEEN '2000-01-01' AND '2099-12-31'"},
        {"/applications/varorivova/reports/advance_spend_report.php", kAllTime, "spends", "c_name",
         "SELECT COUNT(*) FROM client_ledger WHERE branch_code = 'BR01' AND kind IN ('bill_delivery', 'booking_delivery') "
         "AND advance_delta_paise < 0"},
        {"/applications/revudavedaraz/reports/pending_clothes_deliveries_report.php", kAllTime, "bills", "client_name",
         "SELECT COUNT(*) FROM delivery_events WHERE branch_code = 'BR01'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Starts at -1, which no list size can equal, so a count that was never read cannot pass.
        std::int64_t count = -1;
        each(c.countSql, [&](sqlite3_stmt *s) { count = sqlite3_column_int64(s, 0); });
        const Json got = answer(c.path, c.fields);
        ASSERT_FALSE(got.is_discarded());
        EXPECT_EQ(got.value("status", ""), "success");
        ASSERT_TRUE(got.contains(c.list));
        EXPECT_EQ(static_cast<std::int64_t>(got[c.list].size()), count);
        // The shop must have rows for each of these reports; otherwise the loop below would check
        // nothing.
        EXPECT_GT(count, 0);
        for (const Json &row : got[c.list])
            EXPECT_TRUE(row.at(c.nameKey).is_string());
    }
    // Revenue: a row per day with money, and totals that are the rows' sums.
    const Json revenue = answer("/applications/revudavedaraz/reports/revenue_report.php", kAllTime);
    ASSERT_TRUE(revenue.contains("rows"));
    ASSERT_FALSE(revenue["rows"].empty());
    for (const char *key : {"bill_amount", "bill_paid_amt", "booking_amount", "booking_paid_amt", "advance_amount",
                            "pend_paid_amt"}) {
        // Summed in whole paise, so no rounding creeps in over the days, and formatted only at the
        // end to be compared with the text of the total.
        std::int64_t sum = 0;
        for (const Json &row : revenue["rows"])
            sum += standin::microsToPaise(*standin::parseMicros(row.at(key).get<std::string>()));
        EXPECT_EQ(revenue["totals"].at(key), standin::formatPaise(sum)) << key;
    }
    // The ordered Json keeps the sequence of the body, so this shows that status is really written
    // first.
    EXPECT_EQ(revenue.begin().key(), "status");
    const std::vector<std::string> pendingNames =
        namesOf(answer("/applications/veltraneappapi/reports/pending_amt_report.php", {{"branch_code", "BR01"}})["pendings"],
                "c_name");
    // Looked up as a whole text: a name that was cut, escaped twice or lost a control character
    // would not be found.
    for (const std::string &n : pendingNames)
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
}

}  // namespace
