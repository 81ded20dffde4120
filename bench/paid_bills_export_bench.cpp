// A Paid Bills export of 10,000 payments fetched from the stand-in server in the export's
// pages (500 each), written as .xlsx and as a PDF through the report frame, each in a child
// process of its own for its own peak memory:
//   paid_bills_export_bench [rows]
// prints "ROW name: project X ms, peak_mb Y, pages Z". Compare with report_export_bench, which
// writes the same number of rows through the kit and the bare libraries without a server.

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "reports/report_bills_paid.h"
#include "server/server.h"
#include "side_by_side.h"
#include "utils/platform_file_saver.h"

namespace {

// The demo shop with `rows` more bills, each delivered and paid on a day of April 2024.
void stock(const std::string& db, int rows) {
    {
        // Starting and stopping the server once leaves a database with the tables that the two
        // INSERTs below are prepared against. The inner scope destroys it before SQLite opens the
        // file directly.
        standin::StandinServer seed({0, db, true, false});
        seed.start();
        seed.stop();
    }
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    // One transaction holds both inserts of every row; left to autocommit, SQLite would commit
    // each of the 20,000 default inserts on its own.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* bill = nullptr;
    sqlite3_stmt* paid = nullptr;
    sqlite3_prepare_v2(
        h,
        "INSERT INTO bills (bill_no, branch_code, fiscal_year, serial, bill_type, client_name, whatsapp_no, "
        "user_id, bill_date, bill_time, deliv_date, work_status, grand_amt_paise, created_at) "
        "VALUES (?, 'BR01', '2024-25', ?, ?, ?, '9876543210', '1001', ?, '10:00:00', ?, 'Delivered', ?, '')",
        -1, &bill, nullptr);
    sqlite3_prepare_v2(
        h,
        "INSERT INTO client_ledger (branch_code, kind, bill_id, charge_paise, paid_paise, mop, user_id, "
        "entry_date, entry_time, created_at) VALUES ('BR01', 'bill_delivery', ?, ?, ?, ?, '1001', ?, ?, '')",
        -1, &paid, nullptr);
    static const char* kinds[] = {"Washing", "Dry Clean", "Press", "Other"};
    static const char* modes[] = {"Cash", "Online", "Card", "Cheque", "Mix"};
    for (int i = 1; i <= rows; ++i) {
        // Adding 1000000 and dropping the first character pads the serial with zeros: 42 becomes
        // 1000042, then 000042. Numbers stay distinct up to 999,999 rows.
        const std::string no = "BR01/2024-25/" + std::to_string(1000000 + i).substr(1);
        const std::string name = "Client number " + std::to_string(i);
        // i % 30 runs from 0 to 29, so row 29 falls on 30 April and row 30 on 1 April. The date
        // range set in runOne has to cover the same days.
        const std::string day = QDate(2024, 4, 1).addDays(i % 30).toString(Qt::ISODate).toStdString();
        const std::int64_t grand = 10000 + (i * 37) % 500000;
        sqlite3_bind_text(bill, 1, no.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(bill, 2, i);
        sqlite3_bind_text(bill, 3, kinds[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(bill, 4, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(bill, 5, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(bill, 6, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(bill, 7, grand);
        sqlite3_step(bill);
        sqlite3_reset(bill);
        // The id must be read before the ledger row is stepped, since that insert sets a new last
        // rowid. Charge and payment are the same amount, which leaves nothing owed on the bill.
        sqlite3_bind_int64(paid, 1, sqlite3_last_insert_rowid(h));
        sqlite3_bind_int64(paid, 2, grand);
        sqlite3_bind_int64(paid, 3, grand);
        sqlite3_bind_text(paid, 4, modes[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_text(paid, 5, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(paid, 6, "11:00:00", -1, SQLITE_STATIC);
        sqlite3_step(paid);
        sqlite3_reset(paid);
    }
    sqlite3_finalize(bill);
    sqlite3_finalize(paid);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

// One export in this process: the first page shown, then the export timed to its notice.
int runOne(int argc, char** argv, const std::string& kind, const std::string& db, const QString& downloads) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    standin::StandinServer server({0, db, false, false});
    server.start();
    // Set after start(), when the server has its port, and before the report state that fetches
    // from it exists.
    qputenv("PELLOMAR_SERVER_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.port()).toUtf8());
    // Whatever folder is asked for, the answer is the downloads path passed in, so the exports
    // land in the parent's temporary directory.
    app::PlatformFileSaver::setKnownFolderForTesting(
        [downloads](QStandardPaths::StandardLocation) { return downloads; });
    app::ReportState::setShowDelayForTesting(0);
    app::ReportState state(app::ReportBillsPaidScreen::spec(), app::UserContext{"1001", "BR01", "Premium", "Owner"});
    state.start();
    state.setFromDate(QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    state.setToDate(QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
    QEventLoop loop;
    QString said;
    QObject::connect(&state, &app::ReportState::notice, &loop, [&](const QString& text, app::NoticeKind) {
        said = text;
        loop.quit();
    });
    // Ends the first wait once loading is over and rows are there. It can fire during the export
    // too, while `said` is still empty, which is why the later wait runs the loop again until a
    // notice brings text.
    QObject::connect(&state, &app::ReportState::changed, &loop, [&] {
        if (!state.isLoading() && !state.rows().empty() && said.isEmpty()) loop.quit();
    });
    state.fetch();
    loop.exec();
    if (state.rows().empty()) return 1;
    QElapsedTimer t;
    t.start();
    if (kind == "xlsx")
        state.exportExcel();
    else
        state.exportPdf();
    said.clear();
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    while (said.isEmpty()) loop.exec();
    const double ms = t.nsecsElapsed() / 1e6;
    server.stop();
    // The notice's opening words decide success, so a change to its wording in the program has to
    // be made here too.
    const bool ok = said.startsWith(QLatin1String(kind == "xlsx" ? "Excel file saved:" : "PDF saved:"));
    // The time comes first because child() reads it with atof, which stops at the space: "812.4
    // ok" gives 812.4.
    std::printf("%.1f %s\n", ms, ok ? "ok" : said.toUtf8().constData());
    return ok ? 0 : 1;
}

struct Figure {
    double ms = 0, peakMb = 0;
    bool ok = false;
};

// The three arguments reach main as argv[2] to argv[4], behind the --one in argv[1] that selects
// runOne. A child that can't start gives 0 ms, 0 MB and not ok.
Figure child(const char* self, const std::string& kind, const std::string& db, const std::string& downloads) {
    const sbs::OneRun run = sbs::runOneChild(self, {kind, db, downloads});
    if (!run.started) return {};
    return {std::atof(run.out.c_str()), run.peakMb, run.ok()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::string(argv[1]) == "--one")
        return runOne(argc, argv, argv[2], argv[3], QString::fromLocal8Bit(argv[4]));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const char* runsText = std::getenv("BENCH_RUNS");
    // An unset, non-numeric, zero or negative BENCH_RUNS falls back to 3 runs.
    const int runs = runsText && std::atoi(runsText) > 0 ? std::atoi(runsText) : 3;
    QTemporaryDir dir;
    const std::string db = dir.filePath(QStringLiteral("money.db")).toStdString();
    const std::string downloads = dir.filePath(QStringLiteral("Downloads")).toStdString();
    stock(db, rows);
    for (const char* kind : {"xlsx", "pdf"}) {
        std::vector<double> ms, mb;
        bool ok = true;
        for (int i = 0; i < runs; ++i) {
            const Figure f = child(argv[0], kind, db, downloads);
            ok = ok && f.ok;
            ms.push_back(f.ms);
            mb.push_back(f.peakMb);
        }
        // Times and peaks are sorted apart, so the two medians printed may come from different
        // runs. With 3 runs index 1 is the middle; with 4, index 2 is the upper of the middle
        // pair.
        std::sort(ms.begin(), ms.end());
        std::sort(mb.begin(), mb.end());
        // Adding 499 rounds the page count up: 10000 rows give 20 pages, 10001 give 21.
        std::printf(
            "ROW paid bills export %s (%d rows, %d pages of 500 from the stand-in): project %.1f ms, peak_mb %.1f%s\n",
            kind, rows, (rows + 499) / 500, ms[ms.size() / 2], mb[mb.size() / 2], ok ? "" : " (FAILED)");
    }
    return 0;
}
