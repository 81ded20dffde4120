// The stand-in business server: speaks the shop server's protocol over plain HTTP on 127.0.0.1.
// Usable in-process (tests) and from the standin-server program. Cheap to include: no httplib here.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace standin {

struct ServerOptions {
    int port = 0;               // 0 picks a free port
    std::string dbPath;         // empty: an in-memory database
    bool seedDemo = false;      // load the demo shop
    // With seedDemo: the demo shop grown to this many clients and bills (see growDemoShop).
    int growClients = 0, growBills = 0;
    bool testControls = false;  // accept /__test/ fault instructions
    // The folder of served files (user_photos/, user_logos/). Empty: "<dbPath>.files" for a
    // database file; for an in-memory database a private temporary folder, removed at stop.
    std::string filesDir;
    // How long an idle kept-alive connection stays open. The program is written for 2 s.
    int keepAliveSeconds = 2;
};

// The stand-in as the demo runs it (`standin-server --demo DIR`, started by scripts/demo): a free
// port, the demo shop in DIR/demo.db (kept between runs) with its served files in DIR/demo.db.files,
// no test controls. The road test and the end-to-end tests start it the same way and add test
// controls, which only add the /__test/ routes.
ServerOptions demoOptions(const std::string &dataDir);

// One request as it arrived: the raw body bytes, untouched.
struct LoggedRequest {
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
};

class StandinServer {
public:
    explicit StandinServer(ServerOptions options);
    ~StandinServer();  // stops the server
    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    // Opens the database, binds 127.0.0.1 and starts answering. Throws std::runtime_error on failure.
    void start();
    // The bound port (valid after start()).
    int port() const;
    // The folder of served files in use (valid after start()).
    std::string filesDir() const;
    // Stops answering and waits for the worker threads; safe to call twice.
    void stop();

    // With test controls: the latest requests (test-control requests excepted), in arrival
    // order, at most 20000 of them and 64 MiB; without: none.
    std::vector<LoggedRequest> requestLog() const;
    // With test controls: the "held_request" requests that have reached their hold so far (released
    // or not; the next /__test/release lets each of them go), and whether a "dark" loss has cut the
    // network (its write stored) until /__test/light.
    long heldArrivals() const;
    bool dark() const;

    // Every database statement the server has prepared, with SQLite's plan for it (see Db::queryPlans).
    std::vector<std::pair<std::string, std::vector<std::string>>> queryPlans();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace standin
