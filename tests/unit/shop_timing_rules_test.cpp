// The shop-timing tab's rules without a screen: times read and written as the server has them,
// dates shown and sent, the picker's range, and the rows' key fallbacks with the identifier a
// delete sends.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "settings/shop_timing_screen_state.h"

namespace TEST_FILE_SCOPE {

using app::ShopTimingScreenState;
using app::TimeOfDay;

namespace {
// Text that fails to parse gives an empty object, so a typing error in a table entry would act
// like the {} case.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
}  // namespace

TEST(ShopTimingRules, TimesAreReadAsTheServerWroteThem) {
    struct Case {
        // An absent value and a null or blank string are separate inputs, and each must read as no
        // time.
        std::optional<QString> text;
        std::optional<TimeOfDay> time;
    } const cases[] = {
        {QStringLiteral("09:30:00"), TimeOfDay{9, 30}},
        {QStringLiteral("9:30"), TimeOfDay{9, 30}},
        {QStringLiteral(" 18:05 "), TimeOfDay{18, 5}},
        {QStringLiteral("ab:cd"), TimeOfDay{0, 0}},    // letters count as 0
        {QStringLiteral("25:70"), TimeOfDay{25, 70}},  // no range test
        {QStringLiteral("0930"), std::nullopt},        // no colon
        {QStringLiteral("   "), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(ShopTimingScreenState::parseTimeOfDay(c.text), c.time);
    }
    // Seconds are written as 00, since TimeOfDay holds only hour and minute. An unset time is sent
    // as empty text but shown as "Select".
    EXPECT_EQ(ShopTimingScreenState::formatTime(TimeOfDay{9, 5}), "09:05:00");
    EXPECT_EQ(ShopTimingScreenState::formatTime(TimeOfDay{23, 59}), "23:59:00");
    EXPECT_EQ(ShopTimingScreenState::formatTime(std::nullopt), "");
    EXPECT_EQ(ShopTimingScreenState::timeForUi(std::nullopt), "Select");
}

TEST(ShopTimingRules, DatesShownAndSent) {
    struct Case {
        // A raw JSON value lets the table tell null from Undefined, which is what QJsonObject
        // returns for a missing key. Both are shown as N/A, as is blank text; words that are no
        // date are shown trimmed.
        QJsonValue value;
        const char* shown;
    } const cases[] = {
        {QStringLiteral("2025-01-15"), "15-Jan-2025"},
        {QStringLiteral("2025-03-12 00:00:00"), "12-Mar-2025"},
        {QStringLiteral(" 2025-03-12T18:30:00 "), "12-Mar-2025"},
        {QStringLiteral("next week"), "next week"},
        {QStringLiteral(" soon "), "soon"},
        {QStringLiteral("   "), "N/A"},
        {QJsonValue(), "N/A"},
        {QJsonValue(QJsonValue::Undefined), "N/A"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShopTimingScreenState::formatDateForUi(c.value), c.shown) << c.shown;
    // A zone given by the server is shown in local time.
    const QDateTime utc(QDate(2025, 1, 15), QTime(23, 30), Qt::UTC);
    // The expected day goes through the same local conversion, so the check holds in any time
    // zone. At UTC+05:30, 23:30 on the 15th is already 05:00 on the 16th. The C locale keeps the
    // month name in English.
    EXPECT_EQ(ShopTimingScreenState::formatDateForUi(QJsonValue(QStringLiteral("2025-01-15T23:30:00Z"))),
              QLocale::c().toString(utc.toLocalTime().date(), QStringLiteral("dd-MMM-yyyy")));

    EXPECT_EQ(ShopTimingScreenState::formatDate(QDate(2025, 3, 5)), "2025-03-05");
    EXPECT_EQ(ShopTimingScreenState::formatDate(std::nullopt), "");
    // The date-time form adds midnight to the day; an unset date gives empty text in both sent
    // forms.
    EXPECT_EQ(ShopTimingScreenState::formatDateTime(QDate(2025, 3, 10)), "2025-03-10 00:00:00");
    EXPECT_EQ(ShopTimingScreenState::formatDateTime(std::nullopt), "");
    EXPECT_EQ(ShopTimingScreenState::formatDateForUi(std::optional<QDate>(QDate(2025, 3, 5))), "05-Mar-2025");
}

// The last day fits the later of 1 January 2030 and five years from today: 2025-06-01 gives
// 2030-06-01, while 2024-01-01 would only reach 2029 and is held at 2030. The opening day is
// today, raised to the first day when the clock is behind it, because a picker must open on a day
// it can offer.
TEST(ShopTimingRules, ThePickerOpensInsideItsRange) {
    const QDate first(2024, 1, 1);
    struct Case {
        QDate today, last, initial;
    } const cases[] = {
        {QDate(2025, 6, 1), QDate(2030, 6, 1), QDate(2025, 6, 1)},
        {QDate(2024, 1, 1), QDate(2030, 1, 1), QDate(2024, 1, 1)},
        {QDate(2023, 5, 5), QDate(2030, 1, 1), first},              // a clock before the range
        {QDate(2031, 2, 3), QDate(2036, 2, 3), QDate(2031, 2, 3)},  // after 2030 the range moves on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(ShopTimingScreenState::pickerFirst(), first);
        EXPECT_EQ(ShopTimingScreenState::pickerLast(c.today), c.last);
        EXPECT_EQ(ShopTimingScreenState::pickerInitial(c.today), c.initial);
    }
}

TEST(ShopTimingRules, RowsReadTheSecondKeyAndDeletesNameTheEntryTheSameWay) {
    using F = app::FormFields;
    // dates holds one entry for a holiday and two for a closure, start then end. No fields means
    // that the row cannot be named to the server, so it offers no delete.
    struct Case {
        const char* entry;
        QString title;
        QStringList dates;
        std::optional<F> fields;
    };
    // A null or blank id counts as missing, and holiday_id is tried next. With neither, the date
    // itself names the holiday, and with no date there is nothing to send. An empty name falls
    // back to "Holiday". A numeric id is sent as text, 5 as "5".
    const Case holidays[] = {
        {R"({"id":5,"holiday_name":"Diwali","holiday_date":"2025-11-01"})",
         "Diwali",
         {"01-Nov-2025"},
         F{{"holiday_id", "5"}}},
        {R"({"id":null,"holiday_id":"7","name":"Holi","date":"2025-03-14"})",
         "Holi",
         {"14-Mar-2025"},
         F{{"holiday_id", "7"}}},
        {R"({"holiday_name":"","holiday_date":"2025-03-05"})",
         "Holiday",
         {"05-Mar-2025"},
         F{{"holiday_date", "2025-03-05"}}},
        {R"({"name":"Annual Off","date":" 2025-03-06 "})",
         "Annual Off",
         {"06-Mar-2025"},
         F{{"holiday_date", " 2025-03-06 "}}},  // sent as received
        {R"({"id":"  ","holiday_name":"Nameless"})", "Nameless", {"N/A"}, std::nullopt},
        {R"({})", "Holiday", {"N/A"}, std::nullopt},
    };
    for (const Case& c : holidays) {
        SCOPED_TRACE(c.entry);
        const app::TimingListRow row = ShopTimingScreenState::holidayRow(object(c.entry));
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.dates, c.dates);
        // The delete must carry the raw value and not the shown one: the server's own "2025-03-05"
        // goes back, not "05-Mar-2025".
        EXPECT_EQ(row.deleteFields, c.fields);
    }
    // Without an id a closure is named by both its ends, so "Half", which has no end, gets no
    // delete fields. Days read from start and end are still sent as close_start and close_end. A
    // blank reason becomes "Temporary Close".
    const Case closures[] = {
        {R"({"id":3,"reason":"Renovation","close_start":"2025-03-10 00:00:00","close_end":"2025-03-12 23:59:59"})",
         "Renovation",
         {"10-Mar-2025", "12-Mar-2025"},
         F{{"temp_close_id", "3"}}},
        {R"({"temp_close_id":9,"close_reason":"Flood","start":"2025-04-01","end":"2025-04-02"})",
         "Flood",
         {"01-Apr-2025", "02-Apr-2025"},
         F{{"temp_close_id", "9"}}},
        {R"({"reason":" ","close_start":"2025-03-10 00:00:00","close_end":"2025-03-12 00:00:00"})",
         "Temporary Close",
         {"10-Mar-2025", "12-Mar-2025"},
         F{{"close_start", "2025-03-10 00:00:00"}, {"close_end", "2025-03-12 00:00:00"}}},
        {R"({"reason":"Staff","start":"2025-05-01","end":"2025-05-03"})",
         "Staff",
         {"01-May-2025", "03-May-2025"},
         F{{"close_start", "2025-05-01"}, {"close_end", "2025-05-03"}}},
        {R"({"reason":"Half","close_start":"2025-05-01"})", "Half", {"01-May-2025", "N/A"}, std::nullopt},
    };
    for (const Case& c : closures) {
        SCOPED_TRACE(c.entry);
        const app::TimingListRow row = ShopTimingScreenState::closureRow(object(c.entry));
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.dates, c.dates);
        EXPECT_EQ(row.deleteFields, c.fields);
    }
}

}  // namespace TEST_FILE_SCOPE
