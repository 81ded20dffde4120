/*
 * Converts a printer record to and from JSON and reads the connection settings from its config
 * object on demand. fromJson() checks only that the config is an object, so a setting of the wrong
 * kind comes to light when it is asked for. The Setting methods report it as a failed Outcome, and
 * the short forms throw the same text through valueOrThrow().
 */
#include "printing/core/models/printer_config.h"

#include "printing/common/printing_error.h"

namespace app {

namespace {
// The caller has two things to check: the Outcome for a value of the wrong kind, then the optional
// for an absent one. An empty text is a present value.
Outcome<std::optional<QString>> textSetting(const JsonValue& config, const QString& key) {
    using Result = Outcome<std::optional<QString>>;
    const std::optional<JsonValue> v = config.find(key);
    if (!v || v->isNull()) return Result::success(std::nullopt);
    if (!v->isString()) return Result::failure(QStringLiteral("Printer setting \"%1\" is not text").arg(key));
    return Result::success(v->stringValue());
}

template <typename T>
T valueOrThrow(const Outcome<T>& setting) {
    if (!setting) throw PrintingError(setting.error());
    return setting.value();
}
}  // namespace

Outcome<std::optional<QString>> PrinterConfig::ipSetting() const { return textSetting(config, QStringLiteral("ip")); }

Outcome<std::optional<QString>> PrinterConfig::macAddressSetting() const {
    return textSetting(config, QStringLiteral("macAddress"));
}

Outcome<qint64> PrinterConfig::portSetting() const {
    const std::optional<JsonValue> v = config.find(QStringLiteral("port"));
    if (!v || v->isNull()) return Outcome<qint64>::success(kDefaultPort);
    bool ok = false;
    // A value that is no integer, or one too long for 64 bits, leaves ok false and fails below.
    // The range is not checked here: 70000 comes back as it stands.
    const qint64 p = v->isInteger() ? v->textForm().toLongLong(&ok) : 0;
    if (!ok) return Outcome<qint64>::failure(QStringLiteral("Printer setting \"port\" is not a whole number"));
    return Outcome<qint64>::success(p);
}

std::optional<QString> PrinterConfig::ip() const { return valueOrThrow(ipSetting()); }

std::optional<QString> PrinterConfig::macAddress() const { return valueOrThrow(macAddressSetting()); }

qint64 PrinterConfig::port() const { return valueOrThrow(portSetting()); }

// A config that is no object is written as an empty one, so that fromJson() accepts the record
// again.
JsonValue PrinterConfig::toJson() const {
    return JsonValue::object({
        {QStringLiteral("id"), JsonValue::string(id)},
        {QStringLiteral("name"), JsonValue::string(name)},
        {QStringLiteral("type"), JsonValue::string(PrinterTypeX::name(type))},
        {QStringLiteral("connectionType"), JsonValue::string(ConnectionTypeX::name(connectionType))},
        {QStringLiteral("config"), config.isObject() ? config : JsonValue::object()},
    });
}

Outcome<PrinterConfig> PrinterConfig::fromJson(const JsonValue& json) {
    if (!json.isObject()) return Outcome<PrinterConfig>::failure(QStringLiteral("Printer record is not an object"));
    QString texts[4];
    const char* keys[4] = {"id", "name", "type", "connectionType"};
    // Stops at the first bad key, which the message names. The order of the keys fixes the indices
    // used below.
    for (int i = 0; i < 4; ++i) {
        const std::optional<JsonValue> v = json.find(QLatin1String(keys[i]));
        if (!v || !v->isString())
            return Outcome<PrinterConfig>::failure(QStringLiteral("Printer record has no text \"%1\"").arg(QLatin1String(keys[i])));
        texts[i] = v->stringValue();
    }
    PrinterConfig c;
    c.id = texts[0];
    c.name = texts[1];
    // Unknown type texts fall back to `bill` and `system`, and toJson() would then write those
    // names.
    c.type = PrinterTypeX::fromName(texts[2]);
    c.connectionType = ConnectionTypeX::fromName(texts[3]);
    const std::optional<JsonValue> config = json.find(QStringLiteral("config"));
    if (config && !config->isNull()) {
        if (!config->isObject()) return Outcome<PrinterConfig>::failure(QStringLiteral("Printer record's \"config\" is not an object"));
        c.config = *config;
    }
    return Outcome<PrinterConfig>::success(std::move(c));
}

}  // namespace app
