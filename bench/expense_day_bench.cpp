// A day of 10,000 expense entries on the daily expenses tab: the answer read, the rows made, the
// table filled and drawn, and the total summed, as the tab does after a load; beside it the read
// alone, to show where the time goes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QTime>

#include "payments/daily_expense_tab.h"
#include "shell/json_text.h"
#include "ui/row_table.h"

namespace {

// Entries are 3 s apart from 08:00, so the last of 10,000 is at 16:19:57; beyond 19,200 rows the
// clock would wrap past midnight. Zero rows still give valid JSON with an empty list.
QByteArray dayOf(int rows) {
    static const char* names[] = {"Tea & Snacks", "Transport", "Electricity", "Stationery", "Detergent"};
    QByteArray out = R"({"status":"success","dailyexp":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) out += ',';
        // Each arg() fills the lowest-numbered marks left, so the calls must keep this order; the
        // number fills both %1 marks. For i = 25 the amount is 10 + 925 % 900 = 35 and the
        // hundredths 25, giving "35.25".
        out += QStringLiteral(R"({"exp_no":"%1","date":"2025-06-01","time":"%2","exp_nam":"%3","exp_descrp":"Entry %1 of the day",)"
                              R"("exp_amt":"%4.%5","user_name":"Asha Quenby"})")
                   .arg(i + 1)
                   .arg(QTime(8, 0).addSecs(i * 3).toString(QStringLiteral("HH:mm:ss")), QLatin1String(names[i % 5]))
                   .arg(10 + (i * 37) % 900)
                   .arg(i % 100, 2, 10, QLatin1Char('0'))
                   .toUtf8();
    }
    return out + "]}";
}

void BM_ExpenseDayRead10k(benchmark::State& state) {
    // Built outside the loop, so making the text is not timed.
    const QByteArray body = dayOf(10000);
    for (auto _ : state) {
        const auto answer = app::RawJson::parseObject(body);
        auto entries = app::DailyExpenseTabState::readEntries(answer->value(u"dailyexp"));
        benchmark::DoNotOptimize(entries->size());
    }
    state.counters["answer_MB"] = double(body.size()) / 1e6;
}
BENCHMARK(BM_ExpenseDayRead10k)->Unit(benchmark::kMillisecond);

void BM_ExpenseDayToDrawnTableAndTotal10k(benchmark::State& state) {
    const QByteArray body = dayOf(10000);
    // One tab serves all rounds, so its construction is not timed and each round refills a table
    // already in use.
    app::DailyExpenseTab tab(QStringLiteral("1001"), QStringLiteral("BR01"), QStringLiteral("Owner"));
    tab.resize(1100, 900);
    QString total;
    for (auto _ : state) {
        const auto answer = app::RawJson::parseObject(body);
        tab.state()->entries = *app::DailyExpenseTabState::readEntries(answer->value(u"dailyexp"));
        tab.showEntries();
        // grab() renders the table into a pixmap at once, so the drawing is timed though the tab
        // is never shown.
        const QPixmap drawn = tab.table()->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        total = tab.totalLine()->text();
    }
    state.counters["rows"] = double(tab.table()->rowCount());
    state.SetLabel(total.toStdString());
}
BENCHMARK(BM_ExpenseDayToDrawnTableAndTotal10k)->Unit(benchmark::kMillisecond);

}  // namespace
