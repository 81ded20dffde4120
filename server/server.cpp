#include "server.h"


#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <httplib.h>
#include <malloc.h>

#include "db.h"
#include "form.h"
#include "http_server.h"
#include "routes/routes.h"
#include "seed.h"
#include "test_controls.h"

namespace standin {

namespace {

constexpr const char *kHost = "127.0.0.1";
constexpr const char *kControlPrefix = "/__test/";
// Where the pre-routing step keeps a multipart request's real Content-Type (see below).
constexpr const char *kOriginalTypeHeader = "X-Standin-Content-Type";
constexpr size_t kMaxBodyBytes = 8u << 20;
// A body at least this large is released as soon as its request is answered, and the
// allocator's free memory given back to the system with it.
constexpr size_t kLargeBodyBytes = 1u << 20;

bool isControlPath(const std::string &path) { return path.rfind(kControlPrefix, 0) == 0; }

// Shuts down the server side of the connection from 127.0.0.1:remotePort to localPort, so the
// client gets no answer at all. httplib does not hand the socket to a handler; the process's
// open descriptors are searched for the one with exactly these two ends.
void dropConnection(int localPort, int remotePort) {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return;
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(dir))
            continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != localPort)
            continue;
        length = sizeof peer;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0 ||
            peer.sin_family != AF_INET || ntohs(peer.sin_port) != remotePort)
            continue;
        ::shutdown(static_cast<int>(fd), SHUT_RDWR);
        closedir(dir);
        return;
    }
    closedir(dir);
    std::cerr << "standin-server: could not find the connection to close; answering instead" << std::endl;
}

// Whether a Content-Type is a url-encoded form's (in any case, with or without parameters).
bool isUrlEncoded(const std::string &contentType) {
    constexpr std::string_view kType = "application/x-www-form-urlencoded";
    if (contentType.size() < kType.size())
        return false;
    for (size_t i = 0; i < kType.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(contentType[i])) != kType[i])
            return false;
    return true;
}

const char *statusText(int status) {
    switch (status) {
    case 400: return "Bad request.";
    case 404: return "Not found.";
    case 405: return "Method not allowed.";
    case 413: return "Request too large.";
    case 414: return "Request address too long.";
    default: return "Request failed.";
    }
}

}  // namespace

struct StandinServer::Impl {
    explicit Impl(ServerOptions o) : options(std::move(o)) {}

    ServerOptions options;
    std::string filesDir;
    bool ownFilesDir = false;  // a temporary folder made at start, removed at stop
    std::unique_ptr<Db> db;
    std::mutex dbMutex;  // one request at a time touches the database
    // Connections that read a long answer beside the main one (a database file only), kept
    // between answers with their prepared statements.
    std::mutex readersMutex;
    std::vector<std::unique_ptr<Db>> readers;
    static constexpr size_t kKeptReaders = 4;
    Router routes;
    Router controls;
    FaultTable faults;
    FaultTable arrivalCloses;  // requests met by a closed connection before they are read
    HoldTable holds;           // requests held where their route lets the database go
    RequestLog log;
    HttpServer http;
    std::thread thread;
    int port = -1;
    bool started = false;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopping = false;

    // A reader on loan to one answer, reading the database as it stood when the loan began; given
    // back (its snapshot let go) when the answer is written or dropped.
    struct ReadLease {
        Impl &owner;
        std::unique_ptr<Db> db;
        ReadLease(Impl &o, std::unique_ptr<Db> d) : owner(o), db(std::move(d)) {}
        ~ReadLease() {
            db->endRead();
            std::lock_guard lock(owner.readersMutex);
            if (owner.readers.size() < kKeptReaders)
                owner.readers.push_back(std::move(db));
        }
    };

    // Called with the database locked, so that the snapshot holds everything written before.
    std::shared_ptr<ReadLease> lendReader() {
        std::unique_ptr<Db> reader;
        {
            std::lock_guard lock(readersMutex);
            if (!readers.empty()) {
                reader = std::move(readers.back());
                readers.pop_back();
            }
        }
        if (!reader)
            reader = std::make_unique<Db>(options.dbPath, Db::Use::ReadOnly);
        reader->beginRead();
        return std::make_shared<ReadLease>(*this, std::move(reader));
    }

    // Sleeps, unless the server stops first (then false).
    bool pause(int ms) {
        std::unique_lock lock(stopMutex);
        return !stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    static std::string contentTypeOf(const httplib::Request &req) {
        return req.has_header(kOriginalTypeHeader) ? req.get_header_value(kOriginalTypeHeader)
                                                   : req.get_header_value("Content-Type");
    }

    // A long list's answer (Reply::stream) is written into the body here, under the lock, unless
    // `lease` is given and the database is a file: then it gets a reader whose snapshot is taken
    // before the lock goes, and send() writes the answer from it.
    Reply route(const Router &router, const httplib::Request &req, const std::string &contentType,
                std::shared_ptr<ReadLease> *lease = nullptr) {
        Router::Lookup lookup;
        const RouteHandler *handler = router.find(req.method, req.path, lookup);
        if (!handler)
            return lookup == Router::Lookup::WrongMethod ? refusal(statusText(405), 405) : refusal(statusText(404), 404);
        try {
            Form form;
            if (req.method == "GET" || req.method == "HEAD") {
                const size_t q = req.target.find('?');
                if (q != std::string::npos)
                    form = parseUrlEncoded(std::string_view(req.target).substr(q + 1));
            } else {
                form = parseFormBody(contentType, req.body);
            }
            const std::function<void()> hold = [this, &req] { holds.waitIfArmed(req.path); };
            std::unique_lock lock(dbMutex);
            Context context{req.method, req.path, form, *db, filesDir, &lock};
            context.baseUrl = "http://" + std::string(kHost) + ":" + std::to_string(port);
            if (options.testControls)
                context.whileLetGo = &hold;
            Reply reply = (*handler)(context);
            if (reply.stream) {
                if (lease && !options.dbPath.empty()) {
                    *lease = lendReader();
                } else {
                    std::string body;
                    AnswerWriter out([&body](std::string_view text) {
                        body += text;
                        return true;
                    });
                    reply.stream(*db, out);
                    reply.body = std::move(body);
                    reply.stream = nullptr;
                }
            }
            return reply;
        } catch (const FormError &e) {
            return refusal(e.what(), 400);
        } catch (const std::exception &e) {
            std::cerr << "standin-server: " << req.method << ' ' << req.path << ": " << e.what() << std::endl;
            return refusal("Internal server error.", 500);
        }
    }

    void send(httplib::Response &res, Reply reply, int trickleMs, std::shared_ptr<ReadLease> lease = nullptr) {
        res.status = reply.status;
        if (reply.stream && lease) {
            // Written without the database lock and sent a piece at a time as it is written: the
            // client reads the first rows while the rest are read, and no other request waits.
            res.set_chunked_content_provider(
                reply.contentType,
                [stream = std::move(reply.stream), lease = std::move(lease)](size_t, httplib::DataSink &sink) mutable {
                    AnswerWriter out([&sink](std::string_view text) { return sink.write(text.data(), text.size()); });
                    bool whole = false;
                    try {
                        stream(*lease->db, out);
                        whole = out.ok();
                    } catch (const std::exception &e) {
                        // The status went out with the first piece: the connection is closed instead.
                        std::cerr << "standin-server: an answer cut short: " << e.what() << std::endl;
                    }
                    lease.reset();
                    if (whole)
                        sink.done();
                    return whole;
                });
            return;
        }
        if (trickleMs > 0 && !reply.body.empty()) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            res.set_content_provider(body->size(), reply.contentType,
                                     [this, body, trickleMs](size_t offset, size_t, httplib::DataSink &sink) {
                                         return pause(trickleMs) && sink.write(body->data() + offset, 1);
                                     });
        } else {
            // Moved, not copied: a list answer can be megabytes.
            res.body = std::move(reply.body);
            res.headers.erase("Content-Type");
            res.set_header("Content-Type", reply.contentType);
        }
    }

    void handle(const httplib::Request &req, httplib::Response &res) {
        handleRequest(req, res);
        if (req.body.size() >= kLargeBodyBytes) {
            std::string().swap(const_cast<httplib::Request &>(req).body);  // now, not after the answer is written
            malloc_trim(0);
        }
    }

    void handleRequest(const httplib::Request &req, httplib::Response &res) {
        const std::string contentType = contentTypeOf(req);
        if (isControlPath(req.path)) {
            send(res, options.testControls ? route(controls, req, contentType) : refusal(statusText(404), 404), 0);
            return;
        }
        // Kept for tests only: without them a server would hold every body it was ever sent.
        if (options.testControls)
            log.append({req.method, req.path, contentType, req.body});

        if (options.testControls && faults.dark()) {
            dropConnection(port, req.remote_port);
            return;
        }
        const std::optional<Fault> fault = options.testControls ? faults.take(req.path) : std::nullopt;
        if (!fault) {
            std::shared_ptr<ReadLease> lease;
            Reply reply = route(routes, req, contentType, &lease);
            send(res, std::move(reply), 0, std::move(lease));
            return;
        }
        if (fault->afterHandler) {
            // The write is stored; only its answer is lost.
            Reply reply = route(routes, req, contentType);
            if ((fault->delayMs > 0 && !pause(fault->delayMs)) || fault->close) {
                if (fault->darkAfter)
                    faults.setDark(true);
                dropConnection(port, req.remote_port);
                return;
            }
            if (fault->body) {
                reply.body = *fault->body;
                reply.contentType = fault->contentType;
            }
            if (fault->status)
                reply.status = *fault->status;
            if (fault->garble)
                reply.body = reply.body.substr(0, reply.body.size() / 2) + "\x01<";
            send(res, std::move(reply), 0);
            return;
        }
        if (fault->heldRequest) {
            // Stored once the test releases it, after the ones held before it; the client has given up by then.
            const long ticket = holds.waitForRelease();
            Reply reply;
            try {
                reply = route(routes, req, contentType);
            } catch (...) {
                holds.ran(ticket);
                throw;
            }
            holds.ran(ticket);
            send(res, std::move(reply), 0);
            return;
        }
        if (fault->lateRequest) {
            // Stored after the client gave up; the answer goes nowhere useful.
            if (!pause(fault->delayMs))
                return;
            send(res, route(routes, req, contentType), 0);
            return;
        }
        if ((fault->delayMs > 0 && !pause(fault->delayMs)) || fault->close) {
            dropConnection(port, req.remote_port);
            return;
        }
        Reply reply;
        if (fault->body) {
            reply = Reply{fault->status.value_or(200), fault->contentType, *fault->body};
        } else {
            reply = route(routes, req, contentType);
            if (fault->status)
                reply.status = *fault->status;
        }
        send(res, std::move(reply), fault->trickleMs);
    }

    // The served-files folder with its two sub-folders; private (0700) when it is made here.
    void openFilesDir() {
        namespace fs = std::filesystem;
        filesDir = options.filesDir;
        if (filesDir.empty() && !options.dbPath.empty())
            filesDir = options.dbPath + ".files";
        if (filesDir.empty()) {
            const char *tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/standin-files-XXXXXX";
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("cannot make a folder for served files");
            filesDir = pattern;
            ownFilesDir = true;
        }
        for (const char *sub : {"", "/user_photos", "/user_logos"}) {
            std::error_code ec;
            if (fs::create_directories(filesDir + sub, ec); ec)
                throw std::runtime_error("cannot make " + filesDir + sub + ": " + ec.message());
        }
    }

    void removeOwnFilesDir() {
        if (!ownFilesDir)
            return;
        std::error_code ec;
        std::filesystem::remove_all(filesDir, ec);
        ownFilesDir = false;
    }

    void configureHttp() {
        // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which would let a second
        // server share a busy port instead of failing. TCP_NODELAY (inherited by the accepted
        // sockets): an answer's headers and body go out at once instead of waiting ~40 ms for the
        // client's delayed acknowledgement on a kept-alive connection.
        http.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        });
        // An idle kept-alive connection waits for its next request without a thread (see
        // HttpServer) and is closed after this long; the program's own idle connections are
        // expected to expire sooner.
        http.set_keep_alive_timeout(options.keepAliveSeconds);
        // A body beyond the largest the shop sends (a 2 MB picture with its form) is refused from its
        // Content-Length, before any of it is read into memory.
        http.set_payload_max_length(kMaxBodyBytes);

        // httplib parses multipart bodies itself and keeps no raw bytes, and refuses a url-encoded
        // body above 8,192 bytes (its CPPHTTPLIB_FORM_URL_ENCODED_PAYLOAD_MAX_LENGTH, fixed when the
        // shared library was built, so no definition here can raise it). Hiding either type before
        // routing makes it read the raw body, up to the payload limit above, which is logged as sent
        // and parsed by form.cpp.
        http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
            auto &request = const_cast<httplib::Request &>(req);  // the request object itself is not const
            request.headers.erase(kOriginalTypeHeader);
            // Answers go uncompressed: on loopback, compressing (Brotli at its slowest level for
            // every client that offers it) costs far more than it saves.
            request.headers.erase("Accept-Encoding");
            // A request with neither Content-Length nor Transfer-Encoding has no body (HTTP/1.1);
            // httplib would read a POST's body until the client hangs up, so say so before it reads.
            if (!request.has_header("Content-Length") && !request.has_header("Transfer-Encoding"))
                request.headers.emplace("Content-Length", "0");
            if (request.is_multipart_form_data() || isUrlEncoded(request.get_header_value("Content-Type"))) {
                const std::string type = request.get_header_value("Content-Type");
                request.headers.erase("Content-Type");
                request.headers.emplace("Content-Type", "application/octet-stream");
                request.headers.emplace(kOriginalTypeHeader, type);
            }
            // A closed kept-alive connection (test control): shut before the body is read. The
            // request is logged, with no body, as one that reached the server.
            if (options.testControls && !isControlPath(req.path) && arrivalCloses.take(req.path)) {
                log.append({req.method, req.path, contentTypeOf(req), std::string()});
                dropConnection(port, req.remote_port);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });

        const httplib::Server::Handler handler = [this](const httplib::Request &req, httplib::Response &res) {
            handle(req, res);
        };
        http.Get(".*", handler);
        http.Post(".*", handler);
        http.Put(".*", handler);
        http.Patch(".*", handler);
        http.Delete(".*", handler);
        http.Options(".*", handler);

        // Errors httplib answers itself (a bad request line, a body too large) still get JSON.
        http.set_error_handler([](const httplib::Request &, httplib::Response &res) {
            if (res.body.empty() && !res.has_header("Content-Type"))
                res.set_content(JsonValue{{"status", "error"}, {"message", statusText(res.status)}}.dump(),
                                "application/json");
        });
        http.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
            res.status = 500;
            res.set_content(JsonValue{{"status", "error"}, {"message", "Internal server error."}}.dump(),
                            "application/json");
        });
    }
};

ServerOptions demoOptions(const std::string &dataDir) {
    ServerOptions options;
    options.port = 0;
    options.dbPath = dataDir + "/demo.db";
    options.seedDemo = true;
    return options;
}

StandinServer::StandinServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

StandinServer::~StandinServer() {
    stop();
    impl_->removeOwnFilesDir();
}

void StandinServer::start() {
    Impl &d = *impl_;
    if (d.started)
        throw std::runtime_error("the server was already started");
    d.started = true;
    std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the process

    d.db = std::make_unique<Db>(d.options.dbPath);
    applySchema(*d.db);
    d.openFilesDir();
    if (d.options.seedDemo) {
        seedDemo(*d.db);
        seedDemoFiles(d.filesDir);
        if (d.options.growClients > 0 || d.options.growBills > 0)
            growDemoShop(*d.db, d.options.growClients, d.options.growBills);
    }

    addAppRoutes(d.routes);
    addUserRoutes(d.routes);
    addRegistrationRoutes(d.routes);
    addNotificationRoutes(d.routes);
    addDashboardRoutes(d.routes);
    addBillingRoutes(d.routes);
    addSummaryRoutes(d.routes);
    addPrintingRoutes(d.routes);
    addClientRoutes(d.routes);
    addTrackingRoutes(d.routes);
    addSettingsRoutes(d.routes);
    addShopTimingRoutes(d.routes);
    addBookingRoutes(d.routes);
    addReportRoutes(d.routes);
    addMoneyReportRoutes(d.routes);
    addWorkReportRoutes(d.routes);
    addMovementReportRoutes(d.routes);
    addProfileRoutes(d.routes);
    addSearchRoutes(d.routes);
    addBookingSearchRoutes(d.routes);
    addPaymentRoutes(d.routes);
    addBalanceRoutes(d.routes);
    addExpenseRoutes(d.routes);
    addMoneyReportMoreRoutes(d.routes);
    addSupportRoutes(d.routes);
    addWebSiteRoutes(d.routes);
    // Test controls only add the /__test/ routes; every other route is the same with or without them.
    if (d.options.testControls) {
        addTestControlRoutes(d.controls, d.faults, d.arrivalCloses, d.log, d.holds);
        addSupportTestControls(d.controls);
    }

    d.configureHttp();
    if (d.options.port == 0) {
        d.port = d.http.bind_to_any_port(kHost);
    } else if (d.options.port > 0 && d.options.port < 65536 && d.http.bind_to_port(kHost, d.options.port)) {
        d.port = d.options.port;
    }
    if (d.port <= 0)
        throw std::runtime_error("cannot listen on " + std::string(kHost) + ":" + std::to_string(d.options.port));
    // A shop's programs open connections in bursts (50 counters at once under the load bench).
    if (!d.http.setBacklog(SOMAXCONN))
        throw std::runtime_error("cannot set the listen queue on " + std::string(kHost) + ":" + std::to_string(d.port));

    d.thread = std::thread([&d] { d.http.listen_after_bind(); });
    // stop() only works once the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!d.http.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int StandinServer::port() const { return impl_->port; }

std::string StandinServer::filesDir() const { return impl_->filesDir; }

void StandinServer::stop() {
    Impl &d = *impl_;
    if (!d.thread.joinable())
        return;
    {
        std::lock_guard lock(d.stopMutex);
        d.stopping = true;
    }
    d.stopSignal.notify_all();
    d.holds.stop();
    d.http.stop();
    d.thread.join();
}

std::vector<std::pair<std::string, std::vector<std::string>>> StandinServer::queryPlans() {
    if (!impl_->db)
        return {};
    std::unique_lock lock(impl_->dbMutex);
    auto plans = impl_->db->queryPlans();
    std::lock_guard readersLock(impl_->readersMutex);
    for (const auto &reader : impl_->readers)
        for (auto &plan : reader->queryPlans())
            plans.push_back(std::move(plan));
    return plans;
}

std::vector<LoggedRequest> StandinServer::requestLog() const { return impl_->log.entries(); }

long StandinServer::heldArrivals() const { return impl_->holds.heldArrivals(); }

bool StandinServer::dark() const { return impl_->faults.dark(); }

}  // namespace standin
