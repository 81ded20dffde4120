/*
 * Runs each test against a server of its own inside the test process and talks to it over loopback
 * HTTP. SetUp builds the server from options() and then the client; the request helpers encode a
 * form, post it and return an Answer, whose readers parse the body afresh at each call. TearDown
 * reads the server's query plans before destroying it and reports full scans of growing tables as
 * failures. The hold helpers work in the order hold, send from another thread, wait, release. The
 * file-database fixture picks its path before the base SetUp, which reads it through options().
 */
#include "server_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cctype>
#include <map>
#include <regex>
#include <set>

#include <cctype>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

std::string formEncode(const Fields &fields) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const auto &[name, value] : fields) {
        if (!out.empty())
            out += '&';
        // Name and value run through the same encoder; comparing the pointer tells which of them
        // was just written, so "=" follows the name only.
        for (const std::string *part : {&name, &value}) {
            // The byte must be unsigned: std::isalnum accepts no other negative value than EOF,
            // and c >> 4 has to stay within 0 to 15 as an index into hex. "+" is 0x2B and becomes
            // "%2B".
            for (unsigned char c : *part) {
                if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    out += '%';
                    out += hex[c >> 4];
                    out += hex[c & 15];
                }
            }
            if (part == &name)
                out += '=';
        }
    }
    return out;
}

namespace {

nlohmann::json parsed(const std::string &body) {
    // With exceptions turned off, a body that is not JSON gives a discarded value. It is turned
    // into null, so callers need no error path: null is no object and contains nothing.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

nlohmann::json member(const std::string &body, const char *key) {
    const nlohmann::json json = parsed(body);
    // The key is checked first because operator[] on a const object requires it to exist. A
    // missing key and a null value both come out as null.
    return json.is_object() && json.contains(key) ? json[key] : nlohmann::json();
}

}  // namespace

bool Answer::isObject() const { return parsed(body).is_object(); }

bool Answer::has(const char *key) const {
    const nlohmann::json json = parsed(body);
    return json.is_object() && json.contains(key);
}

// A number or boolean counts as no text: for {"n": 5} this gives "" while at("/n") gives "5".
std::string Answer::text(const char *key) const {
    const nlohmann::json value = member(body, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Three outcomes stay apart: true, false and nothing. The string "true" is no boolean and gives
// nothing, so comparing the result with either true or false then fails.
std::optional<bool> Answer::flag(const char *key) const {
    const nlohmann::json value = member(body, key);
    return value.is_boolean() ? std::optional<bool>(value.get<bool>()) : std::nullopt;
}

std::string Answer::at(const std::string &pointer) const {
    const nlohmann::json json = parsed(body);
    // The pointer must be empty or start with "/"; any other text makes the json_pointer
    // constructor throw.
    const nlohmann::json::json_pointer where(pointer);
    if (json.is_discarded() || !json.contains(where))
        return "<missing>";
    const nlohmann::json &value = json.at(where);
    return value.is_string() ? value.get<std::string>() : value.dump();
}

size_t Answer::size(const std::string &pointer) const {
    const nlohmann::json json = parsed(body);
    const nlohmann::json::json_pointer where(pointer);
    if (!json.contains(where))
        return 0;
    const nlohmann::json &value = json.at(where);
    // nlohmann-json reports size 1 for a string or number, so only arrays and objects are asked
    // for theirs.
    return value.is_array() || value.is_object() ? value.size() : 0;
}

std::string billingPath(const Kind &kind, const std::string &file) {
    std::string name = file;
    // Only the first "%s" is replaced, and a name without one is kept. For kWashing, folder and
    // word differ: "update_%s_bill.php" becomes "washing/update_wash_bill.php".
    if (const size_t mark = name.find("%s"); mark != std::string::npos)
        name.replace(mark, 2, kind.word);
    return std::string("/applications/varorivova/billing/") + kind.folder + "/" + name;
}

namespace {

// A failed connection leaves the defaults, answered false and status 0, so a test can tell it from
// an HTTP error. The result must be checked before it is dereferenced.
Answer toAnswer(const httplib::Result &result) {
    Answer answer;
    if (!result)
        return answer;
    answer.answered = true;
    answer.status = result->status;
    answer.contentType = result->get_header_value("Content-Type");
    answer.body = result->body;
    return answer;
}

}  // namespace

standin::ServerOptions ServerTest::options() const {
    standin::ServerOptions o;
    o.seedDemo = true;
    o.testControls = true;
    return o;
}

void ServerTest::SetUp() {
    // options() is virtual and is called here, not in a constructor, so a derived fixture's
    // version takes effect.
    server = std::make_unique<standin::StandinServer>(options());
    server->start();
    // The port is read after start(), once the server is running. A request on this client that
    // takes over ten seconds to answer counts as unanswered.
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_connection_timeout(std::chrono::seconds(5));
    client->set_read_timeout(std::chrono::seconds(10));
}

namespace {

// Tables that grow with a shop's use: a query must find its rows of them through an index.
const std::set<std::string> kGrowingTables{
    "bills",          "bill_items",      "bill_status_changes", "bookings",        "booking_items",
    "booking_status_changes", "delivery_events", "clients",      "client_details",  "client_ledger",
    "daily_expenses", "notifications",   "sessions",            "registrations",   "support_tickets",
    "support_ticket_notes", "suggestions", "broadcasts",        "push_tokens",     "shop_holidays",
    "shop_closures"};

// The aliases a view's own query uses, which its plan shows when SQLite flattens it.
const std::map<std::string, std::map<std::string, std::string>> kViewAliases{
    {"client_balances", {{"c", "clients"}, {"l", "client_ledger"}}}};

std::string lowerText(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// Alias (or table name) → table, from the FROM and JOIN clauses of the statement.
std::map<std::string, std::string> aliasesOf(const std::string &sql) {
    // Words that may follow a table name directly. In "from bills where" the pattern below takes
    // "where" for an alias, and this list throws it out.
    static const std::set<std::string> kNotAliases{"where", "left", "join", "inner", "cross", "on", "using", "order",
                                                   "group", "limit", "set", "union", "natural", "outer", "having",
                                                   "values", "returning", "window", "except", "intersect"};
    // Group 1 is the table, group 2 an alias with or without "as". "FROM bills b JOIN clients AS
    // c" yields b for bills and c for clients.
    static const std::regex kFrom(R"(\b(?:from|join)\s+([a-z_][a-z0-9_]*)(?:\s+(?:as\s+)?([a-z_][a-z0-9_]*))?)",
                                  std::regex::icase);
    std::map<std::string, std::string> out;
    const std::string text = lowerText(sql);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kFrom); it != std::sregex_iterator(); ++it) {
        const std::string table = (*it)[1], alias = (*it)[2];
        // The table also maps to itself, since a plan names it directly when the statement gives
        // no alias.
        out[table] = table;
        if (!alias.empty() && !kNotAliases.count(alias))
            out[alias] = table;
        // A view's inner aliases are added with emplace, which does not overwrite, so an alias of
        // the statement itself wins over the same letter inside the view.
        if (auto view = kViewAliases.find(table); view != kViewAliases.end())
            for (const auto &[a, t] : view->second)
                out.emplace(a, t);
    }
    return out;
}

}  // namespace

std::vector<std::string> fullScans(standin::StandinServer &server) {
    std::vector<std::string> out;
    for (const auto &[sql, plan] : server.queryPlans()) {
        const auto aliases = aliasesOf(sql);
        for (const std::string &line : plan) {
            // "SCAN x", "SCAN x USING INDEX ...": every row of x; an automatic index is built by one.
            std::string name;
            // The name ends at the next space or at the end of the line: "SCAN b USING INDEX x"
            // and "SCAN b" both give "b". In the SEARCH branch it starts at 7, the length of
            // "SEARCH ".
            if (line.rfind("SCAN ", 0) == 0)
                name = line.substr(5, line.find(' ', 5) == std::string::npos ? std::string::npos : line.find(' ', 5) - 5);
            else if (line.find("AUTOMATIC") != std::string::npos && line.rfind("SEARCH ", 0) == 0)
                name = line.substr(7, line.find(' ', 7) - 7);
            // Searches through a permanent index and plan lines of other kinds, such as those
            // about sorting, leave the name empty.
            if (name.empty())
                continue;
            // The plan shows the alias, so it is resolved to its table; a name not found there is
            // taken as the table itself. Tables outside kGrowingTables may be scanned freely.
            const auto a = aliases.find(lowerText(name));
            const std::string table = a != aliases.end() ? a->second : lowerText(name);
            if (kGrowingTables.count(table))
                out.push_back(line + " (" + table + ") in: " + sql);
        }
    }
    return out;
}

void ServerTest::TearDown() {
    // The client goes first and the server last, because the plans are read from the live server
    // in between. The server can be null when a derived SetUp stopped early, as gtest runs
    // TearDown even then. Each scan is a non-fatal failure, so all of them are listed.
    client.reset();
    // Every statement this test made the server prepare reads the growing tables through an index.
    if (server)
        for (const std::string &scan : fullScans(*server))
            ADD_FAILURE() << "full scan of a growing table: " << scan;
    server.reset();
}

Answer ServerTest::post(const std::string &path, const Fields &fields) {
    return postRaw(path, formEncode(fields), kFormType);
}

Answer ServerTest::postRaw(const std::string &path, const std::string &body, const std::string &contentType) {
    return toAnswer(client->Post(path, body, contentType));
}

Answer ServerTest::get(const std::string &path) { return toAnswer(client->Get(path)); }

std::vector<Answer> ServerTest::sendTogether(const std::vector<Request> &requests, size_t width) {
    // The vector has its full size before any thread starts. Each thread writes only its own
    // element, so no lock is needed and the answers keep the order of the requests.
    std::vector<Answer> answers(requests.size());
    // Five requests with width 2 go as 0-1, 2-3 and 4. The width must be at least 1, or first
    // would never advance.
    for (size_t first = 0; first < requests.size(); first += width) {
        const size_t end = std::min(requests.size(), first + width);
        std::atomic<size_t> ready{0};
        std::vector<std::thread> group;
        for (size_t i = first; i < end; ++i)
            group.emplace_back([&, i] {
                httplib::Client own("127.0.0.1", server->port());
                own.set_connection_timeout(std::chrono::seconds(5));
                // Longer than the shared client's ten seconds, so a request that has to wait
                // behind others of its group can still get its answer.
                own.set_read_timeout(std::chrono::seconds(60));
                const Request &r = requests[i];
                // Each thread counts itself and spins until the whole group is counted. The target
                // is end - first, not width, as a shorter last group would otherwise wait forever.
                ++ready;
                while (ready < end - first)
                    std::this_thread::yield();
                answers[i] = toAnswer(r.method == "GET" ? own.Get(r.path) : own.Post(r.path, r.body, r.contentType));
            });
        // Joining here ends one group before the next begins, and keeps ready and the other
        // captured references alive while the threads use them.
        for (std::thread &t : group)
            t.join();
    }
    return answers;
}

void ServerTest::holdWhereTheDatabaseIsLetGo(const std::string &path) {
    const Answer a = post("/__test/hold_let_go", {{"path", path}});
    ASSERT_EQ(a.text("status"), "success") << a.body;
}

// Without an answer or a "held" value the result is -1, which matches no real count, so
// waitUntilHeld() simply polls on.
int ServerTest::heldCount() {
    const std::string held = get("/__test/held").at("/held");
    return held == "<missing>" ? -1 : std::stoi(held);
}

bool ServerTest::waitUntilHeld(int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The count must match exactly; more held requests than asked for do not end the wait. Polling
    // uses the shared client, so the requests to be held have to come from other threads with
    // clients of their own. A timeout only returns false and records no failure, so the caller
    // must check the result.
    while (heldCount() != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void ServerTest::release() { EXPECT_EQ(post("/__test/release", {}).text("status"), "success"); }

void ServerTest::fault(const Fields &fields) {
    const Answer a = post("/__test/fault", fields);
    ASSERT_EQ(a.status, 200) << a.body;
    ASSERT_EQ(a.text("status"), "success") << a.body;
}

Answer ServerTest::login(const std::string &userId, const std::string &loginName, const std::string &password,
                         const std::string &deviceId) {
    return post(kLoginPath, {{"userid", userId},
                             {"loginname", loginName},
                             {"password", password},
                             {"device_id", deviceId},
                             {"device_name", "shop-pc"},
                             {"manufacturer", "Maker"},
                             {"model", "Linux PC"},
                             {"android_version", "N/A"},
                             {"api_version", "N/A"},
                             {"ip_address", "192.168.1.20"},
                             {"login_datetime", "2025-01-15 10:30:00.123"}});
}

// A function that returns a value cannot use ASSERT, so failures are recorded with EXPECT and the
// list is returned empty when the body is no array.
std::vector<standin::LoggedRequest> ServerTest::requestsOverHttp() {
    std::vector<standin::LoggedRequest> list;
    const Answer a = get("/__test/requests");
    EXPECT_EQ(a.status, 200);
    const nlohmann::json json = parsed(a.body);
    EXPECT_TRUE(json.is_array()) << a.body;
    if (!json.is_array())
        return list;
    for (const auto &r : json) {
        // A missing or non-string field fails the test but reads as "", so the remaining records
        // are still collected.
        const auto field = [&r](const char *key) {
            EXPECT_TRUE(r.contains(key) && r[key].is_string()) << key;
            return r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : std::string();
        };
        list.push_back({field("method"), field("path"), field("content_type"), field("body")});
    }
    return list;
}

Answer ServerTest::createBill(const Kind &kind, const std::string &billDate, const std::string &whatsapp,
                              const std::string &userId, const std::string &branch, const Fields &extra) {
    Fields fields = {{"bill_type", kind.billType}, {"client_name", "Meera Iyer"}, {"whatsapp_no", whatsapp},
                     {"user_id", userId},          {"branch_code", branch},     {"bill_date", billDate},
                     {"bill_time", "10:15:00"},    {"deliv_date", billDate}};
    // Extra fields are appended, not merged: one that repeats a name above is sent as a second
    // field of that name.
    fields.insert(fields.end(), extra.begin(), extra.end());
    return post(billingPath(kind, "create_bill.php"), fields);
}

Answer ServerTest::addLine(const Kind &kind, const std::string &billId, const std::string &billNo,
                           const std::string &cloth, const std::string &qty, const std::string &rate,
                           const std::string &userId, const std::string &branch) {
    // Dates, mobile number and work type are fixed, and the line's total goes as "0.00" whatever
    // quantity and rate are.
    return post(billingPath(kind, "update_%s_bill.php"), {{"bill_id", billId},
                                                          {"billno", billNo},
                                                          {"userid", userId},
                                                          {"branch_code", branch},
                                                          {"bdate", "15-01-2025"},
                                                          {"delidate", "18-01-2025"},
                                                          {"whatsappNo", "9876543210"},
                                                          {"clthname", cloth},
                                                          {"worktype", "Normal"},
                                                          {"clthqty", qty},
                                                          {"clthrat", rate},
                                                          {"clthtotamt", "0.00"}});
}

Answer ServerTest::viewItems(const Kind &kind, const std::string &billId, const std::string &billNo,
                             const std::string &userId, const std::string &branch) {
    // Field names are not uniform across the endpoints: "userId" and "billNo" here, "userid" and
    // "billno" in addLine(), "user_id" in createBill().
    return post(billingPath(kind, "view_%s_bill_items.php"),
                {{"userId", userId}, {"bill_id", billId}, {"billNo", billNo}, {"branch_code", branch}});
}

void FileDbServerTest::SetUp() {
    std::string pattern = ::testing::TempDir() + "standin-server-XXXXXX";
    // mkstemp replaces the X's in place and creates the file, so tests running side by side get
    // different paths. Only the name is needed, hence the close; SQLite takes the empty file as a
    // new database.
    const int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    close(fd);
    dbPath = pattern;
    // Must come after dbPath is set, because the base SetUp builds the server from options(),
    // which copies the path.
    ServerTest::SetUp();
}

void FileDbServerTest::TearDown() {
    // The server has to be gone before its files are deleted. "-wal" and "-shm" are SQLite's side
    // files and may not exist; a failed removal is ignored.
    ServerTest::TearDown();
    for (const char *suffix : {"", "-wal", "-shm"})
        std::remove((dbPath + suffix).c_str());
    std::error_code ec;
    std::filesystem::remove_all(dbPath + ".files", ec);  // the served files beside the database
}

standin::ServerOptions FileDbServerTest::options() const {
    // Starts from the base options, so the demo seed and the test controls stay on.
    standin::ServerOptions o = ServerTest::options();
    o.dbPath = dbPath;
    return o;
}

std::vector<std::vector<std::string>> FileDbServerTest::rows(const std::string &sql) {
    std::vector<std::vector<std::string>> result;
    sqlite3 *db = nullptr;
    EXPECT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    // The server uses the same file, so a lock it holds is waited out for up to five seconds
    // instead of failing the query at once.
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    // Every call opens its own connection and sees only what the server has committed. The
    // callback is a C function pointer and so can capture nothing; the result table reaches it
    // through the void pointer. SQLite passes a null pointer for NULL, which must not be made into
    // a std::string.
    const int rc = sqlite3_exec(
        db, sql.c_str(),
        [](void *out, int n, char **values, char **) {
            auto &table = *static_cast<std::vector<std::vector<std::string>> *>(out);
            table.emplace_back();
            for (int i = 0; i < n; ++i)
                table.back().push_back(values[i] ? values[i] : "NULL");
            return 0;
        },
        &result, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql;
    // The message is allocated by SQLite and must be freed by it; without an error the pointer is
    // null, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
    return result;
}

// Going through rows() means a failing statement fails the test too.
void FileDbServerTest::exec(const std::string &sql) { rows(sql); }
