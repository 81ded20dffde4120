// The endpoint table and the helpers the route files share. No httplib here: a route sees
// the parsed form and the database and answers a Reply.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "json.h"

namespace standin {

class Db;
class Form;

// A long list answer's writing: reads what it lists from `db` and writes its whole text to `out`
// (a JsonRows written out there, or out.write). It only reads.
using AnswerStream = std::function<void(Db &db, AnswerWriter &out)>;

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // Set instead of `body` for a long list (see streamed()).
    AnswerStream stream;
};

struct Context {
    const std::string &method;
    const std::string &path;
    const Form &form;
    Db &db;
    const std::string &filesDir;  // the folder of served files (user_photos/, user_logos/)
    // The database lock the handler runs under; none where the caller holds no lock.
    std::unique_lock<std::mutex> *dbLock = nullptr;
    // The server's own address ("http://127.0.0.1:PORT"), for the full addresses of served pictures.
    std::string baseUrl;

    // Test controls only: run by withoutDb with the database let go, before the work (holds a
    // request there on a test's word). Null otherwise.
    const std::function<void()> *whileLetGo = nullptr;

    // Runs slow work that needs no database (password hashing, drawing a PDF) without holding the
    // database, so that other requests go on meanwhile; what was read before may change during it.
    // Every statement must be done and no transaction open (DbError otherwise): another request
    // may run the same statement meanwhile.
    template <typename F>
    auto withoutDb(F &&work) {
        letGoOfDb();
        struct Relock {
            std::unique_lock<std::mutex> *lock;
            ~Relock() {
                if (lock) lock->lock();
            }
        } relock{dbLock};
        return work();
    }

private:
    void letGoOfDb();
};

using RouteHandler = std::function<Reply(Context &)>;

class Router {
public:
    enum class Lookup { Found, WrongMethod, NotFound };

    void add(const std::string &method, const std::string &path, RouteHandler handler);
    void post(const std::string &path, RouteHandler handler) { add("POST", path, std::move(handler)); }
    void get(const std::string &path, RouteHandler handler) { add("GET", path, std::move(handler)); }
    // Every GET path that begins with the prefix (a folder ending in "/"), when no exact path matches.
    void getFolder(const std::string &prefix, RouteHandler handler);
    // The handler for this method and path (exact paths first, then the longest folder prefix);
    // nullptr with the reason otherwise.
    const RouteHandler *find(const std::string &method, const std::string &path, Lookup &lookup) const;

private:
    std::map<std::string, std::map<std::string, RouteHandler>> routes_;  // path -> method -> handler
    std::map<std::string, RouteHandler> folders_;                        // GET prefix -> handler
};

Reply jsonReply(const JsonValue &value, int status = 200);
// A list answer written row by row: the rows' text closed by `tail` (e.g. ]} ).
Reply rowsReply(JsonRows &&rows, std::string_view tail);
// A long list, written by `stream` once the handler has returned. The server runs it without its
// database lock, on a connection of its own reading the database as it stood when the handler
// ended (a read transaction begun then), and sends the text as it is written (chunked); with the
// database in memory (no second connection can see it) it runs at once, under the lock, into the
// body. Check the request and refuse it in the handler: once the stream runs, the answer is a 200.
Reply streamed(AnswerStream stream);
// {"status":"error","message":...}
Reply refusal(std::string_view message, int status = 200);

// {"status":"success", ...members}
Reply success(std::initializer_list<std::pair<std::string_view, JsonValue>> members = {});

std::string trimmed(std::string_view text);
bool isDigits(std::string_view text, size_t length);  // exactly `length` ASCII digits

// The branch of an existing user; nothing for an unknown user id.
std::optional<std::string> branchOfUser(Db &db, const std::string &userId);
// The user exists, is active and belongs to the branch (a user id sent with a branch code).
bool userInBranch(Db &db, const std::string &userId, const std::string &branchCode);
bool shopExists(Db &db, const std::string &branchCode);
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
void addClientRoutes(Router &router);
void addDashboardRoutes(Router &router);
void addBillingRoutes(Router &router);
void addSummaryRoutes(Router &router);
void addPrintingRoutes(Router &router);
void addTrackingRoutes(Router &router);
void addSettingsRoutes(Router &router);
void addShopTimingRoutes(Router &router);
void addBookingRoutes(Router &router);
void addReportRoutes(Router &router);
void addMoneyReportRoutes(Router &router);
void addWorkReportRoutes(Router &router);
void addMovementReportRoutes(Router &router);
void addProfileRoutes(Router &router);
void addSearchRoutes(Router &router);
void addBookingSearchRoutes(Router &router);
void addPaymentRoutes(Router &router);
void addBalanceRoutes(Router &router);
void addExpenseRoutes(Router &router);
// Revenue, net profit, expenses, dues paid and the three advance reports.
void addMoneyReportMoreRoutes(Router &router);
void addSupportRoutes(Router &router);
// GET /, /lumo_terms.php and the forgotten-password page: the web site's pages the program
// opens in the browser.
void addWebSiteRoutes(Router &router);
// POST /__test/support_answer (with --test-controls only).
void addSupportTestControls(Router &router);

}  // namespace standin
