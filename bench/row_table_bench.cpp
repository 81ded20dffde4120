// A report table of 10,000 rows whose nine columns wrap over two lines (as Paid Bills' do),
// sharing the view's room: the rows set once, and the view widened and narrowed, each width
// change fitting every row's height again. Beside it the same table with one-line columns.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "ui/row_table.h"

namespace {

QList<app::RowColumn> columnsOf(int lines) {
    QList<app::RowColumn> columns;
    for (int c = 0; c < 9; ++c) {
        app::RowColumn column{QStringLiteral("Column %1").arg(c + 1), 120};
        column.lines = lines;
        columns << column;
    }
    return columns;
}

QList<QStringList> rowsOf(int count) {
    QList<QStringList> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        QStringList row;
        for (int c = 0; c < 9; ++c) row << QStringLiteral("रमेश कुमार शर्मा %1").arg(r * 9 + c);
        rows << row;
    }
    return rows;
}

void BM_SetRows10k(benchmark::State& state) {
    const QList<QStringList> rows = rowsOf(10000);
    app::RowTableView view(columnsOf(int(state.range(0))));
    view.setColumnsShareRoom(true);
    view.resize(1300, 600);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.setRows(rows);
        QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) > 1 ? "two-line columns" : "one-line columns");
}
BENCHMARK(BM_SetRows10k)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WidenOrNarrow10k(benchmark::State& state) {
    app::RowTableView view(columnsOf(int(state.range(0))));
    view.setColumnsShareRoom(true);
    view.resize(1100, 600);
    view.show();
    view.setRows(rowsOf(10000));
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        view.resize(1100 + 50 * (++step % 10), 600);
        QCoreApplication::processEvents();
    }
    state.SetLabel(state.range(0) > 1 ? "two-line columns" : "one-line columns");
}
BENCHMARK(BM_WidenOrNarrow10k)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
