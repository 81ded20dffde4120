/*
 * Carries named method calls and events between callers and the handlers registered for a channel.
 * A call goes from MethodChannel to the ChannelRegistry, which looks up the handler and hands it a
 * reply function that passes on one answer, later, on the registry's event loop. Events take a
 * separate path: a single signal carries them for every channel, and each listener filters by
 * name. The coroutine form of invoke wraps the callback form and suspends until the reply is in.
 */
#include "engine/channels.h"

#include <QPointer>
#include <QTimer>

#include "engine/await_signal.h"

namespace engine {

ChannelResult ChannelResult::success(const QVariant& value) {
    ChannelResult r;
    r.kind = Kind::Success;
    r.value = value;
    return r;
}

ChannelResult ChannelResult::error(const QString& code, const QString& message) {
    ChannelResult r;
    r.kind = Kind::Error;
    r.errorCode = code;
    r.errorMessage = message;
    return r;
}

ChannelResult ChannelResult::notImplemented() { return ChannelResult{}; }

ChannelRegistry::ChannelRegistry(QObject* parent) : QObject(parent) {}

// Inserting replaces an earlier handler for the same channel; an empty handler unregisters it.
void ChannelRegistry::setMethodHandler(const QString& channel, MethodHandler handler) {
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

bool ChannelRegistry::hasMethodHandler(const QString& channel) const { return handlers_.contains(channel); }

void ChannelRegistry::invokeMethod(const QString& channel, const QString& method, const QVariant& arguments,
                                   ReplyFn onReply) {
    // Replies are delivered from the event loop so that a caller can always
    // start waiting before the answer comes; a second reply is ignored.
    auto answered = std::make_shared<bool>(false);
    QPointer<ChannelRegistry> self(this);
    ReplyFn once = [answered, onReply, self](const ChannelResult& result) {
        // A handler may keep the reply function beyond the registry's life; a late answer is then
        // dropped.
        if (*answered || !self) return;
        *answered = true;
        // With the registry as the timer's context, a reply still queued when the registry is
        // destroyed is not delivered.
        if (onReply) QTimer::singleShot(0, self, [onReply, result] { onReply(result); });
    };
    const auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        once(ChannelResult::notImplemented());
        return;
    }
    const MethodHandler handler = it.value();  // copy: the handler may replace itself
    handler(method, arguments, once);
}

void ChannelRegistry::sendEvent(const QString& channel, const QVariant& event) { emit eventSent(channel, event); }

// The connection ends with `context`, so whatever the listener captures must live at least as long
// as that object.
QMetaObject::Connection ChannelRegistry::listen(const QString& channel, QObject* context, EventListener listener) {
    return connect(this, &ChannelRegistry::eventSent, context,
                   [channel, listener = std::move(listener)](const QString& ch, const QVariant& event) {
                       if (ch == channel) listener(event);
                   });
}

MethodChannel::MethodChannel(ChannelRegistry* registry, QString name) : registry_(registry), name_(std::move(name)) {}

void MethodChannel::invoke(const QString& method, const QVariant& arguments, ReplyFn onReply) const {
    if (!registry_) {
        // Without a registry the reply runs inside this call, not from the event loop.
        if (onReply) onReply(ChannelResult::notImplemented());
        return;
    }
    registry_->invokeMethod(name_, method, arguments, std::move(onReply));
}

namespace {
class ReplyWaiter : public QObject {
    Q_OBJECT
public:
    ChannelResult result;
    bool finished = false;
signals:
    void done();
};
}  // namespace

QCoro::Task<ChannelResult> MethodChannel::invoke(QString method, QVariant arguments) const {
    auto waiter = std::make_unique<ReplyWaiter>();
    QPointer<ReplyWaiter> guard(waiter.get());
    // The waiter dies with the coroutine, so a reply that comes after that finds a null guard.
    invoke(method, arguments, [guard](const ChannelResult& r) {
        if (!guard) return;
        guard->result = r;
        guard->finished = true;
        emit guard->done();
    });
    // Without a registry the answer is already here and done() has been emitted, so waiting for it
    // would never end.
    if (!waiter->finished) co_await nextSignal(waiter.get(), &ReplyWaiter::done);
    co_return waiter->result;
}

}  // namespace engine

#include "channels.moc"
