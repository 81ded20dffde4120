#include "values.h"

#include <cstdio>

namespace standin {

namespace {

constexpr std::int64_t kMicros = 1'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Exactly `width` digits (or 1..width when flexible) as a number; nothing otherwise.
std::optional<int> digitsValue(std::string_view s, size_t minWidth, size_t maxWidth) {
    if (s.size() < minWidth || s.size() > maxWidth)
        return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

std::optional<Date> checkedDate(int y, int m, int d) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const int last = kDays[m - 1] + (m == 2 && isLeapYear(y) ? 1 : 0);
    if (d > last)
        return std::nullopt;
    return Date{y, m, d};
}

}  // namespace

std::optional<std::int64_t> parseMicros(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    const size_t point = s.find('.');
    const std::string_view whole = s.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : s.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || whole.size() > 9 || fraction.size() > 6)
        return std::nullopt;
    if (point != std::string_view::npos && fraction.empty())
        return std::nullopt;  // "12." is no number
    std::int64_t value = 0;
    for (char c : whole) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    std::int64_t part = 0;
    std::int64_t scale = kMicros;
    for (char c : fraction) {
        if (!isDigit(c))
            return std::nullopt;
        scale /= 10;
        part += (c - '0') * scale;
    }
    return value * kMicros + part;
}

std::int64_t roundedDivision(__int128 numerator, std::int64_t denominator) {
    const bool negative = numerator < 0;
    const __int128 magnitude = negative ? -numerator : numerator;
    const __int128 quotient = (magnitude + denominator / 2) / denominator;
    return static_cast<std::int64_t>(negative ? -quotient : quotient);
}

std::int64_t lineAmountPaise(std::int64_t qtyMicros, std::int64_t rateMicros) {
    return roundedDivision(static_cast<__int128>(qtyMicros) * rateMicros * 100, kMicros * kMicros);
}

std::int64_t gstPaise(std::int64_t amountPaise, std::int64_t rateBp) {
    return roundedDivision(static_cast<__int128>(amountPaise) * rateBp, 10'000);
}

std::int64_t microsToPaise(std::int64_t micros) { return roundedDivision(static_cast<__int128>(micros) * 100, kMicros); }

std::string formatPaise(std::int64_t paise) {
    const bool negative = paise < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return buffer;
}

std::string formatBasisPoints(std::int64_t bp) { return formatPaise(bp); }

std::string formatMicros(std::int64_t micros, int minDecimals) {
    const bool negative = micros < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(micros) : static_cast<std::uint64_t>(micros);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%06llu", static_cast<unsigned long long>(magnitude % kMicros));
    std::string decimals(fraction);
    while (static_cast<int>(decimals.size()) > minDecimals && decimals.back() == '0')
        decimals.pop_back();
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / kMicros);
    if (!decimals.empty())
        out += "." + decimals;
    return out;
}

std::optional<std::int64_t> parsePercentBp(std::string_view text) {
    const auto micros = parseMicros(text);
    if (!micros || *micros % 10'000 != 0)
        return std::nullopt;
    return *micros / 10'000;
}

std::optional<Date> parseDayMonthYear(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    const size_t first = s.find('-');
    const size_t second = first == std::string_view::npos ? first : s.find('-', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto d = digitsValue(s.substr(0, first), 1, 2);
    const auto m = digitsValue(s.substr(first + 1, second - first - 1), 1, 2);
    const auto y = digitsValue(s.substr(second + 1), 4, 4);
    if (!d || !m || !y)
        return std::nullopt;
    return checkedDate(*y, *m, *d);
}

std::optional<Date> parseIsoDate(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    if (s.size() != 10 || s[4] != '-' || s[7] != '-')
        return std::nullopt;
    const auto y = digitsValue(s.substr(0, 4), 4, 4);
    const auto m = digitsValue(s.substr(5, 2), 2, 2);
    const auto d = digitsValue(s.substr(8, 2), 2, 2);
    if (!y || !m || !d)
        return std::nullopt;
    return checkedDate(*y, *m, *d);
}

bool isClockTime(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    if (s.size() != 8 || s[2] != ':' || s[5] != ':')
        return false;
    const auto h = digitsValue(s.substr(0, 2), 2, 2);
    const auto m = digitsValue(s.substr(3, 2), 2, 2);
    const auto sec = digitsValue(s.substr(6, 2), 2, 2);
    return h && m && sec && *h < 24 && *m < 60 && *sec < 60;
}

std::string isoText(const Date &date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

std::string dayMonthYearText(const Date &date, char separator) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%04d", date.day, separator, date.month, separator, date.year);
    return buffer;
}

std::string fiscalYearLabel(const Date &date) {
    const int start = date.month >= 4 ? date.year : date.year - 1;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d", start, (start + 1) % 100);
    return buffer;
}

}  // namespace standin
