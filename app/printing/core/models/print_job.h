#pragma once
#include "printing/core/enums/print_job_type.h"
#include "printing/core/models/bill_print_data.h"
#include "printing/core/models/printer_config.h"

namespace app {

// One request to print, built by the screen that prints.
struct PrintJob {
    PrintJobType type = PrintJobType::bill;
    BillPrintData data;
    PrinterConfig printerConfig;
};

}  // namespace app
