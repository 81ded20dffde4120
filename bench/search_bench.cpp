// The bill searches at size: an all-bills answer of 10,000 rows read, filtered, sorted and
// summed as the tab does; and the stand-in server's all-bills search over 100,000 stored bills
// (a week, a quarter, and a year with a bill-number fragment), over loopback.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <httplib.h>
#include <sqlite3.h>

#include "search/all_bills_search.h"
#include "search/search_kit.h"
#include "server/server.h"

namespace {

// Builds the JSON answer as text. The kind turns every row and the status every six, so 36 rows
// hold each pairing once: row 7 is "Dry Clean" and "pending". Bill numbers rise with i.
QByteArray answerOf(int rows) {
    static const char* kinds[] = {"Washing", "Dry Clean", "Press", "Other", "Ironing", "Dry-Clean"};
    static const char* statuses[] = {"In Process", "pending", "Workdone", "Delivered", "26", "Void"};
    QByteArray out = R"({"success":true,"data":{"bills":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) out += ',';
        const QDate day = QDate(2025, 1, 1).addDays(i % 365);
        // Each arg call fills the lowest-numbered marker left, so the calls must keep the order %1
        // to %8; the two-string call fills %2 and %3 together.
        out += QStringLiteral(R"({"bill_no":"BR01/2024-25/%1","bill_type":"%2","work_status":"%3","grand_amt":"%4.%5",)"
                              R"("bill_date":"%6","c_name":"Client %1","c_mobileno1":"98%7","c_area":"Kothrud","c_city":"Pune"})")
                   .arg(i + 1, 6, 10, QLatin1Char('0'))
                   .arg(QLatin1String(kinds[i % 6]), QLatin1String(statuses[(i / 6) % 6]))
                   .arg(100 + (i * 37) % 5000)
                   .arg(i % 100, 2, 10, QLatin1Char('0'))
                   .arg(day.toString(i % 3 ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("dd/MM/yyyy")))
                   .arg(i % 100000000, 8, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return out + "]}}";
}

// The body is built once outside the loop; each pass parses it again, collects the rows, filters
// and sorts them, then sums what was kept.
void BM_AllBillsAnswer10k(benchmark::State& state) {
    const QByteArray body = answerOf(10000);
    app::AllBillsFilters f;
    f.kinds = app::searchkit::billKinds();
    // These two dates span every day answerOf gives out, while the amounts start at 100, so the
    // minimum of 150 falls inside their range.
    f.from = QDate(2025, 1, 1);
    f.to = QDate(2025, 12, 31);
    f.minAmt = QStringLiteral("150");
    f.sortLabel = QString::fromLatin1(state.range(0) ? "Bill No (asc)" : "Date (newest)");
    qsizetype shown = 0;
    for (auto _ : state) {
        const auto json = app::RawJson::parse(body);
        QList<app::RawJson> rows;
        for (const app::RawJson& r : json->value(u"data").value(u"bills").elements()) rows.append(r);
        const auto kept = app::AllBillSearchScreenState::filterAndSort(rows, f);
        const auto summary = app::AllBillSearchScreenState::summarize(kept);
        // Keeps the compiler from dropping the sum, which nothing else reads.
        benchmark::DoNotOptimize(summary.totalPaise);
        shown = kept.size();
    }
    state.counters["shown"] = double(shown);
    state.counters["answer_MB"] = double(body.size()) / 1e6;
}
// Arg 0 sorts by date, 1 by bill number, the order the rows already come in.
BENCHMARK(BM_AllBillsAnswer10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One stand-in server over a database file of 100,000 bills, shared by the search rows.
struct Stocked {
    // Declared first so that it is destroyed last: the client and the server go before the folder
    // holding their database is removed.
    QTemporaryDir dir;
    std::unique_ptr<standin::StandinServer> server;
    std::unique_ptr<httplib::Client> client;
    Stocked() {
        const std::string db = dir.filePath(QStringLiteral("bills.db")).toStdString();
        {
            // The folder is new, so this short run has to leave the bills table in the file before
            // the insert below can be prepared.
            standin::StandinServer seed({0, db, true, false});
            seed.start();
            seed.stop();
        }
        sqlite3* h = nullptr;
        sqlite3_open(db.c_str(), &h);
        // One transaction for all the inserts; without it SQLite would commit each of the 100,000
        // by itself.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h,
                           "INSERT INTO bills (bill_no, branch_code, fiscal_year, serial, bill_type, client_name, whatsapp_no, "
                           "user_id, bill_date, bill_time, deliv_date, work_status, grand_amt_paise, created_at) "
                           "VALUES (?, 'BR01', '2024-25', ?, ?, 'Client', '9876543210', '1001', ?, '10:00:00', ?, ?, ?, '')",
                           -1, &st, nullptr);
        static const char* kinds[] = {"Washing", "Dry Clean", "Press", "Other"};
        static const char* statuses[] = {"In Process", "pending", "Workdone", "Delivered", "26", "Void"};
        for (int i = 1; i <= 100000; ++i) {
            // Pads to six digits by cutting the leading 1: i = 42 gives 1000042, then "000042".
            const std::string no = "BR01/2024-25/" + std::to_string(1000000 + i).substr(1);
            // Days run from 2024-04-01 to 2025-03-31, about 274 bills on each.
            const QDate day = QDate(2024, 4, 1).addDays(i % 365);
            const std::string d = day.toString(Qt::ISODate).toStdString();
            // Bindings outlast the reset while this string dies with the pass, so SQLite takes a
            // copy; the literals bound as SQLITE_STATIC need none.
            sqlite3_bind_text(st, 1, no.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i);
            sqlite3_bind_text(st, 3, kinds[i % 4], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, d.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, d.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 6, statuses[(i / 4) % 6], -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 7, 10000 + (i * 37) % 500000);
            sqlite3_step(st);
            // A stepped statement must be reset before it takes new bindings.
            sqlite3_reset(st);
        }
        // An unfinalized statement would make sqlite3_close refuse with SQLITE_BUSY.
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        server = std::make_unique<standin::StandinServer>(standin::ServerOptions{0, db, false, false});
        server->start();
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
};

// Filled on the first call only, so the cost of stocking stays outside the timed loops and every
// case searches the same data.
Stocked& stocked() {
    static Stocked s;
    return s;
}

void BM_StandinSearch100k(benchmark::State& state) {
    Stocked& s = stocked();
    struct Case {
        const char* from;
        const char* to;
        const char* extra;
    } const cases[] = {{"2024-06-01", "2024-06-07", ""},
                       {"2024-04-01", "2024-06-30", "&status=In%20Process"},
                       {"2024-04-01", "2025-03-31", "&billNo=00042&sort=amount_desc"}};
    const Case& c = cases[state.range(0)];
    // Adds the date sort only where the case names no sort of its own, so the third keeps
    // amount_desc.
    const std::string body = std::string("branch_code=BR01&fromDate=") + c.from + "&toDate=" + c.to + c.extra +
                             (std::string(c.extra).find("sort=") == std::string::npos ? "&sort=date_desc" : "");
    size_t bytes = 0;
    for (auto _ : state) {
        auto r = s.client->Post("/applications/varorivova/search/all_bills_search.php", body, "application/x-www-form-urlencoded");
        if (!r || r->status != 200) state.SkipWithError("the search failed");
        else bytes = r->body.size();
    }
    state.counters["answer_kB"] = double(bytes) / 1e3;
}
// The range indexes cases, so it must grow or shrink with that array.
BENCHMARK(BM_StandinSearch100k)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
