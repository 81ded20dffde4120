/*
 * Fetches pictures over the network, decodes them and hands them to coroutine callers. A request
 * passes the address check, then the memory cache, then the table of running fetches, and only
 * then starts a download. Both tables are keyed by the trimmed address and have no lock, so calls
 * belong on one thread.
 */
#include "ui/remote_image.h"

#include <QBuffer>
#include <QDebug>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include "engine/await_signal.h"
#include "shell/api_client.h"
#include "shell/build_settings.h"

namespace app {

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
    auto port = [](const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme() == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && port(a) == port(b);
}

// One fetch under way; the callers of the same address wait for its end.
class Fetch : public QObject {
    Q_OBJECT
signals:
    void done(const QImage& image);  // a null image: none
};

QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> images;
    return images;
}

QHash<QString, QPointer<Fetch>>& running() {
    static QHash<QString, QPointer<Fetch>> fetches;
    return fetches;
}

std::optional<QImage> decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file can unpack to a huge picture: 5000 x 5000 pixels at 4 bytes each need about 95
    // MB, so read() gives a null image. The limit is static in QImageReader and holds for the
    // whole program.
    reader.setAllocationLimit(64);  // megabytes of decoded pixels
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

}  // namespace

bool RemoteImage::isAllowed(const QString& text) {
    const QString address = text.trimmed();
    const bool https = address.startsWith(QLatin1String("https://"));
    if (!https && !address.startsWith(QLatin1String("http://"))) return false;
    // Strict mode rejects a malformed address instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (https) return true;
    return sameOrigin(url, QUrl(BuildSettings::serverUrl())) || sameOrigin(url, QUrl(BuildSettings::webUrl()));
}

std::optional<QString> RemoteImage::inFolder(const QString& folderAddress, const QString& fileName) {
    const QString name = fileName.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")))
        return std::nullopt;
    QString folder = folderAddress;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // "a b#1.png" becomes "a%20b%231.png", so "#" or "?" in a name cannot start a fragment or
    // query.
    return folder + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

void RemoteImage::clearCacheForTesting() { cache().clear(); }

QCoro::Task<std::optional<QImage>> RemoteImage::fetch(QString address, qint64 maxBytes, Keep keep) {
    address = address.trimmed();
    if (!isAllowed(address)) {
        qDebug().noquote() << QStringLiteral("Picture address refused: ") + address.left(200);
        co_return std::nullopt;
    }
    if (auto it = cache().constFind(address); it != cache().constEnd() && keep == Keep::ForTheRun) co_return *it;
    if (QPointer<Fetch> other = running().value(address)) {
        const auto shared = co_await engine::nextSignal(other.data(), &Fetch::done);
        if (!shared || shared.first().isNull()) co_return std::nullopt;
        co_return shared.first();
    }
    auto* fetch = new Fetch;
    // Entered before the first suspension, so a caller arriving during the download finds it and
    // joins.
    running().insert(address, fetch);
    const ApiResult r = co_await ApiClient::instance().download(address, kTimeLimit, maxBytes, false);
    std::optional<QImage> image;
    if (r.answered() && r.status == 200 && !r.body.isEmpty() && r.body.size() <= maxBytes) image = decode(r.body);
    // Failures are not kept; a later call tries again.
    if (image && keep == Keep::ForTheRun) cache().insert(address, *image);
    // Removed before the signal: a waiter that resumes and asks again must not join a fetch whose
    // signal has already gone out.
    running().remove(address);
    // Sent on failure too, as a null image, or the waiters would not learn of the end.
    emit fetch->done(image.value_or(QImage()));
    fetch->deleteLater();
    co_return image;
}

}  // namespace app

#include "remote_image.moc"
