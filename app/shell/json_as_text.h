#pragma once
// Qt's JSON values as the text a screen shows or compares, one rule for the
// whole program (answers read with RawJson have RawJson::text instead).
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace app {

// Texts as they are, numbers in their shortest decimal form ("12", "12.5"),
// truth values as "true"/"false", arrays and objects as compact JSON;
// missing or null gives "".
QString jsonAsText(const QJsonValue& v);
// The same, but nothing for a missing or null value.
std::optional<QString> jsonAsTextIfAny(const QJsonValue& v);

// An answer body read as UTF-8 (malformed sequences replaced) and parsed as
// JSON; only an object counts, never the first element of a list.
std::optional<QJsonObject> jsonObjectOf(const QByteArray& body);

}  // namespace app
