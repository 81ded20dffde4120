// The request log and, with --test-controls, the fault instructions per path and the /__test/ routes.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <atomic>
#include <condition_variable>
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
    // The request waits before its handler until /__test/release (or the server stops): a test
    // lets it be stored once the program has done what the test waits for.
    bool heldRequest = false;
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

// Requests held where their route lets the database go (Context::withoutDb): the next request of
// an armed path waits there, without the database, until released or the server stops. How a test
// shows that other requests are answered while a slow route works.
class HoldTable {
public:
    void arm(const std::string &path);
    void waitIfArmed(const std::string &path);  // at the let-go point
    // Holds a "held_request" until the next release, then until every one held before it has run:
    // released together, they are stored in the order they came. Answers the ticket for ran().
    long waitForRelease();
    void ran(long ticket);                       // its handler is done: the next may run
    int held() const;                            // requests waiting now
    // The "held_request" requests that have come to their hold so far, released or not: one counted
    // here is let go by the next release (a release before it came would leave it waiting).
    long heldArrivals() const;
    void releaseAll();                           // the armed paths are disarmed too
    void stop();                                 // releases, and holds nothing from now on

private:
    void waitLocked(std::unique_lock<std::mutex> &lock);
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, int> armed_;  // path -> requests still to hold
    int held_ = 0;
    long round_ = 0;  // counts releases: a held request waits for the next one
    long nextTicket_ = 0;  // the held requests' order of arrival
    long nextToRun_ = 0;
    bool stopped_ = false;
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

// POST /__test/hold_let_go, GET /__test/held, POST /__test/release (with `holds`),
// POST /__test/fault, POST /__test/lose_answer, POST /__test/close_kept_alive, POST /__test/clear,
// GET /__test/requests, POST /__test/set_min_version, POST /__test/notify. `arrivalCloses` holds the
// paths whose next requests find their connection closed as they arrive (taken before the body is read).
void addTestControlRoutes(Router &router, FaultTable &faults, FaultTable &arrivalCloses, RequestLog &log,
                          HoldTable &holds);

}  // namespace standin
