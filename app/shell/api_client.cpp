#include "shell/api_client.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include "shell/build_settings.h"

namespace app {

ApiClient& ApiClient::instance() {
    static ApiClient client;
    return client;
}

ApiClient::ApiClient() : nam_(new QNetworkAccessManager) {
    // TLS stays verified on every path; redirects are not followed silently
    // across schemes.
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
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

}  // namespace

QCoro::Task<ApiResult> ApiClient::finish(QNetworkReply* reply, std::chrono::milliseconds limit) {
    bool deadlinePassed = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    if (limit.count() > 0) {
        QObject::connect(&deadline, &QTimer::timeout, reply, [&deadlinePassed, reply] {
            deadlinePassed = true;
            reply->abort();
        });
        deadline.start(limit);
    }
    if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();

    ApiResult r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (deadlinePassed) {
        r.failure = ApiFailure::Timeout;
        r.errorText = QStringLiteral("Request timed out after %1 ms").arg(limit.count());
    } else if (status.isValid() && status.toInt() > 0 && reply->error() != QNetworkReply::RemoteHostClosedError) {
        r.failure = ApiFailure::None;
        r.status = status.toInt();
        r.body = reply->readAll();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    } else {
        r.networkError = reply->error();
        r.errorText = reply->errorString();
        r.failure = isNetworkError(reply->error()) ? ApiFailure::Network : ApiFailure::Other;
    }
    reply->deleteLater();
    co_return r;
}

QCoro::Task<ApiResult> ApiClient::postForm(QString path, FormFields fields, std::chrono::milliseconds limit) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    QNetworkRequest req = makeRequest(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = nam_->post(req, encodeForm(fields));
    co_return co_await finish(reply, limit);
}

QCoro::Task<ApiResult> ApiClient::get(QString path, FormFields query, std::chrono::milliseconds limit) {
    QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    if (!query.isEmpty()) url.setQuery(QString::fromLatin1(encodeForm(query)), QUrl::StrictMode);
    QNetworkReply* reply = nam_->get(makeRequest(url));
    co_return co_await finish(reply, limit);
}

QCoro::Task<ApiResult> ApiClient::postMultipart(QString path, FormFields fields, QList<UploadFile> files,
                                                std::chrono::milliseconds limit) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [key, value] : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(key));
        part.setBody(value.toUtf8());
        multi->append(part);
    }
    for (const UploadFile& f : files) {
        QHttpPart part;
        QString safeName = f.fileName;
        safeName.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(f.field, safeName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, f.contentType);
        part.setBody(f.bytes);
        multi->append(part);
    }
    QNetworkReply* reply = nam_->post(makeRequest(url), multi);
    multi->setParent(reply);
    co_return co_await finish(reply, limit);
}

QCoro::Task<ApiResult> ApiClient::download(QString address, std::chrono::milliseconds limit) {
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(address);
    QNetworkReply* reply = nam_->get(makeRequest(url));
    co_return co_await finish(reply, limit);
}

}  // namespace app
