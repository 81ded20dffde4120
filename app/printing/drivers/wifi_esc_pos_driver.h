#pragma once
#include <chrono>

#include "printing/drivers/abstract/printer_driver.h"

namespace app {

// Writes a receipt to a network printer over one raw TCP connection: the
// whole job in one write, then the connection is closed. Nothing is read
// back. The socket is closed on every path.
class WifiEscPosDriver : public PrinterDriver {
public:
    static inline const QString kNoIpText = QStringLiteral("No IP configured for printer");
    static constexpr std::chrono::milliseconds kConnectLimit{5000};
    // How long the printer may take to take the bytes and the close.
    static constexpr std::chrono::milliseconds kSendLimit{30000};

    QCoro::Task<Outcome<void>> print(QByteArray bytes, PrinterConfig config) override;

    static void setConnectLimitForTesting(std::chrono::milliseconds limit);
};

}  // namespace app
