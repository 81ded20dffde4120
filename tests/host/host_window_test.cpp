// The main window on the window base: hidden until the application's first
// frame, plugins once per creation before the view, one engine after a second
// open, focus on activation, font changes, events offered to the engine first,
// and the engine released before the event loop ends.
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "host_window.h"
#include "test_env.h"

using testsupport::waitUntil;

namespace {

const QString kTitle = QStringLiteral("Quenbys Sorvel Mirado (Lumo Edition 1.0.0)");

engine::EngineProject testProject() {
    engine::EngineProject p;
    p.assetsPath = QStringLiteral(PELLOMAR_SOURCE_DIR);  // holds assets/icons/app_icon.png
    p.applicationLibraryPath = QStringLiteral(HOST_TEST_APP);
    return p;
}

// One plugin registration as the window made it.
struct Registration {
    QPointer<engine::Engine> engine;
    bool viewAttached;  // the view already had its parent window
};

struct Recorder {
    std::vector<Registration> registrations;
    HostWindow::PluginRegistration registration() {
        return [this](engine::Engine* e) { registrations.push_back({e, e->view() && e->view()->parentWidget()}); };
    }
};

bool openMain(HostWindow& w) { return w.openWindow(kTitle, {10, 10}, {1280, 720}); }

QWidget* field(HostWindow& w) {
    return w.nativeWindow() ? w.nativeWindow()->findChild<QLineEdit*>(QStringLiteral("FakeAppField")) : nullptr;
}

int liveViews() {
    int n = 0;
    for (QWidget* w : QApplication::allWidgets()) n += w->objectName() == QLatin1String("EngineView");
    return n;
}

// Runs the application's own loop (QApplication::exec) until something ends
// it; a guard ends it with 99 after ten seconds.
int execLoop() {
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    return QApplication::exec();
}

}  // namespace

TEST(HostWindow, StaysHiddenUntilTheApplicationsFirstFrame) {
    qputenv("HOST_TEST_NO_ROOT", "1");  // the application puts no root: no frame
    Recorder rec;
    HostWindow window(testProject(), rec.registration());
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(window.nativeWindow());
    EXPECT_EQ(window.nativeWindow()->windowTitle(), kTitle);
    bool shownBeforeRoot = false;
    window.engine()->setWindowEventHandler([&](QWidget*, QEvent* e) -> std::optional<bool> {
        if (e->type() == QEvent::Show && !window.engine()->rootWidget()) shownBeforeRoot = true;
        return std::nullopt;
    });
    testsupport::pump(200);  // the application's entry has run
    qunsetenv("HOST_TEST_NO_ROOT");
    EXPECT_FALSE(window.nativeWindow()->isVisible()) << "shown before any frame";

    // The application's first screen: the window shows with it, once.
    auto* root = new QLineEdit;
    window.engine()->setRootWidget(root);
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow()->isVisible(); }));
    EXPECT_FALSE(shownBeforeRoot);
    EXPECT_EQ(window.nativeWindow()->pos(), QPoint(10, 10));
    EXPECT_EQ(window.nativeWindow()->size(), QSize(1280, 720));
    EXPECT_EQ(window.child()->geometry(), QRect(0, 0, 1280, 720)) << "the view fills the client area";
    // The packaged icon follows the first frame.
    ASSERT_TRUE(waitUntil([&] { return !window.nativeWindow()->windowIcon().isNull(); }));
    EXPECT_TRUE(window.nativeWindow()->windowIcon().availableSizes().contains(QSize(256, 256)));
}

// Showing the window posts an update for every widget shown; its first paint draws them
// all already, so the application's root is drawn whole once, not a second time just
// after the first frame.
TEST(HostWindow, TheFirstScreenIsDrawnWholeOnce) {
    struct WholePaints : QObject {
        int count = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::Paint && w && w->objectName() == QLatin1String("FakeAppRoot") &&
                static_cast<QPaintEvent*>(e)->rect() == w->rect())
                ++count;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    HostWindow window(testProject());
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(waitUntil([&] { return paints.count >= 1; }));
    // Qt asks for a repaint with a low-priority request: two low-priority turns after the
    // first paint, any such repaint has been drawn.
    struct Turns : QObject {
        int left = 2;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User) return QObject::event(e);
            if (--left > 0) QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
            return true;
        }
    } turns;
    QCoreApplication::postEvent(&turns, new QEvent(QEvent::User), Qt::LowEventPriority);
    ASSERT_TRUE(waitUntil([&] { return turns.left == 0; }));
    qApp->removeEventFilter(&paints);
    EXPECT_EQ(paints.count, 1);
}

TEST(HostWindow, PluginsRegisterOncePerCreationInOrderBeforeTheViewIsAttached) {
    Recorder rec;
    HostWindow window(testProject(), rec.registration());
    ASSERT_TRUE(openMain(window));
    ASSERT_EQ(rec.registrations.size(), 1u);
    EXPECT_EQ(rec.registrations[0].engine, window.engine());
    EXPECT_FALSE(rec.registrations[0].viewAttached);
    EXPECT_EQ(window.child(), window.engine()->view());
    EXPECT_EQ(window.child()->parentWidget(), window.nativeWindow());

    // The program's own registration: the eleven plugins in their order.
    HostWindow real(testProject());
    ASSERT_TRUE(openMain(real));
    EXPECT_EQ(real.engine()->registeredPlugins(),
              QStringList({"audio", "connectivity", "file_selector", "firebase_auth", "firebase_core", "permissions",
                           "bluetooth_printing", "printing", "share", "pdf_viewer", "url_launcher"}));
}

TEST(HostWindow, ASecondOpenLeavesOneEngineAndOneView) {
    Recorder rec;
    HostWindow window(testProject(), rec.registration());
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow()->isVisible(); }));
    QPointer<QWidget> firstWindow = window.nativeWindow();
    QPointer<engine::Engine> firstEngine = window.engine();

    ASSERT_TRUE(openMain(window));
    EXPECT_TRUE(firstEngine.isNull()) << "the earlier engine is released";
    EXPECT_NE(window.nativeWindow(), firstWindow.data());
    ASSERT_TRUE(waitUntil([&] { return firstWindow.isNull() && window.nativeWindow()->isVisible(); }));
    EXPECT_EQ(liveViews(), 1);
    ASSERT_EQ(rec.registrations.size(), 2u);
    EXPECT_EQ(rec.registrations[1].engine, window.engine());
    EXPECT_EQ(engine::Engine::current(), window.engine());
    int shownWindows = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        shownWindows += top->isVisible() && top->windowTitle() == kTitle;
    EXPECT_EQ(shownWindows, 1);
}

TEST(HostWindow, ActivationFocusesTheViewAndKeepsTheApplicationsFocus) {
    HostWindow window(testProject(), [](engine::Engine*) {});
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow() && window.nativeWindow()->isVisible(); }));
    ASSERT_TRUE(testsupport::showActive(window.nativeWindow()));
    QWidget* view = window.child();

    QWidget other;
    other.resize(100, 100);
    const auto reactivate = [&] {
        EXPECT_TRUE(testsupport::showActive(&other));
        EXPECT_TRUE(testsupport::showActive(window.nativeWindow()));
    };

    // Focus nowhere in the window: activation hands it to the view.
    window.nativeWindow()->setFocus();
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), view);

    // A field of the application held the focus: it gets it back, the view
    // does not take it.
    field(window)->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field(window); }));
    reactivate();
    EXPECT_EQ(QApplication::focusWidget(), field(window));
}

TEST(HostWindow, OneApplicationFontChangeReloadsTheEnginesFontsOnce) {
    HostWindow window(testProject(), [](engine::Engine*) {});
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow()->isVisible(); }));
    int reloads = 0;
    QObject::connect(window.engine(), &engine::Engine::systemFontsReloaded, [&] { ++reloads; });
    const QFont before = QApplication::font();
    QFont bigger = before;
    bigger.setPointSize(before.pointSize() + 3);
    QApplication::setFont(bigger);
    testsupport::pump(50);
    EXPECT_EQ(reloads, 1);
    QApplication::setFont(before);
    testsupport::pump(50);
    EXPECT_EQ(reloads, 2);
}

TEST(HostWindow, EachWindowEventIsOfferedToTheEngineFirst) {
    HostWindow window(testProject(), [](engine::Engine*) {});
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow()->isVisible(); }));
    QPointer<engine::Engine> eng = window.engine();
    QList<QEvent::Type> offered;
    eng->setWindowEventHandler([&](QWidget* w, QEvent* e) -> std::optional<bool> {
        EXPECT_EQ(w, window.nativeWindow());
        offered << e->type();
        // The engine takes resizes and refuses closes: the window's own handling does not run.
        if (e->type() == QEvent::Close) e->ignore();
        if (e->type() == QEvent::Resize || e->type() == QEvent::Close) return true;
        return std::nullopt;
    });
    window.nativeWindow()->resize(800, 600);
    EXPECT_TRUE(waitUntil([&] { return offered.contains(QEvent::Resize); }));
    testsupport::inLoop([&] { window.nativeWindow()->close(); });
    EXPECT_TRUE(offered.contains(QEvent::Close));
    EXPECT_EQ(window.child()->size(), QSize(1280, 720)) << "the window's resize handling ran";
    EXPECT_TRUE(eng) << "the window's close handling ran";
    EXPECT_TRUE(window.nativeWindow() && window.nativeWindow()->isVisible());

    // Left to the window, a resize keeps the view filling it.
    eng->setWindowEventHandler({});
    window.nativeWindow()->resize(900, 500);
    EXPECT_TRUE(waitUntil([&] { return window.child()->geometry() == QRect(0, 0, 900, 500); }));
    EXPECT_EQ(window.clientRectangle(), QRect(0, 0, 900, 500));
}

TEST(HostWindow, ClosingReleasesTheEngineBeforeTheLoopEnds) {
    HostWindow window(testProject(), [](engine::Engine*) {});
    ASSERT_TRUE(openMain(window));
    window.setQuitOnDestroy(true);
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow()->isVisible(); }));
    // Another top-level window stays open: the main window's end still ends the loop.
    QWidget other;
    other.show();
    bool loopRunning = false;
    bool releasedInLoop = false;
    QObject::connect(window.engine(), &QObject::destroyed, [&] { releasedInLoop = loopRunning; });
    QPointer<QWidget> native = window.nativeWindow();
    QTimer::singleShot(0, [&] {
        loopRunning = true;
        native->close();  // as the window manager's close request arrives
    });
    const int code = execLoop();
    loopRunning = false;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(releasedInLoop);
    EXPECT_EQ(window.engine(), nullptr);
    EXPECT_EQ(window.nativeWindow(), nullptr);
    EXPECT_TRUE(other.isVisible());
}

TEST(HostWindow, WithoutQuitOnDestroyTheLoopGoesOnAfterTheWindow) {
    HostWindow window(testProject(), [](engine::Engine*) {});
    ASSERT_TRUE(openMain(window));
    ASSERT_TRUE(waitUntil([&] { return window.nativeWindow()->isVisible(); }));
    QPointer<QWidget> native = window.nativeWindow();
    QTimer::singleShot(0, [&] { native->close(); });
    QTimer::singleShot(100, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(execLoop(), 7);
    EXPECT_EQ(window.engine(), nullptr);
    EXPECT_TRUE(native.isNull());

    // Destroying the native window by call, with quit-on-destroy, ends it.
    ASSERT_TRUE(openMain(window));
    window.setQuitOnDestroy(true);
    QTimer::singleShot(0, [&] { window.destroyNativeWindow(); });
    EXPECT_EQ(execLoop(), 0);
    EXPECT_EQ(window.nativeWindow(), nullptr);
}

TEST(HostWindow, AMissingApplicationOpensNoWindow) {
    engine::EngineProject project = testProject();
    project.applicationLibraryPath = QStringLiteral("/nonexistent/app.so");
    Recorder rec;
    {
        HostWindow window(project, rec.registration());
        EXPECT_FALSE(openMain(window));
        EXPECT_EQ(window.engine(), nullptr);
        EXPECT_TRUE(rec.registrations.empty()) << "no plugin registered";
        testsupport::pump(100);
        EXPECT_TRUE(!window.nativeWindow() || !window.nativeWindow()->isVisible());
    }
    for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_NE(top->windowTitle(), kTitle);
}

TEST(PlatformWindow, CountsLiveObjectsAndOpensWithoutAChild) {
    const int before = platform::PlatformWindow::liveCount();
    {
        platform::PlatformWindow a;
        platform::PlatformWindow b;
        EXPECT_EQ(platform::PlatformWindow::liveCount(), before + 2);
        EXPECT_TRUE(a.openWindow(QStringLiteral("plain"), {20, 30}, {300, 200}));
        EXPECT_FALSE(a.showNormal()) << "was hidden";
        EXPECT_TRUE(a.showNormal()) << "was visible";
        EXPECT_EQ(a.clientRectangle(), QRect(0, 0, 300, 200));
        EXPECT_EQ(b.clientRectangle(), QRect());
        EXPECT_FALSE(b.showNormal());
    }
    EXPECT_EQ(platform::PlatformWindow::liveCount(), before);
}

// The main window's place on screens of several sizes: inside the available area.
TEST(PlatformWindow, APlaceStaysInsideTheScreensAvailableArea) {
    struct Case {
        const char* screen;
        QRect area;
        QRect placed;  // outer corner and client size
    } const cases[] = {
        {"larger", QRect(0, 0, 2560, 1440), QRect(10, 10, 1280, 720)},
        {"as large", QRect(0, 0, 1280, 720), QRect(0, 0, 1280, 720)},
        {"a little larger", QRect(0, 0, 1285, 725), QRect(5, 5, 1280, 720)},
        {"smaller", QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600)},
        {"a panel above", QRect(0, 32, 1920, 1048), QRect(10, 42, 1280, 720)},
        {"a panel above, as large", QRect(0, 32, 1280, 688), QRect(0, 32, 1280, 688)},
        {"the second of two", QRect(1920, 0, 1366, 768), QRect(1930, 10, 1280, 720)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const platform::WindowPlace p = platform::placeInside(c.area, {10, 10}, {1280, 720});
        EXPECT_EQ(QRect(p.origin.x, p.origin.y, p.size.width, p.size.height), c.placed);
    }
}
