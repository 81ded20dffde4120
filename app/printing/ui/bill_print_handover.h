#pragma once
// The print hand-over the bill screens share: the "Print Options" sheet,
// the bill print on the first stored bill printer, the "No bill printer
// configured" question and the garment label sheet. Each screen gives what
// differs for it as a BillPrintHandover::Settings value.
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "printing/labels/label_print_sheet.h"
#include "shell/notices.h"
#include "shell/outcome.h"

class QWidget;

namespace app {

struct PrinterConfig;
class PrinterConfigRepository;
class BillPrintDataService;

namespace BillPrintHandover {

inline const QString kPrintFailedText = QStringLiteral("Failed to print bill. Please try again.");
inline const QString kPrintingSound = QStringLiteral("quenbys_dhwani/printing.wav");

// What one screen's bill print sends and says.
struct Settings {
    QString billId, billNo, billType, branchCode;  // the print data request's fields
    // "Bill printed successfully" after a print; without it only the sound.
    bool successNotice = true;
    // The notice of a print data request that failed, from the failure's
    // text (which never quotes a server body); the fixed print failure
    // text when unset.
    std::function<QString(const QString& failure)> dataFailureText;
};

// The three tiles of "Print Options", each run right after the sheet has
// closed and only while `screen` is still there.
struct Options {
    std::function<void()> billPrint, labelPrint, printerSettings;
};
// Opens the sheet over `screen`; it goes when the screen goes.
void showPrintOptionsSheet(QWidget* screen, Options options);

// The first stored printer for bills (use bill or both), or none; a
// failure when the stored printers cannot be read.
QCoro::Task<Outcome<std::optional<PrinterConfig>>> loadDefaultPrinter(const PrinterConfigRepository& repo);

enum class BillPrintEnd { Done, NoBillPrinter };
// Fetches the print data and prints the bill on the default bill printer,
// showing the outcome on `screen` while it is open. NoBillPrinter when
// none is stored (nothing printed, nothing shown). Runs to its end when
// the screen closes meanwhile.
QCoro::Task<BillPrintEnd> printBill(QPointer<QWidget> screen, const PrinterConfigRepository& repo,
                                   const BillPrintDataService& service, Settings settings);

// "No bill printer configured": Open Settings opens the printer settings and
// waits until the user has left them. Completes when all that is over.
QCoro::Task<> askForBillPrinter(QWidget* screen);
// Opens the printer settings as a new page and waits until the user leaves it.
QCoro::Task<> openPrinterSettings(QWidget* from);

// Opens the garment label sheet with `job` and waits until it closes.
QCoro::Task<> showLabelSheet(QWidget* screen, LabelPrintJob job, LabelMessageCallback onMessage);
// Replaces the label sheet when set (tests see the job handed over).
using LabelSheetHook = std::function<void(QWidget* context, const LabelPrintJob& job, const LabelMessageCallback& onMessage)>;
void setLabelSheetForTesting(LabelSheetHook hook);

}  // namespace BillPrintHandover

}  // namespace app
