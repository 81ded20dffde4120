#include "shell/money.h"

#include <QLocale>
#include <cmath>

namespace app {

namespace {
// Parses an unsigned decimal into an integer scaled by 10^scale, rounding
// half away from zero on the digit after the last kept one.
std::optional<qint64> parseScaled(QString text, int scale) {
    text = text.trimmed();
    text.remove(QLatin1Char(','));
    if (text.isEmpty()) return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    // Exponent forms ("1e3") come from doubles only; let the double path take them.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d)) return std::nullopt;
        const QString plain = QString::number(d, 'f', scale + 1);
        auto v = parseScaled(plain, scale);
        if (!v) return std::nullopt;
        return negative ? -*v : *v;
    }
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString frac = dot < 0 ? QString() : text.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty()) return std::nullopt;
    for (QChar c : whole)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    for (QChar c : frac)
        if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
    if (whole.size() > 15) return std::nullopt;
    qint64 value = whole.isEmpty() ? 0 : whole.toLongLong();
    for (int i = 0; i < scale; ++i) value = value * 10 + (i < frac.size() ? frac.at(i).digitValue() : 0);
    if (frac.size() > scale && frac.at(scale).digitValue() >= 5) value += 1;
    return negative ? -value : value;
}

QString groupDigits(const QString& digits, bool indian) {
    QString out;
    const int n = digits.size();
    if (!indian) {
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) out += QLatin1Char(',');
            out += digits.at(i);
        }
        return out;
    }
    if (n <= 3) return digits;
    const QString head = digits.left(n - 3);
    const int h = head.size();
    for (int i = 0; i < h; ++i) {
        if (i > 0 && (h - i) % 2 == 0) out += QLatin1Char(',');
        out += head.at(i);
    }
    return out + QLatin1Char(',') + digits.right(3);
}
}  // namespace

std::optional<qint64> Money::parsePaise(const QString& text) { return parseScaled(text, 2); }

qint64 Money::fromDouble(double value) {
    if (!std::isfinite(value)) return 0;
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return parsePaise(shortest).value_or(0);
}

QString Money::format(qint64 paise) {
    const bool negative = paise < 0;
    const qint64 a = negative ? -paise : paise;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

qint64 Money::roundToRupees(qint64 paise) {
    const qint64 a = paise < 0 ? -paise : paise;
    const qint64 r = (a + 50) / 100;
    return paise < 0 ? -r : r;
}

std::optional<qint64> Money::multiply(const QString& quantity, qint64 ratePaise) {
    // Quantity to four decimals is plenty for garments and weights.
    const auto q = parseScaled(quantity, 4);
    if (!q) return std::nullopt;
    const __int128 product = static_cast<__int128>(*q) * ratePaise;  // paise * 10^4
    const __int128 a = product < 0 ? -product : product;
    const __int128 r = (a + 5000) / 10000;
    return static_cast<qint64>(product < 0 ? -r : r);
}

RupeeFormat::RupeeFormat(const QString& locale) : indian_(locale == QLatin1String("en_IN")) {}

QString RupeeFormat::format(double value) const { return formatPaise(Money::fromDouble(value)); }

QString RupeeFormat::formatPaise(qint64 paise) const {
    const bool negative = paise < 0;
    const qint64 a = negative ? -paise : paise;
    return QStringLiteral("%1₹%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(groupDigits(QString::number(a / 100), indian_))
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace app
