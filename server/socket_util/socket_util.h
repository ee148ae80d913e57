#pragma once
#include <netinet/in.h>
#include <string>
#include <string_view>

// Prepares the process for sockets. On Linux there is no library to start:
// a peer that goes away must not kill the server, so SIGPIPE is ignored (and
// every send passes MSG_NOSIGNAL as well). It cannot fail.
void StartWinSock();

// "SocketUtil: <message> (<errno>);" on standard output, flushed.
void ReportSocketError(std::string_view message);
// The same with an error code the caller already holds (e.g. from SO_ERROR).
void ReportSocketError(std::string_view message, int code);

// Dotted decimal, the four bytes in network order.
std::string FormatAddress(in_addr address);
