// Bad requests, fault instructions and the request log.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <httplib.h>

#include "server_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which a change of the system time does not move. The cast drops
// fractions, so 299.9 ms counts as 299 and a lower bound of 300 cannot be met too early.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A request that succeeds on an undisturbed server; the tests below use it to show that the server
// still works or that a fault has taken hold.
const Fields kVersionCheck = {{"appVersion", "1.0.0"}, {"packageName", "com.quenbys.pellomar"}};

}  // namespace

using ServerBadRequests = ServerTest;

// Sends `request` as raw bytes on a fresh connection that stays open for writing, and reads what
// comes back within `limit` (the answer, or whatever arrived before the limit).
static std::string exchangeRaw(int port, const std::string &request, std::chrono::milliseconds limit) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string got;
    // Both the connection and the whole send must succeed. After a partial send nothing is read,
    // and the caller gets an empty string.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::send(fd, request.data(), request.size(), 0) == ssize_t(request.size())) {
        // One deadline for the whole exchange: each wait gets what is left of it, so an answer
        // arriving in many pieces cannot stretch the limit.
        const auto end = Clock::now() + limit;
        char buf[4096];
        while (Clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            // The wait is at least 1 ms, because the time left can reach zero or less after the
            // loop's check, and a negative timeout would make poll wait without end.
            if (::poll(&p, 1, int(std::max<long long>(left, 1))) <= 0)
                break;
            // Zero means that the server closed the connection, a negative value an error; either
            // way, what was read so far is returned.
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            got.append(buf, size_t(n));
            // On a kept-alive connection the end of the answer is not marked by a close, so
            // reading stops once the head is complete, a status key has been seen and the last
            // byte is a closing brace. This suits answers that are JSON objects with a status;
            // others run on to the limit or a close.
            if (got.find("\r\n\r\n") != std::string::npos && got.find("\"status\"") != std::string::npos &&
                got.back() == '}')
                break;
        }
    }
    ::close(fd);
    return got;
}

// A POST with neither a body nor Content-Length (the work-type lists take no fields) is answered
// at once; the server does not wait for a body that never comes.
TEST_F(ServerBadRequests, BodilessPostIsAnsweredAtOnce) {
    const std::string request = "POST /applications/varorivova/setting/get_dc_types.php HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n";
    const auto start = Clock::now();
    // The limit lies above the 2000 ms allowed below, so a server that waits for a body fails the
    // time check instead of being cut off just inside it.
    const std::string answer = exchangeRaw(server->port(), request, std::chrono::milliseconds(2500));
    EXPECT_LT(msSince(start), 2000);
    ASSERT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"dc_type\":\"Normal DC\""), std::string::npos) << answer;
}

TEST_F(ServerBadRequests, AnswerAJsonRefusal) {
    // A null message leaves the wording open, but the loop still wants some text. The rows range
    // from forms that cannot be read, through missing fields, to paths and methods the server does
    // not serve, and each must give the same JSON shape.
    struct Case {
        const char *what, *method, *path, *contentType, *body;
        int status;
        const char *message;  // nullptr: any
    } const cases[] = {
        {"bad escape", "POST", kLoginPath, kFormType, "userid=1001&loginname=%zz", 400, "Malformed form body."},
        {"JSON body", "POST", kLoginPath, "application/json", R"({"userid":"1001"})", 400,
         "The request body is not a form."},
        {"missing field", "POST", kLoginPath, kFormType, "userid=1001&loginname=owner", 400,
         "Missing field: password."},
        {"empty body", "POST", kVersionPath, kFormType, "", 400, "Missing field: appVersion."},
        {"broken multipart", "POST", kLoginPath, "multipart/form-data; boundary=B", "--B\r\nnonsense", 400, nullptr},
        {"unknown path", "POST", "/applications/nothing.php", kFormType, "a=1", 404, "Not found."},
        {"wrong method", "GET", kLoginPath, "", "", 405, nullptr},
        {"controls path that does not exist", "POST", "/__test/nothing", kFormType, "", 404, nullptr},
    };
    // Four at a time, each on its own connection: a refusal is the same whatever runs beside it.
    std::vector<Request> requests;
    // Request takes the body before the content type, the reverse of their order in Case.
    for (const auto &c : cases)
        requests.push_back({c.method, c.path, c.body, c.contentType});
    // Answers are matched to the cases by index, so they must come back in the order of the
    // requests, whichever finished first.
    const std::vector<Answer> answers = sendTogether(requests, 4);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const Answer &a = answers[i];
        SCOPED_TRACE(c.what);
        // Without an answer the other fields mean nothing, so the test ends here.
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.status, c.status);
        EXPECT_EQ(a.contentType, "application/json");
        EXPECT_EQ(a.text("status"), "error") << a.body;
        EXPECT_FALSE(a.text("message").empty()) << a.body;
        if (c.message) {
            EXPECT_EQ(a.text("message"), c.message);
        }
    }
    // The server still answers normally afterwards.
    EXPECT_EQ(post(kVersionPath, kVersionCheck).text("status"), "success");
}

TEST_F(ServerBadRequests, MultipartFormIsReadAndLoggedRaw) {
    // Each part opens with two dashes and the boundary, and a blank line parts its headers from
    // its value; the last boundary has two more dashes to end the form.
    const std::string body = "--b0undary\r\n"
                             "Content-Disposition: form-data; name=\"appVersion\"\r\n\r\n1.0.0\r\n"
                             "--b0undary\r\n"
                             "Content-Disposition: form-data; name=\"packageName\"\r\n\r\ncom.quenbys.pellomar\r\n"
                             "--b0undary--\r\n";
    const std::string type = "multipart/form-data; boundary=b0undary";
    EXPECT_EQ(postRaw(kVersionPath, body, type).text("status"), "success");
    const auto log = server->requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].contentType, type);
    // The log must hold the body byte for byte, boundaries included, and not the fields read out
    // of it.
    EXPECT_EQ(log[0].body, body);
}

// A url-encoded form is read whole up to the server's body limit (httplib's own cap for such forms
// is 8,192 bytes), with a charset and in any case of its type, and logged as it came.
TEST_F(ServerBadRequests, UrlEncodedFormsAreReadUpToTheBodyLimit) {
    // Every padding by itself is longer than 8,192 bytes, so each row passes httplib's cap even
    // before the real fields are counted. The 4u << 20 row adds 4,194,304 bytes.
    struct Case {
        const char *what;
        size_t padding;
        const char *type;
    } const cases[] = {
        {"just past 8 KiB", 8200, kFormType},
        {"4 MiB, with a charset", 4u << 20, "application/x-www-form-urlencoded; charset=UTF-8"},
        {"its type in capitals", 9000, "Application/X-WWW-Form-Urlencoded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The padding goes last as an extra field. A body cut short would still hold both fields
        // the check needs, which is why the logged size is compared too.
        const std::string body = formEncode(kVersionCheck) + "&padding=" + std::string(c.padding, 'p');
        const Answer a = postRaw(kVersionPath, body, c.type);
        ASSERT_TRUE(a.answered);
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(a.text("status"), "success") << a.body;
        const auto log = server->requestLog();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().contentType, c.type);
        EXPECT_EQ(log.back().body.size(), body.size());
    }
}

// Starts from the usual options and turns off the test controls alone, so any difference in
// behaviour comes from that switch.
class ServerWithoutControls : public ServerTest {
protected:
    standin::ServerOptions options() const override {
        standin::ServerOptions o = ServerTest::options();
        o.testControls = false;
        return o;
    }
};

TEST_F(ServerWithoutControls, ControlPathsAreUnknown) {
    for (const char *path : {"/__test/fault", "/__test/clear", "/__test/set_min_version"}) {
        // These fields would make a valid fault instruction for the version path. The version
        // check further down succeeds, so it was not merely answered with 404 but also had no
        // effect.
        const Answer a = post(path, {{"path", kVersionPath}, {"status", "500"}, {"body", "x"}});
        EXPECT_EQ(a.status, 404) << path;
        EXPECT_EQ(a.text("status"), "error");
    }
    EXPECT_EQ(get("/__test/requests").status, 404);
    EXPECT_EQ(post(kVersionPath, kVersionCheck).text("status"), "success");
    // Without test controls nothing is kept of the requests' bodies.
    EXPECT_TRUE(server->requestLog().empty());
}

// The log kept for tests holds the newest requests within its byte bound.
TEST_F(ServerTest, RequestLogIsBoundedInBytes) {
    // Each body is a little over 5 MiB, so twenty come to about 100 MiB, well past the 64 MiB
    // bound, and the log has to drop some.
    const std::string big(5u << 20, 'b');
    for (int i = 0; i < 20; ++i) {
        // Not a form (refused as such), but logged as it came.
        const Answer a = postRaw(kVersionPath, std::to_string(i) + "=" + big, "application/octet-stream");
        ASSERT_TRUE(a.answered);
    }
    const auto log = server->requestLog();
    size_t bytes = 0;
    for (const auto &r : log)
        bytes += r.body.size();
    EXPECT_LE(bytes, 64u << 20);
    // Twelve such bodies fit in 64 MiB (12 x 5 = 60, 13 x 5 = 65). Asking for ten leaves some
    // room, yet catches a log that throws away far more than it must.
    EXPECT_GE(log.size(), 10u);
    ASSERT_FALSE(log.empty());
    // The last request sent was number 19, so finding it at the end shows that the oldest entries
    // are the ones dropped.
    EXPECT_EQ(log.back().body.substr(0, 3), "19=");
}

using ServerFaults = ServerTest;

TEST_F(ServerFaults, BodyReplacesTheAnswer) {
    // With a body given, the fault supplies the status, type and text of the answer, and nothing
    // of the real one remains.
    fault({{"path", kVersionPath}, {"status", "500"}, {"body", "<html>oops</html>"}, {"content_type", "text/html"}});
    const Answer a = post(kVersionPath, kVersionCheck);
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.contentType, "text/html");
    EXPECT_EQ(a.body, "<html>oops</html>");
    // Other paths are untouched.
    EXPECT_EQ(post(kBranchCheckPath, {{"branch_code", "BR01"}}).status, 200);
}

// With no body in the instruction, the request is still handled and its own body is sent under the
// faulty status: 503 together with "success".
TEST_F(ServerFaults, StatusAloneKeepsTheRealAnswer) {
    fault({{"path", kVersionPath}, {"status", "503"}});
    const Answer a = post(kVersionPath, kVersionCheck);
    EXPECT_EQ(a.status, 503);
    EXPECT_EQ(a.text("status"), "success");
}

// Instructions for one path queue up: the first serves two requests, the second one more, and the
// fourth request gets the real answer. The second instruction names no status, so its answer has
// 200.
TEST_F(ServerFaults, TimesAndOrder) {
    fault({{"path", kVersionPath}, {"status", "500"}, {"body", "first"}, {"times", "2"}});
    fault({{"path", kVersionPath}, {"body", "{\"status\":\"Success\"}"}, {"times", "1"}});
    EXPECT_EQ(post(kVersionPath, kVersionCheck).body, "first");
    EXPECT_EQ(post(kVersionPath, kVersionCheck).body, "first");
    const Answer third = post(kVersionPath, kVersionCheck);
    EXPECT_EQ(third.status, 200);
    // The capital S tells the fault's body from the real answer, which says "success".
    EXPECT_EQ(third.text("status"), "Success");
    EXPECT_EQ(post(kVersionPath, kVersionCheck).text("status"), "success");
}

// An instruction without times stays in force, so two requests in a row go unanswered and it takes
// the clear to end it.
TEST_F(ServerFaults, CloseGivesNoAnswerUntilCleared) {
    fault({{"path", kVersionPath}, {"close", "1"}});
    EXPECT_FALSE(post(kVersionPath, kVersionCheck).answered);
    EXPECT_FALSE(post(kVersionPath, kVersionCheck).answered);
    ASSERT_EQ(post("/__test/clear", {}).text("status"), "success");
    EXPECT_EQ(post(kVersionPath, kVersionCheck).text("status"), "success");
}

TEST_F(ServerFaults, DelayHoldsTheAnswer) {
    // Two uses, one for each request below: the first waits the delay out, the second gives up
    // before it is over.
    fault({{"path", kVersionPath}, {"delay_ms", "300"}, {"times", "2"}});
    const auto start = Clock::now();
    EXPECT_EQ(post(kVersionPath, kVersionCheck).text("status"), "success");
    EXPECT_GE(msSince(start), 300);

    // This changes the fixture's own client, the one post() sends with, so it comes after the
    // request that has to wait 300 ms.
    client->set_read_timeout(std::chrono::milliseconds(100));  // a caller with a shorter limit gives up
    EXPECT_FALSE(post(kVersionPath, kVersionCheck).answered);
}

TEST_F(ServerFaults, TrickleSendsTheBodySlowly) {
    fault({{"path", kVersionPath}, {"body", "{\"status\":\"success\"}"}, {"trickle_ms", "20"}});
    const auto start = Clock::now();
    const Answer a = post(kVersionPath, kVersionCheck);
    // The body is 20 bytes long and each costs 20 ms, so sending it takes at least 400 ms. Change
    // the text and the first factor must change with it.
    EXPECT_GE(msSince(start), 20 * 20);
    EXPECT_EQ(a.body, "{\"status\":\"success\"}");
}

// In order: no path, a path without its leading slash, a status that is no number, one below the
// three-digit codes, a negative delay and zero uses.
TEST_F(ServerFaults, InvalidInstructionsAreRefused) {
    const Fields bad[] = {
        {{"status", "500"}},
        {{"path", "no-slash"}},
        {{"path", kVersionPath}, {"status", "abc"}},
        {{"path", kVersionPath}, {"status", "99"}},
        {{"path", kVersionPath}, {"delay_ms", "-5"}},
        {{"path", kVersionPath}, {"times", "0"}},
    };
    for (const auto &fields : bad) {
        const Answer a = post("/__test/fault", fields);
        EXPECT_EQ(a.status, 400) << formEncode(fields);
        EXPECT_EQ(a.text("status"), "error");
    }
    // A refused instruction must leave nothing behind; five of the six could otherwise have
    // disturbed this path or been half applied.
    EXPECT_EQ(post(kVersionPath, kVersionCheck).status, 200);
}

using ServerKeptAliveClose = FileDbServerTest;

// /__test/close_kept_alive: the next request on the path, sent on a kept-alive connection, finds the
// connection closed before any answer; it is logged without a body and nothing of it is stored. The
// request after it, and one after /__test/clear, are served as usual.
TEST_F(ServerKeptAliveClose, TheNextRequestFindsItsConnectionClosedUnread) {
    // Creating a ticket adds a row, so counting rows shows whether the server acted on a request
    // that got no answer.
    const std::string createPath = "/applications/varorivova/support/create_ticket.php";
    const std::string ticket = formEncode({{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"},
                                           {"user_branch_code", "BR01"}, {"subject", "Printer"},
                                           {"message", "Jammed"}, {"priority", "High"}});
    const auto tickets = [this] { return rows("SELECT COUNT(*) FROM support_tickets")[0][0]; };
    const std::string before = tickets();
    // A client of its own, apart from the fixture's: the control requests sent through post() then
    // travel on another connection and do not use up this one.
    httplib::Client kept("127.0.0.1", server->port());
    kept.set_keep_alive(true);
    kept.set_read_timeout(std::chrono::seconds(10));
    // Opens the connection that the next request will reuse; without this first exchange there
    // would be no kept-alive connection to find closed.
    const auto warm = kept.Post(kVersionPath, formEncode(kVersionCheck), kFormType);
    ASSERT_TRUE(warm);
    ASSERT_EQ(warm->status, 200);

    const Answer set = post("/__test/close_kept_alive", {{"path", createPath}});
    ASSERT_EQ(set.text("status"), "success") << set.body;
    const auto lost = kept.Post(createPath, ticket, kFormType);
    // The status is read just when the check fails, that is, when there is an answer to read it
    // from; on the expected path the result is empty.
    EXPECT_FALSE(lost) << lost->status;
    EXPECT_EQ(tickets(), before);
    const auto log = server->requestLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().path, createPath);
    // The path is known from the request's head, while the empty body shows that the rest was not
    // taken in.
    EXPECT_EQ(log.back().body, "");

    // The same client and the same ticket again: the instruction has been used up, so exactly one
    // row is added.
    const auto next = kept.Post(createPath, ticket, kFormType);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->status, 200);
    EXPECT_EQ(tickets(), std::to_string(std::stoi(before) + 1));

    // Sets the instruction again and clears it before it is used, so the ticket below must go
    // through.
    ASSERT_EQ(post("/__test/close_kept_alive", {{"path", createPath}}).text("status"), "success");
    ASSERT_EQ(post("/__test/clear", {}).text("status"), "success");
    EXPECT_EQ(post(createPath, {{"ticket_source_type", "shop"}, {"ticket_source_id", "1001"},
                                {"user_branch_code", "BR01"}, {"subject", "Again"}, {"message", "x"}})
                  .text("status"),
              "success");
    // No path, a path without its leading slash and zero uses are refused, as they are for a
    // fault.
    for (const Fields &bad : {Fields{}, Fields{{"path", "no-slash"}}, Fields{{"path", createPath}, {"times", "0"}}})
        EXPECT_EQ(post("/__test/close_kept_alive", bad).status, 400) << formEncode(bad);
}

using ServerRequestLog = ServerTest;

TEST_F(ServerRequestLog, KeepsRawBodiesInArrivalOrder) {
    // The escapes %2B and %2F show whether the log keeps the raw text: decoded, they would read +
    // and /.
    postRaw(kLoginPath, "userid=1001&loginname=owner&password=p%2Bw&device_id=N%2FA", kFormType);
    postRaw(kHeartbeatPath, "userid=1001&device_name=N%2FA&model=N%2FA", "application/x-www-form-urlencoded; charset=UTF-8");
    get("/applications/unknown.php");
    // The control request itself must not appear in the log; the list below has no entry for it.
    fault({{"path", kVersionPath}, {"close", "1"}});
    post(kVersionPath, kVersionCheck);  // logged although never answered

    // Entries give method, path, content type and body. The GET has neither type nor body, and
    // both are logged as empty texts.
    const std::vector<standin::LoggedRequest> expected = {
        {"POST", kLoginPath, kFormType, "userid=1001&loginname=owner&password=p%2Bw&device_id=N%2FA"},
        {"POST", kHeartbeatPath, "application/x-www-form-urlencoded; charset=UTF-8",
         "userid=1001&device_name=N%2FA&model=N%2FA"},
        {"GET", "/applications/unknown.php", "", ""},
        {"POST", kVersionPath, kFormType, formEncode(kVersionCheck)},
    };
    // The log is read in two ways, over HTTP and straight from the server object, and both must
    // agree. Fetching it over HTTP must not add an entry, or the second reading would be longer.
    const auto overHttp = requestsOverHttp();
    const auto inProcess = server->requestLog();
    for (const auto *log : {&overHttp, &inProcess}) {
        ASSERT_EQ(log->size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ((*log)[i].method, expected[i].method);
            EXPECT_EQ((*log)[i].path, expected[i].path);
            EXPECT_EQ((*log)[i].contentType, expected[i].contentType);
            EXPECT_EQ((*log)[i].body, expected[i].body);
        }
    }

    // Clearing empties the log as well as the faults.
    post("/__test/clear", {});
    EXPECT_TRUE(requestsOverHttp().empty());
}
