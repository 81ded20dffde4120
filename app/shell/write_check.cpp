#include "shell/write_check.h"

#include <QTimer>

#include "engine/await_signal.h"
#include "shell/json_value.h"
#include "shell/net_backend.h"
#include "shell/platform/platform.h"

namespace app {

namespace {
std::chrono::milliseconds gSpacing{2500};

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
            return r.networkError != neterror::kConnectionRefused && r.networkError != neterror::kHostNotFound &&
                   r.networkError != neterror::kProxyConnectionRefused && r.networkError != neterror::kProxyNotFound;
        case ApiFailure::Other: return r.tooLarge;
        case ApiFailure::None:
            if (r.status < 200 || r.status > 299) return false;
        {
            // A malformed UTF-8 sequence does not make an answer unreadable: it is read with a replacement.
            // Every write is answered with an object: "[]" or "null" says nothing of the outcome.
            const auto json = JsonValue::parse(QString::fromUtf8(r.body.trimmed()).toUtf8());
            return !json || !json->isObject();
        }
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

QCoro::Task<WriteFound> WriteCheck::settle(QPointer<QObject> owner, Post post, Probe probe, bool quietNotSaved) {
    if (!probe) co_return co_await settle(owner, post);
    const bool network = co_await Connectivity::hasNetworkNow();
    if (!owner) co_return WriteFound::Unknown;
    post(Notice{QString(), network ? kCheckingText : kNoInternetText, NoticeKind::warning});
    // A write can reach the server after the time limit: "not saved" needs
    // absent reads spread over a pause, not one read at the limit.
    int absent = 0;
    for (int read = 0; read < kMostReads; ++read) {
        if (read > 0) {
            co_await pause(gSpacing);
            if (!owner) co_return WriteFound::Unknown;
        }
        const std::optional<bool> found = co_await probe();
        if (!owner) co_return WriteFound::Unknown;
        if (found && *found) co_return WriteFound::Saved;
        if (found && ++absent >= kAgreeingReads) {
            if (!quietNotSaved) post(Notice{QString(), kNotSavedText, NoticeKind::warning});
            co_return WriteFound::NotSaved;
        }
    }
    post(Notice{QString(), kStillUnknownText, NoticeKind::failure});
    co_return WriteFound::Unknown;
}

QString WriteGate::keyOf(const FormFields& fields, const QStringList& ignoring) {
    QString key;
    for (const auto& [name, value] : fields) {
        if (ignoring.contains(name)) continue;
        // Lengths first, so that no value can pass for several fields.
        key += QString::number(name.size()) + QLatin1Char(':') + name + QString::number(value.size()) +
               QLatin1Char(':') + value;
    }
    return key;
}

QCoro::Task<WriteGate::Outcome> WriteGate::send(QPointer<QObject> owner, WriteCheck::Post post, QString key,
                                                 WriteCheck::Probe probe, Send send) {
    if (pending_ && pending_->key != key) pending_.reset();
    if (pending_) {
        // Settle the earlier send of this write before sending it again.
        const WriteCheck::Probe earlier = pending_->probe;
        WriteFound found = WriteFound::Unknown;
        if (pending_->found == WriteFound::Unknown) {
            found = co_await WriteCheck::settle(owner, post, earlier, true);
        } else {
            const std::optional<bool> seen = co_await earlier();
            if (!owner) co_return Outcome{};
            found = !seen ? WriteFound::Unknown : *seen ? WriteFound::Saved : WriteFound::NotSaved;
            if (found == WriteFound::Unknown) post(Notice{QString(), WriteCheck::kStillUnknownText, NoticeKind::failure});
        }
        if (!owner) co_return Outcome{};
        if (found == WriteFound::Saved) {
            pending_.reset();
            co_return Outcome{ApiResult{}, WriteFound::Saved};
        }
        if (found == WriteFound::Unknown) {
            pending_->found = WriteFound::Unknown;
            co_return Outcome{ApiResult{}, WriteFound::Unknown};
        }
        pending_.reset();  // absent, as reads spread over time agree: send it
    }
    Outcome out;
    out.sent = true;
    out.result = co_await send();
    if (!owner) co_return out;
    if (!WriteCheck::lost(out.result)) co_return out;
    out.found = co_await WriteCheck::settle(owner, post, probe);
    if (!owner) co_return out;
    if (probe && *out.found != WriteFound::Saved) pending_ = Pending{key, probe, *out.found};
    co_return out;
}

}  // namespace app
