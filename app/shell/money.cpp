/*
 * Turns decimal text and doubles into integer paise, and paise into text. Text is read by
 * JsonText::Decimal and rounded only in the final scaling; doubles take the same path through
 * their shortest decimal form. Bill lines pass digit limits before they are multiplied, and
 * RupeeFormat adds the rupee sign and digit grouping on output.
 */
#include "shell/money.h"

#include "shell/json_text.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace app {

namespace {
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
        // A comma goes where an even number of head digits is left: 1234567 splits into 1234 and
        // 567 and gives 12,34,567.
        if (i > 0 && (h - i) % 2 == 0) out += QLatin1Char(',');
        out += head.at(i);
    }
    return out + QLatin1Char(',') + digits.right(3);
}
}  // namespace

std::optional<qint64> Money::parsePaise(QStringView text) {
    const auto d = JsonText::Decimal::read(text);
    if (!d) return std::nullopt;
    return d->scaled(2);
}

qint64 Money::fromDouble(double value) {
    // Infinity and NaN give 0, as does a value whose paise do not fit, so a caller cannot tell
    // these from a real zero.
    if (!std::isfinite(value)) return 0;
    const QString shortest = QString::number(value, 'g', QLocale::FloatingPointShortest);
    return parsePaise(shortest).value_or(0);
}

QString Money::format(qint64 paise) {
    const bool negative = paise < 0;
    // The sign is split off because division drops it below one rupee: -5 / 100 is 0, yet -5 paise
    // must print as -0.05.
    const qint64 a = negative ? -paise : paise;
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

qint64 Money::roundToRupees(qint64 paise) {
    const qint64 a = paise < 0 ? -paise : paise;
    // Rounding the magnitude sends halves away from zero on both sides: 1250 gives 13 and -1250
    // gives -13.
    const qint64 r = (a + 50) / 100;
    return paise < 0 ? -r : r;
}

std::optional<qint64> Money::multiply(QStringView quantity, qint64 ratePaise) {
    const auto q = JsonText::Decimal::read(quantity);
    if (!q) return std::nullopt;
    return q->times(ratePaise).scaled(0);
}

namespace {
// A number of the line rule: ASCII only, read by the one number rule, not
// below zero, at most `wholeDigits` digits before the point and `decimals`
// significant digits after it.
std::optional<JsonText::Decimal> lineNumber(QStringView text, int wholeDigits, int decimals) {
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 127; })) return std::nullopt;
    auto d = JsonText::Decimal::read(text);
    if (!d || (d->negative && !d->isZero())) return std::nullopt;
    // Trailing zeros after the point do not count as decimals: "2.500" uses one, and "5.0" uses
    // none, so it passes as a whole quantity.
    qsizetype used = d->scale;
    while (used > 0 && d->digits[d->digits.size() - d->scale + used - 1] == QLatin1Char('0')) --used;
    QStringView whole = QStringView(d->digits).left(d->digits.size() - d->scale);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole = whole.mid(1);
    if (whole.size() > wholeDigits || used > decimals) return std::nullopt;
    return d;
}
}  // namespace

Money::Line Money::lineAmount(QStringView quantity, QStringView rate) {
    using Verdict = Line::Verdict;
    const auto q = lineNumber(quantity, 9, 0);
    if (!q || q->isZero()) return {Verdict::BadQuantity};
    const auto r = lineNumber(rate, 9, 6);
    if (!r) return {Verdict::BadRate};
    // Both below 10^9, the rate with at most 6 decimals: the product fits.
    const qint64 qty = q->scaled(0).value_or(0);
    // The rate is in rupees, so the factor 100 makes the product paise before the one rounding: 3
    // at "0.335" is 100.5, stored as 101. Rounding the rate first would give 102.
    const auto paise = r->times(qty * 100).scaled(0);
    if (!paise || *paise > kMaxPaise) return {Verdict::TooLarge};
    return {Verdict::Ok, *paise};
}

QString Money::tooLargeText() {
    return QStringLiteral("Amount must not exceed %1.").arg(format(kMaxPaise));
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
