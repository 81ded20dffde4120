#include "printing/drivers/system_printer_driver.h"

#include "shell/platform/platform.h"

namespace app {

QCoro::Task<PrintResult> SystemPrinterDriver::print(QByteArray bytes, PrinterConfig) {
    QString error;
    const auto outcome = co_await SystemPrinting::layoutPdf(bytes, QStringLiteral("Document"), &error);
    switch (outcome) {
    case SystemPrinting::Outcome::Printed: co_return PrintResult::ok();
    case SystemPrinting::Outcome::Cancelled: co_return PrintResult::failure(kCancelledText);
    case SystemPrinting::Outcome::Failed: break;
    }
    co_return PrintResult::failure(error.isEmpty() ? QStringLiteral("The print dialog could not be opened") : error);
}

}  // namespace app
