/*
 * Checks how the billing screens turn typed or stored text into values: mobile numbers, work type
 * colours and line amounts. The first two go through static functions, one call for each row. The
 * amount test drives a screen state through its text setters and reads the result back as text.
 */
#include <gtest/gtest.h>

#include "billing/bill_entry_screen.h"
#include "billing/bill_items_screen.h"
#include "billing/work_type_picker.h"

namespace TEST_FILE_SCOPE {

using app::BillKind;

// Only digits are kept, then the last ten of them: "9198765432101" has 13, so the first three go
// and "8765432101" remains. Shorter input is neither padded nor refused.
TEST(BillValues, MobileNormalisation) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"+91 98765-43210", "9876543210"}, {"09876543210", "9876543210"}, {"98765", "98765"},
        {"", ""},                          {"abc", ""},                   {"9198765432101", "8765432101"},
        {" 98 76 54 32 10 ", "9876543210"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::BillEntryScreenState::_normalizeMobile(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Six hex digits get full opacity, eight bring their own alpha first. Everything else falls back
// to 0xFF64B5F6, including three-digit "#fff" and text with a sign or an inner blank.
TEST(BillValues, WorkTypeColours) {
    const struct {
        const char* text;
        QRgb colour;
    } cases[] = {
        {" #4caf50 ", 0xFF4CAF50}, {"4CAF50", 0xFF4CAF50},   {"0x4CAF50", 0xFF4CAF50}, {"0X4caf50", 0xFF4CAF50},
        {"#804CAF50", 0x804CAF50}, {"0x00FF0000", 0x00FF0000}, {"##FF5722", 0xFFFF5722}, {"#fff", 0xFF64B5F6},
        {"green", 0xFF64B5F6},     {"", 0xFF64B5F6},          {"   ", 0xFF64B5F6},      {"#GG0000", 0xFF64B5F6},
        {"#+12345", 0xFF64B5F6},   {"#4CAF50FF00", 0xFF64B5F6}, {"#4C AF50", 0xFF64B5F6},
    };
    for (const auto& c : cases) EXPECT_EQ(app::WorkTypeLook::parseHexColor(QString::fromUtf8(c.text)), c.colour) << c.text;
}

// 3 x 1.005 is 3.015 and must give 3.02; 1.005 has no exact binary form, so plain double
// arithmetic can land below the half. A quantity must be whole: "5.0" counts, "2.5" makes the
// amount 0.00.
TEST(BillValues, LineAmountInPaiseHalfAwayFromZero) {
    app::BillRoute route;
    app::BillItemsScreenState state(nullptr, BillKind::DryClean, route);
    const struct {
        const char* quantity;
        const char* rate;
        const char* amount;
    } cases[] = {
        {"3", "12.5", "37.50"},  {"3", "1.005", "3.02"},   {"2", "0", "0.00"},      {"", "5", "0.00"},
        {"1", "0.005", "0.01"},  {"7", "33.333", "233.33"}, {"3", "1,500", "4500.00"}, {"2.5", "10", "0.00"},
        {"5.0", "10", "50.00"}, {"007", "2.25", "15.75"},  {"4", "", "0.00"},       {"4", "1.2.3", "0.00"},
        {" 2 ", " 10.10 ", "20.20"},
    };
    for (const auto& c : cases) {
        state.setQuantityText(QString::fromUtf8(c.quantity));
        state.setRateText(QString::fromUtf8(c.rate));
        EXPECT_EQ(state.amountText(), QString::fromUtf8(c.amount)) << c.quantity << " x " << c.rate;
    }
}

}  // namespace TEST_FILE_SCOPE
