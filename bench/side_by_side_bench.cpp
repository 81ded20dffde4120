// The program's figures next to a bare anchor in the same run, one ROW line each:
//   json_parse_10000_clients   RawJson::parse vs QJsonDocument::fromJson on a 4.8 MB answer
//                              (time in process; peak memory growth from child runs, and its ratio)
//   pdf_receipt_200_lines      BillPdfRenderer vs the same receipt drawn by hand on a bare
//                              QPdfWriter (each pair's two sides in child processes of their own)
//   bill_summary_1000_lines    the summary screen pushed into one frame, answer to painted, vs a bare QTableView
//   bill_detail_1000_lines     the bill detail screen, answer to painted, vs the same bare QTableView
//   client_table_10000         the client table against the stand-in server vs the scripted server
//   client_table_*_10000       first page, one search keystroke and the export of the screen vs
//                              QJsonDocument + QTableView, QSortFilterProxyModel and bare
//                              libxlsxwriter; with the window's paints and longest event-loop
//                              wait during the export
//   kept_alive_request         the stand-in server vs a bare cpp-httplib server, per request
// Every row times the project and its anchor in turns, A, B, A, B ..., one pair at a time, and
// prints the median of the pair ratios with the least and greatest (sbs::reportPairs): a stretch
// of load then falls on both figures of a pair alike. BENCH_RUNS sets the pairs (7 unless set).
#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <filesystem>

#include <httplib.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include "billing/bill_summary_screen.h"
#include "shell/routes.h"
#include "shell/user_context.h"
#include "tracking/billing_detail_screen.h"
#include "engine/engine.h"
#include "engine/host_resources.h"
#include "fake_plugins.h"
#include "manage_clients/client_table_export.h"
#include "manage_clients/client_table_screen.h"
#include "manage_clients/client_table_state.h"
#include "printing/renderers/bill_pdf_renderer.h"
#include "receipt_bill.h"
#include "scripted_server.h"
#include "shell/animated_gradient_button.h"
#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "shell/notices.h"
#include "ui/row_table.h"
#include "paint_watch.h"
#include "side_by_side.h"
#include "test_env.h"

using namespace std::chrono_literals;

namespace {

using bench::PaintWatch;

const PellomarVersionResource kVersion{"com.quenbys", "pellomar", "1.0.0+7", "com.quenbys.pellomar",
                                       "pellomar",    "pellomar", "1.0.0+7"};
std::string gSelf;  // this program, for its child runs

// Milliseconds of one run of `fn`, started on a trimmed heap: what one side
// left in malloc's free memory would otherwise spare the other side page faults.
double timeMs(const std::function<void()>& fn) {
    malloc_trim(0);
    const double t0 = sbs::nowMs();
    fn();
    return sbs::nowMs() - t0;
}

// `project` and `anchor` timed in turns, one pair at a time, after one untimed run of each.
void timePairs(int pairs, const std::function<void()>& project, const std::function<void()>& anchor,
               std::vector<double>& p, std::vector<double>& a) {
    project();
    anchor();
    for (int i = 0; i < pairs; ++i)
        sbs::inTurns(i, [&] { p.push_back(timeMs(project)); }, [&] { a.push_back(timeMs(anchor)); });
}

// ---- 3. JSON answer of 10,000 clients ----

// The client table's answer: every client with the rest of its record, about 480 bytes each (4.8 MB for 10,000).
QByteArray clientsAnswer(int count) {
    QByteArray out = R"({"status":"success","data":[)";
    for (int i = 1; i <= count; ++i) {
        if (i > 1) out += ',';
        out += QStringLiteral(
                   R"({"c_code":%1,"c_name":"Client Name %2","c_country_code":"+91","c_mobileno1":"9%3","c_mobileno2":"8%3",)"
                   R"("c_email":"client%2@ex.com","c_gender":"Female","c_dob":"12-5-1985","c_doa":"3-11-2010",)"
                   R"("c_houseNo":"12B","c_aptNam":"Sunrise Apts","c_buildNo":"Tower 4","c_nearby":"Hospital",)"
                   R"("c_stretNam":"MG Road","c_landmrk":"Near Mall","c_area":"Koramangala",)"
                   R"("c_pin":"560034","c_city":"Bengaluru","c_state":"Karnataka","c_country":"India","c_gst_no":"29ABCDE1234F1Z5"})")
                   .arg(i)
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .arg(i, 9, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return out + "]}";
}

// The high-water mark of this process's memory (VmHWM), in KiB. Not ru_maxrss: after a spawn
// that counts the parent's memory too.
long peakKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Child run: reads the file, parses it once with one reader, prints the peak before and after.
int jsonChild(const char* which, const char* file) {
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray body = f.readAll();
    const long before = peakKiB();
    bool ok = false;
    if (std::strcmp(which, "project") == 0) {
        const auto v = app::RawJson::parse(body);
        ok = v && v->value(u"data").isArray();
    } else {
        const QJsonDocument d = QJsonDocument::fromJson(body);
        ok = d.object().value(QStringLiteral("data")).isArray();
    }
    std::printf("%ld %ld\n", before, peakKiB());
    return ok ? 0 : 1;
}

// Peak growth (MiB) of a child run of one reader.
double parsePeakMiB(const std::string& which, const std::string& file) {
    sbs::Child c({gSelf, "--json-child", which, file});
    const std::string out = c.readAllStdout();
    if (c.wait() != 0) return -1;
    long before = 0, after = 0;
    if (std::sscanf(out.c_str(), "%ld %ld", &before, &after) != 2) return -1;
    return (after - before) / 1024.0;  // the parse's own growth over the read answer
}

void BM_JsonParse(benchmark::State& state) {
    const QByteArray body = clientsAnswer(10000);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clients.json"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the answer");
        f.write(body);
    }
    for (auto _ : state) {
        std::vector<double> p, a;
        timePairs(
            sbs::runs(7), [&] { benchmark::DoNotOptimize(app::RawJson::parse(body)); },
            [&] { benchmark::DoNotOptimize(QJsonDocument::fromJson(body)); }, p, a);
        sbs::reportPairs(state, "json_parse_10000_clients", p, a);
        std::vector<double> pm, am;
        for (int i = 0; i < 3; ++i) {
            pm.push_back(parsePeakMiB("project", file.toStdString()));
            am.push_back(parsePeakMiB("anchor", file.toStdString()));
        }
        const double projectPeak = sbs::median(pm), anchorPeak = sbs::median(am);
        state.counters["answer_mb"] = body.size() / 1e6;
        state.counters["project_peak_mib"] = projectPeak;
        state.counters["anchor_peak_mib"] = anchorPeak;
        state.counters["peak_ratio"] = anchorPeak > 0 ? projectPeak / anchorPeak : 0;
        std::printf(
            "ROW json_parse_10000_clients_peak: project %.1f MiB, anchor %.1f MiB, ratio %.2f (answer %.1f MB)\n",
            projectPeak, anchorPeak, anchorPeak > 0 ? projectPeak / anchorPeak : 0, body.size() / 1e6);
        std::fflush(stdout);
    }
}
BENCHMARK(BM_JsonParse)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 4. PDF receipt of 200 lines ----

using benchbill::Line;

// The same receipt drawn by hand on a bare QPdfWriter: the same texts in the
// same fonts (bold where the receipt is bold), lines, boxes, row heights and
// page breaks, with plain QFontMetricsF and QPainter::drawText calls. A name
// too wide for its column is cut where QFontMetricsF::elidedText cuts it (the
// ellipsis left off, as on the receipt) and drawn whole otherwise.
QByteArray barePdf(const app::BillPrintData& d, const std::vector<Line>& lines) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(app::BillPdfRenderer::kPageMm, QPageSize::Millimeter, QString(),
                                                   QPageSize::ExactMatch),
                                         QPageLayout::Portrait, app::BillPdfRenderer::kMarginsMm, QPageLayout::Millimeter));
        writer.setTitle(d.billNo);
        writer.setCreator(QStringLiteral("pellomar"));
        QPainter p(&writer);
        const double k = writer.resolution() / 72.0;
        const QRectF page = writer.pageLayout().paintRect(QPageLayout::Point);
        const double width = page.width(), bottom = page.height();
        p.setClipRect(QRectF(0, 0, width * k, bottom * k));
        QPen pen(Qt::black);
        pen.setWidthF(0.5 * k);
        p.setPen(pen);
        double y = 0;
        const auto font = [](double size, bool bold) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setStyleHint(QFont::SansSerif);
            f.setPointSizeF(size);
            f.setBold(bold);
            return f;
        };
        const auto lineHeight = [&](const QFont& f) { return QFontMetricsF(f, &writer).height() / k; };
        const auto measure = [&](const QString& text, const QFont& f, double w) {
            const QRectF r = QFontMetricsF(f, &writer).boundingRect(QRectF(0, 0, w * k, 1e9), Qt::TextWordWrap, text);
            return std::max(r.height() / k, lineHeight(f));
        };
        const auto ensure = [&](double h) {
            if (y > 0 && y + h > bottom) writer.newPage(), y = 0;
        };
        const auto paragraph = [&](const QString& text, double size, bool bold, Qt::Alignment align) {
            const QFont f = font(size, bold);
            const double h = measure(text, f, width);
            ensure(h);
            p.setFont(f);
            p.drawText(QRectF(0, y * k, width * k, h * k), int(align | Qt::AlignTop | Qt::TextWordWrap), text);
            y += h;
        };
        const auto divider = [&] {
            y += 2;
            paragraph(QString(40, QLatin1Char('-')), 6, false, Qt::AlignHCenter);
            y += 2;
        };
        struct BoxLine {
            QString text;
            double size;
            bool bold;
            Qt::Alignment align;
        };
        const auto boxHeight = [&](const QList<BoxLine>& ls, double padX, double padY) {
            double h = 2 * padY;
            for (const BoxLine& l : ls) h += measure(l.text, font(l.size, l.bold), width - 2 * padX);
            return h;
        };
        const auto box = [&](const QList<BoxLine>& ls, double padX, double padY) {
            ensure(boxHeight(ls, padX, padY));
            const double top = y;
            double at = top + padY;
            for (const BoxLine& l : ls) {
                const QFont f = font(l.size, l.bold);
                const double h = measure(l.text, f, width - 2 * padX);
                p.setFont(f);
                p.drawText(QRectF(padX * k, at * k, (width - 2 * padX) * k, h * k),
                           int(l.align | Qt::AlignTop | Qt::TextWordWrap), l.text);
                at += h;
            }
            p.drawRect(QRectF(0, top * k, width * k, (at + padY - top) * k));
            y = at + padY;
        };
        const auto money = [](double v) { return QString::number(v, 'f', 2); };
        const auto labeledBox = [&](const QString& label, const QString& value) {
            const QList<BoxLine> ls{{value, 8, false, Qt::AlignRight}};
            ensure(lineHeight(font(8, true)) + boxHeight(ls, 4, 3));
            paragraph(label, 8, true, Qt::AlignLeft);
            box(ls, 4, 3);
        };

        paragraph(d.shopName, 12, true, Qt::AlignHCenter);
        divider();
        paragraph(d.shopAddress, 8, false, Qt::AlignHCenter);
        paragraph(d.shopArea + QStringLiteral(", ") + d.shopCity, 8, false, Qt::AlignHCenter);
        paragraph(QStringLiteral("Contact: ") + d.shopContact, 8, false, Qt::AlignHCenter);
        paragraph(QStringLiteral("GSTIN: ") + d.shopGstNo, 8, false, Qt::AlignHCenter);
        y += 4;
        paragraph(d.billTitle, 10, true, Qt::AlignHCenter);
        y += 2;
        divider();
        y += 4;
        box({{QStringLiteral("Bill No: ") + d.billNo, 9, true, Qt::AlignLeft},
             {QStringLiteral("Name: ") + d.clientName, 8, false, Qt::AlignLeft},
             {QStringLiteral("Mobile: ") + d.clientMobile, 8, false, Qt::AlignLeft},
             {QStringLiteral("Bill Date: ") + d.billDate.toString(QStringLiteral("dd/MM/yyyy")), 8, false,
              Qt::AlignLeft}},
            4, 4);
        y += 4;
        divider();
        y += 4;

        // The items: a heading row on each page, one row per line, borders.
        const QFont body = font(8, false), heading = font(8, true);
        const QFontMetricsF bodyMetrics(body, &writer);
        const double pad = 2, h = lineHeight(heading) + 2 * pad;
        const double cols[] = {width * 2.4 / 5.0, width * 0.6 / 5.0, width * 1.0 / 5.0, width * 1.0 / 5.0};
        const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight};
        const double ellipsis = bodyMetrics.horizontalAdvance(QString(QChar(0x2026)));
        double partTop = 0;
        const auto row = [&](const QStringList& texts, bool isHeading) {
            p.setFont(isHeading ? heading : body);
            double x = 0;
            for (int c = 0; c < 4; ++c) {
                const double inner = cols[c] - 2 * pad;
                QString text = texts[c];
                if (c == 0 && !isHeading) {
                    text = bodyMetrics.elidedText(text, Qt::ElideRight, inner * k + ellipsis);
                    if (text.endsWith(QChar(0x2026))) text.chop(1);
                }
                p.drawText(QRectF((x + pad) * k, (y + pad) * k, inner * k, (h - 2 * pad) * k),
                           int(aligns[c] | Qt::AlignVCenter | Qt::TextSingleLine), text);
                x += cols[c];
            }
            y += h;
            p.drawLine(QPointF(0, y * k), QPointF(width * k, y * k));
        };
        const auto frame = [&] {
            p.drawRect(QRectF(0, partTop * k, width * k, (y - partTop) * k));
            double rule = 0;
            for (int c = 0; c < 3; ++c) {
                rule += cols[c];
                p.drawLine(QPointF(rule * k, partTop * k), QPointF(rule * k, y * k));
            }
        };
        const QStringList headings{QStringLiteral("Particulars"), QStringLiteral("Qty"), QStringLiteral("Rate"),
                                   QStringLiteral("Amount")};
        ensure(2 * h);
        partTop = y;
        row(headings, true);
        for (const Line& l : lines) {
            if (y + h > bottom) {
                frame();
                writer.newPage();
                y = partTop = 0;
                row(headings, true);
            }
            row({l.name, l.qty, l.rate, l.amount}, false);
        }
        frame();
        y += 6;

        labeledBox(QStringLiteral("Billing Amount:"), QStringLiteral("Rs ") + money(d.billAmt));
        y += 4;
        labeledBox(QStringLiteral("GST Rate:"), money(d.gstRate) + QLatin1Char('%'));
        y += 4;
        labeledBox(QStringLiteral("GST Amount:"), QStringLiteral("Rs ") + money(d.gstAmt));
        y += 4;
        const QList<BoxLine> grand{
            {QStringLiteral("Grand Total: Rs. ") + money(d.grandAmt), 9, true, Qt::AlignHCenter}};
        ensure(2 * (4 + lineHeight(font(6, false))) + 4 + boxHeight(grand, 4, 4));
        divider();
        y += 2;
        box(grand, 4, 4);
        y += 2;
        divider();
        y += 4;
        labeledBox(QStringLiteral("Previous Pending:"), QStringLiteral("Rs ") + money(d.pendingAmt));
        y += 6;
        paragraph(QStringLiteral("Thank You! Visit Again"), 9, true, Qt::AlignHCenter);
        y += 4;
        for (const char* term : {"* Conditions Apply *", "1) No delivery without receipt.",
                                 "2) Lost/torn items - Half cost paid.", "3) Unclaimed items discarded after 1 month.",
                                 "4) No color/print guarantee.", "5) Stains removal not guaranteed."})
            paragraph(QLatin1String(term), 7, false, Qt::AlignLeft);
    }
    return buffer.data();
}

// Child run: one side's receipt (`project` or `anchor`) drawn once untimed, then
// three times; prints the median milliseconds and the PDF's size. In a process of
// its own, neither side finds Qt's font caches as the other left them: in one
// process, how fast the anchor drew depended on the project's code.
int pdfChild(const char* side) {
    const auto lines = benchbill::lines(200);
    const app::BillPrintData d = benchbill::bill(lines);
    const app::BillPdfRenderer renderer;
    const bool project = std::strcmp(side, "project") == 0;
    QByteArray pdf;
    const auto draw = [&] { pdf = project ? renderer.build(d) : barePdf(d, lines); };
    draw();
    if (const QByteArray keep = qgetenv("BENCH_PDF_KEEP"); !keep.isEmpty()) {  // to compare both sides' pages
        QFile out(QString::fromLocal8Bit(keep) + QLatin1Char('-') + QLatin1String(side) + QStringLiteral(".pdf"));
        if (out.open(QIODevice::WriteOnly)) out.write(pdf);
    }
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(timeMs(draw));
    std::printf("%.3f %lld\n", sbs::median(t), static_cast<long long>(pdf.size()));
    return 0;
}

// The median milliseconds of a child run of one side, and its PDF's size.
std::pair<double, double> pdfChildRun(const std::string& side) {
    sbs::Child c({gSelf, "--pdf-child", side});
    const std::string out = c.readAllStdout();
    double ms = -1, bytes = 0;
    if (c.wait() != 0 || std::sscanf(out.c_str(), "%lf %lf", &ms, &bytes) != 2) return {-1, 0};
    return {ms, bytes};
}

void BM_PdfReceipt(benchmark::State& state) {
    for (auto _ : state) {
        double projectBytes = 0, anchorBytes = 0;
        std::vector<double> p, a;
        for (int i = 0; i < sbs::runs(7); ++i) {
            std::pair<double, double> project, anchor;
            sbs::inTurns(i, [&] { project = pdfChildRun("project"); }, [&] { anchor = pdfChildRun("anchor"); });
            if (project.first < 0 || anchor.first < 0) return state.SkipWithError("a child run failed");
            p.push_back(project.first), a.push_back(anchor.first);
            projectBytes = project.second, anchorBytes = anchor.second;
        }
        state.counters["project_kb"] = projectBytes / 1e3;
        state.counters["anchor_kb"] = anchorBytes / 1e3;
        sbs::reportPairs(state, "pdf_receipt_200_lines", p, a);
    }
}
BENCHMARK(BM_PdfReceipt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 5. Bill summary of 1,000 lines ----

const QString kSummaryLoad = QStringLiteral("/applications/varorivova/billing/dryclean/view_dryclean_bill_items.php");
const QString kShop = QStringLiteral("/applications/revudavedaraz/settings/fetch_user_detail.php");

QByteArray summaryAnswer(int lines) {
    QByteArray items;
    for (int i = 1; i <= lines; ++i) {
        if (i > 1) items += ',';
        items += QStringLiteral(R"({"bill_item_no":%1,"cloth_name":"Silk Saree %1","work_type":"Normal DC","qty":"%2","rate":"450.50","amount":"%3"})")
                     .arg(i)
                     .arg(i % 4 + 1)
                     .arg((i % 4 + 1) * 450.5, 0, 'f', 2)
                     .toUtf8();
    }
    return R"({"success":true,"status":"success","header":{"tot_qty":"2500","bill_amt":"1126250.00","tot_gst_rate":"5.00",)"
           R"("tot_gst_amt":"56312.50","grand_amt":"1182562.50"},"items":[)" +
           items + "]}";
}

bool wait(const std::function<bool()>& done) { return testsupport::waitUntil(done, 120s); }


// Answer to painted: the summary screen built in the program's frame's screen
// container and pushed, as the bill items screen opens it, until the event loop
// has painted its table with the rows on screen; then popped. (Both sides stop at
// their table's first paint on screen: a grab on top of that paint would draw the
// project's screen twice and the anchor's once.)
double summaryOnce(app::MyApp& frame, int lines) {
    const double t0 = sbs::nowMs();
    const app::BillSummaryRoute route{QStringLiteral("1001"),       QStringLiteral("BR01"),       QStringLiteral("Owner"),
                                      QStringLiteral("Owner"),      QStringLiteral("512"),        QStringLiteral("BR01/2024-25/0007"),
                                      QStringLiteral("14-12-2026"), QStringLiteral("17-12-2026"), QStringLiteral("Ravi Kumar"),
                                      QStringLiteral("9876543210")};
    frame.navigator()->push(app::makeBillSummary(app::BillKind::DryClean, route, frame.navigator()->container()));
    auto* s = frame.navigator()->topAs<app::BillSummaryScreen>();
    if (!s) return -1;
    auto* table = s->itemsTable();
    const auto* watch = new PaintWatch(table->viewport(), [s, table, lines] {
        return !s->state()->_isLoading && table->rowCount() == lines;
    });
    if (!wait([watch] { return watch->paints > 0; })) return -1;
    const double ms = sbs::nowMs() - t0;
    QPointer<QWidget> gone(s);
    frame.navigator()->pop();
    return wait([&gone] { return gone.isNull(); }) ? ms : -1;
}

// The anchor: the same request, QJsonDocument, a QStandardItemModel in a QTableView, drawn.
// The view is a child of `host` when one is given (a window shown once, as the project's
// frame), else a window of its own.
double bareTableOnce(QNetworkAccessManager& nam, const QString& url, int lines, const QString& key = QStringLiteral("items"),
                     QWidget* host = nullptr) {
    const double t0 = sbs::nowMs();
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply* reply = nam.post(req, QByteArray("userId=1001&bill_id=512&billNo=BR01%2F2024-25%2F0007&branch_code=BR01"));
    if (!wait([reply] { return reply->isFinished(); })) return -1;
    const QJsonArray items = QJsonDocument::fromJson(reply->readAll()).object().value(key).toArray();
    reply->deleteLater();
    QStandardItemModel model(0, 6);
    model.setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Cloth"), QStringLiteral("Work type"),
                                     QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Amount")});
    int n = 0;
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        QList<QStandardItem*> row{new QStandardItem(QString::number(++n))};
        for (const char* key : {"cloth_name", "work_type", "qty", "rate", "amount"})
            row << new QStandardItem(o.value(QLatin1String(key)).toVariant().toString());
        model.appendRow(row);
    }
    QTableView view(host);
    view.setModel(&model);
    view.resize(900, 900);
    const auto* watch = new PaintWatch(view.viewport(), [] { return true; });
    view.show();
    if (!wait([watch] { return watch->paints > 0; })) return -1;
    return model.rowCount() == lines ? sbs::nowMs() - t0 : -1;
}

// The anchor's window took the activation and gave it up as it went; the window system
// tells of both later. Untimed, the frame is made the active window again and those
// events are taken, or they arrive during the project's next timed open and make it
// repaint its whole screen for a focus that went and came back.
void backToFrame(QWidget& frame) {
    frame.activateWindow();
    (void)wait([&frame] { return QApplication::activeWindow() == &frame; });
    QCoreApplication::processEvents();
}

void BM_BillSummary(benchmark::State& state) {
    constexpr int kLines = 1000;
    testsupport::ScriptedServer server;
    testsupport::resetAppState();
    testsupport::useServer(server.baseUrl());
    app::BillSummaryScreenState::setShowButtonsDelayForTesting(0);
    app::BillSummaryScreenState::setRequestLimitForTesting(0ms);
    server.on(kSummaryLoad, testsupport::Answer::json(summaryAnswer(kLines)));
    server.on(kShop, testsupport::Answer::json(R"({"status":"success","shop_details":{"user_shopNm":"Quenbys Laundry","user_shop_logo":""}})"));
    QNetworkAccessManager nam;
    app::MyApp frame([] { return new QWidget; });
    frame.resize(900, 900);
    frame.show();
    QWidget host;  // the anchor's window, shown once as the frame is
    host.resize(900, 900);
    host.show();
    const auto bare = [&] { return bareTableOnce(nam, server.baseUrl() + kSummaryLoad, kLines, QStringLiteral("items"), &host); };
    if (summaryOnce(frame, kLines) < 0 || bare() < 0)
        return state.SkipWithError("the table did not fill");  // an untimed open of each first
    backToFrame(frame);
    for (auto _ : state) {
        std::vector<double> p, a;
        for (int i = 0; i < sbs::runs(7); ++i) {
            sbs::inTurns(i, [&] { p.push_back(summaryOnce(frame, kLines)); }, [&] { a.push_back(bare()); });
            if (p.back() < 0 || a.back() < 0) return state.SkipWithError("the table did not fill");
            backToFrame(frame);
        }
        sbs::reportPairs(state, "bill_summary_1000_lines", p, a);
    }
}
BENCHMARK(BM_BillSummary)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 5b. Bill detail of 1,000 lines ----

const QString kDetailLoad = QStringLiteral("/applications/varorivova/search/view_all_bill_details_3.php");

QByteArray detailAnswer(int lines) {
    QByteArray summary = summaryAnswer(lines);
    const qsizetype at = summary.indexOf("\"items\":[");
    QByteArray items = summary.mid(at + 8);
    items.chop(1);  // the closing brace of the summary answer
    return R"({"success":true,"work_status":"Workdone","user_shopNm":"Quenbys Laundry","client_name":"Ravi Kumar",)"
           R"("c_mobileno1":"9876543210","c_address":"12 MG Road, Pune","tot_qty":"2500","deliv_qty":"0",)"
           R"("bill_date":"2026-12-14","bill_time":"10:30:00","deliv_date":"2026-12-17","bill_amt":"1126250.00",)"
           R"("tot_gst_rate":"5.00","tot_gst_amt":"56312.50","grand_amt":"1182562.50","data":)" +
           items + "}";
}

// Answer to painted: the detail screen opened in a frame until its table is drawn.
double detailOnce(int lines) {
    const double t0 = sbs::nowMs();
    auto frame = std::make_unique<app::MyApp>([] {
        return app::makeBillDetail(app::UserContext{QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"),
                                                    QStringLiteral("Owner")},
                                   QStringLiteral("BR01/2024-25/0007"), QStringLiteral("Dry Clean"));
    });
    frame->resize(900, 900);
    frame->show();
    auto* s = frame->navigator()->topAs<app::BillingDetailScreen>();
    if (!s || !wait([s] { return !s->state()->_loading && s->itemsTable(); })) return -1;
    auto* table = s->itemsTable();
    const auto* watch = new PaintWatch(table->viewport(), [table, lines] { return table->rowCount() == lines; });
    if (!wait([watch] { return watch->paints > 0; })) return -1;
    return sbs::nowMs() - t0;
}

void BM_BillDetail(benchmark::State& state) {
    constexpr int kLines = 1000;
    testsupport::ScriptedServer server;
    testsupport::resetAppState();
    testsupport::useServer(server.baseUrl());
    app::BillingDetailScreenState::setShowControlsDelayForTesting(0);
    app::BillingDetailScreenState::setRequestLimitForTesting(0ms);
    server.on(kDetailLoad, testsupport::Answer::json(detailAnswer(kLines)));
    QNetworkAccessManager nam;
    for (auto _ : state) {
        std::vector<double> p, a;
        for (int i = 0; i < sbs::runs(7); ++i) {
            sbs::inTurns(
                i, [&] { p.push_back(detailOnce(kLines)); },
                [&] { a.push_back(bareTableOnce(nam, server.baseUrl() + kDetailLoad, kLines, QStringLiteral("data"))); });
            if (p.back() < 0 || a.back() < 0) return state.SkipWithError("the table did not fill");
        }
        sbs::reportPairs(state, "bill_detail_1000_lines", p, a);
    }
}
BENCHMARK(BM_BillDetail)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 6. Client table of 10,000 clients ----

// Adds clients to branch BR01 of the demo database until it has `total`.
bool fillClients(const std::string& dbPath, int total) {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM clients WHERE branch_code = 'BR01'", -1, &count, nullptr);
    const int have = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : 0;
    sqlite3_finalize(count);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* client = nullptr;
    sqlite3_stmt* details = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO clients (branch_code, c_name, mobile, created_at) "
                       "VALUES ('BR01', ?, ?, '2025-01-01 10:00:00')",
                       -1, &client, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO client_details (client_id, country_code, mobile2, email, gender, state, city, dob, "
                       "anniversary, country, area, houseno, aptname, buildno, nearby, street, landmark, pin, gst_no) "
                       "VALUES (?, '+91', ?, ?, 'Female', 'Karnataka', 'Bengaluru', '12-5-1985', '3-11-2010', 'India', "
                       "'Koramangala', '12B', 'Sunrise Apts', 'Tower 4', 'Hospital', 'MG Road', "
                       "'Near Mall', '560034', '29ABCDE1234F1Z5')",
                       -1, &details, nullptr);
    bool ok = client && details;
    for (int i = 1; ok && i <= total - have; ++i) {
        char name[32], mobile[16], mobile2[16], email[48];
        std::snprintf(name, sizeof name, "Client Name %05d", i);
        std::snprintf(mobile, sizeof mobile, "7%09d", i);
        std::snprintf(mobile2, sizeof mobile2, "8%09d", i);
        std::snprintf(email, sizeof email, "client%05d@ex.com", i);
        sqlite3_bind_text(client, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(client, 2, mobile, -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(client) == SQLITE_DONE;
        sqlite3_reset(client);
        sqlite3_bind_int64(details, 1, sqlite3_last_insert_rowid(db));
        sqlite3_bind_text(details, 2, mobile2, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(details, 3, email, -1, SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(details) == SQLITE_DONE;
        sqlite3_reset(details);
    }
    sqlite3_finalize(client);
    sqlite3_finalize(details);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

// Open to painted: the table screen in a frame until its first page is drawn.
double clientTableOnce(int clients) {
    const double t0 = sbs::nowMs();
    auto frame = std::make_unique<app::MyApp>([] { return new app::ClientTableScreen(QStringLiteral("BR01"), QStringLiteral("Premium")); });
    frame->resize(1000, 700);
    frame->show();
    auto* s = frame->navigator()->topAs<app::ClientTableScreen>();
    if (!s || !wait([s] { return !s->state()->loading(); }) || s->shownView() != 2 || s->table()->rowCount() == 0) return -1;
    (void)frame->grab();
    (void)clients;
    return sbs::nowMs() - t0;
}

std::string postForm(const std::string& base, const std::string& path, const std::string& form) {
    httplib::Client c(base);
    c.set_read_timeout(120, 0);
    const auto r = c.Post(path, form, "application/x-www-form-urlencoded");
    return r && r->status == 200 ? r->body : std::string();
}

// The stand-in server over a demo shop grown to `clients` clients, and its client list.
struct ClientsStandin {
    explicit ClientsStandin(int clients) {
        const std::string db = dir.filePath(QStringLiteral("shop.db")).toStdString();
        {
            sbs::Child seed({STANDIN_SERVER, "--port", "0", "--db", db, "--seed", "demo"});
            if (sbs::startStandin(seed).empty()) {
                error = "stand-in server did not start";
                return;
            }
        }
        if (!fillClients(db, clients)) {
            error = "could not add the clients";
            return;
        }
        server = std::make_unique<sbs::Child>(std::vector<std::string>{STANDIN_SERVER, "--port", "0", "--db", db});
        url = sbs::startStandin(*server);
        if (url.empty()) {
            error = "stand-in server did not start";
            return;
        }
        body = postForm(url, app::ClientTableScreenState::kPath.toStdString(), "branch_code=BR01");
        if (body.empty()) error = "no client list";
    }
    QTemporaryDir dir;
    std::unique_ptr<sbs::Child> server;
    std::string url, body;
    const char* error = nullptr;
};

void BM_ClientTable(benchmark::State& state) {
    constexpr int kClients = 10000;
    ClientsStandin standin(kClients);
    if (standin.error) return state.SkipWithError(standin.error);
    const std::string& url = standin.url;
    const std::string& body = standin.body;
    testsupport::ScriptedServer scripted;
    scripted.on(app::ClientTableScreenState::kPath, testsupport::Answer::json(QByteArray::fromStdString(body)));
    testsupport::resetAppState();
    app::ClientTableScreenState::setLimitForTesting(0);
    app::ClientTableScreen::setExportDelayForTesting(0);
    for (auto _ : state) {
        std::vector<double> p, a;
        for (int i = 0; i < sbs::runs(7); ++i) {
            sbs::inTurns(
                i,
                [&] {
                    testsupport::useServer(QString::fromStdString(url));
                    p.push_back(clientTableOnce(kClients));
                },
                [&] {
                    testsupport::useServer(scripted.baseUrl());
                    a.push_back(clientTableOnce(kClients));
                });
            if (p.back() < 0 || a.back() < 0) return state.SkipWithError("the table did not fill");
        }
        state.counters["answer_mb"] = body.size() / 1e6;
        sbs::reportPairs(state, "client_table_10000", p, a);
    }
}
BENCHMARK(BM_ClientTable)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 6b. 10,000 clients at work: first page, one keystroke, the export ----

// Counts paints of the widgets of one window and the longest wait of the event loop,
// to tell whether the window goes on drawing while something runs.
class UiPulse : public QObject {
public:
    explicit UiPulse(QWidget* window) : window_(window) {
        qApp->installEventFilter(this);
        connect(&tick_, &QTimer::timeout, this, [this] {
            const double now = sbs::nowMs();
            if (last_ > 0) maxGapMs = std::max(maxGapMs, now - last_);
            last_ = now;
        });
        tick_.start(5);
    }
    ~UiPulse() override { qApp->removeEventFilter(this); }
    int paints = 0;
    double maxGapMs = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window_) ++paints;
        return false;
    }

private:
    QWidget* window_;
    QTimer tick_;
    double last_ = 0;
};

struct ClientWork {
    double firstPage = -1, keystroke = -1, exportMs = -1, exportPaints = 0, exportStall = 0;
};

// The screen against the server now set: open to first page painted, one letter typed
// into the search to the table repainted, and "Save as Excel" to its notice.
ClientWork clientWorkOnce() {
    ClientWork w;
    const double t0 = sbs::nowMs();
    auto frame = std::make_unique<app::MyApp>([] { return new app::ClientTableScreen(QStringLiteral("BR01"), QStringLiteral("Premium")); });
    frame->resize(1000, 700);
    if (!testsupport::showActive(frame.get())) return w;
    auto* s = frame->navigator()->topAs<app::ClientTableScreen>();
    if (!s || !wait([s] { return !s->state()->loading(); }) || s->table()->rowCount() != 10) return w;
    (void)frame->grab();
    w.firstPage = sbs::nowMs() - t0;

    testsupport::pump(300);  // the view's fade-in
    s->searchField()->setFocus();
    const double k0 = sbs::nowMs();
    testsupport::keyClick(s->searchField(), '9');
    s->table()->viewport()->repaint();
    w.keystroke = sbs::nowMs() - k0;
    if (s->state()->searchText() != QStringLiteral("9")) return {};

    if (!wait([s] { return s->exportButton()->isVisible(); })) return {};
    const int before = int(frame->notices()->history().size());
    UiPulse pulse(frame.get());
    const double e0 = sbs::nowMs();
    testsupport::mouseClick(s->exportButton(), Qt::LeftButton);
    if (!wait([&] { return frame->notices()->history().size() > before && !s->state()->loading(); })) return {};
    w.exportMs = sbs::nowMs() - e0;
    w.exportPaints = pulse.paints;
    w.exportStall = pulse.maxGapMs;
    if (frame->notices()->history().last().kind != app::NoticeKind::success) return {};
    return w;
}

// The anchors: QJsonDocument, a QStandardItemModel and a bare QTableView for the first
// page; a QSortFilterProxyModel over the names for the keystroke; libxlsxwriter
// writing the same cells straight to a file for the export.
ClientWork bareClientWork(QNetworkAccessManager& nam, const QString& url, const QString& dir) {
    ClientWork w;
    const QStringList keys = {"c_name", "c_country_code", "c_mobileno1", "c_mobileno2", "c_email", "c_gender", "c_dob",
                              "c_doa", "c_houseNo", "c_aptNam", "c_buildNo", "c_nearby", "c_stretNam", "c_landmrk",
                              "c_area", "c_pin", "c_city", "c_state", "c_country", "c_gst_no"};
    const double t0 = sbs::nowMs();
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply* reply = nam.post(req, QByteArray("branch_code=BR01"));
    if (!wait([reply] { return reply->isFinished(); })) return w;
    const QJsonArray clients = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("data")).toArray();
    reply->deleteLater();
    QStandardItemModel page(0, 21);
    for (int r = 0; r < 10 && r < clients.size(); ++r) {
        const QJsonObject o = clients.at(r).toObject();
        QList<QStandardItem*> row{new QStandardItem(QString::number(r + 1))};
        for (const QString& k : keys) row << new QStandardItem(o.value(k).toVariant().toString());
        page.appendRow(row);
    }
    QTableView view;
    view.setModel(&page);
    view.resize(1000, 700);
    view.show();
    (void)view.grab();
    w.firstPage = sbs::nowMs() - t0;

    QStandardItemModel names(0, 1);
    for (const QJsonValue& v : clients) names.appendRow(new QStandardItem(v.toObject().value(QStringLiteral("c_name")).toString()));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&names);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTableView filtered;
    filtered.setModel(&proxy);
    filtered.resize(1000, 700);
    filtered.show();
    (void)filtered.grab();
    const double k0 = sbs::nowMs();
    proxy.setFilterFixedString(QStringLiteral("9"));
    filtered.viewport()->repaint();
    w.keystroke = sbs::nowMs() - k0;

    const double e0 = sbs::nowMs();
    const QByteArray file = QFile::encodeName(dir + QStringLiteral("/bare.xlsx"));
    lxw_workbook* book = workbook_new(file.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_col_t title = 0;
    for (const QString& t : app::ClientTableColumns::titles()) worksheet_write_string(sheet, 0, title++, t.toUtf8().constData(), nullptr);
    lxw_row_t row = 1;
    for (const QJsonValue& v : clients) {
        const QJsonObject o = v.toObject();
        if (!o.value(QStringLiteral("c_name")).toString().contains(QLatin1Char('9'))) continue;
        worksheet_write_number(sheet, row, 0, double(row), nullptr);
        lxw_col_t col = 1;
        for (const QString& k : keys) worksheet_write_string(sheet, row, col++, o.value(k).toVariant().toString().toUtf8().constData(), nullptr);
        ++row;
    }
    if (workbook_close(book) != LXW_NO_ERROR) return {};
    w.exportMs = sbs::nowMs() - e0;
    return w;
}

void BM_ClientTableWork(benchmark::State& state) {
    ClientsStandin standin(10000);
    if (standin.error) return state.SkipWithError(standin.error);
    const std::string& body = standin.body;
    QTemporaryDir dir;
    // Both sides read the same answer from the same scripted server.
    testsupport::ScriptedServer scripted;
    scripted.on(app::ClientTableScreenState::kPath, testsupport::Answer::json(QByteArray::fromStdString(body)));
    testsupport::resetAppState();
    testsupport::useServer(scripted.baseUrl());
    app::ClientTableScreenState::setLimitForTesting(0);
    app::ClientTableScreen::setExportDelayForTesting(0);
    app::NoticeHost::setDisplayMsForTesting(10);
    QNetworkAccessManager nam;
    for (auto _ : state) {
        std::vector<double> pf, af, pk, ak, pe, ae, paints, stalls;
        for (int i = 0; i < sbs::runs(7); ++i) {
            ClientWork p, a;
            sbs::inTurns(
                i, [&] { p = clientWorkOnce(); },
                [&] { a = bareClientWork(nam, scripted.baseUrl() + app::ClientTableScreenState::kPath, dir.path()); });
            if (p.exportMs < 0 || a.exportMs < 0) return state.SkipWithError("a run did not finish");
            pf.push_back(p.firstPage), af.push_back(a.firstPage);
            pk.push_back(p.keystroke), ak.push_back(a.keystroke);
            pe.push_back(p.exportMs), ae.push_back(a.exportMs);
            paints.push_back(p.exportPaints), stalls.push_back(p.exportStall);
        }
        sbs::reportPairs(state, "client_table_first_page_10000", pf, af);
        sbs::reportPairs(state, "client_table_keystroke_10000", pk, ak);
        state.counters["paints_during_export"] = sbs::median(paints);
        state.counters["longest_ui_wait_ms"] = sbs::median(stalls);
        sbs::reportPairs(state, "client_table_export_10000", pe, ae);
        std::printf("ROW client_table_export_10000: paints during the export %.0f, longest event-loop wait %.1f ms\n",
                    sbs::median(paints), sbs::median(stalls));
        std::fflush(stdout);
    }
}
BENCHMARK(BM_ClientTableWork)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 7. A request on a kept-alive connection ----

// Child run: a bare cpp-httplib server answering every POST with `body`.
int fixedServer(const char* body) {
    httplib::Server server;
    server.set_tcp_nodelay(true);
    const std::string answer = body;
    server.Post(".*", [&](const httplib::Request&, httplib::Response& res) { res.set_content(answer, "application/json"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}

// Median microseconds per request of `n` requests on one kept-alive connection.
double keptAliveMedianUs(const std::string& base, const std::string& path, int n) {
    httplib::Client c(base);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    std::vector<double> t;
    for (int i = 0; i < n + 20; ++i) {
        const double t0 = sbs::nowMs();
        const auto r = c.Post(path, "branch_code=BR01", "application/x-www-form-urlencoded");
        if (!r || r->status != 200) return -1;
        if (i >= 20) t.push_back((sbs::nowMs() - t0) * 1e3);  // after a warm-up
    }
    return sbs::median(t);
}

void BM_KeptAliveRequest(benchmark::State& state) {
    const std::string path = "/applications/revudavedaraz/billing/get_deliv_days.php";
    sbs::Child standin({STANDIN_SERVER, "--port", "0", "--seed", "demo"});
    const std::string url = sbs::startStandin(standin);
    if (url.empty()) return state.SkipWithError("stand-in server did not start");
    const std::string body = postForm(url, path, "branch_code=BR01");
    if (body.empty()) return state.SkipWithError("no answer");
    sbs::Child bare({gSelf, "--fixed-server", body});
    const std::string bareUrl = sbs::startStandin(bare);
    if (bareUrl.empty()) return state.SkipWithError("bare server did not start");
    for (auto _ : state) {
        std::vector<double> p, a;
        for (int i = 0; i < sbs::runs(7); ++i) {
            sbs::inTurns(i, [&] { p.push_back(keptAliveMedianUs(url, path, 200) / 1e3); },
                         [&] { a.push_back(keptAliveMedianUs(bareUrl, path, 200) / 1e3); });
            if (p.back() < 0 || a.back() < 0) return state.SkipWithError("a request failed");
        }
        sbs::reportPairs(state, "kept_alive_request", p, a);
    }
}
BENCHMARK(BM_KeptAliveRequest)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// The screens read the host's version resource; the bench stands in for the host.
extern "C" Q_DECL_EXPORT const PellomarVersionResource* pellomar_version_resource() { return &kVersion; }

int main(int argc, char** argv) {
    // The screens' chatter is dropped; BENCH_LOG=1 keeps Qt's messages (a logging rule's lines, say).
    if (qEnvironmentVariableIsEmpty("BENCH_LOG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    gSelf = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 4 && std::strcmp(argv[1], "--json-child") == 0) return jsonChild(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--fixed-server") == 0) return fixedServer(argv[2]);

    // Settings and files of the screens stay in a private HOME.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pellomar-bench-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    int qtArgc = 1;
    QApplication qapp(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("pellomar"));
    QApplication::setOrganizationName(QStringLiteral("Quenbys"));
    app::theme::apply(qapp);  // the screens with the looks the program gives them
    if (argc == 3 && std::strcmp(argv[1], "--pdf-child") == 0) return pdfChild(argv[2]);
    engine::EngineProject project;
    project.assetsPath = QStringLiteral(PELLOMAR_SOURCE_DIR);  // holds "assets/..."
    engine::Engine eng(project);
    testsupport::FakePlugins::instance().install(&eng);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app::ApiClient::instance().shutDown();
    return 0;
}
