/*
 * Small helpers around Linux sockets: ignoring SIGPIPE, error lines in one fixed form, a trial
 * bind, address text and the kernel's receive time. The reporting functions all build their text
 * through SocketErrorLine, so a printed line and a posted one look the same.
 */
#include "socket_util.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

void StartWinSock() { std::signal(SIGPIPE, SIG_IGN); }

// errno is read here, as an argument, before any string building or output can change it.
void ReportSocketError(std::string_view message) { ReportSocketError(message, errno); }

std::string SocketErrorLine(std::string_view message, int code) {
    std::string line = "SocketUtil: ";
    line += message;
    line += " (";
    line += std::to_string(code);
    line += ");\n";
    return line;
}

void ReportSocketError(std::string_view message, int code) {
    const std::string line = SocketErrorLine(message, code);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

bool ProbeBind(const sockaddr_in& address) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;  // the real socket will say what is wrong
    // As the listening socket does: a port left in TIME_WAIT can be had.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Saved at once, because close may overwrite errno before the failure is reported.
    const int error = errno;
    close(fd);
    if (!bound) ReportSocketError("error while binding socket to address", error);
    return bound;
}

std::string FormatAddress(in_addr address) {
    // s_addr already lies in memory in network order, so reading its bytes from first to last
    // gives the usual notation on any host: 127, 0, 0, 1.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i) text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}

std::optional<timespec> ReceiveStampOf(msghdr& message) {
    std::optional<timespec> stamp;
    for (cmsghdr* h = CMSG_FIRSTHDR(&message); h; h = CMSG_NXTHDR(&message, h)) {
        // The length is checked before the copy, so a control message too short for a timespec is
        // skipped rather than read past its end.
        if (h->cmsg_level != SOL_SOCKET || h->cmsg_type != SCM_TIMESTAMPNS || h->cmsg_len < CMSG_LEN(sizeof(timespec)))
            continue;
        timespec t;
        // Copied bytewise, because CMSG_DATA is not guaranteed to be aligned for a timespec. A
        // later stamp replaces an earlier one.
        std::memcpy(&t, CMSG_DATA(h), sizeof t);
        stamp = t;
    }
    return stamp;
}
