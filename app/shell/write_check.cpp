#include "shell/write_check.h"

#include <QHash>
#include <memory>
#include <QTimer>

#include "shell/detached_task.h"

#include "engine/await_signal.h"
#include "shell/json_value.h"
#include "shell/net_backend.h"
#include "shell/platform/platform.h"

namespace app {

namespace {
using Clock = std::chrono::steady_clock;
std::chrono::milliseconds gSpacing{2500};
std::optional<std::chrono::milliseconds> gWindow;

QCoro::Task<> pause(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setSingleShot(true);
    // Never early: a write's time past is a promise that it can no longer land.
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(ms);
    co_await engine::nextSignal(&timer, &QTimer::timeout);
}
}  // namespace

void WriteCheck::setSpacingForTesting(std::chrono::milliseconds spacing) { gSpacing = spacing; }
void WriteCheck::setUnsettledWindowForTesting(std::optional<std::chrono::milliseconds> window) { gWindow = window; }

bool WriteCheck::passing(const QString& message) {
    return message == kCheckingText || message == kStillCheckingText || message == kWaitingText;
}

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

// ---------------------------------------------------------------------------
// Unsettled writes, by what they change. They outlive the screens that sent
// them: a write the server may still be finishing holds back every later
// write to the same thing, wherever it is pressed.

namespace {

// How an unsettled write ended, for the presses that waited for it.
enum class Ended {
    Found,     // a check found it: Saved
    Absent,    // checks found it absent after its time
    Unknown,   // checks got no answer
    Answered,  // its own answer came: whatever it said, the write is no longer in doubt
    TimePast,  // an unseen write whose answer was lost: the server can no longer finish it
};

class Unsettled : public QObject {
    Q_OBJECT
public:
    QString target;
    QString key;
    WriteCheck::Look probe;  // none: nothing shows this write
    // The last check found a look-alike: what it said of it.
    QString unclear;
    bool unseen = false;
    // An unseen write whose answer was lost: held until its time is past.
    bool lost = false;
    // The answer of its send, once it came (Answered); shared with the presses waiting for it.
    std::shared_ptr<ApiResult> answer = std::make_shared<ApiResult>();
    Clock::time_point sentAt;
    std::chrono::milliseconds limit{0};
    std::chrono::milliseconds spacing{0};
    // Sent and not answered yet, or being checked: a press meanwhile waits.
    bool busy = true;
    // Once not busy: how its last check ended (Absent or Unknown).
    Ended last = Ended::Unknown;
    // Where the running check's notices go while that screen lives.
    QPointer<QObject> owner;
    WriteCheck::Post post;

    // Until then a slow server may still finish it.
    Clock::time_point deadline() const { return sentAt + (gWindow ? *gWindow : 2 * limit); }
    // After the deadline, absent reads agree only when spread over this much more.
    std::chrono::milliseconds span() const { return gWindow ? *gWindow / 4 : limit / 2; }

    void say(const QString& text, NoticeKind kind) {
        if (owner && post) post(Notice{QString(), text, kind});
    }

signals:
    void ended(int how);
};

// Never destroyed, as the detached tasks: a check still running at exit is left as it is.
QHash<QString, Unsettled*>& unsettled() {
    static auto* all = new QHash<QString, Unsettled*>;
    return *all;
}

// Takes `e` out of the list, unless a later write to its target has its place there.
void unlist(Unsettled* e) {
    auto& all = unsettled();
    const auto it = all.constFind(e->target);
    if (it != all.cend() && it.value() == e) all.erase(it);
}

// Ends `e`, dropped from the list unless it stays unsettled (Absent, Unknown).
void finish(Unsettled* e, Ended how) {
    e->busy = false;
    e->last = how;
    if (how == Ended::Found || how == Ended::Answered || how == Ended::TimePast) {
        unlist(e);
        e->deleteLater();
    }
    emit e->ended(int(how));
}

void drop(Unsettled* e) {
    unlist(e);
    if (e->busy) finish(e, Ended::Unknown);
    e->deleteLater();
}

// Reads a spacing apart until the write is found or, once its time is past,
// found absent by agreeing reads made after that moment and spread over its
// span (a server that finishes just past the window is still found); reads
// that get no answer are quiet, and past its time a few of them leave it unknown.
QCoro::Task<> runCheck(QPointer<Unsettled> e) {
    int absentPast = 0;
    int silentPast = 0;
    bool saidStill = false;
    for (int read = 0;; ++read) {
        if (read > 0) {
            co_await pause(e->spacing);
            if (!e) co_return;
        }
        const Clock::time_point readAt = Clock::now();
        const bool past = readAt >= e->deadline();
        const bool spread = readAt >= e->deadline() + e->span();
        const WriteCheck::Look probe = e->probe;
        const WriteCheck::Seen seen = co_await probe();
        if (!e) co_return;
        if (seen.isUnclear()) {
            // Another write could explain what is there: say what, claim nothing.
            e->unclear = seen.lookAlike;
            e->say(seen.lookAlike, NoticeKind::warning);
            finish(e, Ended::Unknown);
            co_return;
        }
        const std::optional<bool> found = seen.there;
        if (found && *found) {
            finish(e, Ended::Found);
            co_return;
        }
        if (past) {
            if (found)
                ++absentPast;
            else
                ++silentPast;
            if (found && spread && absentPast >= WriteCheck::kAgreeingReads) {
                e->say(WriteCheck::kNotSavedText, NoticeKind::warning);
                finish(e, Ended::Absent);
                co_return;
            }
            if (silentPast >= WriteCheck::kAgreeingReads) {
                e->say(WriteCheck::kStillUnknownText, NoticeKind::failure);
                finish(e, Ended::Unknown);
                co_return;
            }
        } else if (found && !saidStill) {
            // The server may still be finishing it: no "not saved" before its time.
            saidStill = true;
            e->say(WriteCheck::kStillCheckingText, NoticeKind::warning);
        }
    }
}

// An unseen write whose answer was lost holds its target until the server
// can no longer finish it.
QCoro::Task<> holdUntilPast(QPointer<Unsettled> e) {
    while (e && Clock::now() < e->deadline())
        co_await pause(std::chrono::ceil<std::chrono::milliseconds>(e->deadline() - Clock::now()));
    if (e && e->busy) finish(e, Ended::TimePast);
}

// Waits for `e` to end (Unknown when it was dropped unsettled).
QCoro::Task<Ended> waitFor(QPointer<Unsettled> e) {
    if (!e) co_return Ended::Unknown;
    if (!e->busy) co_return e->last;
    const auto r = co_await engine::nextSignal(e.data(), &Unsettled::ended);
    co_return r ? Ended(r.first()) : Ended::Unknown;
}

// Checks `e` (again), its notices to `owner`.
void startCheck(Unsettled* e, QPointer<QObject> owner, WriteCheck::Post post) {
    e->owner = owner;
    e->post = std::move(post);
    e->busy = true;
    startDetached(runCheck(QPointer<Unsettled>(e)));
}

// Saved; when it was an earlier write with other values, this press's own was
// not sent, and the screen says so.
WriteGate::Outcome saved(const WriteCheck::Post& post, bool earlier) {
    if (earlier) post(Notice{QString(), WriteCheck::kEarlierKeptText, NoticeKind::warning});
    WriteGate::Outcome o;
    o.found = WriteFound::Saved;
    o.earlier = earlier;
    return o;
}

WriteGate::Outcome unsettledOutcome(WriteFound found) {
    WriteGate::Outcome o;
    o.found = found;
    return o;
}

}  // namespace

QString WriteGate::targetOf(const QString& what, const QStringList& ids) {
    FormFields parts{{QString(), what}};
    for (const QString& id : ids) parts.append({QString(), id.trimmed().toLower().remove(QLatin1Char(' '))});
    return keyOf(parts);
}

bool WriteGate::pending(const QString& target) { return unsettled().contains(target); }

QCoro::Task<bool> WriteGate::after(QPointer<QObject> owner, WriteCheck::Post post, QString target) {
    Unsettled* e = unsettled().value(target);
    if (!e || !e->unseen || !e->busy) co_return bool(owner);
    post(Notice{QString(), WriteCheck::kWaitingText, NoticeKind::warning});
    co_await waitFor(QPointer<Unsettled>(e));
    co_return bool(owner);
}

void WriteGate::forget(const QString& target) {
    if (Unsettled* e = unsettled().value(target)) drop(e);
}

void WriteGate::clearForTesting() {
    const auto all = unsettled().values();
    unsettled().clear();
    for (Unsettled* e : all) delete e;  // a press waiting on one ends as Unknown
}

QCoro::Task<WriteGate::Outcome> WriteGate::send(QPointer<QObject> owner, WriteCheck::Post post, Write write) {
    if (Unsettled* e = unsettled().value(write.target)) {
        // An earlier write to the same thing is in doubt: it decides first.
        const QPointer<Unsettled> earlier(e);
        const bool other = e->key != write.key;
        // Kept apart: an entry that ends is deleted soon after.
        const WriteCheck::Look earlierProbe = e->probe;
        const QPointer<QObject> earlierOwner = e->owner;
        if (e->unseen) {
            // Nothing shows it. Sent again with the same values, it could only be
            // stored twice: that could not be found out. Other values (and a write
            // whose copy the server refuses) wait until the earlier write can no
            // longer land over them, or its answer came.
            const bool waits = other || write.repeatable;
            if (!waits && e->lost) {
                post(Notice{QString(), WriteCheck::kStillUnknownText, NoticeKind::failure});
                co_return unsettledOutcome(WriteFound::Unknown);
            }
            const std::shared_ptr<const ApiResult> answer = e->answer;
            post(Notice{QString(), waits ? WriteCheck::kWaitingText : WriteCheck::kStillCheckingText,
                        NoticeKind::warning});
            const Ended how = co_await waitFor(earlier);
            if (!owner) co_return Outcome{};
            if (!waits) {
                // Its answer came: it stands for this press too when it was taken.
                if (how != Ended::Answered) {
                    post(Notice{QString(), WriteCheck::kStillUnknownText, NoticeKind::failure});
                    co_return unsettledOutcome(WriteFound::Unknown);
                }
                if (!write.accepted || write.accepted(*answer)) co_return saved(post, false);
            }
        } else if (e->busy) {
            post(Notice{QString(), WriteCheck::kStillCheckingText, NoticeKind::warning});
            const Ended how = co_await waitFor(earlier);
            if (!owner) co_return Outcome{};
            switch (how) {
                case Ended::Found: co_return saved(post, other);
                case Ended::Unknown:
                    // Its check said so where it was pressed; said here too when that was another screen.
                    if (earlierOwner != owner)
                        post(Notice{QString(), WriteCheck::kStillUnknownText, NoticeKind::failure});
                    co_return unsettledOutcome(WriteFound::Unknown);
                case Ended::Absent:
                case Ended::TimePast: break;
                case Ended::Answered: {
                    // Its answer came (and was shown where it was sent): a look at
                    // what it changed tells whether this one is still to be sent.
                    if (!earlierProbe) break;
                    const std::optional<bool> seen = (co_await earlierProbe()).there;
                    if (!owner) co_return Outcome{};
                    if (!seen) {
                        post(Notice{QString(), WriteCheck::kStillUnknownText, NoticeKind::failure});
                        co_return unsettledOutcome(WriteFound::Unknown);
                    }
                    if (*seen) co_return saved(post, other);
                    co_return co_await WriteGate::send(owner, post, write);  // nothing of it stored: send this one
                }
            }
        } else if (e->last == Ended::Absent) {
            // Found absent after its time: one more read, since it may have come since.
            const std::optional<bool> seen = (co_await earlierProbe()).there;
            if (!owner) co_return Outcome{};
            if (!seen) {
                post(Notice{QString(), WriteCheck::kStillUnknownText, NoticeKind::failure});
                co_return unsettledOutcome(WriteFound::Unknown);
            }
            if (*seen) {
                if (earlier) finish(earlier, Ended::Found);
                co_return saved(post, other);
            }
        } else {
            // Left unknown: the whole check again; nothing is sent on this press.
            const bool network = co_await Connectivity::hasNetworkNow();
            if (!owner) co_return Outcome{};
            if (earlier && !earlier->busy) {
                post(Notice{QString(), network ? WriteCheck::kCheckingText : WriteCheck::kNoInternetText,
                            NoticeKind::warning});
                startCheck(earlier, owner, post);
            }
            const Ended how = co_await waitFor(earlier);
            if (!owner) co_return Outcome{};
            if (how == Ended::Found) co_return saved(post, other);
            co_return unsettledOutcome(how == Ended::Absent ? WriteFound::NotSaved : WriteFound::Unknown);
        }
        if (earlier) drop(earlier);  // absent, or past its time: this write goes out
    }

    // A write that only a read can tell apart, with no read to compare with,
    // could never be settled if its answer were lost: it is not sent.
    if (!write.look && write.probe) {
        write.look = [probe = write.probe]() -> QCoro::Task<WriteCheck::Seen> {
            const WriteCheck::Probe p = probe;
            co_return WriteCheck::Seen(co_await p());
        };
    }
    if (!write.unseen && !write.look) {
        post(Notice{QString(), WriteCheck::kNotSentText, NoticeKind::failure});
        Outcome blind = unsettledOutcome(WriteFound::Unknown);
        blind.blind = true;
        co_return blind;
    }

    // In doubt from the send on: a press elsewhere meanwhile waits for this write.
    auto* e = new Unsettled;
    e->target = write.target;
    e->key = write.key;
    e->probe = write.look;
    e->unseen = write.unseen;
    e->sentAt = Clock::now();
    e->limit = write.limit;
    e->spacing = std::max(gSpacing, write.limit / 10);
    e->owner = owner;
    e->post = post;
    if (Unsettled* old = unsettled().value(write.target)) drop(old);
    unsettled().insert(write.target, e);
    const QPointer<Unsettled> entry(e);

    Outcome out;
    out.sent = true;
    const Send send = write.send;
    out.result = co_await send();
    if (!WriteCheck::lost(out.result)) {
        if (entry) {
            *entry->answer = out.result;
            finish(entry, Ended::Answered);
        }
        co_return out;
    }
    if (write.unseen) {
        // Nothing shows this write: it cannot be settled, and it holds its target
        // until the server can no longer finish it.
        if (entry) {
            entry->lost = true;
            startDetached(holdUntilPast(entry));
        }
        if (!owner) co_return out;
        out.found = co_await WriteCheck::settle(owner, post);
        co_return out;
    }
    // The outcome is unknown: the check belongs to the target from now on,
    // whether or not the screen stays.
    const bool network = co_await Connectivity::hasNetworkNow();
    if (!entry) co_return out;
    if (owner)
        post(Notice{QString(), network ? WriteCheck::kCheckingText : WriteCheck::kNoInternetText,
                    NoticeKind::warning});
    startCheck(entry, owner, post);
    if (!owner) co_return out;
    const Ended how = co_await waitFor(entry);
    out.found = how == Ended::Found ? WriteFound::Saved : how == Ended::Absent ? WriteFound::NotSaved : WriteFound::Unknown;
    out.unclear = how == Ended::Unknown && entry && !entry->unclear.isEmpty();
    co_return out;
}

}  // namespace app

#include "write_check.moc"
