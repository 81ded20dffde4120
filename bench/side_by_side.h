#pragma once
// Shared pieces of the side-by-side benches: each row times the project's figure and a bare
// anchor in the same run and prints "ROW <name>: project X ms, anchor Y ms, ratio Z".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace sbs {

// Milliseconds on the monotonic clock (the clock Qt's "%{time boot}" prints).
inline double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs per figure: BENCH_RUNS, 5 unless set.
inline int runs(int fallback = 5) {
    const char* s = std::getenv("BENCH_RUNS");
    const int n = s ? std::atoi(s) : 0;
    return n > 0 ? n : fallback;
}

// The row's figures as counters and as one plain line; the project's figure is the row's time.
inline void report(benchmark::State& state, const std::string& name, double projectMs, double anchorMs,
                   const std::map<std::string, double>& extra = {}) {
    const double ratio = anchorMs > 0 ? projectMs / anchorMs : 0;
    state.counters["project_ms"] = projectMs;
    state.counters["anchor_ms"] = anchorMs;
    state.counters["ratio"] = ratio;
    std::string more;
    for (const auto& [k, v] : extra) {
        state.counters[k] = v;
        char buf[96];
        std::snprintf(buf, sizeof buf, ", %s %.1f", k.c_str(), v);
        more += buf;
    }
    state.SetIterationTime(projectMs / 1e3);
    std::printf("ROW %s: project %.2f ms, anchor %.2f ms, ratio %.2f%s\n", name.c_str(), projectMs, anchorMs, ratio,
                more.c_str());
    std::fflush(stdout);
}

// One pair's two runs: the project first in even pairs, the anchor first in odd ones, so that
// neither side always runs in the other's wake (its warm caches, its freed memory, the load it left).
template <class Project, class Anchor>
void inTurns(int pair, Project&& project, Anchor&& anchor) {
    if (pair % 2) {
        anchor();
        project();
    } else {
        project();
        anchor();
    }
}

// Project and anchor timed in turns: one ratio per pair, so that a stretch of
// load hits both figures of a pair alike. The row gives the median of the
// pair ratios with their least and greatest, and each side's median.
struct PairRatios {
    double median = 0, min = 0, max = 0;
    double projectMs = 0, anchorMs = 0;
    int pairs = 0;
};

inline PairRatios pairRatios(const std::vector<double>& project, const std::vector<double>& anchor) {
    PairRatios r;
    std::vector<double> ratios;
    for (size_t i = 0; i < project.size() && i < anchor.size(); ++i)
        if (anchor[i] > 0) ratios.push_back(project[i] / anchor[i]);
    if (ratios.empty()) return r;
    r.median = median(ratios);
    r.min = *std::min_element(ratios.begin(), ratios.end());
    r.max = *std::max_element(ratios.begin(), ratios.end());
    r.projectMs = median(project);
    r.anchorMs = median(anchor);
    r.pairs = int(ratios.size());
    return r;
}

// "ROW <name>: project X ms, anchor Y ms, ratio R (pairs: median R, min A, max B, N pairs)".
inline void reportPairs(benchmark::State& state, const std::string& name, const std::vector<double>& project,
                        const std::vector<double>& anchor) {
    const PairRatios r = pairRatios(project, anchor);
    // BENCH_PAIRS=1 prints each pair, to see a spread's shape (two clusters, one outlier).
    if (const char* each = std::getenv("BENCH_PAIRS"); each && std::string(each) == "1")
        for (size_t i = 0; i < project.size() && i < anchor.size(); ++i)
            std::printf("PAIR %s %zu: project %.2f ms, anchor %.2f ms\n", name.c_str(), i + 1, project[i], anchor[i]);
    state.counters["project_ms"] = r.projectMs;
    state.counters["anchor_ms"] = r.anchorMs;
    state.counters["ratio"] = r.median;
    state.counters["ratio_min"] = r.min;
    state.counters["ratio_max"] = r.max;
    state.SetIterationTime(r.projectMs / 1e3);
    std::printf("ROW %s: project %.2f ms, anchor %.2f ms, ratio %.2f (pair ratios: median %.2f, min %.2f, max %.2f, "
                "%d pairs)\n",
                name.c_str(), r.projectMs, r.anchorMs, r.median, r.median, r.min, r.max, r.pairs);
    std::fflush(stdout);
}

// A child process with its stdout and stderr on pipes, killed with its group when dropped.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
          bool keepEnv = true) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_adddup2(&fa, err[1], 2);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
        std::vector<std::string> envText;
        if (keepEnv)
            for (char** e = environ; *e; ++e) {
                const std::string kv = *e;
                const std::string key = kv.substr(0, kv.find('='));
                if (!env.count(key)) envText.push_back(kv);
            }
        for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
        std::vector<char*> a, e;
        for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (auto& s : envText) e.push_back(s.data());
        e.push_back(nullptr);
        if (posix_spawn(&pid_, a[0], &fa, &attr, a.data(), e.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&attr);
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        stop();
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The next line of stdout (false) or stderr (true) that satisfies `match`, or nothing at
    // the deadline or the end of the stream. The time is when the line was read.
    std::optional<std::pair<std::string, double>> waitLine(bool fromStderr, double timeoutMs,
                                                           const std::function<bool(const std::string&)>& match) {
        const int fd = fromStderr ? err_ : out_;
        std::string& buf = fromStderr ? errBuf_ : outBuf_;
        const double deadline = nowMs() + timeoutMs;
        for (;;) {
            size_t nl;
            while ((nl = buf.find('\n')) != std::string::npos) {
                std::string line = buf.substr(0, nl);
                buf.erase(0, nl + 1);
                if (match(line)) return std::make_pair(line, nowMs());
            }
            const double left = deadline - nowMs();
            if (left <= 0) return std::nullopt;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, int(left) + 1) <= 0) continue;
            char chunk[8192];
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buf.append(chunk, size_t(n));
        }
    }
    // Everything the child writes to stdout until it ends.
    std::string readAllStdout() {
        std::string all = outBuf_;
        char chunk[8192];
        ssize_t n;
        while ((n = read(out_, chunk, sizeof chunk)) > 0) all.append(chunk, size_t(n));
        outBuf_.clear();
        return all;
    }
    int wait() {
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return status;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            usleep(10000);
        }
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string outBuf_, errBuf_;
};

// One run of the bench program itself as `self --one <args>`, read to its end: the child
// prints its figures on stdout (stderr stays the parent's).
struct OneRun {
    bool started = false;
    std::string out;    // everything it wrote to stdout
    int status = 0;     // as waitpid gives it
    double peakMb = 0;  // its ru_maxrss
    bool ok() const { return started && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

inline OneRun runOneChild(const char* self, const std::vector<std::string>& args) {
    OneRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> text{self, "--one"};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : text) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return run;
    }
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, size_t(n));
    close(fds[0]);
    rusage usage{};
    wait4(pid, &run.status, 0, &usage);
    run.started = true;
    run.peakMb = usage.ru_maxrss / 1024.0;
    return run;
}

// The stand-in server on a free port; its base address, or "" when it did not start.
inline std::string startStandin(Child& server, double timeoutMs = 60000) {
    const auto line =
        server.waitLine(false, timeoutMs, [](const std::string& l) { return l.rfind("listening on ", 0) == 0; });
    return line ? "http://" + line->first.substr(std::strlen("listening on ")) : std::string();
}

}  // namespace sbs
