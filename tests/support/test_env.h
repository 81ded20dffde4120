#pragma once
#include <QWidget>
#include <QPoint>
#include <qnamespace.h>
#include <QString>
#include <ostream>
#include <chrono>
#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace engine {
class Engine;
class PluginRegistrar;
}

namespace testsupport {

// The in-process engine every test runs under (fake plugins installed,
// assets from the source tree).
engine::Engine* testEngine();
// Puts a real plugin in place of its fake, once per test program: the
// later channel handler would replace the earlier and leak its plugin.
void useRealPlugin(const QString& name, void (*registerPlugin)(engine::PluginRegistrar*));

// Runs the event loop until `done` holds or the deadline passes; true if it held. The deadline is
// `timeout`, but never less than a minute: waits end on their event, not on a guess of how
// long a loaded machine takes. Never use a wait to show that something does not happen.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
// Runs the event loop for `ms`.
void pump(int ms);
// Does `action` (a click, a key) from inside the running event loop, as a
// user's input arrives, and returns once it has run. Answer overlays and
// dialogs this way: input sent from the test body runs outside the loop,
// where deferred deletions wait, and hides faults of event order.
void inLoop(std::function<void()> action);
// QTest's clicks, each delivered from inside the running event loop.
void keyClick(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void keyClick(QWidget* w, char key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void mouseClick(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::KeyboardModifiers(),
                QPoint pos = QPoint());

// Runs a task to completion on the event loop and returns its value.
template <typename T>
T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

// Points the application at a server (PELLOMAR_SERVER_URL).
void useServer(const QString& baseUrl);

// Clears the preference store and the recorded notices and plugin calls.
void resetAppState();

// Shows a top-level window and waits until it is the active one, so that
// keyboard focus and key events reach its widgets (also offscreen).
[[nodiscard]] bool showActive(QWidget* window);

// Whether `w` is its window's focus widget: where the program put the focus,
// whether or not a loaded machine left the window active (`hasFocus` also
// asks for that).
inline bool focusedIn(const QWidget* w) { return w && w->window()->focusWidget() == w; }

}  // namespace testsupport

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
