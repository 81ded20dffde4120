// Main of every test program: a private HOME and XDG folders, offscreen Qt,
// an in-process engine with fake plugins, then GoogleTest.
#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/host_resources.h"
#include "fake_plugins.h"
#include "shell/theme.h"
#include "ui/focus_mark.h"
#include "shell/write_check.h"
#include "test_env.h"

namespace {
const PellomarVersionResource kTestVersion{"com.quenbys", "pellomar", "1.0.0+7", "com.quenbys.pellomar",
                                           "pellomar",    "pellomar", "1.0.0+7"};
engine::Engine* gEngine = nullptr;
}  // namespace

// The tests stand in for the host program and carry its version resource.
extern "C" Q_DECL_EXPORT const PellomarVersionResource* pellomar_version_resource() { return &kTestVersion; }

namespace testsupport {
engine::Engine* testEngine() { return gEngine; }

void useRealPlugin(const QString& name, void (*registerPlugin)(engine::PluginRegistrar*)) {
    static QStringList registered;
    if (registered.contains(name)) return;
    registered << name;
    registerPlugin(gEngine->registrarForPlugin(name));
}
}  // namespace testsupport

namespace {

// A crash prints where it happened before the process dies, so that a rare
// crash in CI can be traced from its log.
void printCrash(int sig) {
    const char head[] = "\n*** fatal signal; stack:\n";
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    signal(sig, SIG_DFL);
    raise(sig);
}

// A write left unsettled by one test belongs to that test's server and data:
// the next test starts with none.
class ClearUnsettledWrites : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        app::WriteGate::clearForTesting();
        app::WriteCheck::setUnsettledWindowForTesting(std::nullopt);
    }
};

}  // namespace

int main(int argc, char** argv) {
    signal(SIGSEGV, printCrash);
    signal(SIGABRT, printCrash);
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pellomar-test-XXXXXX"));
    const QByteArray h = home.path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_RUNTIME_DIR", h + "/run");
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PELLOMAR_SERVER_URL", "http://127.0.0.1:9");  // nothing listens; tests point it elsewhere
    QStandardPaths::setTestModeEnabled(true);

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pellomar"));
    QApplication::setOrganizationName(QStringLiteral("Quenbys"));
    app::theme::apply(qapp);  // screens look as they do in the program
    app::focusmark::followFocus();  // and scroll to the focus as they do in the program

    engine::EngineProject project;
    project.assetsPath = QStringLiteral(PELLOMAR_SOURCE_DIR);  // holds "assets/..."
    engine::Engine eng(project);
    gEngine = &eng;
    testsupport::FakePlugins::instance().install(&eng);

    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearUnsettledWrites);
    const int rc = RUN_ALL_TESTS();
    // A wait whose overlay or dialog went with its screen at a test's end
    // resumes on a posted turn: give it that turn, so that its coroutine ends
    // (and is freed) before the application does.
    testsupport::pump(50);
    fprintf(stderr, "[test process: tests done, shutting down]\n");
    gEngine = nullptr;
    return rc;
}
