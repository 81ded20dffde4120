#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// A JSON value that keeps what Qt's JSON classes drop: the order of an
// object's keys (stored printer records are written in a fixed key order)
// and whether a number was written with a fraction or an exponent (12 and
// 12.0 print differently on a receipt). Values are cheap to copy.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<QString, JsonValue>;

    JsonValue() = default;  // null
    static JsonValue boolean(bool value);
    static JsonValue string(const QString& value);
    static JsonValue integer(qint64 value);
    // A number as written in JSON text ("12", "12.50", "1e3").
    static JsonValue numberToken(const QString& token, double value, bool integral);
    static JsonValue array(std::vector<JsonValue> elements = {});
    static JsonValue object(std::vector<Member> members = {});

    // Strict JSON (RFC 8259); nothing, with the reason in `error`, when the
    // text is not JSON.
    static std::optional<JsonValue> parse(const QByteArray& text, QString* error = nullptr);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool isBool() const { return kind_ == Kind::Bool; }
    bool isNumber() const { return kind_ == Kind::Number; }
    bool isString() const { return kind_ == Kind::String; }
    bool isArray() const { return kind_ == Kind::Array; }
    bool isObject() const { return kind_ == Kind::Object; }
    // A number written without fraction or exponent.
    bool isInteger() const { return kind_ == Kind::Number && integral_; }
    bool isTrue() const { return kind_ == Kind::Bool && bool_; }

    double toDouble() const { return number_; }
    // A number's token as written in the JSON text ("12.50"); for numbers
    // made in code, its text form.
    const QString& numberToken() const { return token_.isEmpty() ? text_ : token_; }
    // The string's value; empty for other kinds.
    QString stringValue() const { return kind_ == Kind::String ? text_ : QString(); }
    // The value as text: a string unchanged; a number without fraction or
    // exponent as its digits, any other number as its shortest decimal text
    // with at least one digit after the point (12.50 gives 12.5, 12.0 gives
    // 12.0); true, false, null; arrays and objects as compact JSON.
    QString textForm() const;

    const std::vector<JsonValue>& elements() const;
    const std::vector<Member>& members() const;
    // The value of `key` (the last one when the key repeats), or nothing.
    const JsonValue* find(const QString& key) const;
    // Replaces the value of `key` where it stands, or appends it.
    void insert(const QString& key, JsonValue value);
    // Removes every member named `key`.
    void remove(const QString& key);

    // Compact JSON text (no blanks), keys in their order.
    QByteArray toJson() const;

    bool operator==(const JsonValue& other) const;

private:
    friend struct JsonSaxBuilder;
    void appendJson(QByteArray& out) const;

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    bool integral_ = false;
    double number_ = 0;
    QString text_;  // string value, or a number's text form
    QString token_;  // a parsed number's token as written, when it differs from text_
    std::shared_ptr<std::vector<JsonValue>> elements_;
    std::shared_ptr<std::vector<Member>> members_;
};

}  // namespace app
