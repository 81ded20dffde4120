#include "printing/labels/printer_socket_sender_io.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include "printing/drivers/socket_wake.h"

namespace app {

namespace {
quint16 gPort = printersocket::kPort;
std::chrono::milliseconds gConnectLimit = printersocket::kConnectLimit;
std::chrono::milliseconds gSendLimit = printersocket::kSendLimit;

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
}
}  // namespace

void printersocket::setPortForTesting(quint16 port) { gPort = port ? port : kPort; }
void printersocket::setConnectLimitForTesting(std::chrono::milliseconds limit) {
    gConnectLimit = limit.count() > 0 ? limit : kConnectLimit;
}
void printersocket::setSendLimitForTesting(std::chrono::milliseconds limit) {
    gSendLimit = limit.count() > 0 ? limit : kSendLimit;
}

QCoro::Task<std::optional<QString>> sendToPrinterSocket(QString address, QList<QByteArray> chunks) {
    QTcpSocket socket;
    SocketWake wake;
    QObject::connect(&socket, &QAbstractSocket::stateChanged, &wake, &SocketWake::woke);
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &wake, &SocketWake::woke);
    QObject::connect(&socket, &QIODevice::bytesWritten, &wake, &SocketWake::woke);
    auto fail = [&socket](const QString& text) -> std::optional<QString> {
        socket.abort();
        return text;
    };

    // Connect, within the connect limit.
    QDeadlineTimer deadline(gConnectLimit);
    socket.connectToHost(address, gPort);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState &&
           !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() != QAbstractSocket::UnconnectedState)
            co_return fail(QStringLiteral("Connection timed out after %1 ms").arg(gConnectLimit.count()));
        co_return fail(socket.errorString());
    }

    // Every chunk in order on this one connection, then wait until all has left.
    deadline = QDeadlineTimer(gSendLimit);
    for (const QByteArray& chunk : chunks)
        if (socket.write(chunk) != chunk.size()) co_return fail(socket.errorString());
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.bytesToWrite() > 0) {
        const bool gone = socket.state() != QAbstractSocket::ConnectedState;
        co_return fail(gone ? socket.errorString() : QStringLiteral("The printer did not take the labels in time"));
    }

    // Close, and wait for the close to complete.
    socket.disconnectFromHost();
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.state() != QAbstractSocket::UnconnectedState)
        co_return fail(QStringLiteral("The connection did not close in time"));
    co_return std::nullopt;
}

}  // namespace app
