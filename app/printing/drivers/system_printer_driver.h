#pragma once
#include "printing/drivers/abstract/printer_driver.h"

namespace app {

// Hands a PDF to the system print dialog as the document "Document". A
// cancelled dialog is not a print.
class SystemPrinterDriver : public PrinterDriver {
public:
    static inline const QString kCancelledText = QStringLiteral("Print cancelled");

    QCoro::Task<Outcome<void>> print(QByteArray bytes, PrinterConfig config) override;
};

}  // namespace app
