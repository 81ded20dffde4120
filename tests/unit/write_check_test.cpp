#include <gtest/gtest.h>

#include <QObject>
#include <deque>
#include <memory>
#include <optional>

#include <QNetworkReply>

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

// A write and the server behind it: each send answers the next of `sends`,
// each read of the check the next of `reads` (none: the read got no answer).
struct Server {
    std::deque<ApiResult> sends;
    std::deque<std::optional<bool>> reads;
    int sent = 0;
    int readsMade = 0;
    QStringList said;

    WriteGate::Send send() {
        return [this] {
            ++sent;
            ApiResult r = sends.empty() ? answer(200, "{\"status\":\"success\"}") : sends.front();
            if (!sends.empty()) sends.pop_front();
            return give(r);
        };
    }
    WriteCheck::Probe probe() {
        return [this] {
            ++readsMade;
            std::optional<bool> v = reads.empty() ? std::optional<bool>() : reads.front();
            if (!reads.empty()) reads.pop_front();
            return read(v);
        };
    }
    WriteCheck::Post post() {
        return [this](const app::Notice& n) { said << n.message; };
    }
};

class WriteGateTest : public ::testing::Test {
protected:
    void SetUp() override { WriteCheck::setSpacingForTesting(1ms); }
    void TearDown() override { WriteCheck::setSpacingForTesting(2500ms); }

    WriteGate::Outcome press(WriteGate& gate, Server& s, const QString& key = QStringLiteral("line=Shirt")) {
        return testsupport::run(gate.send(QPointer<QObject>(&owner), s.post(), key, s.probe(), s.send()));
    }
    QObject owner;
};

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
        {"server error with array", answer(500, "[]"), false},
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

// "Not saved" needs reads spread over a pause to agree: a write that reaches
// the server after the time limit shows in a later read.
TEST_F(WriteGateTest, NotSavedOnlyWhenSpreadReadsAgree) {
    struct Case {
        const char* name;
        std::deque<std::optional<bool>> reads;
        WriteFound found;
        int readsMade;
    } const cases[] = {
        {"lands after the first read", {false, false, true}, WriteFound::Saved, 3},
        {"absent three times", {false, false, false, true}, WriteFound::NotSaved, 3},
        {"unanswered reads between", {false, std::nullopt, false, std::nullopt, false}, WriteFound::NotSaved, 5},
        {"never answered", {}, WriteFound::Unknown, WriteCheck::kMostReads},
        {"found at once", {true}, WriteFound::Saved, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server s{{timedOut()}, c.reads};
        WriteGate gate;
        const WriteGate::Outcome o = press(gate, s);
        ASSERT_TRUE(o.found.has_value());
        EXPECT_EQ(*o.found, c.found);
        EXPECT_EQ(s.readsMade, c.readsMade);
        EXPECT_EQ(s.sent, 1);
        EXPECT_EQ(s.said.contains(WriteCheck::kNotSavedText), c.found == WriteFound::NotSaved);
    }
}

// The next press of a write left unsettled settles it before anything is sent:
// one that has appeared since is saved and never sent twice.
TEST_F(WriteGateTest, APressAgainSettlesTheEarlierSendFirst) {
    struct Case {
        const char* name;
        std::deque<std::optional<bool>> firstReads;  // the check after the lost answer
        std::deque<std::optional<bool>> nextReads;   // the reads of the second press
        QString secondKey;
        std::optional<WriteFound> second;  // none: the second press sent the write
        int sent;
        bool checkingShownAgain;
    } const cases[] = {
        // Told "not saved", the write then lands late: the second press finds it.
        {"not saved, then found", {false, false, false}, {true}, QStringLiteral("line=Shirt"), WriteFound::Saved, 1, false},
        {"not saved, still absent", {false, false, false}, {false}, QStringLiteral("line=Shirt"), std::nullopt, 2, false},
        {"not saved, read unanswered", {false, false, false}, {std::nullopt}, QStringLiteral("line=Shirt"), WriteFound::Unknown, 1, false},
        // The checks got no answer: pressed again, the whole check runs first.
        {"unknown, then found", {}, {true}, QStringLiteral("line=Shirt"), WriteFound::Saved, 1, true},
        {"unknown, then absent", {}, {false, false, false}, QStringLiteral("line=Shirt"), std::nullopt, 2, true},
        {"unknown, still unknown", {}, {}, QStringLiteral("line=Shirt"), WriteFound::Unknown, 1, true},
        // Another write: the earlier one is forgotten, the new one is sent.
        {"another write", {}, {}, QStringLiteral("line=Towel"), std::nullopt, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server s{{timedOut()}, c.firstReads};
        WriteGate gate;
        press(gate, s);
        ASSERT_TRUE(gate.pending());
        s.reads = c.nextReads;
        s.said.clear();
        const WriteGate::Outcome o = press(gate, s, c.secondKey);
        EXPECT_EQ(s.sent, c.sent);
        if (!c.second) {
            EXPECT_FALSE(o.found.has_value());
            EXPECT_TRUE(o.result.answered());
            EXPECT_FALSE(gate.pending());
            // The pre-send check does not say "not saved" before sending.
            EXPECT_FALSE(s.said.contains(WriteCheck::kNotSavedText));
        } else {
            ASSERT_TRUE(o.found.has_value());
            EXPECT_EQ(*o.found, *c.second);
            EXPECT_EQ(gate.pending(), c.second != WriteFound::Saved);
        }
        EXPECT_EQ(s.said.contains(WriteCheck::kCheckingText), c.checkingShownAgain);
        EXPECT_EQ(s.said.contains(WriteCheck::kStillUnknownText), c.second == WriteFound::Unknown);
    }
}

// A write no read shows is never remembered: nothing could settle it.
TEST_F(WriteGateTest, AWriteWithoutACheckIsNotHeldBack) {
    Server s{{timedOut(), timedOut()}, {}};
    WriteGate gate;
    const auto o = testsupport::run(gate.send(QPointer<QObject>(&owner), s.post(), QStringLiteral("k"), nullptr, s.send()));
    ASSERT_TRUE(o.found.has_value());
    EXPECT_EQ(*o.found, WriteFound::Unknown);
    EXPECT_FALSE(gate.pending());
    EXPECT_TRUE(s.said.contains(WriteCheck::kStillUnknownText));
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
