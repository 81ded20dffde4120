/*
 * Keeps the printer list as one JSON text in the preferences. read() turns the text into records,
 * and write() stores what encode() makes of them; the coroutine methods wrap these. upsert() and
 * deleteConfig() read the whole list, change it and write it back.
 */
#include "printing/services/printer_config_repository.h"

#include "shell/preferences.h"

namespace app {

using ConfigList = QList<PrinterConfig>;

Outcome<ConfigList> PrinterConfigRepository::read() {
    const QString text = Preferences::instance().value(kKey);
    // No stored text counts as an empty list, not as broken JSON.
    if (text.isEmpty()) return Outcome<ConfigList>::success({});
    QString error;
    const auto json = JsonValue::parse(text.toUtf8(), &error);
    if (!json) return Outcome<ConfigList>::failure(QStringLiteral("Stored printers are not JSON: ") + error);
    if (!json->isArray()) return Outcome<ConfigList>::failure(QStringLiteral("Stored printers are not a list"));
    ConfigList out;
    for (const JsonValue& e : json->elements()) {
        auto c = PrinterConfig::fromJson(e);
        // One bad record fails the whole read. Skipping it would let the next upsert or delete
        // write the list back without it.
        if (!c) return Outcome<ConfigList>::failure(c.error());
        out << c.value();
    }
    return Outcome<ConfigList>::success(out);
}

QByteArray PrinterConfigRepository::encode(const ConfigList& configs) {
    std::vector<JsonValue> elements;
    elements.reserve(configs.size());
    for (const PrinterConfig& c : configs) elements.push_back(c.toJson());
    return JsonValue::array(std::move(elements)).toJson();
}

void PrinterConfigRepository::write(const ConfigList& configs) {
    Preferences::instance().setString(kKey, QString::fromUtf8(encode(configs)));
}

QCoro::Task<Outcome<ConfigList>> PrinterConfigRepository::loadAll() { co_return read(); }

QCoro::Task<Outcome<void>> PrinterConfigRepository::saveAll(ConfigList configs) {
    // Nothing is read first, so this also replaces a stored text that read() rejects.
    write(configs);
    co_return Outcome<void>::success();
}

QCoro::Task<Outcome<void>> PrinterConfigRepository::upsert(PrinterConfig config) {
    auto all = read();
    if (!all) co_return Outcome<void>::failure(all.error());
    ConfigList list = all.value();
    // With stored ids a, b, a, an upsert of a changes the first entry alone, while deleteConfig()
    // of a leaves just b.
    auto it = std::find_if(list.begin(), list.end(), [&](const PrinterConfig& c) { return c.id == config.id; });
    if (it != list.end())
        *it = config;
    else
        list << config;
    write(list);
    co_return Outcome<void>::success();
}

QCoro::Task<Outcome<void>> PrinterConfigRepository::deleteConfig(QString id) {
    auto all = read();
    if (!all) co_return Outcome<void>::failure(all.error());
    ConfigList list = all.value();
    list.removeIf([&](const PrinterConfig& c) { return c.id == id; });
    write(list);
    co_return Outcome<void>::success();
}

}  // namespace app
