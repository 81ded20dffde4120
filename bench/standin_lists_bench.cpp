// The stand-in's big lists beside bare anchors, in turns: the booking search's first page with
// 10,000 bookings (each with an item) and the client list of 10,000 clients, each against a bare
// httplib server on the same database that reads the same rows with one plain SQLite query and
// writes them by hand (the booking anchor also counts every match by status, as the search does).
// The project is the stand-in program, BENCH_STANDIN=path another build's (which then also makes
// the database's schema). Then the stand-in program's memory after refused 10 MB bodies.
// Prints, per row, the project's and the anchor's median and the median and min-max of the
// pair ratios; then where the client list's time goes: the query alone (the stand-in's own SQL,
// every value read), the JSON writing (query and hand-written JSON, less the query), the HTTP
// exchange of an answer that size from a bare server, and whether the answer is compressed for a
// client that offers gzip (as Qt does). Run it with 100000 rows for a shop of that size.
//   standin_lists_bench [pairs, default 15] [rows, default 10000]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sqlite3.h>

#include "standin_program.h"

extern char **environ;

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void exec(sqlite3 *h, const char *sql) { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }

// The demo shop plus `count` bookings of the last 25 days, each with one item, and `count` clients.
void stock(const std::string &db, int count) {
    {
        // The schema and the demo shop as the program under test makes them (its own indexes).
        StandinProgram seed = startStandinProgram(db);
        if (seed.pid > 0) {
            kill(seed.pid, SIGTERM);
            waitpid(seed.pid, nullptr, 0);
        }
    }
    sqlite3 *h = nullptr;
    sqlite3_open(db.c_str(), &h);
    exec(h, "BEGIN");
    sqlite3_stmt *b = nullptr, *i = nullptr, *c = nullptr, *d = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO bookings (booking_no, branch_code, client_name, client_mobile, service_type, status, "
                       "created_at, billing_required, quantity, pickup_date, pickup_time) "
                       "VALUES (?, 'BR01', ?, ?, 'Washing', 'Picked', ?, 'No', ?, ?, '10:30:00')",
                       -1, &b, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO booking_items (booking_id, service_type, quantity) VALUES (?, 'Washing', ?)", -1,
                       &i, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO clients (branch_code, c_name, mobile, created_at) VALUES ('BR01', ?, ?, '2025-01-01')",
                       -1, &c, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO client_details (client_id, email, city, area, street) VALUES (?, ?, 'Pune', 'Kothrud', 'Lake Road')",
                       -1, &d, nullptr);
    const std::time_t now = std::time(nullptr);
    for (int n = 1; n <= count; ++n) {
        const std::time_t at = now - static_cast<std::time_t>(n) * (25 * 24 * 3600 / count);
        std::tm local{};
        localtime_r(&at, &local);
        char created[32], day[16];
        std::strftime(created, sizeof created, "%Y-%m-%d %H:%M:%S", &local);
        std::strftime(day, sizeof day, "%Y-%m-%d", &local);
        const std::string no = "BKX" + std::to_string(100000 + n), name = "Client " + std::to_string(n),
                          mobile = "7" + std::to_string(100000000 + n), mail = "c" + std::to_string(n) + "@example.in";
        sqlite3_bind_text(b, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(b, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(b, 3, mobile.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(b, 4, created, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(b, 5, n % 5 + 1);
        sqlite3_bind_text(b, 6, day, -1, SQLITE_TRANSIENT);
        sqlite3_step(b);
        sqlite3_reset(b);
        sqlite3_bind_int64(i, 1, sqlite3_last_insert_rowid(h));
        sqlite3_bind_int(i, 2, n % 5 + 1);
        sqlite3_step(i);
        sqlite3_reset(i);
        sqlite3_bind_text(c, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(c, 2, mobile.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(c);
        sqlite3_reset(c);
        sqlite3_bind_int64(d, 1, sqlite3_last_insert_rowid(h));
        sqlite3_bind_text(d, 2, mail.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(d);
        sqlite3_reset(d);
    }
    for (sqlite3_stmt *s : {b, i, c, d})
        sqlite3_finalize(s);
    exec(h, "COMMIT");
    sqlite3_close(h);
}

void appendJsonText(std::string &out, const unsigned char *text) {
    out += '"';
    if (text)
        for (const unsigned char *p = text; *p; ++p) {
            if (*p == '"' || *p == '\\') out += '\\';
            out += static_cast<char>(*p);
        }
    out += '"';
}

// Rows of `sql` as a JSON list of objects keyed by the column names, written by hand.
std::string bareRows(sqlite3 *h, const char *sql) {
    std::string out = R"({"status":"success","data":[)";
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &s, nullptr);
    bool first = true;
    while (sqlite3_step(s) == SQLITE_ROW) {
        out += first ? "{" : ",{";
        first = false;
        for (int k = 0; k < sqlite3_column_count(s); ++k) {
            if (k) out += ',';
            appendJsonText(out, reinterpret_cast<const unsigned char *>(sqlite3_column_name(s, k)));
            out += ':';
            appendJsonText(out, sqlite3_column_text(s, k));
        }
        out += '}';
    }
    sqlite3_finalize(s);
    return out + "]}";
}

struct Row {
    const char *name;
    std::function<double()> project, anchor;
};

void runRow(const Row &row, int pairs, double goalMs) {
    std::vector<double> p, a, ratio;
    row.project();  // warm both once
    row.anchor();
    for (int n = 0; n < pairs; ++n) {
        // A and B in turns, the first of each pair alternating.
        double x, y;
        if (n % 2) {
            y = row.anchor();
            x = row.project();
        } else {
            x = row.project();
            y = row.anchor();
        }
        p.push_back(x);
        a.push_back(y);
        ratio.push_back(x / y);
    }
    std::printf("ROW %s: project %.1f ms (goal %.0f ms), anchor %.1f ms, ratio median %.2f, min %.2f, max %.2f (%d pairs)\n",
                row.name, median(p), goalMs, median(a), median(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()), pairs);
}

// The stand-in's client-list query (server/routes/clients.cpp), every value of every row read.
constexpr const char *kClientListSql =
    "SELECT c.client_id, c.c_name, d.country_code, c.mobile, d.mobile2, d.email, d.gender, d.dob, "
    "d.anniversary, d.houseno, d.aptname, d.buildno, d.nearby, d.street, d.landmark, d.area, d.pin, d.city, "
    "d.state, d.country, d.gst_no "
    "FROM clients c LEFT JOIN client_details d ON d.client_id = c.client_id "
    "WHERE c.branch_code = 'BR01' ORDER BY c.client_id";

double queryAloneMs(sqlite3 *h) {
    const double t0 = nowMs();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h, kClientListSql, -1, &s, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(s) == SQLITE_ROW)
        for (int k = 0; k < sqlite3_column_count(s); ++k) {
            sqlite3_column_text(s, k);
            bytes += static_cast<size_t>(sqlite3_column_bytes(s, k));
        }
    sqlite3_finalize(s);
    return bytes > 0 ? nowMs() - t0 : -1;
}

double timedPost(httplib::Client &client, const char *path, const std::string &body) {
    const double t0 = nowMs();
    auto r = client.Post(path, body, "application/x-www-form-urlencoded");
    const double t = nowMs() - t0;
    if (!r || r->status != 200 || r->body.size() < 100) std::printf("  (%s failed)\n", path);
    return t;
}

long memoryMiB(pid_t pid, const char *key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10) / 1024;
    return -1;
}

// The stand-in program on the stocked database: memory at rest, after 40 bodies of 10 MB sent
// by 8 clients at once (refused), after 40 of 5 MB (accepted, as large as a test log holds), and
// after two seconds idle.
void memoryRow(const std::string &db) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char *other = std::getenv("BENCH_STANDIN");
    const std::string server = other && *other ? other : STANDIN_SERVER;
    char *argv[] = {const_cast<char *>(server.c_str()), const_cast<char *>("--port"), const_cast<char *>("0"),
                    const_cast<char *>("--db"), const_cast<char *>(db.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, server.c_str(), &actions, nullptr, argv, environ) != 0) return;
    close(out[1]);
    char line[128] = {};
    ssize_t got = read(out[0], line, sizeof line - 1);
    const char *colon = got > 0 ? std::strrchr(line, ':') : nullptr;
    const int port = colon ? std::atoi(colon + 1) : 0;
    const long rest = memoryMiB(pid, "VmRSS:");
    const auto blast = [&](size_t bytes) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, bytes] {
                httplib::Client client("127.0.0.1", port);
                const std::string body = "x=" + std::string(bytes, 'b');
                for (int n = 0; n < 5; ++n) client.Post("/applications/varorivova/lumo_ver_cnt.php", body, "application/x-www-form-urlencoded");
            });
        for (auto &t : threads) t.join();
    };
    blast(10u << 20);
    const long afterRefused = memoryMiB(pid, "VmRSS:");
    blast(5u << 20);
    const long afterAccepted = memoryMiB(pid, "VmRSS:");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("ROW memory: stand-in %ld MiB at rest, %ld MiB after 40 refused 10 MB bodies, %ld MiB after 40 "
                "accepted 5 MB bodies, %ld MiB after 2 s idle, high-water %ld MiB (goal <= 150 MiB)\n",
                rest, afterRefused, afterAccepted, memoryMiB(pid, "VmRSS:"), memoryMiB(pid, "VmHWM:"));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    close(out[0]);
}

}  // namespace

int main(int argc, char **argv) {
    const int pairs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const int count = argc > 2 ? std::max(100, std::atoi(argv[2])) : 10000;
    char dirTemplate[] = "/tmp/standin_lists_XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string db = dir + "/lists.db";
    stock(db, count);

    // The project: the stand-in program (BENCH_STANDIN: another build's) on the stocked file.
    StandinProgram standin = startStandinProgram(db);
    if (standin.port <= 0) return 1;
    httplib::Client project("127.0.0.1", standin.port);
    project.set_read_timeout(60, 0);

    // The anchor: plain SQLite and hand-written JSON behind a bare httplib server.
    sqlite3 *h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
    httplib::Server bare;
    bare.Post("/bookings", [h](const httplib::Request &, httplib::Response &res) {
        // The same work as the stand-in's first page: every match counted by status, then the
        // page's rows with their pieces.
        std::string counts;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(h, "SELECT status, COUNT(*) FROM bookings WHERE branch_code = 'BR01' GROUP BY status", -1, &s,
                           nullptr);
        std::int64_t total = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            counts += counts.empty() ? "" : ",";
            appendJsonText(counts, sqlite3_column_text(s, 0));
            counts += ":" + std::to_string(sqlite3_column_int64(s, 1));
            total += sqlite3_column_int64(s, 1);
        }
        sqlite3_finalize(s);
        std::string page = bareRows(h, "SELECT b.booking_no, b.status, b.created_at, b.pickup_date, b.pickup_time, b.client_name, "
                                       "b.client_mobile, b.service_type, (SELECT SUM(quantity) FROM booking_items i "
                                       "WHERE i.booking_id = b.booking_id) AS total_qty FROM bookings b "
                                       "WHERE b.branch_code = 'BR01' ORDER BY b.created_at DESC LIMIT 20");
        page.resize(page.size() - 1);  // the closing brace: the counts follow
        res.set_content(page + ",\"total\":" + std::to_string(total) + ",\"status_counts\":{" + counts + "}}",
                        "application/json");
    });
    bare.Post("/clients", [h](const httplib::Request &, httplib::Response &res) {
        res.set_content(bareRows(h, "SELECT c.client_id, c.c_name, c.mobile, d.email, d.city, d.area, d.street FROM clients c "
                                    "LEFT JOIN client_details d ON d.client_id = c.client_id WHERE c.branch_code = 'BR01' "
                                    "ORDER BY c.client_id"),
                        "application/json");
    });
    const int barePort = bare.bind_to_any_port("127.0.0.1");
    std::thread bareThread([&] { bare.listen_after_bind(); });
    while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client anchor("127.0.0.1", barePort);

    std::printf("%d bookings and %d clients; load: ", count, count);
    std::fflush(stdout);
    std::system("cat /proc/loadavg");
    runRow({"booking search, first page",
            [&] { return timedPost(project, "/applications/varorivova/booking/search_bookings.php",
                                   "branch_code=BR01&page=1&per_page=20"); },
            [&] { return timedPost(anchor, "/bookings", ""); }},
           pairs, 300);
    runRow({"client list",
            [&] { return timedPost(project, "/applications/revudavedaraz/manage_clients/view_clients.php",
                                   "branch_code=BR01"); },
            [&] { return timedPost(anchor, "/clients", ""); }},
           pairs, 500);
    {
        // Where the client list's time goes, each part's median over the pairs' count of runs.
        std::vector<double> whole, query, queryJson, exchange;
        auto answer = project.Post("/applications/revudavedaraz/manage_clients/view_clients.php", "branch_code=BR01",
                                   "application/x-www-form-urlencoded");
        const size_t size = answer ? answer->body.size() : 0;
        const std::string sameSize(size, 'x');
        bare.Post("/same_size", [&sameSize](const httplib::Request &, httplib::Response &res) {
            res.set_content(sameSize, "application/json");
        });
        httplib::Headers offersGzip = {{"Accept-Encoding", "gzip, deflate"}};
        const auto offered = project.Post("/applications/revudavedaraz/manage_clients/view_clients.php", offersGzip,
                                          "branch_code=BR01", "application/x-www-form-urlencoded");
        const std::string encoding = offered ? offered->get_header_value("Content-Encoding") : "(no answer)";
        for (int n = 0; n < pairs; ++n) {
            whole.push_back(timedPost(project, "/applications/revudavedaraz/manage_clients/view_clients.php",
                                      "branch_code=BR01"));
            query.push_back(queryAloneMs(h));
            const double t0 = nowMs();
            const std::string text = bareRows(h, kClientListSql);
            queryJson.push_back(text.size() > 2 ? nowMs() - t0 : -1);
            exchange.push_back(timedPost(anchor, "/same_size", ""));
        }
        std::printf("ROW client list, where it goes (%zu bytes): stand-in %.1f ms; query alone %.1f ms, JSON writing "
                    "%.1f ms (with the query %.1f ms), HTTP exchange of that size %.1f ms; compression: %s\n",
                    size, median(whole), median(query), median(queryJson) - median(query), median(queryJson),
                    median(exchange), encoding.empty() ? "none (the stand-in drops Accept-Encoding)" : encoding.c_str());
    }
    bare.stop();
    bareThread.join();
    sqlite3_close(h);
    kill(standin.pid, SIGTERM);
    waitpid(standin.pid, nullptr, 0);
    memoryRow(db);
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
