#pragma once
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>

// The kernel's receive stamp (SO_TIMESTAMPNS, wall-clock time) in the control
// data a recvmsg filled in, that of the last bytes read; none without one.
std::optional<timespec> ReceiveStampOf(msghdr& message);

// Prepares the process for sockets. On Linux there is no library to start:
// a peer that goes away must not kill the server, so SIGPIPE is ignored (and
// every send passes MSG_NOSIGNAL as well). It cannot fail.
void StartWinSock();

// "SocketUtil: <message> (<errno>);" on standard output, flushed.
void ReportSocketError(std::string_view message);
// The same with an error code the caller already holds (e.g. from SO_ERROR).
void ReportSocketError(std::string_view message, int code);
// That line, newline included.
std::string SocketErrorLine(std::string_view message, int code);

// Binds a socket of its own to the address and lets it go again, so that a
// busy port is known before the town is built rather than after; reports the
// failure with the same line the listening socket's bind would give.
bool ProbeBind(const sockaddr_in& address);

// Dotted decimal, the four bytes in network order.
std::string FormatAddress(in_addr address);
