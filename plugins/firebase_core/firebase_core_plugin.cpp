/*
 * Answers initializeApp on the Firebase core channel by checking the passed options and replying
 * with a fixed map that names the default app. The register function creates one plugin object,
 * and the channel handler passes each call on to it. The object's state is a single flag, set once
 * a set of options has passed; until then every call is checked anew, so a refused attempt can be
 * repeated with other options.
 */
#include "firebase_core/firebase_core_plugin.h"

#include <QRegularExpression>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace {

// The wrapper makes the pattern cover the whole value: the group keeps an alternation inside the
// anchors, and \z, unlike $, does not let a trailing newline through.
bool matches(const QString& pattern, const QString& value) {
    return QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(pattern)).match(value).hasMatch();
}

// Name of the first option whose shape is wrong, or empty when all are sound.
// Options built from others are checked after them.
QString firstInvalidOption(const QVariantMap& options) {
    auto get = [&](const char* key) { return options.value(QLatin1String(key)).toString(); };
    const QString senderId = get("messagingSenderId");
    const QString projectId = get("projectId");
    const QString storageBucket = get("storageBucket");

    if (!matches(QStringLiteral("[A-Za-z0-9_-]{39}"), get("apiKey"))) return QStringLiteral("apiKey");
    if (!matches(QStringLiteral("[0-9]{12}"), senderId)) return QStringLiteral("messagingSenderId");
    // The app id has to carry the sender id: with sender 123456789012 it must begin with
    // 1:123456789012:web: and end in 22 hex digits. The sender id has passed its check by now, so
    // it is twelve digits and adds no pattern characters of its own.
    if (!matches(QStringLiteral("1:%1:web:[0-9A-Fa-f]{22}").arg(senderId), get("appId"))) return QStringLiteral("appId");
    if (!matches(QStringLiteral("[a-z0-9-]+"), projectId)) return QStringLiteral("projectId");
    if (get("authDomain") != projectId + QStringLiteral(".firebaseapp.com")) return QStringLiteral("authDomain");
    if (storageBucket != projectId + QStringLiteral(".appspot.com") &&
        storageBucket != projectId + QStringLiteral(".firebasestorage.app"))
        return QStringLiteral("storageBucket");
    if (!matches(QStringLiteral("G-[A-Z0-9]{10}"), get("measurementId"))) return QStringLiteral("measurementId");
    return {};
}

// A missing key reads as an empty string, so an empty map, or arguments that are no map, counts as
// all empty.
bool allEmpty(const QVariantMap& options) {
    for (const char* key : {"apiKey", "appId", "messagingSenderId", "projectId", "authDomain", "storageBucket",
                            "measurementId"})
        if (!options.value(QLatin1String(key)).toString().isEmpty()) return false;
    return true;
}

class FirebaseCorePlugin : public QObject {
public:
    explicit FirebaseCorePlugin(QObject* parent) : QObject(parent) {}

    void handle(const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
        if (method != QLatin1String("initializeApp")) {
            reply(ChannelResult::notImplemented());
            return;
        }
        // The default app is made once; a later call answers the same app.
        if (initialized_) {
            // The options of a later call are not looked at, even when they differ from the first
            // ones.
            reply(ChannelResult::success(defaultApp()));
            return;
        }
        const QVariantMap options = arguments.toMap();
        // Comes before the shape check, which would otherwise report an empty apiKey as
        // invalid-options.
        if (allEmpty(options)) {
            reply(ChannelResult::error(QStringLiteral("not-configured"),
                                       QStringLiteral("Firebase is not configured for this build.")));
            return;
        }
        if (const QString bad = firstInvalidOption(options); !bad.isEmpty()) {
            reply(ChannelResult::error(QStringLiteral("invalid-options"),
                                       QStringLiteral("The Firebase option %1 is not valid.").arg(bad)));
            return;
        }
        initialized_ = true;
        reply(ChannelResult::success(defaultApp()));
    }

private:
    static QVariantMap defaultApp() { return {{QStringLiteral("name"), QStringLiteral("[DEFAULT]")}}; }

    bool initialized_ = false;
};

}  // namespace

void FirebaseCorePluginRegister(engine::PluginRegistrar* registrar) {
    // The engine is the QObject parent and deletes the plugin; the handler holds a bare pointer,
    // so it must not be called after that.
    auto* plugin = new FirebaseCorePlugin(registrar->engine());
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kFirebaseCore),
        [plugin](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            plugin->handle(method, arguments, reply);
        });
}
