// The dashboard's tiles: owner and employee, the access flags from the
// server, their cache and its fallback, and the tile area's grid.
#include "dashboard_fixture.h"
#include "shell/theme.h"

#include <QToolButton>

namespace TEST_FILE_SCOPE {

using namespace dashtest;

namespace {

// The tests compare whole lists, so the order counts as well as the titles. It is the order of the
// keys in the cached JSON below, from can_manage_clients to can_settings.
const QStringList kAllTiles{"Manage Clients", "Billing", "Search", "Payments", "Reports", "Settings"};
// The end of the key repeats the employee id and branch code that the flag request sends, 1002 and
// BR01. A change to the fixture's employee must be made here too, or the cache checks look at the
// wrong entry.
const QString kCacheKey = QStringLiteral("employee_permissions_cache_1002_BR01");
const QString kRestricted = QStringLiteral("Your access is restricted. Please contact Owner.");

// Both arguments are pasted in as raw JSON, so the quotes of a string value belong to the
// argument: "\"1\"" sends a string and "1" a number.
QByteArray permsAnswer(const QByteArray& permissions, const QByteArray& rowFound = "\"1\"") {
    return R"({"status":"success","permission_row_found":)" + rowFound + R"(,"permissions":)" + permissions + "}";
}

class DashboardTiles : public DashboardFixture {};

}  // namespace

TEST_F(DashboardTiles, AnyoneButAnEmployeeGetsSixTilesAndNoFlagRequest) {
    // "employees" shows that the type must match as a whole word, not by its start, and an empty
    // type also counts as no employee.
    for (const char* userType : {"Owner", "", "employees", "staff"}) {
        Ctx c;
        c.userType = QString::fromLatin1(userType);
        auto* s = open(c);
        ASSERT_TRUE(settled(s)) << userType;
        EXPECT_EQ(s->tileTitles(), kAllTiles) << userType;
        EXPECT_FALSE(s->tileAreaLoading());
    }
    // Counted once after all four openings, so a flag request made for any of the types fails
    // here.
    EXPECT_EQ(server.count(kPerms), 0);
}

TEST_F(DashboardTiles, EmployeeTilesFollowTheServerFlagsAndAreCached) {
    // A flag allows on 1 or "1" only: in the first case "1" gives Billing while true gives
    // nothing, and in the third 1.0, 2, "yes" and null all deny. The cached text always has all
    // six keys in fixed order, with missing or denied flags written as 0, whatever order the
    // server used.
    struct Case {
        const char* userType;
        QByteArray permissions;
        QStringList tiles;
        const char* cached;
    } cases[] = {
        {"Employee", R"({"can_billing":"1","can_search":true})", {"Billing"},
         R"({"can_manage_clients":0,"can_billing":1,"can_search":0,"can_payments":0,"can_reports":0,"can_settings":0})"},
        {"  EMPLOYEE ",
         R"({"can_settings":1,"can_reports":1,"can_payments":1,"can_search":1,"can_billing":1,"can_manage_clients":1})",
         kAllTiles,
         R"({"can_manage_clients":1,"can_billing":1,"can_search":1,"can_payments":1,"can_reports":1,"can_settings":1})"},
        {"employee", R"({"can_manage_clients":1,"can_reports":1.0,"can_payments":2,"can_settings":"yes","can_search":null})",
         {"Manage Clients"},
         R"({"can_manage_clients":1,"can_billing":0,"can_search":0,"can_payments":0,"can_reports":0,"can_settings":0})"},
        {"Employee", R"({"can_manage_clients":0,"can_billing":0})", {"No Access"},
         R"({"can_manage_clients":0,"can_billing":0,"can_search":0,"can_payments":0,"can_reports":0,"can_settings":0})"},
    };
    for (const auto& c : cases) {
        // Exactly one request is expected in each pass, so those of the earlier passes must not be
        // counted.
        server.clear();
        server.queue(kPerms, Answer::json(permsAnswer(c.permissions)));
        Ctx ctx = employee();
        // The spaces and capitals of "  EMPLOYEE " must still lead to the employee's path, which
        // the request count below proves.
        ctx.userType = QString::fromLatin1(c.userType);
        auto* s = open(ctx);
        ASSERT_TRUE(settled(s));
        EXPECT_EQ(s->tileTitles(), c.tiles) << c.permissions.constData();
        EXPECT_EQ(app::Preferences::instance().value(kCacheKey), QString::fromLatin1(c.cached));
        ASSERT_EQ(server.count(kPerms), 1);
        const auto fields = ScriptedServer::formFields(server.requestsTo(kPerms).first().body);
        EXPECT_EQ(fields, (QList<QPair<QString, QString>>{{"employee_user_id", "1002"}, {"branch_code", "BR01"}}));
    }
    // Gives a late notice time to appear; without the wait, an empty list would prove little.
    testsupport::pump(30);
    EXPECT_TRUE(noticeTexts().isEmpty());  // flags that allow nothing are no failure
}

TEST_F(DashboardTiles, FailedLoadFallsBackToTheCacheAndWarnsOnce) {
    // The status code alone does not choose the text: a 500 with HTML gives the "Permission load
    // failed: " form, a 500 with readable JSON gives "Failed to load permissions". "SUCCESS" in
    // capitals passes as success, since the complaint is then about the missing permissions.
    struct Case {
        Answer answer;
        QString message;  // exact, or the start of it when `prefix`
        bool prefix;
    } cases[] = {
        {Answer::silent(), "Permission load failed: ", true},
        {Answer::json("<html>oops</html>", 500), "Permission load failed: ", true},
        {Answer::json(R"({"status":"error","message":"Access denied by owner"})"), "Access denied by owner", false},
        {Answer::json(R"({"status":"success","permissions":{}})", 500), "Failed to load permissions", false},
        {Answer::json(R"({"status":"SUCCESS","permission_row_found":"1"})"), "Permissions not found in response.", false},
        {Answer::json("[1,2]"), "Permission load failed: Unexpected response format", false},
    };
    // Every failure runs twice: with the cache the tiles are Billing and Reports, its two flags
    // set to 1, and without it the single No Access tile.
    for (bool withCache : {true, false}) {
        for (const auto& c : cases) {
            // The passes without a cache come after those that wrote one, so the entry must be
            // gone before each pass.
            testsupport::resetAppState();
            const QString cache =
                R"({"can_manage_clients":0,"can_billing":1,"can_search":0,"can_payments":0,"can_reports":1,"can_settings":0})";
            if (withCache) app::Preferences::instance().setString(kCacheKey, cache);
            server.queue(kPerms, c.answer);
            auto* s = open(employee());
            ASSERT_TRUE(settled(s));
            EXPECT_EQ(s->tileTitles(), withCache ? QStringList({"Billing", "Reports"}) : QStringList({"No Access"}))
                << c.message.toStdString();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !notices().isEmpty(); })) << c.message.toStdString();
            s->state()->changed();  // later rebuilds do not repeat the warning
            testsupport::pump(30);
            ASSERT_EQ(notices().size(), 1);
            const app::Notice n = notices().first();
            EXPECT_EQ(n.kind, app::NoticeKind::warning);
            if (c.prefix) {
                EXPECT_TRUE(n.message.startsWith(c.message)) << n.message.toStdString();
                // The prefix alone is not enough; some detail must follow it.
                EXPECT_GT(n.message.size(), c.message.size());
            } else {
                EXPECT_EQ(n.message, c.message);
            }
            EXPECT_EQ(app::Preferences::instance().getString(kCacheKey),
                      withCache ? std::optional<QString>(cache) : std::nullopt);  // untouched
        }
    }
}

TEST_F(DashboardTiles, AMissingAccessRowRemovesTheCacheAndRestricts) {
    const QByteArray all = R"({"can_manage_clients":1,"can_billing":1,"can_search":1,"can_payments":1,"can_reports":1,"can_settings":1})";
    // The row counts as found for 1, true, "TRUE" or no key at all. The number 1.0 does not count,
    // just as it does not for a flag.
    struct Case {
        QByteArray rowFound;  // empty: no key
        bool found;
    } cases[] = {{"0", false}, {"\"false\"", false}, {"\"no\"", false}, {"false", false}, {"1.0", false},
                 {"\"TRUE\"", true}, {"1", true},     {"true", true},    {"", true}};
    for (const auto& c : cases) {
        testsupport::resetAppState();
        // The cache and the answer both allow everything, so any tile shown in a restricted case
        // would come from flags that should have been ignored.
        app::Preferences::instance().setString(kCacheKey, QString::fromLatin1(all));
        // An empty rowFound cannot go through permsAnswer, which would write the key with no value
        // and break the JSON.
        const QByteArray body = c.rowFound.isEmpty()
                                    ? R"({"status":"success","permissions":)" + all + "}"
                                    : permsAnswer(all, c.rowFound);
        server.queue(kPerms, Answer::json(body));
        auto* s = open(employee());
        ASSERT_TRUE(settled(s));
        testsupport::pump(20);
        if (c.found) {
            EXPECT_EQ(s->tileTitles(), kAllTiles) << c.rowFound.constData();
            EXPECT_TRUE(app::Preferences::instance().contains(kCacheKey));
        } else {
            // Not even the No Access tile is shown here: the text takes the place of the tiles,
            // and no notice is raised.
            EXPECT_TRUE(s->tileTitles().isEmpty()) << c.rowFound.constData();
            EXPECT_EQ(s->tileAreaText(), kRestricted);
            EXPECT_FALSE(app::Preferences::instance().contains(kCacheKey)) << c.rowFound.constData();
        }
        EXPECT_TRUE(noticeTexts().isEmpty());
    }
}

TEST_F(DashboardTiles, EmployeeSeesProgressWhileFlagsLoad) {
    // The delay keeps the answer away while the two checks straight after opening look at the
    // loading state.
    Answer slow = Answer::json(permsAnswer(R"({"can_search":1})"));
    slow.delayMs = 150;
    server.queue(kPerms, slow);
    auto* s = open(employee());
    EXPECT_TRUE(s->tileAreaLoading());
    EXPECT_TRUE(s->tileTitles().isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->tileTitles() == QStringList{"Search"}; }));
}

TEST_F(DashboardTiles, NoAccessTileShowsTheRestrictedWarning) {
    // The row is found but holds no flags, which gives the No Access tile rather than the
    // restricted text in the tile area.
    server.queue(kPerms, Answer::json(permsAnswer("{}")));
    auto* s = open(employee());
    ASSERT_TRUE(settled(s));
    ASSERT_EQ(s->tiles().size(), 1);
    click(s->tiles().first());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices().first().message, kRestricted);
    EXPECT_EQ(notices().first().kind, app::NoticeKind::warning);
    // The click only warns: no screen was pushed over the dashboard.
    EXPECT_EQ(nav()->depth(), 1);
}

TEST_F(DashboardTiles, TheGridFollowsTheTileAreaAndTheBarTheWindowWidth) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    // 359 and 360 stand on either side of the limit: the bar is narrow below 360 and full from 360
    // on.
    struct Case {
        QSize window;
        bool narrow;
    } cases[] = {{{359, 700}, true}, {{360, 700}, false}, {{1200, 500}, false}};
    for (const auto& c : cases) {
        frame->resize(c.window);
        testsupport::pump(10);
        EXPECT_EQ(s->moreButton()->isVisible(), c.narrow) << c.window.width();
        // A minimum width that kept the frame wider than asked would leave the narrow case
        // untested.
        EXPECT_EQ(frame->width(), c.window.width());
        EXPECT_EQ(s->manualButton()->isVisible(), !c.narrow);
        EXPECT_EQ(s->shareButton()->isVisible(), !c.narrow);
        EXPECT_EQ(s->avatar()->width(), c.narrow ? 30 : 34);
        // The grid shape is the tile area's own, whatever the window.
        auto* area = s->findChild<app::dashboard::TileArea*>();
        // The expected value comes from gridShapeFor itself, so this checks that the area's own
        // size is what goes in, not which column counts come out.
        EXPECT_EQ(s->tileColumns(), app::dashboard::gridShapeFor(area->width(), area->height()).columns);
    }
}

// Under the application's style sheet a colour set by palette does not reach
// a scroll area's viewport: the tiles once stood on the default grey.
TEST_F(DashboardTiles, TheTilesStandOnTheDashboardsOwnBackground) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    testsupport::pump(20);
    auto* area = s->findChild<app::dashboard::TileArea*>();
    ASSERT_NE(area, nullptr);
    const QImage shot = s->grab().toImage();
    // A corner of the tile area, off every tile.
    const QPoint corner = area->mapTo(s, QPoint(area->width() - 3, area->height() - 3));
    // The corner is in the screen's widget coordinates and is used directly as an image pixel,
    // which matches at a device pixel ratio of 1.
    EXPECT_EQ(QColor(shot.pixel(corner)).name(), app::theme::kFieldFill.name());
}

}  // namespace TEST_FILE_SCOPE
