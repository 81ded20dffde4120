#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// Writes label command chunks to a network label printer: one raw TCP
// connection to port 9100, the chunks in order with nothing between them,
// then flushed and closed. Gives the failure's text, or nothing on success.
QCoro::Task<std::optional<QString>> sendToPrinterSocket(QString address, QList<QByteArray> chunks);

namespace printersocket {
inline constexpr quint16 kPort = 9100;
inline constexpr std::chrono::milliseconds kConnectLimit{6000};
// How long the printer may take to take every byte and the close, so a
// printer that stops reading cannot hold a print forever.
inline constexpr std::chrono::milliseconds kSendLimit{30000};

// Tests point the send at a loopback listener and shorten the limits;
// 0 / zero durations restore the defaults.
void setPortForTesting(quint16 port);
void setConnectLimitForTesting(std::chrono::milliseconds limit);
void setSendLimitForTesting(std::chrono::milliseconds limit);
}  // namespace printersocket

}  // namespace app
