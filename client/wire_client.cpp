/*
 * Owns one TCP socket and offers whole-message reads with a time limit. Both connect functions end
 * by handing an open descriptor to a WireClient, which closes it when destroyed. Reading is
 * layered: ReadMessage calls ReadExact for the header and again for the body, and ReadExact waits
 * in WaitReadable before each recv. These two leave the reason for a failure in lastReadEnd_, to
 * be asked for before the next read resets it.
 */
#include "wire_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <chrono>
#include <cstring>

#include "message_header.h"

namespace {

using Clock = std::chrono::steady_clock;

// A passed deadline gives 0, never a negative number: poll takes a negative time-out as "wait for
// ever", while 0 only looks.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// The old descriptor is closed first so it does not leak, and o is left with -1 so that its
// destructor does not close the one taken over. Without the self test, a self-assignment would
// close the live socket.
WireClient& WireClient::operator=(WireClient&& o) noexcept {
    if (this != &o) {
        Close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

WireClient::~WireClient() { Close(); }

// Setting fd_ to -1 makes a second call do nothing, so the destructor can follow an explicit
// Close.
void WireClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::optional<WireClient> WireClient::Connect(uint16_t port, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_in a = Loopback(port);
    // At least one attempt is made, even with a time-out of 0.
    for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return std::nullopt;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            int on = 1;
            // Sends small requests at once instead of holding them back to be merged with later
            // data.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return WireClient(fd);
        }
        // Each attempt takes a new socket, as the state of one whose connect failed is
        // unspecified.
        close(fd);
        if (MsLeft(deadline) == 0) return std::nullopt;
        poll(nullptr, 0, 20);  // the server may still be starting
    }
}

namespace {

// Non-blocking connect bounded by timeoutMs; the socket is blocking again on success.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeoutMs, int& error) {
    // The original flags are kept so that the last line can put back exactly these.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return error = errno, false;
    if (connect(fd, address, length) != 0) {
        if (errno != EINPROGRESS) return error = errno, false;
        // A pending connect reports its end, good or bad, by making the socket writable; which of
        // the two it was has to be read from SO_ERROR.
        pollfd p{fd, POLLOUT, 0};
        int r;
        do {
            r = poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return error = ETIMEDOUT, false;
        socklen_t size = sizeof error;
        // getsockopt stores the connect's own result in error, 0 for success. errno matters only
        // when poll or getsockopt itself failed.
        if (r < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return error = errno, false;
        if (error != 0) return false;
    }
    return fcntl(fd, F_SETFL, flags) == 0 || (error = errno, false);
}

}  // namespace

// Tries the resolved addresses in order and keeps the first that connects. With two addresses and
// 5000 ms, a failure can take about 10 s, and error then describes the last failed attempt.
std::optional<WireClient> WireClient::ConnectTo(const std::string& host, uint16_t port, int timeoutMs,
                                                std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); r != 0) {
        error = gai_strerror(r);
        return std::nullopt;
    }
    // Frees the address list on every return below.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, freeaddrinfo);
    int lastError = 0;
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        if (ConnectWithin(fd, a->ai_addr, a->ai_addrlen, timeoutMs, lastError)) {
            int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return WireClient(fd);
        }
        close(fd);
    }
    error = std::strerror(lastError);
    return std::nullopt;
}

bool WireClient::Send(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed peer
        // an error return instead of a SIGPIPE that would end the process. A false result can
        // follow bytes already sent.
        ssize_t r = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

// A hang-up or socket error also counts as readable; the recv that follows tells them apart from
// data.
bool WireClient::WaitReadable(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

// One deadline covers all the pieces, so a peer sending slowly cannot extend it. Bytes read before
// a failure are gone from the socket. An empty out succeeds without waiting.
bool WireClient::ReadExact(std::span<uint8_t> out, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    lastReadEnd_ = ReadEnd::None;
    while (done < out.size()) {
        if (!WaitReadable(MsLeft(deadline))) {
            lastReadEnd_ = ReadEnd::TimedOut;
            return false;
        }
        ssize_t r = recv(fd_, out.data() + done, out.size() - done, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            lastReadEnd_ = ReadEnd::Closed;
            return false;
        }
        done += static_cast<size_t>(r);
    }
    return true;
}

// Header and body share one deadline. For a length of 5 the message is 15 bytes: 11 are read
// first, then the remaining 4.
std::optional<std::vector<uint8_t>> WireClient::ReadMessage(int timeoutMs, uint32_t maxLength) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<uint8_t> message(wire::MessageHeader::kSize);
    if (!ReadExact(message, MsLeft(deadline))) return std::nullopt;
    wire::ByteReader r(message);
    wire::MessageHeader h = wire::MessageHeader::Read(r);
    // A length of 0 would make the message 10 bytes, shorter than the header already read, so it
    // is refused too, also as TooLong. The body of a refused message stays unread in the socket.
    if (h.length == 0 || h.length > maxLength) {
        lastReadEnd_ = ReadEnd::TooLong;
        return std::nullopt;
    }
    message.resize(h.MessageSize());
    if (!ReadExact(std::span(message).subspan(wire::MessageHeader::kSize), MsLeft(deadline))) return std::nullopt;
    return message;
}

// A close by the peer counts as an arrival, because it makes the socket readable.
bool WireClient::NothingArrives(int timeoutMs) { return !WaitReadable(timeoutMs); }

bool WireClient::ClosedByPeer(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buf[4096];
    for (;;) {
        if (!WaitReadable(MsLeft(deadline))) return false;
        ssize_t r = recv(fd_, buf, sizeof buf, 0);
        if (r < 0 && errno == EINTR) continue;
        // Both an orderly end (0) and a receive error count as closed.
        if (r <= 0) return true;
    }
}
