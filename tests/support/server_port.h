#pragma once
// The tests' one helper for a server's port: a free port to hand out, and
// whether the port's listener is the started process's own (a free port
// handed out a moment ago may be taken by another program, and a connect
// would then take that program for ours). Read from /proc, without connecting.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "poll_until.h"

namespace testing_support {

// A loopback port that was free a moment ago: bind port 0, read it, close.
// Confirm the listener with WaitUntilListening before trusting it.
inline uint16_t FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

struct SocketEntry {
    uint16_t localPort = 0;
    std::string state;  // "0A" listening, "01" established
    size_t unreadBytes = 0;
};

// The TCP sockets (IPv4 and IPv6) the process itself holds open.
inline std::vector<SocketEntry> SocketsOf(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (auto it = std::filesystem::directory_iterator(fds, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(it->path(), linkError).string();
        if (!linkError && target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::vector<SocketEntry> sockets;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the column names
        while (std::getline(in, line)) {
            // sl local_address rem_address st tx_queue:rx_queue tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const size_t colon = local.rfind(':'), queueColon = queues.find(':');
            if (!inodes.count(inode) || colon == std::string::npos || queueColon == std::string::npos) continue;
            sockets.push_back({static_cast<uint16_t>(std::stoul(local.substr(colon + 1), nullptr, 16)), state,
                               std::stoul(queues.substr(queueColon + 1), nullptr, 16)});
        }
    }
    return sockets;
}

// The ports on which the process itself listens.
inline std::set<uint16_t> ListeningPortsOf(pid_t pid) {
    std::set<uint16_t> ports;
    for (const SocketEntry& s : SocketsOf(pid))
        if (s.state == "0A") ports.insert(s.localPort);
    return ports;
}

// True once the process holds a connection on its port and has read every
// byte sent to it there: the request has been taken in.
inline bool TookInEverythingSent(pid_t pid, uint16_t port) {
    bool connected = false;
    for (const SocketEntry& s : SocketsOf(pid)) {
        if (s.localPort != port || s.state != "01") continue;
        connected = true;
        if (s.unreadBytes) return false;
    }
    return connected;
}

// Waits until the process listens on the port; false once the time is up or
// `alive` says it ended. An empty `alive` waits the whole time-out.
inline bool WaitUntilListening(pid_t pid, uint16_t port, std::chrono::milliseconds timeout,
                               const std::function<bool()>& alive = {}) {
    return PollUntil([&] { return ListeningPortsOf(pid).count(port) || (alive && !alive()); }, timeout) &&
           ListeningPortsOf(pid).count(port);
}

// The port the process listens on, for a server told to take any (port 0).
inline std::optional<uint16_t> WaitForListeningPort(pid_t pid, std::chrono::milliseconds timeout,
                                                    const std::function<bool()>& alive = {}) {
    std::set<uint16_t> ports;
    PollUntil([&] { return !(ports = ListeningPortsOf(pid)).empty() || (alive && !alive()); }, timeout);
    if (ports.empty()) return std::nullopt;
    return *ports.begin();
}

}  // namespace testing_support
