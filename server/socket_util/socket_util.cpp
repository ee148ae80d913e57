#include "socket_util.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

void StartWinSock() { std::signal(SIGPIPE, SIG_IGN); }

void ReportSocketError(std::string_view message) { ReportSocketError(message, errno); }

void ReportSocketError(std::string_view message, int code) {
    std::string line = "SocketUtil: ";
    line += message;
    line += " (";
    line += std::to_string(code);
    line += ");\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string FormatAddress(in_addr address) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
    std::string text;
    for (int i = 0; i < 4; ++i) {
        if (i) text += '.';
        text += std::to_string(bytes[i]);
    }
    return text;
}
