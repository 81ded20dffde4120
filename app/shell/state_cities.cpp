#include "shell/state_cities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "shell/assets.h"

namespace app {

namespace {

// The keys of a JSON object's top level in the order they are written
// (QJsonObject keeps them sorted).
QStringList topLevelKeys(const QByteArray& json) {
    QStringList keys;
    int depth = 0;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            const qsizetype start = i;
            for (++i; i < json.size() && json.at(i) != '"'; ++i)
                if (json.at(i) == '\\') ++i;
            const QByteArray raw = json.mid(start, i - start + 1);
            qsizetype j = i + 1;
            while (j < json.size() && QChar::isSpace(uchar(json.at(j)))) ++j;
            if (depth == 1 && j < json.size() && json.at(j) == ':') {
                const QJsonArray one = QJsonDocument::fromJson("[" + raw + "]").array();
                const QString key = one.isEmpty() ? QString() : one.first().toString();
                if (!keys.contains(key)) keys << key;
            }
        }
    }
    return keys;
}

}  // namespace

std::optional<StateCities> parseStateCities(const QByteArray& json) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject obj = doc.object();
    StateCities out;
    for (const QString& state : topLevelKeys(json)) {
        const QJsonValue v = obj.value(state);
        if (!v.isArray()) return std::nullopt;
        QStringList cities;
        for (const QJsonValue& city : v.toArray()) {
            if (!city.isString()) return std::nullopt;
            cities << city.toString();
        }
        out.states << state;
        out.cities.insert(state, cities);
    }
    return out;
}

std::optional<StateCities> loadStateCities() {
    bool ok = false;
    const QByteArray bytes = Assets::read(QStringLiteral("assets/state_cities.json"), &ok);
    if (!ok) return std::nullopt;
    return parseStateCities(bytes);
}

}  // namespace app
