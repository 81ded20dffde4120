#pragma once
#include <QString>
#include <optional>

#include "printing/core/enums/connection_type.h"
#include "printing/core/enums/printer_type.h"
#include "shell/json_value.h"
#include "shell/outcome.h"

namespace app {

// One configured printer.
struct PrinterConfig {
    static constexpr int kDefaultPort = 9100;

    QString id;
    QString name;
    PrinterType type = PrinterType::bill;
    ConnectionType connectionType = ConnectionType::system;
    // Connection settings ("ip" text, "port" whole number, "macAddress"
    // text), each possibly absent; other keys are kept as they were read.
    JsonValue config = JsonValue::object();

    // The settings under their keys; absent or null gives none (9100 for the
    // port). A value of another kind is a failure naming the setting.
    Outcome<std::optional<QString>> ipSetting() const;
    Outcome<qint64> portSetting() const;
    Outcome<std::optional<QString>> macAddressSetting() const;
    // The same, throwing PrintingError for a value of another kind.
    std::optional<QString> ip() const;
    qint64 port() const;
    std::optional<QString> macAddress() const;

    // {"id","name","type","connectionType","config"} in this order.
    JsonValue toJson() const;
    // Fails unless "id", "name", "type" and "connectionType" are JSON
    // strings and "config" is absent, null or an object.
    static Outcome<PrinterConfig> fromJson(const JsonValue& json);

    bool operator==(const PrinterConfig& o) const {
        return id == o.id && name == o.name && type == o.type && connectionType == o.connectionType && config == o.config;
    }
};

}  // namespace app
