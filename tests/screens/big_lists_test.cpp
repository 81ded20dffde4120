// Lists the protocol sends whole, on every screen that shows one (All Clients, the bill and
// booking searches, every report tab): an answer above the list cap says so in words, and an
// answer beyond the cap of other reads is taken whole.
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QTabBar>
#include <QThreadPool>

#include "client_answers.h"
#include "manage_clients/client_table_screen.h"
#include "manage_clients/client_table_state.h"
#include "report_hub_fixture.h"
#include "search/all_bills_search.h"
#include "search/bill_list_search.h"
#include "search/booking_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/api_client.h"
#include "shell/safe_net.h"
#include "ui/selector_sheet.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::ApiClient;
using testsupport::Answer;
using testsupport::clientsOf;

namespace {

const QString kAllBills = app::AllBillSearchScreenState::kPath;
const QString kMobile = QStringLiteral("/applications/varorivova/search/mobileno_wise_search.php");
const QString kDate = QStringLiteral("/applications/varorivova/search/date_wise_search.php");
const QString kBookings = QStringLiteral("/applications/varorivova/booking/search_bookings.php");

// The text of the shown label among `names` inside `root`, or "".
QString shownLabel(QWidget* root, const QStringList& names) {
    for (auto* l : root->findChildren<QLabel*>())
        if (names.contains(l->objectName()) && l->isVisible()) return l->text();
    return QString();
}

// The All Bills answer of a shop of `n` bills of today (the client list's is
// testsupport::clientsOf), with every field the stand-in writes (a client about 500
// bytes, a bill about 300: 100,000 of each are 50 MB and 30 MB, both far above the
// cap of other reads).
QByteArray billsOf(int n) {
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
    QByteArray out = R"({"success":true,"data":{"bills":[)";
    out.reserve(qsizetype(n) * 320 + 64);
    for (int i = 1; i <= n; ++i) {
        const QByteArray k = QByteArray::number(i).rightJustified(6, '0');
        if (i > 1) out += ',';
        out += R"({"bill_no":"BR01/2026-27/)" + k +
               R"(","bill_type":"Washing","work_status":"Workdone",)"
               R"("grand_amt":"120.00","bill_date":")" +
               today + R"(","c_name":"Client Name )" + k + R"(","c_mobileno1":"7000)" + k +
               R"(","c_houseNo":"12B","c_aptNam":"Sunrise Apartments",)"
               R"("c_stretNam":"Karve Road","c_area":"Kothrud","c_city":"Pune"})";
    }
    return out + "],\"total\":" + QByteArray::number(n) + "}}";
}

// `json` followed by blanks up to one MiB beyond the cap of other reads: a well-formed answer
// only a list read takes.
QByteArray beyondTheDefaultCap(const QByteArray& json) {
    return json + QByteArray(ApiClient::kDefaultMaxAnswer + 1024 * 1024 - json.size(), ' ');
}

class BigLists : public testsupport::ReportTabTest {
protected:
    void SetUp() override {
        ReportTabTest::SetUp();
        app::ClientTableScreen::setExportDelayForTesting(0);
        app::ClientTableScreenState::setLimitForTesting(0);
        app::AllBillSearchScreen::setShowButtonDelayForTesting(0);
        app::AllBillSearchScreenState::setRequestLimitForTesting(0ms);
        app::BillListSearchScreen::setDelaysForTesting(0, 50);
        app::BillListSearchState::setRequestLimitForTesting(0ms);
        app::BookingWiseScreenState::setRequestLimitForTesting(0ms);
        app::BookingWiseScreenState::setDebounceMsForTesting(30);
    }
    void TearDown() override {
        app::BookingWiseScreenState::setDebounceMsForTesting(500);
        ReportTabTest::TearDown();
    }

    // A list screen: how it is opened and its read started, and the failure text it shows.
    struct Screen {
        const char* name;
        QString path;
        QByteArray oneRow;  // a well-formed answer with one row
        QWidget* (BigLists::*open)();
        std::function<QString(QWidget*)> failure;
        std::function<bool(QWidget*)> showsRow;
    };

    void start(std::function<QWidget*()> first) {
        frame = std::make_unique<app::MyApp>(std::move(first));
        frame->resize(1280, 900);
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    QWidget* openClients() {
        start([] { return new app::ClientTableScreen(QStringLiteral("BR01"), QStringLiteral("Premium")); });
        return frame->navigator()->top();
    }
    template <typename T>
    T* hubTab(int index) {
        start([] {
            return new app::SearchScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                         QStringLiteral("Owner"));
        });
        auto* hub = frame->navigator()->topAs<app::SearchScreen>();
        QTabBar* bar = hub->tabBar();
        testsupport::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        T* page = nullptr;
        testsupport::waitUntil([&] { return (page = qobject_cast<T*>(hub->currentPage())) != nullptr; });
        return page;
    }
    // The hub opens on All Bills, which searches at once.
    QWidget* openAllBills() { return hubTab<app::AllBillSearchScreen>(0); }
    QWidget* openBookings() { return hubTab<app::BookingWiseScreen>(4); }
    // A kind picked on its sheet, then the search.
    void pickKind(QWidget* tab) {
        testsupport::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("BillTypeBox")), Qt::LeftButton);
        app::SelectorSheet* sheet = nullptr;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return (sheet = frame->findChild<app::SelectorSheet*>()) && sheet->isVisible(); }));
        const QPointer<app::SelectorSheet> closing(sheet);
        testsupport::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("Washing")), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !closing || !closing->isVisible(); }));
        ASSERT_TRUE(testsupport::showActive(frame.get()));
    }
    QWidget* openDateWise() {
        auto* tab = hubTab<app::DateWiseScreen>(3);
        pickKind(tab);
        testsupport::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("SearchButton")), Qt::LeftButton);
        return tab;
    }
    QWidget* openMobileWise() {
        auto* tab = hubTab<app::MobileNoWiseScreen>(2);
        pickKind(tab);
        QLineEdit* mobile = tab->mobileField();
        testsupport::inLoop([mobile] {
            mobile->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(mobile, QStringLiteral("9876543210"));
        });
        testsupport::keyClick(mobile, Qt::Key_Return);
        return tab;
    }

    static QString searchFailure(QWidget* tab) { return shownLabel(tab, {QStringLiteral("ErrorText")}); }
    static bool billCardShown(QWidget* tab) {
        auto* cards = tab->findChild<app::searchkit::BillCardList*>();
        return cards && cards->isVisible() && cards->count() == 1;
    }

    const std::vector<Screen>& screens() {
        static const std::vector<Screen> all{
            {"All Clients", app::ClientTableScreenState::kPath,
             R"({"status":"success","data":[{"c_code":1,"c_name":"Meera Iyer","c_mobileno1":"9876543210"}]})",
             &BigLists::openClients,
             [](QWidget* w) {
                 auto* s = static_cast<app::ClientTableScreen*>(w);
                 return s->shownView() == 1 ? s->errorLabel()->text() : QString();
             },
             [](QWidget* w) {
                 auto* s = static_cast<app::ClientTableScreen*>(w);
                 return s->shownView() == 2 && s->table()->rowCount() == 1 &&
                        s->table()->text(0, 1) == QStringLiteral("Meera Iyer");
             }},
            {"All Bills", kAllBills,
             R"({"success":true,"data":{"bills":[{"bill_no":"B/1","bill_type":"Washing","work_status":"Workdone","grand_amt":"10"}]}})",
             &BigLists::openAllBills, searchFailure, billCardShown},
            {"Date wise", kDate,
             R"({"success":true,"data":{"bills":[{"bill_no":"B/1","work_status":"Workdone","grand_amt":"10","c_name":"Asha"}]}})",
             &BigLists::openDateWise, searchFailure, billCardShown},
            {"Mobile number wise", kMobile,
             R"({"success":true,"data":{"client_name":"Asha","bills":[{"bill_no":"B/1","work_status":"Workdone","grand_amt":"10"}]}})",
             &BigLists::openMobileWise, searchFailure, billCardShown},
            {"Bookings", kBookings,
             R"({"status":"success","items":[{"booking_no":"BK1","status":"Pending","service_type":"Washing","c_name":"Asha"}],"has_more":false})",
             &BigLists::openBookings, searchFailure, billCardShown},
        };
        return all;
    }

    // Makes an open report ready to ask (a choice without a start value set) and presses "Show".
    static void showReport(app::ReportFrame* report) {
        for (const app::ReportChoice& choice : report->state()->spec().choices)
            if (choice.initial.isEmpty())
                testsupport::inLoop([&] {
                    report->state()->setChoice(
                        choice.key, choice.items.isEmpty() ? QStringLiteral("Normal DC") : choice.items.first().value);
                });
        testsupport::mouseClick(report->showButton(), Qt::LeftButton);
    }
};

TEST_F(BigLists, AnAnswerAboveTheListCapSaysSoOnEveryListScreen) {
    const QString tooLarge = QStringLiteral("This list is too large to show here. Narrow the search.");
    for (const Screen& s : screens()) {
        SCOPED_TRACE(s.name);
        server.on(s.path, Answer::declaring(ApiClient::kListMaxAnswer + 1));
        QWidget* screen = (this->*s.open)();
        ASSERT_NE(screen, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return s.failure(screen) == tooLarge; }))
            << s.failure(screen).toStdString();
        EXPECT_EQ(server.count(s.path), 1);
        for (const app::Notice& n : notices()) EXPECT_NE(n.message, app::SafeNet::kOtherText);
        frame.reset();
        server.clear();
    }
    const QStringList tabs = app::ReportsScreen::tabTitles();
    for (int i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(tabs[i].toStdString());
        app::ReportFrame* report = open(i);
        ASSERT_NE(report, nullptr);
        server.on(report->state()->spec().path, Answer::declaring(ApiClient::kListMaxAnswer + 1));
        showReport(report);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !report->state()->isLoading(); }));
        EXPECT_EQ(report->state()->errorMessage(), tooLarge);
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return shownLabel(report, {QStringLiteral("ReportErrorText")}) == tooLarge; }));
        frame.reset();
    }
}

TEST_F(BigLists, AHundredThousandClientsAndBillsShowTheirFirstRows) {
    constexpr int kRows = 100000;
    // All Clients: the first page of ten, and the pager over the whole list.
    server.on(app::ClientTableScreenState::kPath, Answer::json(clientsOf(kRows)));
    auto* clients = static_cast<app::ClientTableScreen*>(openClients());
    ASSERT_NE(clients, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return clients->shownView() == 2 || clients->shownView() == 1; }, 120s));
    ASSERT_EQ(clients->shownView(), 2) << clients->errorLabel()->text().toStdString();
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return clients->table()->isVisible() && clients->table()->rowCount() > 0; }));
    EXPECT_EQ(clients->table()->rowCount(), 10);
    EXPECT_EQ(clients->table()->text(0, 1), QStringLiteral("Client Name 000001"));
    EXPECT_EQ(clients->pagerLabel()->text(), QStringLiteral("Page 1 / %1").arg(kRows / 10));
    frame.reset();

    // All Bills: the first cards, then every bill listed.
    server.on(kAllBills, Answer::json(billsOf(kRows)));
    auto* all = static_cast<app::AllBillSearchScreen*>(openAllBills());
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return (all->cards()->isVisible() && all->cards()->count() > 0) || !searchFailure(all).isEmpty(); },
        120s));
    ASSERT_EQ(searchFailure(all), QString());
    EXPECT_TRUE(all->cards()->card(0).title.startsWith(QStringLiteral("Bill No: BR01/2026-27/")))
        << all->cards()->card(0).title.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return all->cards()->count() == kRows; }, 120s)) << all->cards()->count();
    EXPECT_EQ(all->state()->_summary.count, kRows);
    EXPECT_EQ(server.count(kAllBills), 1);
}

// An answer beyond the cap of other reads is taken whole, with its length declared and sent in
// pieces without it (as the stand-in sends its long lists). Sent in pieces, its rest held back after
// the first megabyte, the read is on its way off the UI thread, none of the UI thread's replies.
TEST_F(BigLists, AListBeyondTheCapOfOtherReadsIsShownWithOrWithoutItsLength) {
    const auto offThread = [] { return ApiClient::instance().readsUnderWayOffThread(); };
    const auto uiReplies = [] {
        int n = 0;
        for (auto* reply : ApiClient::instance().network()->findChildren<QNetworkReply*>())
            n += reply->isFinished() ? 0 : 1;
        return n;
    };
    for (const bool inPieces : {false, true}) {
        // The first read of the path; another screen's read of it later (the search screen's All
        // Bills tab under the other searches) is answered whole at once.
        const auto answer = [&](const QString& path, const QByteArray& oneRow) {
            const Answer whole = Answer::json(beyondTheDefaultCap(oneRow));
            server.on(path, whole);
            if (inPieces) server.queue(path, whole.inPiecesHoldingAfter(1024 * 1024));
        };
        // Held in pieces: seen on its way off the UI thread, then let go.
        const auto letGo = [&](const QString& path) {
            if (!inPieces) return;
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(path) == 1; }));
            EXPECT_GE(offThread(), 1);
            EXPECT_EQ(uiReplies(), 0);
            EXPECT_EQ(server.release(path), 1);
        };
        for (const Screen& s : screens()) {
            SCOPED_TRACE(std::string(s.name) + (inPieces ? ", in pieces" : ", its length declared"));
            answer(s.path, s.oneRow);
            QWidget* screen = (this->*s.open)();
            ASSERT_NE(screen, nullptr);
            letGo(s.path);
            EXPECT_TRUE(testsupport::waitUntil([&] { return s.showsRow(screen) || !s.failure(screen).isEmpty(); }));
            EXPECT_TRUE(s.showsRow(screen)) << s.failure(screen).toStdString();
            EXPECT_EQ(server.count(s.path), 1);
            EXPECT_TRUE(testsupport::waitUntil([&] { return offThread() == 0; }));
            frame.reset();
            server.clear();
        }
        // A report: the Summary tab's rows.
        SCOPED_TRACE(inPieces ? "Summary, in pieces" : "Summary, its length declared");
        app::ReportFrame* report = open(QStringLiteral("Summary"));
        ASSERT_NE(report, nullptr);
        const QString path = report->state()->spec().path;
        answer(path, R"({"status":"success","bills":[{"bill_no":"B/1","c_name":"Asha","grand_amt":"10"}]})");
        testsupport::mouseClick(report->showButton(), Qt::LeftButton);
        letGo(path);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !report->state()->isLoading(); }, 60s));
        EXPECT_EQ(report->state()->errorMessage(), QString());
        EXPECT_EQ(report->table()->rowCount(), 1);
        frame.reset();
        server.clear();
    }
}

// A list's answer is taken in off the UI thread and read after on a worker. A screen closed at
// either moment is gone when its part comes back: nothing is shown or crashes, and the screen
// opened again shows its row.
TEST_F(BigLists, AListScreenClosedWhileItsAnswerIsTakenInOrReadIsLeftAlone) {
    const auto offThread = [] { return ApiClient::instance().readsUnderWayOffThread(); };
    for (const bool whileRead : {false, true}) {
        for (const Screen& s : screens()) {
            SCOPED_TRACE(std::string(s.name) + (whileRead ? ", closed while read" : ", closed while taken in"));
            if (whileRead) {
                // A long answer, closed as soon as it has been taken in: its read (of blanks beyond
                // the cap of other reads) is still on its way or about to start.
                server.on(s.path, Answer::json(beyondTheDefaultCap(s.oneRow)));
            } else {
                server.on(s.path, Answer::json(s.oneRow).heldBack());
            }
            QWidget* screen = (this->*s.open)();
            ASSERT_NE(screen, nullptr);
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(s.path) == 1; }));
            if (whileRead) ASSERT_TRUE(testsupport::waitUntil([&] { return offThread() == 0; }));
            else ASSERT_GE(offThread(), 1);
            frame.reset();
            if (!whileRead) server.release(s.path);
            ASSERT_TRUE(testsupport::waitUntil([&] { return offThread() == 0; }));
            QThreadPool::globalInstance()->waitForDone();
            testsupport::pump(50);
            server.clear();

            server.on(s.path, Answer::json(s.oneRow));
            screen = (this->*s.open)();
            ASSERT_NE(screen, nullptr);
            EXPECT_TRUE(testsupport::waitUntil([&] { return s.showsRow(screen) || !s.failure(screen).isEmpty(); }));
            EXPECT_TRUE(s.showsRow(screen)) << s.failure(screen).toStdString();
            frame.reset();
            server.clear();
        }
    }
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
