/*
 * Turns a JSON object of state names and city arrays into an ordered list of states plus a lookup
 * from state to cities. Parsing is all or nothing: a single value that is not an array of strings
 * gives no result.
 */
#include "shell/state_cities.h"

#include <QSet>

#include "shell/assets.h"
#include "shell/json_value.h"

namespace app {

std::optional<StateCities> parseStateCities(const QByteArray& json) {
    const auto doc = JsonValue::parse(json);
    if (!doc || !doc->isObject()) return std::nullopt;
    StateCities out;
    QSet<QString> seen;
    // States in the order they are written; a state written twice keeps its
    // first place and its last list.
    for (const auto& [state, first] : doc->members()) {
        if (seen.contains(state)) continue;
        seen.insert(state);
        // Looked up again by name, leaving the pair's own value unused, because a repeated state
        // must get its last list.
        const auto v = doc->find(state);
        if (!v->isArray()) return std::nullopt;
        QStringList cities;
        for (const JsonValue& city : v->elements()) {
            if (!city.isString()) return std::nullopt;
            cities << city.stringValue();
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
