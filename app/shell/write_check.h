#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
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
    static inline const QString kStillCheckingText = QStringLiteral("Still checking whether it was saved…");
    // A write whose view could not be read: nothing could tell it apart afterwards, so it is not sent.
    static inline const QString kNotSentText = QStringLiteral("Could not reach the server. Nothing was sent.");
    // A press whose write was not sent because an earlier one to the same thing was found.
    static inline const QString kEarlierKeptText =
        QStringLiteral("An earlier change was found and kept; yours was not sent.");
    // A press that waits for an earlier write no read shows, which the server may still finish.
    static inline const QString kWaitingText =
        QStringLiteral("An earlier change may still reach the server. Yours will be sent when it no longer can.");

    // Whether `message` is one of the check's passing notices ("Checking…",
    // "Still checking…", the wait): the next notice takes its place at once.
    static bool passing(const QString& message);

    // A write's result whose outcome is unknown: no readable answer came
    // (time limit, connection closed after the request left, an answer cut
    // off or, with a 2xx status, one that is not a JSON object: every write
    // is answered with an object), or a gateway's answer (a 502 or 504, or
    // any 5xx that is not the server's JSON object: a gateway's time limit
    // does not say the server stopped). A refused connection or an unknown
    // host sent nothing: those are failures.
    static bool lost(const ApiResult& result);

    // Reloads what would show the write: true when it is there, false when
    // it is not, none when the reload got no usable answer.
    using Probe = std::function<QCoro::Task<std::optional<bool>>()>;

    // What a read showed of a write, where another copy of the program may
    // have made a record like it (a bill, a client, a line, a count).
    struct Seen {
        // True: what this write alone explains is there. False: nothing of it.
        // None: the read got no usable answer, or `lookAlike` is set.
        std::optional<bool> there;
        // Something like this write is there that another write could explain:
        // what was found, said to the user ("A change like yours is on the bill
        // now. Look at it before sending yours again."). Never "saved" nor
        // "not saved", and nothing is sent by itself.
        QString lookAlike;

        Seen() = default;
        Seen(std::nullopt_t) {}
        Seen(bool found) : there(found) {}
        Seen(std::optional<bool> found) : there(found) {}
        static Seen unclear(QString text) {
            Seen s;
            s.lookAlike = std::move(text);
            return s;
        }
        bool isUnclear() const { return !lookAlike.isEmpty(); }
    };
    // A probe that can tell its own write from a look-alike.
    using Look = std::function<QCoro::Task<Seen>()>;
    using Post = std::function<void(const Notice&)>;

    // Reads found absent, past a write's time, before it is "not saved"; as
    // many reads with no answer leave it unknown.
    static constexpr int kAgreeingReads = 3;

    // A write no read of the program shows (a picture upload, a registration,
    // a suggestion, a password): says at once that it could not find out (after
    // "No internet connection" while the network is down). The form stays and
    // nothing is sent again; the caller only clears its busy flag.
    static QCoro::Task<WriteFound> settle(QPointer<QObject> owner, Post post);

    // The time between two checks (2.5 s: three agreeing reads span five seconds).
    static void setSpacingForTesting(std::chrono::milliseconds spacing);
    // How long after its send a write of WriteGate::Write stays unsettled
    // (none: twice its time limit, as in use).
    static void setUnsettledWindowForTesting(std::optional<std::chrono::milliseconds> window);
};

// Tells when the changes under way (WriteGate::underway) may have changed.
class WriteGateWatch : public QObject {
    Q_OBJECT
signals:
    void changed();
};

// Every request that changes data goes through here. A write whose answer is
// lost stays in doubt, held by what it changes, until a check settles it: a
// later write to the same thing, from any screen, is never sent before then.
//
// Each target has one state (the last write sent to it: on its way, checked,
// held, answered, found, absent, unknown or unclear) and a queue of the
// presses waiting for it, in the order they were made. Only the first press
// of the queue decides, and only while nothing of the target is on its way
// or being checked; it decides by the state as it is then. So at most one
// request per target is on the wire, and no press overtakes another. A press
// belongs to the gate once made: its screen may close, and it is still
// decided and, when its turn says so, sent; its notices go to its screen
// while that lives.
class WriteGate {
public:
    using Send = std::function<QCoro::Task<ApiResult>()>;

    struct Outcome {
        // The answer of the send; empty (failure Other) when nothing was sent.
        ApiResult result;
        // Set when the outcome came from a check: the answer was lost, or an
        // earlier send of this write was found saved (or could not be settled)
        // before sending. The caller goes on as for a lost answer's check.
        std::optional<WriteFound> found;
        // Whether the write went out at all on this press.
        bool sent = false;
        // Saved, but it was an earlier write to the same thing with other
        // values, in doubt until then, that was found: this press's own write
        // was not sent, and the screen neither sends it nor says it was done
        // (the gate said "An earlier change was found and kept; yours was not sent.").
        bool earlier = false;
        // Not sent: the view it is checked against could not be read (found is Unknown).
        bool blind = false;
        // The check found a record like this write that another write could
        // explain (found is Unknown); the gate said what it found.
        bool unclear = false;
    };

    // A write to one thing on the server. A write whose answer is lost stays
    // unsettled until twice its time limit, and half a limit more, has passed
    // since it was sent (a slow server may still finish it), and belongs to
    // what it changes, not to the screen: a later write to the same `target`,
    // from this screen or a new one, with the same or other values, waits for
    // it to settle and is sent only when it is absent.
    struct Write {
        // What it changes: the bill, the booking, the day's expenses, the ticket, ...
        QString target;
        // The write itself: keyOf its fields.
        QString key;
        // The change in a shop user's words, for the question on closing and
        // the notice after a restart: "the new password", "the shop logo",
        // "a line of bill BR01/2026-27/0123". Empty: "a change".
        QString description;
        // The request's own time limit.
        std::chrono::milliseconds limit{0};
        // Reads what would show the write. It holds what it compares with
        // (taken from a read that succeeded before the send) and must not
        // reach into a screen: it may run after its screen has closed.
        // A write with `unseen` false and no probe (its view could not be
        // read) is not sent: "Could not reach the server. Nothing was sent."
        WriteCheck::Probe probe;
        // In place of `probe`, for a write another copy of the program could
        // seem to have made: its reads may answer "a look-alike is there".
        WriteCheck::Look look;
        // Sends the write. Like the probe, it holds what it sends and never
        // reaches into a screen: a press waiting for an earlier write is sent
        // when its turn comes, whether or not its screen is still open.
        Send send;
        // No read of the program shows this write (a password, a picture, a
        // suggestion, a registration, a session): after a lost answer it
        // holds its target until its time and margin are past, unchecked; a
        // later write to it waits for that, says so, and is sent then when its
        // values differ (a press with the same values is told it could not be found out).
        bool unseen = false;
        // An unseen write whose copy the server refuses (a registration's login
        // name): the same values pressed again wait like other values, and are
        // then sent, the refusal telling that the first went through.
        bool repeatable = false;
        // Whether an answer took the write (none: any answer). An unseen write
        // pressed again with the same values while the first is on its way
        // stands on the first one's answer when it was taken.
        std::function<bool(const ApiResult&)> accepted;
    };

    // Sends `write` unless the state of its target decides otherwise. The
    // press waits in the target's queue ("Still checking whether it was
    // saved…", or for an unseen write "An earlier change may still reach the
    // server. Yours will be sent when it no longer can.") while an earlier
    // write is on its way, checked or held, or an earlier press is deciding;
    // then, by how the last write to the target stands:
    //  - answered: other values are sent (a new change); the same values are
    //    decided by a read (found: Saved, nothing sent; absent: sent); an
    //    unseen write's same values stand on its answer when it was taken;
    //  - found by its check: Saved and nothing sent; with other values this
    //    press's own write was not sent (`earlier`, "An earlier change was
    //    found and kept; yours was not sent.");
    //  - found absent after its time: sent when this press waited for that
    //    check, else one read first (found: as above; absent: sent);
    //  - left unknown: the whole check again, and nothing is sent;
    //  - unclear (a look-alike found): until its time and margin are past,
    //    as unknown (the look-alike's text again, nothing sent); after that
    //    one read: found, Saved; otherwise this press is sent;
    //  - an unseen write held past its time: other values are sent.
    // After twice its limit "not saved" needs absent reads made after that
    // moment, spread over a further half limit: a slow server may finish just
    // past the window. A lost answer starts the check of this write, which
    // goes on after the screen has closed. An unseen write whose answer is
    // lost says at once that it could not find out.
    static QCoro::Task<Outcome> send(QPointer<QObject> owner, WriteCheck::Post post, Write write);
    // A target: what a write changes, named the same on every screen that
    // writes to it (ids trimmed, case and spaces ignored: "Dry Clean" is "dryclean").
    // A bill is targetOf("bill", {branch, its full number as the server gives it, "BR01/2026-27/0123"}).
    static QString targetOf(const QString& what, const QStringList& ids);
    // Whether a write to `target` is unsettled (on its way, checked, held,
    // unknown, found absent, unclear within its time, or a press waiting).
    static bool pending(const QString& target);
    // Waits, saying so, while an unsettled unseen write holds `target` (a
    // request that must not be overtaken by it, as a login by a logout);
    // false when `owner` went meanwhile.
    static QCoro::Task<bool> after(QPointer<QObject> owner, WriteCheck::Post post, QString target);
    // The user's word: the unsettled write to `target` is dropped unchecked
    // (never one on its way or being checked, nor one a press waits for).
    static void forget(const QString& target);
    // Drops every unsettled write (between tests); a press waiting ends unknown.
    static void clearForTesting();

    // The changes still under way, in the user's words: writes on their way
    // or being checked, then presses waiting for their turn. Closing the
    // program asks first while there is any.
    struct Underway {
        QStringList sending;  // on their way or being checked: may be saved
        QStringList waiting;  // waiting for an earlier write: not sent yet
        bool isEmpty() const { return sending.isEmpty() && waiting.isEmpty(); }
        QStringList all() const { return sending + waiting; }
    };
    static Underway underway();
    // Emits `changed` whenever `underway()` may have changed.
    static WriteGateWatch& watch();
    // The preference that lists the changes under way while there are any: a
    // program killed meanwhile finds them on its next start.
    static inline const QString kUnderwayKey = QStringLiteral("writes_under_way");
    // The changes left under way by the last run of the program (read once,
    // before this run writes its own), kept until taken.
    static QStringList leftFromLastRun();
    // Takes them, once the user has been told; empty once taken.
    static QStringList takeLeftFromLastRun();
    // The notice the first screen after login shows for them.
    static QString leftFromLastRunText(const QStringList& changes);
    // The program quits although changes are under way: the user was told
    // which, so the next start does not tell it again.
    static void quittingAnyway();

    // A key of a form's fields, leaving out those that differ between two
    // sends of the same write (a time of sending, say).
    static QString keyOf(const FormFields& fields, const QStringList& ignoring = {});
};

}  // namespace app
