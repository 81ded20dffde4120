/*
 * Turns Qt JSON values into text by their type, and answer bodies into JSON objects, with an empty
 * result in place of an error.
 */
#include "shell/json_as_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace app {

QString jsonAsText(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String: return v.toString();
        // Goes through QVariant because QJsonValue::toString() gives an empty text for a number.
        case QJsonValue::Double: return v.toVariant().toString();
        case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        default: return {};
    }
}

std::optional<QString> jsonAsTextIfAny(const QJsonValue& v) {
    // Lets a caller tell a missing value from an empty string, which jsonAsText renders alike.
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    return jsonAsText(v);
}

// QJsonDocument refuses invalid UTF-8, so without the clean-up one bad byte in a text would lose
// the whole answer.
std::optional<QJsonObject> jsonObjectOf(const QByteArray& body) {
    // fromUtf8 puts U+FFFD in place of malformed sequences.
    const QByteArray clean = QString::fromUtf8(body).toUtf8();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(clean, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace app
