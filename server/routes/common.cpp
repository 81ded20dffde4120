#include "routes/routes.h"

#include <ctime>

namespace standin {

void Router::add(const std::string &method, const std::string &path, RouteHandler handler) {
    routes_[path][method] = std::move(handler);
}

const RouteHandler *Router::find(const std::string &method, const std::string &path, Lookup &lookup) const {
    const auto byPath = routes_.find(path);
    if (byPath == routes_.end()) {
        lookup = Lookup::NotFound;
        return nullptr;
    }
    const auto byMethod = byPath->second.find(method);
    if (byMethod == byPath->second.end()) {
        lookup = Lookup::WrongMethod;
        return nullptr;
    }
    lookup = Lookup::Found;
    return &byMethod->second;
}

Reply jsonReply(const JsonValue &value, int status) {
    Reply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

Reply refusal(std::string_view message, int status) {
    return jsonReply({{"status", "error"}, {"message", message}}, status);
}

std::string trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
}

std::string deviceIdOrNA(std::string_view deviceId) {
    std::string id = trimmed(deviceId);
    return id.empty() ? std::string("N/A") : id;
}

}  // namespace standin
