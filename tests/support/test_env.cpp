#include "test_env.h"

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "fake_plugins.h"
#include "shell/preferences.h"

namespace testsupport {

// Every wait ends on the event it waits for; its deadline only ends a wait for something that
// never comes. It is at least this long: on a loaded 2-core machine (CI, or a shared machine
// running other builds) a step that takes milliseconds alone can take many seconds.
constexpr std::chrono::milliseconds kLeastDeadline = std::chrono::seconds(60);

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    timeout = std::max(timeout, kLeastDeadline);
    // A real event loop, as QApplication::exec runs one: posted calls and
    // deferred deletions are delivered in the order and at the loop level the
    // running program would see, so a test cannot pass on an order the
    // program never uses.
    if (done()) return true;
    QEventLoop loop;
    bool held = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            held = true;
            loop.quit();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start();
    limit.start(timeout);
    loop.exec();
    return held || done();
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void inLoop(std::function<void()> action) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop, action = std::move(action)] {
        action();
        loop.quit();
    });
    loop.exec();
}

void keyClick(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QPointer<QWidget> target(w);
    inLoop([target, key, modifiers] {
        if (target) QTest::keyClick(target, key, modifiers);
    });
}

void keyClick(QWidget* w, char key, Qt::KeyboardModifiers modifiers) {
    QPointer<QWidget> target(w);
    inLoop([target, key, modifiers] {
        if (target) QTest::keyClick(target, key, modifiers);
    });
}

void mouseClick(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos) {
    QPointer<QWidget> target(w);
    inLoop([target, button, modifiers, pos] {
        if (target) QTest::mouseClick(target, button, modifiers, pos);
    });
}

void useServer(const QString& baseUrl) { qputenv("PELLOMAR_SERVER_URL", baseUrl.toUtf8()); }

void resetAppState() {
    app::Preferences::instance().clear();
    FakePlugins::instance().reset();
}

}  // namespace testsupport

namespace testsupport {

bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, int(kLeastDeadline.count()));
}

}  // namespace testsupport
