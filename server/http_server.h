// httplib's server, with kept-alive connections that wait for their next request without a thread.
#pragma once

#include <memory>

#include <httplib.h>

namespace standin {

// httplib serves a connection on one thread from its accept to its close: between two requests
// the thread waits for the next one (up to the keep-alive time), polling every 10 ms. Idle
// connections, as the program keeps them between the user's actions, each held a thread, and a
// new connection waited behind as many idle ones as there were threads (50 clients at a counter's
// pace waited up to 10 s for an answer); each idle one cost about 1 % of a core in its polls.
//
// Here a connection with no request waiting is parked in one epoll set, handed back to a thread
// when its next request arrives, and closed once it has been idle for the keep-alive time. The
// threads serve requests only; one more is started whenever a request finds none free, so a
// slow request (a held answer, a slow body) never holds up the others either.
class HttpServer : public httplib::Server {
public:
    HttpServer();
    ~HttpServer() override;

    // After bind_to_port / bind_to_any_port: room for this many connections waiting to be
    // accepted (the kernel caps it at net.core.somaxconn). httplib listens with a queue of 5, and
    // fixed so when the library was built: a burst of new connections overflowed it and waited
    // for the client's SYN to be sent again (1 s, then 3 s) or was reset. Linux takes a second
    // listen() on a listening socket as a new length for its queue. False when it failed.
    bool setBacklog(int connections);

private:
    class Connection;
    class Workers;

    // Called by httplib on a worker thread for each accepted socket.
    bool process_and_close_socket(socket_t sock) override;
    // Answers the requests waiting on the connection, then parks it (or closes it).
    void serve(std::shared_ptr<Connection> connection);

    Workers* workers_ = nullptr;  // made by new_task_queue when listening starts; httplib owns it
};

}  // namespace standin
