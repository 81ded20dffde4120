#pragma once
#include <QByteArray>

#include <qcoro/qcorotask.h>

#include "shell/outcome.h"
#include "printing/core/models/printer_config.h"

namespace app {

// Delivers rendered bytes to one printer. Drivers hold no state; the print
// service makes a new one for every job.
class PrinterDriver {
public:
    virtual ~PrinterDriver() = default;
    virtual QCoro::Task<Outcome<void>> print(QByteArray bytes, PrinterConfig config) = 0;
};

}  // namespace app
