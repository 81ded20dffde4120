// A sheet or question opened by a double click (or a triple click, or a click followed by
// presses on the window beneath) holds the keyboard: the presses reach the program as the X
// window system sends them, each to the window on top under the pointer, which that press
// makes the active window. The covered window never keeps the keys: the focus stays inside
// what opened, Tab moves within it and Escape closes it.
#include "dashboard_fixture.h"

#include <optional>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScrollArea>
#include <QTabBar>
#include <QWindow>

#include "reports/report_frame.h"
#include "settings/settings_request.h"
#include "ui/area_frame.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

namespace {

// The window on top at `global`: a sheet or dialog stands over the window it belongs to.
QWindow* windowAt(QPoint global) {
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->geometry().contains(global) &&
            (!found || found->isAncestorOf(w) || w->parentWidget()))
            found = w;
    return found ? found->windowHandle() : nullptr;
}

// Presses and releases as the X server hands them to the program: a press goes to the window on
// top under the pointer and makes it the active window (Qt asks for it, and with no window
// manager the server gives it at once); the release goes where its press went. The clock is the
// events' own: presses 80 ms apart make a double click.
class XPointer {
public:
    XPointer() : clock_(QTest::lastMouseTimestamp + 1000) {}
    ~XPointer() { QTest::lastMouseTimestamp = clock_ + 2 * QTest::mouseDoubleClickInterval; }

    // With `beforeActivation`, a window just opened under the pointer gets the press before
    // the window system's word that it is active (the window it belongs to still is), as X
    // hands a press that comes soon after the window was mapped.
    void press(QPoint global, bool beforeActivation = false) {
        bool activated = true;
        QMetaObject::Connection seen;
        testsupport::inLoop([&] {
            QWindow* on = windowAt(global);
            ASSERT_NE(on, nullptr);
            grab_ = on;
            QWidget* opened = nullptr;
            if (beforeActivation)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->windowHandle() == on && w->parentWidget()) opened = w;
            if (opened) QApplication::setActiveWindow(opened->parentWidget()->window());
            send(on, global, Qt::LeftButton, QEvent::MouseButtonPress);
            if (opened) {
                QApplication::setActiveWindow(opened);  // the window system's word, after the press
                return;
            }
            if (on == QGuiApplication::focusWindow()) return;
            activated = false;
            seen = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&activated, on](QWindow* now) {
                if (now == on) activated = true;
            });
            on->requestActivate();
        });
        // The window system's answer comes before the next input.
        EXPECT_TRUE(testsupport::waitUntil([&] { return activated; }));
        QObject::disconnect(seen);
    }
    void release(QPoint global) {
        testsupport::inLoop([&] {
            if (grab_) send(grab_, global, Qt::NoButton, QEvent::MouseButtonRelease);
        });
    }
    void click(QPoint global) {
        press(global);
        clock_ += 10;
        release(global);
        clock_ += 70;
    }
    // A click on a window opened by the click before, handed to it before its activation.
    void clickBeforeActivation(QPoint global) {
        press(global, true);
        clock_ += 10;
        release(global);
        clock_ += 70;
    }
    // Past the double-click time: the next press is a press of its own.
    void pause() { clock_ += 2 * QTest::mouseDoubleClickInterval; }

private:
    void send(QWindow* on, QPoint global, Qt::MouseButtons held, QEvent::Type type) {
        qt_handleMouseEvent(on, on->mapFromGlobal(QPointF(global)), QPointF(global), held, Qt::LeftButton, type,
                            Qt::NoModifier, int(clock_));
    }
    QPointer<QWindow> grab_;
    qint64 clock_;
};

// A key as the window system sends it: to the active window.
void xKey(Qt::Key key) {
    testsupport::inLoop([key] {
        if (QWindow* active = QGuiApplication::focusWindow()) QTest::keyClick(active, key);
    });
}

QPoint centreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// The focus as the user sees it: which control, by its kind, name and label.
std::string focusSeen() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return "nothing";
    std::string out = std::string(w->metaObject()->className()) + " " + w->objectName().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out += " \"" + b->text().toStdString() + "\"";
    return out;
}

// A point of `button` (on the screen) over which `over` shows a control that takes a click's
// focus and does not hold the focus now; none when no such point is.
std::optional<QPoint> controlOver(const QWidget* over, const QWidget* button) {
    const QRect r(button->mapToGlobal(QPoint()), button->size());
    for (int y = r.top() + 2; y < r.bottom() - 1; y += 2)
        for (int x = r.left() + 2; x < r.right() - 1; x += 4) {
            const QPoint p(x, y);
            QWidget* w = over->childAt(over->mapFromGlobal(p));
            if (w && (w->focusPolicy() & Qt::ClickFocus) && w != QApplication::focusWidget()) return p;
        }
    return std::nullopt;
}

QWidget* shownNamed(QWidget* root, const QString& name) {
    for (QWidget* w : root->findChildren<QWidget*>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

}  // namespace

class DoubleClickOpen : public dashtest::DashboardFixture {
public:
    void SetUp() override {
        DashboardFixture::SetUp();
        // The rating prompt has had its turn: no dashboard asks for it over the rows.
        app::Preferences::instance().setBool(QStringLiteral("rate_prompt_shown"), true);
        app::ReportState::setShowDelayForTesting(0);
        server.on(app::settings_api::kBroadcastList.path, testsupport::Answer::json(R"({"status":"success","data":[
  {"id":"5","title":"Diwali Sale","message":"20% off","start_at":"2030-01-01 10:00:00","end_at":"2030-01-03 10:00:00","is_active":"1"}]})"));
    }
    // Shop Timing's Holiday tab: its date tile lies under the date picker's card.
    QWidget* holidayTab() {
        namespace api = app::settings_api;
        server.on(api::kGetShopTiming.path, testsupport::Answer::json(R"({"status":"success","data":{"open_time":"09:30:00",
 "close_time":"19:00","lunch_start":"13:00","lunch_end":"14:00","working_days":"Mon, Tue, Wed, Thu, Fri, Sat"}})"));
        server.on(api::kGetHolidays.path, testsupport::Answer::json(R"({"status":"success","data":[]})"));
        server.on(api::kGetTempClosures.path, testsupport::Answer::json(R"({"status":"success","data":[]})"));
        QWidget* screen = areaTab(app::Area::Settings, QStringLiteral("Shop Timing"));
        QTabBar* tabs = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] { return (tabs = screen->findChild<QTabBar*>(QStringLiteral("ShopTimingTabs"))); }));
        if (tabs) testsupport::inLoop([tabs] { tabs->setCurrentIndex(tabs->count() > 1 ? 1 : 0); });
        return screen;
    }
    void TearDown() override {
        DashboardFixture::TearDown();
        app::ReportState::setShowDelayForTesting(300);
    }

    // The area's screen over the dashboard, on the tab labelled `tab`.
    QWidget* areaTab(app::Area area, const QString& tab) {
        auto* screen = app::makeAreaScreen(area, {QStringLiteral("1001"), QStringLiteral("BR01"),
                                                  QStringLiteral("Premium"), QStringLiteral("Owner")});
        nav()->push(screen);
        auto* hub = qobject_cast<app::AreaFrame*>(screen);
        if (!hub) hub = screen->findChild<app::AreaFrame*>();
        EXPECT_NE(hub, nullptr);
        if (!hub) return screen;
        const int at = hub->tabLabels().indexOf(tab);
        EXPECT_GE(at, 0) << tab.toStdString();
        testsupport::inLoop([&] { hub->selectTab(at); });
        return screen;
    }

    // What opened: a window of its own named `name`, or the frame's overlay of that name.
    QWidget* opened(const QString& name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != frame.get() && w->isVisible() && w->objectName() == name) return w;
        if (app::ModalOverlay* o = app::ModalOverlay::openIn(frame.get()); o && o->objectName() == name) return o;
        return nullptr;
    }
    bool holdsKeys(const QWidget* over) const {
        QWidget* focus = QApplication::focusWidget();
        return over && focus && (focus == over || over->isAncestorOf(focus)) &&
               QGuiApplication::focusWindow() == over->window()->windowHandle();
    }
};

TEST_F(DoubleClickOpen, WhatAClickPatternOpensHoldsTheKeysAndEscapeClosesIt) {
    struct Row {
        const char* name;
        std::function<QWidget*(DoubleClickOpen&)> reach;  // the screen that shows the button
        QString button;
        QString opens;
        bool window;  // a window of its own (else an overlay inside the frame)
    };
    const auto onDashboard = [](DoubleClickOpen&) -> QWidget* { return nullptr; };
    const auto reports = [](DoubleClickOpen& t) { return t.areaTab(app::Area::Reports, QStringLiteral("Summary")); };
    const auto tab = [](app::Area area, const char* label) {
        return [area, label](DoubleClickOpen& t) { return t.areaTab(area, QString::fromUtf8(label)); };
    };
    const QList<Row> rows{
        {"Summary's bill type", reports, QStringLiteral("ReportChoice_billType"), QStringLiteral("SelectorSheet"), true},
        {"Summary's From date", reports, QStringLiteral("ReportFromDate"), QStringLiteral("DatePicker"), false},
        // Its sheet's tiles stand over the button that opened it.
        {"Paid Bills' mode of payment", tab(app::Area::Reports, "Paid Bills"), QStringLiteral("ReportChoice_billMOP"),
         QStringLiteral("SelectorSheet"), true},
        {"Bill Payment's bill type", tab(app::Area::Payments, "Bill Payment"), QStringLiteral("PaymentBillTypeButton"),
         QStringLiteral("SelectorSheet"), true},
        {"Bill wise's bill type", tab(app::Area::Search, "Bill wise"), QStringLiteral("BillTypeBox"),
         QStringLiteral("SelectorSheet"), true},
        {"Date wise's bill type", tab(app::Area::Search, "Date wise"), QStringLiteral("BillTypeBox"),
         QStringLiteral("SelectorSheet"), true},
        {"Mob No. wise's bill type", tab(app::Area::Search, "Mob No. wise"), QStringLiteral("BillTypeBox"),
         QStringLiteral("SelectorSheet"), true},
        {"the broadcast's delete question", tab(app::Area::Settings, "Broadcast"), QStringLiteral("DeleteEntry"),
         QStringLiteral("DeleteBroadcastDialog"), true},
        {"the holiday's date picker, its card over the tile", [](DoubleClickOpen& t) { return t.holidayTab(); },
         QStringLiteral("Holiday Date *"), QStringLiteral("DatePicker"), false},
        {"the share sheet", onDashboard, QStringLiteral("Share App Link"), QStringLiteral("ShareAppSheet"), true},
        {"the exit question", onDashboard, QStringLiteral("Logout"), QStringLiteral("ExitQuestionDialog"), true},
    };
    // Each pattern: the clicks at the button (its centre on the screen) and at a place of the
    // window beneath that the opened sheet or question leaves uncovered.
    struct Pattern {
        const char* name;
        std::function<void(XPointer&, QPoint button, QPoint beside)> clicks;
        bool windowsOnly;  // a press on an overlay's backdrop closes it, as it should
        // Its presses after the first belong to the first click (a double or triple click): they
        // act on nothing, and the focus stays where the first click's opening put it.
        bool burst = false;
    };
    const QList<Pattern> patterns{
        // Where one click leaves the focus in what opened is where every pattern must leave it.
        {"a click", [](XPointer& x, QPoint at, QPoint) { x.click(at); }, false, true},
        {"a double click", [](XPointer& x, QPoint at, QPoint) { x.click(at), x.click(at); }, false, true},
        {"a double click, the window opened active only after its second press",
         [](XPointer& x, QPoint at, QPoint) { x.click(at), x.clickBeforeActivation(at); }, true, true},
        {"a triple click", [](XPointer& x, QPoint at, QPoint) { x.click(at), x.click(at), x.click(at); }, false, true},
        {"a click, then a press on the button beneath released over the sheet",
         [](XPointer& x, QPoint at, QPoint) {
             x.click(at);
             x.pause();
             x.press(at);
             x.release(at + QPoint(0, 40));
         },
         true},
        {"a click, then a click on the dimmed window beneath",
         [](XPointer& x, QPoint at, QPoint beside) {
             x.click(at);
             x.pause();
             x.click(beside);
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open({}, QSize(800, 600));  // the offscreen screen's size: every point of the window is on it
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        ASSERT_TRUE(settled(dashboard()));
        QWidget* screen = row.reach(*this);
        if (!screen) screen = dashboard();
        ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == frame->windowHandle(); })) << [] {
            std::string out = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString() : "none";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) out += " " + std::string(w->metaObject()->className()) + ":" + w->objectName().toStdString();
            return out;
        }();
        std::string clickFocus;
        std::optional<QPoint> overAControl;
        for (const Pattern& pattern : patterns) {
            if (pattern.windowsOnly && !row.window) continue;
            SCOPED_TRACE(pattern.name);
            // The exit question comes from the drawer, which closes as the question opens.
            if (row.button == QLatin1String("Logout"))
                testsupport::inLoop([this] { this->dashboard()->setDrawerOpen(true); });
            QWidget* button = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] { return (button = shownNamed(screen, row.button)) != nullptr; }));
            // Scrolled into the window's view, as the user scrolls to it.
            testsupport::inLoop([&] {
                for (QWidget* p = button->parentWidget(); p; p = p->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(button);
            });
            ASSERT_TRUE(testsupport::waitUntil([&] { return frame->geometry().contains(centreOf(button)); }));
            // Where a window of its own opens over the button, the clicks after the first aim at a
            // point of the button that a control of that window covers, as at some window sizes.
            const QPoint at = pattern.burst ? overAControl.value_or(centreOf(button)) : centreOf(button);
            const QPoint beside = frame->mapToGlobal(QPoint(frame->width() / 2, 4));  // the top bar, above any sheet
            {
                XPointer x;
                pattern.clicks(x, at, beside);
            }
            QWidget* over = nullptr;
            ASSERT_TRUE(testsupport::waitUntil([&] { return (over = opened(row.opens)) != nullptr; }))
                << row.opens.toStdString() << " never opened; clicked at " << at.x() << "," << at.y() << " on "
                << (windowAt(at) ? windowAt(at)->objectName().toStdString() : "nothing");
            const QPointer<QWidget> open(over);
            EXPECT_TRUE(testsupport::waitUntil([&] { return holdsKeys(open); }))
                << "the keys stay with " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing")
                << " in " << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString() : "no window");
            // The focus stands where a single click puts it (the current choice of a sheet), not on
            // what the pointer was over when a later press came.
            if (clickFocus.empty()) {
                testsupport::inLoop([] {});  // a focus given on the next turn has come
                clickFocus = focusSeen();
                if (row.window) overAControl = controlOver(open, button);
            } else if (pattern.burst) {
                testsupport::waitUntil([&] { return focusSeen() == clickFocus; });
                EXPECT_EQ(focusSeen(), clickFocus);
            }
            // Tab moves within it.
            const QPointer<QWidget> before = QApplication::focusWidget();
            xKey(Qt::Key_Tab);
            EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() != before && holdsKeys(open); }))
                << "Tab did not move inside " << row.opens.toStdString();
            // Escape closes it, and the keys go back to the window beneath.
            xKey(Qt::Key_Escape);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !open || !open->isVisible(); }))
                << row.opens.toStdString() << " still open after Escape";
            ASSERT_TRUE(testsupport::waitUntil([&] { return !opened(row.opens); }));
            ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == frame->windowHandle(); }));
        }
    }
}

}  // namespace TEST_FILE_SCOPE
