// The stand-in's whole-list answers at a big shop's sizes: the Summary report of the week, All
// Bills of the week and the unread notifications, with 1,000 / 10,000 / 100,000 rows each,
// beside a bare anchor on the same database file (httplib, one plain SQLite query, the JSON
// written by hand). Per row: the time to the first bytes of the answer's body (a chunked
// answer's head comes before any of it) and to the whole answer, over one connection per request
// (the same hand-made client for both sides), project and anchor in turns with the first of each
// pair alternating; the medians, the median of the pair ratios with the least and greatest, the
// answer's size and the machine's load; and how long the version request, sent 20 ms after the
// project's big request on a connection of its own, took (a shop's other requests behind it).
//   standin_answers_bench [pairs, default 5] [sizes, default 1000 10000 100000]
// BENCH_STANDIN=path runs another build's standin-server (the database is made by that build, so
// its own schema and indexes are the ones timed).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sqlite3.h>

extern char **environ;

namespace {

double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one;
}

struct Program {
    pid_t pid = -1;
    int port = 0;
};

// The stand-in program on `db` with `args` after it; its port from its first line.
Program startProgram(const std::string &db, std::vector<std::string> args) {
    Program p;
    int out[2];
    if (pipe(out) != 0) return p;
    p.pid = fork();
    if (p.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const char *other = std::getenv("BENCH_STANDIN");
        const std::string program = other && *other ? other : STANDIN_SERVER;
        std::vector<std::string> all = {program, "--port", "0", "--db", db};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    std::string first;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    if (first.rfind("listening on", 0) == 0) p.port = std::atoi(first.substr(first.rfind(':') + 1).c_str());
    if (p.port <= 0) std::fprintf(stderr, "the stand-in did not start: %s\n", first.c_str());
    return p;
}

void stopProgram(Program &p) {
    if (p.pid <= 0) return;
    kill(p.pid, SIGTERM);
    waitpid(p.pid, nullptr, 0);
    p.pid = -1;
}

std::string day(int daysAgo) {
    const std::time_t at = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 24 * 3600;
    std::tm local{};
    localtime_r(&at, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// `count` unread notifications of the demo shop, a few a minute back from now.
void addNotifications(const std::string &db, int count) {
    sqlite3 *h = nullptr;
    sqlite3_open(db.c_str(), &h);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO notifications (receiver_type, receiver_id, title, body, noti_type, booking_no, created_at) "
                       "VALUES ('shop', 'BR01', ?, ?, 'booking', ?, ?)",
                       -1, &s, nullptr);
    const std::time_t now = std::time(nullptr);
    for (int n = 1; n <= count; ++n) {
        const std::time_t at = now - static_cast<std::time_t>(n) * 20;
        std::tm local{};
        localtime_r(&at, &local);
        char created[32];
        std::strftime(created, sizeof created, "%Y-%m-%d %H:%M:%S", &local);
        const std::string booking = "BKX" + std::to_string(100000 + n);
        const std::string title = "New booking " + booking;
        const std::string body = "Client " + std::to_string(n % 997) + " booked a pickup for tomorrow, 10:30 to 11:00.";
        sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, booking.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, created, -1, SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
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

// The rows of a prepared statement as JSON objects keyed by the column names, written by hand.
void appendRows(std::string &out, sqlite3_stmt *s) {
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
}

struct Timed {
    double firstMs = -1, wholeMs = -1;
    size_t bytes = 0;
};

// One POST on a new connection: the time to the first bytes of the answer and to its last byte
// (by its Content-Length; an answer sent in chunks, without one, ends when the server closes the
// connection, as the request asks: its size then counts the chunks' framing too).
Timed timedPost(int port, const std::string &path, const std::string &body) {
    Timed t;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const double t0 = nowMs();
    if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return t;
    }
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return t;
    }
    std::vector<char> buffer(1 << 20);
    std::string head;
    size_t headEnd = std::string::npos, length = 0, got = 0;
    bool chunked = false, closed = false;
    for (;;) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) {
            closed = n == 0;
            break;
        }
        got += static_cast<size_t>(n);
        if (headEnd == std::string::npos) {
            head.append(buffer.data(), static_cast<size_t>(n));
            headEnd = head.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string lower = head.substr(0, headEnd);
                std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
                const size_t at = lower.find("content-length:");
                length = at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 15, nullptr, 10);
                chunked = lower.find("transfer-encoding: chunked") != std::string::npos;
                headEnd += 4;
            }
        }
        // The first bytes of the answer's body (a chunked answer's head comes before any of it).
        if (t.firstMs < 0 && headEnd != std::string::npos && got > headEnd) t.firstMs = nowMs() - t0;
        if (headEnd != std::string::npos && !chunked && got >= headEnd + length) break;
    }
    if (headEnd != std::string::npos && (chunked ? closed : got >= headEnd + length)) {
        t.wholeMs = nowMs() - t0;
        t.bytes = chunked ? got - headEnd : length;
    }
    close(fd);
    return t;
}

struct Side {
    int port;
    std::string path, body;
};

// The version request (a counter's smallest request) sent 20 ms after the project's big one, on
// a connection of its own: how long a shop's other requests wait behind a big answer.
constexpr const char *kSmallPath = "/applications/varorivova/lumo_ver_cnt.php";

Timed withSmallBeside(const Side &project, std::vector<double> &beside) {
    double small = -1;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        small = timedPost(project.port, kSmallPath, "").wholeMs;
    });
    const Timed t = timedPost(project.port, project.path, project.body);
    other.join();
    beside.push_back(small);
    return t;
}

// Project and anchor in turns, `pairs` pairs, the first of each pair alternating.
void runRow(const std::string &name, const Side &project, const Side &anchor, int pairs) {
    std::vector<double> pf, pw, af, aw, firstRatio, wholeRatio, beside;
    size_t projectBytes = 0, anchorBytes = 0;
    timedPost(project.port, project.path, project.body);  // warm both once
    timedPost(anchor.port, anchor.path, anchor.body);
    const std::string loadBefore = loadAverage();
    for (int n = 0; n < pairs; ++n) {
        Timed p, a;
        if (n % 2) {
            a = timedPost(anchor.port, anchor.path, anchor.body);
            p = withSmallBeside(project, beside);
        } else {
            p = withSmallBeside(project, beside);
            a = timedPost(anchor.port, anchor.path, anchor.body);
        }
        if (p.wholeMs < 0 || a.wholeMs < 0) {
            std::printf("ROW %s: a request failed\n", name.c_str());
            return;
        }
        pf.push_back(p.firstMs), pw.push_back(p.wholeMs), af.push_back(a.firstMs), aw.push_back(a.wholeMs);
        firstRatio.push_back(p.firstMs / a.firstMs), wholeRatio.push_back(p.wholeMs / a.wholeMs);
        projectBytes = p.bytes, anchorBytes = a.bytes;
    }
    std::printf("ROW %s: first bytes %.1f ms (anchor %.1f ms, ratio %.2f, pairs %.2f-%.2f), whole answer %.1f ms (anchor "
                "%.1f ms, ratio %.2f, pairs %.2f-%.2f), %zu bytes (anchor %zu), a version request sent 20 ms after "
                "it %.1f ms (most %.1f ms), %d pairs, load %s-%s\n",
                name.c_str(), median(pf), median(af), median(firstRatio),
                *std::min_element(firstRatio.begin(), firstRatio.end()),
                *std::max_element(firstRatio.begin(), firstRatio.end()), median(pw), median(aw), median(wholeRatio),
                *std::min_element(wholeRatio.begin(), wholeRatio.end()),
                *std::max_element(wholeRatio.begin(), wholeRatio.end()), projectBytes, anchorBytes, median(beside),
                *std::max_element(beside.begin(), beside.end()), pairs,
                loadBefore.c_str(), loadAverage().c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::max(10, std::atoi(argv[i])));
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    char dirTemplate[] = "/tmp/standin_answers_XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    const std::string from = day(6), to = day(0);
    for (const int size : sizes) {
        const std::string db = dir + "/shop_" + std::to_string(size) + ".db";
        // The demo shop grown to `size` bills of the last seven days by the program under test,
        // then `size` unread notifications added.
        const double t0 = nowMs();
        Program grow = startProgram(db, {"--seed", "demo", "--grow", std::to_string(std::min(size, 1000)) + "," +
                                                                       std::to_string(size)});
        if (grow.port <= 0) return 1;
        stopProgram(grow);
        addNotifications(db, size);
        std::printf("%d bills and notifications stored in %.0f ms\n", size, nowMs() - t0);
        Program standin = startProgram(db, {});
        if (standin.port <= 0) return 1;

        sqlite3 *h = nullptr;
        sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr);
        httplib::Server bare;
        bare.Post("/summary", [&](const httplib::Request &, httplib::Response &res) {
            std::string out = R"({"status":"success","bills":[)";
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(h,
                               "SELECT booking_no, bill_date, bill_time, deliv_date, bill_no, client_name AS c_name, bill_type, "
                               "tot_qty, deliv_qty, bill_amt_paise AS bill_amt, tot_gst_amt_paise AS gst_amt, "
                               "grand_amt_paise AS grand_amt, work_status, delivered_at AS delivered_date FROM bills "
                               "WHERE branch_code = 'BR01' AND bill_date BETWEEN ?1 AND ?2 ORDER BY bill_date, bill_time, bill_id",
                               -1, &s, nullptr);
            sqlite3_bind_text(s, 1, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, to.c_str(), -1, SQLITE_TRANSIENT);
            appendRows(out, s);
            sqlite3_finalize(s);
            res.set_content(out + "]}", "application/json");
        });
        bare.Post("/notifications", [&](const httplib::Request &, httplib::Response &res) {
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(h,
                               "SELECT count(*) FROM notifications WHERE receiver_type = 'shop' AND receiver_id = 'BR01' "
                               "AND read_at IS NULL",
                               -1, &s, nullptr);
            sqlite3_step(s);
            std::string out = R"({"status":"success","count":)" + std::to_string(sqlite3_column_int64(s, 0)) +
                              R"(,"notifications":[)";
            sqlite3_finalize(s);
            sqlite3_prepare_v2(h,
                               "SELECT notif_id, receiver_type, receiver_id, title, body, noti_type, booking_no, created_at "
                               "FROM notifications WHERE receiver_type = 'shop' AND receiver_id = 'BR01' AND read_at IS NULL "
                               "ORDER BY created_at DESC, notif_id DESC",
                               -1, &s, nullptr);
            appendRows(out, s);
            sqlite3_finalize(s);
            res.set_content(out + "]}", "application/json");
        });
        bare.Post("/all_bills", [&](const httplib::Request &, httplib::Response &res) {
            // The week's bills newest first with their client's address, as All Bills lists them.
            std::string out = R"({"success":true,"data":{"bills":[)";
            sqlite3_stmt *s = nullptr;
            sqlite3_prepare_v2(h,
                               "SELECT b.bill_no, b.bill_type, b.work_status, b.grand_amt_paise AS grand_amt, b.bill_date, "
                               "b.client_name AS c_name, b.whatsapp_no AS c_mobileno1, d.houseno AS c_houseNo, "
                               "d.aptname AS c_aptNam, d.street AS c_stretNam, d.area AS c_area, d.city AS c_city "
                               "FROM bills b LEFT JOIN client_details d ON d.client_id = b.client_id "
                               "WHERE b.branch_code = 'BR01' AND b.bill_date BETWEEN ?1 AND ?2 ORDER BY b.bill_date DESC",
                               -1, &s, nullptr);
            sqlite3_bind_text(s, 1, from.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, to.c_str(), -1, SQLITE_TRANSIENT);
            appendRows(out, s);
            sqlite3_finalize(s);
            res.set_content(out + "]}}", "application/json");
        });
        const int barePort = bare.bind_to_any_port("127.0.0.1");
        std::thread bareThread([&] { bare.listen_after_bind(); });
        while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

        runRow("summary_report_" + std::to_string(size),
               {standin.port, "/applications/revudavedaraz/reports/summary_report.php",
                "branch_code=BR01&fromDate=" + from + "&toDate=" + to + "&billType=All"},
               {barePort, "/summary", ""}, pairs);
        runRow("all_bills_" + std::to_string(size),
               {standin.port, "/applications/varorivova/search/all_bills_search.php",
                "branch_code=BR01&fromDate=" + from + "&toDate=" + to + "&sort=date_desc"},
               {barePort, "/all_bills", ""}, pairs);
        runRow("unread_notifications_" + std::to_string(size),
               {standin.port, "/applications/bookingapi/notification/fetch_unread_notifications.php",
                "receiver_type=shop&receiver_id=BR01&mark_read=0"},
               {barePort, "/notifications", ""}, pairs);

        bare.stop();
        bareThread.join();
        sqlite3_close(h);
        stopProgram(standin);
        for (const char *suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
    }
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
