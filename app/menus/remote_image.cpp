/*
 * Downloads one picture and decodes it, provided its address passes a check against the two
 * configured addresses. The check runs once, before the request, so a redirect is not followed to
 * an unchecked place. Failures of size, time, status or decoding all end in the same empty result,
 * which leaves the caller one case to handle.
 */
#include "menus/remote_image.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "shell/api_client.h"
#include "shell/build_settings.h"

namespace app {

namespace {
// A missing port counts as the scheme's default, so an https address without a port equals the
// same one with port 443.
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}
}  // namespace

bool RemoteImage::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QUrl api(BuildSettings::serverUrl());
    const QUrl web(BuildSettings::webUrl());
    if (sameOrigin(url, api)) return true;  // the configured server itself (http on loopback in tests)
    if (url.scheme() != QLatin1String("https")) return false;
    const QString host = url.host().toLower();
    // Only the host is compared here, not the port. An empty host was refused above, so it cannot
    // match a configured address that has none.
    return host == api.host().toLower() || host == web.host().toLower();
}

QCoro::Task<std::optional<QImage>> RemoteImage::fetch(QString address) {
    const QUrl url(address);
    if (!isAllowed(url)) {
        qDebug().noquote() << QStringLiteral("Picture address refused: ") + url.toDisplayString().left(200);
        co_return std::nullopt;
    }
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = ApiClient::instance().network()->get(req);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&tooLarge, r = reply.data()](qint64 got, qint64 total) {
        // The total is -1 while the length is unknown, so the bytes received must be checked as
        // well.
        if (got > kMaxBytes || total > kMaxBytes) {
            tooLarge = true;
            r->abort();
        }
    });
    QTimer::singleShot(20000, reply, [r = reply.data()] { r->abort(); });
    // A reply that has already finished does not signal again; waiting for it would never end.
    if (!reply->isFinished()) co_await qCoro(reply.data(), &QNetworkReply::finished);
    if (!reply) co_return std::nullopt;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QByteArray bytes;
    if (!tooLarge && reply->error() == QNetworkReply::NoError && status == 200) bytes = reply->readAll();
    reply->deleteLater();
    if (bytes.isEmpty() || bytes.size() > kMaxBytes) co_return std::nullopt;
    QImage image;
    if (!image.loadFromData(bytes)) co_return std::nullopt;
    co_return image;
}

}  // namespace app
