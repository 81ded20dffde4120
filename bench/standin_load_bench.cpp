// The stand-in server under load, on loopback only: 50 clients for a minute (a set time, then
// it stops by itself), each creating bills as fast as it can, one request in ten carrying a
// 10 MB attachment. Reports each request's time from send to answer (p50, p90, p99 and the
// slowest, of all requests and of the plain ones), the bills stored, the server's peak memory
// (sampled and the kernel's high-water mark) and checks that the bill numbers handed out are
// unique and gapless. Beside the times: the connections the kernel's listen queues turned away
// meanwhile (TcpExt ListenOverflows and ListenDrops of /proc/net/netstat: every listening socket
// of the machine's network namespace counts, so run it without other servers under load), and the
// requests that got no answer, by their error ("Read"/"Write" for a connection reset).
//   standin_load_bench [seconds, default 60] [clients, default 50] [options]
// Options:
//   --keep-alive   each client keeps its connection open between requests, as the program does
//                  (otherwise a connection per request, closed after its answer)
//   --pause MS     each client waits MS milliseconds after an answer before its next request
//                  (a counter's pace; a kept-alive connection lies idle meanwhile)
//   --big-every N  one request in N carries the 10 MB attachment (0: none; default 10)
// BENCH_STANDIN=path runs another build's standin-server (to time two builds in turns).
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sqlite3.h>

#include "standin_program.h"

namespace {

constexpr const char *kCreatePath = "/applications/varorivova/billing/dryclean/create_bill.php";

// A number of a process's status ("VmRSS:" in KiB, "Threads:"); -1 when it cannot be read.
long statusNumber(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
    }
    return -1;
}

// "VmRSS" or "VmHWM" of a process, in MiB; -1 when it cannot be read.
long memoryMiB(pid_t pid, const char* key) {
    const long kib = statusNumber(pid, key);
    return kib < 0 ? -1 : kib / 1024;
}

std::string encode(const std::string &s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

const std::vector<std::pair<std::string, std::string>> kFields = {
    {"bill_type", "Dry Clean"},     {"client_name", "Load Test"}, {"whatsapp_no", "9876500000"},
    {"user_id", "1001"},            {"branch_code", "BR01"},      {"bill_time", "10:00:00"},
    {"bill_date", "15-01-2025"},    {"deliv_date", "18-01-2025"},
};

// The bill number in an answer: "bill_no":"..."; empty when there is none.
std::string billNo(const std::string &body) {
    const std::string key = "\"bill_no\":\"";
    const size_t at = body.find(key);
    if (at == std::string::npos)
        return {};
    const size_t end = body.find('"', at + key.size());
    return end == std::string::npos ? std::string() : body.substr(at + key.size(), end - at - key.size());
}

// "p50 12 ms, p90 ..., p99 ..., slowest ..." of times in milliseconds.
std::string percentiles(std::vector<double> ms) {
    if (ms.empty()) return "none";
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "p50 %.0f ms, p90 %.0f ms, p99 %.0f ms, slowest %.0f ms (%zu requests)",
                  at(0.50), at(0.90), at(0.99), ms.back(), ms.size());
    return buffer;
}

// The CPU time a process has used so far (user and system), in seconds; -1 when it cannot be read.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::strtoull(field.c_str(), nullptr, 10);
        if (i == 15) system = std::strtoull(field.c_str(), nullptr, 10);
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A TcpExt counter of /proc/net/netstat ("ListenOverflows"); -1 when it cannot be read.
long tcpExtCounter(const std::string &name) {
    std::ifstream in("/proc/net/netstat");
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (names.rfind("TcpExt:", 0) != 0) continue;
        std::istringstream n(names), v(values);
        std::string key, value;
        while (n >> key && v >> value)
            if (key == name) return std::strtol(value.c_str(), nullptr, 10);
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    int seconds = 60, clients = 50, pauseMs = 0, bigEvery = 10, positional = 0;
    bool keepAlive = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep-alive") {
            keepAlive = true;
        } else if (arg == "--pause" && i + 1 < argc) {
            pauseMs = std::atoi(argv[++i]);
        } else if (arg == "--big-every" && i + 1 < argc) {
            bigEvery = std::atoi(argv[++i]);
        } else if (!arg.empty() && arg[0] != '-' && positional < 2) {
            (positional++ == 0 ? seconds : clients) = std::atoi(arg.c_str());
        } else {
            std::fprintf(stderr, "usage: %s [seconds] [clients] [--keep-alive] [--pause MS] [--big-every N]\n",
                         argv[0]);
            return 2;
        }
    }
    char dir[] = "/tmp/standin-load-XXXXXX";
    if (!mkdtemp(dir))
        return 2;
    const std::string db = std::string(dir) + "/load.db";

    const StandinProgram started = startStandinProgram(db);
    const pid_t server = started.pid;
    const int port = started.port;
    if (port <= 0)
        return 2;
    const long startMiB = memoryMiB(server, "VmRSS:");

    std::string form;
    for (const auto &[k, v] : kFields)
        form += (form.empty() ? "" : "&") + encode(k) + "=" + encode(v);
    std::string multipart;
    for (const auto &[k, v] : kFields)
        multipart += "--LoAd\r\nContent-Disposition: form-data; name=\"" + k + "\"\r\n\r\n" + v + "\r\n";
    multipart += "--LoAd\r\nContent-Disposition: form-data; name=\"attachment\"; filename=\"big.bin\"\r\n"
                 "Content-Type: application/octet-stream\r\n\r\n" +
                 std::string(10u << 20, 'z') + "\r\n--LoAd--\r\n";

    const long overflowsBefore = tcpExtCounter("ListenOverflows"), dropsBefore = tcpExtCounter("ListenDrops");
    std::atomic<bool> stop{false};
    std::atomic<long> requests{0}, bigRequests{0}, failures{0};
    std::mutex numbersMutex;
    std::vector<std::string> numbers;
    std::vector<double> allMs, plainMs;  // each request's time from send to answer (under numbersMutex)
    std::map<std::string, long> failed;  // why requests brought no bill: status or error (under numbersMutex)
    std::vector<std::thread> threads;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(std::chrono::seconds(60));
            client.set_write_timeout(std::chrono::seconds(60));
            client.set_keep_alive(keepAlive);
            client.set_tcp_nodelay(true);  // as the program's requests go (Qt's low-delay option)
            std::vector<double> mine, minePlain;
            for (long n = 0; !stop && std::chrono::steady_clock::now() < deadline; ++n) {
                if (n > 0 && pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                const bool big = bigEvery > 0 && (n + i) % bigEvery == 0;
                const auto sent = std::chrono::steady_clock::now();
                auto res = big ? client.Post(kCreatePath, multipart, "multipart/form-data; boundary=LoAd")
                               : client.Post(kCreatePath, form, "application/x-www-form-urlencoded");
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
                mine.push_back(ms);
                if (!big) minePlain.push_back(ms);
                ++requests;
                if (big)
                    ++bigRequests;
                const std::string no = res && res->status == 200 ? billNo(res->body) : std::string();
                if (no.empty()) {
                    {
                        std::lock_guard lock(numbersMutex);
                        ++failed[res ? "HTTP " + std::to_string(res->status) : httplib::to_string(res.error())];
                    }
                    if (++failures <= 3)
                        std::fprintf(stderr, "no bill: %s %s\n",
                                     res ? std::to_string(res->status).c_str() : httplib::to_string(res.error()).c_str(),
                                     res ? res->body.substr(0, 200).c_str() : "");
                    continue;
                }
                std::lock_guard lock(numbersMutex);
                numbers.push_back(no);
            }
            std::lock_guard lock(numbersMutex);
            allMs.insert(allMs.end(), mine.begin(), mine.end());
            plainMs.insert(plainMs.end(), minePlain.begin(), minePlain.end());
        });
    }
    long peakSampled = 0, peakThreads = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        peakSampled = std::max(peakSampled, memoryMiB(server, "VmRSS:"));
        peakThreads = std::max(peakThreads, statusNumber(server, "Threads:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (auto &t : threads)
        t.join();
    const long overflows = tcpExtCounter("ListenOverflows") - overflowsBefore;
    const long drops = tcpExtCounter("ListenDrops") - dropsBefore;
    const long highWater = memoryMiB(server, "VmHWM:");
    const long endMiB = memoryMiB(server, "VmRSS:");
    const double serverCpu = cpuSeconds(server);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);

    // Unique numbers, and the branch's serials of that fiscal year from 1 without a gap.
    const std::set<std::string> unique(numbers.begin(), numbers.end());
    sqlite3 *handle = nullptr;
    long count = -1, distinct = -1, maxSerial = -1;
    if (sqlite3_open(db.c_str(), &handle) == SQLITE_OK) {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(handle,
                           "SELECT COUNT(*), COUNT(DISTINCT serial), MAX(serial) FROM bills "
                           "WHERE branch_code = 'BR01' AND fiscal_year = '2024-25'",
                           -1, &q, nullptr);
        if (q && sqlite3_step(q) == SQLITE_ROW) {
            count = sqlite3_column_int64(q, 0);
            distinct = sqlite3_column_int64(q, 1);
            maxSerial = sqlite3_column_int64(q, 2);
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(handle);
    std::system((std::string("rm -rf ") + dir).c_str());

    const bool unique_ok = unique.size() == numbers.size();
    const bool gapless = count == distinct && count == maxSerial;
    std::printf("clients %d, %d s, %s, pause %d ms: %ld requests (%ld with 10 MB), %ld failed, %zu bills, %ld stored\n",
                clients, seconds, keepAlive ? "connections kept alive" : "a connection per request", pauseMs,
                requests.load(), bigRequests.load(), failures.load(), numbers.size(), count);
    for (const auto& [why, n] : failed) std::printf("no bill: %s x %ld\n", why.c_str(), n);
    std::printf("answer times, all: %s\n", percentiles(allMs).c_str());
    long unanswered = 0;  // connection refused, reset or timed out: no HTTP answer at all
    for (const auto &[why, n] : failed)
        if (why.rfind("HTTP ", 0) != 0) unanswered += n;
    std::printf("listen queue: %ld overflows, %ld connections dropped; requests without an answer: %ld\n", overflows,
                drops, unanswered);
    if (bigEvery > 0) std::printf("answer times, without 10 MB: %s\n", percentiles(plainMs).c_str());
    std::printf("server memory: %ld MiB at start, peak %ld MiB sampled, %ld MiB high-water mark, %ld MiB at end\n",
                startMiB, peakSampled, highWater, endMiB);
    std::printf("server: %.1f s of CPU time, at most %ld threads seen\n", serverCpu, peakThreads);
    std::printf("bill numbers: %s; serials of BR01 2024-25: %ld bills, %ld distinct, highest %ld: %s\n",
                unique_ok ? "all unique" : "DUPLICATES", count, distinct, maxSerial,
                gapless ? "gapless" : "GAPS");
    // A request refused or dropped under load is reported, not a fault; a bill stored without
    // its number reaching the client, or a number twice, is.
    std::printf("every stored bill answered: %s\n", count == static_cast<long>(numbers.size()) ? "yes" : "NO");
    return unique_ok && gapless && count == static_cast<long>(numbers.size()) ? 0 : 1;
}
