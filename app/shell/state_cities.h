#pragma once
// The packaged list of states and their cities, which the forms' location
// pickers offer.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// States and their cities, in the order of the packaged list.
struct StateCities {
    QStringList states;
    QHash<QString, QStringList> cities;
    bool isEmpty() const { return states.isEmpty(); }
};

// Reads "assets/state_cities.json" (state name -> list of city names); none
// when the asset cannot be read or is not such an object.
std::optional<StateCities> loadStateCities();
std::optional<StateCities> parseStateCities(const QByteArray& json);

}  // namespace app
