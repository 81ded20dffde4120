#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_result.h"

namespace app {

// Qt Network's error codes the program tests for (`ApiResult::networkError`);
// the network module checks that they are Qt's own.
namespace neterror {
inline constexpr int kConnectionRefused = 1;
inline constexpr int kHostNotFound = 3;
inline constexpr int kProxyConnectionRefused = 101;
inline constexpr int kProxyNotFound = 103;
}  // namespace neterror

// One HTTP exchange as ApiClient hands it to the network module.
struct NetRequest {
    QUrl url;
    bool post = false;  // a POST of `body`, else a GET
    QByteArray body;
    QByteArray contentType;                        // none when empty
    QList<QPair<QByteArray, QByteArray>> headers;  // set after the content type, as given
    bool read = false;  // sent once more when its connection closed before any byte of the answer
    bool followRedirects = true;
    // With `read`: sent and taken in on the network module's own thread (a whole list, a document),
    // the answer handed back whole.
    bool offThread = false;
    std::chrono::milliseconds limit{0};
    qint64 maxAnswer = 0;
    LimitCovers covers = LimitCovers::WholeExchange;
    // Tests of a lost write: the limit starts once the request is written out, so that a loaded
    // machine that sends late does not end a write the server was meant to get.
    bool limitFromSent = false;
};

// An address of a network interface.
struct InterfaceAddress {
    QString ip;
    bool ipv4 = false;
    bool loopback = false;
};

// The program's whole use of Qt Network, in the module pellomar_net.so beside
// the program: app.so does not link Qt Network (nor, with it, libproxy,
// Kerberos and the TLS libraries), so the first screen starts without them and
// the module is loaded with the first request, printer connection or address
// look-up.
class NetBackend {
public:
    virtual ~NetBackend() = default;
    virtual QCoro::Task<ApiResult> send(NetRequest request) = 0;
    // See printing/drivers/raw_tcp_send.h.
    virtual QCoro::Task<std::optional<QString>> sendRawTcp(QString host, quint16 port, QList<QByteArray> chunks,
                                                           std::chrono::milliseconds connectLimit,
                                                           std::chrono::milliseconds sendLimit, QString what) = 0;
    // Each interface's addresses, interfaces and addresses in the system's order.
    virtual QList<QList<InterfaceAddress>> interfaceAddresses() = 0;
    virtual QString localDomainName() = 0;
    // The QNetworkAccessManager (tests look at its replies).
    virtual QObject* manager() = 0;
    // Reads sent off the UI thread (`NetRequest::offThread`) still on their way.
    virtual int readsOffThread() = 0;
    // Stops the network manager; later requests fail at once.
    virtual void shutDown() = 0;
};

// The module's backend, loaded on the first call; nullptr when the module
// cannot be loaded, with the reason in `why`.
NetBackend* netBackend(QString* why = nullptr);
// Whether the module is loaded (nothing is loaded by asking).
bool netBackendLoaded();
// Maps the module and its libraries (Qt Network and what it needs) on a worker
// thread, once, so that the first request finds them loaded; the backend
// itself is still made by the first netBackend() call, on the main thread.
// For the boot, after its first frame: nothing else loads a library then.
void mapNetModuleAhead();

// The entry the module exports.
inline constexpr const char* kNetModuleEntry = "pellomar_net_backend";
inline constexpr const char* kNetModuleFile = "pellomar_net.so";

}  // namespace app
