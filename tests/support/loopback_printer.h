#pragma once
// A network printer on loopback for tests: keeps every connection's bytes
// and notes when the client has closed it.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>

namespace testsupport {

class LoopbackPrinter : public QObject {
public:
    struct Connection {
        QByteArray bytes;
        bool closedByClient = false;
    };
    explicit LoopbackPrinter(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);

    quint16 port() const { return server.serverPort(); }
    // The last connection was closed by the client.
    bool closed() const { return !connections.isEmpty() && connections.last().closedByClient; }

    QTcpServer server;
    bool listening = false;
    QList<Connection> connections;
};

}  // namespace testsupport
