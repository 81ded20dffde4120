/*
 * Parses a date-time first and a plain date second, then converts the result to local time.
 */
#include "shell/iso_date.h"

namespace app {

std::optional<QDateTime> readIsoLocal(QString text) {
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    const int blank = text.indexOf(QLatin1Char(' '));
    if (blank > 0) text[blank] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid()) dt = d.startOfDay();
    }
    if (!dt.isValid()) return std::nullopt;
    // A text with "Z" or an offset is shifted here; one without is already local.
    return dt.toLocalTime();
}

}  // namespace app
