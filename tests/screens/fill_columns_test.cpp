// Tables whose columns widen in proportion to fill a wide window and keep
// their own widths, with a scroll, in a narrow one.
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "test_env.h"
#include "ui/fill_columns.h"

namespace TEST_FILE_SCOPE {

TEST(FillColumns, SharesTheRoomLeftInProportionAndNeverShrinks) {
    struct Case {
        QList<int> widths;
        int available;
        QList<int> expected;
    };
    const Case cases[] = {
        {{60, 140, 100}, 300, {60, 140, 100}},   // exactly wide enough
        {{60, 140, 100}, 200, {60, 140, 100}},   // narrower: the view scrolls
        {{60, 140, 100}, 600, {120, 280, 200}},  // twice as wide
        {{60, 140, 100}, 601, {120, 280, 201}},  // rounding goes to the last
        {{}, 500, {}},
        {{0, 0}, 500, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(app::columnsFilling(c.widths, c.available), c.expected) << c.available;
}

TEST(FillColumns, ATableFollowsItsViewportAsTheWindowChanges) {
    QTableWidget table(3, 3);
    app::fillColumns(&table, {60, 140, 100});
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.verticalHeader()->hide();
    auto sum = [&] { return table.columnWidth(0) + table.columnWidth(1) + table.columnWidth(2); };
    table.resize(900, 200);
    table.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sum() == table.viewport()->width(); }));
    EXPECT_GT(table.columnWidth(1), 140);
    EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
    table.resize(200, 200);
    ASSERT_TRUE(testsupport::waitUntil([&] { return table.columnWidth(1) == 140; }));
    EXPECT_EQ(sum(), 300);
    EXPECT_TRUE(testsupport::waitUntil([&] { return table.horizontalScrollBar()->isVisible(); }));
}

}  // namespace TEST_FILE_SCOPE
