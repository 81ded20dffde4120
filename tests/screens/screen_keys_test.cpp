// The keys every screen answers wherever the focus is: Alt+Left goes back,
// F5 reloads, Ctrl+Tab and Ctrl+Shift+Tab step through an area's tabs; and
// the bill entry's delivery date, picked without a mouse.
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QLabel>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing_test_support.h"
#include "ui/area_frame.h"
#include "ui/modal_overlay.h"

using namespace billtest;
using app::BillKind;

namespace {

// A tab page as the settings tabs are: a scroll area holding a field, a
// table, and F5 read by the page itself.
class Page : public QWidget {
public:
    explicit Page(int* reloads) : reloads_(reloads) {
        setProperty("reloadsOnF5", true);
        auto* col = new QVBoxLayout(this);
        scroll = new QScrollArea(this);
        scroll->setFocusPolicy(Qt::StrongFocus);
        auto* inside = new QWidget;
        auto* inner = new QVBoxLayout(inside);
        field = new QLineEdit(inside);
        inner->addWidget(field);
        scroll->setWidget(inside);
        scroll->setWidgetResizable(true);
        col->addWidget(scroll);
        table = new QTableWidget(3, 3, this);
        col->addWidget(table);
    }
    QScrollArea* scroll;
    QLineEdit* field;
    QTableWidget* table;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F5) {
            ++*reloads_;
            return;
        }
        QWidget::keyPressEvent(e);
    }

private:
    int* reloads_;
};

class ScreenKeys : public BillFrame {
protected:
    app::AreaFrame* pushArea(int* reloads) {
        auto* area = new app::AreaFrame({QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                         QStringLiteral("Owner")},
                                        QStringLiteral("Area"));
        area->setBackAction(app::AreaFrame::Back::Pop);
        QList<app::AreaFrame::Tab> tabs;
        for (const char* label : {"One", "Two", "Three"})
            tabs << app::AreaFrame::Tab{QString::fromLatin1(label), QString(), [reloads] { return new Page(reloads); }};
        area->setTabs(tabs);
        nav()->push(area);
        EXPECT_TRUE(testsupport::waitUntil([&] { return area->isVisible(); }));
        return area;
    }
    static Page* page(app::AreaFrame* area) { return static_cast<Page*>(area->currentPage()); }
};

}  // namespace

TEST_F(ScreenKeys, AltLeftGoesBackAndF5ReloadsWhereverTheFocusIs) {
    struct Place {
        const char* name;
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
        auto* area = pushArea(&reloads);
        QWidget* w = place.widget(area);
        w->setFocus();
        ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(w); }));
        testsupport::keyClick(w, Qt::Key_F5);
        EXPECT_EQ(reloads, 1);  // once, whether the page saw it on the way up or was handed it
        EXPECT_EQ(area->currentTab(), 0);
        const int depth = nav()->depth();
        testsupport::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == depth - 1; }));
    }
}

TEST_F(ScreenKeys, AnOpenOverlayKeepsAltLeftForItself) {
    int reloads = 0;
    auto* area = pushArea(&reloads);
    auto* overlay = new app::ModalOverlay(page(area));
    overlay->open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(area) != nullptr; }));
    const int depth = nav()->depth();
    testsupport::keyClick(overlay, Qt::Key_Left, Qt::AltModifier);
    testsupport::keyClick(page(area)->field, Qt::Key_Left, Qt::AltModifier);
    testsupport::pump(30);
    EXPECT_EQ(nav()->depth(), depth);
    testsupport::keyClick(overlay, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return app::ModalOverlay::openIn(area) == nullptr; }));
    testsupport::keyClick(page(area)->field, Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->depth() == depth - 1; }));
}

TEST_F(ScreenKeys, CtrlTabAndCtrlShiftTabStepThroughTheTabsFromInsideAPage) {
    int reloads = 0;
    auto* area = pushArea(&reloads);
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
    testsupport::keyClick(focusTable(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(area->currentTab(), 2);
}

TEST_F(ScreenKeys, TheDeliveryDateIsPickedByKeyboardAndStartBillingTakesTheFocus) {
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
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(s)) != nullptr; }));
    testsupport::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->deliveryTile()); }));

    // Enter opens it; Right and Enter on the days pick the next day.
    testsupport::keyClick(s->deliveryTile(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return (picker = app::ModalOverlay::openIn(s)) != nullptr; }));
    auto* calendar = picker->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QWidget* f = QApplication::focusWidget();
        return f && calendar->isAncestorOf(f);
    }));
    QWidget* days = QApplication::focusWidget();
    testsupport::keyClick(days, Qt::Key_Right);
    testsupport::keyClick(days, Qt::Key_Return);
    const QString wanted = QDate::currentDate().addDays(4).toString(QStringLiteral("dd-MM-yyyy"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return s->deliveryDateValue()->text() == wanted; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testsupport::focusedIn(s->startBillingButton()); }));

    // Alt+Left from the entry screen goes where its back arrow goes: a new main menu.
    testsupport::keyClick(s->startBillingButton(), Qt::Key_Left, Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::MenusScreen>() != nullptr; }));
}
