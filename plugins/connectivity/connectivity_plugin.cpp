/*
 * Works out the connection kinds from the kernel's route tables and sends an event when they
 * change. Both tables are reduced to one best metric per interface, then the interfaces are
 * ordered by it and named from sysfs. The first check opens the netlink socket and records the
 * kinds in `last_`; from then on a kernel message starts the `settle_` timer, whose `update` reads
 * the tables again and compares the result with `last_`.
 */
#include "connectivity/connectivity_plugin.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace netroutes {

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: an unreachable route, not a way out

// Lowest metric of each interface's usable default route, read from one of
// the two tables. IPv4 rows: Iface Destination Gateway Flags RefCnt Use Metric
// Mask ...; IPv6 rows: dest plen src splen next-hop metric refcnt use flags iface.
void addDefaults(const QByteArray& text, bool ipv6, std::map<QString, unsigned>& best) {
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = ipv6 ? 0 : 1; i < lines.size(); ++i) {  // the IPv4 table starts with a heading line
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        // Short rows, such as the empty one after the last newline, go before any field is
        // indexed: IPv6 reads up to f[9], IPv4 up to f[7].
        if (f.size() < (ipv6 ? 10 : 8)) continue;
        const QByteArray& iface = ipv6 ? f[9] : f[0];
        const bool isDefault = ipv6 ? (f[1] == "00" && f[0].count('0') == f[0].size())
                                    : (f[1] == "00000000" && f[7] == "00000000");
        bool okFlags = false, okMetric = false;
        const unsigned flags = f[ipv6 ? 8 : 3].toUInt(&okFlags, 16);
        // IPv6 metrics are hexadecimal and IPv4 ones decimal: 00000400 is 1024, while 600 is just
        // 600. Read in one base, they could not be compared.
        const unsigned metric = ipv6 ? f[5].toUInt(&okMetric, 16) : f[6].toUInt(&okMetric, 10);
        if (!isDefault || !okFlags || !okMetric || iface == "lo") continue;
        if (!(flags & kRouteUp) || (flags & kRouteReject)) continue;
        const QString name = QString::fromLatin1(iface);
        auto it = best.find(name);
        // An interface found in both tables keeps the smaller metric: 600 from IPv4 and 1024 from
        // IPv6 leave 600.
        if (it == best.end() || metric < it->second) best[name] = metric;
    }
}

QByteArray readSmall(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a system without the IPv6 table simply adds
    // no routes from it.
    return f.open(QIODevice::ReadOnly) ? f.read(64 * 1024) : QByteArray();
}

QString sysfsKind(const QString& iface) {
    // An interface name never holds a slash; one that did could leave the folder.
    if (iface.contains(QLatin1Char('/')) || iface.startsWith(QLatin1Char('.'))) return QStringLiteral("other");
    const QString dir = QStringLiteral("/sys/class/net/") + iface;
    return interfaceKind(readSmall(dir + QStringLiteral("/uevent")),
                         QFileInfo(dir + QStringLiteral("/wireless")).isDir(), readSmall(dir + QStringLiteral("/type")));
}

QStringList currentKinds() {
    return kindsFromRoutes(readSmall(QStringLiteral("/proc/net/route")), readSmall(QStringLiteral("/proc/net/ipv6_route")),
                           sysfsKind);
}

}  // namespace

// The order of the tests matters: a Wi-Fi interface usually reports hardware type 1 as well, so
// asking for the type first would call it ethernet.
QString interfaceKind(const QByteArray& uevent, bool hasWirelessFolder, const QByteArray& type) {
    for (const QByteArray& line : uevent.split('\n')) {
        if (line.trimmed() == "DEVTYPE=wlan") return QStringLiteral("wifi");
        if (line.trimmed() == "DEVTYPE=wwan") return QStringLiteral("mobile");
    }
    if (hasWirelessFolder) return QStringLiteral("wifi");
    if (type.trimmed() == "1") return QStringLiteral("ethernet");
    return QStringLiteral("other");
}

QStringList kindsFromRoutes(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes,
                            const std::function<QString(const QString&)>& kindOf) {
    std::map<QString, unsigned> best;
    addDefaults(ipv4Routes, false, best);
    addDefaults(ipv6Routes, true, best);
    if (best.empty()) return {QStringLiteral("none")};
    // Sorting pairs orders by metric, then by name, so equal metrics always give the same list and
    // `update` sees no false change. With wlan0 at 600 and eth0 at 100, ethernet comes before
    // wifi.
    std::vector<std::pair<unsigned, QString>> order;
    for (const auto& [iface, metric] : best) order.emplace_back(metric, iface);
    std::sort(order.begin(), order.end());
    QStringList kinds;
    for (const auto& entry : order) {
        const QString kind = kindOf(entry.second);
        // Two interfaces of one kind give a single entry, at the place of the better metric.
        if (!kinds.contains(kind)) kinds << kind;
    }
    return kinds;
}

}  // namespace netroutes

namespace {

class ConnectivityPlugin : public QObject {
public:
    explicit ConnectivityPlugin(engine::Engine* engine) : QObject(engine), engine_(engine) {
        // Several netlink messages come with one change; they are read as one.
        settle_.setSingleShot(true);
        settle_.setInterval(0);
        connect(&settle_, &QTimer::timeout, this, &ConnectivityPlugin::update);
    }
    ~ConnectivityPlugin() override {
        // The notifier goes before its descriptor is closed, so Qt is not left watching a closed
        // or reused number.
        delete notifier_;
        if (socket_ >= 0) ::close(socket_);
    }

    // Changes are watched from the first check on.
    QStringList check() {
        if (!watching_) {
            watching_ = true;
            // Watching starts before the tables are read: a change in between leaves a message on
            // the socket, and `update` catches it. `watching_` stays set even if the socket fails,
            // so it is tried once.
            watch();
            last_ = netroutes::currentKinds();
            return last_;
        }
        // Leaves `last_` alone, so a change first seen by a check is still sent as an event.
        return netroutes::currentKinds();
    }

private:
    void watch() {
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (socket_ < 0) return;  // no change events; checks still answer
        sockaddr_nl addr{};
        addr.nl_family = AF_NETLINK;
        addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(socket_);
            socket_ = -1;
            return;
        }
        notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read);
        connect(notifier_, &QSocketNotifier::activated, this, [this] {
            // Only the kernel may speak on this socket: a message from any
            // other sender is dropped unread.
            char buffer[8192];
            // Reads until the non-blocking socket has nothing left. The content is not parsed, so
            // a message longer than the buffer may be cut: its arrival alone calls for another
            // look at the tables.
            for (;;) {
                sockaddr_nl from{};
                socklen_t len = sizeof from;
                const ssize_t n = ::recvfrom(socket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n < 0) break;
                if (from.nl_pid == 0) settle_.start();
            }
        });
    }

    void update() {
        const QStringList kinds = netroutes::currentKinds();
        // Many route and link messages leave the kinds as they were; those send nothing.
        if (kinds == last_) return;
        last_ = kinds;
        engine_->messenger()->sendEvent(QString::fromLatin1(engine::channels::kConnectivityChanges), kinds);
    }

    engine::Engine* engine_;
    bool watching_ = false;
    QStringList last_;
    int socket_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer settle_;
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
