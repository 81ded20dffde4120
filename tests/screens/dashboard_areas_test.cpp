// The area frames the tiles and the drawer open: titles, tabs by user type,
// back actions and the values handed on.
#include "dashboard_fixture.h"

#include <QTabBar>

#include "billing/billing_page.h"
#include "manage_clients/manage_clients_screen.h"
#include "payments/payments_page.h"
#include "reports/reports_screen.h"
#include "search/search_screen.h"
#include "settings/settings_page.h"
#include "support/contact_us_page.h"
#include "support/manual_screen.h"
#include "tracking/booking_detail_screen.h"

namespace TEST_FILE_SCOPE {

using namespace dashtest;

namespace {

class AreaFrames : public DashboardFixture {};

// Matches the whole text exactly, case included, and gives nullptr when no tile carries it. The
// titles in the tests must therefore equal the tile texts letter for letter.
QAbstractButton* tile(app::MenusScreen* s, const QString& title) {
    for (QAbstractButton* b : s->tiles())
        if (b->text() == title) return b;
    return nullptr;
}

}  // namespace

// Every area's back arrow leaves one dashboard: a new one, alone on the
// stack, the dashboard that opened the area gone (each holds megabytes).
TEST_F(AreaFrames, TilesOpenTheirAreasAndTheBackArrowLeavesOneNewDashboard) {
    // The labels are compared as a list, so their order counts as well as their wording. The nine
    // entries are the full set, the same 9 that TabsHiddenByTheUserTypeStayHidden expects for a
    // user type that hides nothing.
    const QStringList settingsTabs{"Password", "Personal",     "Business",    "GST",      "Delivery Days",
                                   "Clothes Rates", "Shop Timing", "Broadcast", "Employees"};
    // One row per tile: the text to click, the object name and title expected of the area that
    // opens, and its tab labels from left to right.
    struct Case {
        const char* tile;
        const char* screen;
        const char* title;
        QStringList tabs;
    } cases[] = {
        {"Manage Clients", "ManageClientsScreen", "Manage Clients", {"New Client", "Edit Client", "All Clients"}},
        {"Search", "SearchScreen", "Search", {"All Bills", "Bill wise", "Mob No. wise", "Date wise", "Bookings"}},
        {"Payments", "PaymentsPage", "Payments", {"Bill Payment", "Pay Pending", "Advance Payment", "Daily Expenses"}},
        {"Reports", "ReportsScreen", "Reports", app::ReportsScreen::tabTitles()},
        {"Settings", "SettingsPage", "Settings", settingsTabs},
    };
    Ctx ctx;
    ctx.loginType = QStringLiteral("Standard");
    auto* s = open(ctx);
    // The rounds are chained: each starts on the dashboard that the previous round's back arrow
    // produced, so a failed ASSERT ends the whole walk, not just its own row.
    for (const auto& c : cases) {
        ASSERT_TRUE(settled(s));
        click(tile(s, QString::fromLatin1(c.tile)));
        auto* area = waitTop<app::AreaFrame>();
        ASSERT_NE(area, nullptr) << c.tile;
        EXPECT_EQ(area->objectName(), QString::fromLatin1(c.screen));
        EXPECT_EQ(area->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(area->tabLabels(), c.tabs) << c.tile;
        EXPECT_EQ(area->currentTab(), 0);
        EXPECT_EQ(area->context().loginType, QStringLiteral("Standard"));
        EXPECT_EQ(nav()->depth(), 2);
        // A QPointer turns null when its object is deleted, which the raw pointer s can't show. It
        // has to be taken before the click that removes the dashboard.
        QPointer<app::MenusScreen> before(s);
        click(area->backButton());
        auto* back = waitTop<app::MenusScreen>();
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, before.data());  // a new dashboard may reuse a deleted one's address
        EXPECT_EQ(nav()->depth(), 1) << c.tile;
        // Waits instead of checking at once, because the old dashboard may still exist for a
        // moment after the new one is on top.
        EXPECT_TRUE(testsupport::waitUntil([&] { return before.isNull(); })) << c.tile << ": the old dashboard stays";
        // findChildren searches the whole tree below the frame, so a dashboard left behind hidden
        // or under another screen would be counted too.
        EXPECT_EQ(frame->findChildren<app::MenusScreen*>().size(), 1) << c.tile;
        EXPECT_EQ(back->context().userId, ctx.userId);
        EXPECT_EQ(back->context().branchCode, ctx.branch);
        EXPECT_EQ(back->context().loginType, ctx.loginType);
        EXPECT_EQ(back->context().userType, ctx.userType);
        EXPECT_TRUE(back->advertPlaced());
        // The old s is deleted by now, so the next round must go on with the new dashboard.
        s = back;
    }
}

// Billing differs from the areas in the test above: its back button uncovers the dashboard that
// opened it, so the raw pointer s stays valid throughout and can be compared at the end.
TEST_F(AreaFrames, TheBillingTileOpensTheBillingPageAndItsBackReturnsToTheSameDashboard) {
    Ctx ctx;
    ctx.loginType = QStringLiteral("Standard");
    ctx.userType = QStringLiteral("Owner");
    auto* s = open(ctx);
    ASSERT_TRUE(settled(s));
    // Establishes that the heartbeat runs before the click; without this, finding it stopped later
    // would not show that covering the dashboard stopped it.
    EXPECT_TRUE(s->state()->sessionService()->heartbeatRunning());
    click(tile(s, QStringLiteral("Billing")));
    auto* billing = waitTop<app::BillingPage>();
    ASSERT_NE(billing, nullptr);
    EXPECT_EQ(billing->context().userId, ctx.userId);
    EXPECT_EQ(billing->context().branchCode, ctx.branch);
    EXPECT_EQ(billing->context().loginType, ctx.loginType);
    EXPECT_EQ(billing->context().userType, ctx.userType);
    EXPECT_EQ(nav()->depth(), 2);  // pushed over the dashboard
    // The covered dashboard pauses and, back on top, beats again.
    EXPECT_TRUE(s->state()->covered());
    EXPECT_FALSE(s->state()->sessionService()->heartbeatRunning());
    click(qobject_cast<QAbstractButton*>(billing->backButton()));
    EXPECT_EQ(waitTop<app::MenusScreen>(), s);
    EXPECT_EQ(nav()->depth(), 1);
    EXPECT_FALSE(s->state()->covered());
    EXPECT_TRUE(s->state()->sessionService()->heartbeatRunning());
}

// The user type is matched as a whole word, ignoring case and surrounding spaces: "  EMPLOYEE "
// leaves 2 tabs in both screens, while "employees" and an empty type keep 3 and 9.
TEST_F(AreaFrames, TabsHiddenByTheUserTypeStayHidden) {
    struct Case {
        const char* userType;
        int clients;
        int settings;
    } cases[] = {{"Employee", 2, 2}, {"  EMPLOYEE ", 2, 2}, {"employees", 3, 9}, {"", 3, 9}, {"Owner", 3, 9}};
    for (const auto& c : cases) {
        const QString t = QString::fromLatin1(c.userType);
        // The screens are built directly with a user type, without a dashboard or navigator, so
        // the tab counts depend on the constructor arguments alone.
        app::ManageClientsScreen clients("1", "B", "Premium", t);
        app::SettingsPage settings("1", "B", "Premium", t);
        app::ReportsScreen reports("1", "B", "Premium", t);
        EXPECT_EQ(clients.tabLabels().size(), c.clients) << c.userType;
        // Only bites in the rows that expect 2 client tabs; there it pins down that Edit Client is
        // the one missing.
        EXPECT_FALSE(c.clients == 2 && clients.tabLabels().contains(QStringLiteral("Edit Client")));
        EXPECT_EQ(settings.tabLabels().size(), c.settings) << c.userType;
        if (c.settings == 2) EXPECT_EQ(settings.tabLabels(), (QStringList{"Password", "Personal"}));
        // Reports ignores the user type: every row expects the same 18 tabs.
        EXPECT_EQ(reports.tabLabels().size(), 18);
    }
}

TEST_F(AreaFrames, OnlyTheSelectedTabsPageExists) {
    app::SearchScreen search("1", "B", "Premium", "Owner");
    search.show();
    QPointer<QWidget> first = search.currentPage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("AllBillSearchScreen"));
    // Tabs count from 0, so index 3 is the fourth label, Date wise. The click goes through the tab
    // bar itself, while the return to tab 0 below uses selectTab.
    testsupport::mouseClick(search.tabBar(), Qt::LeftButton, {}, search.tabBar()->tabRect(3).center());
    EXPECT_EQ(search.currentTab(), 3);
    EXPECT_EQ(search.currentPage()->objectName(), QStringLiteral("DateWiseScreen"));
    // The result is left unused because the next line makes the check; this only gives the page up
    // to half a second to be deleted.
    testsupport::waitUntil([&] { return first.isNull(); }, 500ms);
    EXPECT_TRUE(first.isNull());  // the page that was left is discarded
    // The first page is already gone, so coming back to tab 0 has to build a new one of the same
    // kind.
    search.selectTab(0);
    EXPECT_NE(search.currentPage(), nullptr);
    EXPECT_EQ(search.currentPage()->objectName(), QStringLiteral("AllBillSearchScreen"));
}

TEST_F(AreaFrames, ContactUsRunsInAFrameOfItsOwn) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    s->setDrawerOpen(true);
    click(s->drawerButton(QStringLiteral("Contact Us")));
    auto* page = waitTop<app::ContactUsPage>();
    ASSERT_NE(page, nullptr);
    // Two stacks are in play from here: inner belongs to the page's own frame, while nav() is the
    // window's and holds the page itself.
    app::Navigator* inner = page->frame()->navigator();
    auto* contact = qobject_cast<app::ContactUsScreen*>(inner->top());
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->title(), QStringLiteral("Contact Us"));
    EXPECT_EQ(contact->tabLabels(), (QStringList{"Suggestion", "Tickets", "About Us"}));
    EXPECT_TRUE(s->state()->covered());

    // A screen above the contact screen inside the page: back closes it.
    inner->push(new app::ManualScreen);
    // Called directly, since the manual now lies over the contact screen. With something above it,
    // going back only clears the inner stack down to the contact screen and leaves the window's
    // stack alone.
    contact->_goBackToMenus();
    EXPECT_EQ(inner->top(), contact);

    // Otherwise the page is left for a new dashboard, alone on the window's
    // stack: the page and the dashboard that opened it go.
    QPointer<app::MenusScreen> opener(s);
    QPointer<app::ContactUsPage> left(page);
    click(contact->backButton());
    auto* next = waitTop<app::MenusScreen>();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, opener.data());  // a new dashboard may reuse a deleted one's address
    EXPECT_EQ(nav()->depth(), 1);
    EXPECT_EQ(next->context().userId, QStringLiteral("1001"));
    EXPECT_FALSE(next->state()->covered());
    EXPECT_TRUE(testsupport::waitUntil([&] { return opener.isNull() && left.isNull(); }));
    EXPECT_EQ(frame->findChildren<app::MenusScreen*>().size(), 1);
    // Its areas open on the window's navigator.
    next->openArea(app::Area::Search);
    EXPECT_NE(qobject_cast<app::SearchScreen*>(nav()->top()), nullptr);
    // Being covered shows that the new dashboard is tied to the window's navigator, not to the
    // inner one that went away with the page.
    EXPECT_TRUE(next->state()->covered());
}

TEST_F(AreaFrames, ManualAndBookingDetailGoBackToTheScreenBelow) {
    auto* s = open();
    ASSERT_TRUE(settled(s));
    click(s->manualButton());
    auto* manual = waitTop<app::ManualScreen>();
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(manual->title(), QStringLiteral("User Manual"));
    click(manual->backButton());
    EXPECT_EQ(waitTop<app::MenusScreen>(), s);

    // Pushed straight onto the window's navigator, without a dashboard control to open it, because
    // only the way back is tested here.
    nav()->push(new app::BookingDetailScreen("1001", "BR01", "Standard", "Owner", "B-1"));
    auto* booking = waitTop<app::BookingDetailScreen>();
    EXPECT_EQ(booking->title(), QStringLiteral("Booking Details"));
    click(booking->backButton());
    EXPECT_EQ(waitTop<app::MenusScreen>(), s);
    EXPECT_EQ(nav()->depth(), 1);
}

}  // namespace TEST_FILE_SCOPE
