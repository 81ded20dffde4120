/*
 * Turns the shop protocol's texts into exact integers and calendar dates, does the money
 * arithmetic on them, and writes them back as text. Decimals go through parseMicros, which works
 * on digit characters and never on floating point, so no binary rounding creeps in; parsePercentBp
 * builds on it. Amounts are computed in 128 bits and rounded by roundedDivision. Date texts are
 * cut into fields by digitsValue and then checked by checkedDate. Bad input comes back as an empty
 * optional or false, not as an exception. The functions share no mutable state, so their order of
 * calls is free.
 */
#include "values.h"

#include <cstdio>
#include <vector>

namespace standin {

namespace {

// One whole unit in millionths. Its six zeros match the six fraction digits that parseMicros pads
// to and formatMicros prints, so they must change together.
constexpr std::int64_t kMicros = 1'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks: space and the ASCII controls from tab to carriage return.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Exactly `width` digits (or 1..width when flexible) as a number; nothing otherwise.
std::optional<int> digitsValue(std::string_view s, size_t minWidth, size_t maxWidth) {
    // The width limit also keeps the int from overflowing: callers here ask for at most four
    // digits. Their minimum of at least one refuses an empty field.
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
    // The month is checked before it indexes kDays.
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    // February gets its 29th day here: 29-02-2024 passes, 29-02-2025 does not.
    const int last = kDays[m - 1] + (m == 2 && isLeapYear(y) ? 1 : 0);
    if (d > last)
        return std::nullopt;
    return Date{y, m, d};
}

}  // namespace

std::optional<std::int64_t> parseMicros(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    size_t pos = 0;
    const auto digitRun = [&s](size_t at) {
        size_t n = 0;
        while (at + n < s.size() && isDigit(s[at + n]))
            ++n;
        return n;
    };
    bool negative = false;
    // Either sign is stepped over, but only '-' marks the value negative. A second sign is not
    // consumed, so "--5" ends with no digits and is refused.
    if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
        negative = s[pos++] == '-';
    // The whole part: plain, or grouped by commas in threes ("1,500") or in twos before a last
    // three ("1,50,000").
    std::string digits;
    const size_t first = digitRun(pos);
    size_t wholeEnd = pos + first;
    if (first > 0 && wholeEnd < s.size() && s[wholeEnd] == ',') {
        if (first > 3)
            return std::nullopt;
        std::vector<size_t> groups;
        while (wholeEnd < s.size() && s[wholeEnd] == ',') {
            const size_t n = digitRun(wholeEnd + 1);
            if (n != 2 && n != 3)
                return std::nullopt;
            groups.push_back(n);
            wholeEnd += 1 + n;
        }
        // Groups are judged once all are read, since the last one is special. "1,50,000" gives
        // groups 2 and 3 and passes as indian; "1,500,000" gives 3 and 3 and passes as western;
        // "12,34" ends in a two and fails both.
        bool western = true, indian = first <= 2 && groups.back() == 3;
        for (size_t i = 0; i < groups.size(); ++i) {
            western = western && groups[i] == 3;
            indian = indian && (i + 1 == groups.size() || groups[i] == 2);
        }
        if (!western && !indian)
            return std::nullopt;
    }
    for (size_t i = pos; i < wholeEnd; ++i)
        if (s[i] != ',')
            digits += s[i];
    pos = wholeEnd;
    // From here the value is `digits` times ten to the power of -scale. "12.50" becomes digits
    // "1250" with scale 2, and an exponent merely shifts the scale.
    long scale = 0;
    if (pos < s.size() && s[pos] == '.') {
        const size_t n = digitRun(pos + 1);
        digits.append(s.substr(pos + 1, n));
        scale = static_cast<long>(n);
        pos += 1 + n;
    }
    if (digits.empty())
        return std::nullopt;
    if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
        ++pos;
        bool expNegative = false;
        if (pos < s.size() && (s[pos] == '-' || s[pos] == '+'))
            expNegative = s[pos++] == '-';
        const size_t n = digitRun(pos);
        if (n == 0)
            return std::nullopt;
        long exponent = 0;
        for (size_t i = pos; i < pos + n; ++i) {
            exponent = exponent * 10 + (s[i] - '0');
            // Checked at each digit, so a long exponent cannot overflow, and at most 400 zeros are
            // appended below.
            if (exponent > 400)
                return std::nullopt;
        }
        pos += n;
        scale += expNegative ? exponent : -exponent;
    }
    // Anything left over refuses the whole text, such as "12abc" or a comma after the point.
    if (pos != s.size())
        return std::nullopt;
    if (scale < 0) {
        digits.append(static_cast<size_t>(-scale), '0');
        scale = 0;
    }
    // The value as whole digits and fraction digits, without leading or trailing zeros.
    std::string_view whole = std::string_view(digits).substr(0, digits.size() > static_cast<size_t>(scale) ? digits.size() - scale : 0);
    // When the scale exceeds the digits, zeros fill the gap: ".5e-2" has digits "5" and scale 3,
    // so the fraction is "005", which ends as 5000 millionths.
    std::string fraction = digits.size() >= static_cast<size_t>(scale) ? digits.substr(digits.size() - scale)
                                                                      : std::string(scale - digits.size(), '0') + digits;
    while (!whole.empty() && whole.front() == '0')
        whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // Counted after the zeros are stripped, so "0001.5000000" still passes. Nine whole digits keep
    // the result below 10^15, which lineAmountPaise relies on.
    if (whole.size() > 9 || fraction.size() > 6)
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : whole)
        value = value * 10 + (c - '0');
    fraction.append(6 - fraction.size(), '0');
    std::int64_t part = 0;
    for (char c : fraction)
        part = part * 10 + (c - '0');
    value = value * kMicros + part;
    // A negative zero such as "-0.00" is let through as 0.
    if (negative && value != 0)
        return std::nullopt;  // no amount, rate or quantity is below zero
    return value;
}

std::int64_t roundedDivision(__int128 numerator, std::int64_t denominator) {
    const bool negative = numerator < 0;
    const __int128 magnitude = negative ? -numerator : numerator;
    // Adding half the denominator to the magnitude makes halves move away from zero on both sides:
    // -5 / 2 gives (5 + 2 / 2) / 2 = 3, then -3. The quotient must fit in 64 bits, as the cast
    // below does not check it.
    const __int128 quotient = (magnitude + denominator / 2) / denominator;
    return static_cast<std::int64_t>(negative ? -quotient : quotient);
}

std::optional<std::int64_t> lineAmountPaise(std::int64_t qtyMicros, std::int64_t rateMicros) {
    // Both below 10^15 millionths: the product fits in 128 bits, and the quotient in 64 bits
    // once it is known to be at most kMaxPaise.
    const __int128 numerator = static_cast<__int128>(qtyMicros) * rateMicros * 100;
    const __int128 denominator = static_cast<__int128>(kMicros) * kMicros;
    const __int128 magnitude = numerator < 0 ? -numerator : numerator;
    // The rounded amount is compared, while still in 128 bits. For 2.5 x 10.01 the numerator over
    // 10^12 is 2502.5, so the line comes to 2503 paise.
    if ((magnitude + denominator / 2) / denominator > kMaxPaise)
        return std::nullopt;
    return roundedDivision(numerator, kMicros * kMicros);
}

std::int64_t gstPaise(std::int64_t amountPaise, std::int64_t rateBp) {
    // 25 paise at 1800 basis points is 45000 / 10000 = 4.5, rounded to 5.
    return roundedDivision(static_cast<__int128>(amountPaise) * rateBp, 10'000);
}

std::int64_t microsToPaise(std::int64_t micros) { return roundedDivision(static_cast<__int128>(micros) * 100, kMicros); }

std::string formatPaise(std::int64_t paise) {
    const bool negative = paise < 0;
    // Negating as unsigned is defined even for the smallest 64-bit value. The sign is printed
    // separately because -50 has a whole part of 0, which would lose it.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(paise) : static_cast<std::uint64_t>(paise);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return buffer;
}

// A hundred basis points make one percent, as a hundred paise make one rupee, so the same
// two-decimal layout fits.
std::string formatBasisPoints(std::int64_t bp) { return formatPaise(bp); }

std::string formatMicros(std::int64_t micros, int minDecimals) {
    const bool negative = micros < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(micros) : static_cast<std::uint64_t>(micros);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%06llu", static_cast<unsigned long long>(magnitude % kMicros));
    std::string decimals(fraction);
    // 12500000 with minDecimals 2 starts as "500000" and stops at "50"; with 0, a whole number
    // loses every decimal and its point too.
    while (static_cast<int>(decimals.size()) > minDecimals && decimals.back() == '0')
        decimals.pop_back();
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / kMicros);
    if (!decimals.empty())
        out += "." + decimals;
    return out;
}

std::optional<std::int64_t> parsePercentBp(std::string_view text) {
    const auto micros = parseMicros(text);
    // One basis point is 10000 millionths of a percent: "2.5" gives 250, while "2.505" leaves a
    // remainder of 5000 and is refused.
    if (!micros || *micros % 10'000 != 0)
        return std::nullopt;
    return *micros / 10'000;
}

std::optional<Date> parseDayMonthYear(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    const size_t first = s.find('-');
    // A missing first hyphen is passed on as npos, because npos + 1 would wrap to 0 and search
    // from the start.
    const size_t second = first == std::string_view::npos ? first : s.find('-', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const auto d = digitsValue(s.substr(0, first), 1, 2);
    const auto m = digitsValue(s.substr(first + 1, second - first - 1), 1, 2);
    // A third hyphen would fall into this field and fail its digits check.
    const auto y = digitsValue(s.substr(second + 1), 4, 4);
    if (!d || !m || !y)
        return std::nullopt;
    return checkedDate(*y, *m, *d);
}

std::optional<Date> parseIsoDate(std::string_view text) {
    const std::string_view s = trimBlanks(text);
    // The length comes first, so the fixed positions read here and below exist.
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
    // "24:00:00" and a leap second such as "23:59:60" are refused.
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
    // The modulo keeps two digits across a century: a start of 1999 gives "1999-00".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d", start, (start + 1) % 100);
    return buffer;
}

}  // namespace standin
