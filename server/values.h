// Money, quantities and dates as the shop protocol writes them. Money is integer paise,
// quantities and rates are exact decimals (millionths), rounding is half away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The largest amount a line or a bill may reach: 100000000000.00 rupees. Amounts past it are
// refused, so nothing stored or summed can wrap.
inline constexpr std::int64_t kMaxPaise = 10'000'000'000'000;

// A decimal text in millionths, read by the shop protocol's one number rule: ASCII blanks
// around it, an optional sign, the whole part plain or grouped by commas ("1,500",
// "1,50,000"), an optional point and fraction ("12.", ".5"), an optional exponent ("1e3") of
// at most 400; the value at least 0, below 10^9, with at most 6 significant decimals.
// Nothing otherwise.
std::optional<std::int64_t> parseMicros(std::string_view text);

// numerator / denominator rounded half away from zero (denominator > 0).
std::int64_t roundedDivision(__int128 numerator, std::int64_t denominator);

// quantity x rate (both in millionths, as parseMicros gives them) in paise, rounded half away
// from zero once; nothing beyond kMaxPaise.
std::optional<std::int64_t> lineAmountPaise(std::int64_t qtyMicros, std::int64_t rateMicros);
// The amount's GST at rateBp basis points (1800 = 18 %), in paise.
std::int64_t gstPaise(std::int64_t amountPaise, std::int64_t rateBp);
// Millionths rounded to paise.
std::int64_t microsToPaise(std::int64_t micros);

std::string formatPaise(std::int64_t paise);            // "12.50", "-0.50"
std::string formatBasisPoints(std::int64_t bp);          // "18.00", "12.50"
// Millionths with at least minDecimals decimals and no trailing zeros beyond them:
// (5000000, 0) "5", (2500000, 0) "2.5", (12500000, 2) "12.50", (1005000, 2) "1.005".
std::string formatMicros(std::int64_t micros, int minDecimals);
// A percentage text ("9", "2.5", "9.00") in basis points; nothing when it has more than two decimals.
std::optional<std::int64_t> parsePercentBp(std::string_view text);

struct Date {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const Date &) const = default;
};

// "dd-MM-yyyy" (one or two digits for day and month); nothing unless a real calendar date.
std::optional<Date> parseDayMonthYear(std::string_view text);
// "yyyy-MM-dd"; nothing unless a real calendar date.
std::optional<Date> parseIsoDate(std::string_view text);
bool isClockTime(std::string_view text);  // "HH:mm:ss", 24-hour clock

std::string isoText(const Date &date);                  // "2025-04-01"
std::string dayMonthYearText(const Date &date, char separator);  // "01-04-2025", "01/04/2025"
// April to March: "2024-25" for 2025-03-31, "2025-26" for 2025-04-01.
std::string fiscalYearLabel(const Date &date);

}  // namespace standin
