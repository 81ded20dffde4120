// Kept-alive connections: idle ones are closed after the keep-alive time, and any number of them
// lying idle (as the program's do between requests) never keeps a new connection waiting.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "server_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kVersionRequest = [] {
    const std::string body = formEncode({{"appVersion", "1.0.0"}, {"packageName", "com.quenbys.pellomar"}});
    return "POST " + std::string(kVersionPath) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n" +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}();

// A raw connection the test keeps open between its requests.
class Connection {
public:
    explicit Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends the version check and reads its whole answer; "" when none came within `limit`
    // (an answer that never comes) or the connection closed first.
    std::string ask(std::chrono::seconds limit) { return send(kVersionRequest) ? answer(limit) : std::string(); }

    bool send(const std::string& bytes) {
        return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }

    // The next whole answer (what came after it is kept for the next call); "" as for ask().
    std::string answer(std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        size_t size;
        while ((size = answerSize(got_)) == 0) {
            if (!readable(end)) return {};
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return {};
            got_.append(buffer, size_t(n));
        }
        std::string one = got_.substr(0, size);
        got_.erase(0, size);
        return one;
    }

    // Waits up to `limit` for the server to close the connection; true when it did.
    bool closedWithin(std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        char buffer[256];
        while (readable(end))
            if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
        return false;
    }

private:
    bool readable(Clock::time_point end) const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        return left > 0 && ::poll(&p, 1, int(left)) > 0;
    }
    // The size of the first answer in `got` (its head and as many body bytes as its
    // Content-Length says); 0 while it is incomplete.
    static size_t answerSize(const std::string& got) {
        const size_t head = got.find("\r\n\r\n");
        const size_t length = got.find("Content-Length: ");
        if (head == std::string::npos || length == std::string::npos || length > head) return 0;
        const size_t size = head + 4 + std::stoul(got.substr(length + 16));
        return got.size() >= size ? size : 0;
    }

    int fd_;
    bool connected_ = false;
    std::string got_;
};

// Idle connections are kept a minute here, so that none is closed to make room during the test.
class ManyIdleConnections : public ServerTest {
protected:
    standin::ServerOptions options() const override {
        standin::ServerOptions o = ServerTest::options();
        o.keepAliveSeconds = 60;
        return o;
    }
};

// 64 connections each asked once and left open, idle: a new client is answered at once, and each
// idle connection is still served when it asks again. (A fixed pool of 16 threads answered the
// 17th connection only when an idle one was closed.)
TEST_F(ManyIdleConnections, NeverKeepANewConnectionWaiting) {
    constexpr auto kNever = std::chrono::seconds(20);  // well short of the 60 s idle close
    std::vector<std::unique_ptr<Connection>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<Connection>(server->port()));
        ASSERT_EQ(idle.back()->ask(kNever).rfind("HTTP/1.1 200", 0), 0u) << "connection " << i + 1;
    }
    client->set_read_timeout(kNever);
    EXPECT_EQ(post(kVersionPath, {{"appVersion", "1.0.0"}, {"packageName", "com.quenbys.pellomar"}}).status, 200);
    for (size_t i = 0; i < idle.size(); ++i)
        EXPECT_EQ(idle[i]->ask(kNever).rfind("HTTP/1.1 200", 0), 0u) << "connection " << i + 1 << " asked again";
}

// Two requests that arrive together (the second already read with the first) are both answered,
// in order, and so is a third that comes after the connection was left idle.
TEST_F(ServerTest, RequestsThatArriveTogetherAreAllAnswered) {
    Connection connection(server->port());
    constexpr auto kNever = std::chrono::seconds(20);
    const std::string unknown = "POST /no/such/path.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
    ASSERT_TRUE(connection.send(kVersionRequest + unknown));
    EXPECT_EQ(connection.answer(kNever).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(connection.answer(kNever).rfind("HTTP/1.1 404", 0), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // long enough to be parked
    EXPECT_EQ(connection.ask(kNever).rfind("HTTP/1.1 200", 0), 0u);
}

// The program is written for an idle connection closed by the server after 2 s, not sooner.
TEST_F(ServerTest, AnIdleKeptAliveConnectionIsClosedAfterTwoSeconds) {
    Connection connection(server->port());
    ASSERT_EQ(connection.ask(std::chrono::seconds(20)).rfind("HTTP/1.1 200", 0), 0u);
    const auto answered = Clock::now();
    ASSERT_TRUE(connection.closedWithin(std::chrono::seconds(30)));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - answered).count(), 1900);
}

}  // namespace
