// The bookings tab at size: 10,000 bookings of the last 25 days in the stand-in server (its own
// process, so that the memory figures are the tab's alone). The tab
// is paged to the end by scrolling, as a user drags the list down: for each page the time from
// the scroll to its cards drawn, beside the stand-in's own time for that same request, and the
// memory at the end. Then the stand-in's search alone (first, middle and last page, a name, two
// statuses) and the CSV export at its 5,000-row cap, through the tab and from the server alone.
//
//   booking_search_bench [bookings]   (BENCH_PAGES=n: n further pages at most)
#include <httplib.h>
#include <sqlite3.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "utils/bill_share_files.h"
#include "search/booking_search.h"
#include "search/search_kit.h"
#include "server/server.h"
#include "shell/api_client.h"
#include "shell/theme.h"
#include "test_env.h"

namespace {

// Reads one figure about this process from the kernel's status text, which gives it in kB: "VmRSS:
// 204800 kB" with the key "VmRSS:" leaves "204800", returned as 200. The key needs its colon, or
// the text left would begin with it and read as 0. A file that does not open or a key that is not
// found gives -1.
long memoryMiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

struct Spread {
    double median = 0, p95 = 0, max = 0, total = 0;
};
// Takes a copy, so the sort leaves the caller's order alone. An even count gives the upper of the
// two middle values, not their mean: with 20 values the median is the eleventh, and p95 is the
// twentieth, the same as max. No values give all zeros.
Spread spread(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    for (double x : v) s.total += x;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    s.max = v.back();
    return s;
}
void print(const char* what, const Spread& s) {
    std::printf("%-52s median %7.2f ms  p95 %7.2f ms  max %7.2f ms  total %8.0f ms\n", what, s.median, s.p95, s.max,
                s.total);
}

// A database of the demo shop plus `count` bookings spread over the last 25 days.
void stock(const std::string& db, int count) {
    {
        // Nothing below creates the bookings table, so one start and stop of the server must leave
        // it in the file. The inner block ends the server object before SQLite opens the same file
        // here.
        standin::StandinServer seed({0, db, true, false});
        seed.start();
        seed.stop();
    }
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    // One transaction for all the rows: without it each INSERT would commit by itself, and the
    // stocking would spend its time on disk writes.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        h,
        "INSERT INTO bookings (booking_no, branch_code, client_name, client_mobile, service_type, status, "
        "created_at, billing_required, quantity, pickup_date, pickup_time) "
        "VALUES (?, 'BR01', ?, ?, ?, ?, ?, ?, ?, ?, '10:30:00')",
        -1, &st, nullptr);
    // Status goes by i % 8 and service by i % 4, so the status fixes the service: each Pending row
    // is Washing and each Void row is Other. A filter that pairs Void with Washing would match
    // none of these rows.
    static const char* statuses[] = {"Pending",    "Approved", "Rejected",  "Picked",
                                     "In Process", "Workdone", "Delivered", "Void"};
    static const char* services[] = {"Washing", "Dry Clean", "Press", "Other"};
    const std::time_t now = std::time(nullptr);
    for (int i = 1; i <= count; ++i) {
        // Whole seconds: 10,000 bookings lie 2,160,000 / 10,000 = 216 s apart, number 1 the newest
        // and the last 25 days old. Above 2,160,000 bookings the step would be 0 and all would
        // share one time. main keeps count at 100 or more, so the division never meets zero.
        const std::time_t at = now - static_cast<std::time_t>(i) * (25 * 24 * 3600 / count);
        std::tm local{};
        localtime_r(&at, &local);
        char created[32], day[16];
        std::strftime(created, sizeof created, "%Y-%m-%d %H:%M:%S", &local);
        std::strftime(day, sizeof day, "%Y-%m-%d", &local);
        const std::string no = "BKX" + std::to_string(100000 + i);
        const std::string name = "Client " + std::to_string(i % 997);
        const std::string mobile = "98" + std::to_string(10000000 + i);
        // SQLITE_TRANSIENT makes SQLite copy text held in this round's locals; SQLITE_STATIC is
        // for the literals, which outlive the statement. The indexes number the question marks,
        // not the columns, as branch and pickup time are fixed in the SQL.
        sqlite3_bind_text(st, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, mobile.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, services[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, statuses[i % 8], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, created, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, i % 2 ? "No" : "", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 8, i % 5 + 1);
        sqlite3_bind_text(st, 9, day, -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        // A reset keeps the old bindings, so each round must bind all nine again, as it does.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// Joins the fields in their given order. Both sides are percent-encoded, so a '&' or '=' inside a
// value cannot split the body: q with "Client 77" becomes q=Client%2077.
std::string formBody(const app::FormFields& fields) {
    QByteArray out;
    for (const auto& [name, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return out.toStdString();
}

// The stand-in's time for one request over loopback, the median of `runs`.
double serverMs(httplib::Client& client, const char* path, const std::string& body, size_t* bytes = nullptr,
                int runs = 5) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        auto r = client.Post(path, body, "application/x-www-form-urlencoded");
        // Taken before the answer is checked, so a failed request still counts in the median and
        // shows only by its printed line. The caller's byte count changes only on a 200 answer.
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!r || r->status != 200)
            std::printf("  (%s failed)\n", path);
        else if (bytes)
            *bytes = r->body.size();
    }
    return spread(t).median;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin as it is built. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    // Sends the standard writable locations to Qt's test folders, so the export below does not
    // land among the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    QApplication qapp(argc, argv);
    app::theme::apply(qapp);

    QTemporaryDir dir;
    const std::string db = dir.filePath(QStringLiteral("bookings.db")).toStdString();
    QElapsedTimer stocking;
    stocking.start();
    stock(db, count);
    std::printf("%d bookings stored in %lld ms\n", count, stocking.elapsed());
    QProcess server;
    server.start(QStringLiteral(STANDIN_SERVER),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), QString::fromStdString(db)});
    if (!server.waitForReadyRead(30000)) {
        std::printf("the stand-in server did not start\n");
        return 1;
    }
    // The server is given port 0, so the real port is read from its first line: the text after the
    // last colon.
    const int port = QString::fromUtf8(server.readLine()).trimmed().section(QLatin1Char(':'), -1).toInt();
    testsupport::useServer(QStringLiteral("http://127.0.0.1:%1").arg(port));
    httplib::Client client("127.0.0.1", port);
    // Read after the application, theme and stocking, so what those hold is in this figure and the
    // later difference leaves it out.
    const long before = memoryMiB("VmRSS:");

    // The tab, paged to the end by scrolling.
    QWidget window;
    window.resize(1000, 800);
    auto* layout = new QVBoxLayout(&window);
    auto* tab = new app::BookingWiseScreen(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                           QStringLiteral("Owner"), &window);
    layout->addWidget(tab);
    window.show();
    auto* cards = tab->cards();
    auto* state = tab->state();
    QElapsedTimer first;
    first.start();
    // Both conditions are needed: before loading begins the flag alone could pass with no cards
    // there. The repaint that follows paints at once, so the printed time includes the drawing.
    testsupport::waitUntil([&] { return !state->loading && cards->count() > 0; }, std::chrono::seconds(60));
    cards->viewport()->repaint();
    std::printf("first page drawn %lld ms after the tab opened; All chip: %lld bookings\n", first.elapsed(),
                qlonglong(state->countOfAll()));
    // A page is sorted by the card count after it arrived, so the one that reaches exactly 1,000
    // cards is still early.
    std::vector<double> pages, early, late;
    // BENCH_PAGES=n pages only n further pages (a big shop's first page alone with 0).
    const int pageCap = qEnvironmentVariableIsSet("BENCH_PAGES") ? qEnvironmentVariableIntValue("BENCH_PAGES") : -1;
    while (state->hasMore && (pageCap < 0 || int(pages.size()) < pageCap)) {
        // The wait needs this count: loadingMore may still be false right after the scroll, and
        // only a grown list shows that the page came.
        const int had = cards->count();
        QElapsedTimer t;
        t.start();
        QScrollBar* bar = cards->verticalScrollBar();
        bar->setValue(bar->maximum());
        if (!testsupport::waitUntil([&] { return !state->loadingMore && cards->count() > had; },
                                    std::chrono::seconds(60))) {
            std::printf("paging stopped at %d cards\n", cards->count());
            break;
        }
        cards->viewport()->repaint();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        pages.push_back(ms);
        (cards->count() <= 1000 ? early : late).push_back(ms);
    }
    const long after = memoryMiB("VmRSS:");
    std::printf("paged to %d cards in %zu further pages\n", cards->count(), pages.size());
    print("scroll to a page's cards drawn (all pages)", spread(pages));
    print("  the same, cards 21..1000", spread(early));
    print("  the same, cards 1001..end", spread(late));

    // The stand-in alone for every page the tab asked for, over loopback.
    std::vector<double> alone;
    // Page 1 was loaded before the scrolling, so 3 further pages mean pages 2, 3 and 4 here. Each
    // is asked for once, with only the page field of the tab's own search changed.
    for (int p = 2; p <= int(pages.size()) + 1; ++p) {
        app::FormFields f = state->searchFields();
        for (auto& field : f)
            if (field.first == QLatin1String("page")) field.second = QString::number(p);
        alone.push_back(
            serverMs(client, "/applications/varorivova/booking/search_bookings.php", formBody(f), nullptr, 1));
    }
    print("the stand-in alone for the same requests", spread(alone));
    // This subtracts one median from the other; it is not the median of the page-by-page
    // differences.
    std::printf("tab's share per page (median difference): %.2f ms\n", spread(pages).median - spread(alone).median);
    std::printf(
        "memory: %ld MiB resident before the tab, %ld MiB after paging to the end (%+ld MiB), high-water mark %ld "
        "MiB\n",
        before, after, after - before, memoryMiB("VmHWM:"));

    // The stand-in's search alone, by case.
    const QDate today = QDate::currentDate();
    // Each change overwrites the base field of the same name; a name not in the base list is
    // dropped without a word. The dates span 30 days with today, wide enough for the 25 days of
    // stocked bookings.
    auto search = [&](const char* what, app::FormFields changes) {
        app::FormFields f{{"branch_code", "BR01"},
                          {"q", ""},
                          {"status", ""},
                          {"date_field", "created_at"},
                          {"start_date", today.addDays(-29).toString(Qt::ISODate)},
                          {"end_date", today.toString(Qt::ISODate)},
                          {"sort_by", "created_at"},
                          {"sort_dir", "desc"},
                          {"page", "1"},
                          {"per_page", "20"},
                          {"billing_required", ""},
                          {"service_type", ""}};
        for (const auto& [name, value] : changes)
            for (auto& field : f)
                if (field.first == name) field.second = value;
        size_t bytes = 0;
        const double ms = serverMs(client, "/applications/varorivova/booking/search_bookings.php", formBody(f), &bytes);
        std::printf("stand-in search, %-36s %7.2f ms  (%zu bytes)\n", what, ms, bytes);
    };
    // Rounds up at 20 a page: 10,000 bookings give page 500, and 10,001 would give 501. The middle
    // page divides by 40 instead, giving 250.
    const QString lastPage = QString::number((count + 19) / 20);
    search("first page", {});
    search("middle page", {{"page", QString::number((count + 19) / 40)}});
    search("last page", {{"page", lastPage}});
    search("a name (\"Client 77\")", {{"q", "Client 77"}});
    search("Pending and Void, sorted by status asc",
           {{"status", "Pending,Void"}, {"sort_by", "status"}, {"sort_dir", "asc"}});

    // The export at its row cap: the server alone, and through the tab until its file is written.
    size_t csvBytes = 0;
    const double exportAlone = serverMs(client, "/applications/varorivova/booking/export_bookings_csv.php",
                                        formBody(state->exportFields()), &csvBytes, 3);
    std::printf("stand-in export at the 5,000-row cap: %.2f ms, %zu bytes\n", exportAlone, csvBytes);
    QElapsedTimer exporting;
    exporting.start();
    state->_exportCsv();
    // Relies on _exportCsv() having set exporting before it returns, or the wait would end at
    // once. After a timeout the run goes on and reports the time waited.
    testsupport::waitUntil([&] { return !state->exporting; }, std::chrono::seconds(60));
    const qint64 exportMs = exporting.elapsed();
    // Stays -1 when no file matches. QDir::Time lists the newest first, so only the first entry's
    // size is taken and exports left by earlier runs are passed over.
    qint64 written = -1;
    const QString folder = app::BillShareFiles::privateFolder().value_or(QString());
    for (const QFileInfo& f :
         QDir(folder).entryInfoList({QStringLiteral("bookings_export_*.csv")}, QDir::Files, QDir::Time))
        if (written < 0) written = f.size();
    std::printf(
        "export through the tab (request, file written whole; no share sheet here): %lld ms, file %lld bytes%s\n",
        exportMs, written, written == qint64(csvBytes) ? ", the server's size" : " (not found in the private folder)");
    std::printf("high-water mark at the end: %ld MiB\n", memoryMiB("VmHWM:"));

    // The tab goes while the application and the API client still exist. Deleting it also takes it
    // out of its parent window, which therefore does not delete it again.
    delete tab;
    server.kill();
    server.waitForFinished(5000);
    app::ApiClient::instance().shutDown();
    return 0;
}
