// Start to first visible frame, measured from outside: the real pellomar program and a bare Qt
// window (bare_window) are started as child processes; the clock starts before the process is
// spawned and stops when the top-level window's first frame is flushed to the window system.
// Qt's own painting log ("qt.widgets.painting", stamped with the monotonic clock) tells the
// bench when that happens, so neither program carries any timing code.
//   Rows: the splash's first frame, and the login screen's first frame (the splash's fixed
//   1 s wait before it routes subtracted), offscreen and, when Xvfb is installed, under a
//   private Xvfb. BENCH_RUNS sets the pairs per row: the program and the bare window run in
//   turns, each pair gives one ratio, and the row prints their median, least and greatest.
//   Both children carry the same probe (Qt's painting log on stderr) and are timed from
//   before their exec.
//   One more row puts the real program's start to its first frame (offscreen) beside the
//   startup benchmark's in-process figure (startup_bench: from its main to the engine's first
//   frame, with engine, plugins and application in one process and no host window).
//   Each start-up row first prints the shared objects each child loaded before its frame
//   (one start of each under the loader's log, not timed). FIRST_FRAME_PROGRAM runs another
//   build's program (a copy of the base's bin/, to compare in one sitting).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "side_by_side.h"

namespace fs = std::filesystem;

namespace {

// The program under test: this build's, or FIRST_FRAME_PROGRAM.
std::string programPath() {
    const char* other = std::getenv("FIRST_FRAME_PROGRAM");
    return other && *other ? other : PELLOMAR_PROGRAM;
}

// The splash waits this long before it routes to the login screen.
constexpr double kRoutingWaitMs = 1000;

struct Display {
    std::string platform;  // "offscreen" or "xcb"
    std::string display;   // ":N" under Xvfb
};

// A private Xvfb for the whole run; never reset between the children (a reset as one child
// leaves would refuse the next one's connection).
class Xvfb {
public:
    Xvfb() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        proc_ = std::make_unique<sbs::Child>(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                                                                      "1920x1080x24", "-nolisten", "tcp", "-noreset"});
        const auto line = proc_->waitLine(false, 30000, [](const std::string& l) { return !l.empty(); });
        if (line) display_ = ":" + line->first;
    }
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<sbs::Child> proc_;
    std::string display_;
};

Xvfb& xvfb() {
    static Xvfb x;
    return x;
}

// The first field of a log line is the monotonic time in seconds ("%{time boot}").
double stampOf(const std::string& line, double readAt, double startedAt) {
    const double ms = std::strtod(line.c_str(), nullptr) * 1e3;
    return ms >= startedAt - 2 && ms <= readAt + 2 ? ms : readAt;
}

bool isFlush(const std::string& line) { return line.find("|Flushing") != std::string::npos; }

// The paint device a painting-log "Drawing" line draws into ("into paint device 0x...").
std::string deviceOf(const std::string& line) {
    const std::string key = "into paint device ";
    const auto at = line.find(key);
    if (at == std::string::npos) return {};
    const auto start = at + key.size();
    return line.substr(start, line.find(' ', start) - start);
}

// Spawns `program` and returns the milliseconds to the first flush of its window after
// `before` has been seen drawn into the window (at once when `before` is empty); -1 on failure.
// A screen drawn elsewhere (built ahead and drawn once into a picture while hidden) does not
// count: only a drawing into the device of the window's first frame does.
// What one start saw: the milliseconds to the frame (-1 when none came) and, when the
// loader's log was asked for, the shared objects loaded before that frame.
struct FrameRun {
    double ms = -1;
    std::vector<std::string> libraries;
};

// The object a line of the loader's log ("PID: file=NAME [0];  generating link map") loaded.
std::optional<std::string> loadedBy(const std::string& line) {
    if (line.find("generating link map") == std::string::npos) return std::nullopt;
    const auto at = line.find("file=");
    if (at == std::string::npos) return std::nullopt;
    const auto start = at + 5;
    return line.substr(start, line.find(' ', start) - start);
}

FrameRun runToFrame(const std::string& program, const Display& d, const std::string& serverUrl,
                    const std::string& before, bool countLibraries) {
    const fs::path home = fs::temp_directory_path() / ("first_frame_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    std::map<std::string, std::string> env{
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"QT_QPA_PLATFORM", d.platform},
        {"QT_LOGGING_RULES", "qt.widgets.painting=true"},
        {"QT_MESSAGE_PATTERN", "%{time boot}|%{message}"},
        {"PELLOMAR_SERVER_URL", serverUrl},
    };
    if (!d.display.empty()) env["DISPLAY"] = d.display;
    // The loader writes to the same stderr as the painting log, so the objects it loaded
    // before the frame's flush are the ones logged above that line.
    if (countLibraries) env["LD_DEBUG"] = "files";
    FrameRun result;
    {
        const double start = sbs::nowMs();
        sbs::Child child({program}, env);
        if (!child.started()) return result;
        bool seen = before.empty();
        std::string window;  // the device of the window's first frame
        const auto line = child.waitLine(true, 120000, [&](const std::string& l) {
            if (countLibraries)
                if (auto lib = loadedBy(l)) {
                    result.libraries.push_back(*lib);
                    return false;
                }
            if (!seen) {
                const bool drawing = l.find("|Drawing") != std::string::npos;
                if (drawing && window.empty()) window = deviceOf(l);
                seen = drawing && l.find(before) != std::string::npos && deviceOf(l) == window;
                return false;
            }
            return isFlush(l);
        });
        if (line) result.ms = stampOf(line->first, line->second, start) - start;
    }
    fs::remove_all(home);
    return result;
}

double timeToFrame(const std::string& program, const Display& d, const std::string& serverUrl,
                   const std::string& before) {
    return runToFrame(program, d, serverUrl, before, false).ms;
}

// "LIBS <name>: project N, anchor M shared objects before the frame", from one start of
// each under the loader's log (not timed); FIRST_FRAME_LIBS=1 also names the objects the
// project loads that the anchor does not.
void reportLibraries(const std::string& name, const Display& d, const std::string& serverUrl,
                     const std::string& before) {
    const FrameRun p = runToFrame(programPath(), d, serverUrl, before, true);
    const FrameRun a = runToFrame(BARE_WINDOW, d, "", "", true);
    if (p.ms < 0 || a.ms < 0) return;
    std::printf("LIBS %s: project %zu, anchor %zu shared objects loaded before the frame\n", name.c_str(),
                p.libraries.size(), a.libraries.size());
    if (const char* list = std::getenv("FIRST_FRAME_LIBS"); list && std::string(list) == "1")
        for (const std::string& lib : p.libraries)
            if (std::find(a.libraries.begin(), a.libraries.end(), lib) == a.libraries.end())
                std::printf("  %s\n", lib.c_str());
    std::fflush(stdout);
}

// The benchmark's argument: 0 offscreen, 1 under the private Xvfb; nothing, with the run
// marked skipped, when there is no Xvfb.
std::optional<Display> displayOf(benchmark::State& state) {
    if (state.range(0) == 0) return Display{"offscreen", ""};
    if (xvfb().display().empty()) {
        state.SkipWithError("Xvfb is not installed");
        return std::nullopt;
    }
    return Display{"xcb", xvfb().display()};
}

std::string nameOf(const std::string& row, const Display& d) { return row + (d.display.empty() ? "_offscreen" : "_xvfb"); }

// Project and anchor in turns, `runs` pairs; the median and range of the pair ratios.
void sideBySide(benchmark::State& state, const std::string& name, const std::function<double()>& project,
                const std::function<double()>& anchor, double subtractMs = 0) {
    for (auto _ : state) {
        std::vector<double> p, a;
        for (int i = 0; i < sbs::runs(); ++i) {
            // A run that saw no frame (a start lost to the loaded machine) is tried once more.
            const auto once = [](const std::function<double()>& f) {
                const double ms = f();
                return ms >= 0 ? ms : f();
            };
            double pm = -1, am = -1;
            sbs::inTurns(i, [&] { pm = once(project); }, [&] { am = once(anchor); });
            if (pm < 0 || am < 0) {
                state.SkipWithError("no frame seen");
                return;
            }
            p.push_back(pm - subtractMs);
            a.push_back(am);
        }
        sbs::reportPairs(state, name, p, a);
    }
}

void BM_FirstFrame(benchmark::State& state) {
    const auto shown = displayOf(state);
    if (!shown) return;
    const Display d = *shown;
    reportLibraries(nameOf("first_frame", d), d, "http://127.0.0.1:9", "");
    sideBySide(
        state, nameOf("first_frame", d),
        [&] { return timeToFrame(programPath(), d, "http://127.0.0.1:9", ""); },
        [&] { return timeToFrame(BARE_WINDOW, d, "", ""); });
}
BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The login screen after the splash's version check against the stand-in server; the
// splash's 1 s routing wait is taken off the project's figure.
void BM_LoginScreen(benchmark::State& state) {
    const auto shown = displayOf(state);
    if (!shown) return;
    const Display d = *shown;
    sbs::Child server({STANDIN_SERVER, "--port", "0", "--seed", "demo"});
    const std::string url = sbs::startStandin(server);
    if (url.empty()) {
        state.SkipWithError("stand-in server did not start");
        return;
    }
    reportLibraries(nameOf("login_screen", d), d, url, "LoginScreen(");
    sideBySide(
        state, nameOf("login_screen", d), [&] { return timeToFrame(programPath(), d, url, "LoginScreen("); },
        [&] { return timeToFrame(BARE_WINDOW, d, "", ""); }, kRoutingWaitMs);
}
BENCHMARK(BM_LoginScreen)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The CPU time (user and system) a process has used so far, its ended threads included:
// the kernel adds a thread's time to its process's when it ends.
double cpuMsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) {
            stime = std::atol(field.c_str());
            break;
        }
    }
    return (utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Context switches of a process's threads, added up from readings taken while it runs.
// /proc lists only the threads alive at a reading, and a thread's switches leave the list
// with it (a pool thread that expires, a lookup's thread), so a plain sum taken twice can
// fall. Each thread's count is kept by its id and only its growth since the last reading
// is added: a thread that ends between readings keeps what was seen of it, one born after
// the first reading counts from zero. Read often (each second) to lose little.
class SwitchCount {
public:
    explicit SwitchCount(pid_t pid) : pid_(pid) { read(); }
    // Reads the threads again; the switches since construction.
    long read() {
        std::error_code ec;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
            const long tid = std::atol(task.path().filename().c_str());
            std::ifstream status(task.path() / "status");
            std::string line;
            long now = 0;
            bool any = false;
            while (std::getline(status, line))
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                    line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                    now += std::atol(line.c_str() + line.find(':') + 1);
                    any = true;
                }
            if (!any) continue;  // the thread ended while being read
            const auto seen = last_.find(tid);
            if (!first_) {
                // A reused id shows a smaller count: a new thread, counted from zero.
                const long before = seen == last_.end() || now < seen->second ? 0 : seen->second;
                total_ += now - before;
            }
            last_[tid] = now;
        }
        first_ = false;
        return total_;
    }

private:
    pid_t pid_;
    std::map<long, long> last_;
    long total_ = 0;
    bool first_ = true;
};

struct Usage {
    double cpuMs = 0;
    long switches = 0;
};

// Whether the real program shows `name` now, asked through its UI probe socket.
bool probeShows(const fs::path& socketPath, const std::string& name) {
    sbs::Child probe({"/usr/bin/python3", "-c",
                      "import socket,sys\n"
                      "s=socket.socket(socket.AF_UNIX,socket.SOCK_STREAM)\ns.settimeout(5)\n"
                      "s.connect(sys.argv[1])\nd=b''\n"
                      "while True:\n  c=s.recv(1<<20)\n  if not c: break\n  d+=c\n"
                      "sys.stdout.write('yes' if ('\"name\":\"'+sys.argv[2]+'\"').encode() in d else 'no')\n",
                      socketPath.string(), name});
    if (!probe.started()) return false;
    const std::string out = probe.readAllStdout();
    probe.wait();
    return out == "yes";
}

// The program on its dashboard (a stored session that the stand-in confirms, its
// broadcasts turning in the carousel) or the bare window, left alone for `seconds` once its
// screen is shown and its loads have settled: the CPU it used and its context switches.
// Nothing is logged meanwhile unless IDLE_PAINT_LOG is set (Qt's painting log writes lines
// for every frame, which costs more than the frame): the program's screen is found through
// its UI probe (`screen`, an object name), the bare window's once its CPU time stops growing.
// The child's stderr is read throughout, so it never blocks; `lines` counts what it wrote
// during the measure (with IDLE_PAINT_LOG, its painting log's lines).
std::optional<Usage> idleUsage(const std::string& program, const std::string& serverUrl, const std::string& screen,
                               double seconds, long* lines = nullptr) {
    const fs::path home = fs::temp_directory_path() / ("idle_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "run");
    fs::create_directories(home / ".config/Quenbys/pellomar");
    fs::permissions(home / "run", fs::perms::owner_all);
    {
        std::ofstream prefs(home / ".config/Quenbys/pellomar/preferences.ini");
        prefs << "[General]\nuser_id=1001\nuser_branch_code=BR01\nlogin_type=Standard\nuser_type=Owner\n"
                 "device_id=bench-device\nrate_prompt_shown=true\n";
    }
    const fs::path probe = home / "run/probe.sock";
    std::map<std::string, std::string> env{
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"PELLOMAR_SERVER_URL", serverUrl},
        {"PELLOMAR_UI_PROBE", probe.string()},
    };
    if (std::getenv("IDLE_PAINT_LOG")) {
        env["QT_LOGGING_RULES"] = "qt.widgets.painting=true";
        env["QT_MESSAGE_PATTERN"] = "%{time boot}|%{message}";
    }
    std::optional<Usage> result;
    {
        sbs::Child child({program}, env);
        long written = 0;
        // IDLE_PAINT_FILE keeps the lines written during the measure, to see what was painted.
        const char* keepPath = std::getenv("IDLE_PAINT_FILE");
        std::ofstream kept;
        const auto count = [&written, &kept](const std::string& line) {
            ++written;
            if (kept.is_open()) kept << line << '\n';
            return false;
        };
        // Reads the child's stderr for `ms`.
        const auto drain = [&](double ms) {
            const double until = sbs::nowMs() + ms;
            for (double left = ms; left > 0; left = until - sbs::nowMs()) child.waitLine(true, left, count);
        };
        bool shown = false;
        if (child.started()) {
            const double deadline = sbs::nowMs() + 120000;
            double lastCpu = -1;
            while (!shown && sbs::nowMs() < deadline) {
                drain(500);
                if (!screen.empty()) {
                    shown = fs::exists(probe) && probeShows(probe, screen);
                } else {
                    const double cpu = cpuMsOf(child.pid());
                    shown = lastCpu >= 0 && cpu == lastCpu;
                    lastCpu = cpu;
                }
            }
        }
        if (shown) {
            drain(5000);  // the screen's loads come back
            SwitchCount switches(child.pid());
            const double cpuBefore = cpuMsOf(child.pid());
            written = 0;
            if (keepPath) kept.open(keepPath, std::ios::app);
            const double until = sbs::nowMs() + seconds * 1000;
            for (double left = seconds * 1000; left > 0; left = until - sbs::nowMs()) {
                drain(std::min(left, 1000.0));
                switches.read();
            }
            result = Usage{cpuMsOf(child.pid()) - cpuBefore, switches.read()};
            if (lines) *lines = written;
        }
    }
    fs::remove_all(home);
    return result;
}

// Idle on the dashboard beside the bare window idle, in turns (IDLE_SECONDS, 60 unless
// set; BENCH_RUNS pairs, 1 unless set; IDLE_BESIDE, another build of the program in the
// bare window's place): per cent of a core and context switches.
void BM_IdleDashboard(benchmark::State& state) {
    sbs::Child server({STANDIN_SERVER, "--port", "0", "--seed", "demo"});
    const std::string url = sbs::startStandin(server);
    if (url.empty()) {
        state.SkipWithError("stand-in server did not start");
        return;
    }
    // The device signs in once, so that the stored session is confirmed at start.
    {
        sbs::Child login({"/usr/bin/curl", "-s", "-o", "/dev/null", "--data",
                          "userid=1001&loginname=owner&password=owner%40123&device_id=bench-device",
                          url + "/applications/varorivova/users/login_kirya.php"});
        if (!login.started() || login.wait() != 0) {
            state.SkipWithError("the bench's sign-in failed (is curl installed?)");
            return;
        }
    }
    const char* secondsText = std::getenv("IDLE_SECONDS");
    const double seconds = secondsText && std::atof(secondsText) > 0 ? std::atof(secondsText) : 60;
    for (auto _ : state) {
        std::vector<double> p, a, ps, as;
        for (int i = 0; i < sbs::runs(1); ++i) {
            long pl = 0, al = 0;
            // IDLE_BESIDE names another build of the program to run in the bare window's place
            // (a change beside its base, in turns).
            const char* beside = std::getenv("IDLE_BESIDE");
            std::optional<Usage> pu, au;
            sbs::inTurns(
                i, [&] { pu = idleUsage(PELLOMAR_PROGRAM, url, "MenusScreen", seconds, &pl); },
                [&] {
                    au = beside ? idleUsage(beside, url, "MenusScreen", seconds, &al)
                                : idleUsage(BARE_WINDOW, "", "", seconds, &al);
                });
            if (!pu || !au) {
                state.SkipWithError("no dashboard seen");
                return;
            }
            p.push_back(pu->cpuMs / (seconds * 10));  // per cent of a core
            a.push_back(au->cpuMs / (seconds * 10));
            ps.push_back(double(pu->switches));
            as.push_back(double(au->switches));
            std::printf("  pair %d: project %.3f %% (%ld switches, %ld lines), anchor %.3f %% (%ld switches, %ld lines)\n",
                        i + 1, p.back(), pu->switches, pl, a.back(), au->switches, al);
            std::fflush(stdout);
        }
        std::printf("ROW idle_dashboard_%gs: project %.3f %% of a core (min %.3f, max %.3f), anchor %.3f %% (min %.3f, "
                    "max %.3f), context switches: project %.0f, anchor %.0f (medians of %zu pairs)\n",
                    seconds, sbs::median(p), *std::min_element(p.begin(), p.end()), *std::max_element(p.begin(), p.end()),
                    sbs::median(a), *std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()),
                    sbs::median(ps), sbs::median(as), p.size());
        std::fflush(stdout);
        state.counters["project_pct"] = sbs::median(p);
        state.counters["anchor_pct"] = sbs::median(a);
        state.counters["project_switches"] = sbs::median(ps);
        state.counters["anchor_switches"] = sbs::median(as);
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_IdleDashboard)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// The startup benchmark's in-process figure: startup_bench run as a child, its
// first_frame_ms counter (from its main to the engine's first frame).
double inProcessFirstFrame() {
    sbs::Child child({STARTUP_BENCH, "--benchmark_format=json"}, {{"QT_QPA_PLATFORM", "offscreen"}});
    if (!child.started()) return -1;
    const std::string out = child.readAllStdout();
    child.wait();
    const std::string key = "\"first_frame_ms\":";
    const auto at = out.find(key);
    return at == std::string::npos ? -1 : std::strtod(out.c_str() + at + key.size(), nullptr);
}

// The real program from its start to its first visible frame, beside the in-process figure.
void BM_ProgramBesideInProcess(benchmark::State& state) {
    const Display d{"offscreen", ""};
    sideBySide(
        state, "program_beside_in_process_offscreen",
        [&] { return timeToFrame(programPath(), d, "http://127.0.0.1:9", ""); }, inProcessFirstFrame);
}
BENCHMARK(BM_ProgramBesideInProcess)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
