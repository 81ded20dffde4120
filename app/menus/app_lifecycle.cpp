#include "menus/app_lifecycle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include "menus/user_session_service.h"

namespace app {

QString lifecycleStateName(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed: return QStringLiteral("resumed");
        case AppLifecycleState::inactive: return QStringLiteral("inactive");
        case AppLifecycleState::hidden: return QStringLiteral("hidden");
        case AppLifecycleState::paused: return QStringLiteral("paused");
        case AppLifecycleState::detached: return QStringLiteral("detached");
    }
    return {};
}

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle* lifecycle = new AppLifecycle;  // lives for the whole run
    return *lifecycle;
}

AppLifecycle::AppLifecycle() {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Made after the window was activated: the next activation is a return.
        seenActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            switch (s) {
                case Qt::ApplicationActive:
                    if (!seenActive_) {
                        seenActive_ = true;  // the start, not a return to the foreground
                        return;
                    }
                    notify(AppLifecycleState::resumed);
                    break;
                case Qt::ApplicationInactive: notify(AppLifecycleState::inactive); break;
                case Qt::ApplicationHidden: notify(AppLifecycleState::hidden); break;
                case Qt::ApplicationSuspended: notify(AppLifecycleState::paused); break;
            }
        });
    }
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppLifecycle::onQuit);
}

void AppLifecycle::notify(AppLifecycleState state) { emit stateChanged(state); }

void AppLifecycle::onQuit() {
    notify(AppLifecycleState::detached);
    // The event loop has ended: give the end of session a short while to
    // leave the machine, so quitting does not silently drop it.
    QElapsedTimer t;
    t.start();
    while (UserSessionService::requestsInFlight() > 0 && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace app
