#pragma once
#include <QString>

namespace app {

// How a configured printer is reached, in declaration order.
enum class ConnectionType { system, wifi, bluetooth, usb };

struct ConnectionTypeX {
    static QString name(ConnectionType t);
    // The value whose name equals `text` exactly; `system` for any other text.
    static ConnectionType fromName(const QString& text);
};

}  // namespace app
