// Every overlay and dialog of the program, closed in each way it can close
// (its buttons, Enter where it acts, Escape, a click beside the card, its
// screen closing), the input arriving inside the running event loop. The
// waiter must resume exactly once: the effect (a request, a value, a print)
// happens once or not at all, the busy state clears, nothing stays open and
// nothing happens once the screen has gone. Overlays and their buttons are
// found by object name only.
#include "billing_test_support.h"
#include "dashboard_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "billing/bill_summary_screen.h"
#include "engine/engine.h"
#include "engine/plugin_channels.h"
#include "loopback_printer.h"
#include "manage_clients/edit_client_screen.h"
#include "manage_clients/edit_client_state.h"
#include "manage_clients/new_client_screen.h"
#include "printing/labels/printer_socket_sender_io.h"
#include "printing/services/bill_print_data_service.h"
#include "printing/services/printer_config_repository.h"
#include "printing/ui/printer_edit_dialog.h"
#include "printing/ui/printer_settings_screen.h"
#include "ui/picker_tile.h"
#include "signin/user_registration_form.h"
#include "ui/modal_overlay.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::BillKind;
using app::ModalOverlay;
using testsupport::Answer;
using testsupport::FakePlugins;

namespace {

// ---- Ways of closing -------------------------------------------------------------

// A closing input for the open overlay or dialog `shown`.
using Close = std::function<void(QWidget* shown)>;

// One row of a table: how it closes and what the program then takes (empty:
// nothing; for rows without a value, any text marks "taken").
struct Way {
    // Goes into SCOPED_TRACE and into closeBy's failure text, so a failing run of a table tells
    // which row it was.
    const char* name;
    // Called once per row with the widget that is open at that time. kClientDateWays leaves it
    // null in one row, and its two tests must fill it in before they use the row.
    Close close;
    QString taken;
};

// Uses EXPECT, not ASSERT, because gtest's fatal assertions compile only in functions that return
// void. A null `in` ends in the same recorded failure as a name that is not found.
QWidget* child(QWidget* in, const QString& name) {
    QWidget* w = in ? in->findChild<QWidget*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Takes the first button whose text matches. Each "&" is dropped from the button's own text but
// not from `text`, so a caller passes the plain words: "Save" finds a button that reads "&Save".
QAbstractButton* buttonText(QWidget* in, const QString& text) {
    // Shortcut marks aside: the platform may write "&OK".
    for (QAbstractButton* b : in->findChildren<QAbstractButton*>())
        if (QString(b->text()).remove(QLatin1Char('&')) == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// Only the name is captured, by value. The tables are built before any overlay exists, so the
// button has to be looked up when the row runs and not when the table is written.
Close press(const QString& name) {
    return [name](QWidget* o) { testsupport::mouseClick(child(o, name), Qt::LeftButton); };
}
// The same late lookup as press, by the visible text, for dialogs whose buttons the test finds by
// their words.
Close clickText(const QString& text) {
    return [text](QWidget* o) { testsupport::mouseClick(buttonText(o, text), Qt::LeftButton); };
}
// Return on `w` once it has the keyboard focus (or its focus proxy has).
void returnOn(QWidget* w) {
    // `w` is captured by value, and the focus change and the key go into one piece of work for the
    // event loop, so nothing else gets a turn to move the focus between them.
    testsupport::inLoop([w] {
        w->setFocus(Qt::TabFocusReason);
        // keyClick delivers to exactly the widget it is given and does not follow a focus proxy.
        // Asking who has the focus now finds the inner widget that really takes the keys, as with
        // a calendar that hands its focus to the view inside it.
        QWidget* f = QApplication::focusWidget();
        if (!f || f->window() != w->window()) f = w;  // its window is not the active one yet
        QTest::keyClick(f, Qt::Key_Return);
    });
}
// Moves the focus to the named widget first, so the row shows what Return does there and says
// nothing about where the focus was on opening. enterOnFocus covers that.
Close enterOn(const QString& name) {
    return [name](QWidget* o) { returnOn(child(o, name)); };
}
Close enterOnText(const QString& text) {
    return [text](QWidget* o) { returnOn(buttonText(o, text)); };
}
// Return on whatever holds the focus when it opens.
Close enterOnFocus() {
    // Leaves the focus where it is, so a row using this also fixes which widget must hold it on
    // opening. In the repeat bill and remove item questions that is Cancel, and Return must
    // therefore take nothing.
    return [](QWidget* o) {
        testsupport::inLoop([o] {
            // The window's focus widget: a loaded machine may leave the window inactive, and then
            // the application has no focus widget at all.
            QWidget* f = o->window()->focusWidget();
            // The overlay itself counts as inside. Focus left on the screen underneath fails here,
            // since Return would then act on the wrong widget.
            EXPECT_TRUE(f && (f == o || o->isAncestorOf(f))) << "the focus is not inside";
            QTest::keyClick(f ? f : o, Qt::Key_Return);
        });
    };
}
Close escape() {
    return [](QWidget* o) {
        testsupport::inLoop([o] {
            // The key goes to the focused widget when that lies inside `o`, as a real key press
            // would, and reaches the overlay by way of its parents if no child accepts it. Focus
            // elsewhere, or none, sends it straight to `o`, so it cannot land on the screen below.
            QWidget* f = QApplication::focusWidget();
            QTest::keyClick(f && (f == o || o->isAncestorOf(f)) ? f : o, Qt::Key_Escape);
        });
    };
}
Close outside() {
    // The point (3, 3) is in the overlay's top left corner, so this works only for an overlay that
    // covers more than its card. The tables for plain dialogs have no such row.
    return [](QWidget* o) { testsupport::mouseClick(o, Qt::LeftButton, {}, QPoint(3, 3)); };
}

// Until `shown` has gone (closed, hidden or deleted).
bool gone(const QPointer<QWidget>& shown, std::chrono::milliseconds limit = 2000ms) {
    // Three endings count: the object was deleted, it was hidden, or an overlay reports itself
    // closed although it may still be visible. The null test comes before isVisible because a
    // deleted widget turns the QPointer null and must not be called.
    return testsupport::waitUntil(
        [&] {
            // The cast gives null for a null pointer and for a QDialog, so the isClosed test
            // applies to overlays alone and dialogs are judged by deletion and visibility.
            auto* overlay = qobject_cast<ModalOverlay*>(shown.data());
            return !shown || !shown->isVisible() || (overlay && overlay->isClosed());
        },
        limit);
}

// The frame's open overlay named `name` (waits for it).
ModalOverlay* waitOverlayIn(QWidget* frame, const QString& name) {
    ModalOverlay* found = nullptr;
    // The result of the wait is dropped on purpose of the check below: after three seconds without
    // the right overlay the caller gets null and decides how to fail.
    testsupport::waitUntil([&] {
        found = ModalOverlay::openIn(frame);
        return found && found->objectName() == name && found->isVisible();
    }, 3000ms);
    // The name is compared again because the wait may have timed out with a different overlay
    // open. That one must not be handed out as the one asked for.
    return found && found->objectName() == name ? found : nullptr;
}

// Closes `shown` by `way`; true once it has gone.
bool closeBy(QWidget* widget, const Way& way) {
    // The QPointer has to exist before the closing input, since that input may delete the widget.
    // From here on the raw pointer is no longer used.
    QPointer<QWidget> shown(widget);
    // Read now because the object may be gone by the time a failure has to name it.
    const QString name = shown ? shown->objectName() : QString();
    way.close(shown);
    const bool closed = gone(shown);
    EXPECT_TRUE(closed) << name.toStdString() << " still open after " << way.name;
    return closed;
}

// Closes the open dialog `shown` by `way`; the waiter deletes what it opened.
void closeDialog(QDialog* shown, const Way& way) {
    // openDialog returns null on a timeout, and tests pass its result straight in, so this is
    // where a dialog that never appeared is reported. A fatal failure here leaves this function,
    // not the calling test.
    ASSERT_NE(shown, nullptr);
    QPointer<QWidget> d(shown);
    ASSERT_TRUE(closeBy(shown, way));
    // closeBy is already content with a hidden dialog. This second wait asks for the object itself
    // to be destroyed, which shows as the QPointer turning null, so a dialog that is merely hidden
    // and kept fails the row.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !d; })) << "left behind after " << way.name;
}

// The visible dialog named `name` under `root` (waits for it).
QDialog* openDialog(QWidget* root, const QString& name) {
    QDialog* found = nullptr;
    // Hidden dialogs of the same name are passed over, since a closed one may still await
    // deletion. Should several be visible, the last in findChildren's order is returned. A null
    // name matches dialogs of any name, which PrinterEditDialog uses.
    testsupport::waitUntil([&] {
        found = nullptr;
        if (root)
            for (QDialog* d : root->findChildren<QDialog*>(name))
                if (d->isVisible()) found = d;
        return found != nullptr;
    }, 3000ms);
    return found;
}

// Counts whatever its name, so a second dialog opened by mistake is noticed too. Closed dialogs
// that are not yet deleted do not count. `root` must not be null.
int visibleDialogs(QWidget* root) {
    int n = 0;
    for (QDialog* d : root->findChildren<QDialog*>()) n += d->isVisible() ? 1 : 0;
    return n;
}

// ---- The bill screens ------------------------------------------------------------

const QString kCloths = app::BillKinds::kClothListPath;
const QString kRate = app::BillKinds::kClothRatePath;
const QString kTypes = app::BillKinds::of(BillKind::DryClean).workTypesPath;
const QString kDays = app::BillKinds::kDeliveryDaysPath;
const QString kLookup = app::BillKinds::kClientLookupPath;
// The paths written out here are the ones whose requests the rows count or answer directly; they
// must equal what the program sends, or the scripted answers are not found.
const QString kCreate = QStringLiteral("/applications/varorivova/billing/dryclean/create_bill.php");
const QString kRemove = QStringLiteral("/applications/varorivova/billing/dryclean/dryclean_item_remove.php");
const QString kShop = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");
const QString kPrintData = QStringLiteral("/applications/varorivova/printing/get_all_bill_print_data.php");
// The order matters to WorkTypeSheet: "Normal DC" is the tile expected to hold the focus on
// opening, and "Express" is the one at index 1 that the click takes.
const QByteArray kTypesBody = R"({"status":"success","data":[{"dc_type":"Normal DC"},{"dc_type":"Express"}]})";
// Numbers come partly as JSON numbers and partly as strings, so the summary has to read both. The
// header agrees with the items: 2 + 3 gives the quantity 5, and 100 + 250 gives the amount 350.
const QByteArray kBill = R"({"success":true,
 "header":{"tot_qty":"5","bill_amt":350,"tot_gst_rate":0,"tot_gst_amt":0,"grand_amt":"350"},
 "items":[{"bill_item_no":101,"cloth_name":"Shirt","work_type":"Normal DC","qty":2,"rate":"50.00","amount":100},
          {"bill_item_no":102,"cloth_name":"Saree","work_type":"Steam","qty":"3","rate":100,"amount":"250"}]})";
// Describes the same bill that openSummary opens: id 512, number B/7, client Ravi Kumar.
const QByteArray kPrintAnswer = R"({"success":true,"billTitle":"Dry Clean Bill",
 "shop":{"name":"Quenbys Laundry","address":"12 MG Road","area":"Kothrud","city":"Pune","contact":"9000000000","gstNo":""},
 "bill":{"bill_id":"512","billNo":"B/7","billDate":"2026-12-14 10:30:00","billDateDisplay":"14/12/2026",
         "deliveryDate":"2026-12-17","deliveryDateDisplay":"17/12/2026"},
 "client":{"name":"Ravi Kumar","mobile":"9876543210","pendingAmt":"0.00","advanceAmt":"0.00"},
 "items":[{"cloth_name":"Shirt","qty":"2","rate":"50.00","amount":"100.00"}],
 "totals":{"totalQty":"2","billAmt":"100.00","gstRate":"0.00","gstAmt":"0.00","grandAmt":"100.00"}})";

// The date in the form the delivery tile shows, counted from today: on 14 December 2026, day(3) is
// "17-12-2026". Expected values are computed this way because the proposed date moves with the
// calendar.
QString day(int offset) { return QDate::currentDate().addDays(offset).toString(QStringLiteral("dd-MM-yyyy")); }

// Scripts the answers the bill screens need before a test opens one. Rows then call server.clear()
// and count requests by path, so they depend on clear() resetting the counts while the answers set
// here stay in force.
class BillRoads : public billtest::BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
        app::BillSummaryScreenState::setRequestLimitForTesting(0ms);
        server.on(kCloths, Answer::json(R"({"status":"success","data":[{"cloth_name":"Shirt"},{"cloth_name":"Saree"}]})"));
        server.on(kRate, Answer::json(R"({"status":"success","bills":[{"dc_rate":"60","job_rate":"70"}]})"));
        server.on(kTypes, Answer::json(kTypesBody));
        // The "3" for dryclean, sent as a string, is why openEntry waits for day(3) and why the
        // closing rows of DeliveryDatePicker expect that same date.
        server.on(kDays, Answer::json(R"({"success":true,"data":{"washing":2,"dryclean":"3","press":"1","other":4}})"));
        server.on(kLookup, Answer::json(R"({"status":"success","data":[{"c_name":"Asha Rao","mobile":"9876543210"}]})"));
        server.on(app::BillKinds::of(BillKind::DryClean).viewItemsPath(), Answer::json(kBill));
        server.on(kShop, Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenbys","user_shop_logo":""}})"));
        server.on(kPrintData, Answer::json(kPrintAnswer));
        server.on(kRemove, Answer::json(R"({"success":true})"));
    }
    void TearDown() override {
        // The port is set through a free function and so outlives the fixture. LabelSheet points
        // it at its own loopback printer, and without this line later tests would inherit that
        // port.
        app::printersocket::setPortForTesting(0);
        BillFrame::TearDown();
    }

    // The frame's open overlay named `name` (waits for it).
    ModalOverlay* waitOverlay(const QString& name) { return waitOverlayIn(frame.get(), name); }
    // Ignores the overlay and pops the screen beneath it. The screen may be destroyed by this,
    // which is why rows hold it in a QPointer and guard their later checks with `if (s)`.
    Close screenClosed() {
        return [this](QWidget*) { testsupport::inLoop([this] { nav()->pop(); }); };
    }
    // Closes the open overlay `name` by `way`; true once it has gone.
    bool closeOverlay(const QString& name, const Way& way) {
        // False stands for both an overlay that never opened and one that did not close, so a
        // single ASSERT_TRUE in a row ends the test in either case before it goes on with a wrong
        // state.
        ModalOverlay* o = waitOverlay(name);
        EXPECT_NE(o, nullptr) << name.toStdString();
        return o && closeBy(o, way);
    }
    // Back to the home screen for the next row.
    void home() {
        while (nav()->depth() > 1) nav()->pop();
        // Not asserted: the rows have already checked that nothing is open. This only gives a
        // closing overlay up to half a second, so that the next row's waitOverlay does not meet an
        // old one.
        testsupport::waitUntil([&] { return ModalOverlay::openIn(frame.get()) == nullptr; }, 500ms);
        testsupport::pump(20);
    }

    app::BillItemsScreen* openItems() {
        app::BillRoute r{"1001", "BR01", "Owner", "Owner", "77", "D/1", "01-04-2025", "04-04-2025", "Asha", "9876543210", {}};
        auto* s = app::makeBillItemsScreen(BillKind::DryClean, r);
        nav()->push(s);
        // Both lists must have arrived before a row clicks a tile. WorkTypeSheet also counts its
        // requests from this finished first load.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !s->state()->isLoadingClothes && !s->state()->isLoadingTypes; }));
        return s;
    }
    // A bill entry screen with a client filled in and its delivery date proposed.
    app::BillEntryScreen* openEntry() {
        // The user's four values are the same ones the other bill screens here are opened with, so
        // the rows differ only in the way of closing.
        const app::UserContext ctx{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")};
        auto* s = app::makeBillEntryScreen(BillKind::DryClean, ctx, std::nullopt, std::nullopt);
        nav()->push(s);
        EXPECT_TRUE(testsupport::waitUntil([&] { return s->state()->showContent; }));
        s->mobileField()->setText(QStringLiteral("9876543210"));
        s->nameField()->setText(QStringLiteral("Ravi Kumar"));
        // Waits for the date worked out from the server's delivery days. A picker opened earlier
        // could be overtaken by that answer, and "unchanged" would then have no fixed value to
        // compare with.
        EXPECT_TRUE(testsupport::waitUntil([&] { return s->deliveryDateValue()->text() == day(3); }));
        return s;
    }
    app::BillSummaryScreen* openSummary() {
        const app::BillSummaryRoute r{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                      QStringLiteral("Owner"), QStringLiteral("512"), QStringLiteral("B/7"),
                                      QStringLiteral("14-12-2026"), QStringLiteral("17-12-2026"), QStringLiteral("Ravi Kumar"),
                                      QStringLiteral("9876543210")};
        nav()->push(app::makeBillSummary(BillKind::DryClean, r));
        // The factory's result goes straight to the navigator, and the typed pointer is read back
        // from its top screen.
        auto* s = top<app::BillSummaryScreen>();
        // Loading being over is not enough: the Print button may appear later, after a delay that
        // SetUp cuts to 0. A click before it is visible would open nothing.
        EXPECT_TRUE(testsupport::waitUntil([s] { return !s->state()->_isLoading && s->printButton()->isVisible(); }));
        return s;
    }
    // Writes the stored printer list directly, with one wifi printer for bills at the loopback
    // address. Bill Print needs such an entry; NoBillPrinterDialog depends on this not having been
    // called.
    void storeBillPrinter(quint16 port) {
        app::Preferences::instance().setString(
            app::PrinterConfigRepository::kKey,
            QStringLiteral(R"([{"id":"p","name":"Counter","type":"bill","connectionType":"wifi","config":{"ip":"127.0.0.1","port":%1}}])")
                .arg(port));
    }
    // "Print Options" from the Print button.
    void openPrintOptions(app::BillSummaryScreen* s) { testsupport::mouseClick(s->printButton(), Qt::LeftButton); }
    // Picks a tile of a sheet that openPrintOptions has already asked for. A missing sheet ends
    // only this helper, and the caller then fails at its own wait for the next overlay.
    void tapTile(const char* tile) {
        ModalOverlay* sheet = waitOverlay(QStringLiteral("PrintOptionsSheet"));
        ASSERT_NE(sheet, nullptr);
        testsupport::mouseClick(child(sheet, QString::fromLatin1(tile)), Qt::LeftButton);
    }
    // Relies on top giving null when the screen on top is of another type, so a settings page
    // lying deeper in the stack does not count.
    bool settingsOnTop() { return top<app::PrinterSettingsScreen>() != nullptr; }
};

// The effect of choosing a cloth is a request for its rate, so that request is what gets counted.
// The click takes index 1, "Saree", while Return in the search field with nothing typed takes the
// first entry, "Shirt".
TEST_F(BillRoads, ClothPicker) {
    const Way ways[] = {
        {"a click on a row",
         [](QWidget* o) { testsupport::mouseClick(o->findChildren<QWidget*>(QStringLiteral("ClothRow")).value(1), Qt::LeftButton); },
         "Saree"},
        {"Return in the search field", enterOn(QStringLiteral("Search Cloth")), "Shirt"},
        {"Escape", escape(), {}},
        {"a click beside the card", outside(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        server.clear();
        const int notices = noticeCount();
        // A QPointer, as the last row destroys the screen while the test still holds it.
        QPointer<app::BillItemsScreen> s = openItems();
        testsupport::mouseClick(child(s, QStringLiteral("ClothTile")), Qt::LeftButton);
        ASSERT_TRUE(closeOverlay(QStringLiteral("ClothPicker"), w));
        if (!w.taken.isEmpty())
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kRate) == 1 && !s->state()->isFetchingRate; }));
        // The wait above stops at the first rate request. This pause gives a wrongly repeated one
        // the time to arrive, so that the exact count below can see it.
        testsupport::pump(50);
        EXPECT_EQ(server.count(kRate), w.taken.isEmpty() ? 0 : 1);
        // A picker closed without a choice must leave the placeholder text as it was.
        if (s) EXPECT_EQ(s->clothValue()->text(), w.taken.isEmpty() ? QStringLiteral("Select Cloth") : w.taken);
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        EXPECT_EQ(noticeCount(), notices);
        home();
    }
}

// Besides choosing and closing, covers the sheet with an empty list. There the closing input is
// Retry, which takes no value but must ask the server again.
TEST_F(BillRoads, WorkTypeSheet) {
    struct Row {
        Way way;
        bool emptyList;  // the list is empty: the sheet offers Retry
    };
    const Row rows[] = {
        {{"a click on a tile",
          [](QWidget* o) { testsupport::mouseClick(o->findChildren<QWidget*>(QStringLiteral("WorkTypeTile")).value(1), Qt::LeftButton); },
          "Express"},
         false},
        {{"Return on the focused tile", enterOnFocus(), "Normal DC"}, false},
        {{"Retry", press(QStringLiteral("TypesRetry")), {}}, true},
        {{"Escape", escape(), {}}, false},
        {{"a click beside the card", outside(), {}}, false},
        {{"its screen closed", screenClosed(), {}}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.way.name);
        server.clear();
        // Exactly two empty answers are queued for the Retry row. The third request, made by Retry
        // itself, no longer finds one and gets the full list from SetUp.
        const QByteArray empty = R"({"status":"success","data":[]})";
        if (r.emptyList)
            for (int i = 0; i < 2; ++i) server.queue(kTypes, Answer::json(empty));  // the screen's load and the ask before the sheet
        QPointer<app::BillItemsScreen> s = openItems();
        testsupport::mouseClick(child(s, QStringLiteral("WorkTypeTile")), Qt::LeftButton);
        // With a filled list the screen's own load is the only request. With an empty one, opening
        // the sheet asks again, which makes 2, and Retry then brings the total to 3.
        const int asked = r.emptyList ? 2 : 1;
        ASSERT_TRUE(closeOverlay(QStringLiteral("WorkTypeSheet"), r.way));
        // Runs the loop before isLoadingTypes is looked at, so that a load started by Retry has
        // begun and is not mistaken for one that has ended.
        testsupport::pump(50);
        // Retry asks for the list once more; nothing else asks.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s || !s->state()->isLoadingTypes; }));
        EXPECT_EQ(server.count(kTypes), asked + (r.emptyList ? 1 : 0));
        // Compares two truths: the tile shows `taken` exactly when something was taken. After
        // "Express" both sides are true. After Escape `taken` is empty, so the tile must show some
        // other text, its placeholder, for both sides to be false.
        if (s) EXPECT_EQ(s->workTypeValue()->text() == r.way.taken, !r.way.taken.isEmpty()) << s->workTypeValue()->text().toStdString();
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

// In each row a different date is marked before closing, so the rows without a value prove that a
// marked but unconfirmed date is dropped and the proposed day(3) stays.
TEST_F(BillRoads, DeliveryDatePicker) {
    const Way ways[] = {
        {"OK", press(QStringLiteral("DatePickerOk")), day(10)},
        {"Return on the calendar", enterOn(QStringLiteral("DatePickerCalendar")), day(10)},
        {"Cancel", press(QStringLiteral("DatePickerCancel")), {}},
        {"Escape", escape(), {}},
        {"a click beside the card", outside(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        QPointer<app::BillEntryScreen> s = openEntry();
        testsupport::mouseClick(s->deliveryTile(), Qt::LeftButton);
        ModalOverlay* picker = waitOverlay(QStringLiteral("DatePicker"));
        ASSERT_NE(picker, nullptr);
        // Set through the calendar's own method, which marks the date without confirming it.
        // day(10) differs from the proposed day(3), so a taken date cannot be confused with the
        // old one.
        picker->findChild<QCalendarWidget*>(QStringLiteral("DatePickerCalendar"))->setSelectedDate(QDate::currentDate().addDays(10));
        ASSERT_TRUE(closeOverlay(QStringLiteral("DatePicker"), w));
        testsupport::pump(30);
        if (s) EXPECT_EQ(s->deliveryDateValue()->text(), w.taken.isEmpty() ? day(3) : w.taken);
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

// The first press gets a success without a bill number, which leaves the screen unsure whether a
// bill exists. The second press must then ask before it sends anything.
TEST_F(BillRoads, BillMayAlreadyExistQuestion) {
    const Answer created = Answer::json(R"({"status":"success","bill_no":"D/10","bill_id":"10"})");
    const Way ways[] = {
        {"Create Anyway", press(QStringLiteral("RepeatBillConfirm")), "sent"},
        {"Cancel", press(QStringLiteral("RepeatBillCancel")), {}},
        {"Return on the focused Cancel", enterOnFocus(), {}},
        {"Escape", escape(), {}},
        {"a click beside the card", outside(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        server.clear();
        server.on(kCreate, Answer::json(R"({"status":"success","bill_id":9})"));  // no number: the creation is in doubt
        QPointer<app::BillEntryScreen> s = openEntry();
        testsupport::mouseClick(s->startBillingButton(), Qt::LeftButton);
        // Both conditions are needed: the doubt must be noted and the first request finished, or
        // the second press would come while the screen is still busy.
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->creationInDoubt() && !s->state()->isCreating; }));
        // From now on a creation would succeed. If a closing row sent the request all the same,
        // the count would show 2 instead of 1.
        server.on(kCreate, created);
        testsupport::mouseClick(s->startBillingButton(), Qt::LeftButton);
        ASSERT_TRUE(closeOverlay(QStringLiteral("RepeatBillDialog"), w));
        if (!w.taken.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([&] { return top<app::BillItemsScreen>() != nullptr; }));
        testsupport::pump(50);
        // The first press always accounts for one request; only "Create Anyway" may add the
        // second.
        EXPECT_EQ(server.count(kCreate), w.taken.isEmpty() ? 1 : 2);
        if (s && w.taken.isEmpty()) {
            // After a refusal the entry screen must be back as it was: still on top, no question
            // pending, not busy and its button usable. A waiter that never resumed would leave
            // askingRepeat set.
            EXPECT_EQ(nav()->top(), s.data());
            EXPECT_FALSE(s->state()->askingRepeat());
            EXPECT_FALSE(s->state()->isCreating);
            EXPECT_TRUE(s->startBillingButton()->isActive());
        }
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

TEST_F(BillRoads, PrintOptionsSheet) {
    // One printer serves the whole table, so its list of connections grows from row to row. The
    // rows compare with the count taken at their start and not with zero.
    testsupport::LoopbackPrinter receipt;
    ASSERT_TRUE(receipt.listening);
    storeBillPrinter(receipt.port());
    // What must follow the closing. None covers both the ways that refuse and the one where the
    // screen has gone.
    enum Effect { None, BillPrint, LabelSheet, Settings };
    struct Row {
        Way way;
        Effect effect;
    };
    const Row rows[] = {
        {{"Bill Print", press(QStringLiteral("PrintOptionBill")), {}}, BillPrint},
        {{"Return on the focused Bill Print", enterOnFocus(), {}}, BillPrint},
        {{"Label Print", press(QStringLiteral("PrintOptionLabel")), {}}, LabelSheet},
        {{"Printer Settings", press(QStringLiteral("PrintOptionSettings")), {}}, Settings},
        {{"close", press(QStringLiteral("PrintOptionsClose")), {}}, None},
        {{"Escape", escape(), {}}, None},
        {{"a click beside the card", outside(), {}}, None},
        {{"its screen closed", screenClosed(), {}}, None},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.way.name);
        server.clear();
        const int printed = int(receipt.connections.size());
        QPointer<app::BillSummaryScreen> s = openSummary();
        openPrintOptions(s);
        ASSERT_TRUE(closeOverlay(QStringLiteral("PrintOptionsSheet"), r.way));
        switch (r.effect) {
            case BillPrint:
                // This row's own receipt: the last row's closed connection must not end the wait.
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    return int(receipt.connections.size()) == printed + 1 && receipt.closed() && !s->state()->_isPrinting;
                }, 10s));
                break;
            case LabelSheet: {
                // Reaching the label sheet is all this row has to show. It is closed again by
                // Escape, so the check that nothing is open holds for this row as well.
                ModalOverlay* labels = waitOverlay(QStringLiteral("LabelPrintSheet"));
                ASSERT_NE(labels, nullptr);
                escape()(labels);
                ASSERT_TRUE(gone(labels));
                break;
            }
            case Settings: ASSERT_TRUE(testsupport::waitUntil([&] { return settingsOnTop(); })); break;
            case None: break;
        }
        testsupport::pump(50);
        // Print data is fetched for a bill print alone. Opening the label sheet or the settings
        // must not ask for it.
        EXPECT_EQ(server.count(kPrintData), r.effect == BillPrint ? 1 : 0);
        EXPECT_EQ(receipt.connections.size(), printed + (r.effect == BillPrint ? 1 : 0));
        EXPECT_EQ(settingsOnTop(), r.effect == Settings);
        // The Print button must be free again in each row where the screen still exists, also when
        // the settings page now lies on top of it.
        if (s) {
            EXPECT_FALSE(s->state()->_isPrinting);
            EXPECT_EQ(s->printButton()->text(), QStringLiteral("Print"));
        }
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

// No printer is stored, so Bill Print leads to a question instead of a receipt. The busy state
// must cover the question and, if it is accepted, the visit to the settings page as well.
TEST_F(BillRoads, NoBillPrinterDialog) {
    const Way ways[] = {
        {"Open Settings", press(QStringLiteral("NoPrinterOpenSettings")), "settings"},
        {"Return on the focused Open Settings", enterOnFocus(), "settings"},
        {"Cancel", press(QStringLiteral("NoPrinterCancel")), {}},
        {"Escape", escape(), {}},
        {"a click beside the card", outside(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        server.clear();
        const int notices = noticeCount();
        QPointer<app::BillSummaryScreen> s = openSummary();
        openPrintOptions(s);
        tapTile("PrintOptionBill");
        ASSERT_TRUE(waitOverlay(QStringLiteral("NoBillPrinterDialog")));
        // The print already counts as running while the question is open. This makes the later
        // check for "Print" meaningful, since the text really has to change back.
        EXPECT_EQ(s->printButton()->text(), QStringLiteral("Printing..."));
        ASSERT_TRUE(closeOverlay(QStringLiteral("NoBillPrinterDialog"), w));
        if (!w.taken.isEmpty()) {
            // Printing lasts until the settings page is left.
            ASSERT_TRUE(testsupport::waitUntil([&] { return settingsOnTop(); }));
            EXPECT_TRUE(s->state()->_isPrinting);
            // Leaves by the page's own back button and not by a pop from the test, so the print
            // resumes the way it does for a user.
            testsupport::mouseClick(top<app::PrinterSettingsScreen>()->backButton(), Qt::LeftButton);
            ASSERT_TRUE(testsupport::waitUntil([&] { return nav()->top() == s.data(); }));
        }
        if (s) {
            // A wait and not a plain check, because the busy state may clear a turn of the loop
            // after the dialog or the page has gone.
            ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->_isPrinting; }));
            EXPECT_EQ(s->printButton()->text(), QStringLiteral("Print"));
        }
        testsupport::pump(50);
        EXPECT_FALSE(settingsOnTop());
        // Still no printer after coming back, so nothing may be fetched, and no notice may appear
        // for a print the user gave up.
        EXPECT_EQ(server.count(kPrintData), 0);
        EXPECT_EQ(noticeCount(), notices);
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

// The question opens with the focus on Cancel, so Return must keep the item and only a press on
// Remove may send the request.
TEST_F(BillRoads, RemoveItemDialog) {
    const Way ways[] = {
        {"Remove", press(QStringLiteral("RemoveConfirm")), "sent"},
        {"Cancel", press(QStringLiteral("RemoveCancel")), {}},
        {"Return on the focused Cancel", enterOnFocus(), {}},
        {"Escape", escape(), {}},
        {"a click beside the card", outside(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        server.clear();
        QPointer<app::BillSummaryScreen> s = openSummary();
        // Row 1 is the second item of kBill, "Saree".
        billtest::clickBin(s->itemsTable(), 1);
        ASSERT_TRUE(closeOverlay(QStringLiteral("RemoveItemDialog"), w));
        if (!w.taken.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kRemove) == 1; }));
        // Leaves time for a second removal request before the exact count is taken.
        testsupport::pump(80);
        EXPECT_EQ(server.count(kRemove), w.taken.isEmpty() ? 0 : 1);
        // Both items of kBill must still be listed when nothing was removed.
        if (s && w.taken.isEmpty()) EXPECT_EQ(s->itemsTable()->rowCount(), 2);
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

TEST_F(BillRoads, LabelSheet) {
    testsupport::LoopbackPrinter labels;
    ASSERT_TRUE(labels.listening);
    app::printersocket::setPortForTesting(labels.port());
    const Way ways[] = {
        {"Print", press(QStringLiteral("labelPrint")), "printed"},
        {"Return in the printer address", enterOn(QStringLiteral("labelPrinterIp")), "printed"},
        {"Cancel", press(QStringLiteral("labelCancel")), {}},
        {"Escape", escape(), {}},
        {"a click beside the card", outside(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        const int sent = int(labels.connections.size());
        const int notices = noticeCount();
        QPointer<app::BillSummaryScreen> s = openSummary();
        openPrintOptions(s);
        tapTile("PrintOptionLabel");
        ModalOverlay* sheet = waitOverlay(QStringLiteral("LabelPrintSheet"));
        ASSERT_NE(sheet, nullptr);
        // The address is filled in for the refusing rows as well. There the way of closing is then
        // the only thing that keeps a label from being printed.
        sheet->findChild<QLineEdit*>(QStringLiteral("labelPrinterIp"))->setText(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(closeOverlay(QStringLiteral("LabelPrintSheet"), w));
        // closed() may still be true from an earlier row's connection. The new notice is what ties
        // the wait to this row's print.
        if (!w.taken.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([&] { return labels.closed() && noticeCount() > notices; }));
        testsupport::pump(80);
        EXPECT_EQ(labels.connections.size(), sent + (w.taken.isEmpty() ? 0 : 1));
        // One print gives exactly one notice, and a refused one gives none. A waiter resuming
        // twice would show in this count or in the connections.
        EXPECT_EQ(noticeCount(), notices + (w.taken.isEmpty() ? 0 : 1));
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

// ---- The dashboard ------------------------------------------------------------

class DashboardRoads : public dashtest::DashboardFixture {
protected:
    void SetUp() override {
        DashboardFixture::SetUp();
        // The automatic rating prompt has had its turn: only the drawer's opens one.
        app::Preferences::instance().setInt(QStringLiteral("dashboard_open_count"), 4);
        // Set in SetUp because StarRating counts launched addresses and visible dialogs, and a
        // prompt opening by itself would disturb both.
        app::Preferences::instance().setBool(QStringLiteral("rate_prompt_shown"), true);
    }
    void TearDown() override {
        // Back to the fake plugins, which record their calls for later tests.
        FakePlugins::instance().install(testsupport::testEngine());
        DashboardFixture::TearDown();
    }
    // The dashboard is swapped for an empty widget here, where the other two fixtures pop. Each
    // row then opens a new dashboard, so this fixture needs no home().
    Close screenClosed() {
        return [this](QWidget*) { testsupport::inLoop([this] { nav()->replace(new QWidget); }); };
    }
    // The window is made active before the dashboard settles, since rows using enterOn look at the
    // application's focus widget, which exists only for an active window. PermissionDenied calls
    // open() directly because its dialog is part of the dashboard's start.
    app::MenusScreen* ready() {
        auto* s = open();
        EXPECT_TRUE(testsupport::showActive(frame.get()));
        EXPECT_TRUE(settled(s));
        return s;
    }
};

TEST_F(DashboardRoads, ExitQuestion) {
    const Way ways[] = {
        {"Yes", press(QStringLiteral("Yes")), "sent"},
        {"Return on Yes", enterOn(QStringLiteral("Yes")), "sent"},
        {"No", press(QStringLiteral("No")), {}},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        server.clear();
        QPointer<app::MenusScreen> s = ready();
        // The Logout button sits in the drawer, so the drawer has to be open before the click.
        s->setDrawerOpen(true);
        testsupport::mouseClick(s->drawerButton(QStringLiteral("Logout")), Qt::LeftButton);
        closeDialog(openDialog(frame.get(), QStringLiteral("ExitQuestionDialog")), w);
        // Yes is complete when the request was sent and the dashboard has been destroyed. Waiting
        // for the request alone could let the checks run in the middle of the logout.
        if (!w.taken.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(dashtest::kLogout) == 1 && !s; }));
        testsupport::pump(50);
        EXPECT_EQ(server.count(dashtest::kLogout), w.taken.isEmpty() ? 0 : 1);
        if (s) EXPECT_FALSE(s->state()->loggingOut());
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
    }
}

// Two stars are chosen in each row, but only Submit may store the 2 and launch an address.
TEST_F(DashboardRoads, StarRating) {
    const Way ways[] = {
        {"Submit", press(QStringLiteral("Submit")), "rated"},
        {"Return on Submit", enterOn(QStringLiteral("Submit")), "rated"},
        {"Not now", press(QStringLiteral("Not now")), {}},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        FakePlugins::instance().launchedUrls.clear();
        // The stored rating outlives a row. Without this, the 2 left by "Submit" would make the
        // later rows that expect no value fail.
        app::Preferences::instance().remove(QStringLiteral("manual_rate_selected_rating"));
        QPointer<app::MenusScreen> s = ready();
        s->setDrawerOpen(true);
        testsupport::mouseClick(s->drawerButton(QStringLiteral("Rate Us")), Qt::LeftButton);
        QDialog* d = openDialog(frame.get(), QStringLiteral("StarRatingDialog"));
        ASSERT_NE(d, nullptr);
        testsupport::mouseClick(child(d, QStringLiteral("Star2")), Qt::LeftButton);
        closeDialog(d, w);
        if (!w.taken.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().launchedUrls.isEmpty(); }));
        testsupport::pump(50);
        EXPECT_EQ(FakePlugins::instance().launchedUrls.size(), w.taken.isEmpty() ? 0 : 1);
        // An absent value and a stored one are told apart by the optional: nullopt means nothing
        // was ever written, which a plain 0 could not say.
        EXPECT_EQ(app::Preferences::instance().getInt(QStringLiteral("manual_rate_selected_rating")),
                  w.taken.isEmpty() ? std::nullopt : std::optional<int>(2));
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
    }
}

// Closing carries no value here, so the rows check that the text was shown, that the dialog goes
// and that the dashboard, if it still exists, stays on top.
TEST_F(DashboardRoads, BroadcastMessage) {
    server.on(dashtest::kBroadcasts, Answer::json(R"({"status":"success","messages":[{"title":"Holiday","message":"Closed on Sunday"}]})"));
    const Way ways[] = {
        {"Close", press(QStringLiteral("Close")), {}},
        {"Return on Close", enterOn(QStringLiteral("Close")), {}},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        QPointer<app::MenusScreen> s = ready();
        // The message comes from the server, so its page has to exist before page(0) can be
        // clicked.
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->broadcastPanel()->pageCount() == 1; }));
        testsupport::mouseClick(s->broadcastPanel()->page(0), Qt::LeftButton);
        QDialog* d = openDialog(frame.get(), QStringLiteral("BroadcastDialog"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("BroadcastDialogMessage"))->text(), QStringLiteral("Closed on Sunday"));
        closeDialog(d, w);
        testsupport::pump(30);
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
        if (s) EXPECT_EQ(nav()->top(), s.data());
    }
}

TEST_F(DashboardRoads, ShareSheet) {
    // The tiles carry the program's full name as their object name, so press and enterOn look for
    // this exact text.
    const QString program = QStringLiteral("Quenby's Sorvel Mirado (Lumo Edition)");
    const Way ways[] = {
        {"the program's tile", press(program), "shared"},
        {"Return on the booking app's tile", enterOn(QStringLiteral("Quenby's Sorvel Mirado (Ferrow Edition)")), "shared"},
        {"close", press(QStringLiteral("ShareClose")), {}},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        FakePlugins::instance().shares.clear();
        QPointer<app::MenusScreen> s = ready();
        testsupport::mouseClick(s->shareButton(), Qt::LeftButton);
        closeDialog(openDialog(frame.get(), QStringLiteral("ShareAppSheet")), w);
        if (!w.taken.isEmpty()) ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));
        testsupport::pump(50);
        // One share per choice, even though the sheet closes at the same moment. Closing it in
        // another way shares nothing.
        EXPECT_EQ(FakePlugins::instance().shares.size(), w.taken.isEmpty() ? 0 : 1);
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
    }
}

TEST_F(DashboardRoads, PermissionDenied) {
    // Every permission is refused for good: the dashboard asks for each, then shows the dialog.
    int requested = 0;
    // Replaces the fake plugin's handler for this channel. The lambda refers to the local
    // `requested`, so TearDown has to put the fakes back once the test is over.
    testsupport::testEngine()->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kPermissions),
        [&requested](const QString& method, const QVariant&, engine::ReplyFn reply) {
            // Only "request" calls are counted. Other calls on the channel get a plain "denied",
            // which still leaves the dashboard a reason to ask, while the request itself is
            // refused permanently.
            if (method == QLatin1String("request")) ++requested;
            reply(engine::ChannelResult::success(method == QLatin1String("request") ? QStringLiteral("permanentlyDenied")
                                                                                    : QStringLiteral("denied")));
        });
    const Way ways[] = {
        {"Retry", press(QStringLiteral("Retry")), "asked again"},
        {"Return on Retry", enterOn(QStringLiteral("Retry")), "asked again"},
        {"Open Settings", press(QStringLiteral("Open Settings")), {}},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // The counter is shared by all rows through the handler, so it starts again at 0 before a
        // new dashboard asks.
        requested = 0;
        QPointer<app::MenusScreen> s = open();
        closeDialog(openDialog(frame.get(), QStringLiteral("PermissionDeniedDialog")), w);
        if (!w.taken.isEmpty()) {
            // Asked again, and refused again: the dialog once more.
            QDialog* again = openDialog(frame.get(), QStringLiteral("PermissionDeniedDialog"));
            ASSERT_NE(again, nullptr);
            // One round asks for 3 permissions, so the start and one Retry make 6. More would mean
            // that a single Retry was acted on twice.
            EXPECT_EQ(requested, 6);
            // The second dialog is closed by Escape so that the row ends; another Retry would only
            // bring up a third.
            closeDialog(again, {"Escape", escape(), {}});
        }
        testsupport::pump(50);
        // Open Settings, Escape and a closed screen must not start a new round, so the count stays
        // at the first 3.
        EXPECT_EQ(requested, w.taken.isEmpty() ? 3 : 6);
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
    }
}

// ---- Registration and clients ----------------------------------------------------------

// A frame with a plain home screen, pointed at a scripted server.
class FormRoads : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        testsupport::useServer(server.baseUrl());
        app::NoticeHost::setDisplayMsForTesting(1);
        frame = std::make_unique<app::MyApp>([] { return new QWidget; });
        frame->resize(900, 1400);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    // The location overrides are static and would reach later tests, so both are cleared even
    // though a given test sets at most one of them.
    void TearDown() override {
        app::NewClientScreenState::clearLocationJsonForTesting();
        app::EditClientScreenState::setLocationSourceForTesting({});
        frame.reset();
    }
    app::Navigator* nav() const { return frame->navigator(); }
    Close screenClosed() {
        return [this](QWidget*) { testsupport::inLoop([this] { nav()->pop(); }); };
    }
    void home() {
        while (nav()->depth() > 1) nav()->pop();
        testsupport::pump(20);
        // A closed dialog window may leave the frame inactive here.
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    app::UserRegistrationForm* openRegistration() {
        auto* form = new app::UserRegistrationForm;
        nav()->push(form);
        // The form's lists must be ready, because StateList reads the states from it straight
        // after opening.
        EXPECT_TRUE(testsupport::waitUntil([&] { return form->state()->ready(); }));
        return form;
    }
    app::NewClientScreen* openNewClient() {
        // Set before the screen is created, so that its load finds it. The order is kept as
        // written, Kerala then Goa, and StateList counts on that: sorted, Assam would come first.
        // Goa has no cities, which NoOptionsDialog needs.
        app::NewClientScreenState::setLocationJsonForTesting(R"({"Kerala":["Kochi","Kollam"],"Goa":[],"Assam":["Guwahati"]})");
        auto* s = new app::NewClientScreen(QStringLiteral("1002"), QStringLiteral("BR01"), QStringLiteral("Owner"));
        nav()->push(s);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !s->state()->loadingLocations(); }));
        return s;
    }

    // Declared before the frame and so destroyed after it. Screens in the frame can still have
    // requests open to this server when they go.
    testsupport::ScriptedServer server;
    std::unique_ptr<app::MyApp> frame;
};

// The tiles are found by the option's own text as object name. Two different options are taken, so
// one row's result cannot pass for the other's.
TEST_F(FormRoads, SelectorSheet) {
    const Way ways[] = {
        {"a click on a tile", press(QStringLiteral("Female")), "Female"},
        {"Return on a tile", enterOn(QStringLiteral("Other")), "Other"},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        QPointer<app::UserRegistrationForm> form = openRegistration();
        // A plain pointer into the form. It is read after closing only under `if (form)`, since
        // the last row may destroy both.
        auto* tile = form->findChild<app::DecoratedPickerTile*>(QStringLiteral("GenderTile"));
        const QString before = tile->shownText();
        testsupport::mouseClick(tile, Qt::LeftButton);
        closeDialog(openDialog(frame.get(), QStringLiteral("SelectorSheet")), w);
        testsupport::pump(30);
        if (form) EXPECT_EQ(tile->shownText(), w.taken.isEmpty() ? before : w.taken);
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
        home();
    }
}

TEST_F(FormRoads, StateList) {
    // Builds a Close for a row counted from 0. List entries are not widgets, so the click goes to
    // the viewport at the centre of the entry's rectangle.
    const auto clickRow = [](int row) {
        return [row](QWidget* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("EntryList"));
            testsupport::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        };
    };
    // On the registration form and on the new client's form.
    struct Row {
        Way way;
        bool newClient;
    };
    // The registration form's states are not scripted here, so those rows name a position, "first"
    // or "second". The new client's list is scripted, so its rows name the state itself.
    const Row rows[] = {
        {{"a click on a row", clickRow(1), "second"}, false},
        {{"Return in the search field", enterOn(QStringLiteral("SearchField")), "first"}, false},
        {{"Escape", escape(), {}}, false},
        {{"its screen closed", screenClosed(), {}}, false},
        {{"a click on a row", clickRow(1), "Goa"}, true},
        {{"Return in the search field", enterOn(QStringLiteral("SearchField")), "Kerala"}, true},
        {{"Escape", escape(), {}}, true},
        {{"its screen closed", screenClosed(), {}}, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.way.name) + (r.newClient ? " (new client)" : " (registration)"));
        QPointer<QWidget> screen;
        QStringList states;
        // The two screens have different types, so the way to read the choice is kept as a
        // function. It captures a plain pointer and may be called only while `screen` is not null.
        std::function<std::optional<QString>()> chosen;
        if (r.newClient) {
            auto* s = openNewClient();
            screen = s;
            states = s->state()->states();
            chosen = [s] { return s->state()->state(); };
            testsupport::mouseClick(child(s, QStringLiteral("StateButton")), Qt::LeftButton);
        } else {
            auto* form = openRegistration();
            screen = form;
            states = form->state()->stateCities().states;
            chosen = [form] { return form->state()->state(); };
            testsupport::mouseClick(child(form, QStringLiteral("StateTile")), Qt::LeftButton);
        }
        // The expected value may be states[1], which must exist before it is read below.
        ASSERT_GE(states.size(), 2);
        closeDialog(openDialog(frame.get(), QStringLiteral("SearchableListDialog")), r.way);
        testsupport::pump(30);
        // "first" and "second" become the entry at that position, and other values stand for
        // themselves: "second" gives states[1], "Goa" stays "Goa", and an empty value means that
        // no state may be chosen.
        const QString expected = r.way.taken == QLatin1String("first") ? states[0] : r.way.taken == QLatin1String("second") ? states[1] : r.way.taken;
        if (screen) EXPECT_EQ(chosen().value_or(QString()), expected);
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
        home();
    }
}

TEST_F(FormRoads, NoOptionsDialog) {
    // A state without cities: the new client's city list says there is nothing.
    const Way ways[] = {
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        QPointer<app::NewClientScreen> s = openNewClient();
        // Chosen through the screen's state and not through its dialog, as StateList already
        // covers that road.
        s->state()->chooseState(QStringLiteral("Goa"));
        testsupport::mouseClick(child(s, QStringLiteral("CityButton")), Qt::LeftButton);
        closeDialog(openDialog(frame.get(), QStringLiteral("NoOptionsDialog")), w);
        testsupport::pump(30);
        if (s) EXPECT_FALSE(s->state()->city().has_value());
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
        home();
    }
}

TEST_F(FormRoads, NewClientNoticeDialog) {
    // The server's word on a WhatsApp number; OK moves the focus back to it.
    server.on(app::NewClientScreenState::kCheckPath,
              Answer::json(R"({"status":"exists","message":"Number already registered"})", 404));
    const Way ways[] = {
        {"OK", press(QStringLiteral("OkButton")), "focus"},
        {"Return", enterOnFocus(), "focus"},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        server.clear();
        QPointer<app::NewClientScreen> s = openNewClient();
        QLineEdit* wa = s->field(app::ClientField::WhatsApp);
        wa->setFocus(Qt::OtherFocusReason);
        wa->setText(QStringLiteral("9811122233"));
        // Typing a number and then leaving the field is what brings up the server's check, so the
        // focus must first have been in the WhatsApp field.
        s->field(app::ClientField::Mobile2)->setFocus(Qt::OtherFocusReason);
        QDialog* d = openDialog(frame.get(), QStringLiteral("NoticeDialog"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("DialogText"))->text(), QStringLiteral("Number already registered"));
        closeDialog(d, w);
        testsupport::pump(30);
        // OK puts the focus back in the field, and closing may move it once more. Neither may
        // start a second check of the same number.
        EXPECT_EQ(server.count(app::NewClientScreenState::kCheckPath), 1);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
        // Both sides must agree: after OK or Return the WhatsApp field has the focus, after Escape
        // it must not. The focus is asked of the frame's window, which was made active just above.
        if (s) EXPECT_EQ(frame->focusWidget() == wa, !w.taken.isEmpty());
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
        home();
    }
}

// Both client forms open the frame's date picker overlay.
const Way kClientDateWays[] = {
    {"OK", press(QStringLiteral("DatePickerOk")), "picked"},
    {"Return on the calendar", enterOn(QStringLiteral("DatePickerCalendar")), "picked"},
    {"Cancel", press(QStringLiteral("DatePickerCancel")), {}},
    {"Escape", escape(), {}},
    {"a click beside the card", outside(), {}},
    {"its screen closed", nullptr, {}},  // the fixture's own pop
};

TEST_F(FormRoads, NewClientDatePicker) {
    // Rows are copied, not referenced, because the shared table is constant and one row still
    // needs its closing input filled in. Only a fixture can supply that, as the pop needs its
    // navigator.
    for (Way w : kClientDateWays) {
        SCOPED_TRACE(w.name);
        if (!w.close) w.close = screenClosed();
        QPointer<app::NewClientScreen> s = openNewClient();
        QLineEdit* dob = s->field(app::ClientField::Dob);
        testsupport::mouseClick(dob, Qt::LeftButton);
        ModalOverlay* picker = waitOverlayIn(frame.get(), QStringLiteral("DatePicker"));
        ASSERT_NE(picker, nullptr);
        picker->findChild<QCalendarWidget*>(QStringLiteral("DatePickerCalendar"))->setSelectedDate(QDate(1990, 3, 5));
        ASSERT_TRUE(closeBy(picker, w));
        testsupport::pump(30);
        // The field starts empty and must stay so without a choice. 5 March 1990 is shown day
        // first, as "05-03-1990".
        if (s) EXPECT_EQ(dob->text(), w.taken.isEmpty() ? QString() : QStringLiteral("05-03-1990"));
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

// Unlike the new client's form, this one already holds a birth date from the server, so a picker
// that is closed without a choice must leave that date and not an empty field.
TEST_F(FormRoads, EditClientDatePicker) {
    const QString fetch = app::EditClientScreenState::kFetchPath;
    server.on(fetch, Answer::json(R"({"status":"success","client_data":{"c_code":"7","c_name":"Meera Iyer",
      "c_mobileno1":"1111111111","c_gender":"female","c_dob":"1990-03-05","c_doa":"","c_country":"",
      "c_country_code":"+91","c_mobileno2":"","c_email":"","c_state":"Kerala","c_city":"Kochi",
      "c_houseNo":"","c_aptNam":"","c_buildNo":"","c_nearby":"","c_stretNam":"","c_landmrk":"","c_area":"",
      "c_pin":"","c_gstNo":""}})"));
    app::EditClientScreenState::setHintDelayForTesting(0);
    app::EditClientScreenState::setRequestLimitForTesting(25s);  // the program's own: every answer comes
    // Offers one state with one city, the same ones the scripted client has, so the loaded client
    // fits the lists.
    app::EditClientScreenState::setLocationSourceForTesting([]() -> std::optional<app::StateCities> {
        app::StateCities t;
        t.states = {QStringLiteral("Kerala")};
        t.cities.insert(QStringLiteral("Kerala"), {QStringLiteral("Kochi")});
        return t;
    });
    for (Way w : kClientDateWays) {
        SCOPED_TRACE(w.name);
        if (!w.close) w.close = screenClosed();
        QPointer<app::EditClientScreen> s = new app::EditClientScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Standard"));
        nav()->push(s);
        // The search may start only when the locations have loaded and the hint is ready; the
        // hint's delay was set to 0 above for that reason.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->loadingLocations() && s->state()->hintReady(); }));
        auto* search = s->findChild<QLineEdit*>(QStringLiteral("SearchField"));
        search->setFocus();
        // Typed key by key with a space in it, as a user would enter a number, and then sent off
        // with Return.
        QTest::keyClicks(search, QStringLiteral("98765 43210"));
        testsupport::keyClick(search, Qt::Key_Return);
        // The code 7 comes from the scripted answer, where it is a string, and shows that this
        // client has been filled in.
        ASSERT_TRUE(testsupport::waitUntil([&] { return s->state()->clientCode() == 7; }));
        QLineEdit* dob = s->findChild<QLineEdit*>(QStringLiteral("DobField"));
        // Taken after the client has loaded, so it holds the server's date in the form the field
        // uses.
        const QString before = dob->text();
        testsupport::mouseClick(dob, Qt::LeftButton);
        ModalOverlay* picker = waitOverlayIn(frame.get(), QStringLiteral("DatePicker"));
        ASSERT_NE(picker, nullptr);
        picker->findChild<QCalendarWidget*>(QStringLiteral("DatePickerCalendar"))->setSelectedDate(QDate(2001, 8, 9));
        ASSERT_TRUE(closeBy(picker, w));
        testsupport::pump(30);
        if (s) EXPECT_EQ(dob->text(), w.taken.isEmpty() ? before : QStringLiteral("09-08-2001"));
        EXPECT_EQ(ModalOverlay::openIn(frame.get()), nullptr);
        home();
    }
}

TEST_F(FormRoads, PrinterEditDialog) {
    // Buttons are found by their text here. Return goes to the first line edit of the dialog, the
    // same one the test fills with the name.
    const Way ways[] = {
        {"Save", clickText(QStringLiteral("Save")), "stored"},
        {"Return in the name field", [](QWidget* d) { returnOn(d->findChild<QLineEdit*>()); }, "stored"},
        {"Cancel", clickText(QStringLiteral("Cancel")), {}},
        {"Escape", escape(), {}},
        {"its screen closed", screenClosed(), {}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        // A row that saves leaves its printer stored. Without this the next row would start with
        // one entry and the counts of 0 and 1 would be wrong.
        app::Preferences::instance().remove(app::PrinterConfigRepository::kKey);
        QPointer<app::PrinterSettingsScreen> s = new app::PrinterSettingsScreen;
        nav()->push(s);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->loading(); }));
        testsupport::mouseClick(s->addButton(), Qt::LeftButton);
        QDialog* d = openDialog(s, QString());  // the screen's only dialog
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>()->setText(QStringLiteral("Counter"));
        closeDialog(d, w);
        // Storing may go on after the dialog has closed, so the saved list is read only when the
        // screen is no longer busy.
        if (s) ASSERT_TRUE(testsupport::waitUntil([&] { return !s->state()->busy(); }));
        testsupport::pump(30);
        // Read afresh from the stored settings, so that the stored list and the list on the screen
        // are checked separately: both hold one printer after saving and none otherwise.
        const auto stored = app::PrinterConfigRepository::read();
        ASSERT_TRUE(stored.ok());
        EXPECT_EQ(stored.value().size(), w.taken.isEmpty() ? 0 : 1);
        if (s) EXPECT_EQ(s->list()->count(), w.taken.isEmpty() ? 0 : 1);
        EXPECT_EQ(visibleDialogs(frame.get()), 0);
        home();
    }
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
