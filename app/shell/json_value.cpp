#include "shell/json_value.h"

#include "shell/json_text.h"

#include <QLocale>
#include <cmath>

#include <nlohmann/json.hpp>

namespace app {

namespace {

const std::vector<JsonValue>& emptyElements() {
    static const std::vector<JsonValue> none;
    return none;
}
const std::vector<JsonValue::Member>& emptyMembers() {
    static const std::vector<JsonValue::Member> none;
    return none;
}

void appendEscaped(QByteArray& out, const QString& s) {
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += QByteArray::number(c >> 4, 16);
                out += QByteArray::number(c & 0xF, 16);
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

}  // namespace

// Builds a JsonValue from the parser's events, keeping each number's token.
struct JsonSaxBuilder {
    using json = nlohmann::json;
    std::vector<JsonValue> stack;
    std::vector<QString> keys;
    std::optional<JsonValue> root;
    QString error;

    bool put(JsonValue v) {
        if (stack.empty()) {
            root = std::move(v);
            return true;
        }
        JsonValue& top = stack.back();
        if (top.kind_ == JsonValue::Kind::Array) {
            top.elements_->push_back(std::move(v));
        } else {
            top.members_->emplace_back(keys.back(), std::move(v));
        }
        return true;
    }
    bool null() { return put(JsonValue()); }
    bool boolean(bool v) { return put(JsonValue::boolean(v)); }
    bool number_integer(json::number_integer_t v) { return put(JsonValue::integer(v)); }
    bool number_unsigned(json::number_unsigned_t v) {
        return put(JsonValue::numberToken(QString::number(v), static_cast<double>(v), true));
    }
    bool number_float(json::number_float_t v, const json::string_t& token) {
        const QString t = QString::fromStdString(token);
        // An integer too long for 64 bits arrives here; it keeps its digits.
        const bool integral = !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('E'));
        JsonValue n = JsonValue::numberToken(JsonText::numberText(t), v, integral);
        if (n.text_ != t) n.token_ = t;
        return put(std::move(n));
    }
    bool string(json::string_t& v) { return put(JsonValue::string(QString::fromStdString(v))); }
    bool binary(json::binary_t&) { return false; }
    // Nesting deeper than any answer needs is refused: copying, writing and
    // freeing a value recurse once per level.
    static constexpr std::size_t kMaxDepth = 512;
    bool tooDeep() {
        if (stack.size() < kMaxDepth) return false;
        error = QStringLiteral("JSON nested too deeply");
        return true;
    }
    bool start_object(std::size_t) {
        if (tooDeep()) return false;
        stack.push_back(JsonValue::object());
        keys.emplace_back();
        return true;
    }
    bool key(json::string_t& k) {
        keys.back() = QString::fromStdString(k);
        return true;
    }
    bool end_object() {
        JsonValue v = std::move(stack.back());
        stack.pop_back();
        keys.pop_back();
        return put(std::move(v));
    }
    bool start_array(std::size_t) {
        if (tooDeep()) return false;
        stack.push_back(JsonValue::array());
        keys.emplace_back();
        return true;
    }
    bool end_array() { return end_object(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error = QString::fromUtf8(ex.what());
        return false;
    }
};

JsonValue JsonValue::boolean(bool value) {
    JsonValue v;
    v.kind_ = Kind::Bool;
    v.bool_ = value;
    return v;
}

JsonValue JsonValue::string(const QString& value) {
    JsonValue v;
    v.kind_ = Kind::String;
    v.text_ = value;
    return v;
}

JsonValue JsonValue::integer(qint64 value) {
    return numberToken(QString::number(value), static_cast<double>(value), true);
}

JsonValue JsonValue::numberToken(const QString& token, double value, bool integral) {
    JsonValue v;
    v.kind_ = Kind::Number;
    v.text_ = token;
    v.number_ = value;
    v.integral_ = integral;
    return v;
}

JsonValue JsonValue::array(std::vector<JsonValue> elements) {
    JsonValue v;
    v.kind_ = Kind::Array;
    v.elements_ = std::make_shared<std::vector<JsonValue>>(std::move(elements));
    return v;
}

JsonValue JsonValue::object(std::vector<Member> members) {
    JsonValue v;
    v.kind_ = Kind::Object;
    v.members_ = std::make_shared<std::vector<Member>>(std::move(members));
    return v;
}

std::optional<JsonValue> JsonValue::parse(const QByteArray& text, QString* error) {
    // The parser takes a NUL byte for the end of the text, so that
    // {"status":"success"} NUL {"status":"error"} would read as a success. A
    // NUL is never valid in JSON text (inside a string it must be escaped),
    // so any NUL refuses the whole text.
    if (text.contains('\0')) {
        if (error) *error = QStringLiteral("NUL byte in JSON text");
        return std::nullopt;
    }
    JsonSaxBuilder builder;
    const bool ok = nlohmann::json::sax_parse(text.constData(), text.constData() + text.size(), &builder);
    if (!ok || !builder.root) {
        if (error) *error = builder.error.isEmpty() ? QStringLiteral("invalid JSON") : builder.error;
        return std::nullopt;
    }
    return builder.root;
}

QString JsonValue::textForm() const {
    switch (kind_) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return bool_ ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Number:
    case Kind::String: return text_;
    case Kind::Array:
    case Kind::Object: return QString::fromUtf8(toJson());
    }
    return {};
}

const std::vector<JsonValue>& JsonValue::elements() const { return elements_ ? *elements_ : emptyElements(); }
const std::vector<JsonValue::Member>& JsonValue::members() const { return members_ ? *members_ : emptyMembers(); }

const JsonValue* JsonValue::find(const QString& key) const {
    if (kind_ != Kind::Object || !members_) return nullptr;
    for (auto it = members_->rbegin(); it != members_->rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

void JsonValue::insert(const QString& key, JsonValue value) {
    if (kind_ != Kind::Object) *this = object();
    if (members_.use_count() > 1) members_ = std::make_shared<std::vector<Member>>(*members_);
    for (auto& m : *members_) {
        if (m.first == key) {
            m.second = std::move(value);
            return;
        }
    }
    members_->emplace_back(key, std::move(value));
}

void JsonValue::remove(const QString& key) {
    if (kind_ != Kind::Object || !members_) return;
    if (members_.use_count() > 1) members_ = std::make_shared<std::vector<Member>>(*members_);
    std::erase_if(*members_, [&](const Member& m) { return m.first == key; });
}

QByteArray JsonValue::toJson() const {
    QByteArray out;
    appendJson(out);
    return out;
}

void JsonValue::appendJson(QByteArray& out) const {
    switch (kind_) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += bool_ ? "true" : "false"; break;
    case Kind::Number: out += numberToken().toLatin1(); break;  // the digits as written
    case Kind::String: appendEscaped(out, text_); break;
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const JsonValue& e : elements()) {
            if (!first) out += ',';
            first = false;
            e.appendJson(out);
        }
        out += ']';
        break;
    }
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const Member& m : members()) {
            if (!first) out += ',';
            first = false;
            appendEscaped(out, m.first);
            out += ':';
            m.second.appendJson(out);
        }
        out += '}';
        break;
    }
    }
}

bool JsonValue::operator==(const JsonValue& o) const {
    if (kind_ != o.kind_) return false;
    switch (kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return bool_ == o.bool_;
    case Kind::Number: return text_ == o.text_ && integral_ == o.integral_;
    case Kind::String: return text_ == o.text_;
    case Kind::Array: return elements() == o.elements();
    case Kind::Object: return members() == o.members();
    }
    return false;
}

}  // namespace app
