/*
 * Turns form fields, uploads and addresses into HTTP requests and returns each outcome as a result
 * value. The request functions check the address, fill a NetRequest and pass it to
 * sendThroughModule, which obtains the network module and waits for the exchange. Writes have
 * their time limit passed through capWrite, which applies the test settings; reads are marked as
 * reads and keep the limit they were given. A bad address or a module that cannot be had comes
 * back as a failed result.
 */
#include "shell/api_client.h"
#include "shell/form_post.h"

#include <algorithm>

#include <QDateTime>
#include <QUrl>

#include "shell/build_settings.h"
#include "shell/net_backend.h"
#include "shell/platform/platform.h"

namespace app {

ApiClient& ApiClient::instance() {
    static ApiClient client;
    return client;
}

// Asking netBackendLoaded() first keeps a mere count from loading the module; shutDown() does the
// same.
int ApiClient::readsUnderWayOffThread() const { return netBackendLoaded() ? netBackend()->readsOffThread() : 0; }

void ApiClient::shutDown() {
    if (netBackendLoaded()) netBackend()->shutDown();
}

// Unlike the two functions above, this does not check whether the module is loaded, and it gives
// null when there is no backend.
QNetworkAccessManager* ApiClient::network() {
    NetBackend* backend = netBackend();
    return backend ? reinterpret_cast<QNetworkAccessManager*>(backend->manager()) : nullptr;
}

// Keys and values are percent-encoded, so separators inside them cannot split a field, and a space
// becomes %20, not a plus sign. Fields a = "1 2" and b = "x&y" give a=1%202&b=x%26y. An empty
// value still sends its key and the equals sign.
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
// Shared by all writes of the process and changed only through the two setters for tests; without
// a cap the limits pass unchanged.
std::optional<std::chrono::milliseconds> writeLimitCap;
bool writeLimitFromSent = false;

// A write's limit, capped for tests of a lost write.
void capWrite(NetRequest& r, std::chrono::milliseconds limit) {
    r.limit = ApiClient::cappedWriteLimit(limit);
    r.limitFromSent = writeLimitFromSent;
}
}  // namespace

void ApiClient::setWriteLimitCapForTesting(std::optional<std::chrono::milliseconds> cap) { writeLimitCap = cap; }
void ApiClient::setWriteLimitFromSentForTesting(bool fromSent) { writeLimitFromSent = fromSent; }

// A limit of zero or less would not survive as the smaller number: the cap replaces it. With a cap
// of 200 ms, 30000 and 0 both become 200, while 100 stays 100.
std::chrono::milliseconds ApiClient::cappedWriteLimit(std::chrono::milliseconds limit) {
    if (!writeLimitCap) return limit;
    return limit.count() <= 0 ? *writeLimitCap : std::min(limit, *writeLimitCap);
}

namespace {

// The result for an address that is not valid or not absolute; the callers return it before any
// request is built.
ApiResult invalidAddress(const QString& url) {
    ApiResult r;
    r.failure = ApiFailure::Other;
    r.errorText = QStringLiteral("Invalid address: ") + url;
    return r;
}

// Hands the exchange to the network module, loaded by the first one. A call that got no answer
// asks the connectivity check whether the network is down: only then is it the network's fault.
QCoro::Task<ApiResult> sendThroughModule(NetRequest request) {
    QString why;
    NetBackend* backend = netBackend(&why);
    // Nothing was sent, so the module's own reason is the error text and the connectivity check is
    // not asked.
    if (!backend) co_return ApiResult::failed(ApiFailure::Other, why);
    ApiResult r = co_await backend->send(std::move(request));
    // An answer refused for its size shows that the server was reached, so it is not put down to
    // the network.
    if (!r.answered() && !r.tooLarge) r.networkDown = !(co_await Connectivity::hasNetworkNow());
    co_return r;
}

// A form POST: no content type and an empty body when there are no fields
// ("Content-Length: 0" tells the server at once that no body follows).
NetRequest formPost(QUrl url, const FormFields& fields, std::chrono::milliseconds limit, qint64 maxAnswer) {
    NetRequest r;
    r.url = std::move(url);
    r.post = true;
    if (!fields.isEmpty()) {
        r.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        r.body = ApiClient::encodeForm(fields);
    }
    r.limit = limit;
    r.maxAnswer = maxAnswer;
    return r;
}

}  // namespace

// Unlike formPost, this sets the form content type even when there are no fields, and it adds the
// caller's headers.
QCoro::Task<ApiResult> postFormWithHeaders(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           RequestHeaders headers) {
    const QUrl url(ApiClient::urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    NetRequest r;
    r.url = url;
    r.post = true;
    r.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    r.headers = std::move(headers);
    r.body = ApiClient::encodeForm(fields);
    capWrite(r, limit);
    r.maxAnswer = ApiClient::kDefaultMaxAnswer;
    co_return co_await sendThroughModule(std::move(r));
}

QCoro::Task<ApiResult> ApiClient::postForm(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           qint64 maxAnswer) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    NetRequest r = formPost(url, fields, limit, maxAnswer);
    // Replaces the plain limit that formPost has just set.
    capWrite(r, limit);
    co_return co_await sendThroughModule(std::move(r));
}

// A POST that only fetches data. It is marked as a read and skips capWrite, so the test cap does
// not shorten it.
QCoro::Task<ApiResult> ApiClient::postRead(QString path, FormFields fields, std::chrono::milliseconds limit,
                                           qint64 maxAnswer) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    NetRequest r = formPost(url, fields, limit, maxAnswer);
    r.read = true;
    // Only a caller that allows an answer above the default maximum gets this; a limit equal to
    // the default does not.
    r.offThread = maxAnswer > kDefaultMaxAnswer;
    co_return co_await sendThroughModule(std::move(r));
}

QCoro::Task<std::optional<RawJson>> ApiClient::readObject(QString path, FormFields fields,
                                                          std::chrono::milliseconds limit) {
    const ApiResult r = co_await postRead(std::move(path), std::move(fields), limit);
    // No answer and any status but 200 both give none, so a caller that must tell failures apart
    // needs postRead.
    if (!r.answered() || r.status != 200) co_return std::nullopt;
    co_return RawJson::parseObject(r.body);
}

QCoro::Task<ApiResult> ApiClient::get(QString path, FormFields query, std::chrono::milliseconds limit,
                                      qint64 maxAnswer) {
    QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    // The query is already encoded, and strict mode takes it as it stands. It replaces a query
    // that the path carried; with no fields, that one stays.
    if (!query.isEmpty()) url.setQuery(QString::fromLatin1(encodeForm(query)), QUrl::StrictMode);
    NetRequest r;
    r.url = url;
    r.read = true;
    r.offThread = maxAnswer > kDefaultMaxAnswer;
    r.limit = limit;
    r.maxAnswer = maxAnswer;
    co_return co_await sendThroughModule(std::move(r));
}

QCoro::Task<ApiResult> ApiClient::postMultipart(QString path, FormFields fields, QList<UploadFile> files,
                                                std::chrono::milliseconds limit, qint64 maxAnswer,
                                                LimitCovers covers) {
    const QUrl url(urlFor(path));
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(url.toString());
    // The body is built whole and sent once, like every POST here: a QHttpMultiPart can be
    // rewound, so Qt would send an upload a second time when the connection drops.
    const QByteArray boundary = "----pellomar" + QByteArray::number(QDateTime::currentMSecsSinceEpoch(), 16) +
                                QByteArray::number(quintptr(&fields), 16);
    QByteArray body;
    // A quote or line break in a name would end the quoted header value early, so they are
    // removed: a"b.png is sent as ab.png. Field values go into the part's body and keep theirs.
    const auto clean = [](QString text) {
        return text.remove(QLatin1Char('"')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).toUtf8();
    };
    for (const auto& [key, value] : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + clean(key) + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    }
    // The files follow the text fields, each with its own content type and its bytes unchanged.
    for (const UploadFile& f : files) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + clean(f.field) + "\"; filename=\"" +
                clean(f.fileName) + "\"\r\nContent-Type: " + f.contentType + "\r\n\r\n";
        body += f.bytes + "\r\n";
    }
    // The two dashes after the boundary mark the end of the body; with no fields and no files,
    // this line is all that is sent.
    body += "--" + boundary + "--\r\n";
    NetRequest r;
    r.url = url;
    r.post = true;
    r.body = std::move(body);
    r.contentType = QByteArray("multipart/form-data; boundary=" + boundary);
    capWrite(r, limit);
    r.maxAnswer = maxAnswer;
    r.covers = covers;
    co_return co_await sendThroughModule(std::move(r));
}

// Takes a full address instead of a path, so urlFor is not applied and a relative one is refused.
QCoro::Task<ApiResult> ApiClient::download(QString address, std::chrono::milliseconds limit, qint64 maxAnswer,
                                           bool followRedirects) {
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) co_return invalidAddress(address);
    NetRequest r;
    r.url = url;
    r.read = true;
    r.offThread = maxAnswer > kDefaultMaxAnswer;
    r.followRedirects = followRedirects;
    r.limit = limit;
    r.maxAnswer = maxAnswer;
    co_return co_await sendThroughModule(std::move(r));
}

}  // namespace app
