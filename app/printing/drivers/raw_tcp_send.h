#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

namespace app {

// Sends `chunks` in order over one raw TCP connection to host:port (each
// chunk in one write), waits until every byte has left, and closes the
// connection; the socket is closed on every path. Connecting may take
// `connectLimit`, sending and closing `sendLimit`. Returns the failure text
// (`what` names the job in the time-out text, e.g. "receipt"), or nothing.
QCoro::Task<std::optional<QString>> sendRawTcp(QString host, quint16 port, QList<QByteArray> chunks,
                                               std::chrono::milliseconds connectLimit,
                                               std::chrono::milliseconds sendLimit, QString what);

}  // namespace app
