#include "shell/api_client.h"
#include "shell/form_post.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cstring>

#include "engine/await_signal.h"

#include "shell/build_settings.h"

namespace app {

namespace {
ApiClient* gClient = nullptr;

// The network manager runs a thread of its own; it must stop while the
// application object still exists, or that thread's last events arrive at a
// half-destroyed application and the program crashes on its way out.
void releaseNetwork() {
    if (gClient) gClient->shutDown();
}
}  // namespace

ApiClient& ApiClient::instance() {
    static ApiClient client;
    return client;
}

ApiClient::ApiClient() : nam_(new QNetworkAccessManager) {
    // TLS stays verified on every path; redirects are not followed silently
    // across schemes.
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    gClient = this;
    qAddPostRoutine(releaseNetwork);
}

void ApiClient::shutDown() {
    delete nam_;
    nam_ = nullptr;
}

QNetworkAccessManager* ApiClient::network() { return nam_; }

QByteArray ApiClient::encodeForm(const FormFields& fields) {
    QByteArray out;
    for (const auto& [key, value] : fields) {
        if (!out.isEmpty()) out += '&';
        out += QUrl::toPercentEncoding(key);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

QString ApiClient::urlFor(const QString& path) { return BuildSettings::apiUrl(path); }

namespace {

bool isNetworkError(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ContentReSendError:  // dropped before an answer; see OneShotBody and ApiClient::read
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

ApiResult invalidAddress(const QString& url) {
    ApiResult r;
    r.failure = ApiFailure::Other;
    r.errorText = QStringLiteral("Invalid address: ") + url;
    return r;
}

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return req;
}

// A request body that can be read only once. Qt silently sends a request
// again when the server drops the connection before answering; for a POST
// that creates a bill or takes a payment that would book it twice. Qt must
// rewind the body to resend it, so refusing the rewind turns the resend into
// an error that the caller sees as a network failure. A read is sent again by
// ApiClient::read instead, once, with a body of its own.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return bytes_.size(); }
    bool seek(qint64 pos) override {
        if (started_ && pos != pos_) return false;
        if (pos < 0 || pos > bytes_.size() || !QIODevice::seek(pos)) return false;
        pos_ = pos;
        return true;
    }
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = std::min<qint64>(maxSize, bytes_.size() - pos_);
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.constData() + pos_, size_t(n));
        pos_ += n;
        started_ = true;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 pos_ = 0;
    bool started_ = false;  // once bytes went out, the body cannot be rewound
};

QNetworkReply* postOnce(QNetworkAccessManager* nam, QNetworkRequest req, const QByteArray& body) {
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    auto* device = new OneShotBody(body, nullptr);
    QNetworkReply* reply = nam->post(req, device);
    device->setParent(reply);
    return reply;
}

// A form POST's body, with its content type set on `req`: none and an empty
// body when there are no fields ("Content-Length: 0" tells the server at once
// that no body follows).
QByteArray formBody(QNetworkRequest& req, const FormFields& fields) {
    if (fields.isEmpty()) return QByteArray();
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return ApiClient::encodeForm(fields);
}

}  // namespace

// Waits for `reply` within the limit and the answer's size cap; the one end of every call.
// `closedBeforeAnswer`, when given, says whether the connection closed before any byte of
// the answer (its status line included) arrived.
static QCoro::Task<ApiResult> finishReply(QNetworkReply* reply, std::chrono::milliseconds limit, qint64 maxAnswer,
                                          LimitCovers covers, bool* closedBeforeAnswer = nullptr) {
    bool deadlinePassed = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    if (limit.count() > 0) {
        QObject::connect(&deadline, &QTimer::timeout, reply, [&deadlinePassed, reply] {
            deadlinePassed = true;
            reply->abort();
        });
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
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &watch, [reply, maxAnswer, cutOff, covers, &deadline] {
        // The status and headers have arrived: a limit that ends here is met.
        if (covers == LimitCovers::UntilHeaders &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            deadline.stop();
        bool ok = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && declared > maxAnswer) cutOff();
    });
    QObject::connect(reply, &QIODevice::readyRead, &watch, [reply, maxAnswer, &body, &tooLarge, cutOff] {
        if (tooLarge) {
            reply->skip(reply->bytesAvailable());
            return;
        }
        if (body.size() + reply->bytesAvailable() > maxAnswer) {
            cutOff();
            return;
        }
        body += reply->readAll();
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

QCoro::Task<ApiResult> ApiClient::finish(QNetworkReply* reply, std::chrono::milliseconds limit, qint64 maxAnswer,
                                         LimitCovers covers) {
    co_return co_await finishReply(reply, limit, maxAnswer, covers);
}

QCoro::Task<ApiResult> postFormWithHeaders(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           RequestHeaders headers) {
    const QUrl url(ApiClient::urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    QNetworkAccessManager* nam = ApiClient::instance().network();
    if (!nam) co_return shutDownFailure();
    QNetworkRequest req = makeRequest(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto& header : headers) req.setRawHeader(header.first, header.second);
    QNetworkReply* reply = postOnce(nam, req, ApiClient::encodeForm(fields));
    co_return co_await finishReply(reply, limit, ApiClient::kDefaultMaxAnswer, LimitCovers::WholeExchange);
}

QCoro::Task<ApiResult> ApiClient::read(QNetworkRequest request, std::optional<QByteArray> postBody,
                                       std::chrono::milliseconds limit, qint64 maxAnswer) {
    QElapsedTimer clock;
    clock.start();
    // The body stays one-shot: Qt's own resend would come on top of this one.
    const auto send = [&] { return postBody ? postOnce(nam_, request, *postBody) : nam_->get(request); };
    bool closedBeforeAnswer = false;
    ApiResult r = co_await finishReply(send(), limit, maxAnswer, LimitCovers::WholeExchange, &closedBeforeAnswer);
    if (!closedBeforeAnswer || !nam_) co_return r;
    std::chrono::milliseconds left = limit;
    if (limit.count() > 0) {
        left = limit - std::chrono::milliseconds(clock.elapsed());
        if (left.count() <= 0) co_return r;
    }
    // Once more only: a second close is the server's answer, not a stale connection.
    co_return co_await finishReply(send(), left, maxAnswer, LimitCovers::WholeExchange);
}

QCoro::Task<ApiResult> ApiClient::postForm(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           qint64 maxAnswer) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    if (!nam_) co_return shutDownFailure();
    QNetworkRequest req = makeRequest(url);
    const QByteArray body = formBody(req, fields);
    co_return co_await finish(postOnce(nam_, req, body), limit, maxAnswer);
}

QCoro::Task<ApiResult> ApiClient::postRead(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           qint64 maxAnswer) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    if (!nam_) co_return shutDownFailure();
    QNetworkRequest req = makeRequest(url);
    const std::optional<QByteArray> body = formBody(req, fields);
    co_return co_await read(req, body, limit, maxAnswer);
}

QCoro::Task<ApiResult> ApiClient::get(QString path, FormFields query, std::chrono::milliseconds limit,
                                      qint64 maxAnswer) {
    QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    if (!nam_) co_return shutDownFailure();
    if (!query.isEmpty()) url.setQuery(QString::fromLatin1(encodeForm(query)), QUrl::StrictMode);
    const QNetworkRequest req = makeRequest(url);
    co_return co_await read(req, std::nullopt, limit, maxAnswer);
}

QCoro::Task<ApiResult> ApiClient::postMultipart(QString path, FormFields fields, QList<UploadFile> files,
                                                std::chrono::milliseconds limit, qint64 maxAnswer,
                                                LimitCovers covers) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    if (!nam_) co_return shutDownFailure();
    // The body is built whole and sent once, like every POST here: a QHttpMultiPart can be
    // rewound, so Qt would send an upload a second time when the connection drops.
    const QByteArray boundary = "----pellomar" + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 16) +
                                QByteArray::number(quintptr(&fields), 16);
    QByteArray body;
    const auto clean = [](QString text) {
        return text.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).toUtf8();
    };
    for (const auto& [key, value] : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + clean(key) + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    for (const UploadFile& f : files) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + clean(f.field) + "\"; filename=\"" +
                clean(f.fileName) + "\"\r\nContent-Type: " + f.contentType + "\r\n\r\n";
        body += f.bytes + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    QNetworkRequest req = makeRequest(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
    QNetworkReply* reply = postOnce(nam_, req, body);
    co_return co_await finish(reply, limit, maxAnswer, covers);
}

QCoro::Task<ApiResult> ApiClient::download(QString address, std::chrono::milliseconds limit, qint64 maxAnswer,
                                           bool followRedirects) {
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(address);
    if (!nam_) co_return shutDownFailure();
    QNetworkRequest request = makeRequest(url);
    if (!followRedirects)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    co_return co_await read(request, std::nullopt, limit, maxAnswer);
}

}  // namespace app
