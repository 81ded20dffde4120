#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "shell/json_value.h"

namespace app {

// A JSON value read from the server's raw text, keeping what QJsonValue
// loses: the digits of a number as written ("1500.0" is not "1500") and the
// order of an object's keys. A read-only view over JsonValue that also
// knows "missing" (the value of a key that is not there). Copies are cheap.
class RawJson {
public:
    enum class Kind { Missing, Null, Bool, Number, String, Array, Object };
    struct Member;

    RawJson() = default;  // Missing
    explicit RawJson(JsonValue value) : value_(std::move(value)), present_(true) {}

    // Strict JSON. The bytes are read as UTF-8 with malformed sequences
    // replaced, so only the JSON itself can fail.
    static std::optional<RawJson> parse(const QByteArray& body);

    Kind kind() const;
    bool isMissing() const { return !present_; }
    bool isNull() const { return present_ && value_.isNull(); }
    // Absent or null.
    bool isNone() const { return !present_ || value_.isNull(); }
    bool isNumber() const { return present_ && value_.isNumber(); }
    bool isString() const { return present_ && value_.isString(); }
    bool isArray() const { return present_ && value_.isArray(); }
    bool isObject() const { return present_ && value_.isObject(); }
    // The boolean true (not the text "true").
    bool isTrue() const { return present_ && value_.isTrue(); }
    // A string equal to `word` (exact text).
    bool isText(QStringView word) const { return isString() && value_.stringValue() == word; }

    // The value's text form: a string unchanged; a number as JsonText::numberText
    // gives it; "true"/"false"; arrays and objects as compact JSON with their
    // key order; absent or null gives "".
    QString text() const { return isNone() ? QString() : value_.textForm(); }

    // The value of `key` in an object (the last one when a key repeats);
    // Missing when there is no such key or this is no object.
    RawJson value(QStringView key) const;
    RawJson operator[](QStringView key) const { return value(key); }
    std::vector<Member> members() const;
    std::vector<RawJson> elements() const;

    // Compact JSON text; numbers keep their written digits, keys their order.
    QByteArray toJson() const { return value_.toJson(); }

private:
    JsonValue value_;
    bool present_ = false;
};

struct RawJson::Member {
    QString key;
    RawJson value;
};

// Numbers as text, exactly and in one way for the whole program.
namespace JsonText {

// The text form of a JSON number token: one written without fraction or
// exponent keeps its digits ("9876543210"); any other is the shortest
// decimal text of its value with at least one digit after the point ("12.50"
// gives "12.5", "12.0" gives "12.0", "1e3" gives "1000.0").
QString numberText(QStringView token);

// Decimal text read exactly as a number: blanks around it, a sign, digit
// grouping commas and an exponent are accepted ("1,500.00", " -7 ", "1e3").
// `fixed` writes it with exactly `decimals` decimals, the last one rounded
// half away from zero (12.5 with 0 decimals gives "13", -12.5 gives "-13"),
// no grouping, "." as the point; a value below zero keeps its "-".
// Nothing when the text is no number.
std::optional<QString> fixed(QStringView text, int decimals);
// The whole part (cut toward zero): "5.0" and "5.9" give 5, "-2.5" gives -2.
// Nothing when the text is no number or the value does not fit.
std::optional<qint64> whole(QStringView text);

}  // namespace JsonText

}  // namespace app
