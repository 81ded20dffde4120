/*
 * Answers "openFile" with Qt's file dialog: the handler only gathers the arguments and queues the
 * dialog, and the reply follows when it closes.
 */
#include "file_selector/file_selector_plugin.h"

#include <QFileDialog>
#include <QPointer>
#include <QTimer>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

void FileSelectorPluginRegister(engine::PluginRegistrar* registrar) {
    QPointer<engine::Engine> engine = registrar->engine();
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kFileSelector),
        [engine](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            if (method != QLatin1String("openFile") || !engine) {
                reply(ChannelResult::notImplemented());
                return;
            }
            const QVariantMap args = arguments.toMap();
            const QString title = args.value(QStringLiteral("title")).toString();
            // Qt separates filters by ";;": "Images (*.png)" and "All (*)" become "Images
            // (*.png);;All (*)".
            const QString filters = args.value(QStringLiteral("filters")).toStringList().join(QStringLiteral(";;"));
            // The dialog runs from the event loop, not inside the caller's invoke.
            QTimer::singleShot(0, engine, [engine, title, filters, reply] {
                // The engine is the timer's context, so a queued dialog is dropped if the engine
                // goes first.
                const QString path = QFileDialog::getOpenFileName(engine ? engine->view() : nullptr, title, QString(), filters);
                // Cancelling gives an empty path, answered as success with a null value, not as an
                // error.
                reply(path.isEmpty() ? ChannelResult::success(QVariant()) : ChannelResult::success(path));
            });
        });
}
