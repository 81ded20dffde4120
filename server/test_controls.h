// The request log and, with --test-controls, the fault instructions per path and the /__test/ routes.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server.h"

namespace standin {

class Router;

struct Fault {
    std::optional<int> status;       // replaces the answer's status when given
    std::optional<std::string> body; // answered instead of the real handler when given
    std::string contentType = "application/json";
    int delayMs = 0;                 // wait before answering
    bool close = false;              // close the connection without an answer
    int trickleMs = 0;               // send the body one byte every trickleMs
    std::optional<int> times;        // requests left; none: every request
    // The real handler runs first (the write is stored), then the answer is delayed by delayMs,
    // cut (close) or garbled (cut in the middle, so it is no JSON).
    bool afterHandler = false;
    bool garble = false;
    // The request reaches the handler only after delayMs (the client has given up by then).
    bool lateRequest = false;
    // After the write is stored and its connection cut, every later request is cut too, before its
    // handler, until /__test/light: the network is gone for the checks as well.
    bool darkAfter = false;
};

// Faults per exact path, applied in the order they were given: a fault with `times` is used up
// after that many requests; one without applies to every later request.
class FaultTable {
public:
    void add(const std::string &path, Fault fault);
    std::optional<Fault> take(const std::string &path);
    void clear();
    // Drops the faults still waiting on `path`.
    void clear(const std::string &path);
    void setDark(bool dark) { dark_ = dark; }
    bool dark() const { return dark_; }

private:
    std::atomic<bool> dark_{false};
    std::mutex mutex_;
    std::map<std::string, std::deque<Fault>> faults_;
};

// The requests kept for tests (only with --test-controls), bounded in count and in bytes.
class RequestLog {
public:
    static constexpr size_t kLimit = 20000;             // oldest entries go first beyond this
    static constexpr size_t kByteLimit = 64u << 20;     // ... or beyond this many bytes
    void append(LoggedRequest request);
    std::vector<LoggedRequest> entries() const;
    size_t bytes() const;
    void clear();

private:
    static size_t sizeOf(const LoggedRequest &r);
    mutable std::mutex mutex_;
    std::deque<LoggedRequest> entries_;
    size_t bytes_ = 0;
};

// POST /__test/fault, POST /__test/lose_answer, POST /__test/close_kept_alive, POST /__test/clear,
// GET /__test/requests, POST /__test/set_min_version, POST /__test/notify. `arrivalCloses` holds the
// paths whose next requests find their connection closed as they arrive (taken before the body is read).
void addTestControlRoutes(Router &router, FaultTable &faults, FaultTable &arrivalCloses, RequestLog &log);

}  // namespace standin
