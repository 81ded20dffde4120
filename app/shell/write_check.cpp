#include "shell/write_check.h"

#include <QHash>
#include <algorithm>
#include <utility>
#include <deque>
#include <memory>
#include <QTimer>

#include "shell/detached_task.h"

#include "engine/await_signal.h"
#include "shell/json_value.h"
#include "shell/net_backend.h"
#include "shell/platform/platform.h"
#include "shell/preferences.h"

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
        case ApiFailure::None: {
            // A gateway in front of the server answers these when it stopped
            // waiting: the server may still finish the write.
            if (r.status == 502 || r.status == 504) return true;
            const bool ok = r.status >= 200 && r.status <= 299;
            if (!ok && (r.status < 500 || r.status > 599)) return false;
            // A malformed UTF-8 sequence does not make an answer unreadable: it is read with a replacement.
            // Every write is answered with an object: "[]" or "null" says nothing of the outcome, and
            // a 5xx that is not the server's object is a gateway's or a crash's.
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
// The targets' states. They outlive the screens that sent their writes: a
// write the server may still be finishing holds back every later write to the
// same thing, wherever it is pressed.

namespace {

// How the last write to a target stands.
enum class Phase {
    Open,      // nothing sent to it yet: a press is deciding
    OnWire,    // sent, not answered yet
    Checking,  // its answer was lost: reads are running
    Held,      // an unseen write whose answer was lost, until its time and margin are past
    Answered,  // its own answer came: whatever it said, it is no longer in doubt
    Found,     // a check found it
    Absent,    // checks found it absent after its time
    Unknown,   // checks got no answer
    Unclear,   // a check found a look-alike another write could explain
    TimePast,  // an unseen write held until the server could no longer finish it
};

// One run of a check of a target's last write, and how it ended.
class CheckRun : public QObject {
    Q_OBJECT
public:
    bool over = false;
    Phase end = Phase::Unknown;
    // Where its notices went.
    QPointer<QObject> owner;
    // Runs as it ends, right after its last notice: the press whose write it
    // checks gives its screen the outcome on the same turn of the loop.
    std::function<void(Phase)> then;
signals:
    void done();
};

int gOrder = 0;  // the order presses and targets were made in, for the list of changes under way

class Press : public QObject {
    Q_OBJECT
public:
    WriteGate::Write write;
    QPointer<QObject> owner;
    WriteCheck::Post post;
    int order = ++gOrder;
    // The check this press waited through, if any: it decides on its end
    // without running another.
    std::shared_ptr<CheckRun> waitedThrough;
    bool done = false;
    WriteGate::Outcome outcome;

    // Notices go to the press's screen while it lives, and nowhere after.
    void say(const QString& text, NoticeKind kind) const {
        if (owner && post) post(Notice{QString(), text, kind});
    }
    void finish(WriteGate::Outcome o) {
        outcome = std::move(o);
        done = true;
        emit ended();
    }
signals:
    void ended();
};

// One target: how its last write stands, and the presses waiting, in order.
class Entry : public QObject {
    Q_OBJECT
public:
    QString target;
    int order = ++gOrder;
    // The last write sent to it.
    QString key;
    QString description;
    WriteCheck::Look look;  // none: nothing shows it
    bool unseen = false;
    Clock::time_point sentAt;
    std::chrono::milliseconds limit{0};
    std::chrono::milliseconds spacing{0};
    int sends = 0;
    Phase phase = Phase::Open;
    ApiResult answer;                 // once Answered
    QString lookAlike;                // once Unclear: what was found
    std::shared_ptr<CheckRun> check;  // the last check of the last write
    // Where a running check's notices go while that screen lives.
    QPointer<QObject> owner;
    WriteCheck::Post post;
    std::deque<std::shared_ptr<Press>> queue;
    bool cleared = false;  // dropped between tests: everything waiting on it ends

    // Something of it is on its way, checked or held: no press decides meanwhile.
    bool busy() const { return phase == Phase::OnWire || phase == Phase::Checking || phase == Phase::Held; }
    // Until then a slow server may still finish it.
    Clock::time_point deadline() const { return sentAt + (gWindow ? *gWindow : 2 * limit); }
    // Past the deadline, absent reads agree only when spread over this much more;
    // an unseen write is held as long.
    std::chrono::milliseconds span() const { return gWindow ? *gWindow / 4 : limit / 2; }
    Clock::time_point pastMargin() const { return deadline() + span(); }

    void say(const QString& text, NoticeKind kind) const {
        if (owner && post) post(Notice{QString(), text, kind});
    }

signals:
    void changed();
};

QHash<QString, std::shared_ptr<Entry>>& entries() {
    static auto* all = new QHash<QString, std::shared_ptr<Entry>>;
    return *all;
}

// The changes the last run left under way, read before this run writes its own.
std::optional<QStringList>& leftOver() {
    static std::optional<QStringList> left;
    if (!left) left = Preferences::instance().value(WriteGate::kUnderwayKey).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return left;
}

QString described(const QString& d) { return d.isEmpty() ? QStringLiteral("a change") : d; }

// Keeps the preference in step with the changes under way (and those the last
// run left, until they are taken).
void storeUnderway() {
    const QString now = (*leftOver() + WriteGate::underway().all()).join(QLatin1Char('\n'));
    Preferences& store = Preferences::instance();
    if (now != store.value(WriteGate::kUnderwayKey)) {
        if (now.isEmpty())
            store.remove(WriteGate::kUnderwayKey);
        else
            store.setString(WriteGate::kUnderwayKey, now);
    }
    emit WriteGate::watch().changed();
}

// Tells the presses waiting on `e` that it changed; a settled target nobody
// waits for leaves the list.
void changed(const std::shared_ptr<Entry>& e) {
    const bool settled = e->phase == Phase::Open || e->phase == Phase::Answered || e->phase == Phase::Found ||
                         e->phase == Phase::TimePast;
    if (!e->cleared && settled && e->queue.empty()) {
        const auto it = entries().constFind(e->target);
        if (it != entries().cend() && it.value() == e) entries().erase(it);
    }
    emit e->changed();
    storeUnderway();
}

// Reads a spacing apart until the write is found or, once its time is past,
// found absent by agreeing reads made after that moment and spread over its
// span (a server that finishes just past the window is still found); reads
// that get no answer are quiet, and past its time a few of them leave it unknown.
QCoro::Task<> runCheck(std::shared_ptr<Entry> e, std::shared_ptr<CheckRun> run) {
    int absentPast = 0;
    int silentPast = 0;
    bool saidStill = false;
    Phase end = Phase::Unknown;
    for (int read = 0; !e->cleared; ++read) {
        if (read > 0) {
            co_await pause(e->spacing);
            if (e->cleared) break;
        }
        const Clock::time_point readAt = Clock::now();
        const bool past = readAt >= e->deadline();
        const bool spread = readAt >= e->pastMargin();
        const WriteCheck::Look look = e->look;
        const WriteCheck::Seen seen = co_await look();
        if (e->cleared) break;
        if (seen.isUnclear()) {
            // Another write could explain what is there: say what, claim nothing.
            e->lookAlike = seen.lookAlike;
            e->say(seen.lookAlike, NoticeKind::warning);
            end = Phase::Unclear;
            break;
        }
        const std::optional<bool> found = seen.there;
        if (found && *found) {
            end = Phase::Found;
            break;
        }
        if (past) {
            if (found)
                ++absentPast;
            else
                ++silentPast;
            if (found && spread && absentPast >= WriteCheck::kAgreeingReads) {
                e->say(WriteCheck::kNotSavedText, NoticeKind::warning);
                end = Phase::Absent;
                break;
            }
            if (silentPast >= WriteCheck::kAgreeingReads) {
                e->say(WriteCheck::kStillUnknownText, NoticeKind::failure);
                break;
            }
        } else if (found && !saidStill) {
            // The server may still be finishing it: no "not saved" before its time.
            saidStill = true;
            e->say(WriteCheck::kStillCheckingText, NoticeKind::warning);
        }
    }
    run->end = end;
    run->over = true;
    if (!e->cleared) {
        e->phase = end;
        changed(e);
    }
    if (const auto then = std::exchange(run->then, {})) then(end);
    emit run->done();
}

// Checks the target's last write (again), its notices to `owner`. Every press
// waiting meanwhile decides on this check's end.
std::shared_ptr<CheckRun> startCheck(const std::shared_ptr<Entry>& e, QPointer<QObject> owner, WriteCheck::Post post,
                                     std::shared_ptr<CheckRun> run = std::make_shared<CheckRun>()) {
    run->owner = owner;
    e->owner = owner;
    e->post = std::move(post);
    e->check = run;
    e->phase = Phase::Checking;
    for (const auto& p : e->queue) p->waitedThrough = run;
    changed(e);
    startDetached(runCheck(e, run));
    return run;
}

QCoro::Task<Phase> endOf(std::shared_ptr<CheckRun> run) {
    if (!run->over) co_await engine::nextSignal(run.get(), &CheckRun::done);
    co_return run->end;
}

// An unseen write whose answer was lost holds its target until the server can
// no longer finish it, with the same margin past its window as a checked write.
QCoro::Task<> holdUntilPast(std::shared_ptr<Entry> e, int send) {
    const auto holding = [&] { return !e->cleared && e->sends == send && e->phase == Phase::Held; };
    while (holding() && Clock::now() < e->pastMargin())
        co_await pause(std::chrono::ceil<std::chrono::milliseconds>(e->pastMargin() - Clock::now()));
    if (holding()) {
        e->phase = Phase::TimePast;
        changed(e);
    }
}

WriteGate::Outcome unsettledOutcome(WriteFound found) {
    WriteGate::Outcome o;
    o.found = found;
    return o;
}

WriteGate::Outcome unclearOutcome() {
    WriteGate::Outcome o = unsettledOutcome(WriteFound::Unknown);
    o.unclear = true;
    return o;
}

WriteGate::Outcome stillUnknown(const Press& p) {
    p.say(WriteCheck::kStillUnknownText, NoticeKind::failure);
    return unsettledOutcome(WriteFound::Unknown);
}

// Saved; when it was an earlier write with other values, this press's own was
// not sent, and the screen says so.
WriteGate::Outcome saved(const Press& p, bool earlier) {
    if (earlier) p.say(WriteCheck::kEarlierKeptText, NoticeKind::warning);
    WriteGate::Outcome o;
    o.found = WriteFound::Saved;
    o.earlier = earlier;
    return o;
}

// One read of the target's last write.
QCoro::Task<WriteCheck::Seen> readLast(std::shared_ptr<Entry> e) {
    const WriteCheck::Look look = e->look;
    if (!look) co_return WriteCheck::Seen(std::nullopt);
    co_return co_await look();
}

// The first press of the queue decides by the target's state as it is now
// (nothing of it on its way or checked): an outcome, or none to send it.
QCoro::Task<std::optional<WriteGate::Outcome>> decide(std::shared_ptr<Entry> e, std::shared_ptr<Press> p) {
    const WriteGate::Write& w = p->write;
    const bool other = e->key != w.key;
    // This press waited for the check that ended it as it stands: that check decides.
    const bool waitedCheck = p->waitedThrough && p->waitedThrough == e->check;
    switch (e->phase) {
        case Phase::Open: co_return std::nullopt;
        case Phase::OnWire:
        case Phase::Checking:
        case Phase::Held: co_return stillUnknown(*p);  // never here: a press decides only on a settled state
        case Phase::TimePast:
            // Other values (and a write whose copy the server refuses) go out now
            // that the earlier one can no longer land over them; the same values
            // could only be stored twice, and whether the first was could not be found out.
            if (other || w.repeatable) co_return std::nullopt;
            co_return stillUnknown(*p);
        case Phase::Answered: {
            // Whatever its answer said, it is settled: other values are a new change.
            if (other) co_return std::nullopt;
            if (e->unseen) {
                // It stands for this press too when it was taken.
                if (!w.accepted || w.accepted(e->answer)) co_return saved(*p, false);
                co_return std::nullopt;
            }
            // A look at what it changed tells whether this one is still to be sent.
            const WriteCheck::Seen seen = co_await readLast(e);
            if (e->cleared) co_return unsettledOutcome(WriteFound::Unknown);
            if (seen.isUnclear()) {
                p->say(seen.lookAlike, NoticeKind::warning);
                co_return unclearOutcome();
            }
            if (!seen.there) co_return stillUnknown(*p);
            if (*seen.there) co_return saved(*p, false);
            co_return std::nullopt;
        }
        case Phase::Found: co_return saved(*p, other);
        case Phase::Absent: {
            // Absent after its time: sent, unless it may have come since the check that said so.
            if (waitedCheck) co_return std::nullopt;
            const WriteCheck::Seen seen = co_await readLast(e);
            if (e->cleared) co_return unsettledOutcome(WriteFound::Unknown);
            if (seen.isUnclear()) {
                e->lookAlike = seen.lookAlike;
                e->phase = Phase::Unclear;
                p->say(seen.lookAlike, NoticeKind::warning);
                co_return unclearOutcome();
            }
            if (!seen.there) co_return stillUnknown(*p);
            if (*seen.there) {
                e->phase = Phase::Found;
                co_return saved(*p, other);
            }
            co_return std::nullopt;
        }
        case Phase::Unknown:
        case Phase::Unclear: {
            if (e->phase == Phase::Unclear && Clock::now() >= e->pastMargin()) {
                // Past its time: the user was told to look. One read: its own
                // write there is Saved; anything else lets this press go out.
                const WriteCheck::Seen seen = co_await readLast(e);
                if (e->cleared) co_return unsettledOutcome(WriteFound::Unknown);
                if (!seen.isUnclear() && seen.there && *seen.there) {
                    e->phase = Phase::Found;
                    co_return saved(*p, other);
                }
                co_return std::nullopt;
            }
            if (waitedCheck) {
                // Its check said so where it was pressed; said here too when that was another screen.
                const bool unclear = e->phase == Phase::Unclear;
                if (e->check->owner != p->owner)
                    p->say(unclear ? e->lookAlike : WriteCheck::kStillUnknownText,
                           unclear ? NoticeKind::warning : NoticeKind::failure);
                co_return unclear ? unclearOutcome() : unsettledOutcome(WriteFound::Unknown);
            }
            // The whole check again; nothing is sent on this press.
            const bool network = co_await Connectivity::hasNetworkNow();
            if (e->cleared) co_return unsettledOutcome(WriteFound::Unknown);
            p->say(network ? WriteCheck::kCheckingText : WriteCheck::kNoInternetText, NoticeKind::warning);
            const std::shared_ptr<CheckRun> run = startCheck(e, p->owner, p->post);
            const Phase end = co_await endOf(run);
            switch (end) {
                case Phase::Found: co_return saved(*p, other);
                case Phase::Absent: co_return unsettledOutcome(WriteFound::NotSaved);
                case Phase::Unclear: co_return unclearOutcome();
                default: co_return unsettledOutcome(WriteFound::Unknown);
            }
        }
    }
    co_return std::nullopt;
}

void leaveQueue(const std::shared_ptr<Entry>& e, const std::shared_ptr<Press>& p) {
    const auto it = std::find(e->queue.begin(), e->queue.end(), p);
    if (it != e->queue.end()) e->queue.erase(it);
}

// One press, from its place in the target's queue to its outcome. It belongs
// to the gate: it runs to its end whether or not its screen lives.
QCoro::Task<> runPress(std::shared_ptr<Press> p) {
    const WriteGate::Write& w = p->write;
    std::shared_ptr<Entry> e = entries().value(w.target);
    if (!e) {
        e = std::make_shared<Entry>();
        e->target = w.target;
        entries().insert(w.target, e);
    }
    if (e->unseen && e->phase == Phase::Held && e->key == w.key && !w.repeatable) {
        // Nothing shows the earlier write. Sent again with the same values, it
        // could only be stored twice: that could not be found out.
        p->finish(stillUnknown(*p));
        co_return;
    }
    e->queue.push_back(p);
    if (e->phase == Phase::Checking) p->waitedThrough = e->check;
    if (e->busy() || e->queue.front() != p) {
        // Other values (and a write whose copy the server refuses) wait until the
        // earlier unseen write can no longer land over them, or its answer came.
        const bool waits = e->unseen && (e->key != w.key || w.repeatable);
        p->say(waits ? WriteCheck::kWaitingText : WriteCheck::kStillCheckingText, NoticeKind::warning);
    }
    storeUnderway();
    while (!e->cleared && (e->busy() || e->queue.front() != p))
        co_await engine::nextSignal(e.get(), &Entry::changed);
    if (e->cleared) {
        p->finish(unsettledOutcome(WriteFound::Unknown));
        co_return;
    }

    const std::optional<WriteGate::Outcome> decided = co_await decide(e, p);
    if (decided || e->cleared) {
        leaveQueue(e, p);
        changed(e);
        p->finish(decided.value_or(unsettledOutcome(WriteFound::Unknown)));
        co_return;
    }

    // A write that only a read can tell apart, with no read to compare with,
    // could never be settled if its answer were lost: it is not sent.
    WriteCheck::Look look = w.look;
    if (!look && w.probe) {
        look = [probe = w.probe]() -> QCoro::Task<WriteCheck::Seen> {
            const WriteCheck::Probe read = probe;
            co_return WriteCheck::Seen(co_await read());
        };
    }
    if (!w.unseen && !look) {
        leaveQueue(e, p);
        changed(e);
        p->say(WriteCheck::kNotSentText, NoticeKind::failure);
        WriteGate::Outcome blind = unsettledOutcome(WriteFound::Unknown);
        blind.blind = true;
        p->finish(blind);
        co_return;
    }

    // In doubt from the send on: every later press waits for this write.
    e->key = w.key;
    e->description = w.description;
    e->look = look;
    e->unseen = w.unseen;
    e->sentAt = Clock::now();
    e->limit = w.limit;
    e->spacing = std::max(gSpacing, w.limit / 10);
    e->answer = ApiResult();
    e->lookAlike.clear();
    e->check.reset();
    e->owner = p->owner;
    e->post = p->post;
    e->phase = Phase::OnWire;
    const int send = ++e->sends;
    leaveQueue(e, p);
    changed(e);

    WriteGate::Outcome out;
    out.sent = true;
    const WriteGate::Send request = w.send;
    out.result = co_await request();
    if (e->cleared) {
        p->finish(out);
        co_return;
    }
    if (!WriteCheck::lost(out.result)) {
        e->answer = out.result;
        e->phase = Phase::Answered;
        changed(e);
        p->finish(out);
        co_return;
    }
    if (w.unseen) {
        // Nothing shows this write: it cannot be settled, and it holds its target
        // until the server can no longer finish it.
        e->phase = Phase::Held;
        changed(e);
        startDetached(holdUntilPast(e, send));
        out.found = WriteFound::Unknown;
        if (p->owner) out.found = co_await WriteCheck::settle(p->owner, p->post);
        p->finish(out);
        co_return;
    }
    // The outcome is unknown: the check belongs to the target from now on,
    // whether or not the screen stays.
    const bool network = co_await Connectivity::hasNetworkNow();
    if (e->cleared) {
        out.found = WriteFound::Unknown;
        p->finish(out);
        co_return;
    }
    p->say(network ? WriteCheck::kCheckingText : WriteCheck::kNoInternetText, NoticeKind::warning);
    const auto outcomeOf = [p, out](Phase end) mutable {
        out.found = end == Phase::Found    ? WriteFound::Saved
                    : end == Phase::Absent ? WriteFound::NotSaved
                                           : WriteFound::Unknown;
        out.unclear = end == Phase::Unclear;
        p->finish(out);
    };
    // Set before the check starts: a check whose reads answer at once ends inside startCheck.
    auto run = std::make_shared<CheckRun>();
    run->then = outcomeOf;
    startCheck(e, p->owner, p->post, run);
}

}  // namespace

QString WriteGate::targetOf(const QString& what, const QStringList& ids) {
    FormFields parts{{QString(), what}};
    for (const QString& id : ids) parts.append({QString(), id.trimmed().toLower().remove(QLatin1Char(' '))});
    return keyOf(parts);
}

bool WriteGate::pending(const QString& target) {
    const std::shared_ptr<Entry> e = entries().value(target);
    if (!e) return false;
    if (e->busy() || !e->queue.empty()) return true;
    switch (e->phase) {
        case Phase::Absent:
        case Phase::Unknown: return true;
        case Phase::Unclear: return Clock::now() < e->pastMargin();
        default: return false;
    }
}

QCoro::Task<bool> WriteGate::after(QPointer<QObject> owner, WriteCheck::Post post, QString target) {
    const std::shared_ptr<Entry> e = entries().value(target);
    if (!e || !e->unseen || !e->busy()) co_return bool(owner);
    post(Notice{QString(), WriteCheck::kWaitingText, NoticeKind::warning});
    while (!e->cleared && e->unseen && e->busy()) co_await engine::nextSignal(e.get(), &Entry::changed);
    co_return bool(owner);
}

void WriteGate::forget(const QString& target) {
    const auto it = entries().constFind(target);
    if (it == entries().cend()) return;
    // A request on its way, a check running or a press waiting is never dropped.
    if (it.value()->busy() || !it.value()->queue.empty()) return;
    entries().erase(it);
    storeUnderway();
}

void WriteGate::clearForTesting() {
    const auto all = entries().values();
    entries().clear();
    for (const auto& e : all) {
        // A press waiting on one ends as Unknown; a check stops at its next step.
        e->cleared = true;
        emit e->changed();
    }
    leftOver() = QStringList();
    storeUnderway();
    leftOver().reset();
}

WriteGate::Underway WriteGate::underway() {
    QList<QPair<int, QString>> sending, waiting;
    for (const auto& e : entries()) {
        if (e->phase == Phase::OnWire || e->phase == Phase::Checking) sending.append({e->order, described(e->description)});
        for (const auto& p : e->queue) waiting.append({p->order, described(p->write.description)});
    }
    std::sort(sending.begin(), sending.end());
    std::sort(waiting.begin(), waiting.end());
    Underway u;
    for (const auto& [order, text] : sending) u.sending << text;
    for (const auto& [order, text] : waiting) u.waiting << text;
    return u;
}

WriteGateWatch& WriteGate::watch() {
    static auto* w = new WriteGateWatch;
    return *w;
}

QStringList WriteGate::leftFromLastRun() { return *leftOver(); }

QStringList WriteGate::takeLeftFromLastRun() {
    const QStringList left = *leftOver();
    leftOver() = QStringList();
    storeUnderway();
    return left;
}

QString WriteGate::leftFromLastRunText(const QStringList& changes) {
    return QStringLiteral("These changes may not have been sent: %1. Look before sending them again.")
        .arg(changes.join(QStringLiteral(", ")));
}

void WriteGate::quittingAnyway() {
    // The user was told which changes were not sent: the next start does not say it again.
    leftOver() = QStringList();
    Preferences::instance().remove(kUnderwayKey);
}

QCoro::Task<WriteGate::Outcome> WriteGate::send(QPointer<QObject> owner, WriteCheck::Post post, Write write) {
    auto p = std::make_shared<Press>();
    p->write = std::move(write);
    p->owner = owner;
    p->post = std::move(post);
    startDetached(runPress(p));
    if (!p->done) co_await engine::nextSignal(p.get(), &Press::ended);
    co_return p->outcome;
}

}  // namespace app

#include "write_check.moc"
