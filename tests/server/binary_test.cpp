// The standin-server program: its first line names the port, and a signal stops it cleanly.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include "server_fixture.h"

// Runs the server as a process of its own and judges it from outside, by its output, its HTTP
// answers and its exit status. spawnServer starts it with stdout on a pipe, firstLine reads the
// announced port from there, and exitStatus waits for the end. The signal test takes these steps
// in that order; the argument test goes straight to the exit status. POSIX leaves it to the
// program to declare environ, which hands the child this process's environment.
extern char **environ;

namespace {

// A pid of -1 means that nothing was started. Check it before kill, where -1 addresses every
// process it may signal.
struct Child {
    pid_t pid = -1;
    int out = -1;  // the child's stdout
};

Child spawnServer(const std::vector<std::string> &args) {
    std::string program = STANDIN_SERVER_PATH;
    // argv needs writable strings that live until posix_spawn returns, hence the copy.
    std::vector<std::string> rest = args;
    std::vector<char *> argv{program.data()};
    for (auto &a : rest)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end is open, the reader would never see the child's end of
    // output.
    close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

// The first line of the child's stdout, waiting at most 10 s.
std::string firstLine(int fd) {
    std::string line;
    char c;
    while (line.size() < 200) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10'000) <= 0 || read(fd, &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    return line;
}

// Death by signal gives 128 plus its number, such as 143 for SIGTERM, so it cannot pass for a
// clean 0.
int exitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

class ServerBinary : public ::testing::TestWithParam<int> {};

TEST_P(ServerBinary, PrintsItsPortAndStopsCleanlyOnSignal) {
    Child child = spawnServer({"--port", "0", "--seed", "demo"});
    ASSERT_GT(child.pid, 0);
    const std::string line = firstLine(child.out);
    const std::string prefix = "listening on 127.0.0.1:";
    const std::string port = line.substr(std::min(prefix.size(), line.size()));
    const bool listening = line.rfind(prefix, 0) == 0 && !port.empty() && port.size() <= 5 &&
                           port.find_first_not_of("0123456789") == std::string::npos;
    // A failed ASSERT leaves the test at once, so the child is killed first.
    if (!listening)
        kill(child.pid, SIGKILL);
    ASSERT_TRUE(listening) << line;

    httplib::Client client("127.0.0.1", std::stoi(port));
    const auto answer = client.Post(
        kVersionPath, formEncode({{"appVersion", "1.0.0"}, {"packageName", "com.quenbys.pellomar"}}), kFormType);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, R"({"status":"success","message":"App is up to date"})");

    kill(child.pid, GetParam());
    EXPECT_EQ(exitStatus(child.pid), 0);
    close(child.out);
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerBinary, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &p) { return std::string(p.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

TEST(ServerBinaryArguments, RefusesWhatItDoesNotKnow) {
    for (const auto &args : std::vector<std::vector<std::string>>{{"--seed", "full"}, {"--port", "70000"}, {"--verbose"}}) {
        Child child = spawnServer(args);
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(exitStatus(child.pid), 2) << args[0];
        close(child.out);
    }
}
