// The bookings tab against a scripted server: the fields of the first search and of every
// filter, the status selection as a table, one search after a burst of typing with the text
// byte-exact, paging once per page until `has_more` ends it, the counts, the card texts, stale
// answers dropped, and the CSV export written as received with one export per double click.
#include "billing_test_support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include "fake_plugins.h"
#include "search/booking_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "tracking/booking_detail_screen.h"
#include "ui/busy_action.h"
#include "ui/date_picker.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using billtest::Answer;
using billtest::field;
using testsupport::FakePlugins;

namespace {

// Both paths serve as keys into the scripted server: answers are set, requests counted and bodies
// read back by the path.
const QString kSearch = QStringLiteral("/applications/varorivova/booking/search_bookings.php");
const QString kExport = QStringLiteral("/applications/varorivova/booking/export_bookings_csv.php");

// Builds one search answer with bookings numbered from `first` to `first + count - 1`; page(21,
// 20, "true") holds BK21 to BK40 and a count of 0 gives an empty list. `hasMore` and `counts` are
// pasted in as raw JSON, so a caller can pass a value of the wrong type, such as a quoted "1", to
// see how the tab reads it.
QByteArray page(int first, int count, const QByteArray& hasMore, const QByteArray& counts = "{}") {
    QByteArray items;
    for (int i = first; i < first + count; ++i) {
        // The comma goes before each item but the first, because JSON allows none after the last
        // one.
        if (i > first) items += ',';
        items += QStringLiteral(R"({"booking_no":"BK%1","status":"Pending","service_type":"Washing","c_name":"C%1","total_qty":"2"})")
                     .arg(i)
                     .toUtf8();
    }
    return R"({"status":"success","items":[)" + items + R"(],"has_more":)" + hasMore + R"(,"status_counts":)" + counts + "}";
}

// Fixture for the tests below. A test scripts the answers it needs, calls open(), which sets off
// the first search, and then compares the recorded requests with what the tab shows.
class BookingsTab : public billtest::BillFrame {
protected:
    // The base class goes first, since the lines after it already use its server. The debounce is
    // cut to 30 ms so that typing tests need not wait long.
    void SetUp() override {
        BillFrame::SetUp();
        FakePlugins::instance().reset();
        app::BookingWiseScreenState::setRequestLimitForTesting(0ms);
        app::BookingWiseScreenState::setDebounceMsForTesting(30);
        // The default answer is an empty list with no further page, so a test that cares about
        // requests alone needs no script. A test that needs rows replaces it before open().
        server.on(kSearch, Answer::json(page(1, 0, "false")));
    }
    // The debounce and the clock are set through the class, not on one screen, so they would
    // outlive this test. Both are put back here, before the base class tears down its part.
    void TearDown() override {
        app::BookingWiseScreenState::setDebounceMsForTesting(500);
        app::BookingWiseScreenState::setNowForTesting({});
        BillFrame::TearDown();
    }
    // Pushes the search hub, clicks its fifth tab (index 4) and polls until the current page is
    // the bookings screen. The tab searches as soon as it opens, so answers for that first search
    // have to be scripted before this call.
    app::BookingWiseScreen* open() {
        auto* hub = new app::SearchScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner"));
        testsupport::inLoop([&] { nav()->push(hub); });
        QTabBar* bar = hub->tabBar();
        testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
        app::BookingWiseScreen* tab = nullptr;
        testsupport::waitUntil([&] { return (tab = qobject_cast<app::BookingWiseScreen*>(hub->currentPage())) != nullptr; });
        return tab;
    }
    template <typename T = QPushButton>
    static T* child(QWidget* root, const char* name) {
        // The lookup is by object name and class together. With the default `T` it finds push
        // buttons, so a line edit has to be asked for by its own type, or the result is null.
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Fields of the newest search, in the order sent. At least one search must have reached the
    // server, since last() on an empty list is not allowed; callers wait for a request first.
    QList<QPair<QString, QString>> last() { return server.formFields(server.requestsTo(kSearch).last().body); }
    // Tab from the focused widget until `target` has the focus.
    static bool tabTo(QWidget* target) {
        // The focus widget is read anew in each round because every Tab may move it. Something
        // must hold the focus at the start, otherwise the answer is false at once; 80 presses
        // bound the walk if the target is not in the tab chain.
        for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i) {
            if (!QApplication::focusWidget()) return false;
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }
    // Pages of 20 until page `last`, whose `has_more` is false.
    void pagesUpTo(int last) {
        // `last` is captured by value because the handler runs after this function has returned.
        // Page p starts at booking 1 + 20 * (p - 1), so page 3 holds BK41 to BK60.
        server.onRequest(kSearch, [last](const testsupport::RecordedRequest& r) {
            const int p = field(testsupport::ScriptedServer::formFields(r.body), QStringLiteral("page")).toInt();
            return Answer::json(page(1 + 20 * (p - 1), 20, p < last ? "true" : "false"));
        });
    }
    // The page numbers in the order the server received them, so a page asked twice, skipped or
    // out of turn shows up in a single comparison.
    QStringList pagesAsked() {
        QStringList out;
        for (const auto& r : server.requestsTo(kSearch))
            out << field(server.formFields(r.body), QStringLiteral("page"));
        return out;
    }
};

TEST_F(BookingsTab, FirstSearchAndEveryFilterSendTheFieldsInOrder) {
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    const QDate today = QDate::currentDate();
    // Comparing lists of pairs checks the order as well as the values, and that unset filters are
    // sent as empty fields instead of being left out. The start lies 29 days back, which makes 30
    // days with today counted.
    EXPECT_EQ(server.formFields(server.requestsTo(kSearch).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"q", ""}, {"status", ""}, {"date_field", "created_at"},
                                             {"start_date", today.addDays(-29).toString(Qt::ISODate)},
                                             {"end_date", today.toString(Qt::ISODate)}, {"sort_by", "created_at"},
                                             {"sort_dir", "desc"}, {"page", "1"}, {"per_page", "20"},
                                             {"billing_required", ""}, {"service_type", ""}}));
    // Each step starts from the filters the one before it left, so the order matters: the second
    // press on BillingChip_Yes takes the filter off again. A null value stands for today's date,
    // which cannot be written as a constant.
    const struct {
        const char* control;
        const char* field;
        const char* value;
    } steps[] = {{"RangeToday", "start_date", nullptr},      {"RangeClear", "end_date", ""},
                 {"BillingChip_Yes", "billing_required", "Yes"}, {"BillingChip_Yes", "billing_required", ""},
                 {"ServiceChip_DryClean", "service_type", "Dry Clean"}, {"ServiceChip_All", "service_type", ""}};
    // Counts the searches expected so far, starting with the one sent on opening. Waiting for the
    // next number after each click makes sure last() reads that click's request and not the one
    // before.
    int n = 1;
    for (const auto& s : steps) {
        click(child(tab, s.control));
        ASSERT_TRUE(waitForRequests(kSearch, ++n)) << s.control;
        const QString expected = s.value ? QString::fromUtf8(s.value) : today.toString(Qt::ISODate);
        EXPECT_EQ(field(last(), QString::fromUtf8(s.field)), expected) << s.control;
    }
    // Status selection: all chosen sends nothing, several go in order of choosing, removing the last chooses all again.
    auto* state = tab->state();
    // Set directly on the state, without a click, to give the toggles below a known start. A full
    // selection must read as an empty filter value.
    state->chosen = app::BookingWiseScreenState::statuses();
    EXPECT_EQ(state->_statusFilterValue(), QString());
    // Takes out six of the eight statuses and leaves Pending and Void. Approved, added afterwards,
    // goes to the end, although it stands before Void in the usual order.
    for (const QString& s : app::BookingWiseScreenState::statuses())
        if (s != QLatin1String("Pending") && s != QLatin1String("Void")) state->_toggleStatus(s, false);
    state->_toggleStatus(QStringLiteral("Approved"), true);
    EXPECT_EQ(state->_statusFilterValue(), QStringLiteral("Pending,Void,Approved"));
    // The wait is for the content of the newest search, not for a number of searches, because how
    // many requests a quick row of toggles causes is not what is checked here.
    ASSERT_TRUE(testsupport::waitUntil([&] { return field(last(), "status") == QStringLiteral("Pending,Void,Approved"); }));
    state->chosen = {QStringLiteral("Void")};
    state->_toggleStatus(QStringLiteral("Void"), false);  // the last one: all eight again
    EXPECT_TRUE(state->_isAllStatusesSelected());
    ASSERT_TRUE(testsupport::waitUntil([&] { return field(last(), "status").isEmpty(); }));
}

TEST_F(BookingsTab, ABurstOfTypingSendsOneSearchWithTheTextAsTyped) {
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    auto* box = child<QLineEdit>(tab, "BookingSearchBox");
    // All the keys go in within one call on the loop, so the test does not pause between letters
    // and give the 30 ms debounce a chance to run out halfway.
    testsupport::inLoop([box] {
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral(" a&b+c=% #"));
    });
    ASSERT_TRUE(waitForRequests(kSearch, 2));
    // Five times the debounce: long enough for a second search to turn up if the burst had been
    // split. The two expected requests are the one on opening and the one for the text.
    testsupport::pump(150);
    EXPECT_EQ(server.count(kSearch), 2);
    // The space typed first is gone, while the one inside the text stays as %20. The escapes
    // matter: a bare & would end the field and a bare + would be read as a space in a form body.
    EXPECT_TRUE(server.requestsTo(kSearch).last().body.contains("&q=a%26b%2Bc%3D%25%20%23&")) << server.requestsTo(kSearch).last().body.toStdString();
}

TEST_F(BookingsTab, PagesAreAskedOnceEachUntilHasMoreEnds) {
    server.onRequest(kSearch, [](const testsupport::RecordedRequest& r) {
        const QString p = field(testsupport::ScriptedServer::formFields(r.body), QStringLiteral("page"));
        // Three kinds of count: a number sent as text, a text that is no number, and a plain
        // number under a key that is not one of the eight statuses.
        if (p == QLatin1String("1")) return Answer::json(page(1, 20, "true", R"({"Pending":"12","Void":"x","Other":3})"));
        if (p == QLatin1String("2")) return Answer::json(page(21, 20, "true"));
        return Answer::json(page(41, 20, "\"1\""));  // not the JSON value true: the last page
    });
    auto* tab = open();
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 20; }));
    // 12 for Pending plus 3 for Other makes 15. The unreadable Void count adds nothing to the sum,
    // and its chip shows the bare name, not a zero.
    EXPECT_EQ(child(tab, "StatusChip_All")->text(), QStringLiteral("All (15)"));
    EXPECT_EQ(child(tab, "StatusChip_Pending")->text(), QStringLiteral("Pending (12)"));
    EXPECT_EQ(child(tab, "StatusChip_Void")->text(), QStringLiteral("Void"));
    for (int pages = 2; pages <= 3; ++pages) {
        testsupport::inLoop([cards] { cards->setFocus(); });
        // End is pressed until the server has seen the next page, at most six times, so the test
        // does not depend on a single press being enough. Stopping at once keeps spare presses
        // from asking for yet another page.
        for (int i = 0; i < 6 && server.count(kSearch) < pages; ++i) testsupport::keyClick(cards, Qt::Key_End);
        ASSERT_TRUE(waitForRequests(kSearch, pages));
        ASSERT_TRUE(testsupport::waitUntil([&] { return cards->count() == 20 * pages; }));
        EXPECT_EQ(field(last(), "page"), QString::number(pages));
    }
    // One more End at the bottom of page 3, with 200 ms for a request to appear. The count must
    // stay at three, because the quoted "1" ended the paging.
    testsupport::keyClick(cards, Qt::Key_End);
    testsupport::pump(200);
    EXPECT_EQ(server.count(kSearch), 3);
    // Rows count from zero, so row 59 is the sixtieth card, the last one of page 3.
    EXPECT_EQ(cards->card(59).title, QStringLiteral("Booking #BK60"));
}

TEST_F(BookingsTab, PageDownWalksToTheLastPageAndNeverJumpsBack) {
    pagesUpTo(3);
    auto* tab = open();
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 20; }));
    testsupport::inLoop([cards] { cards->setFocus(); });
    int row = cards->currentIndex().row();
    // Row 59 is the last of three pages of 20. The limit of 100 presses ends the loop if the
    // current row stops moving.
    for (int i = 0; i < 100 && row < 59; ++i) {
        testsupport::keyClick(cards, Qt::Key_PageDown);
        // The row is read after a page on its way has been added, since that is the moment when
        // the list could lose its place.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loadingMore; }));
        // A page arriving keeps the reader's card: the next Page Down goes on from there.
        const int now = cards->currentIndex().row();
        // An equal row is allowed, as a press at the end of the loaded cards may have nowhere to
        // go yet. A smaller one would mean that the new page threw the reader back.
        ASSERT_GE(now, row) << "Page Down " << i + 1;
        // The card near the top left corner of the list must not lie below the current one, which
        // would mean the view had scrolled past the reader's card.
        const int top = cards->indexAt(QPoint(10, 10)).row();
        ASSERT_LE(top, now);
        row = now;
    }
    EXPECT_EQ(row, 59);
    EXPECT_EQ(cards->count(), 60);
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "2", "3"}));
    // The first card of page 2 follows straight after the twenty of page 1, so the pages were
    // joined without a gap or a repeat.
    EXPECT_EQ(cards->card(20).title, QStringLiteral("Booking #BK21"));
}

TEST_F(BookingsTab, AFailedFurtherPageShowsItsErrorAndRetryStartsAtPageOne) {
    server.onRequest(kSearch, [](const testsupport::RecordedRequest& r) {
        const QString p = field(testsupport::ScriptedServer::formFields(r.body), QStringLiteral("page"));
        // Page 1 succeeds each time it is asked, so the retry can bring the list back; a request
        // for any other page gets the 500.
        return p == QLatin1String("1") ? Answer::json(page(1, 20, "true")) : Answer::json("{}", 500);
    });
    auto* tab = open();
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 20; }));
    testsupport::inLoop([cards] { cards->setFocus(); });
    testsupport::keyClick(cards, Qt::Key_End);
    ASSERT_TRUE(waitForRequests(kSearch, 2));
    auto* text = tab->findChild<QLabel*>(QStringLiteral("ErrorText"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return text->isVisible(); }));
    EXPECT_EQ(text->text(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(lastNotice().message, QStringLiteral("Something went wrong. Please try again."));
    EXPECT_EQ(lastNotice().kind, app::NoticeKind::failure);
    // The flag must drop on failure too; left set, it would read as a page still on its way.
    EXPECT_FALSE(tab->state()->loadingMore);
    auto* retry = child(tab, "RetryButton");
    // tabTo gives up at once when nothing has the focus, so the search box takes it as a starting
    // point.
    if (!QApplication::focusWidget())
        testsupport::inLoop([tab] { child<QLineEdit>(tab, "BookingSearchBox")->setFocus(); });
    ASSERT_TRUE(tabTo(retry));
    testsupport::keyClick(retry, Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(kSearch, 3));
    // The third request asks for page 1, not page 2 again: the retry is a new search. The list
    // then holds 20 cards starting at BK1.
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "2", "1"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 20; }));
    EXPECT_EQ(cards->card(0).title, QStringLiteral("Booking #BK1"));
}

TEST_F(BookingsTab, KeyboardRoadThroughChipsPickersSortExportAndACard) {
    // The fixed clock does not move the filter dates: the ranges below are still expected from the
    // real current date.
    app::BookingWiseScreenState::setNowForTesting([] { return QDateTime(QDate(2025, 3, 10), QTime(14, 5, 9)); });
    server.on(kSearch, Answer::json(page(1, 3, "false")));
    Answer csv;
    csv.body = "booking_no\r\nBK1\r\n";
    csv.contentType = "text/csv";
    server.on(kExport, csv);
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->cards()->count() == 3; }));
    auto* box = child<QLineEdit>(tab, "BookingSearchBox");
    testsupport::inLoop([box] { box->setFocus(); });
    const QDate today = QDate::currentDate();
    const QString seven = QStringLiteral("Pending,Approved,Rejected,Picked,In Process,Workdone,Delivered");
    // The steps build on each other. Void goes first and leaves seven statuses, then Pending
    // leaves six, and Void chosen again lands at the end. BillingChip_No is pressed twice, on and
    // off. Press and the three Down choices stay set and return in the export further down. Six
    // days back gives seven days with today counted.
    const struct {
        const char* control;
        Qt::Key key;
        const char* field;
        QString value;
    } steps[] = {
        {"StatusChip_Void", Qt::Key_Space, "status", seven},
        {"StatusChip_Pending", Qt::Key_Return, "status",
         QStringLiteral("Approved,Rejected,Picked,In Process,Workdone,Delivered")},
        {"StatusChip_Void", Qt::Key_Return, "status",
         QStringLiteral("Approved,Rejected,Picked,In Process,Workdone,Delivered,Void")},
        {"StatusChip_All", Qt::Key_Space, "status", QString()},
        {"BillingChip_No", Qt::Key_Return, "billing_required", QStringLiteral("No")},
        {"BillingChip_No", Qt::Key_Space, "billing_required", QString()},
        {"ServiceChip_Press", Qt::Key_Return, "service_type", QStringLiteral("Press")},
        {"RangeLast7", Qt::Key_Return, "start_date", today.addDays(-6).toString(Qt::ISODate)},
        {"Date field", Qt::Key_Down, "date_field", QStringLiteral("pickup_date")},
        {"Sort by", Qt::Key_Down, "sort_by", QStringLiteral("pickup_date")},
        {"Direction", Qt::Key_Down, "sort_dir", QStringLiteral("asc")},
    };
    for (const auto& s : steps) {
        // Looked up as a plain QWidget because the table mixes kinds of control, and child() would
        // look for a push button by default.
        auto* control = tab->findChild<QWidget*>(QString::fromLatin1(s.control));
        ASSERT_TRUE(tabTo(control)) << s.control;
        // Taken just before the key, so the wait is for the search this key causes, whatever the
        // number of earlier ones.
        const int before = server.count(kSearch);
        testsupport::keyClick(control, s.key);
        ASSERT_TRUE(waitForRequests(kSearch, before + 1)) << s.control;
        EXPECT_EQ(field(last(), QString::fromUtf8(s.field)), s.value) << s.control;
    }
    // The end picker walked by keys to a day before the start: both dates become that day.
    auto* end = child(tab, "EndDate");
    ASSERT_TRUE(tabTo(end));
    testsupport::keyClick(end, Qt::Key_Return);
    app::DatePickerOverlay* picker = nullptr;
    // The cast is repeated in each poll and stays null until the overlay open in the frame is the
    // date picker.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (picker = qobject_cast<app::DatePickerOverlay*>(app::ModalOverlay::openIn(frame.get()))); }));
    QCalendarWidget* calendar = picker->calendar();
    // The keys below go to whatever has the focus, so the calendar must have taken it before the
    // first arrow is sent.
    ASSERT_TRUE(testsupport::waitUntil([&] { return calendar->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(calendar->selectedDate(), today);
    const int before = server.count(kSearch);
    // Nine days to the left of today. The start stands at six days back from the RangeLast7 step,
    // so the chosen end falls three days before it and the start has to follow.
    for (int i = 0; i < 9; ++i) testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitForRequests(kSearch, before + 1));
    const QString picked = today.addDays(-9).toString(Qt::ISODate);
    EXPECT_EQ(field(last(), "start_date"), picked);
    EXPECT_EQ(field(last(), "end_date"), picked);
    // The button shows the day first, while the request carries the same date in ISO form.
    EXPECT_EQ(child(tab, "StartDate")->text(), today.addDays(-9).toString(QStringLiteral("dd-MM-yyyy")));
    // Export by Enter: the filters as they stand, once.
    ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::focusWidget() != nullptr; }));
    auto* exportButton = child(tab, "ExportCsv");
    ASSERT_TRUE(tabTo(exportButton));
    testsupport::keyClick(exportButton, Qt::Key_Return);
    // A recorded share marks the end of the export, so by then its request is there to be read.
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));
    const auto sent = server.formFields(server.requestsTo(kExport).last().body);
    // The export repeats the filters of the list but sends `max_rows` in place of `page` and
    // `per_page`.
    EXPECT_EQ(sent, (QList<QPair<QString, QString>>{{"branch_code", "BR01"},
                                                    {"q", ""},
                                                    {"status", ""},
                                                    {"date_field", "pickup_date"},
                                                    {"start_date", picked},
                                                    {"end_date", picked},
                                                    {"sort_by", "pickup_date"},
                                                    {"sort_dir", "asc"},
                                                    {"max_rows", "5000"},
                                                    {"billing_required", ""},
                                                    {"service_type", "Press"}}));
    // Enter on a card opens its booking; coming back runs the search again.
    auto* cards = tab->cards();
    ASSERT_TRUE(tabTo(cards));
    // One step down from the first card, so Enter must open BK2; opening BK1 would show that the
    // key did not follow the current card.
    testsupport::keyClick(cards, Qt::Key_Down);
    // Counted before the card is opened, so the search run on coming back is the one more that is
    // waited for.
    const int searches = server.count(kSearch);
    testsupport::keyClick(cards, Qt::Key_Return);
    app::BookingDetailScreen* detail = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (detail = top<app::BookingDetailScreen>()) != nullptr; }));
    EXPECT_EQ(detail->bookingNo(), QStringLiteral("BK2"));
    testsupport::mouseClick(detail->backButton(), Qt::LeftButton, {}, detail->backButton()->rect().center());
    ASSERT_TRUE(waitForRequests(kSearch, searches + 1));
    // The service filter chosen before the detail screen opened is still in the new search.
    EXPECT_EQ(field(last(), "service_type"), QStringLiteral("Press"));
}

TEST_F(BookingsTab, AShortListNeverPagesAndCardsReadAsThePartSays) {
    // Three items are fewer than the 20 of a full page, so the list must not ask for more even
    // though `has_more` is true. The status is the JSON value true here, where page() sends
    // "success"; both count as a good answer.
    server.on(kSearch, Answer::json(R"({"status":true,"has_more":true,"items":[
        {"booking_no":"B1","status":"In Process","service_type":"dry-cleaning","c_name":"Asha","c_mobileno1":"98","c_city":"Pune",
         "pickup_date":"2025-03-10","pickup_time":"14:05:00","total_qty":"2.0"},
        {"booking_no":"B2","status":"x","service_type":"Ironing","c_name":"Ravi","pickup_date":" ","pickup_time":"2:05"},
        {"booking_no":"B3","status":"Void","pickup_time":""}]})"));
    auto* tab = open();
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 3; }));
    // Tidied values: "dry-cleaning" becomes Dry Clean, 14:05:00 becomes 02:05 PM and "2.0" becomes
    // 2.
    EXPECT_EQ(cards->card(0).lines, (QStringList{QStringLiteral("👔 Type: Dry Clean"), QStringLiteral("Asha • 98 • Pune"),
                                                 QStringLiteral("Pickup: 10-03-2025 • 02:05 PM • Qty: 2")}));
    EXPECT_EQ(cards->card(0).titleColour, QColor(0xFF4CAF50));
    // Gaps and odd values: an unlisted service reads Other, the missing phone and city leave one
    // dash, a blank date is a dash, "2:05" is shown as it came and a missing quantity is 0.
    EXPECT_EQ(cards->card(1).lines, (QStringList{QStringLiteral("⚒ Type: Other"), QStringLiteral("Ravi • -"),
                                                 QStringLiteral("Pickup: - • 2:05 • Qty: 0")}));
    // Without a service type and a client those two lines drop out. The empty time stays empty,
    // which leaves two spaces between the dots.
    EXPECT_EQ(cards->card(2).lines, QStringList{QStringLiteral("Pickup: - •  • Qty: 0")});
    testsupport::inLoop([cards] { cards->setFocus(); });
    testsupport::keyClick(cards, Qt::Key_End);
    testsupport::keyClick(cards, Qt::Key_PageDown);
    testsupport::pump(150);
    EXPECT_EQ(server.count(kSearch), 1);
}

TEST_F(BookingsTab, AnOlderSearchNeverShowsItsRows) {
    // The queue answers in order: the first search gets three rows after 300 ms, the second gets
    // BK100 at once and so overtakes it.
    Answer slow = Answer::json(page(1, 3, "false"));
    slow.delayMs = 300;
    server.queue(kSearch, slow);
    server.queue(kSearch, Answer::json(page(100, 1, "false")));
    auto* tab = open();
    // The first search must have reached the server before the click, or the slow answer would go
    // to the wrong search.
    ASSERT_TRUE(waitForRequests(kSearch));
    click(child(tab, "RangeLast7"));
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 1; }));
    // 400 ms outlast the 300 ms delay, so the older answer has had time to come in. Had it been
    // used, three cards would stand here.
    testsupport::pump(400);
    EXPECT_EQ(cards->count(), 1);
    EXPECT_EQ(cards->card(0).title, QStringLiteral("Booking #BK100"));
}

TEST_F(BookingsTab, ExportWritesTheServersBytesOncePerDoubleClick) {
    app::BookingWiseScreenState::setNowForTesting([] { return QDateTime(QDate(2025, 3, 10), QTime(14, 5, 9)); });
    // Chosen so that a change on the way would show: a quoted comma, CRLF line ends and a two-byte
    // UTF-8 letter.
    const QByteArray csv = "booking_no,client\r\nBK1,\"Rao, A\"\r\n\xC3\xA9\r\n";
    Answer a;
    a.body = csv;
    a.contentType = "text/csv";
    // Keeps the first export running while the second click arrives; with an instant answer the
    // two clicks could become two proper exports.
    a.delayMs = 200;
    server.on(kExport, a);
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    auto* button = child(tab, "ExportCsv");
    click(button);
    click(button);
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }));
    EXPECT_EQ(server.count(kExport), 1);
    const QVariantMap share = FakePlugins::instance().shares.last();
    // value(0) gives an empty string when no path was shared, so the check below fails instead of
    // the test crashing.
    const QString file = share.value(QStringLiteral("paths")).toStringList().value(0);
    // The name comes from the fixed clock: 10 March 2025, 14:05:09 becomes 20250310_140509.
    EXPECT_TRUE(file.endsWith(QStringLiteral("/bookings_export_20250310_140509.csv"))) << file.toStdString();
    EXPECT_EQ(share.value(QStringLiteral("text")).toString(), QStringLiteral("Bookings export"));
    QFile f(file);
    // Opened without the text flag, so the line ends are compared exactly as they were written.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), csv);
    const auto sent = server.formFields(server.requestsTo(kExport).last().body);
    // Names and their order alone, as the dates in the values change from day to day.
    EXPECT_EQ(billtest::names(sent), (QStringList{"branch_code", "q", "status", "date_field", "start_date", "end_date", "sort_by",
                                                  "sort_dir", "max_rows", "billing_required", "service_type"}));
    EXPECT_EQ(field(sent, "max_rows"), QStringLiteral("5000"));
    server.on(kExport, Answer::json("{}", 500));
    // The button stays enabled while it is busy (a press then does nothing): the next
    // press waits for the first export to end, as a user waits for its busy look to go.
    ASSERT_TRUE(testsupport::waitUntil([&] { return button->isEnabled() && !app::BusyAction::isBusy(button); }));
    click(button);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Export failed. Please try again."); }));
}

TEST_F(BookingsTab, NetworkFailuresOfSearchAndExportShowTheirNotices) {
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    // The opening search has to be over first, so that its end cannot be taken for the outcome of
    // a case below.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !tab->state()->loading; }));
    const QString network = QStringLiteral("No internet connection. Please check your network and try again.");
    const QString timedOut = QStringLiteral("Request timed out. Please try again.");
    // Lost connections and timeouts are expected as warnings, other failures as failures. The last
    // case gets a good answer from the server and fails at the share step, yet shows the same text
    // as a 404.
    const struct {
        const char* name;
        const char* control;  // the button pressed
        Answer answer;
        bool shareFails;
        QString notice;
        app::NoticeKind kind;
        QString panel;  // the error panel's text, for a search
    } cases[] = {
        {"search: connection closed", "RefreshButton", Answer::offline(), false, network, app::NoticeKind::warning,
         network},
        {"search: no answer in time", "RefreshButton", Answer::silent(), false, timedOut, app::NoticeKind::warning,
         timedOut},
        {"export: connection closed", "ExportCsv", Answer::offline(), false,
         QStringLiteral("No internet connection. Please try again."), app::NoticeKind::warning, QString()},
        {"export: no answer in time", "ExportCsv", Answer::silent(), false, timedOut, app::NoticeKind::warning,
         QString()},
        {"export: status 404", "ExportCsv", Answer::json("nope", 404), false,
         QStringLiteral("Export failed. Please try again."), app::NoticeKind::failure, QString()},
        {"export: no share sheet", "ExportCsv", Answer::json("a,b\r\n"), true,
         QStringLiteral("Export failed. Please try again."), app::NoticeKind::failure, QString()},
    };
    for (const auto& c : cases) {
        const bool search = QLatin1String(c.control) == QLatin1String("RefreshButton");
        server.queueRead(search ? kSearch : kExport, c.answer);
        // A short limit only for the answer that never comes.
        app::BookingWiseScreenState::setRequestLimitForTesting(c.answer.never ? testsupport::kSilenceLimit : 0ms);
        FakePlugins::instance().shareFails = c.shareFails;
        // Several cases in a row share a text, such as the last two, so a new notice is recognised
        // by the count having grown, not by its message.
        const int notices = noticeCount();
        auto* button = child(tab, c.control);
        // The button may still be settling from the case before; a press on a disabled one would
        // do nothing and the wait for a notice would run out.
        ASSERT_TRUE(testsupport::waitUntil([&] { return button->isVisible() && button->isEnabled(); })) << c.name;
        click(button);
        ASSERT_TRUE(testsupport::waitUntil([&] { return noticeCount() > notices; }, 5s)) << c.name;
        EXPECT_EQ(lastNotice().message, c.notice) << c.name;
        EXPECT_EQ(lastNotice().kind, c.kind) << c.name;
        // A failed search is told twice, by the notice and by the panel in place of the list. An
        // export has no panel, so its text is left empty in the table.
        if (search) {
            auto* text = tab->findChild<QLabel*>(QStringLiteral("ErrorText"));
            EXPECT_TRUE(testsupport::waitUntil([&] { return text->isVisible() && text->text() == c.panel; })) << c.name;
        }
        // Every outcome frees the flags: the button works again and the list's spinner is gone.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !tab->state()->exporting && !tab->state()->loading; }))
            << c.name;
        EXPECT_TRUE(child(tab, "ExportCsv")->isEnabled()) << c.name;
    }
}

TEST_F(BookingsTab, RefusalsAndFailuresShowTheirTexts) {
    // A refusal without a message gets a fixed text. One whose message looks technical, like
    // "x.php failed", is not shown as sent but replaced by a slightly longer text.
    const struct {
        const char* name;
        Answer answer;
        const char* shown;
    } cases[] = {
        {"no message", Answer::json(R"({"status":"error"})"), "Unable to load bookings right now."},
        {"technical", Answer::json(R"({"status":false,"message":"x.php failed"})"), "Unable to load bookings right now. Please try again."},
        {"status 500", Answer::json("{}", 500), "Something went wrong. Please try again."},
        {"not JSON", Answer::json("<html>"), "Invalid server response. Please try again later."},
    };
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    int n = 1;
    for (const auto& c : cases) {
        // Queued just before the click, so this answer goes to the refresh and the default empty
        // list stays in place behind it.
        server.queue(kSearch, c.answer);
        click(child(tab, "RefreshButton"));
        ASSERT_TRUE(waitForRequests(kSearch, ++n));
        // The text is part of the wait because the panel may still be showing the previous case;
        // being visible alone would prove nothing. The label is looked up in each poll and may be
        // missing at first.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            auto* l = tab->findChild<QLabel*>(QStringLiteral("ErrorText"));
            return l && l->isVisible() && l->text() == QString::fromUtf8(c.shown);
        })) << c.name;
    }
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
