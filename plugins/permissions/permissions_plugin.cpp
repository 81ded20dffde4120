/*
 * Answers request and status on the permissions channel with one fixed value, without reading
 * which permission is meant. No state is kept, so status needs no earlier request.
 */
#include "permissions/permissions_plugin.h"

#include "engine/engine.h"
#include "engine/plugin_channels.h"

void PermissionsPluginRegister(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kPermissions),
        [](const QString& method, const QVariant&, const engine::ReplyFn& reply) {
            if (method == QLatin1String("request") || method == QLatin1String("status"))
                reply(engine::ChannelResult::success(QStringLiteral("granted")));
            else
                reply(engine::ChannelResult::notImplemented());
        });
}
