// The keys every screen answers wherever the focus is: Alt+Left goes back,
// F5 reloads, Ctrl+Tab and Ctrl+Shift+Tab step through an area's tabs; and
// the bill entry's delivery date, picked without a mouse.
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing_test_support.h"
#include "layout_check.h"
#include "notifications/notifications_screen.h"
#include "payments/daily_expense_tab.h"
#include "search/all_bills_search.h"
#include "search/booking_search.h"
#include "settings/cloth_rate_screen.h"
#include "settings/settings_request.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/routes.h"
#include "support/contact_us_page.h"
#include "support/support_requests.h"
#include "tracking/billing_detail_screen.h"
#include "tracking/booking_detail_screen.h"
#include "ui/area_frame.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

using namespace billtest;
using app::BillKind;

namespace {

// A tab page as the settings tabs are: a scroll area holding a field, a
// table, and F5 read by the page itself.
class Page : public QWidget {
public:
    // The page does not own the counter; it only keeps the pointer for keyPressEvent, so the int
    // handed in must outlive the last F5 the page can get.
    explicit Page(int* reloads) : reloads_(reloads) {
        setProperty("reloadsOnF5", true);
        auto* col = new QVBoxLayout(this);
        scroll = new QScrollArea(this);
        // The scroll area is itself one of the places the tests put the focus in, apart from the
        // field inside it.
        scroll->setFocusPolicy(Qt::StrongFocus);
        auto* inside = new QWidget;
        auto* inner = new QVBoxLayout(inside);
        field = new QLineEdit(inside);
        inner->addWidget(field);
        // setWidget makes the scroll area the parent of inside, which is why inside is created
        // without one. Its layout is in place by then, so the area can size it.
        scroll->setWidget(inside);
        scroll->setWidgetResizable(true);
        col->addWidget(scroll);
        // The cells stay without items, as only their positions matter. The table test looks for
        // at least two rows and then moves to row 1 and column 1, so a smaller table would break
        // it.
        table = new QTableWidget(3, 3, this);
        col->addWidget(table);
    }
    QScrollArea* scroll;
    QLineEdit* field;
    QTableWidget* table;

protected:
    // A key that the focused child ignores is passed by Qt from parent to parent and so ends up
    // here. Returning without the base call leaves F5 accepted, so it climbs no further and one
    // press adds one. Other keys go to the base class, which ignores them, and they go on up to
    // the widgets around the page.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F5) {
            ++*reloads_;
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    // Borrowed from the test. The pages of one area share it, so the count holds whichever tab is
    // in front when F5 comes.
    int* reloads_;
};

// The fixture builds its areas on the navigator it inherits from BillFrame. The tests then read
// the outcome of a key from the navigator's depth, the current tab or the reload counter.
class ScreenKeys : public BillFrame {
protected:
    // Puts an area of three Page tabs on the navigator and returns it once it shows. The wait is
    // an EXPECT because gtest's ASSERT cannot be used in a function that returns a value; after a
    // timeout the area is returned all the same.
    app::AreaFrame* pushArea(int* reloads) {
        auto* area = new app::AreaFrame({QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                         QStringLiteral("Owner")},
                                        QStringLiteral("Area"));
        area->setBackAction(app::AreaFrame::Back::Pop);
        QList<app::AreaFrame::Tab> tabs;
        // Each page comes from a function that holds a copy of the pointer, not of the number, so
        // a page made later still counts into the caller's int.
        for (const char* label : {"One", "Two", "Three"})
            tabs << app::AreaFrame::Tab{QString::fromLatin1(label), QString(), [reloads] { return new Page(reloads); }};
        area->setTabs(tabs);
        nav()->push(area);
        EXPECT_TRUE(testsupport::waitUntil([&] { return area->isVisible(); }));
        return area;
    }
    // The cast is unchecked, so this may be called only on areas from pushArea, whose pages are
    // Page objects. It gives the page of the tab selected at the moment of the call: a pointer
    // kept from before a tab change belongs to the earlier tab.
    static Page* page(app::AreaFrame* area) { return static_cast<Page*>(area->currentPage()); }
};

}  // namespace

TEST_F(ScreenKeys, AltLeftGoesBackAndF5ReloadsWhereverTheFocusIs) {
    struct Place {
        const char* name;
        // A function rather than a widget, because the list is filled before an area exists; each
        // entry is looked up in the area pushed for its own turn.
        std::function<QWidget*(app::AreaFrame*)> widget;
    };
    const QList<Place> places{
        {"the tab bar", [](app::AreaFrame* a) -> QWidget* { return a->tabBar(); }},
        {"the back arrow", [](app::AreaFrame* a) -> QWidget* { return a->backButton(); }},
        {"a scroll area", [](app::AreaFrame* a) -> QWidget* { return page(a)->scroll; }},
        {"a field in it", [](app::AreaFrame* a) -> QWidget* { return page(a)->field; }},
        {"a table", [](app::AreaFrame* a) -> QWidget* { return page(a)->table; }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        int reloads = 0;
        // Alt+Left at the end of a turn takes the area away, so the next place needs a new one,
        // with its own counter starting at 0.
        auto* area = pushArea(&reloads);
        QWidget* w = place.widget(area);
        w->setFocus();
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(w); }));
        testsupport::keyClick(w, Qt::Key_F5);
        EXPECT_EQ(reloads, 1);  // once, whether the page saw it on the way up or was handed it
        EXPECT_EQ(area->currentTab(), 0);
        // The depth is read with the area on top, so the test does not depend on how many screens
        // lie below: from 2 it must come to 1.
        const int depth = nav()->depth();
        testsupport::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == depth - 1; }));
    }
}

// A focused field hidden with its tab leaves nothing focused, and the window
// gets the keys: they still go back and reload.
TEST_F(ScreenKeys, WithTheFocusGoneWithItsTabTheWindowsKeysReachTheScreen) {
    int reloads = 0;
    auto* area = pushArea(&reloads);
    // Held by a QPointer because the change of tab may destroy the page or merely hide it. The
    // wait below accepts both, and a plain pointer would dangle in the first case.
    QPointer<QLineEdit> field = page(area)->field;
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(field); }));
    testsupport::inLoop([&] { area->selectTab(1); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !field || !field->isVisible(); }));
    // Where Qt sends a key: the focus widget, else the active window.
    const auto receiver = [&] { return QApplication::focusWidget() ? QApplication::focusWidget() : frame->window(); };
    // The receiver is worked out again for each of the two keys, since handling the first may move
    // the focus. The second tab's page counts into the same int, so one reload is expected
    // although the tab has changed.
    testsupport::keyClick(receiver(), Qt::Key_F5);
    EXPECT_EQ(reloads, 1);
    const int depth = nav()->depth();
    testsupport::keyClick(receiver(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == depth - 1; }));
}

TEST_F(ScreenKeys, AnOpenOverlayKeepsAltLeftForItself) {
    int reloads = 0;
    auto* area = pushArea(&reloads);
    // The overlay's parent is the page, not the area; openIn(area) must find it there all the
    // same.
    auto* overlay = new app::ModalOverlay(page(area));
    overlay->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(area) != nullptr; }));
    const int depth = nav()->depth();
    testsupport::keyClick(overlay, Qt::Key_Left, Qt::AltModifier);
    // The same key goes to the overlay and to the field beneath it, as neither way may reach the
    // navigator while the overlay is open.
    testsupport::keyClick(page(area)->field, Qt::Key_Left, Qt::AltModifier);
    // There is no condition to wait for when nothing should happen, so the loop runs for a while
    // to give a late step back the time to show in the depth.
    testsupport::pump(30);
    EXPECT_EQ(nav()->depth(), depth);
    testsupport::keyClick(overlay, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(area) == nullptr; }));
    // The same key from the same field now goes back, which shows that the overlay alone had been
    // holding it. The depth read before the overlay's keys still serves as the start.
    testsupport::keyClick(page(area)->field, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == depth - 1; }));
}

TEST_F(ScreenKeys, CtrlTabAndCtrlShiftTabStepThroughTheTabsFromInsideAPage) {
    int reloads = 0;
    auto* area = pushArea(&reloads);
    // Asks for the current page at each call, because every step puts another page in front and
    // the table of the earlier one is then hidden. The focus starts in a table since an item view
    // has its own use for Tab.
    auto focusTable = [&] {
        page(area)->table->setFocus();
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(page(area)->table); }));
        return page(area)->table;
    };
    testsupport::keyClick(focusTable(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(area->currentTab(), 1);
    // Ctrl+Shift+Tab as a keyboard sends it: Backtab, or Tab with Shift.
    testsupport::keyClick(focusTable(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->currentTab(), 0);
    // Back from tab 0 wraps to the last of three, tab 2. The whole walk is 0, 1, 0, 2.
    testsupport::keyClick(focusTable(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->currentTab(), 2);
}

TEST_F(ScreenKeys, TheDeliveryDateIsPickedByKeyboardAndStartBillingTakesTheFocus) {
    // The four kinds have different day counts, so the date shown tells which one was used: 3 days
    // ahead can only come from dryclean. The counts come both as numbers and as strings.
    server.on(app::BillKinds::kDeliveryDaysPath,
              Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":"1","other":4}})"));
    server.on(app::BillKinds::kClientLookupPath,
              Answer::json(R"({"status":"success","data":[{"c_name":"Asha Rao","mobile":"9876543210"}]})"));
    const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                               QStringLiteral("Owner")};
    auto* s = app::makeBillEntryScreen(BillKind::DryClean, ctx, std::nullopt, std::nullopt);
    nav()->push(s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->showContent; }));
    s->mobileField()->setText(QStringLiteral("9876543210"));
    s->nameField()->setText(QStringLiteral("Ravi Kumar"));
    ASSERT_TRUE(waitForRequests(app::BillKinds::kDeliveryDaysPath));
    // Read as soon as the request has been seen, so it may still be the date from before the
    // answer was applied. It serves only as the message if the wait below fails.
    const QDate proposed = QDate::fromString(s->deliveryDateValue()->text(), QStringLiteral("dd-MM-yyyy"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return QDate::fromString(s->deliveryDateValue()->text(), QStringLiteral("dd-MM-yyyy")) ==
               QDate::currentDate().addDays(3);
    })) << proposed.toString().toStdString();

    // Tab reaches the tile; a picker closed without a day gives the focus back to it.
    EXPECT_EQ(s->deliveryTile()->focusPolicy(), Qt::StrongFocus);
    s->deliveryTile()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->deliveryTile()); }));
    testsupport::keyClick(s->deliveryTile(), Qt::Key_Space);
    app::ModalOverlay* picker = nullptr;
    // The condition stores the overlay it finds, so the pointer is set once the wait succeeds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(s)) != nullptr; }));
    testsupport::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->deliveryTile()); }));

    // Enter opens it; Right and Enter on the days pick the next day.
    testsupport::keyClick(s->deliveryTile(), Qt::Key_Return);
    // Looked up again, because the pointer from the first opening belongs to an overlay that
    // Escape has closed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(s)) != nullptr; }));
    auto* calendar = picker->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    // The days are drawn by a widget inside the calendar, and that one takes the keys.
    // isAncestorOf is false for the calendar itself, so the wait ends only when the focus is on a
    // child.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QWidget* f = QApplication::focusWidget();
        return f && calendar->isAncestorOf(f);
    }));
    QWidget* days = QApplication::focusWidget();
    testsupport::keyClick(days, Qt::Key_Right);
    testsupport::keyClick(days, Qt::Key_Return);
    // The calendar opens on the proposed day, today plus 3, and one step right makes it plus 4: on
    // the 10th, the 13th is proposed and the 14th picked.
    const QString wanted = QDate::currentDate().addDays(4).toString(QStringLiteral("dd-MM-yyyy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->deliveryDateValue()->text() == wanted; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));

    // Alt+Left from the entry screen goes where its back arrow goes: a new main menu.
    testsupport::keyClick(s->startBillingButton(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::MenusScreen>() != nullptr; }));
}

// Every table of the program, on its screen: Tab and Shift+Tab go on to the
// next and previous control (and come back), the arrows move inside. A
// table's own Tab went cell by cell and wrapped from its last cell to its
// first: nothing after the Clothes Rates table could be reached.
TEST_F(ScreenKeys, TabAndShiftTabLeaveEveryTableAndTheArrowsMoveInside) {
    app::ClothRateScreen::setDelaysForTesting(0, 0);
    // Two rates, because the search for the table below passes over one with fewer than two rows,
    // and Down needs a second row to go to.
    server.on(app::settings_api::kAllClothRates.path, Answer::json(R"({"status":"success","bills":[
  {"sno":1,"c_name":"Blanket","wash_rate":"100","dc_rate":"300","press_rate":"40","other_rate":"100"},
  {"sno":2,"c_name":"कुर्ता","wash_rate":"30","dc_rate":"60","press_rate":"10","other_rate":"20"}]})"));
    server.on(app::settings_api::kClothList.path,
              Answer::json(R"({"status":"success","data":[{"cloth_name":"Blanket"},{"cloth_name":"कुर्ता"}]})"));
    const app::UserContext c{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                             QStringLiteral("Owner")};
    int pageReloads = 0;
    struct Table {
        const char* name;
        // A function, so that a screen is built only when its turn comes, after the one before it
        // has been closed.
        std::function<QWidget*()> make;
        QString tab;  // the hub's tab it is on ("" for none)
    };
    const QList<Table> tables{
        {"clothes rates", [&] { return app::makeSettings(c); }, QStringLiteral("Clothes Rates")},
        // Any other table, as a page of an area holds it.
        {"a page's table",
         [&] {
             // The counter is there because Page needs one; no F5 is pressed in this test.
             auto* area = new app::AreaFrame(c, QStringLiteral("Area"));
             area->setBackAction(app::AreaFrame::Back::Pop);
             area->setTabs({app::AreaFrame::Tab{QStringLiteral("One"), QString(),
                                                [reloads = &pageReloads] { return new Page(reloads); }}});
             return area;
         },
         QString()},
    };
    // The focused widget once the key has been handled.
    const auto after = [](QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The result can be null when the key leaves nothing focused, so the callers check it
        // before sending the next key to it.
        testsupport::keyClick(w, key, mods);
        return QApplication::focusWidget();
    };
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        QPointer<QWidget> screen = t.make();
        nav()->push(screen);
        ASSERT_TRUE(testsupport::waitUntil([&] { return screen && screen->isVisible(); }));
        if (auto* hub = qobject_cast<app::AreaFrame*>(screen.data()); hub && !t.tab.isEmpty())
            testsupport::inLoop([&] { hub->selectTab(int(hub->tabLabels().indexOf(t.tab))); });
        QTableView* table = nullptr;
        // The search is repeated until the rows have arrived, as the rates come with the server's
        // answer. Hidden tables, such as those of other tabs, are passed over.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (QTableView* v : screen->findChildren<QTableView*>())
                if (v->isVisible() && v->model() && v->model()->rowCount() >= 2) table = v;
            return table != nullptr;
        }));
        testsupport::inLoop([&] { table->setFocus(Qt::TabFocusReason); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(table); }));
        // Starts from a known cell, whatever became current with the focus: Down then gives row 1
        // and Right column 1.
        testsupport::inLoop([&] { table->setCurrentIndex(table->model()->index(0, 0)); });
        EXPECT_EQ(after(table, Qt::Key_Down), table);
        EXPECT_EQ(table->currentIndex().row(), 1);
        EXPECT_EQ(after(table, Qt::Key_Right), table);
        EXPECT_EQ(table->currentIndex().column(), 1);
        // Kept to show that Tab left the table without first moving on a cell: the current one
        // must still be row 1, column 1.
        const QModelIndex current = table->currentIndex();
        QWidget* next = after(table, Qt::Key_Tab);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(next, table) << "Tab stayed in the table";
        EXPECT_EQ(table->currentIndex(), current);
        EXPECT_EQ(after(next, Qt::Key_Backtab, Qt::ShiftModifier), table) << "Shift+Tab from the next control";
        QWidget* previous = after(table, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_NE(previous, nullptr);
        EXPECT_NE(previous, table) << "Shift+Tab stayed in the table";
        EXPECT_EQ(after(previous, Qt::Key_Tab), table) << "Tab from the previous control";
        testsupport::inLoop([&] {
            while (nav()->depth() > 1) nav()->pop();
        });
        // The QPointer turns null when the screen is destroyed. Waiting for that keeps the old
        // screen from overlapping with the next.
        testsupport::waitUntil([&] { return !screen; });
    }
}

// The program's own screens with a back arrow or a reload: from the tab bar
// and from the first, a middle and the last control of the page, F5 sends
// the screen's load again and Alt+Left leaves the screen.
TEST_F(ScreenKeys, EveryRealScreenGoesBackOnAltLeftAndReloadsOnF5WhereverTheFocusIs) {
    const app::UserContext c{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                             QStringLiteral("Owner")};
    struct Screen {
        const char* name;
        std::function<QWidget*()> make;
        QString tab;     // the hub's tab looked at ("" for a screen without tabs)
        // Also the path whose requests are counted around F5. Left empty, the F5 part is skipped
        // and only Alt+Left is tried.
        QString reload;  // the load F5 sends again ("" for a screen without a reload)
        bool loadsOnOpen = true;
    };
    const QList<Screen> screens{
        {"bookings", [&] { return app::makeSearch(c); }, QStringLiteral("Bookings"), app::BookingWiseScreenState::kSearchPath},
        {"all bills", [&] { return app::makeSearch(c); }, QStringLiteral("All Bills"), app::AllBillSearchScreenState::kPath},
        {"bill wise", [&] { return app::makeSearch(c); }, QStringLiteral("Bill wise"), {}},
        {"bill payment", [&] { return app::makePayments(c); }, QStringLiteral("Bill Payment"), {}},
        {"daily expenses", [&] { return app::makePayments(c); }, QStringLiteral("Daily Expenses"),
         app::DailyExpenseTabState::kDayPath},
        {"tickets", [&] { return app::makeContactUs(c); }, QStringLiteral("Tickets"), app::support::kListTicketsPath},
        {"broadcast", [&] { return app::makeSettings(c); }, QStringLiteral("Broadcast"),
         app::settings_api::kBroadcastList.path},
        {"employees", [&] { return app::makeSettings(c); }, QStringLiteral("Employees"),
         app::settings_api::kEmployeeAccessList.path},
        {"delivery days", [&] { return app::makeSettings(c); }, QStringLiteral("Delivery Days"), {}},
        {"reports", [&] { return app::makeReports(c); }, QString(), {}},
        {"notifications", [&] { return app::makeNotificationsList(c); }, QString(), app::NotificationsScreenState::kListPath},
        {"booking detail", [&] { return app::makeBookingDetail(c, QStringLiteral("BK-17")); }, QString(),
         app::BookingDetailScreenState::kLoadPath},
        {"bill detail",
         [&] {
             return app::makeBillDetail(c, QStringLiteral("BR01/2025-26/0007"), QStringLiteral("Dry Clean"),
                                        QStringLiteral("Pending"), QStringLiteral("Asha Rao"), QStringLiteral("9876543210"),
                                        QStringLiteral("Pune"));
         },
         QString(), app::BillingDetailScreenState::kLoadPath},
        {"manage clients", [&] { return app::makeManageClients(c); }, QString(), {}},
        {"printer settings", [] { return app::makePrinterSettings(); }, QString(), {}},
    };
    // Opens the screen on its tab, loaded; gives the places the focus can stand.
    // The screen whose leaving Alt+Left shows: the pushed one, or the first
    // screen of a page with a navigator of its own.
    QPointer<QWidget> leaves;
    // Returns guarded pointers, since a reload or the closing of the screen may destroy the
    // controls. With tabs the places are the tab bar and up to three controls of the page; without
    // tabs the whole screen is searched and there is no tab bar to add.
    const auto open = [&](const Screen& s, QPointer<QWidget>& screen) {
        QList<QPointer<QWidget>> places;
        screen = s.make();
        nav()->push(screen);
        EXPECT_TRUE(testsupport::waitUntil([&] { return screen && screen->isVisible(); }));
        leaves = screen;
        if (auto* contact = qobject_cast<app::ContactUsPage*>(screen.data())) leaves = contact->frame()->navigator()->top();
        auto* hub = qobject_cast<app::AreaFrame*>(leaves.data());
        QWidget* page = leaves;
        if (hub) {
            if (!s.tab.isEmpty()) {
                const int index = int(hub->tabLabels().indexOf(s.tab));
                // indexOf gives -1 for a label the hub does not have, so a renamed tab is reported
                // here.
                EXPECT_GE(index, 0);
                testsupport::inLoop([&] { hub->selectTab(index); });
            }
            page = hub->currentPage();
            places << hub->tabBar();
        }
        if (!s.reload.isEmpty() && s.loadsOnOpen) EXPECT_TRUE(waitForRequests(s.reload));
        // The load must be over before the controls are gathered, or the list could hold those of
        // a half-filled page. It also keeps the opening's requests out of the count taken before
        // F5.
        EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); }));
        QList<QWidget*> controls;
        // The empty visible region rules out controls scrolled out of sight, which isVisible still
        // reports as visible. The order is that of the object tree, not of the Tab key.
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->visibleRegion().isEmpty())
                controls << w;
        // Five controls give the indexes 0, 2 and 4. A single one gives 0 three times, so the same
        // place is then tried three times.
        if (!controls.isEmpty())
            for (qsizetype i : {qsizetype(0), controls.size() / 2, controls.size() - 1}) places << controls[i];
        return places;
    };
    const auto close = [&](QPointer<QWidget>& screen) {
        testsupport::inLoop([&] {
            while (nav()->depth() > 1) nav()->pop();
        });
        testsupport::waitUntil([&] { return !screen; });
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        QPointer<QWidget> screen;
        // This first opening only counts the places; its widgets go with the screen when it is
        // closed.
        const int places = int(open(s, screen).size());
        close(screen);
        ASSERT_GT(places, 0);
        for (int p = 0; p < places; ++p) {
            // value(p) gives a null pointer if this opening has fewer places than the first one,
            // and the check below then stops the test instead of reading past the list.
            QPointer<QWidget> place = open(s, screen).value(p);  // the screen opened afresh for each place
            ASSERT_TRUE(place);
            SCOPED_TRACE(place->metaObject()->className() + (" " + place->objectName().toStdString()));
            place->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(place); }));
            if (!s.reload.isEmpty()) {
                // The server's count runs on over the earlier openings, so F5 is judged by one
                // request more than now, not by a fixed number.
                const int before = server.count(s.reload);
                testsupport::keyClick(place, Qt::Key_F5);
                EXPECT_TRUE(waitForRequests(s.reload, before + 1));
                EXPECT_TRUE(testsupport::waitUntil([&] { return testsupport::stillLoading(frame.get()).isEmpty(); }));
            }
            // The reload may have rebuilt the page and destroyed the control. Alt+Left is then
            // left out for this place; otherwise the focus is set again, as the reload may have
            // moved it.
            if (place) {
                place->setFocus(Qt::TabFocusReason);
                testsupport::keyClick(place, Qt::Key_Left, Qt::AltModifier);
                // A screen has been left when it is destroyed or no longer on top of the navigator
                // it stands in. For the contact page that is its inner navigator, so the outer
                // depth would not tell.
                EXPECT_TRUE(testsupport::waitUntil([&] { return !leaves || app::Navigator::of(leaves)->top() != leaves; }));
            }
            close(screen);
        }
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab step through the report tabs from a control of
// the report as from the tab bar.
TEST_F(ScreenKeys, CtrlShiftTabStepsBackThroughTheReportTabs) {
    auto* hub = qobject_cast<app::AreaFrame*>(app::makeReports(
        {QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"), QStringLiteral("Owner")}));
    ASSERT_NE(hub, nullptr);
    nav()->push(hub);
    ASSERT_TRUE(testsupport::waitUntil([&] { return hub->isVisible(); }));
    const int tabs = int(hub->tabLabels().size());
    // With at least three tabs, tab 1 is neither the first nor the last, so a step back from it
    // and the wrap to the end can be told apart.
    ASSERT_GT(tabs, 2);
    // Finds the first usable control of the page now in front, trying again while the report is
    // still being built. It gives null when none turns up, which press checks.
    const auto inPage = [&] {
        QWidget* page = hub->currentPage();
        QWidget* found = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) return (found = w) != nullptr;
            return false;
        }));
        return found;
    };
    // Written as std::function because two lambdas have different types and could not share one
    // list.
    for (auto from : {std::function<QWidget*()>(inPage), std::function<QWidget*()>([&] { return hub->tabBar(); })}) {
        testsupport::inLoop([&] { hub->selectTab(1); });
        // Calls from() at each press, as the step before has changed the page. A failed ASSERT
        // leaves only this lambda, so the test goes on to the check of the current tab.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
            QWidget* w = from();
            ASSERT_NE(w, nullptr);
            w->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(w); }));
            testsupport::keyClick(w, key, mods);
        };
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(hub->currentTab(), 0);
        // Tab with Shift must step back just as Backtab does, here wrapping from the first tab to
        // the last. With five tabs the walk is 1, 0, 4, 3, 4.
        press(Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(hub->currentTab(), tabs - 1);
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(hub->currentTab(), tabs - 2);
        press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(hub->currentTab(), tabs - 1);
    }
}

}  // namespace TEST_FILE_SCOPE
