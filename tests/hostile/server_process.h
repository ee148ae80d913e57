#pragma once
// A server process for the hostile-peer tests: started on a free loopback
// port with its output in a file (a peer that floods it with connections
// would fill a pipe nobody reads), optionally under a lower descriptor limit;
// killed and reaped by the destructor.
#include <fcntl.h>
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

#include "wire_client.h"

namespace hostile {

class ServerProcess {
public:
    struct Options {
        uint32_t pingMin = 0;
        uint32_t pingMax = 0;
        // 0: the limit the test runs under.
        rlim_t descriptorLimit = 0;
    };

    explicit ServerProcess(Options options) : port_(FreeLoopbackPort()) {
        log_ = std::filesystem::temp_directory_path() / ("hostile-server-" + std::to_string(getpid()) + "-" +
                                                         std::to_string(port_) + ".log");
        const std::vector<std::string> args = {TOWN_HOSTILE_SERVER, std::to_string(port_),
                                               std::to_string(options.pingMin), std::to_string(options.pingMax)};
        pid_ = fork();
        if (pid_ == 0) {
            const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, STDOUT_FILENO);
            if (options.descriptorLimit) {
                rlimit limit{options.descriptorLimit, options.descriptorLimit};
                setrlimit(RLIMIT_NOFILE, &limit);
            }
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Listening once a connection is taken.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (WireClient::Connect(port_, 200)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove(log_, ec);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t Port() const { return port_; }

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
    std::optional<int> ExitStatus() const { return exitStatus_; }

    // Open descriptors of the process.
    size_t DescriptorCount() const {
        size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            ++n;
        return n;
    }
    // Resident memory in KiB (VmRSS), 0 when it cannot be read.
    size_t ResidentKb() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        while (status >> key) {
            if (key == "VmRSS:") {
                size_t kb = 0;
                status >> kb;
                return kb;
            }
            status.ignore(4096, '\n');
        }
        return 0;
    }
    std::string Log() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    uint16_t port_;
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    std::filesystem::path log_;
};

}  // namespace hostile
