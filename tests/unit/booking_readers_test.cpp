// The booking detail's readers and rules as tables: the lenient part
// readers, the status and bill keys, services, dates and bill labels.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "tracking/booking_detail_screen.h"

namespace TEST_FILE_SCOPE {

using app::BookingDetailScreenState;
using app::BookingRecord;
using app::RawJson;

namespace {

// The parse result is dereferenced unchecked, so callers must pass valid JSON. The row "not json"
// below meets this because its quotes are part of the text, which makes it a JSON string.
RawJson json(const char* text) { return *RawJson::parse(QByteArray(text)); }

}  // namespace

// Runs both part readers on the same value, because they differ at the edges. A list that starts
// with a non-object gives no map, yet the list reader skips that element and still finds the
// object after it. An empty object inside JSON text gives no map but one item, while a bare {}
// gives both.
TEST(BookingReaders, PartsAreReadLeniently) {
    struct Case {
        const char* part;
        bool isMap;
        int items;  // as a list of maps
    } cases[] = {
        {R"({"a":1})", true, 1},
        {R"([{"a":1},{"b":2}])", true, 2},
        {R"(["x",{"a":1}])", false, 1},  // the first element is no object: no map
        {R"([])", false, 0},
        {R"("{\"a\":1}")", true, 1},  // JSON text decoded first
        {R"(" [{\"a\":1}] ")", true, 1},
        {R"("[]")", false, 0},
        {R"("null")", false, 0},
        {R"("NULL")", false, 0},
        {R"("{}")", false, 1},  // an empty object is one item to the list reader
        {R"("not json")", false, 0},
        {R"(null)", false, 0},
        {R"(12)", false, 0},
        {R"({})", true, 1},
    };
    for (const auto& c : cases) {
        const RawJson v = json(c.part);
        EXPECT_EQ(BookingDetailScreenState::_mapOrFirst(v).has_value(), c.isMap) << c.part;
        EXPECT_EQ(BookingDetailScreenState::_listOfMaps(v).size(), c.items) << c.part;
    }
}

// Covers the two steps an answer goes through: the body is decoded to a map, then the map is
// tested for success. In a list the first object is used, so [1,{"status":"ok"}] passes. The two
// keys have different rules: "status" accepts the text "true", "success" accepts only the boolean.
TEST(BookingReaders, SuccessTestAndAnswerDecoding) {
    struct Case {
        const char* body;
        bool ok;
    } cases[] = {
        {R"({"status":true})", true},      {R"({"status":"SUCCESS"})", true}, {R"({"status":"ok"})", true},
        {R"({"status":"1"})", true},       {R"({"status":1})", true},         {R"({"status":"true"})", true},
        {R"({"success":true})", true},     {R"({"success":"true"})", false},  {R"({"status":"error"})", false},
        {R"({"status":false})", false},    {R"([{"status":"ok"}])", true},    {R"([1,{"status":"ok"}])", true},
        {R"("success")", false},           {R"({})", false},
    };
    for (const auto& c : cases) {
        const auto map = BookingDetailScreenState::_decodeAsMap(QByteArray(c.body));
        // Must be an ASSERT, because the next line dereferences the map. The body "success", a
        // bare JSON string, also has to decode to a map, just not to a successful one.
        ASSERT_TRUE(map) << c.body;
        EXPECT_EQ(BookingDetailScreenState::_safeStatusOk(*map), c.ok) << c.body;
    }
    // A body that is not JSON gives no map at all, which lets a caller tell a broken answer from a
    // refused request.
    EXPECT_FALSE(BookingDetailScreenState::_decodeAsMap("<html>"));
}

// Fractions are cut towards zero, not rounded: "3.7" gives 3 and "-2.9" gives -2. Missing, empty,
// "null" in either letter case and unreadable text all give 0, so the result cannot tell a real
// zero from no value.
TEST(BookingReaders, WholeNumbersNeverReadZeroFromAPoint) {
    struct Case {
        std::optional<QString> text;
        qint64 value;
    } cases[] = {{std::nullopt, 0}, {"5", 5},     {"5.0", 5},  {"3.7", 3}, {" 4 ", 4},
                 {"", 0},           {"null", 0}, {"NULL", 0}, {"x", 0},   {"-2.9", -2}};
    for (const auto& c : cases) EXPECT_EQ(BookingDetailScreenState::_toInt(c.text), c.value) << c.text.value_or("<none>").toStdString();
}

// Three readings of one text that need not agree. "Iron" stays "iron" as a service and takes the
// colour that "other job" and empty text also get, yet its bill label is "Press". "Steam Press" is
// reduced to press by all three.
TEST(BookingReaders, ServiceTypeColourAndBillKind) {
    struct Case {
        const char* text;
        const char* service;
        QRgb color;
        const char* label;
    } cases[] = {
        {"Dry-Clean", "dry clean", 0xFF4CAF50, "Dry Clean"}, {"  WASHING ", "washing", 0xFF9C27B0, "Washing"},
        {"Steam Press", "press", 0xFFFF9800, "Press"},       {"other job", "other", 0xFF2196F3, "Other"},
        {"Iron", "iron", 0xFF2196F3, "Press"},               {"", "", 0xFF2196F3, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookingDetailScreenState::_normalizeService(c.text), QString::fromUtf8(c.service)) << c.text;
        EXPECT_EQ(BookingDetailScreenState::_typeColor(c.text), c.color) << c.text;
        EXPECT_EQ(BookingDetailScreenState::_normalizeBillTypeLabel(QString::fromUtf8(c.text)), QString::fromUtf8(c.label)) << c.text;
    }
    // Dry Clean has two spellings to look for, Press just its own.
    EXPECT_EQ(BookingDetailScreenState::_variantsForBillType("Dry Clean"), (QStringList{"Dry Clean", "Dryclean"}));
    EXPECT_EQ(BookingDetailScreenState::_variantsForBillType("Press"), QStringList{"Press"});
}

// Letter case and separators do not matter for known states, so "Work-Done" gives "Workdone".
// Empty counts as Pending and cancelled shows as Void. Unknown values such as "26" come back
// unchanged, so they stay visible.
TEST(BookingReaders, BillStatusLabels) {
    struct Case {
        const char* workStatus;
        const char* label;
    } cases[] = {{"in_process", "In Process"}, {"inprocess", "In Process"}, {"Work-Done", "Workdone"},
                 {"cancelled", "Void"},        {"", "Pending"},             {"pending", "Pending"},
                 {"26", "26"},                 {"DELIVERED", "Delivered"},  {"Odd Word", "Odd Word"}};
    for (const auto& c : cases)
        EXPECT_EQ(BookingDetailScreenState::billStatusLabel(c.workStatus), QString::fromUtf8(c.label)) << c.workStatus;
}

// Missing or empty text becomes a dash, and text that does not parse is returned as it came. A
// time of day after the date is dropped, whether a blank or a T separates them.
TEST(BookingReaders, DatesAndTimesInEnglish) {
    struct Case {
        std::optional<QString> text;
        const char* date;
    } dates[] = {{std::nullopt, "-"}, {"", "-"}, {"2025-03-07", "07 Mar 2025"}, {"2025-03-07 09:15:00", "07 Mar 2025"},
                 {"2025-03-07T09:15:00", "07 Mar 2025"}, {"tomorrow", "tomorrow"}};
    for (const auto& c : dates)
        EXPECT_EQ(BookingDetailScreenState::_fmtDate(c.text), QString::fromUtf8(c.date)) << c.text.value_or("<none>").toStdString();
    // Seconds are dropped and the hour is padded to two digits: "14:05:30" gives "02:05 PM".
    struct TimeCase {
        std::optional<QString> text;
        const char* time;
    } times[] = {{std::nullopt, "-"}, {"14:05", "02:05 PM"}, {"14:05:30", "02:05 PM"}, {"09:00", "09:00 AM"}, {"noon", "noon"}};
    for (const auto& c : times)
        EXPECT_EQ(BookingDetailScreenState::_fmtTime(c.text), QString::fromUtf8(c.time)) << c.text.value_or("<none>").toStdString();
}

// Progress rises by 0.2 with each stage from approved (0.2) to delivered (1.0). Rejected, void and
// cancelled share a colour and stand at 0, as do pending and unknown states, so a progress of 0
// alone does not say which one it is.
TEST(BookingReaders, StatusColoursAndProgress) {
    struct Case {
        const char* status;
        QRgb color;
        double progress;
    } cases[] = {
        {"Pending", 0xFFF44336, 0},   {"APPROVED", 0xFF4CAF50, 0.2},  {"picked", 0xFF9C27B0, 0.4},
        {"In Process", 0xFFFF8F00, 0.6}, {"workdone", 0xFF009688, 0.8}, {"Delivered", 0xFF8BC34A, 1.0},
        {"rejected", 0xFFFF5252, 0},  {"void", 0xFFFF5252, 0},       {"booked", 0xFFF44336, 0},
        {"cancelled", 0xFFFF5252, 0}, {"26", 0xFF9E9E9E, 0},         {"whatever", 0xFF9E9E9E, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BookingDetailScreenState::_bookingWorkStatusColor(c.status), c.color) << c.status;
        EXPECT_DOUBLE_EQ(BookingDetailScreenState::_progressPercent(c.status), c.progress) << c.status;
    }
}

// The country code stays here: "+91 98765-43210" gives all 12 digits, whereas
// BillEntryScreenState::_normalizeMobile cuts the same input to its last ten. Text without digits
// gives no value instead of an empty string.
TEST(BookingReaders, MobileDigitsAndAddress) {
    EXPECT_EQ(BookingDetailScreenState::_normalizeMobileDigits(QStringLiteral("+91 98765-43210")), QStringLiteral("919876543210"));
    EXPECT_FALSE(BookingDetailScreenState::_normalizeMobileDigits(QStringLiteral("n/a")));
    EXPECT_FALSE(BookingDetailScreenState::_normalizeMobileDigits(std::nullopt));
    const BookingRecord client{{"c_houseNo", "12"}, {"c_aptNam", " "}, {"c_area", "Kothrud "}, {"c_city", "Pune"}};
    // Parts that are blank are left out, but the ones kept are not trimmed, hence the space before
    // the second comma.
    EXPECT_EQ(BookingDetailScreenState::_formatAddress(client), QStringLiteral("12, Kothrud , Pune"));
    EXPECT_EQ(BookingDetailScreenState::_formatAddress(std::nullopt), QString());
    EXPECT_EQ(BookingDetailScreenState::_formatAddress(BookingRecord{{"c_city", "  "}}), QString());
}

}  // namespace TEST_FILE_SCOPE
