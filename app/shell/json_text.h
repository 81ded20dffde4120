#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "shell/json_value.h"

namespace app {

// A JSON value read from the server's raw text, keeping what QJsonValue
// loses: the digits of a number as written ("1500.0" is not "1500") and the
// order of an object's keys. A read-only view over JsonValue (a node of the
// tree over the answer's bytes) that also knows "missing" (the value of a
// key that is not there). Copies are cheap; text is made when asked for.
class RawJson {
public:
    enum class Kind { Missing, Null, Bool, Number, String, Array, Object };
    struct Member;

    RawJson() = default;  // Missing
    explicit RawJson(JsonValue value) : value_(std::move(value)), present_(true) {}

    // Strict JSON. The bytes are read as UTF-8 with malformed sequences
    // replaced, so only the JSON itself can fail.
    static std::optional<RawJson> parse(const QByteArray& body);
    // The same, when the value is an object (never the first element of a list).
    static std::optional<RawJson> parseObject(const QByteArray& body);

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
    bool isText(QStringView word) const { return present_ && value_.isText(word); }

    // The value's text form: a string unchanged; a number as JsonText::numberText
    // gives it; "true"/"false"; arrays and objects as compact JSON with their
    // key order; absent or null gives "".
    QString text() const { return isNone() ? QString() : value_.textForm(); }
    // The same, but nothing for an absent or null value.
    std::optional<QString> textIfAny() const { return isNone() ? std::nullopt : std::optional(value_.textForm()); }

    // The answer's bytes of a number as written or of a string without escapes;
    // nothing for other values, absent or null.
    std::optional<QByteArrayView> plainBytes() const { return isNone() ? std::nullopt : value_.plainBytes(); }

    // The value of `key` in an object (the last one when a key repeats);
    // Missing when there is no such key or this is no object.
    RawJson value(QStringView key) const;
    RawJson operator[](QStringView key) const { return value(key); }
    // Whether an object has `key`.
    bool contains(QAnyStringView key) const { return isObject() && value_.find(key).has_value(); }
    std::vector<Member> members() const;
    std::vector<RawJson> elements() const;
    // The elements of a list of objects, none for an absent or null value; nothing when this
    // is another kind of value or an element is no object (a malformed answer).
    std::optional<QList<RawJson>> objectList() const;
    // An array's element at `index`; Missing past its end or when this is no array.
    RawJson at(qsizetype index) const;
    // How many elements or members; 0 for other kinds.
    qsizetype size() const { return present_ ? value_.size() : 0; }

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

// Numeric text read exactly, by the one rule every reader of this program
// uses: blanks around it; at most one sign; ASCII digits, the whole part
// plain or grouped by commas in threes ("1,500") or, Indian style, in twos
// before a last three ("1,50,000"); an optional point with a fraction
// ("5." and ".5" are numbers, "." is not); an optional exponent ("1e3",
// "4.52E-5") of at most 400. Anything else is no number: "--3", "1,5",
// "0x10", "NaN", "١٢".
// value = (negative ? -1 : 1) * digits * 10^-scale.
struct Decimal {
    bool negative = false;
    QString digits;  // ASCII digits, at least one more than `scale`
    int scale = 0;   // digits after the point, never below 0

    static std::optional<Decimal> read(QStringView text);
    bool isZero() const;
    // The exact product with a whole number.
    Decimal times(qint64 factor) const;
    // The value times 10^decimals, rounded half away from zero; nothing when
    // that does not fit in 18 digits.
    std::optional<qint64> scaled(int decimals) const;
    // Exactly `decimals` decimals, the last one rounded half away from zero;
    // a value that rounds to zero has no sign ("-0.004" gives "0.00").
    QString fixed(int decimals) const;
};

// The text form of a JSON number token: one written without fraction or
// exponent keeps its digits ("9876543210"); any other is the shortest
// decimal text of its value with at least one digit after the point ("12.50"
// gives "12.5", "12.0" gives "12.0", "1e3" gives "1000.0"). Zero is shown
// without a sign ("-0" gives "0", "-0.00" gives "0.0").
QString numberText(QStringView token);

// Decimal text read by Decimal::read ("1,500.00", " -7 ", "1e3") and
// written with exactly `decimals` decimals, the last one rounded half away
// from zero (12.5 with 0 decimals gives "13", -12.5 gives "-13"), no
// grouping, "." as the point; a value below zero keeps its "-", one that
// rounds to zero has none. Nothing when the text is no number.
std::optional<QString> fixed(QStringView text, int decimals);
// The whole part (cut toward zero): "5.0" and "5.9" give 5, "-2.5" gives -2.
// Nothing when the text is no number or the value does not fit.
std::optional<qint64> whole(QStringView text);

}  // namespace JsonText

}  // namespace app
