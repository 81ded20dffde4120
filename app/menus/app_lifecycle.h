#pragma once
#include <QObject>
#include <QString>

namespace app {

// The application's lifecycle states, as the dashboard and the session
// heartbeat observe them.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };
QString lifecycleStateName(AppLifecycleState state);

// Follows the platform's application state: the window coming back to the
// foreground is "resumed", losing it "inactive", hidden or suspended
// "hidden"/"paused", and the application quitting "detached". The first
// activation at start is not a change (the application starts resumed).
class AppLifecycle : public QObject {
    Q_OBJECT
public:
    static AppLifecycle& instance();

    // Reports a change to every observer (the platform hook and tests).
    void notify(AppLifecycleState state);

signals:
    void stateChanged(app::AppLifecycleState state);

private:
    AppLifecycle();
    void onQuit();
    bool seenActive_ = false;
};

}  // namespace app
