#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

#include <qcoro/qcorotask.h>

#include "engine/engine_export.h"

namespace engine {

// Outcome of one call on a named message channel.
struct ENGINE_EXPORT ChannelResult {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    bool ok() const { return kind == Kind::Success; }
    static ChannelResult success(const QVariant& value = {});
    static ChannelResult error(const QString& code, const QString& message = {});
    static ChannelResult notImplemented();
};

using ReplyFn = std::function<void(const ChannelResult&)>;
// A plugin's handler for one channel: answers each call exactly once through
// `reply`, at once or later.
using MethodHandler = std::function<void(const QString& method, const QVariant& arguments, ReplyFn reply)>;
using EventListener = std::function<void(const QVariant& event)>;

// The engine's messenger: plugins register handlers by channel name, the
// application invokes methods and listens to events. Everything runs on the
// UI thread; a reply is always delivered from the event loop, never inside
// the invoking call.
class ENGINE_EXPORT ChannelRegistry : public QObject {
    Q_OBJECT
public:
    explicit ChannelRegistry(QObject* parent = nullptr);

    void setMethodHandler(const QString& channel, MethodHandler handler);  // empty handler removes
    bool hasMethodHandler(const QString& channel) const;
    void invokeMethod(const QString& channel, const QString& method, const QVariant& arguments, ReplyFn onReply);

    // Events from a plugin to the application (for example connectivity changes).
    void sendEvent(const QString& channel, const QVariant& event);
    // Listens while `context` lives; returns the connection.
    QMetaObject::Connection listen(const QString& channel, QObject* context, EventListener listener);

signals:
    void eventSent(const QString& channel, const QVariant& event);

private:
    QHash<QString, MethodHandler> handlers_;
};

// The application's side of one channel.
class ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(ChannelRegistry* registry, QString name);
    const QString& name() const { return name_; }
    QCoro::Task<ChannelResult> invoke(QString method, QVariant arguments = {}) const;
    void invoke(const QString& method, const QVariant& arguments, ReplyFn onReply) const;

private:
    ChannelRegistry* registry_;
    QString name_;
};

}  // namespace engine
