/*
 * Listens as soon as it is built and files each connection's bytes under its index, all through
 * signals, so a running event loop is needed for anything to arrive.
 */
#include "loopback_printer.h"

#include <QTcpSocket>

namespace testsupport {

LoopbackPrinter::LoopbackPrinter(const QHostAddress& address, quint16 port) {
    listening = server.listen(address, port);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            // The handlers keep the index, since appending may move the entries.
            const int i = int(connections.size());
            connections.append(Connection{});
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, i] { connections[i].bytes += s->readAll(); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s, i] {
                connections[i].bytes += s->readAll();
                connections[i].closedByClient = true;
                s->deleteLater();
            });
        }
    });
}

}  // namespace testsupport
