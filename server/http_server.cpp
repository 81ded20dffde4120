#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace standin {

namespace {

using Clock = std::chrono::steady_clock;

// How long a thread waits for a connection's next request (or a new connection's first) before
// it parks the connection: a client that sends at once, as a connection's opener and a busy
// client do, is served without the hand-over through the watcher.
constexpr int kBriefWaitMs = 10;
// Threads started beyond these end after this long without a request.
constexpr size_t kSteadyThreads = 16;
constexpr size_t kMostThreads = 1024;
constexpr auto kIdleThreadEnd = std::chrono::seconds(30);

int toMs(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

}  // namespace

// One accepted socket with what was read of it and not yet used (a request that came right
// behind another stays here while the connection is parked).
class HttpServer::Connection final : public httplib::Stream {
public:
    Connection(socket_t fd, int readMs, int writeMs, size_t requests)
        : requestsLeft(requests), fd_(fd), readMs_(readMs), writeMs_(writeMs) {}
    ~Connection() override {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool is_readable() const override { return buffered() || waitFor(POLLIN, readMs_); }
    bool is_writable() const override { return waitFor(POLLOUT, writeMs_); }

    ssize_t read(char* ptr, size_t size) override {
        if (!buffered()) {
            if (!waitFor(POLLIN, readMs_)) return -1;
            if (size >= buffer_.size()) return receive(ptr, size);
            const ssize_t n = receive(buffer_.data(), buffer_.size());
            if (n <= 0) return n;
            begin_ = 0;
            end_ = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, end_ - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, n);
        begin_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!waitFor(POLLOUT, writeMs_)) return -1;
        ssize_t n;
        do n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

    // A request (or the peer's close) is there to read, or comes within `ms`.
    bool ready(int ms) const { return buffered() || waitFor(POLLIN, ms); }

    size_t requestsLeft;      // on this connection, the one being answered included
    Clock::time_point until;  // while parked: when it is closed unless a request comes

private:
    bool buffered() const { return begin_ < end_; }

    bool waitFor(short events, int ms) const {
        pollfd p{fd_, events, 0};
        int n;
        do n = ::poll(&p, 1, ms);
        while (n < 0 && errno == EINTR);
        return n > 0;
    }

    ssize_t receive(char* ptr, size_t size) {
        ssize_t n;
        do n = ::recv(fd_, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        if (get(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (a.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
        } else if (a.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
        }
        ip = text;
    }

    const socket_t fd_;
    const int readMs_, writeMs_;
    std::array<char, 4096> buffer_{};
    size_t begin_ = 0, end_ = 0;
};

// httplib's task queue for one listen: the threads that serve requests, and the parked
// connections with the thread that watches them.
class HttpServer::Workers final : public httplib::TaskQueue {
public:
    explicit Workers(HttpServer& server)
        : server_(server),
          keepAlive_(std::chrono::seconds(server.keep_alive_timeout_sec_)),
          epoll_(epoll_create1(EPOLL_CLOEXEC)),
          wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
        watcher_ = std::thread([this] { watch(); });
    }

    ~Workers() override {
        shutdown();
        ::close(epoll_);
        ::close(wake_);
    }

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(jobsMutex_);
        joinEnded();
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && live_ < kMostThreads)
            startThread();
        else
            jobReady_.notify_one();
    }

    // Closes the parked connections, then waits for every queued job to run and every thread to end.
    void shutdown() override {
        std::map<int, std::shared_ptr<Connection>> parked;
        {
            std::lock_guard lock(parkMutex_);
            stopping_ = true;
            parked.swap(parked_);
        }
        signalWatcher();
        if (watcher_.joinable()) watcher_.join();
        parked.clear();
        {
            std::lock_guard lock(jobsMutex_);
            threadsEnd_ = true;
        }
        jobReady_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable()) t.join();
        threads_.clear();
        ended_.clear();
    }

    // Keeps an idle connection until its next request or the keep-alive time; closes it when
    // the server is stopping.
    void park(std::shared_ptr<Connection> connection) {
        std::lock_guard lock(parkMutex_);
        if (stopping_) return;
        const int fd = connection->socket();
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return;
        connection->until = Clock::now() + keepAlive_;
        const bool first = parked_.empty();
        parked_.emplace(fd, std::move(connection));
        if (first) signalWatcher();  // it may be waiting without a time limit
    }

private:
    using Slot = std::list<std::thread>::iterator;

    void signalWatcher() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

    // Hands each parked connection whose next request arrived to a thread, and closes those idle
    // for the keep-alive time.
    void watch() {
        std::array<epoll_event, 64> events;
        for (;;) {
            int timeout = -1;
            {
                std::lock_guard lock(parkMutex_);
                if (stopping_) return;
                if (!parked_.empty()) {
                    auto first = parked_.begin()->second->until;
                    for (const auto& [fd, c] : parked_) first = std::min(first, c->until);
                    const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
                    timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
                }
            }
            const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), timeout);
            std::vector<std::shared_ptr<Connection>> ready, expired;
            {
                std::lock_guard lock(parkMutex_);
                if (stopping_) return;
                for (int i = 0; i < n; ++i) {
                    const int fd = events[static_cast<size_t>(i)].data.fd;
                    if (fd == wake_) {
                        std::uint64_t count;
                        [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
                        continue;
                    }
                    const auto it = parked_.find(fd);
                    if (it == parked_.end()) continue;
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
                    ready.push_back(std::move(it->second));
                    parked_.erase(it);
                }
                const auto now = Clock::now();
                for (auto it = parked_.begin(); it != parked_.end();) {
                    if (it->second->until > now) {
                        ++it;
                        continue;
                    }
                    epoll_ctl(epoll_, EPOLL_CTL_DEL, it->first, nullptr);
                    expired.push_back(std::move(it->second));
                    it = parked_.erase(it);
                }
            }
            for (auto& connection : ready)
                enqueue([this, connection]() mutable { server_.serve(std::move(connection)); });
            // `expired` closes its connections as it goes, outside the lock.
        }
    }

    void startThread() {
        ++live_;
        threads_.emplace_back();
        const Slot slot = std::prev(threads_.end());
        *slot = std::thread([this, slot] { run(slot); });  // run() waits for the lock held here
    }

    void run(Slot slot) {
        std::unique_lock lock(jobsMutex_);
        for (;;) {
            ++idle_;
            const bool woken =
                jobReady_.wait_for(lock, kIdleThreadEnd, [this] { return threadsEnd_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) {
                if (threadsEnd_ || (!woken && live_ > kSteadyThreads)) break;
                continue;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            job = nullptr;  // what the job holds (a connection) goes outside the lock
            lock.lock();
        }
        --live_;
        ended_.push_back(slot);
    }

    // Joins the threads that ended for want of work (under jobsMutex_).
    void joinEnded() {
        for (const Slot slot : ended_) {
            slot->join();
            threads_.erase(slot);
        }
        ended_.clear();
    }

    HttpServer& server_;
    const Clock::duration keepAlive_;
    const int epoll_, wake_;

    std::mutex parkMutex_;
    std::map<int, std::shared_ptr<Connection>> parked_;  // by socket
    bool stopping_ = false;
    std::thread watcher_;

    std::mutex jobsMutex_;
    std::condition_variable jobReady_;
    std::list<std::function<void()>> jobs_;
    std::list<std::thread> threads_;
    std::vector<Slot> ended_;
    size_t live_ = 0, idle_ = 0;
    bool threadsEnd_ = false;
};

HttpServer::HttpServer() {
    new_task_queue = [this] {
        workers_ = new Workers(*this);
        return workers_;
    };
}

HttpServer::~HttpServer() = default;

bool HttpServer::setBacklog(int connections) {
    const socket_t sock = svr_sock_;
    return sock != INVALID_SOCKET && ::listen(sock, connections) == 0;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    serve(std::make_shared<Connection>(sock, toMs(read_timeout_sec_, read_timeout_usec_),
                                       toMs(write_timeout_sec_, write_timeout_usec_),
                                       std::max<size_t>(keep_alive_max_count_, 1)));
    return true;
}

void HttpServer::serve(std::shared_ptr<Connection> connection) {
    while (svr_sock_ != INVALID_SOCKET) {
        if (!connection->ready(kBriefWaitMs)) {
            workers_->park(std::move(connection));
            return;
        }
        bool closedByClient = false;
        const bool last = --connection->requestsLeft == 0;
        if (!process_request(*connection, last, closedByClient, nullptr) || closedByClient || last) return;
    }
}

}  // namespace standin
