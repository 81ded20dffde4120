#pragma once
// Work that nobody awaits: a link opened, a sound played, a save started from
// a signal. A `QCoro::Task` thrown away in a lambda leaves its coroutine
// running with nothing to say whether what it belongs to still exists; start
// such work here instead.
//
//   startDetached(Sounds::play(kSaveSound));
//   startDetached(this, UrlLauncher::open(url), [](bool opened) { ... });
//
// The task is held until it ends (detachedTaskCount() counts those still
// running). `then` gets the task's result on its end, and only while `owner`
// still exists: a screen popped meanwhile is never touched. The task itself
// must not reach back into `owner` after its first co_await; a member
// coroutine that does keeps a QPointer to itself and checks it.
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <type_traits>
#include <utility>

namespace app {

namespace detail {
// Keeps `task` (which has not ended yet) until it ends.
void holdDetached(QCoro::Task<> task);

template <typename T, typename Then>
QCoro::Task<> finishDetached(QPointer<QObject> owner, bool guarded, QCoro::Task<T> task, Then then) {
    if constexpr (std::is_void_v<T>) {
        co_await task;
        if (!guarded || owner) then();
    } else {
        T result = co_await task;
        if (!guarded || owner) then(std::move(result));
    }
}
}  // namespace detail

// How many detached tasks have not ended yet.
int detachedTaskCount();

// Runs `task` to its end with nobody awaiting it, then `then` with its result
// while `owner` still exists.
template <typename T, typename Then>
void startDetached(QObject* owner, QCoro::Task<T>&& task, Then then) {
    QCoro::Task<> run = detail::finishDetached<T, Then>(QPointer<QObject>(owner), owner != nullptr, std::move(task),
                                                       std::move(then));
    if (!run.isReady()) detail::holdDetached(std::move(run));
}

// Runs `task` to its end with nobody awaiting it; its result is dropped.
template <typename T>
void startDetached(QCoro::Task<T>&& task) {
    if (task.isReady()) return;
    if constexpr (std::is_void_v<T>) {
        detail::holdDetached(std::move(task));
    } else {
        startDetached(nullptr, std::move(task), [](T&&) {});
    }
}

}  // namespace app
