#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/notices.h"

namespace app {

// What the check after a lost answer found.
enum class WriteFound {
    Saved,     // the write is on the server: go on as after success
    NotSaved,  // it is not: keep the form, the user may send it again
    Unknown,   // the check got no answer either
};

// The one road of every request that changes data when its answer is lost
// (time limit, connection cut, an answer that cannot be read): the outcome is
// unknown, not a failure. The screen keeps its action busy (a second press
// sends nothing), says so, reloads what would show the write and goes on by
// what the reload found. The write itself is never sent again from here.
class WriteCheck {
public:
    static inline const QString kCheckingText =
        QStringLiteral("No answer from the server. Checking whether it was saved…");
    static inline const QString kNoInternetText = QStringLiteral("No internet connection");
    static inline const QString kNotSavedText = QStringLiteral("It was not saved. You can send it again.");
    static inline const QString kStillUnknownText =
        QStringLiteral("Could not find out whether it was saved. Look before sending it again.");

    // A write's result whose outcome is unknown: no readable answer came
    // (time limit, connection closed after the request left, an answer cut
    // off or, with a 2xx status, one that is not JSON). A refused connection
    // or an unknown host sent nothing: those are failures.
    static bool lost(const ApiResult& result);

    // Reloads what would show the write: true when it is there, false when
    // it is not, none when the reload got no usable answer.
    using Probe = std::function<QCoro::Task<std::optional<bool>>()>;
    using Post = std::function<void(const Notice&)>;

    // Posts the checking notice ("No internet connection" instead while the
    // connectivity check says the network is down), then runs `probe` until
    // it knows, at most `attempts` times a spacing apart; posts "not saved"
    // or "could not find out" (nothing for Saved: the caller shows its own
    // success). Returns Unknown at once when `owner` goes away. Without a
    // probe it says at once that it could not find out, as the overload below.
    static QCoro::Task<WriteFound> settle(QPointer<QObject> owner, Post post, Probe probe, int attempts = 3);

    // A write no read of the program shows (a picture upload, a registration,
    // a suggestion, a password): says at once that it could not find out (after
    // "No internet connection" while the network is down). The form stays and
    // nothing is sent again; the caller only clears its busy flag.
    static QCoro::Task<WriteFound> settle(QPointer<QObject> owner, Post post);

    // The time between two checks (1.5 s).
    static void setSpacingForTesting(std::chrono::milliseconds spacing);
};

}  // namespace app
