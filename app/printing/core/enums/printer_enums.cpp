/*
 * Maps the printer enums to texts and back. fromName() compares the text with name() of each
 * listed value, so the switch holds the only spelling for both directions.
 */
#include "printing/core/enums/connection_type.h"
#include "printing/core/enums/printer_type.h"

namespace app {

QString PrinterTypeX::name(PrinterType t) {
    switch (t) {
    case PrinterType::bill: return QStringLiteral("bill");
    case PrinterType::label: return QStringLiteral("label");
    case PrinterType::both: return QStringLiteral("both");
    }
    return QStringLiteral("bill");
}

PrinterType PrinterTypeX::fromName(const QString& text) {
    // A new value must join this list as well as the switch, or its text reads back as `bill`. The
    // comparison minds case: "Both" gives `bill`.
    for (PrinterType t : {PrinterType::bill, PrinterType::label, PrinterType::both})
        if (name(t) == text) return t;
    return PrinterType::bill;
}

QString ConnectionTypeX::name(ConnectionType t) {
    switch (t) {
    case ConnectionType::system: return QStringLiteral("system");
    case ConnectionType::wifi: return QStringLiteral("wifi");
    case ConnectionType::bluetooth: return QStringLiteral("bluetooth");
    case ConnectionType::usb: return QStringLiteral("usb");
    }
    return QStringLiteral("system");
}

ConnectionType ConnectionTypeX::fromName(const QString& text) {
    for (ConnectionType t : {ConnectionType::system, ConnectionType::wifi, ConnectionType::bluetooth, ConnectionType::usb})
        if (name(t) == text) return t;
    // An unknown text is no error here; the caller cannot tell it from "system".
    return ConnectionType::system;
}

}  // namespace app
