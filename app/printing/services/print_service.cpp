/*
 * Turns one print job into bytes and sends them through a driver made for that job. print() checks
 * the job type, picks the driver, renders for the same connection type and then prints, so a
 * connection without a driver stops before any rendering. Exceptions thrown on the way are turned
 * into a failed outcome at the end of print().
 */
#include "printing/services/print_service.h"

#include <QDebug>
#include <exception>

#include "printing/common/printing_error.h"
#include "printing/drivers/system_printer_driver.h"
#include "printing/drivers/wifi_esc_pos_driver.h"

namespace app {

PrintService& PrintService::instance() {
    static PrintService service;
    return service;
}

QCoro::Task<QByteArray> PrintService::_renderBillBytes(const BillPrintData& data, ConnectionType connection) {
    if (connection == ConnectionType::system) co_return co_await pdfRenderer_.render(data);
    co_return co_await escPosRenderer_.render(data);
}

std::unique_ptr<PrinterDriver> PrintService::_resolveDriver(ConnectionType connection) {
    switch (connection) {
    case ConnectionType::wifi: return std::make_unique<WifiEscPosDriver>();
    case ConnectionType::system: return std::make_unique<SystemPrinterDriver>();
    case ConnectionType::bluetooth:
    case ConnectionType::usb: break;
    }
    return nullptr;
}

QCoro::Task<Outcome<void>> PrintService::print(PrintJob job) {
    // The handlers below just fill this text; logging and the failed result then happen once,
    // after them.
    QString error;
    try {
        if (job.type != PrintJobType::bill) co_return Outcome<void>::failure(kUnsupportedJobText);
        const ConnectionType connection = job.printerConfig.connectionType;
        // No driver reaches a Bluetooth or USB receipt printer; their receipt
        // bytes must not go to the PDF dialog either.
        std::unique_ptr<PrinterDriver> driver = _resolveDriver(connection);
        if (!driver) co_return Outcome<void>::failure(kUnsupportedConnectionText);
        const QByteArray bytes = co_await _renderBillBytes(job.data, connection);
        // Awaiting the driver here keeps it alive until it is done and keeps its exceptions inside
        // this try.
        co_return co_await driver->print(bytes, job.printerConfig);
    } catch (const PrintingError& e) {
        error = e.text();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown print error");
    }
    qDebug().noquote() << QStringLiteral("Print error: ") + error;
    co_return Outcome<void>::failure(error);
}

}  // namespace app
