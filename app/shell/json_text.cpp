/*
 * Wraps the parsed JSON tree in a view that tells an absent value from null, and does exact
 * decimal arithmetic on numeric text. Lookups in RawJson check the kind first, then wrap the node
 * found in a new view, so calls can be chained and a failed step ends as Missing. Numbers take a
 * separate path: Decimal::read turns text into a sign, a digit string and a scale, and times,
 * scaled, fixed and whole work on those digits without floating point. They all rely on there
 * being more digits than the scale, which read and times restore before returning. Only numberText
 * goes through a double, and only for tokens with a fraction or exponent.
 */
#include "shell/json_text.h"

#include <QList>
#include <QLocale>
#include <algorithm>
#include <cmath>


namespace app {

namespace {

// ASCII only, unlike QChar::isDigit, which accepts digits of other scripts too.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Digits from `pos`; returns how many.
qsizetype digitRun(QStringView s, qsizetype pos) {
    // A `pos` at the end gives 0, so callers may pass the position just after a comma or point
    // without checking it.
    qsizetype n = 0;
    while (pos + n < s.size() && isDigit(s[pos + n])) ++n;
    return n;
}

// The whole part at `pos`: plain digits, or groups of three after a first
// group of one to three ("1,500"), or groups of two before a last group of
// three after a first of one or two ("1,50,000"). Appends its digits to
// `out` and returns the length read (0 when there is no whole part); -1 for
// a comma that breaks the groups.
qsizetype readWhole(QStringView s, qsizetype pos, QString& out) {
    const qsizetype first = digitRun(s, pos);
    if (first == 0) return 0;
    if (pos + first >= s.size() || s[pos + first] != QLatin1Char(',')) {
        out += s.mid(pos, first);
        return first;
    }
    // A comma follows, so the first group may have at most three digits: "1500,000" is refused.
    if (first > 3) return -1;
    QList<qsizetype> groups;
    qsizetype at = pos + first;
    while (at < s.size() && s[at] == QLatin1Char(',')) {
        const qsizetype n = digitRun(s, at + 1);
        if (n != 2 && n != 3) return -1;
        groups.append(n);
        at += 1 + n;
    }
    // The loop ran at least once, so groups.last() below has an element. "1,50,000" gives groups 2
    // and 3, which is Indian only; "123,50,000" fits neither form because its first group is too
    // long.
    const bool western = std::all_of(groups.begin(), groups.end(), [](qsizetype n) { return n == 3; });
    const bool indian = first <= 2 && groups.last() == 3 &&
                        std::all_of(groups.begin(), groups.end() - 1, [](qsizetype n) { return n == 2; });
    if (!western && !indian) return -1;
    for (qsizetype i = pos; i < at; ++i)
        if (s[i] != QLatin1Char(',')) out += s[i];
    return at - pos;
}

// Adds one to a string of decimal digits.
QString increment(QString digits) {
    // Carries leftward through the nines: "199" becomes "200". When all digits are nines the text
    // grows by one, "99" to "100".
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
    // Stops before the last digit, so "000" gives "0" and not an empty string.
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0')) ++i;
    return digits.mid(i);
}

bool allZero(QStringView digits) {
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == QLatin1Char('0'); });
}

// The digits rounded half away from zero to `decimals` places (scale given).
QString roundedDigits(const QString& digits, int scale, int decimals) {
    if (scale <= decimals) return digits + QString(decimals - scale, QLatin1Char('0'));
    // 12.345 to 2 decimals: digits "12345", scale 3, keep 4, the dropped "5" rounds "1234" up to
    // "1235". Since digits outnumber the scale, keep is at least decimals + 1. A carry may
    // lengthen the result (9.99 to 1 decimal gives "100"), so callers must count the fraction from
    // the right.
    const qsizetype keep = digits.size() - (scale - decimals);
    const bool up = digits[keep] >= QLatin1Char('5');  // the first dropped digit decides
    QString out = digits.left(keep);
    return up ? increment(out) : out;
}

}  // namespace

std::optional<QList<RawJson>> RawJson::objectList() const {
    QList<RawJson> out;
    if (isNone()) return out;
    if (!isArray()) return std::nullopt;
    out.reserve(value_.size());
    bool objects = true;
    value_.forEachElement([&](const JsonValue& v) {
        // The walk visits the remaining elements even after a mismatch; the flag only stops the
        // copying, and the partial list is dropped below.
        objects = objects && v.isObject();
        if (objects) out.append(RawJson(v));
    });
    if (!objects) return std::nullopt;
    return out;
}

namespace JsonText {

std::optional<Decimal> Decimal::read(QStringView in) {
    const QStringView s = in.trimmed();
    Decimal d;
    qsizetype pos = 0;
    if (pos < s.size() && (s[pos] == QLatin1Char('-') || s[pos] == QLatin1Char('+'))) d.negative = s[pos++] == QLatin1Char('-');
    const qsizetype whole = readWhole(s, pos, d.digits);
    if (whole < 0) return std::nullopt;
    pos += whole;
    if (pos < s.size() && s[pos] == QLatin1Char('.')) {
        const qsizetype n = digitRun(s, pos + 1);
        // Whole part and fraction share one digit string: "12.50" becomes "1250" with scale 2.
        d.digits += s.mid(pos + 1, n);
        d.scale = int(n);
        pos += 1 + n;
    }
    if (d.digits.isEmpty()) return std::nullopt;
    if (pos < s.size() && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
        ++pos;
        bool expNegative = false;
        if (pos < s.size() && (s[pos] == QLatin1Char('-') || s[pos] == QLatin1Char('+'))) expNegative = s[pos++] == QLatin1Char('-');
        const qsizetype n = digitRun(s, pos);
        if (n == 0) return std::nullopt;
        int exponent = 0;
        for (qsizetype i = pos; i < pos + n; ++i) {
            exponent = exponent * 10 + s[i].digitValue();
            // Checked after every digit, so a long exponent cannot overflow the int.
            if (exponent > 400) return std::nullopt;  // no amount has that many digits
        }
        pos += n;
        // The exponent only moves the point: "4.52E-5" has digits "452" and scale 2 + 5 = 7. "1e3"
        // gets scale -3, which the step below turns into "1000" with scale 0.
        d.scale += expNegative ? exponent : -exponent;
    }
    if (pos != s.size()) return std::nullopt;
    if (d.scale < 0) {
        d.digits += QString(-d.scale, QLatin1Char('0'));
        d.scale = 0;
    }
    // Leading zeros of the whole part go; at least one digit stays before the point.
    d.digits = stripLeadingZeros(d.digits);
    if (d.digits.size() <= d.scale) d.digits.prepend(QString(d.scale + 1 - d.digits.size(), QLatin1Char('0')));
    return d;
}

bool Decimal::isZero() const { return allZero(digits); }

Decimal Decimal::times(qint64 factor) const {
    Decimal out;
    // A zero product can still be marked negative; fixed and scaled both give it no sign.
    out.negative = negative != (factor < 0);
    out.scale = scale;
    // quint64 holds |INT64_MIN|; each step's digit * factor + carry fits in 128 bits.
    const unsigned __int128 f = factor < 0 ? 0 - static_cast<quint64>(factor) : static_cast<quint64>(factor);
    unsigned __int128 carry = 0;
    QString reversed;
    // Long multiplication from the last digit, taking the whole factor at once. "15" times 12: 60
    // writes 0 and carries 6, then 18 writes 8 and carries 1, and the carry loop writes 1; "081"
    // reversed is "180".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        const unsigned __int128 v = static_cast<unsigned __int128>(digits[i].digitValue()) * f + carry;
        reversed += QChar(QLatin1Char(char('0' + int(v % 10))));
        carry = v / 10;
    }
    while (carry > 0) {
        reversed += QChar(QLatin1Char(char('0' + int(carry % 10))));
        carry /= 10;
    }
    std::reverse(reversed.begin(), reversed.end());
    out.digits = stripLeadingZeros(reversed);
    if (out.digits.size() <= out.scale) out.digits.prepend(QString(out.scale + 1 - out.digits.size(), QLatin1Char('0')));
    return out;
}

std::optional<qint64> Decimal::scaled(int decimals) const {
    const QString r = stripLeadingZeros(roundedDigits(digits, scale, qMax(0, decimals)));
    // Any 18 digits fit a qint64, so the conversion cannot overflow. Leading zeros are stripped
    // first so that they don't count.
    if (r.size() > 18) return std::nullopt;
    const qint64 v = r.toLongLong();
    return negative ? -v : v;
}

QString Decimal::fixed(int decimals) const {
    decimals = qMax(0, decimals);
    const QString r = roundedDigits(digits, scale, decimals);
    const QString intPart = stripLeadingZeros(r.left(r.size() - decimals));
    // The sign is decided on the rounded digits, not on the value before rounding.
    QString out = negative && !allZero(r) ? QStringLiteral("-") : QString();
    out += intPart;
    if (decimals > 0) out += QLatin1Char('.') + r.right(decimals);
    return out;
}

}  // namespace JsonText

std::optional<RawJson> RawJson::parse(const QByteArray& body) {
    auto value = JsonValue::parse(body, nullptr, JsonValue::BadUtf8::Replace);
    if (!value) return std::nullopt;
    return RawJson(std::move(*value));
}

std::optional<RawJson> RawJson::parseObject(const QByteArray& body) {
    auto json = parse(body);
    if (!json || !json->isObject()) return std::nullopt;
    return json;
}

RawJson::Kind RawJson::kind() const {
    // Must come first: a default JsonValue reports Null, which would make a missing value look
    // like a null one.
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
    // A key present with a null value gives Null, not Missing.
    auto found = value_.find(key);
    return found ? RawJson(std::move(*found)) : RawJson();
}

std::vector<RawJson::Member> RawJson::members() const {
    std::vector<Member> out;
    if (!isObject()) return out;
    out.reserve(size_t(value_.size()));
    // Moves out of a temporary list, so the tree is untouched. Repeated keys are all kept here,
    // while value() gives just the last.
    for (auto& [key, v] : value_.members()) out.push_back({std::move(key), RawJson(std::move(v))});
    return out;
}

RawJson RawJson::at(qsizetype index) const {
    if (!isArray()) return {};
    // JsonValue::at steps over siblings from the first element, so a loop over indexes is
    // quadratic; elements() walks the array once.
    auto found = value_.at(index);
    return found ? RawJson(std::move(*found)) : RawJson();
}

std::vector<RawJson> RawJson::elements() const {
    std::vector<RawJson> out;
    if (!isArray()) return out;
    out.reserve(size_t(value_.size()));
    value_.forEachElement([&](const JsonValue& v) { out.emplace_back(v); });
    return out;
}

namespace JsonText {

QString numberText(QStringView token) {
    const bool integral = !token.contains(QLatin1Char('.')) && !token.contains(QLatin1Char('e')) &&
                          !token.contains(QLatin1Char('E'));
    // Whole numbers never pass through a double, which would alter digits of long ones.
    if (integral) {
        // Zero written with a sign ("-0") is shown as plain zero.
        if (token.startsWith(QLatin1Char('-')) && allZero(token.mid(1))) return QStringLiteral("0");
        return token.toString();
    }
    bool ok = false;
    const double v = token.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return token.toString();
    // Plain decimals in the usual range, the exponent form beyond it.
    const double a = std::fabs(v);
    QString s = (a != 0 && (a >= 1e21 || a < 1e-6)) ? QString::number(v, 'g', QLocale::FloatingPointShortest)
                                                    : QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (v == 0 && s.startsWith(QLatin1Char('-'))) s.remove(0, 1);  // zero has no sign
    // "1e3" prints as "1000" and gets ".0"; text in exponent form is left alone.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QStringLiteral(".0");
    return s;
}

std::optional<QString> fixed(QStringView text, int decimals) {
    const auto d = Decimal::read(text);
    if (!d) return std::nullopt;
    return d->fixed(decimals);
}

std::optional<qint64> whole(QStringView text) {
    const auto d = Decimal::read(text);
    if (!d) return std::nullopt;
    // Drops the last `scale` digits without rounding: "5.9" is "59" with scale 1 and gives 5,
    // where scaled(0) would give 6.
    const QString intPart = stripLeadingZeros(d->digits.left(d->digits.size() - d->scale));
    if (intPart.size() > 18) return std::nullopt;
    const qint64 v = intPart.toLongLong();
    return d->negative ? -v : v;
}

}  // namespace JsonText

}  // namespace app
