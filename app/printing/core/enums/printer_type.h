#pragma once
#include <QString>

namespace app {

// What a configured printer is used for, in declaration order.
enum class PrinterType { bill, label, both };

struct PrinterTypeX {
    static QString name(PrinterType t);
    // The value whose name equals `text` exactly; `bill` for any other text.
    static PrinterType fromName(const QString& text);
};

}  // namespace app
