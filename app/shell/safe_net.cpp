#include "shell/safe_net.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace app {

namespace {
const char* const kNetworkPhrases[] = {
    "failed host lookup", "no address associated with hostname", "network is unreachable", "socketexception",
    "connection failed",  "connection refused",                  "errno",                  "xmlhttprequest",
    "connection error",   "host lookup",
};
const char* const kTechnicalMarkers[] = {
    "http://",   "https://", ".php",          "/applications/", "exception", "socketexception",
    "failed host lookup",    "clientexception", "os error",     "stack trace", "warning:", "notice:",
};

template <size_t N>
bool containsAny(const QString& lower, const char* const (&words)[N]) {
    for (const char* w : words)
        if (lower.contains(QLatin1String(w))) return true;
    return false;
}
}  // namespace

NetFailure NetFailure::fromResult(const ApiResult& r) {
    NetFailure f;
    f.text = r.errorText;
    switch (r.failure) {
        case ApiFailure::Network: f.kind = Kind::Socket; break;
        case ApiFailure::Timeout: f.kind = Kind::Timeout; break;
        default: f.kind = Kind::Other; break;
    }
    return f;
}

std::optional<QJsonObject> SafeNet::tryDecodeJsonMap(const QByteArray& body) {
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(trimmed, &err);
    if (err.error != QJsonParseError::NoError) return std::nullopt;
    if (doc.isObject()) return doc.object();
    if (doc.isArray()) {
        const QJsonArray arr = doc.array();
        if (!arr.isEmpty() && arr.first().isObject()) return arr.first().toObject();
    }
    return std::nullopt;
}

bool SafeNet::isNetworkIssue(const NetFailure& failure) {
    if (failure.kind == NetFailure::Kind::Socket) return true;
    return containsAny(failure.text.toLower(), kNetworkPhrases);
}

QString SafeNet::friendlyNetworkMessage(const NetFailure& failure) {
    if (isNetworkIssue(failure)) return kNetworkText;
    if (failure.kind == NetFailure::Kind::Timeout || failure.text.toLower().contains(QLatin1String("timed out")))
        return kTimeoutText;
    return kOtherText;
}

QString SafeNet::sanitizeServerMessage(const QString& message) { return sanitizeServerMessage(message, kFallbackText); }

QString SafeNet::sanitizeServerMessage(const QString& message, const QString& fallback) {
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty()) return fallback;
    if (containsAny(trimmed.toLower(), kTechnicalMarkers)) return fallback;
    return trimmed;
}

std::optional<Notice> OfflineSpell::handle(const NetFailure& failure) {
    const QString msg = SafeNet::friendlyNetworkMessage(failure);
    if (SafeNet::isNetworkIssue(failure)) {
        setOffline(true);
        if (offlineNoticeShown) return std::nullopt;
        offlineNoticeShown = true;
        return Notice{QString(), msg, NoticeKind::warning};
    }
    setOffline(false);
    return Notice{QString(), msg, NoticeKind::failure};
}

}  // namespace app
