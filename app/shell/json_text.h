#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// A JSON value read from the server's raw text, keeping what QJsonValue
// loses: the digits of a number as written ("1500.0" is not "1500") and the
// order of an object's keys. Copies are cheap (shared, read-only).
class RawJson {
public:
    enum class Kind { Missing, Null, Bool, Number, String, Array, Object };
    struct Member;

    RawJson() = default;  // Missing: the value of a key that is not there

    // Strict JSON. The bytes are read as UTF-8 with malformed sequences
    // replaced, so only the JSON itself can fail.
    static std::optional<RawJson> parse(const QByteArray& body);

    Kind kind() const { return kind_; }
    bool isMissing() const { return kind_ == Kind::Missing; }
    bool isNull() const { return kind_ == Kind::Null; }
    // Absent or null.
    bool isNone() const { return kind_ == Kind::Missing || kind_ == Kind::Null; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }
    // The boolean true (not the text "true").
    bool isTrue() const { return kind_ == Kind::Bool && bool_; }
    // A string equal to `word` (exact text).
    bool isText(QStringView word) const { return kind_ == Kind::String && text_ == word; }

    // The value's text form: a string unchanged; a number as JsonText::numberText
    // gives it; "true"/"false"; arrays and objects as compact JSON with their
    // key order; absent or null gives "".
    QString text() const;

    // The value of `key` in an object (the last one when a key repeats);
    // Missing when there is no such key or this is no object.
    RawJson value(QStringView key) const;
    RawJson operator[](QStringView key) const { return value(key); }
    const std::vector<Member>& members() const;
    const std::vector<RawJson>& elements() const;

    // Compact JSON text; numbers keep their written digits, keys their order.
    QByteArray toJson() const;

private:
    friend struct RawJsonBuilder;
    void appendJson(QByteArray& out) const;

    Kind kind_ = Kind::Missing;
    bool bool_ = false;
    QString text_;  // a string's value, or a number's token as written
    std::shared_ptr<std::vector<RawJson>> elements_;
    std::shared_ptr<std::vector<Member>> members_;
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
