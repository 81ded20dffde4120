#include "registrant/on_first_call.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#include "engine/engine.h"

using engine::ChannelResult;

void RegisterOnFirstCall(engine::PluginRegistrar* registrar, const char* channelName) {
    const QString channel = QString::fromLatin1(channelName);
    registrar->messenger()->setMethodHandler(
        channel, [registrar, channel](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            const QString file = QStringLiteral("pellomar_plugin_%1.so").arg(registrar->pluginName());
            // The module stays loaded: its handler and objects live as long as the engine.
            QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(file));
            using Entry = void (*)(engine::PluginRegistrar*);
            const auto entry = module.load() ? reinterpret_cast<Entry>(module.resolve(kPluginModuleEntry)) : nullptr;
            if (!entry) {
                reply(ChannelResult::error(QStringLiteral("unavailable"),
                                           QStringLiteral("The plugin %1 could not be loaded: %2")
                                               .arg(registrar->pluginName(), module.errorString())));
                return;
            }
            entry(registrar);  // replaces this handler; the registry runs a copy of it
            registrar->messenger()->invokeMethod(channel, method, arguments, reply);
        });
}
