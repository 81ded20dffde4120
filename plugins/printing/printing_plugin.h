#pragma once
#include <functional>

class QPrinter;
namespace engine { class PluginRegistrar; }

// Prints PDF bytes through the system print dialog (QPrintDialog): each page
// is rendered with QtPdf at the printer's resolution onto the printer.
void PrintingPluginRegister(engine::PluginRegistrar* registrar);

namespace plugins {
// Replaces the print dialog: the runner sets up the printer and returns true
// to print or false to cancel. An empty runner restores the dialog.
void setPrintDialogRunnerForTesting(std::function<bool(QPrinter&)> runner);
}  // namespace plugins
