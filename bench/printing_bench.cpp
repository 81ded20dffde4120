// Rendering a 200-line bill: the ESC/POS receipt and the PDF receipt.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "printing_fixture.h"
#include "printing/core/models/bill_print_data.h"
#include "printing/renderers/bill_esc_pos_renderer.h"
#include "printing/renderers/bill_pdf_renderer.h"

namespace {

// The tests' fixture bill with `lines` long lines and totals to match.
app::BillPrintData bill(int lines) {
    app::BillPrintData d = printtest::fixtureBill();
    d.deliveryDateDisplay.clear();
    d.items.clear();
    for (int i = 1; i <= lines; ++i) {
        const QByteArray json = QStringLiteral(R"({"cloth_name":"Silk Saree With Heavy Zari Border %1","qty":%2,"rate":"450.50","amount":%3})")
                                    .arg(i)
                                    .arg(i % 4 + 1)
                                    .arg((i % 4 + 1) * 450.5)
                                    .toUtf8();
        d.items << printtest::item(json.constData());
    }
    d.billAmt = 90100;
    d.gstAmt = 4505;
    d.grandAmt = 94605;
    return d;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);  // fonts for the PDF
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
