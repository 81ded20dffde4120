/*
 * Gathers facts about this computer from small system text files, Qt's host information and the
 * network module. Each getter answers with a fallback or an empty text when its source is missing,
 * so the map can be filled without error handling. Collecting suspends only for the connectivity
 * check, after the four local facts are in.
 */
#include "shell/device_info.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include "shell/host_info.h"
#include "shell/net_backend.h"
#include "shell/platform/platform.h"

namespace app {

namespace {
QString gMachineIdPath = QStringLiteral("/etc/machine-id");

QString readFirstLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // readLine keeps the line's newline; without the trim it would become part of the hashed id.
    return QString::fromUtf8(f.readLine()).trimmed();
}

// The name is the key of the device id's hash: a different internal name, or a switch to the
// fallback, gives the same computer another id.
QString packageName() {
    if (auto v = HostVersion::read()) return v->internalName;
    return QStringLiteral("pellomar");
}
}  // namespace

void DeviceInfo::setMachineIdPathForTesting(const QString& path) { gMachineIdPath = path; }

QString DeviceInfo::deviceId() {
    const QString machineId = readFirstLine(gMachineIdPath);
    // Checked before hashing, since the hash of an empty text would look like a real id and be
    // shared by all machines without one.
    if (machineId.isEmpty()) return QStringLiteral("N/A");
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(machineId.toUtf8(), packageName().toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString DeviceInfo::deviceName() {
    // Qt Network's host name is the system's (QSysInfo's); the domain comes from the network module.
    QString name = QSysInfo::machineHostName();
    NetBackend* backend = netBackend();
    const QString domain = backend ? backend->localDomainName() : QString();
    // Host "till" in domain "shop.lan" gives "till.shop.lan"; with no host name the domain is not
    // used alone.
    if (!name.isEmpty() && !domain.isEmpty()) name += QLatin1Char('.') + domain;
    return name;
}

QString DeviceInfo::manufacturer() {
    const QString v = readFirstLine(QStringLiteral("/sys/class/dmi/id/sys_vendor"));
    return v.isEmpty() ? QStringLiteral("Unknown") : v;
}

QString DeviceInfo::model() {
    const QString v = readFirstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
    return v.isEmpty() ? QStringLiteral("Linux PC") : v;
}

QString DeviceInfo::firstIpv4Address() {
    NetBackend* backend = netBackend();
    if (!backend) return {};
    for (const QList<InterfaceAddress>& iface : backend->interfaceAddresses()) {
        for (const InterfaceAddress& a : iface) {
            // With several candidates, the backend's own order of interfaces decides.
            if (a.ipv4 && !a.loopback) return a.ip;
        }
    }
    return {};
}

QCoro::Task<QMap<QString, QString>> DeviceInfo::collect() {
    QMap<QString, QString> facts;
    facts.insert(QStringLiteral("deviceId"), deviceId());
    facts.insert(QStringLiteral("deviceName"), deviceName());
    facts.insert(QStringLiteral("manufacturer"), manufacturer());
    facts.insert(QStringLiteral("model"), model());
    if (co_await Connectivity::hasNetworkNow()) {
        const QString ip = firstIpv4Address();
        // Without an address the key is left out, not stored empty.
        if (!ip.isEmpty()) facts.insert(QStringLiteral("ipAddress"), ip);
    }
    co_return facts;
}

}  // namespace app
