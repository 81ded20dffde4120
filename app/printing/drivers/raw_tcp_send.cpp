#include "printing/drivers/raw_tcp_send.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <qcoro/qcorosignal.h>

#include "printing/drivers/socket_wake.h"

namespace app {

namespace {
std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
}
}  // namespace

QCoro::Task<std::optional<QString>> sendRawTcp(QString host, quint16 port, QList<QByteArray> chunks,
                                               std::chrono::milliseconds connectLimit,
                                               std::chrono::milliseconds sendLimit, QString what) {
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
    QDeadlineTimer deadline(connectLimit);
    socket.connectToHost(host, port);
    while (socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState &&
           !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() != QAbstractSocket::UnconnectedState)
            co_return fail(QStringLiteral("Connection timed out after %1 ms").arg(connectLimit.count()));
        co_return fail(socket.errorString());
    }

    // Every chunk in order on this one connection, then wait until all has left.
    deadline = QDeadlineTimer(sendLimit);
    for (const QByteArray& chunk : chunks)
        if (socket.write(chunk) != chunk.size()) co_return fail(socket.errorString());
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
    if (socket.bytesToWrite() > 0) {
        const bool gone = socket.state() != QAbstractSocket::ConnectedState;
        co_return fail(gone ? socket.errorString() : QStringLiteral("The printer did not take the %1 in time").arg(what));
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
