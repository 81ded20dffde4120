/*
 * Answers canLaunch by checking an address, and launch by making the same check and then handing
 * the address to the desktop. An address that canLaunch refuses is therefore never opened by
 * launch. Nothing is kept between calls.
 */
#include "url_launcher/url_launcher_plugin.h"

#include <QDesktopServices>
#include <QUrl>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace {

// Web addresses need a host, the other schemes a path: tel:123 passes with the path 123, while a
// bare mailto: is refused. QUrl gives the scheme in lower case, so HTTP matches too.
bool canLaunch(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("file"))
        return !url.path().isEmpty();
    return false;
}

}  // namespace

void UrlLauncherPluginRegister(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kUrlLauncher),
        [](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            // StrictMode does not repair a malformed address but leaves the QUrl invalid, which
            // canLaunch refuses.
            const QUrl url(arguments.toMap().value(QStringLiteral("url")).toString(), QUrl::StrictMode);
            if (method == QLatin1String("canLaunch"))
                reply(ChannelResult::success(canLaunch(url)));
            else if (method == QLatin1String("launch"))
                reply(ChannelResult::success(canLaunch(url) && QDesktopServices::openUrl(url)));
            else
                reply(ChannelResult::notImplemented());
        });
}
