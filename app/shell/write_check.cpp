#include "shell/write_check.h"

#include <QNetworkReply>
#include <QTimer>

#include "engine/await_signal.h"
#include "shell/json_value.h"
#include "shell/platform/platform.h"

namespace app {

namespace {
std::chrono::milliseconds gSpacing{1500};

QCoro::Task<> pause(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await engine::nextSignal(&timer, &QTimer::timeout);
}
}  // namespace

void WriteCheck::setSpacingForTesting(std::chrono::milliseconds spacing) { gSpacing = spacing; }

bool WriteCheck::lost(const ApiResult& r) {
    switch (r.failure) {
        case ApiFailure::Timeout: return true;
        case ApiFailure::Network:
            // Nothing left the machine for these.
            return r.networkError != QNetworkReply::ConnectionRefusedError &&
                   r.networkError != QNetworkReply::HostNotFoundError &&
                   r.networkError != QNetworkReply::ProxyConnectionRefusedError &&
                   r.networkError != QNetworkReply::ProxyNotFoundError;
        case ApiFailure::Other: return r.tooLarge;
        case ApiFailure::None:
            if (r.status < 200 || r.status > 299) return false;
            // A malformed UTF-8 sequence does not make an answer unreadable: it is read with a replacement.
            return !JsonValue::parse(QString::fromUtf8(r.body.trimmed()).toUtf8()).has_value();
    }
    return false;
}

QCoro::Task<WriteFound> WriteCheck::settle(QPointer<QObject> owner, Post post) {
    const bool network = co_await Connectivity::hasNetworkNow();
    if (!owner) co_return WriteFound::Unknown;
    // Nothing the program can read shows this write.
    if (!network) post(Notice{QString(), kNoInternetText, NoticeKind::warning});
    post(Notice{QString(), kStillUnknownText, NoticeKind::failure});
    co_return WriteFound::Unknown;
}

QCoro::Task<WriteFound> WriteCheck::settle(QPointer<QObject> owner, Post post, Probe probe, int attempts) {
    if (!probe) co_return co_await settle(owner, post);
    const bool network = co_await Connectivity::hasNetworkNow();
    if (!owner) co_return WriteFound::Unknown;
    post(Notice{QString(), network ? kCheckingText : kNoInternetText, NoticeKind::warning});
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            co_await pause(gSpacing);
            if (!owner) co_return WriteFound::Unknown;
        }
        const std::optional<bool> found = co_await probe();
        if (!owner) co_return WriteFound::Unknown;
        if (found) {
            if (*found) co_return WriteFound::Saved;
            post(Notice{QString(), kNotSavedText, NoticeKind::warning});
            co_return WriteFound::NotSaved;
        }
    }
    post(Notice{QString(), kStillUnknownText, NoticeKind::failure});
    co_return WriteFound::Unknown;
}

}  // namespace app
