// 10,000 report rows through the export kit (ReportPdf, SheetSpec) beside
// QPdfWriter and libxlsxwriter writing the same cells by hand: the Summary's
// sixteen columns, and the Details report's cloth lines (one row per line,
// eleven columns) from the answer's rows through the report's own exports.
// Each figure runs in a child process of its own, so its peak memory is its own:
//   report_export_bench [rows] [kit figure, e.g. details-xlsx]
// runs the kit and its anchor in turns (BENCH_RUNS pairs, 3 unless set) and prints
// "ROW name: project X ms, anchor Y ms, ratio Z (pair ratios: median, min, max), project_peak_mb A, ...".
// Each child builds its input first (the answer's rows parsed, or the anchor's cell
// texts) and times only the export from it, on both sides alike. It also tells its
// resident size before the export and after it, the export's data freed and the
// heap trimmed as the program does ("project_resident_mb before A after B").
// `clients-xlsx` is All Clients' "Save as Excel" of full client records.

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "reports/report_details.h"
#include "reports/report_bookings.h"
#include "client_answers.h"
#include "manage_clients/client_table_export.h"
#include "side_by_side.h"
#include "utils/heap_release.h"
#include "utils/report_pdf.h"
#include "utils/xlsx_writer.h"

namespace {

// A table written by hand: its headings, the texts of row i, and which columns hold numbers.
struct Table {
    QStringList (*headers)();
    QStringList (*cells)(int);
    bool (*numeric)(int column);
};

QStringList headers() {
    return {"S.No", "Booking No", "Bill Date", "Time", "Delivery Date", "Bill No", "Client Name", "Bill Type",
            "Total Qty", "Delivered Qty", "Bill Amt", "S GST", "C GST", "Total Amt", "Status", "Delivered Date"};
}

QStringList cells(int i) {
    return {QString::number(i + 1), QStringLiteral("BK%1").arg(i), QStringLiteral("05-05-2024"), QStringLiteral("10:30:00"),
            QStringLiteral("10-05-2024"), QStringLiteral("BR01/2024-25/%1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("Client number %1").arg(i), QStringLiteral("Dry Clean"), QStringLiteral("3"), QStringLiteral("1"),
            QStringLiteral("100.00"), QStringLiteral("9.00"), QStringLiteral("9.00"), QStringLiteral("118.00"),
            QStringLiteral("In Process"), QStringLiteral("N/A")};
}

bool summaryNumeric(int c) { return c == 0 || (c >= 8 && c <= 13); }

QStringList detailHeaders() {
    return {"S.No", "Bill Date", "Delivery Date", "Bill No", "Client Name", "Particular", "Type", "Quantity", "Rate",
            "Amount", "Bill Type"};
}

// The lines' dates spread over May 2024, as a month's report brings them.
int billDay(int i) { return i % 28 + 1; }
int deliveryDay(int i) { return i % 28 + 3; }

QStringList detailCells(int i) {
    return {QString::number(i + 1), QStringLiteral("%1-05-2024").arg(billDay(i), 2, 10, QLatin1Char('0')),
            QStringLiteral("%1-05-2024").arg(deliveryDay(i), 2, 10, QLatin1Char('0')),
            QStringLiteral("BR01/2024-25/%1").arg(i / 3, 5, 10, QLatin1Char('0')), QStringLiteral("Client number %1").arg(i),
            QStringLiteral("Shirt %1").arg(i % 7), QStringLiteral("Normal DC"), QStringLiteral("2"), QStringLiteral("60.00"),
            QStringLiteral("120.00"), QStringLiteral("Dry Clean")};
}

bool detailNumeric(int c) { return c == 0 || (c >= 7 && c <= 9); }

const Table kSummary{headers, cells, summaryNumeric};
const Table kDetails{detailHeaders, detailCells, detailNumeric};

// The texts of every row, built before the clock starts.
std::vector<QStringList> texts(const Table& table, int rows) {
    std::vector<QStringList> all;
    all.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) all.push_back(table.cells(i));
    return all;
}

// The Details answer's cloth lines, as the report keeps them, for the "All" filter.
app::ReportSnapshot detailSnapshot(int rows) {
    QByteArray body = "[";
    for (int i = 0; i < rows; ++i) {
        if (i) body += ',';
        body += QStringLiteral(R"({"bill_date":"2024-05-%4","deliv_date":"2024-05-%5 %6:%7:00","bill_no":"BR01/2024-25/%1",)"
                               R"("c_name":"Client number %2","cloth_name":"Shirt %3","work_type":"Normal DC","qty":"2",)"
                               R"("rate":"60.00","amount":120,"bill_type":"Dry Clean"})")
                    .arg(i / 3, 5, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(i % 7)
                    .arg(billDay(i), 2, 10, QLatin1Char('0'))
                    .arg(deliveryDay(i), 2, 10, QLatin1Char('0'))
                    .arg(i % 12 + 8, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .toUtf8();
    }
    body += ']';
    app::ReportSnapshot snap;
    const auto list = app::RawJson::parse(body);
    if (list)
        for (const app::RawJson& row : list->elements()) snap.rows.push_back(row);
    snap.query.from = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
    snap.query.to = QDateTime(QDate(2024, 5, 31), QTime(0, 0));
    snap.query.choices.insert(QStringLiteral("billType"), QStringLiteral("All"));
    return snap;
}

qint64 kitDetailsPdf(const app::ReportSnapshot& snap) {
    const auto bytes = app::buildReportPdf(app::ReportDetailsScreen::spec().exports.pdf(snap));
    return bytes ? bytes.value().size() : -1;
}

qint64 kitDetailsXlsx(const app::ReportSnapshot& snap) {
    const auto bytes = app::writeWorkbook([&](app::SheetSpec& sheet) { app::ReportDetailsScreen::spec().exports.sheet(snap, sheet); });
    return bytes ? bytes.value().size() : -1;
}

qint64 kitPdf(const std::vector<QStringList>& rows) {
    app::ReportPdf doc;
    doc.title = QStringLiteral("All Bills Summary Report");
    doc.period = QStringLiteral("Date: 01-05-2024 to 31-05-2024");
    doc.headers = headers();
    doc.rows.reserve(qsizetype(rows.size()));
    for (const QStringList& r : rows) doc.rows.append(r);
    doc.totals = {QStringLiteral("Total Quantity: 30000    Total Delivered Qty: 10000    Total Amount: Rs.1180000.00")};
    const auto bytes = app::buildReportPdf(doc);
    return bytes ? bytes.value().size() : -1;
}

// The same grid drawn by hand: equal columns, no measuring, no clipping.
qint64 barePdf(const Table& table, const std::vector<QStringList>& rows) {
    const int kColumns = int(table.headers().size());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(16, 16, 16, 16),
                                         QPageLayout::Point));
        QPainter p(&writer);
        const double k = writer.resolution() / 72.0;
        const QRectF content = writer.pageLayout().paintRect(QPageLayout::Point);
        const double w = content.width() / kColumns, h = 20, bottom = content.height() - 20;
        QFont body(QStringLiteral("Helvetica"));
        body.setPointSizeF(9);
        QFont head = body;
        head.setBold(true);
        const QStringList titles = table.headers();
        double y = 60;
        auto row = [&](const QStringList& texts, bool heading) {
            p.setFont(heading ? head : body);
            for (int c = 0; c < kColumns; ++c) {
                const QRectF r(c * w * k, y * k, w * k, h * k);
                p.drawRect(r);
                p.drawText(r, Qt::AlignCenter, texts[c]);
            }
            y += h;
        };
        row(titles, true);
        for (const QStringList& texts : rows) {
            if (y + h > bottom) {
                writer.newPage();
                y = 0;
                row(titles, true);
            }
            row(texts, false);
        }
    }
    return buffer.size();
}

qint64 kitXlsx(const std::vector<QStringList>& rows) {
    const auto bytes = app::writeWorkbook([&](app::SheetSpec& sheet) {
        sheet.headers = headers();
        for (const QStringList& t : rows) {
            QList<app::SheetCell>& row = sheet.addRow();
            for (int c = 0; c < t.size(); ++c)
                row << (summaryNumeric(c) ? app::SheetCell::numberCell(t[c].toDouble()) : app::SheetCell::textCell(t[c]));
        }
    });
    return bytes ? bytes.value().size() : -1;
}

qint64 bareXlsx(const Table& table, const std::vector<QStringList>& rows) {
    const int kColumns = int(table.headers().size());
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("b.xlsx")));
    lxw_workbook* book = workbook_new(path.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    const QStringList titles = table.headers();
    for (int c = 0; c < kColumns; ++c) worksheet_write_string(sheet, 0, lxw_col_t(c), titles[c].toUtf8().constData(), nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList& t = rows[i];
        for (int c = 0; c < kColumns; ++c) {
            if (table.numeric(c))
                worksheet_write_number(sheet, lxw_row_t(i + 1), lxw_col_t(c), t[c].toDouble(), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(i + 1), lxw_col_t(c), t[c].toUtf8().constData(), nullptr);
        }
    }
    workbook_close(book);
    QFile f(QString::fromLocal8Bit(path));
    return f.size();
}

struct Figure {
    double ms = 0;
    double peakMb = 0;
    double beforeMb = 0;  // resident with the input made, before the export
    double afterMb = 0;   // resident once the export ended and its data was freed
};

// The Booking report's rows, as its answer brings them, with the filters of a fetch.
app::ReportSnapshot bookings(int rows) {
    QByteArray body = R"({"status":"success","bills":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) body += ',';
        body += QStringLiteral(R"({"booking_no":"BK%1","billing_required":"Yes","pickup_date":"2024-03-02",)"
                               R"("pickup_time":"14:05:00","paid_status":"Paid","c_name":"Client number %1",)"
                               R"("mobile_no":"9876543210","tot_qty":"3","deliv_qty":"1","total_amt":"1150.50",)"
                               R"("paid_amt":"100","mop":"Cash","booking_status":"In Process","service_type":"Dryclean"})")
                    .arg(i)
                    .toUtf8();
    }
    body += "]}";
    app::ReportSnapshot snap;
    const auto answer = app::RawJson::parse(body);
    for (const app::RawJson& r : answer->value(u"bills").elements()) snap.rows.push_back(r);
    snap.query.from = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    snap.query.to = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
    for (const char* k : {"bookingType", "bookingStatus", "paidStatus", "workStatus"})
        snap.query.choices.insert(QString::fromLatin1(k), QStringLiteral("All"));
    return snap;
}

// The Booking report's landscape PDF and its .xlsx with the totals row, through its own spec.
qint64 bookingsPdf(const app::ReportSnapshot& snap) {
    const auto bytes = app::buildReportPdf(app::ReportBookingsScreen::spec().exports.pdf(snap));
    return bytes ? bytes.value().size() : -1;
}

qint64 bookingsXlsx(const app::ReportSnapshot& snap) {
    const auto bytes = app::writeWorkbook([&](app::SheetSpec& sheet) { app::ReportBookingsScreen::spec().exports.sheet(snap, sheet); });
    return bytes ? bytes.value().size() : -1;
}

// Runs this program as `--one name rows` and reads its time and peak memory.
// A shop's whole client list as the server sends it, parsed: full records of
// about 500 bytes, as the big-list tests make them.
std::vector<app::RawJson> clientList(int n) {
    std::vector<app::RawJson> clients;
    const auto answer = app::RawJson::parse(testsupport::clientsOf(n));
    if (answer)
        for (const app::RawJson& c : answer->value(u"data").elements()) clients.push_back(c);
    return clients;
}

// The same clients as the cells the anchor writes: the serial number, then each key's text.
std::vector<QStringList> clientTexts(const std::vector<app::RawJson>& clients) {
    std::vector<QStringList> all;
    all.reserve(clients.size());
    for (size_t i = 0; i < clients.size(); ++i) {
        QStringList row{QString::number(i + 1)};
        for (const QString& key : app::ClientTableColumns::keys()) row << clients[i].value(key).text();
        all.push_back(std::move(row));
    }
    return all;
}

QStringList clientHeaders() { return app::ClientTableColumns::titles(); }
QStringList noCells(int) { return {}; }
bool serialNumeric(int c) { return c == 0; }
const Table kClients{clientHeaders, noCells, serialNumeric};

qint64 kitClientsXlsx(std::vector<app::RawJson>& clients) {
    const auto bytes = app::writeClientWorkbook(clients);
    clients = {};  // the export's copy of the list, freed when it ends
    const qint64 size = bytes ? bytes.value().size() : -1;
    return size;
}

// The program's resident size now, in MB.
double residentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

Figure child(const char* self, const std::string& name, int rows) {
    const sbs::OneRun run = sbs::runOneChild(self, {name, std::to_string(rows)});
    if (!run.started) return {};
    Figure f{0, run.peakMb};
    if (std::sscanf(run.out.c_str(), "%lf %lf %lf", &f.ms, &f.beforeMb, &f.afterMb) < 1) f.ms = 0;
    return f;
}

Figure medianOf(const char* self, const std::string& name, int rows, int runs) {
    std::vector<double> ms, mb;
    for (int i = 0; i < runs; ++i) {
        const Figure f = child(self, name, rows);
        ms.push_back(f.ms);
        mb.push_back(f.peakMb);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(mb.begin(), mb.end());
    return {ms[ms.size() / 2], mb[mb.size() / 2]};
}

double middle(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The kit and its bare anchor in turns, `runs` pairs: each pair gives one
// ratio, so a stretch of load falls on both figures of a pair alike.
void pairRow(const char* self, const char* kit, const char* bare, const char* label, int rows, int runs) {
    std::vector<double> p, a, pm, am, pb, pa, ab, aa, ratios;
    for (int i = 0; i < runs; ++i) {
        Figure fp, fa;
        sbs::inTurns(i, [&] { fp = child(self, kit, rows); }, [&] { fa = child(self, bare, rows); });
        p.push_back(fp.ms);
        a.push_back(fa.ms);
        pm.push_back(fp.peakMb);
        am.push_back(fa.peakMb);
        pb.push_back(fp.beforeMb);
        pa.push_back(fp.afterMb);
        ab.push_back(fa.beforeMb);
        aa.push_back(fa.afterMb);
        if (fa.ms > 0) ratios.push_back(fp.ms / fa.ms);
    }
    const double lo = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
    const double hi = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    std::printf("ROW %s (%d rows): project %.1f ms, anchor %.1f ms, ratio %.2f (pair ratios: median %.2f, min %.2f, "
                "max %.2f, %d pairs), project_peak_mb %.1f, anchor_peak_mb %.1f, project_resident_mb before %.1f "
                "after %.1f, anchor_resident_mb before %.1f after %.1f\n",
                label, rows, middle(p), middle(a), middle(ratios), middle(ratios), lo, hi, int(ratios.size()), middle(pm),
                middle(am), middle(pb), middle(pa), middle(ab), middle(aa));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--one") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const std::string name = argv[2];
        const int rows = std::atoi(argv[3]);
        // The input first, outside the clock: the answer parsed, or the rows' texts.
        app::ReportSnapshot snap;
        std::vector<QStringList> rowTexts;
        std::vector<app::RawJson> clients;
        if (name == "details-pdf" || name == "details-xlsx") snap = detailSnapshot(rows);
        else if (name.rfind("bookings", 0) == 0) snap = bookings(rows);
        else if (name == "clients-xlsx") clients = clientList(rows);
        else if (name == "clients-bare-xlsx") rowTexts = clientTexts(clientList(rows));
        else if (name != "none") rowTexts = texts(name.rfind("details", 0) == 0 ? kDetails : kSummary, rows);
        const double before = residentMb();
        QElapsedTimer t;
        t.start();
        qint64 size = 0;
        if (name == "kit-pdf") size = kitPdf(rowTexts);
        else if (name == "bare-pdf") size = barePdf(kSummary, rowTexts);
        else if (name == "kit-xlsx") size = kitXlsx(rowTexts);
        else if (name == "bare-xlsx") size = bareXlsx(kSummary, rowTexts);
        else if (name == "details-pdf") size = kitDetailsPdf(snap);
        else if (name == "details-bare-pdf") size = barePdf(kDetails, rowTexts);
        else if (name == "details-xlsx") size = kitDetailsXlsx(snap);
        else if (name == "details-bare-xlsx") size = bareXlsx(kDetails, rowTexts);
        else if (name == "bookings-pdf") size = bookingsPdf(snap);
        else if (name == "bookings-xlsx") size = bookingsXlsx(snap);
        else if (name == "clients-xlsx") size = kitClientsXlsx(clients);
        else if (name == "clients-bare-xlsx") size = bareXlsx(kClients, rowTexts);
        const double ms = t.nsecsElapsed() / 1e6;
        app::releaseFreedHeap();  // as the program does once an export ended
        std::printf("%.1f %.1f %.1f\n", ms, before, residentMb());
        return size > 0 || name == "none" ? 0 : 1;
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    // A second argument names one row by its kit figure ("details-xlsx").
    const char* only = argc > 2 ? argv[2] : nullptr;
    const char* runsText = std::getenv("BENCH_RUNS");
    const int runs = runsText && std::atoi(runsText) > 0 ? std::atoi(runsText) : 3;
    const Figure base = medianOf(argv[0], "none", 0, runs);
    std::printf("BASE empty child: peak %.1f MB\n", base.peakMb);
    for (const auto& [kit, bare, label] : {std::tuple{"kit-pdf", "bare-pdf", "report PDF"},
                                           std::tuple{"kit-xlsx", "bare-xlsx", "report xlsx"},
                                           std::tuple{"details-pdf", "details-bare-pdf", "Details lines PDF"},
                                           std::tuple{"details-xlsx", "details-bare-xlsx", "Details lines xlsx"},
                                           std::tuple{"bookings-pdf", "bare-pdf", "bookings landscape PDF"},
                                           std::tuple{"bookings-xlsx", "bare-xlsx", "bookings xlsx with totals"},
                                           std::tuple{"clients-xlsx", "clients-bare-xlsx", "All Clients xlsx"}}) {
        if (only && std::string(kit) != only) continue;
        pairRow(argv[0], kit, bare, label, rows, runs);
    }
    return 0;
}
