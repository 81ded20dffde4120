#include "printing/drivers/wifi_esc_pos_driver.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include "printing/drivers/socket_wake.h"

namespace app {

namespace {
std::chrono::milliseconds gConnectLimit = WifiEscPosDriver::kConnectLimit;

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
}
}  // namespace

void WifiEscPosDriver::setConnectLimitForTesting(std::chrono::milliseconds limit) { gConnectLimit = limit; }

QCoro::Task<PrintResult> WifiEscPosDriver::print(QByteArray bytes, PrinterConfig config) {
    // A setting of the wrong kind throws here; the print service reports it.
    const std::optional<QString> ip = config.ip();
    const qint64 port = config.port();
    if (!ip || ip->isEmpty()) co_return PrintResult::failure(kNoIpText);
    if (port < 1 || port > 65535) co_return PrintResult::failure(QStringLiteral("Invalid printer port %1").arg(port));
    const QString where = QStringLiteral("%1:%2").arg(*ip).arg(port);

    QTcpSocket socket;
    SocketWake wake;
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &wake, &SocketWake::woke);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &wake, &SocketWake::woke);
    QObject::connect(&socket, &QIODevice::bytesWritten, &wake, &SocketWake::woke);
    auto fail = [&socket, &where](const QString& text) {
        socket.abort();
        return PrintResult::failure(QStringLiteral("%1 (%2)").arg(text, where));
    };

    // Connect, within the connect limit.
    QDeadlineTimer deadline(gConnectLimit);
    socket.connectToHost(*ip, quint16(port));
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState &&
           !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() != QAbstractSocket::UnconnectedState)
            co_return fail(QStringLiteral("Connection timed out after %1 ms").arg(gConnectLimit.count()));
        co_return fail(socket.errorString());
    }

    // The whole job in one write, then wait until it has left.
    deadline = QDeadlineTimer(kSendLimit);
    if (socket.write(bytes) != bytes.size()) co_return fail(socket.errorString());
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.bytesToWrite() > 0) {
        const bool gone = socket.state() != QAbstractSocket::ConnectedState;
        co_return fail(gone ? socket.errorString() : QStringLiteral("The printer did not take the receipt in time"));
    }

    // Close, and wait for the close to complete.
    socket.disconnectFromHost();
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.state() != QAbstractSocket::UnconnectedState) co_return fail(QStringLiteral("The connection did not close in time"));
    co_return PrintResult::ok();
}

}  // namespace app
