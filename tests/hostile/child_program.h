#pragma once
// A process a hostile test starts: the server for the hostile peers, a viewer
// for the hostile servers.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

// A program started with its arguments in a folder, its standard output in a
// file (a peer that floods it would fill a pipe nobody reads), optionally under
// a lower descriptor limit; killed and reaped by the destructor.
class ChildProgram {
public:
    ChildProgram(const std::vector<std::string>& args, const std::filesystem::path& folder, rlim_t descriptorLimit = 0,
                 const std::string& display = "") {
        static int serial = 0;
        log_ = std::filesystem::temp_directory_path() /
               ("hostile-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + ".log");
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, STDOUT_FILENO), dup2(out, STDERR_FILENO);
            if (descriptorLimit) {
                rlimit limit{descriptorLimit, descriptorLimit};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
            if (chdir(folder.c_str()) != 0) _exit(127);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ChildProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove(log_, ec);
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    pid_t Pid() const { return pid_; }
    // Still running (not ended by a crash or an exit).
    bool Alive() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitStatus_ = status;
            pid_ = -1;
            return false;
        }
        return true;
    }
    // The exit code once the program has ended by itself within the time-out.
    std::optional<int> ExitCode(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Alive() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!exitStatus_ || !WIFEXITED(*exitStatus_)) return std::nullopt;
        return WEXITSTATUS(*exitStatus_);
    }
    // Waits until the output holds text (or the time is up); the output so far.
    std::string WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string out = Output();
        while (out.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline && Alive()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            out = Output();
        }
        return Output();
    }
    std::string Output() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    std::filesystem::path log_;
};

// An X display of a test's own (Xvfb, 24-bit, large enough for the 800 x 600
// window at (300, 100)), so that its viewer's window meets no other test's.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, STDOUT_FILENO), dup2(devnull, STDERR_FILENO);
            const int ready = dup(fds[1]);  // without O_CLOEXEC, so Xvfb keeps it
            const std::string fd = std::to_string(ready);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when Xvfb did not start.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace hostile
