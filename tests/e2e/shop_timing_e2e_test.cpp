// The shop-timing tab against the stand-in server, through widgets and keys: the owner saves
// the weekly timing, adds and deletes a holiday and a temporary closure, and the tab opened
// again shows what the server kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimeEdit>

#include "settings/settings_kit.h"
#include "settings/settings_page.h"
#include "settings/shop_timing_screen.h"
#include "settings/time_picker_overlay.h"
#include "standin_fixture.h"
#include "ui/date_picker.h"

namespace TEST_FILE_SCOPE {

namespace {

using State = app::ShopTimingScreenState;

// pressBottom and bin return at once, so a caller has to wait for the outcome itself, while
// setTime and setDay wait until the new value has reached the screen.
class ShopTimingE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        // Set after the base SetUp, which puts the same value at 10 ms and would otherwise
        // overwrite this one.
        app::NoticeHost::setDisplayMsForTesting(1);
        app::ShopTimingScreen::setButtonDelayForTesting(0);
        // A blank widget is the bottom page, so the settings page can be pushed over it, popped
        // and pushed again while the navigator keeps one page.
        start([] { return new QWidget; });
    }

    // The owner's settings hub on "Shop Timing", reached with Ctrl+Tab, once its loads are in.
    app::ShopTimingScreen* openTiming() {
        nav()->push(new app::SettingsPage(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"),
                                          QStringLiteral("Owner")));
        auto* page = waitFor<app::SettingsPage>();
        if (!page) return nullptr;
        // The label is looked up again after each key press, so the position of the tab doesn't
        // matter, but the hub must have a tab with this label for the loop to end.
        while (page->tabLabels().value(page->currentTab()) != QLatin1String("Shop Timing"))
            testsupport::keyClick(page->tabBar(), Qt::Key_Tab, Qt::ControlModifier);
        app::ShopTimingScreen* s = nullptr;
        testsupport::waitUntil([&] {
            // Asked again on each poll, since the cast gives null while another kind of page is
            // current.
            s = qobject_cast<app::ShopTimingScreen*>(page->currentPage());
            return s && s->state()->buttonReady() && !s->state()->timingLoading() && !s->state()->holidaysLoading() &&
                   !s->state()->closuresLoading();
        });
        return s;
    }
    void innerTab(app::ShopTimingScreen* s, int index) {
        s->innerTabs()->setFocus();
        // The key depends on which side the wanted tab lies: from 0 to 2 this sends Right twice,
        // from 2 to 0 Left twice, and nothing if the tab is already current.
        while (s->innerTabs()->currentIndex() != index)
            testsupport::keyClick(s->innerTabs(),
                                  index > s->innerTabs()->currentIndex() ? Qt::Key_Right : Qt::Key_Left);
    }
    // Enter on a tile, the time typed, Enter.
    void setTime(app::ShopTimingScreen* s, State::TimeField field, const char* digits) {
        QWidget* tile = s->timeTile(field);
        tile->setFocus();
        testsupport::keyClick(tile, Qt::Key_Return);
        auto* picker = overlay<app::TimePickerOverlay>();
        // An ASSERT macro returns from the function it stands in, so it ends setTime but not the
        // calling test, and it needs the void return type.
        ASSERT_NE(picker, nullptr);
        // The digits go in without a colon, so the edit has to step from the hours to the minutes
        // by itself.
        testsupport::inLoop([&] { QTest::keyClicks(picker->timeEdit(), QString::fromLatin1(digits)); });
        testsupport::keyClick(picker->timeEdit(), Qt::Key_Return);
        // Splits the same digits for the comparison: "0930" gives "09" and "30", read in base ten
        // as 9 and 30. The argument must therefore be four digits, leading zero included.
        const app::TimeOfDay typed{QByteArray(digits, 2).toInt(), QByteArray(digits + 2, 2).toInt()};
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->time(field) == typed; }));
    }
    // Enter on a tile, `steps` days on with the arrow keys, Enter; gives the day.
    QDate setDay(QWidget* tile, int steps) {
        tile->setFocus();
        testsupport::keyClick(tile, Qt::Key_Return);
        auto* picker = overlay<app::DatePickerOverlay>();
        // ASSERT macros can't be used in a function that returns a value, so a missing picker
        // gives a null QDate instead.
        if (!picker) return {};
        // Read before the arrow keys move the selection, because the returned day is counted from
        // it: 4 steps from 29 January give 2 February.
        const QDate first = picker->calendar()->selectedDate();
        QWidget* days = QApplication::focusWidget();  // the calendar's grid
        for (int i = 0; i < steps; ++i) testsupport::keyClick(days, Qt::Key_Right);
        testsupport::keyClick(days, Qt::Key_Return);
        const QDate day = first.addDays(steps);
        // A static_cast checks nothing at run time, so the tile passed in must really be a
        // TimingPickerTile.
        auto* shown = static_cast<app::TimingPickerTile*>(tile);
        // The C locale gives English month names whatever the language of the machine.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return shown->valueText() == QLocale::c().toString(day, QStringLiteral("dd-MMM-yyyy")); }));
        return day;
    }
    // One button serves the three inner tabs: it saves or updates the timing, adds the holiday or
    // adds the closure, depending on the tab that is open.
    void pressBottom(app::ShopTimingScreen* s) {
        s->bottomButton()->setFocus();
        testsupport::keyClick(s->bottomButton(), Qt::Key_Return);
    }
    void bin(app::RowTableView* table, int row) {
        // Mouse events of a scroll area arrive at its viewport, so the click goes there and not to
        // the table itself.
        testsupport::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(row).center());
    }
    int holidayRow(app::ShopTimingScreen* s, const QString& name) {
        for (int i = 0; i < s->holidayTable()->rowCount(); ++i)
            if (s->holidayTable()->text(i, 0) == name) return i;
        return -1;
    }
};

}  // namespace

// The parts build on one another: the request log is later read by position and the reopened tab
// must show the final values, so adding or moving a step changes what the checks below expect.
TEST_F(ShopTimingE2E, TheOwnerKeepsTimingHolidaysAndClosuresAndSeesThemAgain) {
    app::ShopTimingScreen* s = openTiming();
    ASSERT_NE(s, nullptr);
    // Compares the whole notice history, so a second notice during loading would fail here as
    // well.
    EXPECT_EQ(noticeTexts(), QStringList{"Timing not set"});
    EXPECT_EQ(s->bottomButton()->text(), "Save Timing");

    // The weekly timing: four times and Sunday off, saved, then changed and updated.
    setTime(s, State::ShopOpens, "0930");
    setTime(s, State::ShopCloses, "2000");
    setTime(s, State::LunchFrom, "1330");
    setTime(s, State::LunchTo, "1400");
    // Sunday is the one chip clicked; the other six are on from the start, which is why the first
    // body lists Mon to Sat.
    testsupport::mouseClick(s->dayChip(QStringLiteral("Sun")), Qt::LeftButton);
    pressBottom(s);
    // The server can log the request before the program has handled the answer, so the end of
    // saving is awaited too. The argument of saving() is 0 for the timing, 1 for holidays and 2
    // for closures.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return requestsTo("/setting/save_shop_timing.php") == 1 && !s->state()->saving(0); }));
    EXPECT_EQ(s->bottomButton()->text(), "Update Timing");
    setTime(s, State::ShopCloses, "2115");
    pressBottom(s);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return requestsTo("/setting/update_shop_timing.php") == 1 && !s->state()->saving(0); }));
    EXPECT_EQ(frame->notices()->history().last().kind, app::NoticeKind::success);

    // A holiday typed and picked, added; the demo's own holiday deleted.
    innerTab(s, State::HolidayTab);
    ASSERT_EQ(s->holidayTable()->rowCount(), 1);
    type(s->holidayNameField(), QStringLiteral("Founders Day"));
    const QDate holiday = setDay(s->holidayDateTile(), 4);
    pressBottom(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->holidayTable()->rowCount() == 2 && !s->state()->saving(1); }));
    EXPECT_EQ(s->holidayNameField()->text(), "");
    // Found by name, so the test doesn't depend on how the table orders the two holidays.
    const int republic = holidayRow(s, QStringLiteral("Republic Day"));
    ASSERT_GE(republic, 0);
    bin(s->holidayTable(), republic);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->holidayTable()->rowCount() == 1; }));
    EXPECT_EQ(s->holidayTable()->text(0, 0), "Founders Day");

    // A closure of two days added, a second added and deleted again.
    innerTab(s, State::TempCloseTab);
    // The type() helper takes a QLineEdit and clears it first; here the keys go straight in, so
    // the field has to be empty beforehand.
    testsupport::inLoop([&] {
        s->reasonField()->setFocus();
        QTest::keyClicks(s->reasonField(), QStringLiteral("Renovation"));
    });
    // The steps count from the day on which the picker opens, so the later checks use the returned
    // dates and not the step counts.
    const QDate from = setDay(s->closeStartTile(), 10);
    const QDate to = setDay(s->closeEndTile(), 11);
    pressBottom(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->closureTable()->rowCount() == 1 && !s->state()->saving(2); }));
    testsupport::inLoop([&] {
        s->reasonField()->setFocus();
        QTest::keyClicks(s->reasonField(), QStringLiteral("Emergency"));
    });
    // The returned days are dropped because this closure is deleted again before the tab is
    // reopened.
    setDay(s->closeStartTile(), 20);
    setDay(s->closeEndTile(), 20);
    pressBottom(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->closureTable()->rowCount() == 2 && !s->state()->saving(2); }));
    bin(s->closureTable(), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->closureTable()->rowCount() == 1; }));

    // What reached the server, field by field.
    std::vector<std::string> bodies;
    std::string sent;
    // Keeps the writes and leaves out the loads' other requests, in log order: timing saved,
    // timing updated, holiday added, holiday deleted, closure added twice, closure deleted.
    for (const auto& r : server->requestLog())
        if (r.method == "POST" &&
            (r.path.find("shop_timing") != std::string::npos || r.path.find("holiday") != std::string::npos ||
             r.path.find("temp_clos") != std::string::npos)) {
            bodies.push_back(r.body);
            sent += r.path + " " + r.body + "\n";
        }
    // Has to be an ASSERT, since the lines below index into the list; the collected paths and
    // bodies are printed if the count is wrong.
    ASSERT_EQ(bodies.size(), 7u) << sent;
    // Percent-encoded, %3A is a colon and %2C a comma, so the typed 0930 is sent as 09:30:00, with
    // seconds added.
    EXPECT_EQ(bodies[0],
              "user_branch_code=BR01&open_time=09%3A30%3A00&close_time=20%3A00%3A00&lunch_start=13%3A30%3A00&"
              "lunch_end=14%3A00%3A00&working_days=Mon%2CTue%2CWed%2CThu%2CFri%2CSat");
    EXPECT_NE(bodies[1].find("close_time=21%3A15%3A00"), std::string::npos);
    EXPECT_EQ(bodies[2], "user_branch_code=BR01&holiday_name=Founders%20Day&holiday_date=" +
                             holiday.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(bodies[3], "user_branch_code=BR01&holiday_id=1");
    // A closure is sent as date and time, both ends at midnight: %20 is the space before 00:00:00.
    EXPECT_EQ(bodies[4],
              "user_branch_code=BR01&reason=Renovation&close_start=" + from.toString(Qt::ISODate).toStdString() +
                  "%2000%3A00%3A00&close_end=" + to.toString(Qt::ISODate).toStdString() + "%2000%3A00%3A00");

    // The tab opened again shows what the server kept.
    while (nav()->depth() > 1) nav()->pop();
    testsupport::pump(20);
    s = openTiming();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->bottomButton()->text(), "Update Timing");
    EXPECT_EQ(s->state()->time(State::ShopOpens), (app::TimeOfDay{9, 30}));
    // The updated closing time, not the 20:00 saved first.
    EXPECT_EQ(s->state()->time(State::ShopCloses), (app::TimeOfDay{21, 15}));
    EXPECT_EQ(s->state()->time(State::LunchTo), (app::TimeOfDay{14, 0}));
    EXPECT_FALSE(s->dayChip(QStringLiteral("Sun"))->isChecked());
    EXPECT_TRUE(s->dayChip(QStringLiteral("Sat"))->isChecked());
    ASSERT_EQ(s->holidayTable()->rowCount(), 1);
    EXPECT_EQ(s->holidayTable()->text(0, 1), QLocale::c().toString(holiday, QStringLiteral("dd-MMM-yyyy")));
    ASSERT_EQ(s->closureTable()->rowCount(), 1);
    EXPECT_EQ(s->closureTable()->text(0, 0), "Renovation");
    EXPECT_EQ(s->closureTable()->text(0, 1), QLocale::c().toString(from, QStringLiteral("dd-MMM-yyyy")));
    EXPECT_EQ(s->closureTable()->text(0, 2), QLocale::c().toString(to, QStringLiteral("dd-MMM-yyyy")));
}

}  // namespace TEST_FILE_SCOPE
