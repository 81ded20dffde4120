/*
 * Pins down the money arithmetic: amounts are whole paise in a qint64, 100 to the rupee, and
 * halves round away from zero. One table feeds text to the parser, another feeds doubles to the
 * rupee formatter, and single checks cover rounding, multiplying and plain output. Text that is no
 * number gives nullopt, not 0.
 */
#include <gtest/gtest.h>

#include "shell/money.h"

namespace TEST_FILE_SCOPE {

using app::Money;
using app::RupeeFormat;

TEST(Money, ParsesDecimalTextExactly) {
    // "1.005" is 100.5 paise and gives 101, while "0.004" is 0.4 paise and gives 0. Commas, outer
    // blanks and an exponent are accepted; a second decimal point is not.
    struct Case {
        const char* text;
        std::optional<qint64> paise;
    } cases[] = {
        {"1500", 150000},   {"5.0", 500},         {"1,500.00", 150000}, {" 7 ", 700},
        {"2.5", 250},       {"1.005", 101},       {"-1.005", -101},     {"0.004", 0},
        {"12.345", 1235},   {".5", 50},           {"abc", std::nullopt}, {"", std::nullopt},
        {"1.2.3", std::nullopt}, {"1e3", 100000},  {"-0.50", -50},
    };
    for (const auto& c : cases) EXPECT_EQ(Money::parsePaise(QString::fromUtf8(c.text)), c.paise) << c.text;
}

TEST(Money, RoundsHalfAwayFromZero) {
    EXPECT_EQ(Money::fromDouble(1.005), 101);  // binary 1.00499… still reads as 1.005
    EXPECT_EQ(Money::fromDouble(-2.675), -268);
    // Takes paise and returns whole rupees: 1250 is 12.5 rupees, so 13.
    EXPECT_EQ(Money::roundToRupees(1250), 13);
    EXPECT_EQ(Money::roundToRupees(-1250), -13);
    EXPECT_EQ(Money::roundToRupees(1249), 12);
    EXPECT_EQ(Money::multiply(QStringLiteral("3"), 101), 303);
    EXPECT_EQ(Money::multiply(QStringLiteral("1.5"), 33), 50);   // 49.5 -> 50
    EXPECT_EQ(Money::multiply(QStringLiteral("x"), 100), std::nullopt);
}

TEST(Money, FormatsPlainTwoDecimals) {
    EXPECT_EQ(Money::format(0), QStringLiteral("0.00"));
    EXPECT_EQ(Money::format(123456789), QStringLiteral("1234567.89"));
    EXPECT_EQ(Money::format(-5), QStringLiteral("-0.05"));
}

TEST(RupeeFormat, GroupsByLocale) {
    // en_IN groups the last three digits and then pairs, so 1234567.5 becomes 12,34,567.50.
    struct Case {
        const char* locale;
        double value;
        const char* text;
    } cases[] = {
        {"en_US", 1234.5, "₹1,234.50"},     {"en_US", 0, "₹0.00"},          {"en_US", 1234567.891, "₹1,234,567.89"},
        {"en_US", -1234.5, "-₹1,234.50"},   {"en_IN", 123456, "₹1,23,456.00"}, {"en_IN", 0, "₹0.00"},
        {"en_IN", 1234567.5, "₹12,34,567.50"}, {"en_IN", 999, "₹999.00"},   {"en_IN", 1000, "₹1,000.00"},
        {"en_IN", 100000000, "₹10,00,00,000.00"}, {"en_US", 0.005, "₹0.01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RupeeFormat(QString::fromUtf8(c.locale)).format(c.value), QString::fromUtf8(c.text)) << c.locale << " " << c.value;
    EXPECT_EQ(RupeeFormat().format(1234.5), QStringLiteral("₹1,234.50"));
}

}  // namespace TEST_FILE_SCOPE
