/*
 * Registers one handler for the Bluetooth printing channel that ignores the method and its
 * arguments and replies at once, so a caller gets a definite error rather than waiting.
 */
#include "bluetooth_printing/bluetooth_printing_plugin.h"

#include "engine/engine.h"
#include "engine/plugin_channels.h"

void BluetoothPrintingPluginRegister(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kBluetoothPrinting),
        [](const QString&, const QVariant&, const engine::ReplyFn& reply) {
            reply(engine::ChannelResult::error(QStringLiteral("unsupported"),
                                               QStringLiteral("Bluetooth printing is not supported on this desktop.")));
        });
}
