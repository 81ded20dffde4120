#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace engine { class PluginRegistrar; }

// Reports the network connection kinds from the kernel's routing table: each
// interface that holds a default route (IPv4 or IPv6) counts as a connection,
// its kind read from sysfs ("wifi", "mobile", "ethernet", else "other"); no
// default route gives "none". Route and link changes arrive on a netlink
// socket and are sent as events once the first check has run. Nothing beyond
// Qt Core is loaded: the check sits on the way to the first screen.
void ConnectivityPluginRegister(engine::PluginRegistrar* registrar);

namespace netroutes {

// The kinds for the texts of /proc/net/route and /proc/net/ipv6_route;
// kindOf names an interface's kind. Interfaces come in the order of their
// best default route's metric, each once.
QStringList kindsFromRoutes(const QByteArray& ipv4Routes, const QByteArray& ipv6Routes,
                            const std::function<QString(const QString& iface)>& kindOf);

// An interface's kind from its sysfs entries: DEVTYPE in uevent ("wlan",
// "wwan"), a wireless folder, else its hardware type (1: ethernet).
QString interfaceKind(const QByteArray& uevent, bool hasWirelessFolder, const QByteArray& type);

}  // namespace netroutes
