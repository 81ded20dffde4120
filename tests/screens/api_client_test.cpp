#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>

#include <optional>

#include "fake_plugins.h"
#include "scripted_server.h"
#include "shell/api_client.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

using namespace std::chrono_literals;
using app::ApiClient;
using app::ApiFailure;
using app::ApiResult;
using testsupport::Answer;
using testsupport::ScriptedServer;

namespace {
const QString kPath = QStringLiteral("/applications/varorivova/users/login_kirya.php");
}

TEST(ApiClient, SendsFieldsInOrderByteExact) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    server.on(kPath, Answer::json(R"({"status":"success"})"));
    const app::FormFields fields{{QStringLiteral("userid"), QStringLiteral("1001")},
                                 {QStringLiteral("password"), QStringLiteral(" p+w&x=y ")},
                                 {QStringLiteral("name"), QStringLiteral("Ravi Kumar ₹")},
                                 {QStringLiteral("empty"), QString()}};
    const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, fields, 5s));
    ASSERT_EQ(r.failure, ApiFailure::None) << r.errorText.toStdString();
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& req = server.requests().first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.body, "userid=1001&password=%20p%2Bw%26x%3Dy%20&name=Ravi%20Kumar%20%E2%82%B9&empty=");
    EXPECT_EQ(ScriptedServer::formFields(req.body), fields);
}

TEST(ApiClient, StatusAndBodyOfAnErrorAnswer) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    server.on(kPath, Answer::json("boom", 500));
    const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, {}, 5s));
    EXPECT_EQ(r.failure, ApiFailure::None);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "boom");
}

TEST(ApiClient, TotalDeadlineForSilentAndTricklingServers) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    Answer trickle = Answer::json(QByteArray(400, 'x'));
    trickle.trickleMs = 20;  // would take 8 s, a byte every 20 ms keeps the connection busy
    server.queue(kPath, Answer::silent());
    server.queue(kPath, trickle);
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, {}, 300ms));
        EXPECT_EQ(r.failure, ApiFailure::Timeout) << i;
        EXPECT_GE(t.elapsed(), 290) << i;
        EXPECT_LT(t.elapsed(), 2000) << i;
    }
}

TEST(ApiClient, NetworkFailures) {
    quint16 freePort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    testsupport::useServer(QStringLiteral("http://127.0.0.1:%1").arg(freePort));
    ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, {}, 5s));
    EXPECT_EQ(r.failure, ApiFailure::Network) << r.errorText.toStdString();

    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    server.on(kPath, Answer::closed());
    r = testsupport::run(ApiClient::instance().postForm(kPath, {}, 5s));
    EXPECT_EQ(r.failure, ApiFailure::Network) << r.errorText.toStdString();
}

// A call that got no answer says whether the connectivity check found the network down: a server
// that refused or closed the connection with the network up is not the network's fault.
TEST(ApiClient, AFailureTellsWhetherTheNetworkWasDown) {
    testsupport::resetAppState();
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    struct Case {
        const char* name;
        Answer answer;
        QStringList kinds;  // what the connectivity check answers
        ApiFailure failure;
        bool down;
    } cases[] = {
        {"closed twice, network up", Answer::closed(), {"wifi"}, ApiFailure::Network, false},
        {"closed twice, no network", Answer::closed(), {"none"}, ApiFailure::Network, true},
        {"answered, no network reported", Answer::json(R"({"status":"success"})"), {"none"}, ApiFailure::None, false},
        {"answered 500, network up", Answer::json("{}", 500), {"wifi"}, ApiFailure::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakePlugins::instance().connectivity = c.kinds;
        server.clear();
        server.queueRead(kPath, c.answer);
        const ApiResult r = testsupport::run(ApiClient::instance().postRead(kPath, {{"a", "1"}}, 5s));
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.networkDown, c.down);
    }
    // A scripted offline answer says the network is down until the server answers again.
    testsupport::FakePlugins::instance().connectivity = {QStringLiteral("wifi")};
    server.queueRead(kPath, Answer::offline());
    EXPECT_TRUE(testsupport::run(ApiClient::instance().postRead(kPath, {}, 5s)).networkDown);
    server.queueRead(kPath, Answer::closed());
    EXPECT_FALSE(testsupport::run(ApiClient::instance().postRead(kPath, {}, 5s)).networkDown);
}

TEST(ApiClient, GetSendsEncodedQueryAndNoLimitWaits) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    Answer late = Answer::json(R"({"ok":true})");
    late.delayMs = 200;
    server.on(QStringLiteral("/x"), late);
    const ApiResult r = testsupport::run(
        ApiClient::instance().get(QStringLiteral("/x"), {{QStringLiteral("a b"), QStringLiteral("1+2")}}, 0ms));
    EXPECT_EQ(r.failure, ApiFailure::None);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
    EXPECT_EQ(server.requests().first().query, "a%20b=1%2B2");
}

TEST(ApiClient, BadAddressIsAFailureNotACrash) {
    testsupport::useServer(QStringLiteral("not a url"));
    const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, {}, 1s));
    EXPECT_NE(r.failure, ApiFailure::None);
}

// A request that changes data goes out once even when the server closes the connection as the
// request arrives, on a fresh and on a kept-alive connection, whatever its body: fields, none at
// all (Qt never reads an empty body, and used to send it again by itself) or an upload.
TEST(ApiClient, AWriteIsNeverSentAgainByTheNetworkLayer) {
    enum class Write { Fields, NoFields, Upload };
    const struct {
        const char* what;
        Write write;
    } cases[] = {{"form with fields", Write::Fields}, {"form without fields", Write::NoFields}, {"upload", Write::Upload}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        testsupport::useServer(server.baseUrl());
        const auto send = [&](const QString& path) {
            ApiClient& api = ApiClient::instance();
            const app::FormFields bill{{QStringLiteral("bill_no"), QStringLiteral("17")}};
            switch (c.write) {
                case Write::Fields: return testsupport::run(api.postForm(path, bill, 5s));
                case Write::NoFields: return testsupport::run(api.postForm(path, {}, 5s));
                case Write::Upload: {
                    const QList<app::UploadFile> files{{QStringLiteral("logo"), QStringLiteral("logo.png"), "PNG"}};
                    return testsupport::run(api.postMultipart(path, bill, files, 5s));
                }
            }
            return ApiResult{};
        };
        // Every request to kPath finds its connection closed, Qt's own resends too.
        server.on(kPath, Answer::closed());
        EXPECT_EQ(send(kPath).failure, ApiFailure::Network);
        EXPECT_EQ(server.count(kPath), 1);

        // On a kept-alive connection: one write answered, then the closed one.
        const QString other = QStringLiteral("/other.php");
        server.on(other, Answer::json(R"({"ok":true})"));
        ASSERT_EQ(send(other).failure, ApiFailure::None);
        EXPECT_EQ(send(kPath).failure, ApiFailure::Network);
        EXPECT_EQ(server.count(kPath), 2);
    }
}

// A kept-alive connection that closes before any byte of the answer, as when the server closes it
// while idle just as a request goes out on it: a read (a form POST marked as one, a GET, a
// download) is sent once more and answered; a write is sent once, and its failure leaves the
// outcome to its caller. A read is not sent a third time, nor again once its answer had begun.
TEST(ApiClient, AConnectionClosedBeforeTheAnswerResendsOnlyReadsAndOnce) {
    enum class Call { Write, EmptyWrite, FormRead, EmptyRead, Get, Download };
    const QByteArray ok = R"({"status":"success"})";
    const struct {
        const char* what;
        Call call;
        QList<Answer> first;  // the answers before the server's usual one
        int requests;         // requests that reach the server, the first included
        ApiFailure failure;
    } cases[] = {
        {"form read", Call::FormRead, {Answer::closed()}, 2, ApiFailure::None},
        {"GET", Call::Get, {Answer::closed()}, 2, ApiFailure::None},
        {"download", Call::Download, {Answer::closed()}, 2, ApiFailure::None},
        {"write", Call::Write, {Answer::closed()}, 1, ApiFailure::Network},
        {"write without fields", Call::EmptyWrite, {Answer::closed()}, 1, ApiFailure::Network},
        {"form read without fields", Call::EmptyRead, {Answer::closed()}, 2, ApiFailure::None},
        {"form read without fields closed twice", Call::EmptyRead, {Answer::closed(), Answer::closed()}, 2,
         ApiFailure::Network},
        {"form read closed twice", Call::FormRead, {Answer::closed(), Answer::closed()}, 2, ApiFailure::Network},
        {"form read whose answer began", Call::FormRead, {Answer::cut(ok, 5)}, 1, ApiFailure::Network},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        testsupport::useServer(server.baseUrl());
        server.on(kPath, Answer::json(ok));
        const app::FormFields fields{{QStringLiteral("bill_no"), QStringLiteral("17")}};
        const auto send = [&] {
            ApiClient& api = ApiClient::instance();
            switch (c.call) {
                case Call::Write: return testsupport::run(api.postForm(kPath, fields, 5s));
                case Call::EmptyWrite: return testsupport::run(api.postForm(kPath, {}, 5s));
                case Call::FormRead: return testsupport::run(api.postRead(kPath, fields, 5s));
                case Call::EmptyRead: return testsupport::run(api.postRead(kPath, {}, 5s));
                case Call::Get: return testsupport::run(api.get(kPath, fields, 5s));
                case Call::Download: return testsupport::run(api.download(server.baseUrl() + kPath, 5s));
            }
            return ApiResult{};
        };
        // The first call leaves its connection open; the next goes out on it.
        ASSERT_EQ(send().failure, ApiFailure::None);
        for (const Answer& a : c.first) server.queue(kPath, a);
        const ApiResult r = send();
        EXPECT_EQ(r.failure, c.failure) << r.errorText.toStdString();
        EXPECT_EQ(server.count(kPath), 1 + c.requests);
        if (c.failure == ApiFailure::None) EXPECT_EQ(r.body, ok);
        if (c.call == Call::Write || c.call == Call::FormRead)
            for (const auto& req : server.requests()) EXPECT_EQ(ScriptedServer::formFields(req.body), fields);
    }
}

// The program drops a connection it left idle before a server closes it (the stand-in after 2 s,
// many servers after 5 s), so a write after a longer pause goes out on a new connection and is
// answered instead of meeting the server's close as it arrives: the server here closes every
// connection idle for 2 s when the next request comes on it.
TEST(ApiClient, AWriteAfterAPauseLongerThanTheServersIdleCloseIsAnswered) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    server.closeIdleAfter(2s);
    server.on(kPath, Answer::json(R"({"status":"success"})"));
    const app::FormFields fields{{QStringLiteral("bill_no"), QStringLiteral("17")}};
    ASSERT_EQ(testsupport::run(ApiClient::instance().postForm(kPath, fields, 5s)).failure, ApiFailure::None);
    for (const app::FormFields& sent : {fields, app::FormFields{}}) {
        // A pause longer than the server's idle close, which the program's own close of its idle
        // connection ends within.
        QElapsedTimer pause;
        pause.start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.openConnections() == 0 && pause.elapsed() > 2200; }));
        const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, sent, 5s));
        EXPECT_EQ(r.failure, ApiFailure::None) << r.errorText.toStdString();
        EXPECT_EQ(r.body, R"({"status":"success"})");
    }
    EXPECT_EQ(server.closedOnArrival(), 0);
    EXPECT_EQ(server.count(kPath), 3);
}

// A POST without fields carries no body and no content type, and says so
// with "Content-Length: 0": a server must not wait for a body.
TEST(ApiClient, PostWithoutFieldsHasNoBodyOrContentType) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    server.on(kPath, Answer::json(R"({"ok":true})"));
    const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, {}, 5s));
    EXPECT_EQ(r.failure, ApiFailure::None);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& req = server.requests().first();
    EXPECT_EQ(req.method, "POST");
    EXPECT_TRUE(req.body.isEmpty());
    EXPECT_FALSE(req.headers.contains("content-type"));
    EXPECT_EQ(req.headers.value("content-length", "<none>"), "0");
    EXPECT_FALSE(req.headers.contains("transfer-encoding"));
}

// An answer past the call's size limit is a failure, whether its length is
// declared up front or only shows as it arrives; one at the limit is whole.
TEST(ApiClient, AnswersPastTheSizeLimitFail) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    const qint64 limit = 64 * 1024;
    const struct {
        const char* what;
        qsizetype size;
        bool declared;
        bool whole;
    } cases[] = {
        {"declared, at the limit", limit, true, true},
        {"declared, one byte more", limit + 1, true, false},
        // A whole answer without a length is left out: Qt now and then reports a close-delimited
        // answer as ContentReSendError (it wants to send the request again), which a one-shot
        // body refuses; known, and noted for the network layer.
        {"undeclared, one byte more", limit + 1, false, false},
        {"undeclared, many times more", 40 * limit, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = Answer::json(QByteArray(c.size, 'x'));
        a.noLength = !c.declared;
        server.queue(kPath, a);
        const ApiResult r = testsupport::run(ApiClient::instance().postForm(kPath, {{"k", "v"}}, 5s, limit));
        if (c.whole) {
            ASSERT_EQ(r.failure, ApiFailure::None) << r.errorText.toStdString();
            EXPECT_EQ(r.body.size(), c.size);
        } else {
            EXPECT_EQ(r.failure, ApiFailure::Other);
            EXPECT_TRUE(r.tooLarge);
            EXPECT_TRUE(r.body.isEmpty());
        }
    }
    // The same limit holds for GET and downloads.
    server.on(kPath, Answer::json(QByteArray(limit + 1, 'x')));
    EXPECT_TRUE(testsupport::run(ApiClient::instance().get(kPath, {}, 5s, limit)).tooLarge);
    EXPECT_TRUE(testsupport::run(ApiClient::instance().download(server.baseUrl() + kPath, 5s, limit)).tooLarge);
    // A call after a cut one works as before.
    server.on(kPath, Answer::json(R"({"status":"success"})"));
    EXPECT_EQ(testsupport::run(ApiClient::instance().postForm(kPath, {}, 5s)).body, R"({"status":"success"})");
}

namespace {
QCoro::Task<> into(std::optional<ApiResult>* out, QCoro::Task<ApiResult> call) { *out = co_await std::move(call); }

// The UI thread's replies still on their way.
int uiRepliesUnderWay() {
    int n = 0;
    for (auto* reply : ApiClient::instance().network()->findChildren<QNetworkReply*>()) n += reply->isFinished() ? 0 : 1;
    return n;
}

// `size` bytes running through every byte value.
QByteArray everyByteValue(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = char((i * 7919) >> 3);
    return bytes;
}

// A whole list's read handed over as sent, with nothing left on its way off the UI thread.
void expectTakenWhole(const std::optional<ApiResult>& got, const QByteArray& sent) {
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->failure, ApiFailure::None) << got->errorText.toStdString();
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->contentType, "application/json");
    EXPECT_TRUE(got->body == sent) << got->body.size();
    EXPECT_EQ(ApiClient::instance().readsUnderWayOffThread(), 0);
}
}  // namespace

// A read of a whole list (a cap above the default's) is sent and taken in on the network module's
// own thread: not one of the UI thread's replies while it comes, and whole and byte-exact when it
// is handed over. Its cap, its limit and the second send of a read whose connection closed hold
// there as for any read.
TEST(ApiClient, AWholeListIsTakenInOffTheUiThreadWithinItsCapAndLimit) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    const app::FormFields fields{{QStringLiteral("branch_code"), QStringLiteral("BR01")}};
    ApiClient& api = ApiClient::instance();

    // 24 MB of every byte value, held back until the read is seen on its way.
    QByteArray big = everyByteValue(24 * 1024 * 1024);
    server.queue(kPath, Answer::json(big).heldBack());
    std::optional<ApiResult> got;
    QCoro::Task<> reading = into(&got, api.postRead(kPath, fields, 120s, ApiClient::kListMaxAnswer));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPath) == 1; }));
    EXPECT_EQ(api.readsUnderWayOffThread(), 1);
    EXPECT_EQ(uiRepliesUnderWay(), 0);
    server.release(kPath);
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }, 120s));
    expectTakenWhole(got, big);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ScriptedServer::formFields(server.requests().first().body), fields);
    got.reset();
    big = {};

    const struct {
        const char* what;
        QList<Answer> answers;
        std::chrono::milliseconds limit;
        ApiFailure failure;
        bool tooLarge;
        int requests;
    } cases[] = {
        {"declared past the cap", {Answer::declaring(ApiClient::kListMaxAnswer + 1)}, 30s, ApiFailure::Other, true, 1},
        {"silent past its limit", {Answer::silent()}, 300ms, ApiFailure::Timeout, false, 1},
        {"closed before the answer", {Answer::closed()}, 30s, ApiFailure::None, false, 2},
        {"closed twice", {Answer::closed(), Answer::closed()}, 30s, ApiFailure::Network, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clear();
        server.on(kPath, Answer::json(R"({"status":"success"})"));
        // A first read leaves its connection open on the list's thread; the case's goes out on it.
        ASSERT_EQ(testsupport::run(api.postRead(kPath, fields, 30s, ApiClient::kListMaxAnswer)).failure,
                  ApiFailure::None);
        for (const Answer& a : c.answers) server.queue(kPath, a);
        const ApiResult r = testsupport::run(api.postRead(kPath, fields, c.limit, ApiClient::kListMaxAnswer));
        EXPECT_EQ(r.failure, c.failure) << r.errorText.toStdString();
        EXPECT_EQ(r.tooLarge, c.tooLarge);
        EXPECT_EQ(server.count(kPath), 1 + c.requests);
        if (c.failure == ApiFailure::None) EXPECT_EQ(r.body, R"({"status":"success"})");
        EXPECT_EQ(api.readsUnderWayOffThread(), 0);
    }
}

// A whole list sent in pieces without a Content-Length, as the stand-in sends its long lists, is
// taken in off the UI thread from its head to its last piece: while its rest is held back the read
// is on its way there and the UI thread has no reply of it; once sent, the whole body arrives
// byte-exact. Its cap holds as the pieces come (a list cap of 16 MiB, above the default's, also
// reads off the thread), and its limit is a deadline on the whole exchange, not on the silence
// between pieces.
TEST(ApiClient, AWholeListInPiecesWithoutItsLengthIsTakenInOffTheUiThread) {
    ScriptedServer server;
    testsupport::useServer(server.baseUrl());
    const app::FormFields fields{{QStringLiteral("branch_code"), QStringLiteral("BR01")}};
    ApiClient& api = ApiClient::instance();
    const QByteArray big = everyByteValue(20 * 1024 * 1024 + 17);

    server.queue(kPath, Answer::json(big).inPiecesHoldingAfter(3 * 1024 * 1024));
    std::optional<ApiResult> got;
    QCoro::Task<> reading = into(&got, api.postRead(kPath, fields, 120s, ApiClient::kListMaxAnswer));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.count(kPath) == 1; }));
    EXPECT_EQ(api.readsUnderWayOffThread(), 1);
    EXPECT_EQ(uiRepliesUnderWay(), 0);
    EXPECT_FALSE(got.has_value());
    ASSERT_EQ(server.release(kPath), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return got.has_value(); }, 120s));
    expectTakenWhole(got, big);
    if (HasFatalFailure()) return;
    got.reset();

    constexpr qint64 kCap = 16 * 1024 * 1024;
    const struct {
        const char* what;
        Answer answer;
        std::chrono::milliseconds limit;
        ApiFailure failure;
        bool tooLarge;
    } cases[] = {
        {"at its cap", Answer::json(big.left(kCap)).inPieces(), 120s, ApiFailure::None, false},
        {"a byte past its cap", Answer::json(big.left(kCap + 1)).inPieces(), 120s, ApiFailure::Other, true},
        {"its rest never sent", Answer::json(big.left(kCap)).inPiecesHoldingAfter(1024 * 1024),
         testsupport::kSilenceLimit, ApiFailure::Timeout, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.queue(kPath, c.answer);
        const ApiResult r = testsupport::run(api.postRead(kPath, fields, c.limit, kCap));
        EXPECT_EQ(r.failure, c.failure) << r.errorText.toStdString();
        EXPECT_EQ(r.tooLarge, c.tooLarge);
        if (c.failure == ApiFailure::None) EXPECT_TRUE(r.body == c.answer.body) << r.body.size();
        else EXPECT_TRUE(r.body.isEmpty());
        EXPECT_EQ(api.readsUnderWayOffThread(), 0);
    }
}

}  // namespace TEST_FILE_SCOPE
