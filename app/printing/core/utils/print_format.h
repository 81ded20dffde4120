#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

namespace app::printfmt {

// Reads decimal text as a number by the one number rule
// (JsonText::Decimal): surrounding blanks ignored, an optional sign, digit
// grouping by commas ("1,500.00", "1,50,000"), a fraction and an exponent.
// Nothing for any other text ("abc", "N/A", "1,5", "NaN").
std::optional<double> parseDecimal(const QString& text);

// Two decimals, no grouping, rounded half away from zero ("1.005" -> "1.01").
QString fixed2(double value);

// dd/MM/yyyy: day and month with two digits, the year as its plain number.
QString formatDate(const QDateTime& dateTime);

// An ISO 8601 date-time: yyyy-MM-dd or yyyyMMdd, optionally followed by "T"
// or a blank and hh, hh:mm or hh:mm:ss (colons optional) with an optional
// fraction after "." or ",", and an optional zone ("Z", "+05:30", "-03").
// Without a zone the value is local time; with one it is that instant,
// returned in local time. Nothing for any other text or an impossible date.
std::optional<QDateTime> parseIsoDateTime(const QString& text);

// Text without trailing white space / empty after removing white space at
// both ends.
QString trimRight(const QString& text);
inline bool isBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace app::printfmt
