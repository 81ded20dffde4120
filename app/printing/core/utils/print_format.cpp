/*
 * Reads amounts and dates from text and writes them for print. The parsers return nothing when a
 * text does not fit, so a caller can tell a bad text from a zero; the formatters give a text for
 * every input.
 */
#include "printing/core/utils/print_format.h"

#include <QRegularExpression>
#include <cmath>

#include "shell/json_text.h"
#include "shell/money.h"

namespace app::printfmt {

std::optional<double> parseDecimal(const QString& text) {
    // With digits 150025 and scale 2 the plain text becomes "1500.250"; the added 0 keeps a digit
    // after the point when the scale is 0.
    const auto d = JsonText::Decimal::read(text);
    if (!d) return std::nullopt;
    // The exact digits as plain text; the double nearest to them.
    const QString plain = (d->negative ? QStringLiteral("-") : QString()) + d->digits.left(d->digits.size() - d->scale) +
                          QLatin1Char('.') + d->digits.right(d->scale) + QLatin1Char('0');
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // What remains did not fit a double. A whole part of a lone "0" means the value was below 1
    // and too small.
    if (ok && std::isfinite(v)) return v;
    // Too small for a double is zero; too large is no amount.
    if (d->digits.size() - d->scale == 1 && d->digits.startsWith(QLatin1Char('0'))) return d->negative ? -0.0 : 0.0;
    return std::nullopt;
}

QString fixed2(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    // Money keeps paise in 64 bits; beyond that the double's own digits are used.
    if (std::fabs(value) < 1e15) return Money::formatDouble(value);
    return QString::number(value, 'f', 2);
}

QString formatDate(const QDateTime& dt) {
    const QDate d = dt.date();
    return QStringLiteral("%1/%2/%3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.year());
}

std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    // Groups 1 to 3 are the date, 4 to 7 the time and its fraction, 8 the whole zone, 9 to 11 its
    // sign, hours and minutes.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?(Z|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    int ms = 0;
    // The fraction is padded and cut, not rounded: "5" is 500 ms, "1239" is 123 ms.
    if (m.hasCaptured(7)) ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    // Groups that took no part read as 0, so a date alone means midnight.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    if (!time.isValid()) return std::nullopt;
    if (!m.hasCaptured(8)) return QDateTime(date, time);  // local time
    int offset = 0;
    if (m.captured(8) != QLatin1String("Z")) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        // Seconds east of UTC: "-03:30" gives (3 * 60 + 30) * 60 * -1 = -12600.
        offset = (hours * 60 + minutes) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

QString trimRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1).isSpace()) --n;
    return text.left(n);
}

}  // namespace app::printfmt
