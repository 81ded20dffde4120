/*
 * Sends label data to a network printer over raw TCP, with a port and two time limits that tests
 * can override for the whole process.
 */
#include "printing/labels/printer_socket_sender_io.h"

#include "printing/drivers/raw_tcp_send.h"

namespace app {

namespace {
quint16 gPort = printersocket::kPort;
std::chrono::milliseconds gConnectLimit = printersocket::kConnectLimit;
std::chrono::milliseconds gSendLimit = printersocket::kSendLimit;
}  // namespace

// Port 0 restores the default.
void printersocket::setPortForTesting(quint16 port) { gPort = port ? port : kPort; }
// A zero or negative limit restores the default, so 0 ms never means "no wait".
void printersocket::setConnectLimitForTesting(std::chrono::milliseconds limit) {
    gConnectLimit = limit.count() > 0 ? limit : kConnectLimit;
}
void printersocket::setSendLimitForTesting(std::chrono::milliseconds limit) {
    gSendLimit = limit.count() > 0 ? limit : kSendLimit;
}

// Parameters are taken by value so the coroutine frame keeps them alive while the send is
// suspended.
QCoro::Task<std::optional<QString>> sendToPrinterSocket(QString address, QList<QByteArray> chunks) {
    const QString what = QStringLiteral("labels");
    co_return co_await sendRawTcp(address, gPort, chunks, gConnectLimit, gSendLimit, what);
}

}  // namespace app
