// standin-server: the stand-in business server for tests and the demo.
//   --port N          0 picks a free port; the first line on stdout is "listening on 127.0.0.1:PORT"
//   --db PATH         SQLite file (default: in memory)
//   --files DIR       folder of served files (default: "<db>.files", or a temporary one in memory)
//   --seed demo       load the demo shop
//   --grow C,B        with the demo shop: grown to C clients and B bills of the last seven days (a
//                     big shop for benches; rows already in the file count)
//   --demo DIR        as scripts/demo runs it: --port 0 --db DIR/demo.db --seed demo (DIR is made when
//                     missing); later flags still apply
//   --test-controls   add the /__test/ routes (fault instructions, request log); every other route
//                     is the same without them
#include <malloc.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <pthread.h>
#include <string>

#include "server/server.h"

namespace {

int usage(const char *program, int code) {
    (code == 0 ? std::cout : std::cerr)
        << "usage: " << program
        << " [--port N] [--db PATH] [--files DIR] [--seed demo] [--grow C,B] [--demo DIR] [--test-controls]\n";
    return code;
}

bool parsePort(const std::string &text, int &port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::stoi(text);
    return port <= 65535;
}

}  // namespace

int main(int argc, char **argv) {
    // Blocks of 1 MiB and more (large bodies and answers) come straight from the system and go back
    // to it when freed; without a fixed threshold glibc raises it after the first such block and
    // keeps later ones in each worker thread's arena.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // A long list is sent in pieces, each copied by httplib into blocks of its own: freed at the
    // top of a worker's arena, the arena was given back to the system (madvise, and a flush of
    // every core's TLB) and taken again for the next piece, about a third of the server's time for
    // All Bills of 100,000 bills. Up to 32 MiB free at the top of an arena is kept.
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    standin::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            if (!parsePort(argv[++i], options.port)) {
                std::cerr << "standin-server: invalid port: " << argv[i] << '\n';
                return 2;
            }
        } else if (arg == "--db" && hasValue) {
            options.dbPath = argv[++i];
        } else if (arg == "--files" && hasValue) {
            options.filesDir = argv[++i];
        } else if (arg == "--seed" && hasValue) {
            if (std::strcmp(argv[++i], "demo") != 0) {
                std::cerr << "standin-server: unknown seed: " << argv[i] << '\n';
                return 2;
            }
            options.seedDemo = true;
        } else if (arg == "--grow" && hasValue) {
            const std::string sizes = argv[++i];
            const std::size_t comma = sizes.find(',');
            int clients = -1, bills = -1;
            if (comma != std::string::npos) {
                const std::string c = sizes.substr(0, comma), b = sizes.substr(comma + 1);
                const auto number = [](const std::string& t) {
                    return !t.empty() && t.size() <= 7 && t.find_first_not_of("0123456789") == std::string::npos
                               ? std::stoi(t)
                               : -1;
                };
                clients = number(c);
                bills = number(b);
            }
            if (clients < 0 || bills < 0) {
                std::cerr << "standin-server: --grow takes CLIENTS,BILLS: " << sizes << '\n';
                return 2;
            }
            options.growClients = clients;
            options.growBills = bills;
        } else if (arg == "--demo" && hasValue) {
            const std::string dir = argv[++i];
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            if (ec) {
                std::cerr << "standin-server: cannot make " << dir << ": " << ec.message() << '\n';
                return 2;
            }
            const standin::ServerOptions before = options;
            options = standin::demoOptions(dir);
            options.testControls = before.testControls;
            options.growClients = before.growClients;
            options.growBills = before.growBills;
        } else if (arg == "--test-controls") {
            options.testControls = true;
        } else if (arg == "--help" || arg == "-h") {
            return usage(argv[0], 0);
        } else {
            return usage(argv[0], 2);
        }
    }

    // SIGINT and SIGTERM are blocked in every thread and taken by sigwait below, so the server
    // stops in an orderly way.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    standin::StandinServer server(options);
    try {
        server.start();
    } catch (const std::exception &e) {
        std::cerr << "standin-server: " << e.what() << '\n';
        return 1;
    }
    std::cout << "listening on 127.0.0.1:" << server.port() << std::endl;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
