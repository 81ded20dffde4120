#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

#include "shell/api_client.h"
#include "shell/notices.h"

namespace app {

// A failure as the helpers see it: a socket failure (no connection), the
// expiry of a request's time limit, or anything else, with its text form.
struct NetFailure {
    enum class Kind { Socket, Timeout, Other };
    Kind kind = Kind::Other;
    QString text;

    static NetFailure fromResult(const ApiResult& r);
};

// Helpers around server calls: decode an answer, classify a failure, turn
// it into the text shown, and keep technical detail out of shown messages.
class SafeNet {
public:
    static inline const QString kNetworkText = QStringLiteral("No internet connection. Please check your network and try again.");
    static inline const QString kTimeoutText = QStringLiteral("Request timed out. Please try again.");
    static inline const QString kOtherText = QStringLiteral("Something went wrong. Please try again.");
    static inline const QString kFallbackText = QStringLiteral("Unable to complete the request. Please try again.");

    static std::optional<QJsonObject> tryDecodeJsonMap(const QByteArray& body);
    static bool isNetworkIssue(const NetFailure& failure);
    static QString friendlyNetworkMessage(const NetFailure& failure);
    static QString sanitizeServerMessage(const QString& message);
    // The same filter with a screen's own fallback text.
    static QString sanitizeServerMessage(const QString& message, const QString& fallback);
};

// The offline state of one screen and the notice that a failure gives: a
// network failure puts the screen offline and warns once per offline spell;
// any other failure ends the spell and is shown as a failure.
struct OfflineSpell {
    bool isOffline = false;
    bool offlineNoticeShown = false;

    void setOffline(bool value) {
        isOffline = value;
        if (!value) offlineNoticeShown = false;
    }
    // The notice to show for the failure, if any.
    std::optional<Notice> handle(const NetFailure& failure);
};

}  // namespace app
