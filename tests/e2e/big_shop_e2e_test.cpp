// A big shop against the stand-in server: the demo grown to 100,000 clients and 100,000 bills of
// the last week (made once, for the one test of this program). All Clients, All Bills and the
// Summary report open their whole lists by clicks and keys: the first rows show, every row is
// there, and the search over the clients narrows them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabBar>

#include <sqlite3.h>

#include "manage_clients/client_table_screen.h"
#include "manage_clients/client_table_state.h"
#include "manage_clients/manage_clients_screen.h"
#include "reports/report_frame.h"
#include "reports/report_summary.h"
#include "reports/reports_screen.h"
#include "search/all_bills_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "standin_fixture.h"

namespace TEST_FILE_SCOPE {

namespace {

using namespace std::chrono_literals;

constexpr int kRows = 100000;

class BigShopE2E : public e2e::StandinFixture {
protected:
    void SetUp() override {
        growClients = kRows;
        growBills = kRows;
        StandinFixture::SetUp();
        app::ClientTableScreen::setExportDelayForTesting(0);
        app::AllBillSearchScreen::setShowButtonDelayForTesting(0);
        // The lists' own limits (25 s, 30 s) are met by far alone; a loaded machine may take longer
        // to send 50 MB over loopback.
        app::ClientTableScreenState::setLimitForTesting(240000);
        app::AllBillSearchScreenState::setRequestLimitForTesting(240s);
        app::ReportState::setLimitForTesting(240s);
        app::ReportState::setShowDelayForTesting(0);
    }
    void TearDown() override {
        StandinFixture::TearDown();
        app::ClientTableScreenState::setLimitForTesting(0);
        app::AllBillSearchScreenState::setRequestLimitForTesting(0ms);
        app::ReportState::setLimitForTesting(0ms);
        app::ReportState::setShowDelayForTesting(300);
    }
    // The one number the server's database gives for `sql`.
    int count(const char* sql) const {
        sqlite3* db = nullptr;
        const QByteArray file = (dataDir.path() + QStringLiteral("/demo.db")).toUtf8();
        int n = -1;
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }
};

}  // namespace

TEST_F(BigShopE2E, AHundredThousandClientsAndBillsOpenTheirLists) {
    ASSERT_EQ(count("SELECT count(*) FROM clients WHERE branch_code = 'BR01'"), kRows);

    // Manage Clients, then the All Clients tab: the first page of the whole list.
    start([] {
        return new app::ManageClientsScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Premium"),
                                            QStringLiteral("Owner"));
    });
    auto* clients = waitFor<app::ManageClientsScreen>();
    ASSERT_NE(clients, nullptr);
    const int tab = int(clients->tabLabels().indexOf(QStringLiteral("All Clients")));
    ASSERT_GE(tab, 0);
    testsupport::mouseClick(clients->tabBar(), Qt::LeftButton, {}, clients->tabBar()->tabRect(tab).center());
    app::ClientTableScreen* list = nullptr;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            list = clients->findChild<app::ClientTableScreen*>();
            return list && list->isVisible() && list->table()->isVisible() && list->table()->rowCount() > 0;
        },
        240s))
        << (list ? list->errorLabel()->text().toStdString() : std::string());
    EXPECT_EQ(list->table()->rowCount(), 10);
    EXPECT_EQ(list->table()->text(0, 1), QStringLiteral("Meera Iyer"));
    EXPECT_EQ(list->pagerLabel()->text(), QStringLiteral("Page 1 / %1").arg(kRows / 10));
    // The search narrows the hundred thousand by name.
    click(list->searchField());
    QTest::keyClicks(frame->focusWidget(), QStringLiteral("name 099999"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->table()->rowCount() == 1; }));
    EXPECT_EQ(list->table()->text(0, 1), QStringLiteral("Client Name 099999"));
    EXPECT_EQ(list->pagerLabel()->text(), QStringLiteral("Page 1 / 1"));

    // The search hub opens on All Bills, which lists the week's bills: the first cards, then all.
    const int week = count(
        "SELECT count(*) FROM bills WHERE branch_code = 'BR01' AND bill_date >= date('now', 'localtime', '-6 days')");
    ASSERT_GT(week, kRows - 100);
    start([] {
        return app::makeSearch(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                                QStringLiteral("Owner")});
    });
    auto* hub = waitFor<app::SearchScreen>();
    ASSERT_NE(hub, nullptr);
    auto* all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return all->cards()->isVisible() && all->cards()->count() > 0; }, 240s))
        << all->state()->_error.toStdString();
    EXPECT_TRUE(all->cards()->card(0).title.startsWith(QStringLiteral("Bill No: BR01/")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return all->cards()->count() == week; }, 240s)) << all->cards()->count();
    EXPECT_EQ(all->state()->_summary.count, week);

    // Reports open on the Summary of today: some fourteen thousand bills.
    start([] {
        return app::makeReports(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"),
                                                 QStringLiteral("Premium"), QStringLiteral("Owner")});
    });
    auto* reports = waitFor<app::ReportsScreen>();
    ASSERT_NE(reports, nullptr);
    auto* summary = qobject_cast<app::ReportSummaryScreen*>(reports->currentPage());
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return summary->showButton()->isVisible(); }));
    click(summary->showButton());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return !summary->state()->isLoading() && summary->table()->isVisible() && summary->table()->rowCount() > 0;
        },
        240s))
        << summary->state()->errorMessage().toStdString();
    EXPECT_GT(summary->table()->rowCount(), kRows / 10);
    EXPECT_EQ(summary->table()->rowCount(), int(summary->state()->rows().size()));
    EXPECT_TRUE(summary->table()->text(0, 5).startsWith(QStringLiteral("BR01/")))
        << summary->table()->text(0, 5).toStdString();
}

}  // namespace TEST_FILE_SCOPE
