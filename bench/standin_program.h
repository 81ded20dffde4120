// The stand-in program started for a bench, as the demo runs it (no test controls): the demo shop
// on a database file, a free port. BENCH_STANDIN=path runs another build's standin-server (to time
// two builds in turns); otherwise STANDIN_SERVER, the build's own.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct StandinProgram {
    pid_t pid = -1;
    int port = 0;  // 0: it did not start
};

inline StandinProgram startStandinProgram(const std::string &db) {
    StandinProgram started;
    int out[2];
    if (pipe(out) != 0) return started;
    started.pid = fork();
    if (started.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        const char *other = std::getenv("BENCH_STANDIN");
        const char *program = other && *other ? other : STANDIN_SERVER;
        execl(program, program, "--port", "0", "--db", db.c_str(), "--seed", "demo", nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string first;  // "listening on 127.0.0.1:PORT"
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    if (first.rfind("listening on", 0) == 0) started.port = std::atoi(first.substr(first.rfind(':') + 1).c_str());
    if (started.port <= 0) std::fprintf(stderr, "server did not start: %s\n", first.c_str());
    return started;
}
