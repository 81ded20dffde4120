/*
 * Shows the bytes in the system print dialog and turns an error or a cancelled dialog into a
 * failure. The printer's configuration plays no part.
 */
#include "printing/drivers/system_printer_driver.h"

#include "shell/platform/platform.h"

namespace app {

QCoro::Task<Outcome<void>> SystemPrinterDriver::print(QByteArray bytes, PrinterConfig) {
    const auto answer = co_await SystemPrinting::layoutPdf(bytes, QStringLiteral("Document"));
    if (!answer) co_return Outcome<void>::failure(answer.error());
    if (answer.value() == SystemPrinting::DialogAnswer::Cancelled) co_return Outcome<void>::failure(kCancelledText);
    co_return Outcome<void>::success();
}

}  // namespace app
