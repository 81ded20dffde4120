#include "shell/json_text.h"

#include <QLocale>
#include <cmath>


namespace app {

namespace {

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

std::optional<RawJson> RawJson::parse(const QByteArray& body) {
    // fromUtf8 puts U+FFFD in place of malformed sequences.
    auto value = JsonValue::parse(QString::fromUtf8(body).toUtf8());
    if (!value) return std::nullopt;
    return RawJson(std::move(*value));
}

RawJson::Kind RawJson::kind() const {
    if (!present_) return Kind::Missing;
    switch (value_.kind()) {
        case JsonValue::Kind::Null: return Kind::Null;
        case JsonValue::Kind::Bool: return Kind::Bool;
        case JsonValue::Kind::Number: return Kind::Number;
        case JsonValue::Kind::String: return Kind::String;
        case JsonValue::Kind::Array: return Kind::Array;
        case JsonValue::Kind::Object: return Kind::Object;
    }
    return Kind::Missing;
}

RawJson RawJson::value(QStringView key) const {
    if (!isObject()) return {};
    const JsonValue* found = value_.find(key.toString());
    return found ? RawJson(*found) : RawJson();
}

std::vector<RawJson::Member> RawJson::members() const {
    std::vector<Member> out;
    if (!isObject()) return out;
    out.reserve(value_.members().size());
    for (const auto& [key, v] : value_.members()) out.push_back({key, RawJson(v)});
    return out;
}

std::vector<RawJson> RawJson::elements() const {
    std::vector<RawJson> out;
    if (!isArray()) return out;
    out.reserve(value_.elements().size());
    for (const JsonValue& v : value_.elements()) out.emplace_back(v);
    return out;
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
