// The All Bills search tab with 10,000 bills in the stand-in server: from the search hub
// opened (it opens on All Bills, which searches at once) to its first cards painted, beside a
// bare anchor against the same server (QNetworkAccessManager, QJsonDocument and a QListView
// of the first ten rows, painted). Project and anchor run in turns (BENCH_RUNS pairs, 7 unless
// set); the row gives each side's median with its least and greatest, the median of the pair
// ratios and the machine's load. The project's "all cards" figure is the time until every
// card is in the list. BENCH_STANDIN names another build's stand-in program.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

#include <sqlite3.h>

#include "engine/engine.h"
#include "fake_plugins.h"
#include "search/all_bills_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/api_client.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "side_by_side.h"
#include "test_env.h"

using namespace std::chrono_literals;

namespace {

constexpr int kBills = 10000;

bool wait(const std::function<bool()>& done) { return testsupport::waitUntil(done, 120s); }

// Adds `total` bills of the demo shop's clients, spread over the last seven days (the tab's
// first search finds them all).
bool fillBills(const std::string& dbPath, int total) {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
    std::vector<std::pair<sqlite3_int64, std::string>> clients;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT client_id, c_name FROM clients WHERE branch_code = 'BR01' ORDER BY client_id", -1,
                       &q, nullptr);
    while (q && sqlite3_step(q) == SQLITE_ROW)
        clients.emplace_back(sqlite3_column_int64(q, 0), reinterpret_cast<const char*>(sqlite3_column_text(q, 1)));
    sqlite3_finalize(q);
    if (clients.empty()) return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO bills (bill_no, branch_code, fiscal_year, serial, bill_type, client_id, client_name, "
        "whatsapp_no, user_id, bill_date, bill_time, deliv_date, work_status, grand_amt_paise, created_at) "
        "VALUES (?, 'BR01', '2000-01', ?, ?, ?, ?, '9876543210', '1001', ?, '10:00:00', ?, ?, ?, '')",
        -1, &st, nullptr);
    static const char* kinds[] = {"Washing", "Dry Clean", "Press", "Other"};
    static const char* statuses[] = {"In Process", "pending", "Workdone", "Delivered", "26", "Void"};
    const QDate today = QDate::currentDate();
    bool ok = st != nullptr;
    for (int i = 1; ok && i <= total; ++i) {
        const std::string no = "BR01/2000-01/" + std::to_string(1000000 + i).substr(1);
        const std::string day = today.addDays(-(i % 7)).toString(Qt::ISODate).toStdString();
        const auto& c = clients[size_t(i) % clients.size()];
        sqlite3_bind_text(st, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, i);
        sqlite3_bind_text(st, 3, kinds[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, c.first);
        sqlite3_bind_text(st, 5, c.second.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 8, statuses[(i / 4) % 6], -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 9, 10000 + (i * 37) % 500000);
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// The stand-in server program: BENCH_STANDIN when set (another build's, to time two builds in
// turns), else this build's.
std::string standinProgram() {
    const char* other = std::getenv("BENCH_STANDIN");
    return other && *other ? other : STANDIN_SERVER;
}

// The stand-in over the demo shop with `bills` more bills, started as the benches start it.
struct BillsStandin {
    explicit BillsStandin(int bills) {
        const std::string db = dir.filePath(QStringLiteral("shop.db")).toStdString();
        {
            sbs::Child seed({standinProgram(), "--port", "0", "--db", db, "--seed", "demo"});
            if (sbs::startStandin(seed).empty()) {
                error = "stand-in server did not start";
                return;
            }
        }
        if (!fillBills(db, bills)) {
            error = "could not add the bills";
            return;
        }
        server = std::make_unique<sbs::Child>(std::vector<std::string>{standinProgram(), "--port", "0", "--db", db});
        url = sbs::startStandin(*server);
        if (url.empty()) error = "stand-in server did not start";
    }
    QTemporaryDir dir;
    std::unique_ptr<sbs::Child> server;
    std::string url;
    const char* error = nullptr;
};

struct Run {
    double firstCards = -1, allCards = -1;
    int cards = 0;
};

// The hub opened to its first cards painted, then to every card listed.
Run projectOnce() {
    Run r;
    const double t0 = sbs::nowMs();
    auto frame = std::make_unique<app::MyApp>([] {
        return new app::SearchScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                     QStringLiteral("Owner"));
    });
    frame->resize(1280, 720);
    frame->show();
    auto* hub = frame->navigator()->topAs<app::SearchScreen>();
    app::AllBillSearchScreen* all = nullptr;
    if (!hub || !wait([&] {
            all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage());
            return all && all->cards()->isVisible() && all->cards()->count() > 0;
        }))
        return r;
    (void)frame->grab();
    r.firstCards = sbs::nowMs() - t0;
    if (!wait([&] { return !all->state()->_loading && all->state()->_shown.size() == all->cards()->count(); }))
        return {};
    r.allCards = sbs::nowMs() - t0;
    r.cards = all->cards()->count();
    return r;
}

// The anchor: the same request, QJsonDocument, the first ten rows in a bare list, painted.
double bareOnce(QNetworkAccessManager& nam, const QString& url, const QByteArray& form) {
    const double t0 = sbs::nowMs();
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply* reply = nam.post(req, form);
    if (!wait([reply] { return reply->isFinished(); })) return -1;
    const QJsonArray bills = QJsonDocument::fromJson(reply->readAll())
                                 .object()
                                 .value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("bills"))
                                 .toArray();
    reply->deleteLater();
    QStandardItemModel model;
    for (int i = 0; i < 10 && i < bills.size(); ++i) {
        const QJsonObject o = bills.at(i).toObject();
        model.appendRow(new QStandardItem(QStringLiteral("Bill No: ") + o.value(QStringLiteral("bill_no")).toString() +
                                          QLatin1Char('\n') + QStringLiteral("Amount: ") +
                                          o.value(QStringLiteral("grand_amt")).toString()));
    }
    QListView view;
    view.setModel(&model);
    view.resize(1280, 720);
    view.show();
    (void)view.grab();
    if (bills.size() < kBills) return -1;
    return sbs::nowMs() - t0;
}

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

void BM_AllBillsFirstCards(benchmark::State& state) {
    BillsStandin standin(kBills);
    if (standin.error) return state.SkipWithError(standin.error);
    testsupport::resetAppState();
    testsupport::useServer(QString::fromStdString(standin.url));
    app::AllBillSearchScreenState::setRequestLimitForTesting(0ms);
    app::AllBillSearchScreen::setShowButtonDelayForTesting(0);
    // The anchor sends what the tab sends.
    app::AllBillSearchScreenState probe(
        {QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"), QStringLiteral("Owner")});
    QByteArray form;
    for (const auto& [k, v] : probe.requestFields()) {
        if (!form.isEmpty()) form += '&';
        form += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    const QString url = QString::fromStdString(standin.url) + app::AllBillSearchScreenState::kPath;
    QNetworkAccessManager nam;
    (void)projectOnce();  // the first run loads fonts and plugins for both
    (void)bareOnce(nam, url, form);
    for (auto _ : state) {
        std::vector<double> p, a, all, loads;
        int cards = 0;
        for (int i = 0; i < sbs::runs(7); ++i) {
            loads.push_back(loadAverage());
            Run r;
            double b = -1;
            sbs::inTurns(i, [&] { r = projectOnce(); }, [&] { b = bareOnce(nam, url, form); });
            if (r.firstCards < 0 || b < 0) return state.SkipWithError("a run did not finish");
            p.push_back(r.firstCards), a.push_back(b), all.push_back(r.allCards);
            cards = r.cards;
            std::printf("pair %d: project %.1f ms (all cards %.1f ms), anchor %.1f ms, load %.2f\n", i + 1,
                        r.firstCards, r.allCards, b, loads.back());
        }
        sbs::reportPairs(state, "all_bills_first_cards_10000", p, a);
        std::printf(
            "  project median %.1f ms (min %.1f, max %.1f); all cards median %.1f ms (min %.1f, max %.1f); "
            "anchor median %.1f ms (min %.1f, max %.1f); %d cards; load %.2f-%.2f\n",
            sbs::median(p), *std::min_element(p.begin(), p.end()), *std::max_element(p.begin(), p.end()),
            sbs::median(all), *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()),
            sbs::median(a), *std::min_element(a.begin(), a.end()), *std::max_element(a.begin(), a.end()), cards,
            *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
        std::fflush(stdout);
        state.counters["all_cards_ms"] = sbs::median(all);
        state.counters["cards"] = cards;
    }
}
BENCHMARK(BM_AllBillsFirstCards)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});  // the screens' chatter
    // Settings and files of the screens stay in a private HOME.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pellomar-bench-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    int qtArgc = 1;
    QApplication qapp(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("pellomar"));
    QApplication::setOrganizationName(QStringLiteral("Quenbys"));
    app::theme::apply(qapp);
    engine::EngineProject project;
    project.assetsPath = QStringLiteral(PELLOMAR_SOURCE_DIR);
    engine::Engine eng(project);
    testsupport::FakePlugins::instance().install(&eng);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app::ApiClient::instance().shutDown();
    return 0;
}
