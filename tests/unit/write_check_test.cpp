#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

#include <QNetworkReply>

#include "engine/await_signal.h"
#include "shell/preferences.h"
#include "shell/write_check.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::ApiFailure;
using app::ApiResult;
using app::WriteCheck;
using app::WriteFound;
using app::WriteGate;

namespace {

ApiResult answer(int status, const char* body) {
    ApiResult r;
    r.failure = ApiFailure::None;
    r.status = status;
    r.body = body;
    return r;
}

ApiResult timedOut() { return ApiResult::failed(ApiFailure::Timeout, QStringLiteral("timed out")); }

QCoro::Task<ApiResult> give(ApiResult r) { co_return r; }
QCoro::Task<std::optional<bool>> read(std::optional<bool> v) { co_return v; }

}  // namespace

// Which answers leave a write's outcome unknown: no readable answer, or a 2xx
// answer that is not the object every write is answered with.
TEST(WriteCheckLost, OnlyAnswersThatSayNothingOfTheOutcome) {
    struct Case {
        const char* name;
        ApiResult result;
        bool lost;
    } const cases[] = {
        {"object", answer(200, "{\"status\":\"success\"}"), false},
        {"refusal object", answer(200, "{\"status\":\"error\"}"), false},
        {"array", answer(200, "[]"), true},
        {"null", answer(200, "null"), true},
        {"bare true", answer(200, "true"), true},
        {"not json", answer(200, "<html>"), true},
        // A gateway's answer says nothing of the server's work; the server's own object does.
        {"bad gateway", answer(502, "{\"status\":\"error\"}"), true},
        {"gateway timeout", answer(504, ""), true},
        {"server error page", answer(500, "<html>Internal Server Error</html>"), true},
        {"server error with array", answer(503, "[]"), true},
        {"server error object", answer(500, "{\"status\":\"error\",\"message\":\"failed\"}"), false},
        {"not found page", answer(404, "<html>"), false},
        {"time limit", timedOut(), true},
        {"refused", [] {
             ApiResult r = ApiResult::failed(ApiFailure::Network, QStringLiteral("refused"));
             r.networkError = QNetworkReply::ConnectionRefusedError;
             return r;
         }(), false},
        {"closed", [] {
             ApiResult r = ApiResult::failed(ApiFailure::Network, QStringLiteral("closed"));
             r.networkError = QNetworkReply::RemoteHostClosedError;
             return r;
         }(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(WriteCheck::lost(c.result), c.lost) << c.name;
}

// A write to one thing on a slow server: the check goes on until the write's
// time is past (the window), whatever the screen that sent it does.
class UnsettledWriteTest : public ::testing::Test {
protected:
    void SetUp() override { WriteCheck::setSpacingForTesting(1ms); }
    void TearDown() override {
        WriteCheck::setSpacingForTesting(2500ms);
        WriteCheck::setUnsettledWindowForTesting(std::nullopt);
        WriteGate::clearForTesting();
    }

    // The server behind one target: each send counts, each read sees `stored`.
    struct Target {
        int sent = 0;
        int reads = 0;
        bool stored = false;
        bool answering = true;           // false: every read gets no answer
        std::function<void()> onRead;    // runs before each read is answered
        std::deque<ApiResult> answers;   // the sends' answers (none left: success)
    };

    static WriteGate::Write write(Target& t, const QString& key) {
        WriteGate::Write w;
        w.target = QStringLiteral("bill/BR01/7");
        w.key = key;
        w.limit = 10ms;
        w.probe = [&t]() -> QCoro::Task<std::optional<bool>> {
            ++t.reads;
            if (t.onRead) t.onRead();
            return read(t.answering ? std::optional<bool>(t.stored) : std::nullopt);
        };
        w.send = [&t] {
            ++t.sent;
            ApiResult r = answer(200, "{\"status\":\"success\"}");
            if (!t.answers.empty()) {
                r = t.answers.front();
                t.answers.pop_front();
            }
            return give(r);
        };
        return w;
    }
    static WriteCheck::Post to(QStringList& said) {
        return [&said](const app::Notice& n) { said << n.message; };
    }
};

// Absent reads before the write's time is past never say "not saved": a write
// the server finishes late is found, and the user is told it is still checked.
TEST_F(UnsettledWriteTest, AbsentReadsBeforeItsTimeKeepCheckingUntilFoundOrPast) {
    struct Case {
        const char* name;
        std::chrono::milliseconds window;
        int landsAtRead;  // 0: never
        bool answering;
        WriteFound found;
        bool stillChecking;
    } const cases[] = {
        {"lands at the twelfth read", 60s, 12, true, WriteFound::Saved, true},
        {"absent, past its time", 0ms, 0, true, WriteFound::NotSaved, false},
        {"reads unanswered past its time", 0ms, 0, false, WriteFound::Unknown, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(c.window);
        Target t;
        t.answers = {timedOut()};
        t.answering = c.answering;
        t.onRead = [&t, &c] { t.stored = c.landsAtRead && t.reads >= c.landsAtRead; };
        QObject owner;
        QStringList said;
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), write(t, "a")));
        ASSERT_TRUE(o.found.has_value());
        EXPECT_EQ(*o.found, c.found);
        EXPECT_EQ(t.sent, 1);
        if (c.landsAtRead) EXPECT_EQ(t.reads, c.landsAtRead);
        EXPECT_EQ(said.contains(WriteCheck::kStillCheckingText), c.stillChecking);
        EXPECT_EQ(said.contains(WriteCheck::kNotSavedText), c.found == WriteFound::NotSaved);
        EXPECT_EQ(said.contains(WriteCheck::kStillUnknownText), c.found == WriteFound::Unknown);
        // Failed reads are quiet: nothing says the network is down.
        EXPECT_FALSE(said.contains(WriteCheck::kNoInternetText));
        EXPECT_EQ(WriteGate::pending(QStringLiteral("bill/BR01/7")), c.found != WriteFound::Saved);
        WriteGate::clearForTesting();
    }
}

// The check belongs to what the write changes: the screen that sent it may
// close, and a press on a new screen, with the same or other values, waits for
// it and sends only when the first is absent after its time.
TEST_F(UnsettledWriteTest, APressOnANewScreenWaitsForTheWriteBeforeIt) {
    struct Case {
        const char* name;
        QString secondKey;
        bool lands;  // the first write lands while the second press waits
        int sent;
        std::optional<WriteFound> second;  // none: the second press sent its write
        bool earlier;
    } const cases[] = {
        {"same write, lands", "a", true, 1, WriteFound::Saved, false},
        {"other values, lands", "b", true, 1, WriteFound::Saved, true},
        {"other values, absent", "b", false, 2, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(60s);
        Target t;
        t.answers = {timedOut()};
        QStringList said1, said2;
        auto first = std::make_unique<QObject>();
        QCoro::Task<WriteGate::Outcome> pressed =
            WriteGate::send(QPointer<QObject>(first.get()), to(said1), write(t, "a"));
        testsupport::waitUntil([&] { return t.reads > 0; });
        first.reset();  // the user leaves that screen; the check goes on
        const int readsThen = t.reads;
        testsupport::waitUntil([&] { return t.reads > readsThen + 2; });
        // The press on a new screen says it waits; then the first write lands or its time passes.
        QObject second;
        const WriteCheck::Post post2 = [&](const app::Notice& n) {
            said2 << n.message;
            if (n.message != WriteCheck::kStillCheckingText) return;
            if (c.lands)
                t.stored = true;
            else
                WriteCheck::setUnsettledWindowForTesting(0ms);  // its time passes: absent after it
        };
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&second), post2, write(t, c.secondKey)));
        // The first press, its screen gone, ends with the check.
        const auto o1 = testsupport::run(std::move(pressed));
        ASSERT_TRUE(o1.found.has_value());
        EXPECT_EQ(*o1.found, c.lands ? WriteFound::Saved : WriteFound::NotSaved);
        EXPECT_TRUE(said2.contains(WriteCheck::kStillCheckingText));
        // A press not sent because an earlier write was found says so.
        EXPECT_EQ(said2.contains(WriteCheck::kEarlierKeptText), c.earlier);
        EXPECT_EQ(t.sent, c.sent);
        if (c.second) {
            ASSERT_TRUE(o.found.has_value());
            EXPECT_EQ(*o.found, *c.second);
            EXPECT_EQ(o.earlier, c.earlier);
            EXPECT_FALSE(o.sent);
        } else {
            EXPECT_TRUE(o.sent);
            EXPECT_FALSE(o.found.has_value());
        }
        EXPECT_FALSE(WriteGate::pending(QStringLiteral("bill/BR01/7")));
        // Nothing reached the screen that had closed.
        EXPECT_TRUE(said1.contains(WriteCheck::kCheckingText));
        EXPECT_FALSE(said1.contains(WriteCheck::kNotSavedText));
        WriteGate::clearForTesting();
    }
}

// A write still on its way holds back a press elsewhere too: once its answer
// comes, a look at the target says whether the second is still to be sent.
TEST_F(UnsettledWriteTest, APressWhileTheWriteBeforeItIsOnItsWayWaitsForItsAnswer) {
    struct Case {
        const char* name;
        bool stored;  // what the look after the first answer finds
        int sent;
    } const cases[] = {
        {"stored", true, 1},
        {"refused", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        QTimer answerNow;  // the first write's answer comes when it fires
        answerNow.setSingleShot(true);
        WriteGate::Write first = write(t, "a");
        first.send = [&t, &answerNow]() -> QCoro::Task<ApiResult> {
            ++t.sent;
            co_await engine::nextSignal(&answerNow, &QTimer::timeout);
            co_return answer(200, "{\"status\":\"success\"}");
        };
        QObject owner1, owner2;
        QStringList said1, said2;
        QCoro::Task<WriteGate::Outcome> pressed = WriteGate::send(QPointer<QObject>(&owner1), to(said1), first);
        ASSERT_EQ(t.sent, 1);
        const WriteCheck::Post post2 = [&](const app::Notice& n) {
            said2 << n.message;
            if (n.message != WriteCheck::kStillCheckingText) return;
            t.stored = c.stored;
            answerNow.start(0);
        };
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner2), post2, write(t, "a")));
        EXPECT_TRUE(testsupport::run(std::move(pressed)).result.answered());
        EXPECT_EQ(t.sent, c.sent);
        EXPECT_EQ(o.sent, !c.stored);
        if (c.stored) {
            ASSERT_TRUE(o.found.has_value());
            EXPECT_EQ(*o.found, WriteFound::Saved);
        }
        EXPECT_FALSE(WriteGate::pending(QStringLiteral("bill/BR01/7")));
        WriteGate::clearForTesting();
    }
}

// A write left "not saved" or unknown once its time is past: the next press
// to the same thing settles it before anything is sent, so one that has
// appeared since is saved and never sent twice.
TEST_F(UnsettledWriteTest, APressAfterItsTimeSettlesTheEarlierWriteFirst) {
    struct Case {
        const char* name;
        bool firstAnswering;  // the first check's reads: absent (not saved) or unanswered (unknown)
        QString secondKey;
        bool storedSince;      // the first write has appeared on the server since
        bool secondAnswering;  // the second press's reads get answers
        std::optional<WriteFound> second;  // none: the second press sent its write
        int sent;
        bool checkingShownAgain;
    } const cases[] = {
        {"not saved, then found", true, "a", true, true, WriteFound::Saved, 1, false},
        {"not saved, still absent", true, "a", false, true, std::nullopt, 2, false},
        {"not saved, read unanswered", true, "a", false, false, WriteFound::Unknown, 1, false},
        {"not saved, other values", true, "b", false, true, std::nullopt, 2, false},
        {"unknown, then found", false, "a", true, true, WriteFound::Saved, 1, true},
        // The check runs again and finds it absent: said so, and sent on the next press only.
        {"unknown, then absent", false, "a", false, true, WriteFound::NotSaved, 1, true},
        {"unknown, still unknown", false, "a", false, false, WriteFound::Unknown, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(0ms);
        Target t;
        t.answers = {timedOut()};
        t.answering = c.firstAnswering;
        QObject owner;
        QStringList said;
        const auto first = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), write(t, "a")));
        ASSERT_TRUE(first.found.has_value());
        ASSERT_EQ(*first.found, c.firstAnswering ? WriteFound::NotSaved : WriteFound::Unknown);
        ASSERT_TRUE(WriteGate::pending(QStringLiteral("bill/BR01/7")));
        t.stored = c.storedSince;
        t.answering = c.secondAnswering;
        said.clear();
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), write(t, c.secondKey)));
        EXPECT_EQ(t.sent, c.sent);
        if (!c.second) {
            EXPECT_TRUE(o.sent);
            EXPECT_FALSE(o.found.has_value());
            EXPECT_TRUE(o.result.answered());
            EXPECT_FALSE(WriteGate::pending(QStringLiteral("bill/BR01/7")));
            // The look before sending does not say "not saved" before sending.
            EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
        } else {
            EXPECT_FALSE(o.sent);
            ASSERT_TRUE(o.found.has_value());
            EXPECT_EQ(*o.found, *c.second);
            EXPECT_EQ(WriteGate::pending(QStringLiteral("bill/BR01/7")), c.second != WriteFound::Saved);
        }
        EXPECT_EQ(said.contains(WriteCheck::kCheckingText), c.checkingShownAgain);
        EXPECT_EQ(said.contains(WriteCheck::kStillUnknownText), c.second == WriteFound::Unknown);
        WriteGate::clearForTesting();
    }
}

// A write that only a read can tell apart, whose view could not be read
// (no probe), is never sent: a lost answer could not be settled.
TEST_F(UnsettledWriteTest, AWriteWithNoReadToCompareWithIsNotSent) {
    Target t;
    WriteGate::Write w = write(t, "a");
    w.probe = nullptr;
    QObject owner;
    QStringList said;
    const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), w));
    EXPECT_EQ(t.sent, 0);
    EXPECT_FALSE(o.sent);
    EXPECT_TRUE(o.blind);
    ASSERT_TRUE(o.found.has_value());
    EXPECT_EQ(*o.found, WriteFound::Unknown);
    EXPECT_EQ(said, QStringList{WriteCheck::kNotSentText});
    EXPECT_FALSE(WriteGate::pending(QStringLiteral("bill/BR01/7")));
}

// A write no read shows (a password, a picture): a lost answer says at once
// that it could not find out, and the write holds its target until its time
// is past. The same values pressed again meanwhile are not sent; other values
// wait for that time and are sent then, so the older write never lands over
// the newer; after it, the same values go out again.
TEST_F(UnsettledWriteTest, AnUnseenWriteHoldsItsTargetUntilItsTimeIsPast) {
    struct Case {
        const char* name;
        QString secondKey;
        bool waitPast;  // the second press comes after the first write's time
        int sent;
        std::optional<WriteFound> second;  // none: sent
        QString firstSaid;                 // what the second press says first
    } const cases[] = {
        {"same values meanwhile", "a", false, 1, WriteFound::Unknown, WriteCheck::kStillUnknownText},
        {"other values meanwhile", "b", false, 2, std::nullopt, WriteCheck::kWaitingText},
        {"same values after its time", "a", true, 2, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(300ms);
        Target t;
        t.answers = {timedOut()};
        WriteGate::Write w = write(t, "a");
        w.probe = nullptr;
        w.unseen = true;
        QObject owner;
        QStringList said;
        const auto first = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), w));
        ASSERT_TRUE(first.found.has_value());
        EXPECT_EQ(*first.found, WriteFound::Unknown);
        EXPECT_TRUE(said.contains(WriteCheck::kStillUnknownText));
        EXPECT_TRUE(WriteGate::pending(QStringLiteral("bill/BR01/7")));
        if (c.waitPast)
            ASSERT_TRUE(testsupport::waitUntil([] { return !WriteGate::pending(QStringLiteral("bill/BR01/7")); }));
        said.clear();
        const auto sentAt = std::chrono::steady_clock::now();
        WriteGate::Write w2 = write(t, c.secondKey);
        w2.probe = nullptr;
        w2.unseen = true;
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), w2));
        EXPECT_EQ(t.sent, c.sent);
        if (c.second) {
            EXPECT_FALSE(o.sent);
            ASSERT_TRUE(o.found.has_value());
            EXPECT_EQ(*o.found, *c.second);
        } else {
            EXPECT_TRUE(o.sent);
            EXPECT_FALSE(o.found.has_value());
            EXPECT_TRUE(o.result.answered());
        }
        if (!c.firstSaid.isEmpty()) {
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.first(), c.firstSaid);
        }
        // Other values went out only once the first could no longer land.
        if (c.secondKey != QLatin1String("a")) EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 100ms);
        WriteGate::clearForTesting();
    }
}

// A request that must not be overtaken by a lost unseen write (a login after a
// lost logout) waits, saying so, until that write can no longer land.
TEST_F(UnsettledWriteTest, ALoginWaitsForALostLogoutToPassItsTime) {
    WriteCheck::setUnsettledWindowForTesting(200ms);
    Target t;
    t.answers = {timedOut()};
    WriteGate::Write logout = write(t, "logout");
    logout.target = WriteGate::targetOf(QStringLiteral("session"), {});
    logout.probe = nullptr;
    logout.unseen = true;
    QObject owner;
    QStringList said;
    const auto sentAt = std::chrono::steady_clock::now();
    testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), logout));
    said.clear();
    EXPECT_TRUE(testsupport::run(
        WriteGate::after(QPointer<QObject>(&owner), to(said), WriteGate::targetOf(QStringLiteral("session"), {}))));
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 200ms);
    EXPECT_EQ(said, QStringList{WriteCheck::kWaitingText});
    // Nothing held: no wait, nothing said.
    said.clear();
    EXPECT_TRUE(testsupport::run(
        WriteGate::after(QPointer<QObject>(&owner), to(said), WriteGate::targetOf(QStringLiteral("session"), {}))));
    EXPECT_TRUE(said.isEmpty());
}

// Past twice the limit, "not saved" needs absent reads made after that
// moment and spread over a further span: absent reads before it do not
// count, and a write the server finishes just past the window is found.
TEST_F(UnsettledWriteTest, NotSavedOnlyByReadsSpreadPastItsTime) {
    struct Case {
        const char* name;
        std::optional<double> landsAt;  // in windows after the send; none: never
        WriteFound found;
    } const cases[] = {
        {"lands just past the window", 1.1, WriteFound::Saved},
        {"lands near the span's end", 1.2, WriteFound::Saved},
        {"never lands", std::nullopt, WriteFound::NotSaved},
    };
    constexpr auto window = 400ms;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(window);
        Target t;
        t.answers = {timedOut()};
        const auto start = std::chrono::steady_clock::now();
        t.onRead = [&] {
            const auto since = std::chrono::steady_clock::now() - start;
            t.stored = c.landsAt && since >= std::chrono::duration<double, std::milli>(window.count() * *c.landsAt);
        };
        QObject owner;
        QStringList said;
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), write(t, "a")));
        ASSERT_TRUE(o.found.has_value());
        EXPECT_EQ(*o.found, c.found);
        EXPECT_EQ(t.sent, 1);
        // "Not saved" came no sooner than the window and its span (a quarter window).
        if (c.found == WriteFound::NotSaved) EXPECT_GE(std::chrono::steady_clock::now() - start, window * 5 / 4);
        EXPECT_EQ(said.contains(WriteCheck::kNotSavedText), c.found == WriteFound::NotSaved);
        WriteGate::clearForTesting();
    }
}

// ---------------------------------------------------------------------------
// One state per target, the presses waiting for it in a queue.

// A server whose answers come when the test says: each send waits until
// `answerNext` lets one answer go, so a test sees what is on the wire.
struct HeldServer {
    QStringList sent;        // the keys sent, in order
    int onWire = 0;
    int mostOnWire = 0;
    int answered = 0;
    int reads = 0;
    bool stored = false;     // what a read finds
    bool landing = true;     // whether a send stores its write
    std::deque<ApiResult> answers;  // the sends' answers, in order (none left: success)
    QTimer go;  // lets the request on the wire have its answer
    HeldServer() { go.setSingleShot(true); }
    void answerNext() { go.start(0); }
};

WriteGate::Write heldWrite(HeldServer& s, const QString& key) {
    WriteGate::Write w;
    w.target = QStringLiteral("bill/BR01/9");
    w.key = key;
    w.description = QStringLiteral("change ") + key;
    w.limit = 10ms;
    w.probe = [&s]() -> QCoro::Task<std::optional<bool>> {
        ++s.reads;
        co_return s.stored;
    };
    w.send = [&s, key]() -> QCoro::Task<ApiResult> {
        s.sent << key;
        s.mostOnWire = std::max(s.mostOnWire, ++s.onWire);
        co_await engine::nextSignal(&s.go, &QTimer::timeout);
        --s.onWire;
        ++s.answered;
        ApiResult r = answer(200, "{\"status\":\"success\"}");
        if (!s.answers.empty()) {
            r = s.answers.front();
            s.answers.pop_front();
        }
        if (s.landing) s.stored = true;
        co_return r;
    };
    return w;
}

// Presses waiting for an earlier write go on one at a time, in the order they
// were made, each deciding by the target's state as it is when its turn comes:
// never two requests to one target on the wire, and none overtaken.
TEST_F(UnsettledWriteTest, WaitingPressesGoOnInOrderOneRequestAtATime) {
    struct Case {
        const char* name;
        ApiResult firstAnswer;
        QStringList presses;  // keys pressed while the first ("a") is on the wire
        QStringList sent;     // what reached the server, in order
        int saved;            // presses found saved without being sent
    } const cases[] = {
        // An answered earlier write is settled: other values are new changes, sent in turn.
        {"answered, other values", answer(200, "{\"status\":\"success\"}"), {"b", "c"}, {"a", "b", "c"}, 0},
        {"refused, other values", answer(200, "{\"status\":\"error\"}"), {"b", "c"}, {"a", "b", "c"}, 0},
        // The same values twice: the first waiting press reads, finds it and sends nothing; so does the second.
        {"answered, same values twice", answer(200, "{\"status\":\"success\"}"), {"a", "a"}, {"a"}, 2},
        // Lost and found by its check: the same values are saved; other values were not sent.
        {"lost and found", timedOut(), {"a", "b"}, {"a"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(60s);
        HeldServer server;
        server.answers = {c.firstAnswer};
        QObject owner;
        QStringList said;
        QCoro::Task<WriteGate::Outcome> first = WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, "a"));
        ASSERT_EQ(server.onWire, 1);
        std::vector<QCoro::Task<WriteGate::Outcome>> later;
        for (const QString& key : c.presses)
            later.push_back(WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, key)));
        EXPECT_EQ(WriteGate::underway().waiting, QStringList({"change " + c.presses[0], "change " + c.presses[1]}));
        EXPECT_EQ(WriteGate::underway().sending, QStringList{"change a"});
        // Each answer lets the next press go on; nothing else goes out meanwhile.
        for (int answered = 0; answered < c.sent.size(); ++answered) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.onWire == 1; }));
            server.answerNext();
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.answered == answered + 1; }));
        }
        testsupport::run(std::move(first));
        int saved = 0;
        int earlier = 0;
        for (auto& t : later) {
            const WriteGate::Outcome o = testsupport::run(std::move(t));
            saved += o.found == WriteFound::Saved && !o.sent;
            earlier += o.earlier;
        }
        EXPECT_EQ(server.sent, c.sent);
        EXPECT_EQ(server.mostOnWire, 1);
        EXPECT_EQ(saved, c.saved);
        // Only a press not sent because an earlier write in doubt was found with other values
        // says so; one whose earlier write was answered is a new change.
        const int kept = c.presses.contains("b") && c.sent.size() == 1 ? 1 : 0;
        EXPECT_EQ(earlier, kept);
        EXPECT_EQ(said.count(WriteCheck::kEarlierKeptText), kept);
        EXPECT_TRUE(WriteGate::underway().isEmpty());
        EXPECT_FALSE(WriteGate::pending(QStringLiteral("bill/BR01/9")));
        WriteGate::clearForTesting();
    }
}

// Two presses on a write found absent after its time, within one read: the
// first reads and sends; the second waits for that send and decides by it.
TEST_F(UnsettledWriteTest, TwoPressesOnAnAbsentWriteSendItOnce) {
    WriteCheck::setUnsettledWindowForTesting(0ms);
    HeldServer server;
    server.answers = {timedOut()};
    QObject owner;
    QStringList said;
    server.landing = false;  // the lost send does not land
    QCoro::Task<WriteGate::Outcome> first = WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, "a"));
    server.answerNext();
    const WriteGate::Outcome lost = testsupport::run(std::move(first));
    ASSERT_EQ(lost.found, WriteFound::NotSaved);
    server.landing = true;
    QCoro::Task<WriteGate::Outcome> one = WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, "a"));
    QCoro::Task<WriteGate::Outcome> two = WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, "a"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.onWire == 1; }));
    server.answerNext();
    EXPECT_TRUE(testsupport::run(std::move(one)).sent);
    const WriteGate::Outcome o2 = testsupport::run(std::move(two));
    EXPECT_FALSE(o2.sent);
    EXPECT_EQ(o2.found, WriteFound::Saved);
    EXPECT_EQ(server.sent, QStringList({"a", "a"}));
    EXPECT_EQ(server.mostOnWire, 1);
}

// A press told its change will be sent belongs to the gate: its screen may
// close while it waits, and it is still sent when the earlier write can no
// longer land, over a margin past that write's window as for checked writes.
TEST_F(UnsettledWriteTest, AWaitingPressOutlivesItsScreenAndIsSentPastTheMargin) {
    constexpr auto window = 300ms;
    WriteCheck::setUnsettledWindowForTesting(window);
    HeldServer server;
    server.answers = {timedOut()};
    WriteGate::Write w = heldWrite(server, "old");
    w.probe = nullptr;
    w.unseen = true;
    QObject owner;
    QStringList said;
    const auto start = std::chrono::steady_clock::now();
    QCoro::Task<WriteGate::Outcome> first = WriteGate::send(QPointer<QObject>(&owner), to(said), w);
    server.answerNext();
    EXPECT_EQ(testsupport::run(std::move(first)).found, WriteFound::Unknown);
    // The newer change, pressed on a screen the user then leaves.
    auto screen = std::make_unique<QObject>();
    QStringList saidThere;
    WriteGate::Write newer = heldWrite(server, "new");
    newer.probe = nullptr;
    newer.unseen = true;
    QCoro::Task<WriteGate::Outcome> second = WriteGate::send(QPointer<QObject>(screen.get()), to(saidThere), newer);
    EXPECT_EQ(saidThere, QStringList{WriteCheck::kWaitingText});
    EXPECT_EQ(WriteGate::underway().waiting, QStringList{"change new"});
    screen.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.onWire == 1; }));
    // Not before the window and its margin (a quarter window here, half a limit in use).
    EXPECT_GE(std::chrono::steady_clock::now() - start, window * 5 / 4);
    server.answerNext();
    const WriteGate::Outcome o = testsupport::run(std::move(second));
    EXPECT_TRUE(o.sent);
    EXPECT_EQ(server.sent, QStringList({"old", "new"}));
    EXPECT_EQ(saidThere, QStringList{WriteCheck::kWaitingText});  // nothing said to the screen that went
    EXPECT_TRUE(WriteGate::underway().isEmpty());
}

// A gateway's answer (502, 504, a 5xx that is not the server's object) leaves
// the outcome unknown: the write is checked like a lost answer, never taken as
// an answer that frees the target for a second copy.
TEST_F(UnsettledWriteTest, AGatewaysAnswerIsCheckedLikeALostOne) {
    const ApiResult gateways[] = {answer(502, "<html>Bad Gateway</html>"), answer(504, ""),
                                  answer(500, "Internal Server Error")};
    for (const ApiResult& g : gateways) {
        SCOPED_TRACE(g.status);
        WriteCheck::setUnsettledWindowForTesting(60s);
        Target t;
        t.answers = {g};
        t.onRead = [&t] { t.stored = true; };  // the server did the write
        QObject owner;
        QStringList said;
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), write(t, "a")));
        EXPECT_EQ(o.found, WriteFound::Saved);
        EXPECT_EQ(t.sent, 1);
        EXPECT_EQ(t.reads, 1);
        EXPECT_EQ(said.first(), WriteCheck::kCheckingText);
        WriteGate::clearForTesting();
    }
}

// A check whose read finds a look-alike (another copy of the program could have
// made it) says so and claims nothing; the write stays listed until its time
// and margin are past: a press before then checks again and sends nothing, a
// press after that reads once and is sent unless its own write is found.
TEST_F(UnsettledWriteTest, AnUnclearWriteIsCheckedAgainWithinItsTimeAndReadOnceAfter) {
    const QString lookAlike = QStringLiteral("A change like yours is on the bill now. Look at it before sending yours again.");
    struct Case {
        const char* name;
        bool afterItsTime;  // the next press comes once its window and margin are past
        std::optional<bool> then;  // what the next reads find: none a look-alike again
        bool sent;
        std::optional<WriteFound> found;
        bool unclear;
    } const cases[] = {
        {"within, own write found", false, true, false, WriteFound::Saved, false},
        {"within, look-alike again", false, std::nullopt, false, WriteFound::Unknown, true},
        {"after, own write found", true, true, false, WriteFound::Saved, false},
        {"after, look-alike again", true, std::nullopt, true, std::nullopt, false},
        {"after, absent", true, false, true, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteCheck::setUnsettledWindowForTesting(c.afterItsTime ? 200ms : 60s);
        int sent = 0;
        std::optional<bool> reads;  // none: a look-alike
        WriteGate::Write w;
        w.target = QStringLiteral("bill/BR01/11");
        w.key = QStringLiteral("line");
        w.limit = 10ms;
        w.look = [&reads]() -> QCoro::Task<WriteCheck::Seen> {
            if (!reads) co_return WriteCheck::Seen::unclear(QStringLiteral("A change like yours is on the bill now. Look at it before sending yours again."));
            co_return WriteCheck::Seen(*reads);
        };
        w.send = [&sent]() -> QCoro::Task<ApiResult> {
            ++sent;
            co_return sent == 1 ? timedOut() : answer(200, "{\"status\":\"success\"}");
        };
        QObject owner;
        QStringList said;
        const auto first = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), w));
        EXPECT_EQ(first.found, WriteFound::Unknown);
        EXPECT_TRUE(first.unclear);
        EXPECT_TRUE(said.contains(lookAlike));
        EXPECT_FALSE(said.contains(WriteCheck::kNotSavedText));
        EXPECT_TRUE(WriteGate::pending(w.target));
        if (c.afterItsTime)
            ASSERT_TRUE(testsupport::waitUntil([&] { return !WriteGate::pending(w.target); }));
        reads = c.then;
        said.clear();
        const auto o = testsupport::run(WriteGate::send(QPointer<QObject>(&owner), to(said), w));
        EXPECT_EQ(o.sent, c.sent);
        EXPECT_EQ(sent, c.sent ? 2 : 1);
        EXPECT_EQ(o.found, c.found);
        EXPECT_EQ(o.unclear, c.unclear);
        EXPECT_EQ(said.contains(lookAlike), c.unclear);
        EXPECT_FALSE(said.contains(WriteCheck::kEarlierKeptText));
        WriteGate::clearForTesting();
    }
}

// The changes under way are kept in the preferences while there are any: a
// program killed meanwhile names them on its next start, once.
TEST_F(UnsettledWriteTest, ChangesUnderWayOutliveAKilledProgram) {
    HeldServer server;
    QObject owner;
    QStringList said;
    QCoro::Task<WriteGate::Outcome> first = WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, "a"));
    QCoro::Task<WriteGate::Outcome> second = WriteGate::send(QPointer<QObject>(&owner), to(said), heldWrite(server, "b"));
    EXPECT_EQ(app::Preferences::instance().value(WriteGate::kUnderwayKey), QStringLiteral("change a\nchange b"));
    // Killed here: the next start reads what was left, and writes its own beside it.
    WriteGate::clearForTesting();
    app::Preferences::instance().setString(WriteGate::kUnderwayKey, QStringLiteral("change a\nchange b"));
    EXPECT_EQ(WriteGate::takeLeftFromLastRun(), QStringList({"change a", "change b"}));
    EXPECT_TRUE(WriteGate::takeLeftFromLastRun().isEmpty());
    EXPECT_FALSE(app::Preferences::instance().contains(WriteGate::kUnderwayKey));
    EXPECT_EQ(WriteGate::leftFromLastRunText({"the new password", "the shop logo"}),
              QStringLiteral("These changes may not have been sent: the new password, the shop logo. "
                             "Look before sending them again."));
    server.answerNext();
    testsupport::run(std::move(first));
    testsupport::run(std::move(second));
}

TEST(WriteGateKey, LeavesOutTheFieldsThatDifferBetweenSends) {
    const app::FormFields a{{QStringLiteral("expname"), QStringLiteral("Tea")}, {QStringLiteral("time"), QStringLiteral("10:00:01")}};
    const app::FormFields b{{QStringLiteral("expname"), QStringLiteral("Tea")}, {QStringLiteral("time"), QStringLiteral("10:00:09")}};
    const app::FormFields c{{QStringLiteral("expname"), QStringLiteral("Milk")}, {QStringLiteral("time"), QStringLiteral("10:00:09")}};
    EXPECT_EQ(WriteGate::keyOf(a, {QStringLiteral("time")}), WriteGate::keyOf(b, {QStringLiteral("time")}));
    EXPECT_NE(WriteGate::keyOf(a), WriteGate::keyOf(b));
    EXPECT_NE(WriteGate::keyOf(b, {QStringLiteral("time")}), WriteGate::keyOf(c, {QStringLiteral("time")}));
    // A value holding the separator of another field cannot make two writes one.
    EXPECT_NE(WriteGate::keyOf({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}}),
              WriteGate::keyOf({{QStringLiteral("a"), QStringLiteral("1") + QChar(0x1F) + QStringLiteral("b=2")}}));
}

}  // namespace TEST_FILE_SCOPE
