// The bookings tab against a scripted server: the fields of the first search and of every
// filter, the status selection as a table, one search after a burst of typing with the text
// byte-exact, paging once per page until `has_more` ends it, the counts, the card texts, stale
// answers dropped, and the CSV export written as received with one export per double click.
#include "billing_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>

#include "fake_plugins.h"
#include "search/booking_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "tracking/booking_detail_screen.h"

using namespace std::chrono_literals;
using billtest::Answer;
using billtest::field;
using testsupport::FakePlugins;

namespace {

const QString kSearch = QStringLiteral("/applications/varorivova/booking/search_bookings.php");
const QString kExport = QStringLiteral("/applications/varorivova/booking/export_bookings_csv.php");

QByteArray page(int first, int count, const QByteArray& hasMore, const QByteArray& counts = "{}") {
    QByteArray items;
    for (int i = first; i < first + count; ++i) {
        if (i > first) items += ',';
        items += QStringLiteral(R"({"booking_no":"BK%1","status":"Pending","service_type":"Washing","c_name":"C%1","total_qty":"2"})")
                     .arg(i)
                     .toUtf8();
    }
    return R"({"status":"success","items":[)" + items + R"(],"has_more":)" + hasMore + R"(,"status_counts":)" + counts + "}";
}

class BookingsTab : public billtest::BillFrame {
protected:
    void SetUp() override {
        BillFrame::SetUp();
        FakePlugins::instance().reset();
        app::BookingWiseScreenState::setRequestLimitForTesting(0ms);
        app::BookingWiseScreenState::setDebounceMsForTesting(30);
        server.on(kSearch, Answer::json(page(1, 0, "false")));
    }
    void TearDown() override {
        app::BookingWiseScreenState::setDebounceMsForTesting(500);
        app::BookingWiseScreenState::setNowForTesting({});
        BillFrame::TearDown();
    }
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
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    static void click(QWidget* w) { testsupport::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    QList<QPair<QString, QString>> last() { return server.formFields(server.requestsTo(kSearch).last().body); }
};

TEST_F(BookingsTab, FirstSearchAndEveryFilterSendTheFieldsInOrder) {
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(server.formFields(server.requestsTo(kSearch).first().body),
              (QList<QPair<QString, QString>>{{"branch_code", "BR01"}, {"q", ""}, {"status", ""}, {"date_field", "created_at"},
                                             {"start_date", today.addDays(-29).toString(Qt::ISODate)},
                                             {"end_date", today.toString(Qt::ISODate)}, {"sort_by", "created_at"},
                                             {"sort_dir", "desc"}, {"page", "1"}, {"per_page", "20"},
                                             {"billing_required", ""}, {"service_type", ""}}));
    const struct {
        const char* control;
        const char* field;
        const char* value;
    } steps[] = {{"RangeToday", "start_date", nullptr},      {"RangeClear", "end_date", ""},
                 {"BillingChip_Yes", "billing_required", "Yes"}, {"BillingChip_Yes", "billing_required", ""},
                 {"ServiceChip_DryClean", "service_type", "Dry Clean"}, {"ServiceChip_All", "service_type", ""}};
    int n = 1;
    for (const auto& s : steps) {
        click(child(tab, s.control));
        ASSERT_TRUE(waitForRequests(kSearch, ++n)) << s.control;
        const QString expected = s.value ? QString::fromUtf8(s.value) : today.toString(Qt::ISODate);
        EXPECT_EQ(field(last(), QString::fromUtf8(s.field)), expected) << s.control;
    }
    // Status selection: all chosen sends nothing, several go in order of choosing, removing the last chooses all again.
    auto* state = tab->state();
    state->chosen = app::BookingWiseScreenState::statuses();
    EXPECT_EQ(state->_statusFilterValue(), QString());
    for (const QString& s : app::BookingWiseScreenState::statuses())
        if (s != QLatin1String("Pending") && s != QLatin1String("Void")) state->_toggleStatus(s, false);
    state->_toggleStatus(QStringLiteral("Approved"), true);
    EXPECT_EQ(state->_statusFilterValue(), QStringLiteral("Pending,Void,Approved"));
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
    testsupport::inLoop([box] {
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral(" a&b+c=% #"));
    });
    ASSERT_TRUE(waitForRequests(kSearch, 2));
    testsupport::pump(150);
    EXPECT_EQ(server.count(kSearch), 2);
    EXPECT_TRUE(server.requestsTo(kSearch).last().body.contains("&q=a%26b%2Bc%3D%25%20%23&")) << server.requestsTo(kSearch).last().body.toStdString();
}

TEST_F(BookingsTab, PagesAreAskedOnceEachUntilHasMoreEnds) {
    server.onRequest(kSearch, [](const testsupport::RecordedRequest& r) {
        const QString p = field(testsupport::ScriptedServer::formFields(r.body), QStringLiteral("page"));
        if (p == QLatin1String("1")) return Answer::json(page(1, 20, "true", R"({"Pending":"12","Void":"x","Other":3})"));
        if (p == QLatin1String("2")) return Answer::json(page(21, 20, "true"));
        return Answer::json(page(41, 20, "\"1\""));  // not the JSON value true: the last page
    });
    auto* tab = open();
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 20; }));
    EXPECT_EQ(child(tab, "StatusChip_All")->text(), QStringLiteral("All (15)"));
    EXPECT_EQ(child(tab, "StatusChip_Pending")->text(), QStringLiteral("Pending (12)"));
    EXPECT_EQ(child(tab, "StatusChip_Void")->text(), QStringLiteral("Void"));
    for (int pages = 2; pages <= 3; ++pages) {
        testsupport::inLoop([cards] { cards->setFocus(); });
        for (int i = 0; i < 6 && server.count(kSearch) < pages; ++i) testsupport::keyClick(cards, Qt::Key_End);
        ASSERT_TRUE(waitForRequests(kSearch, pages));
        ASSERT_TRUE(testsupport::waitUntil([&] { return cards->count() == 20 * pages; }));
        EXPECT_EQ(field(last(), "page"), QString::number(pages));
    }
    testsupport::keyClick(cards, Qt::Key_End);
    testsupport::pump(200);
    EXPECT_EQ(server.count(kSearch), 3);
    EXPECT_EQ(cards->card(59).title, QStringLiteral("Booking #BK60"));
}

TEST_F(BookingsTab, AShortListNeverPagesAndCardsReadAsThePartSays) {
    server.on(kSearch, Answer::json(R"({"status":true,"has_more":true,"items":[
        {"booking_no":"B1","status":"In Process","service_type":"dry-cleaning","c_name":"Asha","c_mobileno1":"98","c_city":"Pune",
         "pickup_date":"2025-03-10","pickup_time":"14:05:00","total_qty":"2.0"},
        {"booking_no":"B2","status":"x","service_type":"Ironing","c_name":"Ravi","pickup_date":" ","pickup_time":"2:05"},
        {"booking_no":"B3","status":"Void","pickup_time":""}]})"));
    auto* tab = open();
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 3; }));
    EXPECT_EQ(cards->card(0).lines, (QStringList{QStringLiteral("👔 Type: Dry Clean"), QStringLiteral("Asha • 98 • Pune"),
                                                 QStringLiteral("Pickup: 10-03-2025 • 02:05 PM • Qty: 2")}));
    EXPECT_EQ(cards->card(0).titleColour, QColor(0xFF4CAF50));
    EXPECT_EQ(cards->card(1).lines, (QStringList{QStringLiteral("⚒ Type: Other"), QStringLiteral("Ravi • -"),
                                                 QStringLiteral("Pickup: - • 2:05 • Qty: 0")}));
    EXPECT_EQ(cards->card(2).lines, QStringList{QStringLiteral("Pickup: - •  • Qty: 0")});
    testsupport::inLoop([cards] { cards->setFocus(); });
    testsupport::keyClick(cards, Qt::Key_End);
    testsupport::keyClick(cards, Qt::Key_PageDown);
    testsupport::pump(150);
    EXPECT_EQ(server.count(kSearch), 1);
}

TEST_F(BookingsTab, AnOlderSearchNeverShowsItsRows) {
    Answer slow = Answer::json(page(1, 3, "false"));
    slow.delayMs = 300;
    server.queue(kSearch, slow);
    server.queue(kSearch, Answer::json(page(100, 1, "false")));
    auto* tab = open();
    ASSERT_TRUE(waitForRequests(kSearch));
    click(child(tab, "RangeLast7"));
    auto* cards = tab->cards();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards->isVisible() && cards->count() == 1; }));
    testsupport::pump(400);
    EXPECT_EQ(cards->count(), 1);
    EXPECT_EQ(cards->card(0).title, QStringLiteral("Booking #BK100"));
}

TEST_F(BookingsTab, ExportWritesTheServersBytesOncePerDoubleClick) {
    app::BookingWiseScreenState::setNowForTesting([] { return QDateTime(QDate(2025, 3, 10), QTime(14, 5, 9)); });
    const QByteArray csv = "booking_no,client\r\nBK1,\"Rao, A\"\r\n\xC3\xA9\r\n";
    Answer a;
    a.body = csv;
    a.contentType = "text/csv";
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
    const QString file = share.value(QStringLiteral("paths")).toStringList().value(0);
    EXPECT_TRUE(file.endsWith(QStringLiteral("/bookings_export_20250310_140509.csv"))) << file.toStdString();
    EXPECT_EQ(share.value(QStringLiteral("text")).toString(), QStringLiteral("Bookings export"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), csv);
    const auto sent = server.formFields(server.requestsTo(kExport).last().body);
    EXPECT_EQ(billtest::names(sent), (QStringList{"branch_code", "q", "status", "date_field", "start_date", "end_date", "sort_by",
                                                  "sort_dir", "max_rows", "billing_required", "service_type"}));
    EXPECT_EQ(field(sent, "max_rows"), QStringLiteral("5000"));
    server.on(kExport, Answer::json("{}", 500));
    ASSERT_TRUE(testsupport::waitUntil([&] { return button->isEnabled(); }));
    click(button);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastNotice().message == QStringLiteral("Export failed. Please try again."); }));
}

TEST_F(BookingsTab, RefusalsAndFailuresShowTheirTexts) {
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
        server.queue(kSearch, c.answer);
        click(child(tab, "RefreshButton"));
        ASSERT_TRUE(waitForRequests(kSearch, ++n));
        EXPECT_TRUE(testsupport::waitUntil([&] {
            auto* l = tab->findChild<QLabel*>(QStringLiteral("ErrorText"));
            return l && l->isVisible() && l->text() == QString::fromUtf8(c.shown);
        })) << c.name;
    }
}

}  // namespace
