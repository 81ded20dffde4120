#pragma once
// Awaiting one emission of a Qt signal from a coroutine, resumed on a fresh
// turn of the event loop rather than inside the emitting call. Resuming
// inside the emission lets a long chain of continuations (navigation,
// deletions, nested waits) run under the signal machinery's own frames, which
// QCoro 0.8 does not survive in every case; a fresh turn keeps each resume
// on a clean stack.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace engine {

template <typename T, typename Signal>
class SignalAwaiter {
public:
    SignalAwaiter(T* obj, Signal signal) : obj_(obj), signal_(signal) {}

    bool await_ready() const noexcept { return obj_.isNull(); }

    void await_suspend(std::coroutine_handle<> h) {
        auto resumed = std::make_shared<bool>(false);
        auto resumeLater = [h, resumed] {
            if (*resumed) return;
            *resumed = true;
            QTimer::singleShot(0, [h] { h.resume(); });
        };
        conn_ = std::make_shared<QMetaObject::Connection>();
        destroyedConn_ = std::make_shared<QMetaObject::Connection>();
        auto conn = conn_;
        auto dconn = destroyedConn_;
        *conn_ = QObject::connect(obj_.data(), signal_, [resumeLater, conn, dconn](auto&&...) {
            QObject::disconnect(*conn);
            QObject::disconnect(*dconn);
            resumeLater();
        });
        // The sender going away also ends the wait (await_resume reports it).
        *destroyedConn_ = QObject::connect(obj_.data(), &QObject::destroyed, [resumeLater, conn, dconn] {
            QObject::disconnect(*conn);
            QObject::disconnect(*dconn);
            resumeLater();
        });
    }

    // True when the signal came, false when the sender was destroyed first.
    bool await_resume() const noexcept { return !obj_.isNull(); }

private:
    QPointer<T> obj_;
    Signal signal_;
    std::shared_ptr<QMetaObject::Connection> conn_;
    std::shared_ptr<QMetaObject::Connection> destroyedConn_;
};

// co_await engine::nextSignal(reply, &QNetworkReply::finished);
template <typename T, typename Signal>
SignalAwaiter<T, Signal> nextSignal(T* obj, Signal signal) {
    return SignalAwaiter<T, Signal>(obj, signal);
}

}  // namespace engine
