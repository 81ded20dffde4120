// The endpoint table and the helpers the route files share. No httplib here: a route sees
// the parsed form and the database and answers a Reply.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace standin {

class Db;
class Form;

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

struct Context {
    const std::string &method;
    const std::string &path;
    const Form &form;
    Db &db;
};

using RouteHandler = std::function<Reply(Context &)>;

class Router {
public:
    enum class Lookup { Found, WrongMethod, NotFound };

    void add(const std::string &method, const std::string &path, RouteHandler handler);
    void post(const std::string &path, RouteHandler handler) { add("POST", path, std::move(handler)); }
    void get(const std::string &path, RouteHandler handler) { add("GET", path, std::move(handler)); }
    // The handler for exactly this method and path; nullptr with the reason otherwise.
    const RouteHandler *find(const std::string &method, const std::string &path, Lookup &lookup) const;

private:
    std::map<std::string, std::map<std::string, RouteHandler>> routes_;  // path -> method -> handler
};

Reply jsonReply(const JsonValue &value, int status = 200);
// {"status":"error","message":...}
Reply refusal(std::string_view message, int status = 200);

std::string trimmed(std::string_view text);
// Local time now, "yyyy-MM-dd HH:mm:ss".
std::string nowText();
// A missing device identifier is "N/A" on every path (empty or blank text included).
std::string deviceIdOrNA(std::string_view deviceId);

// Dotted versions compared number by number ("1.10" > "1.9", "1.0" == "1.0.0"); a "+build"
// suffix is ignored. nullopt when either is no dotted version.
std::optional<int> compareVersions(std::string_view a, std::string_view b);
bool isDottedVersion(std::string_view version);

void addAppRoutes(Router &router);
void addUserRoutes(Router &router);
void addRegistrationRoutes(Router &router);
void addNotificationRoutes(Router &router);

}  // namespace standin
