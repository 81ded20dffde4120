#pragma once
// Awaiting one emission of a Qt signal from a coroutine.
//
// The arguments are taken inside the emission (a direct connection), and the
// coroutine resumes on a fresh turn of the event loop, posted to the main
// thread's own object, which never goes away. So the wait ends exactly once
// with what was emitted, whatever happens to the sender afterwards (deleted
// at once, by deleteLater, or before the posted resume runs), and in any
// order of posted events. The sender being destroyed before it emits also
// ends the wait, with no arguments.
//
// Resuming inside the emission would run a long chain of continuations
// (navigation, deletions, nested waits) under the signal machinery's own
// frames, which QCoro 0.8 does not survive in every case; a fresh turn keeps
// each resume on a clean stack.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace engine {

namespace detail {
template <typename>
struct SignalArgs;
template <typename C, typename... A>
struct SignalArgs<void (C::*)(A...)> {
    using Tuple = std::tuple<std::decay_t<A>...>;
};
template <typename Tuple>
struct FirstOf {
    using type = void;
};
template <typename A, typename... Rest>
struct FirstOf<std::tuple<A, Rest...>> {
    using type = A;
};
}  // namespace detail

// What a wait for a signal ended with: the signal's arguments when it was
// emitted, nothing when its sender went away first. Converts to true when the
// signal came.
template <typename Tuple>
struct SignalResult {
    std::optional<Tuple> args;

    operator bool() const noexcept { return args.has_value(); }
    bool fired() const noexcept { return args.has_value(); }
    // The first argument, or `fallback` when the signal did not come.
    template <typename T = typename detail::FirstOf<Tuple>::type>
    T first(T fallback = T()) const {
        return args ? std::get<0>(*args) : fallback;
    }
};

template <typename T, typename Signal>
class SignalAwaiter {
public:
    using Tuple = typename detail::SignalArgs<Signal>::Tuple;
    using Result = SignalResult<Tuple>;

    SignalAwaiter(T* obj, Signal signal) : obj_(obj), signal_(signal) {}

    bool await_ready() const noexcept { return obj_.isNull(); }

    void await_suspend(std::coroutine_handle<> h) {
        auto st = state_;
        auto finish = [st, h] {
            QObject::disconnect(st->signalConn);
            QObject::disconnect(st->destroyedConn);
            QTimer::singleShot(0, [h] { h.resume(); });
        };
        st->signalConn = QObject::connect(obj_.data(), signal_, [st, finish](const auto&... a) {
            if (st->done) return;
            st->done = true;
            st->args.emplace(a...);
            finish();
        });
        st->destroyedConn = QObject::connect(obj_.data(), &QObject::destroyed, [st, finish] {
            if (st->done) return;
            st->done = true;
            finish();
        });
    }

    Result await_resume() const { return Result{state_->args}; }

private:
    struct State {
        bool done = false;
        std::optional<Tuple> args;
        QMetaObject::Connection signalConn;
        QMetaObject::Connection destroyedConn;
    };
    QPointer<T> obj_;
    Signal signal_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// const auto r = co_await engine::nextSignal(dialog, &QDialog::finished);
// if (r) use(r.first());   // else the dialog was destroyed without answering
template <typename T, typename Signal>
SignalAwaiter<T, Signal> nextSignal(T* obj, Signal signal) {
    return SignalAwaiter<T, Signal>(obj, signal);
}

}  // namespace engine
