#pragma once
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

namespace app {

// Facts about this computer sent with a login. The machine identifier is
// never the raw machine id: it is an app-specific hash of it (HMAC-SHA256
// of /etc/machine-id keyed with the package name, hex), "N/A" when the
// machine has none.
class DeviceInfo {
public:
    static QString deviceId();
    static QString deviceName();     // the host name
    static QString manufacturer();   // DMI vendor, else "Unknown"
    static QString model();          // DMI product name, else "Linux PC"
    // The first IPv4 address that is not a loopback one, empty when none.
    static QString firstIpv4Address();

    // The device facts map: "deviceId", "deviceName", "manufacturer",
    // "model", and "ipAddress" only while the platform reports a connection.
    static QCoro::Task<QMap<QString, QString>> collect();

    // Where the machine id is read from (tests point it at a fixture).
    static void setMachineIdPathForTesting(const QString& path);
};

}  // namespace app
