// The one reader of quantities: by the digits the server sends, and by sums.
#include <gtest/gtest.h>

#include "shell/quantity_text.h"

namespace TEST_FILE_SCOPE {

TEST(QuantityText, WholeNumbersPlainlyOthersWithUpToTwoDecimals) {
    // Trailing zeros go and a third decimal is rounded: 1.255 gives 1.26, 1.254 gives 1.25.
    // Grouping commas and outer blanks are skipped, text that is no number reads as 0, and -0.001
    // rounds to a zero without its sign.
    const struct {
        const char* in;
        const char* out;
    } texts[] = {{"3", "3"},     {"3.00", "3"},   {"2.5", "2.5"},   {"2.50", "2.5"}, {"1.25", "1.25"},
                 {"1.255", "1.26"}, {"1.254", "1.25"}, {"0.333", "0.33"}, {"-2.5", "-2.5"}, {"-0.001", "0"},
                 {"1,500.0", "1500"}, {" 7 ", "7"},   {"abc", "0"},     {"", "0"},       {"1e3", "1000"}};
    for (const auto& t : texts) EXPECT_EQ(app::quantityText(QString::fromUtf8(t.in)), QString::fromUtf8(t.out)) << t.in;
    // In binary this sum lies just above 0.3; rounding hides the excess.
    EXPECT_EQ(app::quantityText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(app::quantityText(2.5 + 1.25), QStringLiteral("3.75"));
    EXPECT_EQ(app::quantityText(1.0 / 3), QStringLiteral("0.33"));
    EXPECT_EQ(app::quantityNumber(1.0 / 3), 0.33);
    EXPECT_EQ(app::quantityNumber(2.5), 2.5);
}

}  // namespace TEST_FILE_SCOPE
