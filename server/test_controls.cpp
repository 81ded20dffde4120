/*
 * Lets a test make chosen requests fail, stall or show up in a log, steered through routes under
 * /__test/. A control route turns form fields into a fault queued under a path; the server's
 * request handler later takes it out and acts on it. Holds work differently: the request's own
 * thread blocks in the hold table until another thread releases it or the server stops. State is
 * kept behind mutexes because control routes and the requests they affect run on different
 * threads.
 */
#include "test_controls.h"

#include <algorithm>
#include <charconv>

#include "db.h"
#include "form.h"
#include "routes/routes.h"

namespace standin {

void FaultTable::add(const std::string &path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path].push_back(std::move(fault));
}

// Faults on one path are used in the order they were added. One without `times` is not popped, so
// it hides those queued behind it until the path is cleared. With `times` 2, the first take leaves
// 1 and the second reaches 0 and removes it.
std::optional<Fault> FaultTable::take(const std::string &path) {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(path);
    if (it == faults_.end() || it->second.empty())
        return std::nullopt;
    Fault &front = it->second.front();
    Fault result = front;
    if (front.times && --*front.times <= 0) {
        it->second.pop_front();
        if (it->second.empty())
            faults_.erase(it);
    }
    return result;
}

void FaultTable::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
    dark_ = false;
}

void FaultTable::clear(const std::string &path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

void HoldTable::arm(const std::string &path) {
    std::lock_guard lock(mutex_);
    ++armed_[path];
}

// Reached from a route while it has let the database go; blocking with the database locked would
// also block /__test/release, which takes the same lock. A held request spends one arm, so a path
// armed twice holds two.
void HoldTable::waitIfArmed(const std::string &path) {
    std::unique_lock lock(mutex_);
    const auto it = armed_.find(path);
    if (stopped_ || it == armed_.end())
        return;
    if (--it->second == 0)
        armed_.erase(it);
    waitLocked(lock);
}

// Waits first for a release, then for this request's turn. One release frees the whole group, yet
// they run one at a time in arrival order: of tickets 4 and 5, ticket 5 waits until ran(4) has
// moved nextToRun_ to 5. The caller must call ran() even when its route throws, or later tickets
// stay blocked until stop().
long HoldTable::waitForRelease() {
    std::unique_lock lock(mutex_);
    const long ticket = nextTicket_++;
    if (!stopped_)
        waitLocked(lock);
    released_.wait(lock, [&] { return stopped_ || nextToRun_ >= ticket; });
    return ticket;
}

void HoldTable::ran(long ticket) {
    {
        std::lock_guard lock(mutex_);
        // Once stopped, tickets no longer take turns, so ran(5) may come before ran(4); the
        // maximum keeps the counter at 6 instead of moving it back to 5.
        nextToRun_ = std::max(nextToRun_, ticket + 1);
    }
    released_.notify_all();
}

// Needs mutex_ held through `lock`; the wait gives it up while sleeping. The remembered round
// matters because ran() notifies the same condition variable: that wakes the thread but leaves the
// round unchanged, so it sleeps on. A request arriving after a release waits for the next one.
void HoldTable::waitLocked(std::unique_lock<std::mutex> &lock) {
    ++held_;
    const long round = round_;
    released_.wait(lock, [&] { return stopped_ || round_ != round; });
    --held_;
}

// A request that was released but still waits its turn is not counted. The number falls as the
// threads wake, so it can lag briefly behind releaseAll().
int HoldTable::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

long HoldTable::heldArrivals() const {
    std::lock_guard lock(mutex_);
    return nextTicket_;
}

void HoldTable::releaseAll() {
    {
        std::lock_guard lock(mutex_);
        // Arms that no request has reached yet are dropped too, so a release sent before the
        // request arrives leaves it unheld.
        armed_.clear();
        ++round_;
    }
    released_.notify_all();
}

void HoldTable::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        armed_.clear();
    }
    released_.notify_all();
}

size_t RequestLog::sizeOf(const LoggedRequest &r) {
    return r.method.size() + r.path.size() + r.contentType.size() + r.body.size();
}

void RequestLog::append(LoggedRequest request) {
    std::lock_guard lock(mutex_);
    bytes_ += sizeOf(request);
    entries_.push_back(std::move(request));
    // The oldest entries go first; the newest always stays.
    while (entries_.size() > 1 && (entries_.size() > kLimit || bytes_ > kByteLimit)) {
        // Uses the same measure as the addition above, so bytes_ stays in step with the entries
        // kept. A lone request larger than kByteLimit remains.
        bytes_ -= sizeOf(entries_.front());
        entries_.pop_front();
    }
}

size_t RequestLog::bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::vector<LoggedRequest> RequestLog::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    bytes_ = 0;
}

namespace {

// A whole decimal integer within [low, high], or FormError naming the field.
int intField(const Form &form, const char *name, int fallback, int low, int high) {
    const std::string *text = form.find(name);
    if (!text || text->empty())
        return fallback;
    int value = 0;
    // from_chars takes no leading space or plus sign and stops at the first non-digit: "12x" gives
    // 12 but leaves ptr at the x, so it is refused. A number too big for int is reported in ec.
    const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || ptr != text->data() + text->size() || value < low || value > high)
        throw FormError(std::string("Invalid ") + name + ".");
    return value;
}

// A fault with a body answers in the route's place, so nothing is stored; with only a status, the
// route runs and its status is replaced. Faults are looked up by exact path.
Reply addFault(Context &c, FaultTable &faults) {
    const std::string &path = c.form.require("path");
    if (path.empty() || path.front() != '/')
        return refusal("Invalid path.", 400);
    Fault fault;
    if (c.form.has("status") && !c.form.value("status").empty())
        fault.status = intField(c.form, "status", 200, 100, 599);
    if (const std::string *body = c.form.find("body")) {
        fault.body = *body;
        if (!fault.status)
            fault.status = 200;
    }
    if (const std::string *type = c.form.find("content_type"); type && !type->empty())
        fault.contentType = *type;
    fault.delayMs = intField(c.form, "delay_ms", 0, 0, 600'000);
    fault.trickleMs = intField(c.form, "trickle_ms", 0, 0, 60'000);
    fault.close = c.form.value("close") == "1";
    // Left unset, the fault repeats until it is cleared, unlike in loseAnswer, where a missing
    // count means once.
    if (c.form.has("times") && !c.form.value("times").empty())
        fault.times = intField(c.form, "times", 1, 1, 1'000'000);
    faults.add(path, std::move(fault));
    return jsonReply({{"status", "success"}});
}

// A lost answer on `path`: `mode` "late" (stored, then answered after delay_ms), "cut" (stored,
// then the connection closed), "garble" (stored, then half of the answer), "cut_before" (the
// connection closed before the handler runs: nothing stored), "late_request" (the handler runs
// only after delay_ms, when the client has given up: stored late), "held_request" (the handler runs
// only once /__test/release is posted: stored when the test says), "not_object" (stored, then
// answered 200 with `[]`), "502" or "504" (stored, then a gateway's error page with that status) or "dark" (stored, the connection closed, and every later request cut
// until /__test/light). `times` as for /__test/fault.
Reply loseAnswer(Context &c, FaultTable &faults) {
    const std::string &path = c.form.require("path");
    if (path.empty() || path.front() != '/')
        return refusal("Invalid path.", 400);
    const std::string mode = c.form.value("mode", "cut");
    Fault fault;
    if (mode == "late") {
        fault.afterHandler = true;
        fault.delayMs = intField(c.form, "delay_ms", 2000, 1, 600'000);
    } else if (mode == "cut") {
        fault.afterHandler = true;
        fault.close = true;
    } else if (mode == "garble") {
        fault.afterHandler = true;
        fault.garble = true;
    } else if (mode == "cut_before") {
        fault.close = true;
    } else if (mode == "late_request") {
        fault.lateRequest = true;
        fault.delayMs = intField(c.form, "delay_ms", 2000, 1, 600'000);
    } else if (mode == "held_request") {
        fault.heldRequest = true;
    } else if (mode == "not_object") {
        fault.afterHandler = true;
        // No status is set, so the route's own status goes out with this body.
        fault.body = "[]";
    } else if (mode == "502" || mode == "504") {
        // A gateway in front of the server stopped waiting: the write is stored, the answer is its page.
        fault.afterHandler = true;
        fault.status = mode == "502" ? 502 : 504;
        fault.body = "<html><body><h1>" + mode + (mode == "502" ? " Bad Gateway" : " Gateway Time-out") +
                     "</h1></body></html>";
        fault.contentType = "text/html";
    } else if (mode == "dark") {
        fault.afterHandler = true;
        fault.close = true;
        // Dark begins when this fault strikes, not now. The server checks for it before taking
        // faults, so queued ones are not used up meanwhile, and handles control paths earlier
        // still, so /__test/light gets through.
        fault.darkAfter = true;
    } else {
        return refusal("Invalid mode.", 400);
    }
    if (c.form.has("times") && !c.form.value("times").empty())
        fault.times = intField(c.form, "times", 1, 1, 1'000'000);
    else
        fault.times = 1;
    faults.add(path, std::move(fault));
    return jsonReply({{"status", "success"}});
}

// The next request on `path` (`times` of them, default 1) finds its connection closed as it arrives,
// as when the server closes an idle kept-alive connection just as the client sends on it: nothing is
// read, run, stored or answered.
Reply closeKeptAlive(Context &c, FaultTable &arrivalCloses) {
    const std::string &path = c.form.require("path");
    if (path.empty() || path.front() != '/')
        return refusal("Invalid path.", 400);
    Fault fault;
    fault.close = true;
    fault.times = intField(c.form, "times", 1, 1, 1'000'000);
    // This table is separate because the server looks in it before reading the body; a request cut
    // at that point leaves the path's ordinary faults unused.
    arrivalCloses.add(path, std::move(fault));
    return jsonReply({{"status", "success"}});
}

Reply listRequests(RequestLog &log) {
    JsonValue list = JsonValue::array();
    for (const auto &r : log.entries())
        list.push({{"method", r.method}, {"path", r.path}, {"content_type", r.contentType}, {"body", r.body}});
    return jsonReply(list);
}

Reply setMinVersion(Context &c) {
    const std::string package = trimmed(c.form.require("package_name"));
    const std::string version = trimmed(c.form.require("min_version"));
    if (package.empty() || !isDottedVersion(version))
        return refusal("Invalid package name or version.", 400);
    c.db.run(
        "INSERT INTO app_versions (package_name, min_version) VALUES (?, ?) "
        "ON CONFLICT (package_name) DO UPDATE SET min_version = excluded.min_version",
        package, version);
    return jsonReply({{"status", "success"}});
}

// Adds one notification for a receiver, as a booking event would; answers its id.
Reply addNotification(Context &c) {
    const std::string type = trimmed(c.form.value("receiver_type", "shop"));
    const std::string id = trimmed(c.form.require("receiver_id"));
    if (type.empty() || id.empty())
        return refusal("Receiver details are required.", 400);
    std::string createdAt = trimmed(c.form.value("created_at"));
    if (createdAt.empty())
        createdAt = nowText();
    c.db.run(
        "INSERT INTO notifications (receiver_type, receiver_id, title, body, noti_type, booking_no, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        type, id, c.form.value("title"), c.form.value("body"), c.form.value("noti_type"), c.form.value("booking_no"),
        createdAt);
    // The server keeps the database locked throughout this handler, so no other request can insert
    // between the statement above and this read of the id.
    return jsonReply({{"status", "success"}, {"notif_id", c.db.lastInsertId()}});
}

}  // namespace

// The lambdas keep references, so the tables and the log must outlive the router.
void addTestControlRoutes(Router &router, FaultTable &faults, FaultTable &arrivalCloses, RequestLog &log,
                          HoldTable &holds) {
    router.post("/__test/hold_let_go", [&holds](Context &c) {
        const std::string &path = c.form.require("path");
        if (path.empty() || path.front() != '/')
            return refusal("Invalid path.", 400);
        holds.arm(path);
        return jsonReply({{"status", "success"}});
    });
    router.get("/__test/held", [&holds](Context &) { return jsonReply({{"status", "success"}, {"held", holds.held()}}); });
    router.post("/__test/release", [&holds](Context &) {
        holds.releaseAll();
        return jsonReply({{"status", "success"}});
    });
    router.post("/__test/fault", [&faults](Context &c) { return addFault(c, faults); });
    router.post("/__test/lose_answer", [&faults](Context &c) { return loseAnswer(c, faults); });
    router.post("/__test/close_kept_alive",
                [&arrivalCloses](Context &c) { return closeKeptAlive(c, arrivalCloses); });
    router.post("/__test/clear", [&faults, &arrivalCloses, &log, &holds](Context &) {
        // Held requests are let go, not cancelled: their routes go on once this one gives up the
        // database lock, and may still write after the clear.
        holds.releaseAll();
        faults.clear();
        arrivalCloses.clear();
        log.clear();
        return jsonReply({{"status", "success"}});
    });
    // The faults still waiting on `path` are dropped (the request log stays).
    router.post("/__test/unfault", [&faults](Context &c) {
        // Affects neither the arrival closes for the path nor a request that has already taken its
        // fault.
        faults.clear(c.form.require("path"));
        return jsonReply({{"status", "success"}});
    });
    router.post("/__test/light", [&faults](Context &) {
        faults.setDark(false);
        return jsonReply({{"status", "success"}});
    });
    router.get("/__test/requests", [&log](Context &) { return listRequests(log); });
    router.post("/__test/set_min_version", setMinVersion);
    router.post("/__test/notify", addNotification);
}

}  // namespace standin
