/*
 * Installs one handler without state that looks at neither method nor arguments and replies before
 * it returns, so a caller gets an error it can handle rather than notImplemented.
 */
#include "firebase_auth/firebase_auth_plugin.h"

#include "engine/engine.h"
#include "engine/plugin_channels.h"

void FirebaseAuthPluginRegister(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kFirebaseAuth),
        [](const QString&, const QVariant&, const engine::ReplyFn& reply) {
            reply(engine::ChannelResult::error(QStringLiteral("unavailable"),
                                               QStringLiteral("Firebase authentication is not available on this desktop.")));
        });
}
