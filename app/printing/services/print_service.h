#pragma once
#include <QByteArray>
#include <memory>

#include <qcoro/qcorotask.h>

#include "printing/core/models/print_job.h"
#include "shell/outcome.h"
#include "printing/renderers/bill_esc_pos_renderer.h"
#include "printing/renderers/bill_pdf_renderer.h"

namespace app {

class PrinterDriver;

// The one way to print a bill: renders the job for its printer's connection
// (a PDF for the system dialog, an ESC/POS receipt for a network printer)
// and hands the bytes to a new driver. Never fails: every error comes back
// as an unsuccessful result with the text to show.
class PrintService {
public:
    static inline const QString kUnsupportedConnectionText = QStringLiteral("Printer connection type not supported");
    static inline const QString kUnsupportedJobText = QStringLiteral("Print job type not supported");

    static PrintService& instance();

    QCoro::Task<Outcome<void>> print(PrintJob job);

    QCoro::Task<QByteArray> _renderBillBytes(const BillPrintData& data, ConnectionType connection);
    // Nothing for a connection that has no driver (Bluetooth, USB).
    static std::unique_ptr<PrinterDriver> _resolveDriver(ConnectionType connection);

private:
    PrintService() = default;

    BillPdfRenderer pdfRenderer_;
    BillEscPosRenderer escPosRenderer_;
};

}  // namespace app
