// The network module (pellomar_net.so): the program's whole use of Qt Network
// behind shell/net_backend.h, loaded on the first request.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFuture>
#include <QMutex>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "engine/await_signal.h"
#include "net/socket_wake.h"
#include "shell/net_backend.h"

namespace app {

static_assert(neterror::kConnectionRefused == QNetworkReply::ConnectionRefusedError);
static_assert(neterror::kHostNotFound == QNetworkReply::HostNotFoundError);
static_assert(neterror::kProxyConnectionRefused == QNetworkReply::ProxyConnectionRefusedError);
static_assert(neterror::kProxyNotFound == QNetworkReply::ProxyNotFoundError);

namespace {

bool isNetworkError(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:  // dropped before an answer; see OneShotBody and readTwice
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:  // the socket's own connect time-out
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            return false;
    }
}

// The errors of a connection that closed under a request: on a kept-alive
// connection the server closed while idle, as the request went out. Qt reports
// RemoteHostClosedError, or ContentReSendError when it wanted to send the
// one-shot body again.
bool isClosedConnection(QNetworkReply::NetworkError e) {
    return e == QNetworkReply::RemoteHostClosedError || e == QNetworkReply::ContentReSendError ||
           e == QNetworkReply::ProxyConnectionClosedError;
}

ApiResult shutDownFailure() {
    ApiResult r;
    r.failure = ApiFailure::Other;
    r.errorText = QStringLiteral("The program is closing");
    return r;
}

// How long the program keeps a connection it has left idle, in whole seconds (the attribute's
// unit). A server closes an idle kept-alive connection after a few seconds of its own (the
// stand-in after 2 s, many servers after 5 s); a request sent just as it does finds the
// connection closed under it, and a write then has an unknown outcome. Dropping the idle
// connection first, after 1 s, means the program never sends on one a server of 2 s or more
// is closing; 0 would close every connection after its request and give up the reuse a
// screen's burst of loads (and a write and its reload) gets, with a new TCP and TLS
// handshake for each request.
constexpr int kIdleConnectionSeconds = 1;

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute, kIdleConnectionSeconds);
    return req;
}

// A request body that Qt reads once and can never rewind. Qt sends a request
// again by itself (up to three times) when the connection closes before the
// answer; for a POST that creates a bill or takes a payment that would book
// it twice. Qt must rewind the body to send it again, so refusing every rewind
// turns the resend into ContentReSendError, which the caller sees as a
// network failure. Every rewind, not only one after bytes were read: Qt never
// reads an empty body, and resent an empty POST. A read is sent again by
// readTwice instead, once, with a body of its own.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return bytes_.size(); }
    // Forward only: a seek to where the body already stands is no rewind.
    bool seek(qint64 pos) override { return pos == pos_ && QIODevice::seek(pos); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, bytes_.size() - pos_);
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
};

QNetworkReply* postOnce(QNetworkAccessManager* nam, QNetworkRequest req, const QByteArray& body) {
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new OneShotBody(body, nullptr);
    QNetworkReply* reply = nam->post(req, device);
    device->setParent(reply);
    return reply;
}

// Waits for `reply` within the limit and the answer's size cap; the one end of every call.
// `closedBeforeAnswer`, when given, says whether the connection closed before any byte of
// the answer (its status line included) arrived.
QCoro::Task<ApiResult> finishReply(QNetworkReply* reply, std::chrono::milliseconds limit, qint64 maxAnswer,
                                   LimitCovers covers, bool* closedBeforeAnswer = nullptr, bool fromSent = false) {
    bool deadlinePassed = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (limit.count() > 0) {
        QObject::connect(&deadline, &QTimer::timeout, reply, [&deadlinePassed, reply] {
            deadlinePassed = true;
            reply->abort();
        });
        if (fromSent)
            QObject::connect(reply, &QNetworkReply::requestSent, &deadline, [&deadline, limit] {
                if (!deadline.isActive()) deadline.start(limit);
            });
        else
            deadline.start(limit);
    }
    // The body is taken as it arrives, so that Qt buffers little and an
    // answer past the limit is cut off before it is all read. The handlers
    // live as long as `watch`, a part of this call.
    QByteArray body;
    bool tooLarge = false;
    QObject watch;
    // Whether any of the answer arrived: its status and headers, or a byte of its body.
    bool answerBegan = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watch, [&answerBegan] { answerBegan = true; });
    QObject::connect(reply, &QIODevice::readyRead, &watch, [&answerBegan] { answerBegan = true; });
    const auto cutOff = [&tooLarge, reply] {
        if (tooLarge) return;
        tooLarge = true;
        // Aborting finishes the reply, which resumes this call; not from
        // inside the reply's own signal.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watch,
                     [reply, maxAnswer, cutOff, covers, &deadline, &body] {
                         // The status and headers have arrived: a limit that ends here is met.
                         if (covers == LimitCovers::UntilHeaders &&
                             reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                             deadline.stop();
                         bool ok = false;
                         const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
                         // Room for the whole body at once: a list of 50 MB grown piece by piece was copied again
                         // at each growth, on the UI thread.
                         if (ok && declared > maxAnswer)
                             cutOff();
                         else if (ok && declared > body.capacity())
                             body.reserve(declared);
                     });
    QObject::connect(reply, &QIODevice::readyRead, &watch, [reply, maxAnswer, &body, &tooLarge, cutOff] {
        if (tooLarge) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        const qint64 coming = reply->bytesAvailable();
        if (body.size() + coming > maxAnswer) {
            cutOff();
            return;
        }
        // Read straight into the body's room (no copy of each piece first).
        const qsizetype at = body.size();
        body.resize(at + coming);
        const qint64 got = reply->read(body.data() + at, coming);
        body.resize(at + std::max<qint64>(got, 0));
    });
    if (!reply->isFinished()) co_await engine::nextSignal(reply, &QNetworkReply::finished);
    deadline.stop();

    ApiResult r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooLarge) {
        r.failure = ApiFailure::Other;
        r.tooLarge = true;
        r.errorText = QStringLiteral("Answer larger than %1 bytes").arg(maxAnswer);
    } else if (deadlinePassed) {
        r.failure = ApiFailure::Timeout;
        r.errorText = QStringLiteral("Request timed out after %1 ms").arg(limit.count());
    } else if (status.isValid() && status.toInt() > 0 && reply->error() != QNetworkReply::RemoteHostClosedError &&
               reply->error() != QNetworkReply::ContentReSendError) {
        body += reply->readAll();
        if (body.size() > maxAnswer) {
            r.failure = ApiFailure::Other;
            r.tooLarge = true;
            r.errorText = QStringLiteral("Answer larger than %1 bytes").arg(maxAnswer);
        } else {
            r.failure = ApiFailure::None;
            r.status = status.toInt();
            r.body = std::move(body);
            r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        }
    } else {
        r.networkError = reply->error();
        r.errorText = reply->errorString();
        r.failure = isNetworkError(reply->error()) ? ApiFailure::Network : ApiFailure::Other;
        if (closedBeforeAnswer)
            *closedBeforeAnswer =
                isClosedConnection(reply->error()) && !answerBegan && !status.isValid() && body.isEmpty();
    }
    reply->deleteLater();
    co_return r;
}

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime()));
}

// Sends a read (a POST of `postBody`, or a GET without one) through `nam` and, when its
// connection closed before any byte of the answer, once more with the time left of `limit`.
QCoro::Task<ApiResult> readTwice(QPointer<QNetworkAccessManager> nam, QNetworkRequest request,
                                 std::optional<QByteArray> postBody, std::chrono::milliseconds limit,
                                 qint64 maxAnswer) {
    QElapsedTimer clock;
    clock.start();
    // The body stays one-shot: Qt's own resend would come on top of this one.
    const auto sendOnce = [&] { return postBody ? postOnce(nam, request, *postBody) : nam->get(request); };
    bool closedBeforeAnswer = false;
    ApiResult r = co_await finishReply(sendOnce(), limit, maxAnswer, LimitCovers::WholeExchange, &closedBeforeAnswer);
    if (!closedBeforeAnswer || !nam) co_return r;
    std::chrono::milliseconds left = limit;
    if (limit.count() > 0) {
        left = limit - std::chrono::milliseconds(clock.elapsed());
        if (left.count() <= 0) co_return r;
    }
    // Once more only: a second close is the server's answer, not a stale connection.
    co_return co_await finishReply(sendOnce(), left, maxAnswer, LimitCovers::WholeExchange);
}

// Reads of whole lists and documents (a cap above the default's): sent and taken in on a
// thread of their own, with a network manager of its own, so that the UI thread does nothing
// while tens of megabytes arrive. Taken in on the UI thread, an answer's pieces queued while
// the thread was busy were all handled in one turn: 0.3-0.5 s at 100,000 rows. The caller
// gets the whole answer on its own thread, as from any other call.
class OffThreadReads {
public:
    OffThreadReads() {
        thread_.setObjectName(QStringLiteral("pellomar-net-reads"));
        home_.moveToThread(&thread_);
        thread_.start();
    }

    QCoro::Task<ApiResult> read(QNetworkRequest request, std::optional<QByteArray> postBody,
                                std::chrono::milliseconds limit, qint64 maxAnswer) {
        if (stopped_) co_return shutDownFailure();
        auto handoff = std::make_shared<Handoff>();
        QFuture<void> done = handoff->done.future();
        pending_.insert(handoff);
        ++underWay_;
        QMetaObject::invokeMethod(
            &home_,
            [this, handoff, request = std::move(request), postBody = std::move(postBody), limit, maxAnswer]() mutable {
                if (!nam_) {
                    nam_ = new QNetworkAccessManager(&home_);
                    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
                }
                QCoro::Task<> running = readAndHand(nam_, std::move(request), std::move(postBody), limit, maxAnswer,
                                                    handoff, &underWay_);
                // Runs on by itself: a task let go before its end finishes and frees itself.
            },
            Qt::QueuedConnection);
        co_await done;
        pending_.erase(handoff);
        co_return handoff->take();
    }

    // Reads on their way (tests wait for them as for the UI thread's replies).
    int underWay() const { return underWay_.load(); }

    // Ends every read on its way as the program's close and stops the thread; on the UI thread.
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        for (const auto& handoff : pending_) handoff->hand(shutDownFailure());
        QMetaObject::invokeMethod(
            &home_,
            [this] {
                if (!nam_) return;
                // Each read ended and its waits resumed here, so that none is left hanging
                // when the thread stops.
                for (QNetworkReply* reply : nam_->findChildren<QNetworkReply*>()) reply->abort();
                QCoreApplication::sendPostedEvents();
                delete nam_;
                nam_ = nullptr;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

private:
    // One read's answer, handed from the thread that took it to the one that waits for it; the
    // first hand wins (an answer, or the close's failure).
    struct Handoff {
        Handoff() { done.start(); }
        void hand(ApiResult r) {
            QMutexLocker lock(&mutex);
            if (handed) return;
            handed = true;
            result = std::move(r);
            done.finish();
        }
        ApiResult take() {
            QMutexLocker lock(&mutex);
            return std::move(result);
        }
        QMutex mutex;
        bool handed = false;
        ApiResult result;
        QPromise<void> done;
    };

    static QCoro::Task<> readAndHand(QNetworkAccessManager* nam, QNetworkRequest request,
                                     std::optional<QByteArray> postBody, std::chrono::milliseconds limit,
                                     qint64 maxAnswer, std::shared_ptr<Handoff> handoff, std::atomic<int>* underWay) {
        ApiResult r = co_await readTwice(nam, std::move(request), std::move(postBody), limit, maxAnswer);
        --*underWay;
        handoff->hand(std::move(r));
    }

    QThread thread_;
    QObject home_;  // lives in thread_: what the reads are started through
    QNetworkAccessManager* nam_ = nullptr;  // made, used and deleted in thread_
    std::atomic<int> underWay_{0};
    std::set<std::shared_ptr<Handoff>> pending_;  // the UI thread's
    bool stopped_ = false;
};

class QtNetBackend;
QtNetBackend* gBackend = nullptr;

// The network manager runs a thread of its own; it must stop while the
// application object still exists, or that thread's last events arrive at a
// half-destroyed application and the program crashes on its way out.
void releaseNetwork();

class QtNetBackend final : public NetBackend {
public:
    QtNetBackend() : nam_(new QNetworkAccessManager) {
        // TLS stays verified on every path; redirects are not followed silently
        // across schemes.
        nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        gBackend = this;
        qAddPostRoutine(releaseNetwork);
    }

    QCoro::Task<ApiResult> send(NetRequest r) override {
        if (!nam_) co_return shutDownFailure();
        QNetworkRequest req = makeRequest(r.url);
        if (!r.followRedirects)
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!r.contentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, r.contentType);
        for (const auto& header : r.headers) req.setRawHeader(header.first, header.second);
        if (r.read) {
            std::optional<QByteArray> body;
            if (r.post) body = r.body;
            if (r.offThread) co_return co_await offThread_.read(std::move(req), std::move(body), r.limit, r.maxAnswer);
            co_return co_await readTwice(nam_, req, body, r.limit, r.maxAnswer);
        }
        QNetworkReply* reply = r.post ? postOnce(nam_, req, r.body) : nam_->get(req);
        co_return co_await finishReply(reply, r.limit, r.maxAnswer, r.covers, nullptr, r.limitFromSent);
    }

    QCoro::Task<std::optional<QString>> sendRawTcp(QString host, quint16 port, QList<QByteArray> chunks,
                                                   std::chrono::milliseconds connectLimit,
                                                   std::chrono::milliseconds sendLimit, QString what) override {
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
        while (socket.state() != QAbstractSocket::ConnectedState &&
               socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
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
        while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState &&
               !deadline.hasExpired())
            co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
        if (socket.bytesToWrite() > 0) {
            const bool gone = socket.state() != QAbstractSocket::ConnectedState;
            co_return fail(gone ? socket.errorString()
                                : QStringLiteral("The printer did not take the %1 in time").arg(what));
        }

        // Close, and wait for the close to complete.
        socket.disconnectFromHost();
        while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
            co_await qCoro(&wake, &SocketWake::woke, remaining(deadline));
        if (socket.state() != QAbstractSocket::UnconnectedState)
            co_return fail(QStringLiteral("The connection did not close in time"));
        co_return std::nullopt;
    }

    QList<QList<InterfaceAddress>> interfaceAddresses() override {
        QList<QList<InterfaceAddress>> out;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            QList<InterfaceAddress> addresses;
            for (const QNetworkAddressEntry& e : iface.addressEntries()) {
                const QHostAddress a = e.ip();
                addresses.append({a.toString(), a.protocol() == QAbstractSocket::IPv4Protocol, a.isLoopback()});
            }
            out.append(addresses);
        }
        return out;
    }

    QString localDomainName() override { return QHostInfo::localDomainName(); }

    QObject* manager() override { return nam_; }

    int readsOffThread() override { return offThread_.underWay(); }

    void shutDown() override {
        offThread_.stop();
        delete nam_;
        nam_ = nullptr;
    }

private:
    QNetworkAccessManager* nam_ = nullptr;
    OffThreadReads offThread_;
};

void releaseNetwork() {
    if (gBackend) gBackend->shutDown();
}

}  // namespace

}  // namespace app

// The module's entry: one backend for the process's life.
extern "C" Q_DECL_EXPORT app::NetBackend* pellomar_net_backend() {
    static app::QtNetBackend* backend = new app::QtNetBackend;
    return backend;
}
