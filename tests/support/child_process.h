#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "server_port.h"

namespace testing_support {

// A program started in a folder of its own with its standard output on a pipe.
// The destructor kills and reaps it, so no test leaves a process behind.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::filesystem::path& folder) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            if (chdir(folder.c_str()) != 0) _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~ChildProcess() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Collects output until `done` says enough, the pipe closes or the time is up.
    // Returns everything read so far.
    const std::string& ReadUntil(const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out_ >= 0 && !done(output_)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(out_, buf, sizeof buf);
            if (n <= 0) {
                close(out_);
                out_ = -1;
                break;
            }
            output_.append(buf, static_cast<size_t>(n));
        }
        return output_;
    }
    const std::string& ReadAll(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return ReadUntil([](const std::string&) { return false; }, timeout);
    }

    // The exit code once the process has ended by itself within the time-out.
    std::optional<int> ExitCode(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        if (!status_) {
            // The pid descriptor turns readable when the child ends.
            const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
            if (pidfd < 0) return std::nullopt;
            pollfd p{pidfd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(timeout.count()));
            close(pidfd);
            if (ready <= 0) return std::nullopt;
            Wait();
        }
        if (!status_ || !WIFEXITED(*status_)) return std::nullopt;
        return WEXITSTATUS(*status_);
    }

    // Not ended yet, by itself or by a crash.
    bool Running() {
        if (status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
        status_ = status;
        return false;
    }

    pid_t pid() const { return pid_; }

private:
    void Wait() {
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) status_ = status;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    std::optional<int> status_;
};

}  // namespace testing_support
