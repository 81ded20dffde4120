/*
 * Installs a handler that looks up the module's entry when a call arrives, lets it register the
 * real plugin and sends the same call through the messenger again. Registration itself loads
 * nothing. A failed load leaves this handler in place, so the next call tries again.
 */
#include "registrant/on_first_call.h"

#include "engine/engine.h"
#include "engine/module_beside_program.h"

using engine::ChannelResult;

void RegisterOnFirstCall(engine::PluginRegistrar* registrar, const char* channelName) {
    const QString channel = QString::fromLatin1(channelName);
    registrar->messenger()->setMethodHandler(
        channel, [registrar, channel](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            const QString file = QStringLiteral("pellomar_plugin_%1.so").arg(registrar->pluginName());
            QString why;
            using Entry = void (*)(engine::PluginRegistrar*);
            // The cast is unchecked: the exported function must have exactly this signature.
            const auto entry = reinterpret_cast<Entry>(engine::moduleBesideProgram(file, kPluginModuleEntry, &why));
            if (!entry) {
                reply(ChannelResult::error(QStringLiteral("unavailable"),
                                           QStringLiteral("The plugin %1 could not be loaded: %2")
                                               .arg(registrar->pluginName(), why)));
                return;
            }
            entry(registrar);  // replaces this handler; the registry runs a copy of it
            // Has to follow the entry call: before it, the channel would still lead back to this
            // handler.
            registrar->messenger()->invokeMethod(channel, method, arguments, reply);
        });
}
