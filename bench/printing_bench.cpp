// Rendering a 200-line bill: the ESC/POS receipt and the PDF receipt.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "receipt_bill.h"
#include "printing/renderers/bill_esc_pos_renderer.h"
#include "printing/renderers/bill_pdf_renderer.h"

namespace {

// The totals are fixed amounts, so another count changes the items and leaves the totals alone.
app::BillPrintData bill(int lines) { return benchbill::bill(benchbill::lines(lines)); }

// Bill and renderer are built before the loop, so only build() and the handling of its bytes are
// timed. DoNotOptimize keeps the compiler from dropping the otherwise unused result.
void BM_EscPosReceipt200Lines(benchmark::State& state) {
    const app::BillPrintData d = bill(200);
    const app::BillEscPosRenderer renderer;
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = renderer.build(d);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_EscPosReceipt200Lines)->Unit(benchmark::kMicrosecond);

void BM_PdfReceipt200Lines(benchmark::State& state) {
    const app::BillPrintData d = bill(200);
    const app::BillPdfRenderer renderer;
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = renderer.build(d);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PdfReceipt200Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Applies only when no platform is chosen, and has to come before QGuiApplication, which reads
    // it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees just the program name, so the benchmark flags are left for Initialize.
    // QGuiApplication keeps a reference to this count, so it must outlive `app`.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);  // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
