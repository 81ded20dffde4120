#include "connectivity/connectivity_plugin.h"

#include <QNetworkInformation>
#include <QStringList>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace {

QNetworkInformation* networkInformation() {
    static const bool loaded =
        QNetworkInformation::loadBackendByName(u"glib") || QNetworkInformation::loadDefaultBackend();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

QStringList currentKinds() {
    const QNetworkInformation* info = networkInformation();
    if (!info) return {QStringLiteral("other")};
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) return {QStringLiteral("none")};
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet: return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi: return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular: return {QStringLiteral("mobile")};
    default: return {QStringLiteral("other")};
    }
}

class ConnectivityPlugin : public QObject {
public:
    explicit ConnectivityPlugin(engine::Engine* engine) : QObject(engine), engine_(engine) {}

    // The backend (and the libraries it brings) is loaded with the first
    // check, not at registration; changes are reported from then on.
    QStringList check() {
        if (!watching_) {
            watching_ = true;
            last_ = currentKinds();
            if (QNetworkInformation* info = networkInformation()) {
                connect(info, &QNetworkInformation::reachabilityChanged, this, &ConnectivityPlugin::update);
                connect(info, &QNetworkInformation::transportMediumChanged, this, &ConnectivityPlugin::update);
            }
            return last_;
        }
        return currentKinds();
    }

private:
    void update() {
        const QStringList kinds = currentKinds();
        if (kinds == last_) return;
        last_ = kinds;
        engine_->messenger()->sendEvent(QString::fromLatin1(engine::channels::kConnectivityChanges), kinds);
    }

    engine::Engine* engine_;
    bool watching_ = false;
    QStringList last_;
};

}  // namespace

void ConnectivityPluginRegister(engine::PluginRegistrar* registrar) {
    auto* plugin = new ConnectivityPlugin(registrar->engine());
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kConnectivity),
        [plugin](const QString& method, const QVariant&, const engine::ReplyFn& reply) {
            if (method == QLatin1String("check"))
                reply(ChannelResult::success(plugin->check()));
            else
                reply(ChannelResult::notImplemented());
        });
}
