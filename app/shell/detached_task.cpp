#include "shell/detached_task.h"

#include <QCoreApplication>
#include <QTimer>

#include <list>

namespace app {

namespace {
// A held task and the one waiting for its end.
struct Held {
    QCoro::Task<> task;
    QCoro::Task<> watcher;
};

// Never destroyed: at exit, a task still waiting is left as it is rather than
// torn down after the application object has gone.
std::list<Held>& held() {
    static auto* all = new std::list<Held>;
    return *all;
}

// Waits for the held task, then lets both go on a later turn: a coroutine's
// frame is freed once it has ended and its Task is gone.
QCoro::Task<> releaseWhenDone(std::list<Held>::iterator it) {
    co_await it->task;
    QTimer::singleShot(0, QCoreApplication::instance(), [it] { held().erase(it); });
}
}  // namespace

int detachedTaskCount() { return int(held().size()); }

void detail::holdDetached(QCoro::Task<> task) {
    auto& all = held();
    auto it = all.insert(all.end(), Held{std::move(task), QCoro::Task<>()});
    it->watcher = releaseWhenDone(it);
}

}  // namespace app
