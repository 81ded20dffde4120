// A big shop's whole lists: the All Clients table and the All Bills tab opened against the
// stand-in grown to N clients and N bills (`standin-server --grow N,N`), at 1,000, 10,000 and
// 100,000 rows (or the sizes given as arguments). Each figure runs in a child process of its own,
// so that its peak memory (ru_maxrss) is its own:
//   project: the screen in the program's frame, from its building to its first rows painted
//            through the event loop; All Bills also to every card listed; and the longest the
//            event loop waited meanwhile (a 5 ms timer's largest gap: how long the UI was stuck);
//            after the first rows, until every row is listed and 300 ms more: the main thread's CPU
//            time (how busy the UI is while the rest comes), its longest stall, and how long a key
//            (Down) or a wheel turn sent to the list every 50 ms waited and took (its answer);
//   anchor:  the same request through bare httplib, QJsonDocument over the answer, its first ten
//            rows in a QStandardItemModel under a QTableView, painted.
// Project and anchor run in turns (BENCH_RUNS pairs, 5 unless set); each row gives both medians,
// the median of the pair ratios with the least and greatest, both peaks and the machine's load.
// The last lines say how each figure grows from one size to the next (10x the rows).
// Two more figures: `notifications`, the unread list of N more notifications (added to the grown
// shop's database with sqlite3's shell: the stand-in does not grow them) opened to its first
// cards painted, with the window after them; and `pdf`, the Summary report of the week's N bills
// shown, then "Save as PDF" pressed: its "first rows" are the file saved, its stall and busy time
// those of the export (the main thread's CPU time from the press to the saved notice); it has no
// anchor.
// BENCH_LISTS=clients,bills,summary,notifications,pdf picks the lists (the first three unless set). BENCH_BEFORE=path runs
// another build of this bench (the program as it was) as a third figure in the same turns, against
// the same stand-in: a change's before and after in one sitting. BENCH_STANDIN=path runs another
// build's stand-in program.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/engine.h"
#include "fake_plugins.h"
#include "manage_clients/client_table_screen.h"
#include "notifications/notifications_screen.h"
#include "manage_clients/client_table_state.h"
#include "reports/report_frame.h"
#include "reports/report_summary.h"
#include "reports/reports_screen.h"
#include "search/all_bills_search.h"
#include "search/search_kit.h"
#include "search/search_screen.h"
#include "shell/animated_gradient_button.h"
#include "shell/api_client.h"
#include "shell/my_app.h"
#include "shell/navigator.h"
#include "shell/theme.h"
#include "paint_watch.h"
#include "side_by_side.h"
#include "test_env.h"
#include "ui/row_table.h"

using namespace std::chrono_literals;

namespace {

using bench::PaintWatch;

bool wait(const std::function<bool()>& done) { return testsupport::waitUntil(done, 300s); }


// The main thread's CPU time in milliseconds.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The longest gap between turns of a 5 ms timer: how long the event loop could not turn, in
// wall time and in the main thread's own CPU time over that gap (the work that held the loop,
// whatever the machine's load).
class LoopGaps : public QObject {
public:
    LoopGaps() {
        static const bool print = qEnvironmentVariable("BENCH_STALLS") == QLatin1String("1");
        const double start = sbs::nowMs();
        connect(&tick_, &QTimer::timeout, this, [this, start] {
            const double now = sbs::nowMs(), cpu = threadCpuMs();
            if (last_ > 0) {
                longest = std::max(longest, now - last_);
                longestCpu = std::max(longestCpu, cpu - lastCpu_);
            }
            // BENCH_STALLS=1: each stall over 50 ms, with when it ended, on stderr.
            if (print && last_ > 0 && now - last_ > 50)
                std::fprintf(stderr, "stall %.0f ms (cpu %.0f ms) ending at %.0f ms\n", now - last_, cpu - lastCpu_,
                             now - start);
            last_ = now;
            lastCpu_ = cpu;
        });
        tick_.start(5);
    }
    double longest = 0, longestCpu = 0;

private:
    QTimer tick_;
    double last_ = 0, lastCpu_ = 0;
};

struct Figure {
    double ms = -1, allMs = -1, gapMs = -1, peakMb = 0;
    double cpuMs = -1, gapCpuMs = -1;  // the main thread's CPU time to the first rows; its longest stall
    // From the first rows to every row listed and 300 ms more: that window's length, the main
    // thread's CPU time in it, its longest stall, and the slowest and median input answer.
    double afterMs = 0, afterCpuMs = 0, afterGapMs = 0, inputMaxMs = 0, inputMedianMs = 0;
    double listedAt = 0;  // when every row was listed (sbs::nowMs)
};

// A user at the list once its first rows show: every 50 ms a key Down to the list, then a wheel
// turn down over its rows, in turns. An input's answer is how late its timer fired (the event
// loop was held) plus how long the list took with it.
class InputProbe : public QObject {
public:
    explicit InputProbe(QAbstractScrollArea* list) : list_(list) {
        tick_.setTimerType(Qt::PreciseTimer);
        connect(&tick_, &QTimer::timeout, this, [this] {
            const double now = sbs::nowMs();
            const double late = std::max(0.0, now - due_);
            if (!list_) return;
            if (key_) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(list_, &press);
                QApplication::sendEvent(list_, &release);
            } else {
                const QPointF at(list_->viewport()->width() / 2.0, list_->viewport()->height() / 2.0);
                QWheelEvent wheel(at, list_->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(list_->viewport(), &wheel);
            }
            key_ = !key_;
            const double done = sbs::nowMs();
            answers.push_back(late + (done - now));
            due_ = done + kEveryMs;
            tick_.start(int(kEveryMs));
        });
        due_ = sbs::nowMs() + kEveryMs;
        tick_.setSingleShot(true);
        tick_.start(int(kEveryMs));
    }
    std::vector<double> answers;

private:
    static constexpr double kEveryMs = 50;
    QPointer<QAbstractScrollArea> list_;
    QTimer tick_;
    double due_ = 0;
    bool key_ = true;
};

// Runs the window after the first rows: until `listed` holds, then 300 ms more, with a user's
// input on `list`; fills the after-figures of `f`.
void afterFirstRows(Figure& f, QAbstractScrollArea* list, const std::function<bool()>& listed) {
    LoopGaps gaps;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    InputProbe input(list);
    if (!wait([&] { return listed() && (f.listedAt = sbs::nowMs()) > 0; })) return;
    const double tail = sbs::nowMs() + 300;
    wait([tail] { return sbs::nowMs() >= tail; });
    f.afterMs = sbs::nowMs() - t0;
    f.afterCpuMs = threadCpuMs() - c0;
    f.afterGapMs = gaps.longest;
    if (!input.answers.empty()) {
        f.inputMaxMs = *std::max_element(input.answers.begin(), input.answers.end());
        f.inputMedianMs = sbs::median(input.answers);
    }
}

// ---- the child: one figure ----

const QString kBranch = QStringLiteral("BR01");

Figure clientsOnce() {
    Figure f;
    LoopGaps gaps;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    auto frame =
        std::make_unique<app::MyApp>([] { return new app::ClientTableScreen(kBranch, QStringLiteral("Premium")); });
    frame->resize(1280, 720);
    auto* s = frame->navigator()->topAs<app::ClientTableScreen>();
    if (!s) return f;
    const auto* watch = new PaintWatch(s->table()->viewport(), [s] {
        return !s->state()->loading() && s->shownView() == 2 && s->table()->rowCount() > 0;
    });
    frame->show();
    if (!wait([watch] { return watch->paints > 0; })) return f;
    f.ms = f.allMs = sbs::nowMs() - t0;
    f.cpuMs = threadCpuMs() - c0;
    f.gapMs = gaps.longest;
    f.gapCpuMs = gaps.longestCpu;
    afterFirstRows(f, s->table(), [] { return true; });
    return f;
}

Figure billsOnce() {
    Figure f;
    LoopGaps gaps;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    auto frame = std::make_unique<app::MyApp>([] {
        return new app::SearchScreen(QStringLiteral("1001"), kBranch, QStringLiteral("Owner"), QStringLiteral("Owner"));
    });
    frame->resize(1280, 720);
    frame->show();
    auto* hub = frame->navigator()->topAs<app::SearchScreen>();
    app::AllBillSearchScreen* all = nullptr;
    if (!hub || !wait([&] { return (all = qobject_cast<app::AllBillSearchScreen*>(hub->currentPage())) != nullptr; }))
        return f;
    const auto* watch = new PaintWatch(all->cards()->viewport(), [all] { return all->cards()->count() > 0; });
    if (!wait([watch] { return watch->paints > 0; })) return f;
    f.ms = sbs::nowMs() - t0;
    f.cpuMs = threadCpuMs() - c0;
    const auto listed = [all] { return !all->state()->_loading && all->state()->_shown.size() == all->cards()->count(); };
    afterFirstRows(f, all->cards(), listed);
    if (f.listedAt <= 0) return f;
    f.allMs = f.listedAt - t0;
    f.gapMs = gaps.longest;
    f.gapCpuMs = gaps.longestCpu;
    return f;
}

// The Summary report of the last seven days: "Show" pressed to its first rows painted, then to
// its table holding every row.
Figure summaryOnce() {
    Figure f;
    auto frame = std::make_unique<app::MyApp>([] {
        return new app::ReportsScreen(QStringLiteral("1001"), kBranch, QStringLiteral("Premium"),
                                      QStringLiteral("Owner"));
    });
    frame->resize(1280, 720);
    frame->show();
    auto* hub = frame->navigator()->topAs<app::ReportsScreen>();
    app::ReportFrame* report = nullptr;
    if (!hub || !wait([&] {
            report = qobject_cast<app::ReportFrame*>(hub->currentPage());
            return report && report->showButton()->isVisible();
        }))
        return f;
    report->state()->setFromDate(QDateTime(QDate::currentDate().addDays(-6), QTime(0, 0)));
    const auto* watch =
        new PaintWatch(report->table()->viewport(), [report] { return report->table()->rowCount() > 0; });
    LoopGaps gaps;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    report->showButton()->click();
    if (!wait([&] { return watch->paints > 0 || !report->state()->errorMessage().isEmpty(); }) ||
        report->table()->rowCount() == 0)
        return f;
    f.ms = sbs::nowMs() - t0;
    f.cpuMs = threadCpuMs() - c0;
    const auto listed = [report] {
        return !report->state()->isLoading() && report->table()->rowCount() == int(report->state()->rows().size());
    };
    afterFirstRows(f, report->table(), listed);
    if (f.listedAt <= 0) return f;
    f.allMs = f.listedAt - t0;
    f.gapMs = gaps.longest;
    f.gapCpuMs = gaps.longestCpu;
    return f;
}

// The unread notifications: the list opened to its first cards painted, then the window after them.
Figure notificationsOnce() {
    Figure f;
    LoopGaps gaps;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    auto frame = std::make_unique<app::MyApp>([] {
        return new app::NotificationsScreen(QStringLiteral("1001"), kBranch, QStringLiteral("Owner"),
                                            QStringLiteral("Owner"));
    });
    frame->resize(1280, 720);
    auto* s = frame->navigator()->topAs<app::NotificationsScreen>();
    if (!s) return f;
    auto* scroll = s->findChild<QScrollArea*>(QStringLiteral("NotificationsScroll"));
    const auto* watch = new PaintWatch(scroll->viewport(), [s] { return !s->state()->loading() && !s->rows().isEmpty(); });
    frame->show();
    if (!wait([&] { return watch->paints > 0 || (!s->state()->loading() && s->state()->notifications().isEmpty()); }) ||
        s->rows().isEmpty())
        return f;
    f.ms = f.allMs = sbs::nowMs() - t0;
    f.cpuMs = threadCpuMs() - c0;
    f.gapMs = gaps.longest;
    f.gapCpuMs = gaps.longestCpu;
    afterFirstRows(f, scroll, [] { return true; });
    return f;
}

// The Summary report of the week shown, then "Save as PDF" pressed: to the saved notice.
Figure pdfOnce() {
    Figure f;
    auto frame = std::make_unique<app::MyApp>([] {
        return new app::ReportsScreen(QStringLiteral("1001"), kBranch, QStringLiteral("Premium"),
                                      QStringLiteral("Owner"));
    });
    frame->resize(1280, 720);
    frame->show();
    auto* hub = frame->navigator()->topAs<app::ReportsScreen>();
    app::ReportFrame* report = nullptr;
    if (!hub || !wait([&] {
            report = qobject_cast<app::ReportFrame*>(hub->currentPage());
            return report && report->showButton()->isVisible();
        }))
        return f;
    report->state()->setFromDate(QDateTime(QDate::currentDate().addDays(-6), QTime(0, 0)));
    report->showButton()->click();
    if (!wait([&] { return !report->state()->isLoading() && report->table()->rowCount() > 0; })) return f;
    std::optional<app::NoticeKind> told;
    QObject::connect(report->state(), &app::ReportState::notice, report,
                     [&told](const QString&, app::NoticeKind kind) { told = kind; });
    LoopGaps gaps;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    report->pdfButton()->click();
    if (!wait([&] { return told.has_value(); }) || *told != app::NoticeKind::success) return f;
    f.ms = f.allMs = sbs::nowMs() - t0;
    f.cpuMs = f.afterCpuMs = threadCpuMs() - c0;
    f.afterMs = f.ms;
    f.gapMs = f.afterGapMs = gaps.longest;
    f.gapCpuMs = gaps.longestCpu;
    return f;
}

// The anchor: bare httplib, QJsonDocument, the first ten rows of the list in a table, painted.
enum class Rows { Clients, AllBills, Report, Notifications };

Figure bareOnce(const std::string& url, const std::string& path, const std::string& form, Rows kind) {
    Figure f;
    const double t0 = sbs::nowMs(), c0 = threadCpuMs();
    httplib::Client client(url);
    client.set_read_timeout(300, 0);
    const auto answer = client.Post(path, form, "application/x-www-form-urlencoded");
    if (!answer || answer->status != 200) return f;
    const QJsonObject top = QJsonDocument::fromJson(QByteArray::fromStdString(answer->body)).object();
    const QJsonArray rows = kind == Rows::AllBills
                                ? top.value(QStringLiteral("data")).toObject().value(QStringLiteral("bills")).toArray()
                            : kind == Rows::Report        ? top.value(QStringLiteral("bills")).toArray()
                            : kind == Rows::Notifications ? top.value(QStringLiteral("notifications")).toArray()
                                                          : top.value(QStringLiteral("data")).toArray();
    const QStringList keys =
        kind == Rows::Clients
            ? QStringList{QStringLiteral("c_name"), QStringLiteral("c_mobileno1"), QStringLiteral("c_email")}
        : kind == Rows::Notifications
            ? QStringList{QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("created_at")}
            : QStringList{QStringLiteral("bill_no"), QStringLiteral("grand_amt"), QStringLiteral("bill_date")};
    QStandardItemModel model(0, int(keys.size()));
    for (int i = 0; i < 10 && i < rows.size(); ++i) {
        const QJsonObject o = rows.at(i).toObject();
        QList<QStandardItem*> cells;
        for (const QString& k : keys) cells << new QStandardItem(o.value(k).toString());
        model.appendRow(cells);
    }
    QTableView view;
    view.setModel(&model);
    view.resize(1280, 720);
    const auto* watch = new PaintWatch(view.viewport(), [] { return true; });
    view.show();
    if (!wait([watch] { return watch->paints > 0; }) || model.rowCount() == 0) return f;
    f.ms = f.allMs = sbs::nowMs() - t0;
    f.cpuMs = threadCpuMs() - c0;
    return f;
}

// An empty frame shown and painted: what any child holds before a list.
Figure noneOnce() {
    Figure f;
    const double t0 = sbs::nowMs();
    auto frame = std::make_unique<app::MyApp>([] { return new QWidget; });
    frame->resize(1280, 720);
    const auto* watch = new PaintWatch(frame.get(), [] { return true; });
    frame->show();
    if (!wait([watch] { return watch->paints > 0; })) return f;
    f.ms = f.allMs = sbs::nowMs() - t0;
    return f;
}

// The Summary report's request for the last seven days with its choices at their start.
std::string summaryForm() {
    app::FormFields f{{QStringLiteral("branch_code"), kBranch},
                      {QStringLiteral("fromDate"), QDate::currentDate().addDays(-6).toString(Qt::ISODate)},
                      {QStringLiteral("toDate"), QDate::currentDate().toString(Qt::ISODate)}};
    for (const app::ReportChoice& c : app::ReportSummaryScreen::spec().choices) f.append({c.key, c.initial});
    return app::ApiClient::encodeForm(f).toStdString();
}

std::string kBillsForm() {
    app::AllBillSearchScreenState probe(
        {QStringLiteral("1001"), kBranch, QStringLiteral("Owner"), QStringLiteral("Owner")});
    return app::ApiClient::encodeForm(probe.requestFields()).toStdString();
}

int childMain(int argc, char** argv, const std::string& figure, const std::string& url) {
    // Settings and files of the screens stay in a private HOME.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/pellomar-bench-XXXXXX"));
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int qtArgc = 1;
    QApplication qapp(qtArgc, argv);
    (void)argc;
    QApplication::setApplicationName(QStringLiteral("pellomar"));
    QApplication::setOrganizationName(QStringLiteral("Quenbys"));
    app::theme::apply(qapp);
    engine::EngineProject project;
    project.assetsPath = QStringLiteral(PELLOMAR_SOURCE_DIR);
    engine::Engine eng(project);
    testsupport::FakePlugins::instance().install(&eng);
    testsupport::resetAppState();
    testsupport::useServer(QString::fromStdString(url));
    app::ClientTableScreen::setExportDelayForTesting(0);
    app::AllBillSearchScreen::setShowButtonDelayForTesting(0);
    // The program's own limits (25 s, 30 s) stand; a loaded machine with 100,000 rows may need more.
    app::ClientTableScreenState::setLimitForTesting(300000);
    app::AllBillSearchScreenState::setRequestLimitForTesting(300s);
    app::ReportState::setLimitForTesting(300s);
    app::ReportState::setShowDelayForTesting(0);
    app::NotificationsScreenState::setLimitsForTesting(300s, 300s);

    Figure f;
    if (figure == "clients")
        f = clientsOnce();
    else if (figure == "bills")
        f = billsOnce();
    else if (figure == "clients-bare")
        f = bareOnce(url, app::ClientTableScreenState::kPath.toStdString(), "branch_code=BR01", Rows::Clients);
    else if (figure == "bills-bare")
        f = bareOnce(url, app::AllBillSearchScreenState::kPath.toStdString(), kBillsForm(), Rows::AllBills);
    else if (figure == "summary")
        f = summaryOnce();
    else if (figure == "summary-bare")
        f = bareOnce(url, app::ReportSummaryScreen::kPath.toStdString(), summaryForm(), Rows::Report);
    else if (figure == "notifications")
        f = notificationsOnce();
    else if (figure == "notifications-bare")
        f = bareOnce(url, app::NotificationsScreenState::kListPath.toStdString(),
                     "receiver_type=shop&receiver_id=BR01&mark_read=0", Rows::Notifications);
    else if (figure == "pdf")
        f = pdfOnce();
    else if (figure == "none")
        f = noneOnce();
    // The peak of this process alone: a spawned child's ru_maxrss also counts its parent's pages
    // from before the exec.
    double peakKb = 0;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) peakKb = line.mid(6).trimmed().split(' ').value(0).toDouble();
    std::printf("%.2f %.2f %.2f %.1f %.2f %.2f %.2f %.2f %.2f %.2f %.2f\n", f.ms, f.allMs, f.gapMs, peakKb / 1024.0,
                f.cpuMs, f.gapCpuMs, f.afterMs, f.afterCpuMs, f.afterGapMs, f.inputMaxMs, f.inputMedianMs);
    std::fflush(stdout);
    app::ApiClient::instance().shutDown();
    return f.ms >= 0 ? 0 : 1;
}

// ---- the parent ----

Figure child(const char* self, const std::string& figure, const std::string& url) {
    const sbs::OneRun run = sbs::runOneChild(self, {figure, url});
    Figure f;
    if (!run.ok() || std::sscanf(run.out.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &f.ms, &f.allMs,
                                 &f.gapMs, &f.peakMb, &f.cpuMs, &f.gapCpuMs, &f.afterMs, &f.afterCpuMs, &f.afterGapMs,
                                 &f.inputMaxMs, &f.inputMedianMs) != 11)
        return {};
    return f;
}

double loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return file.readAll().split(' ').value(0).toDouble();
}

double lowest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double highest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

struct Row {
    double projectMs = 0, allMs = 0, gapMs = 0, anchorMs = 0, projectMb = 0, anchorMb = 0;
    double projectCpuMs = 0, anchorCpuMs = 0, gapCpuMs = 0;
    double afterMs = 0, afterCpuMs = 0, afterGapMs = 0, inputMaxMs = 0, inputMedianMs = 0;
};

// The medians of one build's figures.
struct Medians {
    std::vector<double> ms, all, gap, mb, cpu, gapCpu, after, afterCpu, afterGap, inputMax, inputMedian;
    void add(const Figure& f) {
        ms.push_back(f.ms), all.push_back(f.allMs), gap.push_back(f.gapMs), mb.push_back(f.peakMb);
        cpu.push_back(f.cpuMs), gapCpu.push_back(f.gapCpuMs), after.push_back(f.afterMs);
        afterCpu.push_back(f.afterCpuMs), afterGap.push_back(f.afterGapMs), inputMax.push_back(f.inputMaxMs);
        inputMedian.push_back(f.inputMedianMs);
    }
    // One build's line: first rows, every row listed, then the window after the first rows.
    std::string text(const std::string& list) const {
        char line[640];
        const std::string everyRow =
            list != "clients" ? ", every row listed at " + std::to_string(int(sbs::median(all))) + " ms" : "";
        std::snprintf(line, sizeof line,
                      "first rows %.1f ms (min %.1f, max %.1f)%s, main thread %.1f ms cpu, longest stall %.1f ms "
                      "(%.1f ms cpu), peak %.1f MB; after the first rows: %.0f ms to every row listed and 300 ms "
                      "more, main thread busy %.1f ms cpu (%.0f %%), longest stall %.1f ms, a key or wheel turn "
                      "answered in %.1f ms (median), %.1f ms at most",
                      sbs::median(ms), lowest(ms), highest(ms), everyRow.c_str(), sbs::median(cpu), sbs::median(gap),
                      sbs::median(gapCpu), sbs::median(mb), sbs::median(after), sbs::median(afterCpu),
                      sbs::median(after) > 0 ? 100 * sbs::median(afterCpu) / sbs::median(after) : 0.0,
                      sbs::median(afterGap), sbs::median(inputMedian), sbs::median(inputMax));
        return line;
    }
};

// The project's figure and its anchor in turns (and another build's, when `before` names one).
std::optional<Row> pairs(const char* self, const char* before, const std::string& list, const std::string& url,
                         int rows, int runs) {
    Medians project, earlier;
    std::vector<double> a, am, ac, ratios, cpuRatios, beforeRatios, loads;
    for (int i = 0; i < runs; ++i) {
        loads.push_back(loadAverage());
        Figure fp, fa, fb;
        // The build before runs first in odd turns and last in even ones, so that neither build
        // always runs in the other's wake.
        const auto runBefore = [&] { fb = child(before, list, url); };
        if (before && i % 2 == 1) runBefore();
        // The PDF export has no anchor of its own: its row stands beside the build before.
        if (list == "pdf") {
            fp = child(self, list, url);
            fa = Figure{1, 1, 0, 0, 1};
        } else {
            sbs::inTurns(i, [&] { fp = child(self, list, url); }, [&] { fa = child(self, list + "-bare", url); });
        }
        if (fp.ms < 0 || fa.ms < 0) return std::nullopt;
        project.add(fp);
        a.push_back(fa.ms), am.push_back(fa.peakMb), ac.push_back(fa.cpuMs);
        ratios.push_back(fp.ms / fa.ms), cpuRatios.push_back(fp.cpuMs / fa.cpuMs);
        if (before && i % 2 == 0) runBefore();
        if (before) {
            if (fb.ms < 0) return std::nullopt;
            earlier.add(fb);
            if (fb.afterCpuMs > 0) beforeRatios.push_back(fp.afterCpuMs / fb.afterCpuMs);
        }
        loads.push_back(loadAverage());
        if (const char* each = std::getenv("BENCH_PAIRS"); each && std::string(each) == "1") {
            std::printf(
                "PAIR %s %d: project %.1f ms (cpu %.1f, all %.1f, longest stall %.1f, cpu %.1f, peak %.1f MB; after: "
                "%.0f ms, busy %.1f ms cpu, stall %.1f ms, input %.1f / %.1f ms), anchor %.1f ms (cpu %.1f, peak "
                "%.1f MB)",
                list.c_str(), i + 1, fp.ms, fp.cpuMs, fp.allMs, fp.gapMs, fp.gapCpuMs, fp.peakMb, fp.afterMs,
                fp.afterCpuMs, fp.afterGapMs, fp.inputMedianMs, fp.inputMaxMs, fa.ms, fa.cpuMs, fa.peakMb);
            if (before)
                std::printf(", before %.1f ms (all %.1f, peak %.1f MB; after: %.0f ms, busy %.1f ms cpu, stall %.1f "
                            "ms, input %.1f / %.1f ms)",
                            fb.ms, fb.allMs, fb.peakMb, fb.afterMs, fb.afterCpuMs, fb.afterGapMs, fb.inputMedianMs,
                            fb.inputMaxMs);
            std::printf("\n");
        }
    }
    Row r{sbs::median(project.ms),       sbs::median(project.all),      sbs::median(project.gap),
          sbs::median(a),                sbs::median(project.mb),       sbs::median(am),
          sbs::median(project.cpu),      sbs::median(ac),               sbs::median(project.gapCpu),
          sbs::median(project.after),    sbs::median(project.afterCpu), sbs::median(project.afterGap),
          sbs::median(project.inputMax), sbs::median(project.inputMedian)};
    std::printf(
        "ROW %s_%d: %s; anchor %.1f ms, %.1f ms cpu, peak %.1f MB; ratio %.2f (pair ratios: min %.2f, max %.2f, %d "
        "pairs), main thread cpu ratio %.2f; load %.1f-%.1f\n",
        list.c_str(), rows, project.text(list).c_str(), r.anchorMs, r.anchorCpuMs, r.anchorMb, sbs::median(ratios),
        lowest(ratios), highest(ratios), int(ratios.size()), sbs::median(cpuRatios), lowest(loads), highest(loads));
    if (before)
        std::printf("BEFORE %s_%d: %s; busy after the first rows now/before %.2f (min %.2f, max %.2f)\n", list.c_str(),
                    rows, earlier.text(list).c_str(), sbs::median(beforeRatios), lowest(beforeRatios),
                    highest(beforeRatios));
    std::fflush(stdout);
    return r;
}

std::string postBody(const std::string& url, const std::string& path, const std::string& form) {
    httplib::Client client(url);
    client.set_read_timeout(300, 0);
    const auto r = client.Post(path, form, "application/x-www-form-urlencoded");
    return r && r->status == 200 ? r->body : std::string();
}

// Adds n unread notifications of the shop to the stand-in's database (the stand-in does not grow
// them), with sqlite3's shell; false when it could not.
bool addUnread(const std::string& db, int n) {
    const std::string sql =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
        ") INSERT INTO notifications(receiver_type, receiver_id, title, body, noti_type, booking_no, created_at) "
        "SELECT 'shop', 'BR01', 'Booking B-' || i || ' accepted', "
        "'Pickup at the counter between ten and six; the client asked for a call before', "
        "CASE WHEN i % 3 THEN 'accepted' ELSE 'payment' END, 'B-' || i, '2024-03-05 15:07:00' FROM k;";
    return std::system(("sqlite3 '" + db + "' \"" + sql + "\"").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--one") return childMain(argc, argv, argv[2], argv[3]);

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoi(argv[i]) > 0) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    const int runs = sbs::runs(5);
    const QStringList lists = qEnvironmentVariable("BENCH_LISTS", QStringLiteral("clients,bills,summary"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QByteArray beforePath = qgetenv("BENCH_BEFORE");
    const char* before = beforePath.isEmpty() ? nullptr : beforePath.constData();
    // BENCH_STANDIN=path runs another build's stand-in (it also grows the shop, with its own schema).
    const QByteArray otherStandin = qgetenv("BENCH_STANDIN");
    const std::string standin = otherStandin.isEmpty() ? std::string(STANDIN_SERVER) : otherStandin.toStdString();
    std::map<std::string, std::vector<std::pair<int, Row>>> grown;
    QTemporaryDir dir;
    for (const int n : sizes) {
        // A fresh shop grown to n clients and n bills, then the stand-in started on it as the benches start it.
        const std::string db = dir.filePath(QStringLiteral("shop_%1.db").arg(n)).toStdString();
        const std::string grow = std::to_string(n) + "," + std::to_string(n);
        const double s0 = sbs::nowMs();
        {
            sbs::Child seed({standin, "--port", "0", "--db", db, "--seed", "demo", "--grow", grow});
            if (sbs::startStandin(seed, 600000).empty()) {
                std::fprintf(stderr, "the stand-in did not start with %d rows\n", n);
                return 1;
            }
        }
        if (lists.contains(QStringLiteral("notifications")) && !addUnread(db, n)) {
            std::fprintf(stderr, "could not add %d unread notifications\n", n);
            return 1;
        }
        const double seedMs = sbs::nowMs() - s0;
        sbs::Child server({standin, "--port", "0", "--db", db});
        const std::string url = sbs::startStandin(server);
        if (url.empty()) return 1;
        double answerMs[2] = {0, 0};
        size_t answerBytes[2] = {0, 0};
        const std::string paths[2] = {app::ClientTableScreenState::kPath.toStdString(),
                                      app::AllBillSearchScreenState::kPath.toStdString()};
        // The tab's first search, as it sends it.
        const std::string forms[2] = {"branch_code=BR01", kBillsForm()};
        for (int k = 0; k < 2; ++k) {
            const double t = sbs::nowMs();
            answerBytes[k] = postBody(url, paths[k], forms[k]).size();
            answerMs[k] = sbs::nowMs() - t;
        }
        std::printf(
            "SHOP %d clients and %d bills: grown and started in %.0f ms; the stand-in answers the client list "
            "(%.1f MB) in %.0f ms, All Bills (%.1f MB) in %.0f ms\n",
            n, n, seedMs, answerBytes[0] / 1e6, answerMs[0], answerBytes[1] / 1e6, answerMs[1]);
        std::fflush(stdout);
        if (n == sizes.front()) {
            const Figure base = child(argv[0], "none", url);
            std::printf("BASE an empty frame painted: %.1f ms, peak %.1f MB\n", base.ms, base.peakMb);
        }
        if (lists.contains(QStringLiteral("notifications"))) {
            const double t = sbs::nowMs();
            const size_t bytes = postBody(url, app::NotificationsScreenState::kListPath.toStdString(),
                                          "receiver_type=shop&receiver_id=BR01&mark_read=0")
                                     .size();
            std::printf("SHOP %d unread notifications more: the stand-in answers their list (%.1f MB) in %.0f ms\n", n,
                        bytes / 1e6, sbs::nowMs() - t);
        }
        for (const QString& name : lists) {
            const std::string list = name.trimmed().toStdString();
            const auto row = pairs(argv[0], before, list, url, n, runs);
            if (!row) {
                std::fprintf(stderr, "%s did not open with %d rows\n", list.c_str(), n);
                return 1;
            }
            grown[list].emplace_back(n, *row);
        }
    }
    // How each figure grows from one size to the next.
    for (const auto& [list, rows] : grown)
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto& [n0, a] = rows[i - 1];
            const auto& [n1, b] = rows[i];
            std::printf(
                "GROWTH %s %d -> %d rows (x%.0f): first rows x%.2f (main thread cpu x%.2f), anchor x%.2f "
                "(cpu x%.2f), busy after the first rows x%.2f, peak +%.1f MB (anchor +%.1f MB)\n",
                list.c_str(), n0, n1, double(n1) / n0, b.projectMs / a.projectMs, b.projectCpuMs / a.projectCpuMs,
                b.anchorMs / a.anchorMs, b.anchorCpuMs / a.anchorCpuMs,
                a.afterCpuMs > 0 ? b.afterCpuMs / a.afterCpuMs : 0.0, b.projectMb - a.projectMb,
                b.anchorMb - a.anchorMb);
        }
    return 0;
}
