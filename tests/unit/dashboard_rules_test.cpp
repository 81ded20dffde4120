// Pure rules of the dashboard and the notifications, as tables of cases.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "session/employee_permissions.h"
#include "menus/menus_screen_state.h"
#include "menus/menus_widgets.h"
#include "ui/icon_button_with_badge.h"
#include "session/notification_router.h"
#include "notifications/notifications_screen.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using app::EmployeeAccess;
using app::MenusScreenState;
using app::NotificationsScreenState;

namespace {
// Dereferences the parse result unchecked, so pass only valid JSON.
app::RawJson json(const QByteArray& text) { return *app::RawJson::parse(text); }
}  // namespace

// Two choices set the shape. An area wider than high gets 4 columns from a width of 600 and 3
// below it; otherwise it gets 3 or 2 at the same limit. The 600 x 600 row shows that a square
// counts as high.
TEST(DashboardGrid, ColumnsAndRatioFollowTheTileArea) {
    struct Case {
        int w, h, columns;
        double aspect;
    } cases[] = {{600, 500, 4, 1.5}, {599, 500, 3, 1.4}, {599, 700, 2, 0.8},
                 {600, 700, 3, 0.9}, {600, 600, 3, 0.9}, {1200, 400, 4, 1.5}};
    for (const auto& c : cases) {
        const auto s = app::dashboard::gridShapeFor(c.w, c.h);
        EXPECT_EQ(s.columns, c.columns) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(s.aspect, c.aspect) << c.w << "x" << c.h;
    }
}

// A permission is granted only by the integer 1 or by text that reads as it, such as "01". Values
// that look like a yes, such as true, 1.0 or 2, deny, so an unexpected server format closes an
// area instead of opening it.
TEST(DashboardFlags, OnlyTheWholeNumberOneAllows) {
    const auto p = EmployeeAccess::fromObjectText(
        R"({"can_manage_clients":1,"can_billing":"1","can_search":1.0,"can_payments":true,"can_reports":2,"can_settings":"yes"})");
    ASSERT_TRUE(p);
    // The whole text is compared, so key order matters too. The flags are written as plain 0 or 1,
    // whatever form they came in: "1" as text becomes 1.
    EXPECT_EQ(EmployeeAccess::cacheText(*p),
              R"({"can_manage_clients":1,"can_billing":1,"can_search":0,"can_payments":0,"can_reports":0,"can_settings":0})");
    struct Case {
        const char* value;
        int flag;
    } cases[] = {{"1", 1}, {"\"1\"", 1}, {"\"01\"", 1}, {"1.0", 0}, {"1e0", 0}, {"true", 0}, {"\"true\"", 0},
                 {"0", 0}, {"-1", 0},    {"null", 0},   {"{}", 0},   {"[1]", 0}, {"\"1.5\"", 0}};
    for (const auto& c : cases) {
        const auto flags = EmployeeAccess::fromObjectText(QByteArray(R"({"can_billing":)") + c.value + "}");
        ASSERT_TRUE(flags) << c.value;
        EXPECT_EQ(flags->value(QStringLiteral("can_billing")), c.flag) << c.value;
        EXPECT_EQ(flags->value(QStringLiteral("can_search")), 0);  // missing counts as 0
        // One key was sent, but all six must be present.
        EXPECT_EQ(flags->size(), 6);
    }
    // Input that is no JSON object gives no flags at all, which differs from an object whose flags
    // are all 0.
    EXPECT_FALSE(EmployeeAccess::fromObjectText("[1]"));
    EXPECT_FALSE(EmployeeAccess::fromObjectText("{oops"));
    // User and branch are both in the key, so the flags of one branch are not read for another.
    EXPECT_EQ(EmployeeAccess::cacheKey("1002", "BR01"), QStringLiteral("employee_permissions_cache_1002_BR01"));
    // An empty set is written as six zeros, so nothing is granted by default.
    EXPECT_EQ(EmployeeAccess::cacheText({}),
              R"({"can_manage_clients":0,"can_billing":0,"can_search":0,"can_payments":0,"can_reports":0,"can_settings":0})");
}

TEST(DashboardDerivations, PhotoAddressPresenceInitialAndDate) {
    // Has to run before the photo addresses are built, as they start from this server. The /base
    // path matters: a bare file name goes below it, while "/files/me.png" starts at the host and
    // loses it.
    testsupport::useServer(QStringLiteral("https://api.shop.example/base"));
    struct Photo {
        const char* ref;
        const char* url;
        bool valid;
    } photos[] = {
        {"", "", false},
        {"  ", "", false},
        {"NO_IMAGE.png", "https://api.shop.example/base/applications/user_photos/NO_IMAGE.png", false},
        {" me.png ", "https://api.shop.example/base/applications/user_photos/me.png", true},
        {"/files/me.png", "https://api.shop.example/files/me.png", true},
        {"http://x.example/a.png", "http://x.example/a.png", true},
    };
    for (const auto& p : photos) {
        EXPECT_EQ(MenusScreenState::_userPhotoUrlFromDb(QString::fromLatin1(p.ref)), QString::fromLatin1(p.url)) << p.ref;
        // A usable address is not enough: NO_IMAGE.png gets one, but counts as having no photo.
        EXPECT_EQ(MenusScreenState::_hasValidUserPhoto(QString::fromLatin1(p.ref)), p.valid) << p.ref;
    }
    // Only dates written year first are turned round, with any time dropped. "05/03/2024" and
    // "soon" pass through unchanged.
    struct Date {
        const char* in;
        const char* out;
    } dates[] = {{"", ""}, {"2024-03-05", "05-03-2024"}, {"2024-03-05 10:20:30", "05-03-2024"},
                 {"2024-03-05T10:20:30", "05-03-2024"}, {"05/03/2024", "05/03/2024"}, {"soon", "soon"}};
    for (const auto& d : dates) EXPECT_EQ(MenusScreenState::formatDate(QString::fromLatin1(d.in)), QString::fromLatin1(d.out)) << d.in;
    MenusScreenState state(app::UserContext{"1", "B", "Standard", "Owner"});
    for (const auto& [name, initial] : {std::pair{"", "U"}, {"  ravi", "R"}, {"élan", "É"}, {"   ", "U"}}) {
        // Read as UTF-8, unlike the Latin-1 texts above, because "élan" must give "É". Leading
        // blanks are skipped, and a name that is empty or all blanks gives "U".
        state._userName = QString::fromUtf8(name);
        EXPECT_EQ(state._userInitial(), QString::fromUtf8(initial)) << name;
    }
}

TEST(DashboardDerivations, BroadcastRecords) {
    // The title is a number here and must come out as the text "7"; the missing message becomes an
    // empty text.
    const auto m = app::BroadcastMessage::fromJson(QJsonDocument::fromJson(R"({"title":7,"id":3})").object());
    EXPECT_EQ(m.title, QStringLiteral("7"));
    EXPECT_EQ(m.message, QString());
    using app::BroadcastMessage;
    EXPECT_FALSE(BroadcastMessage::_parseMysqlDateTime(std::nullopt));
    EXPECT_FALSE(BroadcastMessage::_parseMysqlDateTime(QStringLiteral("  ")));
    EXPECT_FALSE(BroadcastMessage::_parseMysqlDateTime(QStringLiteral("yesterday")));
    const auto dt = BroadcastMessage::_parseMysqlDateTime(QStringLiteral(" 2024-03-05 15:07:09 "));
    ASSERT_TRUE(dt);
    // A QDateTime built from a date and a time is local time, so the parsed text has to be taken
    // as local time, not UTC.
    EXPECT_EQ(*dt, QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9)));
}

// The current time is passed in, so what counts as today does not depend on the clock. The epoch
// values are computed from local times, which keeps the expected texts right in any time zone.
TEST(NotificationFormat, TimestampsAreLocalTimeTexts) {
    const QDateTime now(QDate(2024, 3, 5), QTime(18, 0));
    const QDateTime todayAt = QDateTime(QDate(2024, 3, 5), QTime(15, 7));
    const QDateTime otherDay = QDateTime(QDate(2024, 3, 4), QTime(15, 7));
    const QByteArray todayMs = QByteArray::number(todayAt.toMSecsSinceEpoch());
    const QByteArray todaySecs = QByteArray::number(todayAt.toSecsSinceEpoch());
    struct Case {
        // Raw JSON, so the inner quotes decide between number and text. The same digits can take
        // different paths: bare todayMs is a number, quoted it is judged by its digit count.
        // Fractions, huge numbers and digit texts of another length such as "12345" give an empty
        // text.
        QByteArray value;
        QString text;
    } cases[] = {
        {"null", ""},
        {"\"2024-03-05 15:07:00\"", "03:07 PM"},
        {"\"2024-03-05T15:07:00\"", "03:07 PM"},
        {"\"2024-03-04 15:07:00\"", "04 Mar, 03:07 PM"},
        {"\"2024-03-05 09:01:00\"", "09:01 AM"},
        {todayMs, "03:07 PM"},                    // a whole number: milliseconds
        {"\"" + todayMs + "\"", "03:07 PM"},      // 13 digits: milliseconds
        {"\"" + todaySecs + "\"", "03:07 PM"},    // 10 digits: seconds
        {QByteArray::number(otherDay.toMSecsSinceEpoch()), "04 Mar, 03:07 PM"},
        {"1.5", ""},
        {"\"12345\"", ""},
        {"\"soon\"", ""},
        {"1e300", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationsScreenState::_formatTimestamp(json(c.value), now), c.text) << c.value.constData();
    EXPECT_EQ(NotificationsScreenState::_formatTimestamp(app::RawJson(), now), QString());
}

// Kinds are matched without regard to letter case. An unknown kind such as "refund" gets the same
// icon and colour as a missing one.
TEST(NotificationFormat, KindsGiveIconColourAndChip) {
    struct Case {
        std::optional<QString> kind;
        const char* icon;
        QRgb colour;
    } cases[] = {
        {QStringLiteral("new_booking"), "shopping_bag", 0x009688}, {QStringLiteral("BOOKING"), "shopping_bag", 0x009688},
        {QStringLiteral("Approved"), "check_circle", 0x4CAF50},    {QStringLiteral("accepted"), "check_circle", 0x4CAF50},
        {QStringLiteral("rejected"), "cancel", 0xFF5252},          {QStringLiteral("Cancelled"), "cancel", 0xFF5252},
        {QStringLiteral("payment"), "currency_rupee", 0xFF9800},   {QStringLiteral("refund"), "notifications", 0x607D8B},
        {std::nullopt, "notifications", 0x607D8B},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NotificationsScreenState::_typeIcon(c.kind), QString::fromLatin1(c.icon));
        // QColor::rgb() carries an alpha byte, while the table has none, so it is masked off
        // before comparing.
        EXPECT_EQ(NotificationsScreenState::_typeColor(c.kind).rgb() & 0xFFFFFF, c.colour);
    }
    // The chip shows the raw kind in capitals with underscores as blanks.
    EXPECT_EQ(NotificationsScreenState::kindChip(QStringLiteral("new_booking")), QStringLiteral("NEW BOOKING"));
    const app::RawJson both = json(R"({"noti_type":"payment","type":"booking"})");
    const app::RawJson fallback = json(R"({"type":"booking"})");
    // noti_type wins when both keys are there; type is read only in its absence.
    EXPECT_EQ(NotificationsScreenState::kindOf(both), QStringLiteral("payment"));
    EXPECT_EQ(NotificationsScreenState::kindOf(fallback), QStringLiteral("booking"));
    EXPECT_FALSE(NotificationsScreenState::kindOf(json("{}")));
}

// A null route counts as missing, so the screen is tried next and then "notifications". The value
// is passed on as it stands: "Billing" keeps its capital and the number 12 becomes "12".
TEST(NotificationFormat, TheAreaComesFromRouteThenScreen) {
    struct Case {
        const char* data;
        const char* area;
    } cases[] = {{R"({"route":"billing","screen":"reports"})", "billing"},
                 {R"({"route":null,"screen":"reports"})", "reports"},
                 {R"({"screen":"Billing"})", "Billing"},
                 {R"({"route":12})", "12"},
                 {R"({"other":"x"})", "notifications"},
                 {R"({"route":null,"screen":null})", "notifications"}};
    for (const auto& c : cases)
        EXPECT_EQ(app::NotificationRouter::areaOf(json(c.data)), QString::fromLatin1(c.area)) << c.data;
}

// Only the badge is capped: 100 shows as "99+" while the tooltip still says 100. A negative count
// behaves like 0, with no badge and no number in the tooltip.
TEST(NotificationBell, CountBadgeAndTooltip) {
    struct Case {
        int count;
        const char* badge;
        const char* tooltip;
        bool highlighted;
    } cases[] = {{0, "", "Notifications", false},       {-4, "", "Notifications", false},
                 {3, "3", "Notifications (3)", true},   {99, "99", "Notifications (99)", true},
                 {100, "99+", "Notifications (100)", true}};
    // The bell's callback holds a reference to this counter, so it is declared first and outlives
    // the bell.
    int taps = 0;
    app::IconButtonWithBadge bell(QStringLiteral("🔔"), 0, [&] { ++taps; }, QColor(0xFFC107), QColor(Qt::white));
    bell.resize(44, 40);
    for (const auto& c : cases) {
        bell.setCount(c.count);
        EXPECT_EQ(bell.badgeText(), QString::fromLatin1(c.badge)) << c.count;
        EXPECT_EQ(bell.toolTip(), QString::fromLatin1(c.tooltip)) << c.count;
        EXPECT_EQ(bell.badgeVisible(), c.highlighted);
        EXPECT_EQ(bell.iconColour(), c.highlighted ? QColor(0xFFC107) : QColor(Qt::white));
    }
    bell.click();
    // Exactly one call: the click must not fire twice, and the setCount calls in the loop must not
    // have fired the callback.
    EXPECT_EQ(taps, 1);
}

}  // namespace TEST_FILE_SCOPE
