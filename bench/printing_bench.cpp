// Rendering a 200-line bill: the ESC/POS receipt and the PDF receipt.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "printing/core/models/bill_print_data.h"
#include "printing/renderers/bill_esc_pos_renderer.h"
#include "printing/renderers/bill_pdf_renderer.h"

namespace {

app::BillPrintData bill(int lines) {
    app::BillPrintData d;
    d.billId = QStringLiteral("512");
    d.billNo = QStringLiteral("BR01/25-26/0042");
    d.billTitle = QStringLiteral("Dry Clean Bill");
    d.shopName = QStringLiteral("Kelvo Laundry");
    d.shopAddress = QStringLiteral("12 MG Road");
    d.shopArea = QStringLiteral("Indiranagar");
    d.shopCity = QStringLiteral("Bengaluru");
    d.shopContact = QStringLiteral("9876543210");
    d.shopGstNo = QStringLiteral("29ABCDE1234F1Z5");
    d.clientName = QStringLiteral("Asha Rao");
    d.clientMobile = QStringLiteral("9123456780");
    d.billDate = QDateTime(QDate(2025, 3, 5), QTime(10, 15));
    for (int i = 1; i <= lines; ++i) {
        const QByteArray json = QStringLiteral(R"({"cloth_name":"Silk Saree With Heavy Zari Border %1","qty":%2,"rate":"450.50","amount":%3})")
                                    .arg(i)
                                    .arg(i % 4 + 1)
                                    .arg((i % 4 + 1) * 450.5)
                                    .toUtf8();
        d.items << *app::JsonValue::parse(json);
    }
    d.billAmt = 90100;
    d.gstRate = 5;
    d.gstAmt = 4505;
    d.grandAmt = 94605;
    d.pendingAmt = 150;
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
