// The search hub's Bookings tab against the stand-in server, through widgets and keys only: the
// demo shop's recent bookings paged to the end by Page Down, a client's name typed, a status
// taken out by keys, a booking opened by Enter and the search run again on the way back, and
// the CSV export read back by python's csv module and compared with the server's own bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QToolButton>

#include "fake_plugins.h"
#include "peer_readers.h"
#include "scripted_server.h"
#include "search/booking_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/api_client.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "standin_fixture.h"
#include "test_env.h"
#include "tracking/booking_detail_screen.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using testsupport::FakePlugins;

namespace {

using Fields = QList<QPair<QString, QString>>;

// Returns the value of the first field called `name`. A field that was not sent gives "<missing>",
// so a failed comparison tells it apart from a field sent empty.
QString fieldOf(const Fields& fields, const char* name) {
    for (const auto& f : fields)
        if (f.first == QLatin1String(name)) return f.second;
    return QStringLiteral("<missing>");
}

// Drives the Bookings tab with mouse and keys and checks it from two sides: the cards on screen
// and the requests in the server's log. The log is only read, so request counts add up over a
// whole test.
class BookingSearchE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        StandinFixture::SetUp();
        FakePlugins::instance().reset();
        // The debounce is a static setting that outlives the test, so it is shortened before a tab
        // is opened and TearDown puts 500 ms back.
        app::BookingWiseScreenState::setDebounceMsForTesting(50);
    }
    void TearDown() override {
        app::BookingWiseScreenState::setDebounceMsForTesting(500);
        StandinFixture::TearDown();
    }
    // Starts the search hub as the owner and clicks the tab at index 4. Returns null when the hub
    // or the Bookings page does not appear in time, so callers assert on the result before using
    // it.
    app::BookingWiseScreen* openTab() {
        start([] {
            return app::makeSearch(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"),
                                                    QStringLiteral("Owner"), QStringLiteral("Owner")});
        });
        auto* hub = waitFor<app::SearchScreen>();
        if (!hub) return nullptr;
        QTabBar* bar = hub->tabBar();
        testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(4).center());
        app::BookingWiseScreen* tab = nullptr;
        // The predicate assigns `tab` on each poll, so a time-out leaves it null.
        testsupport::waitUntil(
            [&] { return (tab = qobject_cast<app::BookingWiseScreen*>(hub->currentPage())) != nullptr; });
        return tab;
    }
    // The fields of every booking search the server answered, in order.
    QList<Fields> searches(const char* endpoint = "search_bookings.php") const {
        // The list is built anew from the log on each call, so it can be polled inside waitUntil.
        // Paths are matched by their ending, and the length test comes first because the unsigned
        // subtraction would wrap for a path shorter than the suffix.
        QList<Fields> out;
        const std::string suffix = endpoint;
        for (const auto& r : server->requestLog())
            if (r.path.size() >= suffix.size() &&
                r.path.compare(r.path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out << testsupport::ScriptedServer::formFields(QByteArray::fromStdString(r.body));
        return out;
    }
    // True once neither a first page nor a further page is loading. A search still held back by
    // the debounce does not show here, so after typing the test waits for the request count first.
    static bool settled(app::BookingWiseScreen* tab) {
        return testsupport::waitUntil([tab] { return !tab->state()->loading && !tab->state()->loadingMore; }, 10s);
    }
    // Presses Tab on whichever widget has the focus until `target` has it. Gives up after 80
    // presses, or at once when nothing has the focus.
    static bool tabTo(QWidget* target) {
        for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i) {
            if (!QApplication::focusWidget()) return false;
            testsupport::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }
};

// One continuous session in which each step starts from the state the previous one left. The
// number of searches marks the progress: 3 for the pages, 4 after typing, 5 after the status chip
// and 6 after coming back from the detail.
TEST_F(BookingSearchE2E, SearchFilterPageOpenAndExportTheDemoBookings) {
    auto* tab = openTab();
    ASSERT_NE(tab, nullptr);
    auto* cards = tab->cards();
    // The demo shop's bookings of the last 30 days: 45, in pages of 20.
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 20; }, 10s));
    EXPECT_EQ(tab->findChild<QPushButton*>(QStringLiteral("StatusChip_All"))->text(), QStringLiteral("All (45)"));
    testsupport::inLoop([cards] { cards->setFocus(); });
    // Both conditions are needed: all 45 cards must be loaded and the current row must be the
    // last, index 44. The limit of 200 presses ends the loop if paging stalls, and settling after
    // each press lets a further page arrive before the next key.
    for (int i = 0; i < 200 && (cards->count() < 45 || cards->currentIndex().row() < 44); ++i) {
        testsupport::keyClick(cards, Qt::Key_PageDown);
        ASSERT_TRUE(settled(tab));
    }
    EXPECT_EQ(cards->count(), 45);
    EXPECT_EQ(cards->currentIndex().row(), 44);
    QStringList pages;
    for (const Fields& f : searches()) pages << fieldOf(f, "page");
    // 45 bookings at 20 a page make 20 + 20 + 5, so exactly three requests. A page fetched twice,
    // or a fourth one past the end, would fail here.
    EXPECT_EQ(pages, (QStringList{"1", "2", "3"}));

    // A client's name typed: one search after the pause, with the name as typed.
    auto* box = tab->findChild<QLineEdit*>(QStringLiteral("BookingSearchBox"));
    type(box, QStringLiteral("Meera"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return searches().size() == 4; }, 10s));
    ASSERT_TRUE(settled(tab));
    // 150 ms is three times the debounce set in SetUp, long enough for a surplus search from the
    // same typing to show up as a fifth request.
    testsupport::pump(150);
    ASSERT_EQ(searches().size(), 4);
    EXPECT_EQ(fieldOf(searches().last(), "q"), QStringLiteral("Meera"));
    EXPECT_EQ(fieldOf(searches().last(), "page"), QStringLiteral("1"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() > 0; }, 10s));
    QSet<QString> shownStatuses;
    for (int row = 0; row < cards->count(); ++row) {
        EXPECT_TRUE(cards->card(row).lines.join(QLatin1Char('\n')).contains(QStringLiteral("Meera Iyer • 9876543210")))
            << row;
        shownStatuses << cards->card(row).chips.value(0).text;
    }
    // Without an "In Process" booking among the results, taking that status out below would prove
    // nothing.
    ASSERT_TRUE(shownStatuses.contains(QStringLiteral("In Process")));

    // "In Process" taken out by Tab and Space.
    auto* inProcess = tab->findChild<QPushButton*>(QStringLiteral("StatusChip_InProcess"));
    ASSERT_TRUE(tabTo(inProcess));
    testsupport::keyClick(inProcess, Qt::Key_Space);
    ASSERT_TRUE(testsupport::waitUntil([&] { return searches().size() == 5; }, 10s));
    ASSERT_TRUE(settled(tab));
    // The remaining statuses are sent as one comma-separated list, compared here with its order.
    EXPECT_EQ(fieldOf(searches().last(), "status"),
              QStringLiteral("Pending,Approved,Rejected,Picked,Workdone,Delivered,Void"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() > 0; }, 10s));
    // Kept as the reference for the list after the way back and for the number of CSV rows.
    const int shown = cards->count();
    for (int row = 0; row < shown; ++row)
        EXPECT_NE(cards->card(row).chips.value(0).text, QStringLiteral("In Process")) << row;

    // Enter on the second card opens that booking; its back arrow runs the search again.
    ASSERT_TRUE(tabTo(cards));
    testsupport::keyClick(cards, Qt::Key_Down);
    // Read before Enter leaves the list. Cutting the prefix turns "Booking #BK0011" into "BK0011",
    // the form the detail screen reports.
    const QString bookingNo = cards->card(1).title.mid(QStringLiteral("Booking #").size());
    testsupport::keyClick(cards, Qt::Key_Return);
    auto* detail = waitFor<app::BookingDetailScreen>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->bookingNo(), bookingNo);
    ASSERT_TRUE(testsupport::waitUntil([detail] { return detail->loadedView()->isVisible(); }, 10s));
    click(detail->backButton());
    ASSERT_TRUE(testsupport::waitUntil([&] { return searches().size() == 6; }, 10s));
    ASSERT_TRUE(settled(tab));
    // Index 4 is the fifth search, the one with the status taken out. Comparing the whole field
    // lists shows that text, statuses and page all survived the visit to the detail.
    EXPECT_EQ(searches().last(), searches().at(4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == shown; }, 10s));

    // Export CSV: the file shared is the server's answer to the same fields, byte for byte,
    // and a real CSV reader finds one row per booking shown.
    auto* exportButton = tab->findChild<QPushButton*>(QStringLiteral("ExportCsv"));
    ASSERT_TRUE(tabTo(exportButton));
    testsupport::keyClick(exportButton, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([] { return !FakePlugins::instance().shares.isEmpty(); }, 10s));
    // When no path was shared, value(0) gives an empty string and the open below fails with a
    // clear stop.
    const QString path = FakePlugins::instance().shares.last().value(QStringLiteral("paths")).toStringList().value(0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray written = file.readAll();
    // Takes the first export request, the one made by the button, before the direct post below
    // adds another to the log.
    const Fields exportFields = searches("export_bookings_csv.php").value(0);
    EXPECT_EQ(fieldOf(exportFields, "q"), QStringLiteral("Meera"));
    EXPECT_EQ(fieldOf(exportFields, "max_rows"), QStringLiteral("5000"));
    const app::FormFields again = exportFields;
    // Posts the button's own fields again, so the file can be compared with a second answer. This
    // relies on no booking changing between the two requests.
    const app::ApiResult direct =
        testsupport::run(app::ApiClient::instance().postForm(app::BookingWiseScreenState::kExportPath, again, 10s));
    ASSERT_EQ(direct.status, 200);
    EXPECT_EQ(written, direct.body);
    const QList<QStringList> rows = testsupport::readCsv(path);
    // One header row plus one row for each card.
    ASSERT_EQ(rows.size(), shown + 1);
    const int noColumn = int(rows[0].indexOf(QStringLiteral("booking_no")));
    const int nameColumn = int(rows[0].indexOf(QStringLiteral("client_name")));
    const int statusColumn = int(rows[0].indexOf(QStringLiteral("status")));
    // indexOf gives -1 for a missing column. Stopping here keeps the loop from comparing empty
    // strings instead of cells.
    ASSERT_GE(noColumn, 0);
    ASSERT_GE(nameColumn, 0);
    ASSERT_GE(statusColumn, 0);
    // Row 0 is the header, so CSV row n belongs to card n - 1. The comparison therefore checks the
    // order of the bookings too.
    for (int row = 1; row < rows.size(); ++row) {
        EXPECT_EQ(QStringLiteral("Booking #") + rows[row].value(noColumn), cards->card(row - 1).title) << row;
        EXPECT_EQ(rows[row].value(nameColumn), QStringLiteral("Meera Iyer")) << row;
        EXPECT_NE(rows[row].value(statusColumn), QStringLiteral("In Process")) << row;
    }
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
