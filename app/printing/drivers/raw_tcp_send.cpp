/*
 * Passes a raw TCP job on to the network backend and returns its failure text, or nothing on
 * success. Without a backend the reason from netBackend() is the failure, and nothing is sent.
 */
#include "printing/drivers/raw_tcp_send.h"

#include "shell/net_backend.h"

namespace app {

QCoro::Task<std::optional<QString>> sendRawTcp(QString host, quint16 port, QList<QByteArray> chunks,
                                               std::chrono::milliseconds connectLimit,
                                               std::chrono::milliseconds sendLimit, QString what) {
    QString why;
    NetBackend* backend = netBackend(&why);
    if (!backend) co_return why;
    co_return co_await backend->sendRawTcp(std::move(host), port, std::move(chunks), connectLimit, sendLimit,
                                           std::move(what));
}

}  // namespace app
