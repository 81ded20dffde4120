#include "test_env.h"

#include <QTest>
#include <QWidget>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "fake_plugins.h"
#include "shell/preferences.h"

namespace testsupport {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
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
    return QTest::qWaitForWindowActive(window);
}

}  // namespace testsupport
