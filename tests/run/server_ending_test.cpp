// The server ends on SIGINT and SIGTERM: at once, with code 0, and with the
// console cursor shown again when its clients table hid it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../support/child_process.h"
#include "../support/temp_folder.h"
#include "message_framing.h"
#include "wire_client.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";

// The server started in a folder, its console on a pipe or on a terminal of its own.
class Server {
public:
    Server(const std::filesystem::path& folder, bool terminal) {
        int fds[2] = {-1, -1};
        if (terminal) {
            pid_ = forkpty(&out_, nullptr, nullptr, nullptr);
        } else {
            if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
            pid_ = fork();
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            if (!terminal) dup2(fds[1], STDOUT_FILENO);
            if (chdir(folder.c_str()) != 0) _exit(127);
            execl(TOWN_SERVER_BINARY, TOWN_SERVER_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
        if (!terminal) {
            close(fds[1]);
            out_ = fds[0];
        }
    }
    ~Server() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    // Reads what the server printed, until it holds `text` or the time is up.
    bool ReadUntil(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (output_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Everything left to read; a terminal reports EIO once the server has ended.
    const std::string& ReadRest() {
        while (ReadSome(2000)) {
        }
        return output_;
    }

    // The exit status once the process has ended within the time-out.
    std::optional<int> WaitStatus(std::chrono::milliseconds timeout) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd < 0) return std::nullopt;
        pollfd p{pidfd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
        close(pidfd);
        int status = 0;
        if (ready <= 0 || waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        status_ = status;
        return status;
    }

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

private:
    bool ReadSome(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// Connects once the server itself listens on the port; nullopt when it never does.
std::optional<WireClient> ConnectWhenListening(pid_t server, uint16_t port, std::chrono::milliseconds timeout) {
    if (!testing_support::WaitUntilListening(server, port, timeout)) return std::nullopt;
    return WireClient::Connect(port);
}

TEST(ServerEnding, EndsAtOnceWithCodeZeroAndShowsTheCursorItHid) {
    struct Case {
        const char* name;
        int signal;
        bool terminal;
        bool showClients;
        bool requestPending;  // a client waits for a reply due in 60 s
    } cases[] = {
        {"SIGTERM, console in a pipe", SIGTERM, false, false, false},
        {"SIGINT, console in a pipe", SIGINT, false, false, false},
        {"SIGTERM with a reply pending", SIGTERM, false, false, true},
        {"SIGTERM, clients table on a terminal", SIGTERM, true, true, false},
        {"SIGINT, clients table on a terminal, reply pending", SIGINT, true, true, true},
        {"SIGTERM, clients table in a pipe", SIGTERM, false, true, false},
        {"SIGTERM, no table on a terminal", SIGTERM, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const uint16_t port = testing_support::FreeLoopbackPort();
        folder.Write("server_settings.xml",
                     "<Settings><Net><Ping min=\"60000\" max=\"60000\"/><Port value=\"" + std::to_string(port) +
                         "\"/><ShowClients value=\"" + (c.showClients ? "1" : "0") +
                         "\"/></Net><Voln><Size width=\"4\" height=\"4\"/><Seed value=\"7\"/></Voln></Settings>");
        Server server(folder.path(), c.terminal);
        std::optional<WireClient> client = ConnectWhenListening(server.pid(), port, 60s);
        ASSERT_TRUE(client) << server.ReadRest();
        if (c.requestPending) {
            ASSERT_TRUE(client->Send(wire::GreetingRequest()));
        }
        if (c.showClients) {
            // The table has been drawn with the client in it.
            ASSERT_TRUE(server.ReadUntil("127.0.0.1 |", 5s)) << server.output();
        }
        // The signal comes once the server has accepted and read all it was sent.
        EXPECT_TRUE(
            testing_support::PollUntil([&] { return testing_support::TookInEverythingSent(server.pid(), port); }, 10s));

        ASSERT_EQ(kill(server.pid(), c.signal), 0);
        const std::optional<int> status = server.WaitStatus(1s);
        client->Close();
        ASSERT_TRUE(status.has_value()) << "still running a second after the signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);

        const std::string& out = server.ReadRest();
        const size_t hidden = out.rfind(kHideCursor);
        if (c.terminal && c.showClients) {
            ASSERT_NE(hidden, std::string::npos) << out;
            EXPECT_NE(out.find(kShowCursor, hidden), std::string::npos) << "the cursor stays hidden";
        } else {
            EXPECT_EQ(out.find('\x1b'), std::string::npos) << "control codes where no table hid the cursor";
        }
    }
}

TEST(ServerEnding, EndsAtOnceWhileTheTownIsBuilt) {
    TempFolder folder;
    // A large field of the real content keeps the build busy for seconds.
    std::filesystem::create_directory_symlink(TOWN_RUNTIME_DIR "/resources", folder.path() / "resources");
    folder.Write("server_settings.xml",
                 "<Settings><Net><Port value=\"" + std::to_string(testing_support::FreeLoopbackPort()) +
                     "\"/></Net><Voln><Size width=\"500\" height=\"500\"/><Seed value=\"7\"/></Voln></Settings>");
    Server server(folder.path(), false);
    ASSERT_TRUE(server.ReadUntil("Version:        0.6.7\n\n", 20s)) << server.output();
    ASSERT_EQ(kill(server.pid(), SIGTERM), 0);
    const std::optional<int> status = server.WaitStatus(1s);
    ASSERT_TRUE(status.has_value()) << "still building a second after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
