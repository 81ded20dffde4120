#include "shell/json_text.h"

#include <QLocale>
#include <cmath>

#include <nlohmann/json.hpp>

namespace app {

namespace {

const std::vector<RawJson>& noElements() {
    static const std::vector<RawJson> none;
    return none;
}
const std::vector<RawJson::Member>& noMembers() {
    static const std::vector<RawJson::Member> none;
    return none;
}

void appendEscaped(QByteArray& out, const QString& s) {
    out += '"';
    for (const char ch : s.toUtf8()) {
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
                    out += "0123456789abcdef"[c >> 4];
                    out += "0123456789abcdef"[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

// A number read exactly: value = (negative ? -1 : 1) * digits * 10^-scale.
struct Decimal {
    bool negative = false;
    QString digits;  // ASCII digits, at least one
    int scale = 0;   // digits after the point, never below 0
};

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

std::optional<Decimal> readDecimal(QStringView in) {
    QString s;
    for (const QChar c : in.trimmed())
        if (c != QLatin1Char(',')) s += c;
    Decimal d;
    qsizetype pos = 0;
    const qsizetype n = s.size();
    if (pos < n && (s[pos] == QLatin1Char('-') || s[pos] == QLatin1Char('+'))) d.negative = s[pos++] == QLatin1Char('-');
    bool point = false;
    for (; pos < n; ++pos) {
        if (isDigit(s[pos])) {
            d.digits += s[pos];
            if (point) ++d.scale;
        } else if (s[pos] == QLatin1Char('.') && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (d.digits.isEmpty()) return std::nullopt;
    if (pos < n) {
        if (s[pos] != QLatin1Char('e') && s[pos] != QLatin1Char('E')) return std::nullopt;
        ++pos;
        bool expNegative = false;
        if (pos < n && (s[pos] == QLatin1Char('-') || s[pos] == QLatin1Char('+'))) expNegative = s[pos++] == QLatin1Char('-');
        const qsizetype start = pos;
        int exponent = 0;
        for (; pos < n && isDigit(s[pos]); ++pos) {
            exponent = exponent * 10 + s[pos].digitValue();
            if (exponent > 400) return std::nullopt;  // no amount has that many digits
        }
        if (pos == start || pos != n) return std::nullopt;
        d.scale -= expNegative ? -exponent : exponent;
    }
    if (d.scale < 0) {
        d.digits += QString(-d.scale, QLatin1Char('0'));
        d.scale = 0;
    }
    // At least one digit before the point.
    if (d.digits.size() <= d.scale) d.digits.prepend(QString(d.scale + 1 - d.digits.size(), QLatin1Char('0')));
    return d;
}

bool isZero(const QString& digits) {
    for (const QChar c : digits)
        if (c != QLatin1Char('0')) return false;
    return true;
}

// Adds one to a string of decimal digits.
QString increment(QString digits) {
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != QLatin1Char('9')) {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

QString stripLeadingZeros(const QString& digits) {
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

}  // namespace

// Builds a RawJson from the parser's events, keeping each number's token.
struct RawJsonBuilder {
    using json = nlohmann::json;
    std::vector<RawJson> stack;
    std::vector<QString> keys;
    std::optional<RawJson> root;

    static RawJson number(const QString& token) {
        RawJson v;
        v.kind_ = RawJson::Kind::Number;
        v.text_ = token;
        return v;
    }
    bool put(RawJson v) {
        if (stack.empty()) {
            root = std::move(v);
            return true;
        }
        RawJson& top = stack.back();
        if (top.kind_ == RawJson::Kind::Array)
            top.elements_->push_back(std::move(v));
        else
            top.members_->push_back({keys.back(), std::move(v)});
        return true;
    }
    bool null() {
        RawJson v;
        v.kind_ = RawJson::Kind::Null;
        return put(std::move(v));
    }
    bool boolean(bool b) {
        RawJson v;
        v.kind_ = RawJson::Kind::Bool;
        v.bool_ = b;
        return put(std::move(v));
    }
    bool number_integer(json::number_integer_t n) { return put(number(QString::number(n))); }
    bool number_unsigned(json::number_unsigned_t n) { return put(number(QString::number(n))); }
    // Fractions, exponents and integers too long for 64 bits keep their token.
    bool number_float(json::number_float_t, const json::string_t& token) {
        return put(number(QString::fromStdString(token)));
    }
    bool string(json::string_t& s) {
        RawJson v;
        v.kind_ = RawJson::Kind::String;
        v.text_ = QString::fromStdString(s);
        return put(std::move(v));
    }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) {
        RawJson v;
        v.kind_ = RawJson::Kind::Object;
        v.members_ = std::make_shared<std::vector<RawJson::Member>>();
        stack.push_back(std::move(v));
        keys.emplace_back();
        return true;
    }
    bool key(json::string_t& k) {
        keys.back() = QString::fromStdString(k);
        return true;
    }
    bool end_object() {
        RawJson v = std::move(stack.back());
        stack.pop_back();
        keys.pop_back();
        return put(std::move(v));
    }
    bool start_array(std::size_t) {
        RawJson v;
        v.kind_ = RawJson::Kind::Array;
        v.elements_ = std::make_shared<std::vector<RawJson>>();
        stack.push_back(std::move(v));
        keys.emplace_back();
        return true;
    }
    bool end_array() { return end_object(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

std::optional<RawJson> RawJson::parse(const QByteArray& body) {
    // fromUtf8 puts U+FFFD in place of malformed sequences.
    const std::string text = QString::fromUtf8(body).toStdString();
    RawJsonBuilder builder;
    if (!nlohmann::json::sax_parse(text, &builder) || !builder.root) return std::nullopt;
    return builder.root;
}

QString RawJson::text() const {
    switch (kind_) {
        case Kind::Missing:
        case Kind::Null: return {};
        case Kind::Bool: return bool_ ? QStringLiteral("true") : QStringLiteral("false");
        case Kind::Number: return JsonText::numberText(text_);
        case Kind::String: return text_;
        case Kind::Array:
        case Kind::Object: return QString::fromUtf8(toJson());
    }
    return {};
}

RawJson RawJson::value(QStringView key) const {
    if (kind_ != Kind::Object || !members_) return {};
    for (auto it = members_->rbegin(); it != members_->rend(); ++it)
        if (it->key == key) return it->value;
    return {};
}

const std::vector<RawJson::Member>& RawJson::members() const { return members_ ? *members_ : noMembers(); }
const std::vector<RawJson>& RawJson::elements() const { return elements_ ? *elements_ : noElements(); }

QByteArray RawJson::toJson() const {
    QByteArray out;
    appendJson(out);
    return out;
}

void RawJson::appendJson(QByteArray& out) const {
    switch (kind_) {
        case Kind::Missing:
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += bool_ ? "true" : "false"; break;
        case Kind::Number: out += text_.toLatin1(); break;
        case Kind::String: appendEscaped(out, text_); break;
        case Kind::Array: {
            out += '[';
            bool first = true;
            for (const RawJson& e : elements()) {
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
                appendEscaped(out, m.key);
                out += ':';
                m.value.appendJson(out);
            }
            out += '}';
            break;
        }
    }
}

namespace JsonText {

QString numberText(QStringView token) {
    const bool integral = !token.contains(QLatin1Char('.')) && !token.contains(QLatin1Char('e')) &&
                          !token.contains(QLatin1Char('E'));
    if (integral) return token.toString();
    bool ok = false;
    const double v = token.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return token.toString();
    // Plain decimals in the usual range, the exponent form beyond it.
    const double a = std::fabs(v);
    QString s = (a != 0 && (a >= 1e21 || a < 1e-6)) ? QString::number(v, 'g', QLocale::FloatingPointShortest)
                                                    : QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (v == 0 && std::signbit(v) && !s.startsWith(QLatin1Char('-'))) s.prepend(QLatin1Char('-'));
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

std::optional<QString> fixed(QStringView text, int decimals) {
    auto d = readDecimal(text);
    if (!d) return std::nullopt;
    decimals = qMax(0, decimals);
    const bool below = d->negative && !isZero(d->digits);
    QString digits = d->digits;
    if (d->scale > decimals) {
        const qsizetype keep = digits.size() - (d->scale - decimals);
        const bool up = digits[keep] >= QLatin1Char('5');  // the first dropped digit decides: half goes away from zero
        digits.truncate(keep);
        if (up) digits = increment(digits);
    } else {
        digits += QString(decimals - d->scale, QLatin1Char('0'));
    }
    const QString intPart = stripLeadingZeros(digits.left(digits.size() - decimals));
    QString out = below ? QStringLiteral("-") : QString();
    out += intPart;
    if (decimals > 0) out += QLatin1Char('.') + digits.right(decimals);
    return out;
}

std::optional<qint64> whole(QStringView text) {
    const auto d = readDecimal(text);
    if (!d) return std::nullopt;
    const QString intPart = stripLeadingZeros(d->digits.left(d->digits.size() - d->scale));
    bool ok = false;
    const qint64 v = intPart.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return d->negative ? -v : v;
}

}  // namespace JsonText

}  // namespace app
