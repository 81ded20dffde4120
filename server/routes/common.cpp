/*
 * Finds the handler for a request and gives handlers their common tools. Routes are kept by exact
 * path and then method, with folder prefixes as a fallback for GET. Handlers build answers through
 * refusal and success, which both end in jsonReply, and use the small database lookups to tie a
 * user to a branch. A handler that gives up the database lock early must first have finished its
 * statements and transactions.
 */
#include "routes/routes.h"

#include <ctime>

#include "db.h"

namespace standin {

// Adding the same method and path again replaces the earlier handler.
void Router::add(const std::string &method, const std::string &path, RouteHandler handler) {
    routes_[path][method] = std::move(handler);
}

void Router::getFolder(const std::string &prefix, RouteHandler handler) { folders_[prefix] = std::move(handler); }

// An exact path wins over folders: once the path is known, a wrong method ends the search. lookup
// is set on each way out, so the caller can tell an unknown path from a wrong method when the
// result is null.
const RouteHandler *Router::find(const std::string &method, const std::string &path, Lookup &lookup) const {
    const auto byPath = routes_.find(path);
    if (byPath == routes_.end()) {
        // Longest folder first: map order puts a longer prefix after the shorter one it extends.
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) {
            // The path must be longer than the prefix, so a bare folder does not match and the
            // handler has at least one character of name.
            if (path.size() > it->first.size() && path.compare(0, it->first.size(), it->first) == 0) {
                lookup = method == "GET" ? Lookup::Found : Lookup::WrongMethod;
                return method == "GET" ? &it->second : nullptr;
            }
        }
        lookup = Lookup::NotFound;
        return nullptr;
    }
    const auto byMethod = byPath->second.find(method);
    if (byMethod == byPath->second.end()) {
        lookup = Lookup::WrongMethod;
        return nullptr;
    }
    lookup = Lookup::Found;
    // Points into the router's own map, so it is good only while that entry stays in place.
    return &byMethod->second;
}

Reply jsonReply(const JsonValue &value, int status) {
    Reply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

Reply rowsReply(JsonRows &&rows, std::string_view tail) {
    Reply reply;
    reply.body = std::move(rows).finish(tail);
    return reply;
}

Reply streamed(AnswerStream stream) {
    Reply reply;
    reply.stream = std::move(stream);
    return reply;
}

Reply refusal(std::string_view message, int status) {
    return jsonReply({{"status", "error"}, {"message", message}}, status);
}

Reply success(std::initializer_list<std::pair<std::string_view, JsonValue>> members) {
    JsonValue answer{{"status", "success"}};
    for (const auto &[key, value] : members)
        answer.set(key, value);
    return jsonReply(answer);
}

// Accepts ASCII digits only: with length 10, "9876543210" passes and "+987654321" does not.
bool isDigits(std::string_view text, size_t length) {
    if (text.size() != length)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

void Context::letGoOfDb() {
    if (!dbLock)
        return;
    // A statement left open would be reset under this route by another request's use of it ("statement
    // already in use"); an open transaction would take the other requests' writes in with its own.
    if (!db.idle())
        throw DbError(std::string("the database let go by ") + path + " with a statement or transaction open");
    // Unlocking comes after the idle check, and the hook runs only once the lock is free.
    dbLock->unlock();
    if (whileLetGo && *whileLetGo)
        (*whileLetGo)();
}

// Ignores the user's status; userInBranch is the one that asks for an active user.
std::optional<std::string> branchOfUser(Db &db, const std::string &userId) {
    auto q = db.query("SELECT branch_code FROM users WHERE user_id = ?", userId);
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

bool userInBranch(Db &db, const std::string &userId, const std::string &branchCode) {
    auto q = db.query("SELECT 1 FROM users WHERE user_id = ? AND branch_code = ? AND status = 'active'", userId,
                      branchCode);
    return q.next();
}

bool shopExists(Db &db, const std::string &branchCode) {
    auto q = db.query("SELECT 1 FROM shops WHERE branch_code = ?", branchCode);
    return q.next();
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Local time in fixed width with the largest unit first, so comparing two such texts as strings
// compares the times.
std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

// A text of blanks only also becomes "N/A".
std::string deviceIdOrNA(std::string_view deviceId) {
    std::string id = trimmed(deviceId);
    return id.empty() ? std::string("N/A") : id;
}

}  // namespace standin
