// Start to first frame of SplashScreen, and peak memory, in one process:
// the engine, the real plugins, the application's entry, until the first
// frame has been drawn.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "registrant/native_plugins.h"

namespace {

double peakMegabytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The kernel gives this peak resident size in kB: "VmHWM: 204800 kB" is cut to "204800" and
    // divided by 1024, giving 200 MB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Started first thing in main and never restarted, so the reading also covers the environment
// set-up and the benchmark library's own initialization.
QElapsedTimer gProcessClock;

void BM_StartToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        int argc = 1;
        char arg0[] = "startup_bench";
        char* argv[] = {arg0, nullptr};
        QApplication qapp(argc, argv);
        engine::EngineProject project;
        project.assetsPath = QStringLiteral(PELLOMAR_DATA_DIR "/app_assets");
        engine::ViewController controller(1280, 720, [&] {
            auto p = project;
            p.applicationLibraryPath = QStringLiteral(PELLOMAR_DATA_DIR "/app.so");
            return p;
        }());
        if (!controller.engine()) {
            state.SkipWithError("engine did not start");
            return;
        }
        // Must come before the event loop runs: the application's entry point is scheduled on that
        // loop and expects its plugins in place.
        RegisterNativePlugins(controller.engine());
        QEventLoop loop;
        // Tells a loop ended by the frame callback from one that ended for another reason, which
        // is reported as an error.
        bool drawn = false;
        controller.engine()->setNextFrameCallback([&] {
            drawn = true;
            loop.quit();
        });
        loop.exec();
        const double ms = gProcessClock.nsecsElapsed() / 1e6;
        // Manual time is taken in seconds, so 850 ms is passed as 0.85.
        state.SetIterationTime(ms / 1000.0);
        state.counters["first_frame_ms"] = ms;
        state.counters["peak_mb"] = peakMegabytes();
        if (!drawn) state.SkipWithError("no frame");
    }
}
// One iteration only: a second would count the first one's time too, as the clock runs on from
// main.
BENCHMARK(BM_StartToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gProcessClock.start();
    // Set before the benchmark makes its QApplication, which reads it; a platform chosen by the
    // caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // An empty home for each run, removed when main returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("PELLOMAR_SERVER_URL", "http://127.0.0.1:9");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
