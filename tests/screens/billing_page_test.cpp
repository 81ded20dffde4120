/*
 * Drives the billing page through a real navigation stack, with simulated clicks and event
 * pumping, and checks which screens end up on that stack. The fixture builds on the shared frame,
 * which supplies the navigator, the host frame and the fake server, and pushes a page on top of
 * the dashboard already there. Tile clicks open a screen only after a pulse animation, so those
 * tests wait or pump before judging the result. The last test goes on to the entry and items
 * screens, checking the back arrow and the kind switches.
 */
#include <QToolButton>

#include "billing/bill_scaffold.h"
#include "billing/billing_page.h"
#include "billing_test_support.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;

namespace {

class BillingPage : public BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        // Keeps the waits short. A test that has to act while the pulse is still running sets a
        // longer value itself.
        app::AnimatedServiceTile::setPulseMsForTesting(20);
    }
    app::BillingPage* open(const QString& loginType = QStringLiteral("Owner")) {
        auto* page = new app::BillingPage(QStringLiteral("1001"), QStringLiteral("BR01"), loginType, QStringLiteral("Owner"));
        nav()->push(page);
        testsupport::pump(10);
        return page;
    }
    // Lists the stack from bottom to top, so one comparison checks both which screens are present
    // and their order.
    QStringList classes() const {
        QStringList out;
        for (QWidget* w : nav()->screens()) out << QString::fromLatin1(w->metaObject()->className());
        return out;
    }
};

}  // namespace

TEST_F(BillingPage, TilesAndColumns) {
    auto* page = open();
    QStringList titles;
    for (auto* t : page->tiles()) titles << t->text();
    EXPECT_EQ(titles, (QStringList{"Washing", "Dry Cleaning", "Press", "Other Services"}));
    // The frame can be wider than the page, so the difference is added to each resize to give the
    // page itself the exact width under test.
    const int extra = frame->width() - page->width();
    // 599 and 600 sit on either side of the switch from two columns to four. 420 follows a
    // four-column width, so the grid must also shrink back.
    for (const auto& [width, columns] : {std::pair{599, 2}, std::pair{600, 4}, std::pair{420, 2}, std::pair{1100, 4}}) {
        frame->resize(width + extra, 800);
        testsupport::pump(10);
        ASSERT_EQ(page->width(), width);
        EXPECT_EQ(page->columns(), columns);
        const auto tiles = page->tiles();
        EXPECT_EQ(tiles[0]->width(), tiles[0]->height());  // square cells
        // The last tile of the first row shares the first tile's y: index 1 with two columns,
        // index 3 with four. With two columns, tile 2 must wrap to the next row.
        EXPECT_EQ(tiles[columns - 1]->y(), tiles[0]->y());
        if (columns == 2) EXPECT_GT(tiles[2]->y(), tiles[0]->y());
    }
}

TEST_F(BillingPage, ATileOpensItsKindsEntryScreenAfterItsPulse) {
    const struct {
        int tile;
        const char* screen;
    } cases[] = {{0, "app::WashingScreen"}, {1, "app::DryCleanScreen"}, {2, "app::PressScreen"}, {3, "app::OtherScreen"}};
    auto* page = open();
    for (const auto& c : cases) {
        testsupport::mouseClick(page->tiles()[c.tile], Qt::LeftButton);
        EXPECT_EQ(nav()->top(), page);  // not before the pulse has run
        ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() != page; }));
        auto* entry = qobject_cast<app::BillEntryScreen*>(nav()->top());
        ASSERT_TRUE(entry);
        EXPECT_STREQ(entry->metaObject()->className(), c.screen);
        EXPECT_EQ(entry->state()->context().userId, QStringLiteral("1001"));
        EXPECT_EQ(entry->state()->context().branchCode, QStringLiteral("BR01"));
        // An entry opened from a tile starts a new bill, so it has the user and branch but no
        // booking number or client mobile yet.
        EXPECT_FALSE(entry->state()->bookingNo().has_value());
        EXPECT_FALSE(entry->state()->clientMobile().has_value());
        nav()->pop();
    }
}

TEST_F(BillingPage, LeavingDuringThePulseOpensNothing) {
    // Long enough for the back click to land inside the pulse. The 450 ms pump below is three
    // times that, so a late push would show up in the stack.
    app::AnimatedServiceTile::setPulseMsForTesting(150);
    auto* page = open();
    testsupport::mouseClick(page->tiles()[1], Qt::LeftButton);
    testsupport::mouseClick(qobject_cast<QToolButton*>(page->backButton()), Qt::LeftButton);  // the page's back arrow
    testsupport::pump(450);
    EXPECT_EQ(classes(), QStringList{"app::MenusScreen"});
}

TEST_F(BillingPage, AdvertOnlyForStandardExactly) {
    // The lower-case "standard" case pins the match as case-sensitive.
    for (const auto& [type, advert] : {std::pair{"Standard", true}, std::pair{"standard", false}, std::pair{"Owner", false}}) {
        auto* page = open(QString::fromUtf8(type));
        EXPECT_EQ(page->advert() != nullptr, advert) << type;
        nav()->pop();
    }
}

TEST_F(BillingPage, ScaffoldBackAndKindSwitches) {
    auto* page = open();
    testsupport::mouseClick(page->tiles()[2], Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::PressScreen>() != nullptr; }));
    auto* scaffold = top<app::PressScreen>()->findChild<app::BillScaffold*>();
    ASSERT_TRUE(scaffold);
    // The switches, in their order, each push a fresh entry screen, also of the same kind.
    testsupport::mouseClick(scaffold->kindSwitch(BillKind::Press), Qt::LeftButton);
    EXPECT_EQ(classes(), (QStringList{"app::MenusScreen", "app::BillingPage", "app::PressScreen", "app::PressScreen"}));
    // Uncovers the first Press screen again, the one that scaffold belongs to, so its back button
    // can be clicked next.
    nav()->pop();
    // The back arrow leaves billing for a fresh dashboard, alone on the stack.
    QPointer<QWidget> opener = nav()->screens().first();
    testsupport::mouseClick(scaffold->backButton(), Qt::LeftButton);
    EXPECT_EQ(classes(), QStringList{"app::MenusScreen"});
    auto* dashboard = top<app::MenusScreen>();
    EXPECT_NE(dashboard, opener.data());
    // The QPointer turns null once the old dashboard is destroyed, which may need the event loop
    // to run, hence the wait.
    EXPECT_TRUE(testsupport::waitUntil([&] { return opener.isNull(); }));
    EXPECT_EQ(dashboard->context().userId, QStringLiteral("1001"));
    EXPECT_EQ(dashboard->context().loginType, QStringLiteral("Owner"));

    // From an items screen a switch opens another kind's entry on top; the bill stays below.
    server.on(app::BillKinds::kClothListPath, Answer::json(R"({"status":"success","data":[]})"));
    app::BillRoute r{"1001", "BR01", "Owner", "Owner", "77", "D/1", "01-04-2025", "04-04-2025", "Asha", "9876543210", {}};
    auto* items = app::makeBillItemsScreen(BillKind::DryClean, r);
    nav()->push(items);
    testsupport::mouseClick(items->findChild<app::BillScaffold*>()->kindSwitch(BillKind::Washing), Qt::LeftButton);
    EXPECT_STREQ(nav()->top()->metaObject()->className(), "app::WashingScreen");
    // The stack is now dashboard, items, washing: depth 3, so index 1 is the screen just under the
    // top.
    EXPECT_EQ(nav()->screens().at(nav()->depth() - 2), items);
    EXPECT_EQ(items->state()->route().billId, QStringLiteral("77"));
}

}  // namespace TEST_FILE_SCOPE
