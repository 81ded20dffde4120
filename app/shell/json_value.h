#pragma once
#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

struct JsonTree;

// A JSON value that keeps what Qt's JSON classes drop: the order of an
// object's keys (stored printer records are written in a fixed key order)
// and a number's digits as written (12 and 12.0 print differently on a
// receipt; money never passes through a double).
//
// A parsed text is kept whole, beside one flat list of nodes that point into
// it; a value is that tree and the index of its node, so copies are cheap and
// nothing is turned into a QString until it is asked for. Values made in code
// are small trees of their own.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Member = std::pair<QString, JsonValue>;
    // What a parse does with malformed UTF-8 inside a string.
    enum class BadUtf8 { Refuse, Replace };

    JsonValue() = default;  // null
    static JsonValue boolean(bool value);
    static JsonValue string(const QString& value);
    static JsonValue integer(qint64 value);
    static JsonValue array(std::vector<JsonValue> elements = {});
    static JsonValue object(std::vector<Member> members = {});

    // Strict JSON (RFC 8259); nothing, with the reason in `error`, when the
    // text is not JSON. Nesting is limited to 512 arrays and objects. With
    // BadUtf8::Replace a malformed sequence in a string reads as U+FFFD (as
    // QString::fromUtf8 reads it) instead of refusing the text.
    static std::optional<JsonValue> parse(const QByteArray& text, QString* error = nullptr,
                                          BadUtf8 badUtf8 = BadUtf8::Refuse);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    // A number written without fraction or exponent.
    bool isInteger() const;
    bool isTrue() const;

    // The number's value as the nearest double (0 for other kinds). Not for
    // money: read the token with JsonText instead.
    double toDouble() const;
    // A number's token as written in the JSON text ("12.50"); empty for other kinds.
    QString numberToken() const;
    // The string's value; empty for other kinds.
    QString stringValue() const;
    // Whether this is a string equal to `text`, without making a QString.
    bool isText(QAnyStringView text) const;
    // The value as text: a string unchanged; a number without fraction or
    // exponent as its digits, any other number as its shortest decimal text
    // with at least one digit after the point (12.50 gives 12.5, 12.0 gives
    // 12.0); true, false, null; arrays and objects as compact JSON.
    QString textForm() const;

    // The number of an array's elements or an object's members; 0 for other kinds.
    qsizetype size() const;
    std::vector<JsonValue> elements() const;
    // An array's element at `index`, or nothing.
    std::optional<JsonValue> at(qsizetype index) const;
    std::vector<Member> members() const;
    // The value of `key` (the last one when the key repeats), or nothing.
    std::optional<JsonValue> find(QAnyStringView key) const;
    // The answer's bytes of a number as written, or of a string written without
    // escapes; nothing for other values.
    std::optional<QByteArrayView> plainBytes() const;
    // Replaces the value of `key` where it stands, or appends it.
    void insert(const QString& key, const JsonValue& value);
    // Removes every member named `key`.
    void remove(const QString& key);

    // Compact JSON text (no blanks), keys in their order, numbers as written.
    QByteArray toJson() const;

    bool operator==(const JsonValue& other) const;

    // Calls fn(const JsonValue&) for each element of an array, in order.
    template <class Fn>
    void forEachElement(Fn&& fn) const {
        if (!isArray()) return;
        for (quint32 i = firstChild(), n = 0; n < count(); ++n, i = nextSibling(i)) fn(JsonValue(tree_, i));
    }

private:
    friend struct JsonTree;
    JsonValue(std::shared_ptr<const JsonTree> tree, quint32 node) : tree_(std::move(tree)), node_(node) {}
    quint32 firstChild() const { return node_ + 1; }
    quint32 nextSibling(quint32 node) const;
    quint32 count() const;

    std::shared_ptr<const JsonTree> tree_;  // none: null
    quint32 node_ = 0;
};

}  // namespace app
