/*
 * Speaks the request and reply protocol over one non-blocking TCP socket, using poll to bound its
 * waits. A request is framed and sent whole, then the reply is read as header, count and records,
 * with the count checked before memory is set aside. One clock measures a reply's silence and
 * another a send's lack of progress. Failures during an exchange end in GiveUp, which records the
 * reason and closes the socket, so callers learn of a loss through IsConnected rather than from an
 * empty result. Requests share one byte stream and must not overlap.
 */
#include "server_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "message_framing.h"

namespace {

// The most record bytes one reply list may announce.
constexpr std::size_t kMaxListBytes = std::size_t(64) << 20;

// Dotted IPv4 text, or a host name such as "localhost" given with --server.
bool ResolveIPv4(const std::string& host, in_addr& address) {
    // Numeric text needs no lookup. For a name, the first IPv4 address found is used.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

std::string Seconds(std::chrono::milliseconds d) {
    char text[32];
    // %g drops trailing zeros: 1500 ms reads "1.5 s" and 5000 ms reads "5 s".
    std::snprintf(text, sizeof text, "%g s", double(d.count()) / 1000.0);
    return text;
}

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// One poll of the socket for `events`, at most `wait` long: >0 ready, 0 not, <0 failed.
int PollFor(int socket, short events, std::chrono::milliseconds wait) {
    pollfd watch{socket, events, 0};
    // poll takes a negative time-out as endless, hence the floor at 0.
    return ::poll(&watch, 1, int(std::max<long long>(wait.count(), 0)));
}

void Print(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

std::string NotReceivedLine(const LinkFailure& failure) {
    if (failure.timedOut) return "Data was not received: time-out.\n";
    return "Data was not received: " + std::to_string(failure.error) + ".\n";
}

ServerLink::~ServerLink() {
    // GiveUp and a failed Open leave -1 here, so a descriptor they closed is not closed again.
    if (socket >= 0) ::close(socket);
}

bool ServerLink::Connect(const std::string& address, int port) {
    connected = false;
    lostReason.clear();
    // The only start-up sockets need here: a dead peer must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // One write, so that the drawing thread's start-up lines cannot land inside it.
    Print("\nInitialising Winsock...OK\n");
    return Open(address, port, true);
}

bool ServerLink::Reconnect(const std::string& address, int port) {
    // The old descriptor and the old loss reason go first, so that whatever is left afterwards
    // describes this attempt only.
    if (socket >= 0) ::close(socket);
    socket = -1;
    connected = false;
    lostReason.clear();
    failure = {};
    return Open(address, port, false);
}

bool ServerLink::Open(const std::string& address, int port, bool report) {
    // Non-blocking from the start, so that neither connect nor send can hang.
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // With report false the steps stay silent, but the outcome and lostReason are the same. On
    // return the socket is either connected or -1.
    if (report && socket < 0) {
        std::printf("Could not create socket : %d\n", errno);
        std::fflush(stdout);
    } else if (report) {
        Print("Socket created.\n");
    }

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(std::uint16_t(port));
    bool done = false;
    if (socket < 0) {
        // Each way to fail leaves its cause in errno, which the shared failure path below reads.
        errno = EBADF;
    } else if (port < 0 || port > 65535 || !ResolveIPv4(address, peer.sin_addr)) {
        // Without the range check, the 16-bit cast above would turn port 65537 into 1.
        errno = EINVAL;
    } else {
        done = ConnectWithin(&peer, sizeof peer);
    }
    if (!done) {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        // A time-out has already written its own, clearer reason; strerror only fills the gap.
        if (lostReason.empty()) lostReason = std::strerror(error);
        if (report) {
            std::printf("Connection failed : %d\n", error);
            std::fflush(stdout);
        }
        if (socket >= 0) ::close(socket);
        socket = -1;
        return false;
    }
    if (report) Print("Connection is established.\n");
    connected = true;
    return true;
}

bool ServerLink::ConnectWithin(const void* peer, unsigned peerSize) {
    if (::connect(socket, static_cast<const sockaddr*>(peer), socklen_t(peerSize)) == 0) return true;
    // Both codes mean that the connect goes on in the background, to be waited for below.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    const auto start = Clock::now();
    while (true) {
        // Worked out afresh on each round, so that interrupted polls do not extend the total
        // beyond connectTimeout.
        const auto left = connectTimeout - Since(start);
        const int ready = left.count() > 0 ? PollFor(socket, POLLOUT, left) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) {
            lostReason = "no answer to connect within " + Seconds(connectTimeout);
            errno = ETIMEDOUT;
            return false;
        }
        // Writable only means that the connect has finished. SO_ERROR tells how, and 0 is success.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return false;
        errno = error;
        return error == 0;
    }
}

std::string ServerLink::RequestGreeting(std::uint16_t counter) {
    if (!connected) return "Connection is not established";
    const std::vector<std::uint8_t> request = wire::FrameMessage(counter, std::uint8_t(wire::MessageType::Greeting));
    // Restarted before the request goes out, so that silence left from an earlier exchange does
    // not count against this reply.
    StartReply();
    if (!SendAll(request.data(), request.size())) {
        std::printf("Data was not send: %d.\n", failure.error);
        std::fflush(stdout);
        return "";
    }
    std::uint8_t bytes[wire::MessageHeader::kSize];
    if (!ReadExact(bytes, sizeof bytes)) return "";
    wire::ByteReader headerReader(bytes);
    const wire::MessageHeader header = wire::MessageHeader::Read(headerReader);
    // length counts one byte more than the body. A length of 1 gives an empty body, while 0 would
    // become a huge size in the subtraction below and so ends the link.
    if (header.length < 1 || header.length - 1 > wire::kGreetingSize) {
        GiveUp("greeting too long", {0, false});
        return "";
    }
    std::vector<std::uint8_t> body(header.length - 1);
    if (!ReadExact(body.data(), body.size())) return "";
    wire::ByteReader bodyReader(body);
    return wire::ReadGreeting(bodyReader);
}

std::vector<wire::NodeRecord> ServerLink::RequestNodes(float x, float y, float z, float radius) {
    std::vector<wire::NodeRecord> nodes;
    // An empty result can mean no connection, a loss or a list without nodes; IsConnected tells a
    // loss from the last.
    if (!connected) return nodes;
    const std::vector<std::uint8_t> request = wire::NodesRequest({x, y, z, radius});
    std::uint32_t count = 0;
    StartReply();
    if (!SendAll(request.data(), request.size()) || !ReadCount(count, wire::NodeRecord::kSize)) return nodes;
    std::vector<std::uint8_t> bytes(std::size_t(count) * wire::NodeRecord::kSize);
    // Records are decoded only after all their bytes have come, so a broken reply yields no
    // partial list.
    if (!ReadExact(bytes.data(), bytes.size())) return nodes;
    wire::ByteReader reader(bytes);
    nodes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) nodes.push_back(wire::NodeRecord::Read(reader));
    return nodes;
}

std::vector<ObjectRecordBytes> ServerLink::RequestNodeObjects(const std::vector<std::int32_t>& ids) {
    // With no ids there is nothing to ask for, so no exchange takes place.
    if (!connected || ids.empty()) return {};
    // One buffer and one send: the same bytes as header, count and ids sent apart.
    const std::vector<std::uint32_t> wireIds(ids.begin(), ids.end());
    return ExchangeObjectList(wire::NodeObjectsRequest(wireIds));
}

std::vector<ObjectRecordBytes> ServerLink::RequestArea(float x, float y, float z, float radius) {
    if (!connected) return {};
    return ExchangeObjectList(wire::AreaRequest({x, y, z, radius}));
}

std::vector<ObjectRecordBytes> ServerLink::RequestWholeScene() {
    if (!connected) return {};
    return ExchangeObjectList(wire::WholeSceneRequest());
}

std::vector<ObjectRecordBytes> ServerLink::ExchangeObjectList(const std::vector<std::uint8_t>& request) {
    std::vector<ObjectRecordBytes> objects;
    std::uint32_t count = 0;
    StartReply();
    if (!SendAll(request.data(), request.size()) || !ReadCount(count, wire::ObjectRecord::kSize)) return objects;
    // Returns before front() is called, which needs at least one element.
    if (count == 0) return objects;
    objects.resize(count);
    // std::array of bytes is contiguous within a vector, so the records land in place.
    static_assert(sizeof(ObjectRecordBytes) == wire::ObjectRecord::kSize);
    // All or nothing: if the link breaks midway, the records already filled in are dropped too.
    if (!ReadExact(objects.front().data(), std::size_t(count) * wire::ObjectRecord::kSize)) objects.clear();
    return objects;
}

bool ServerLink::SendAll(const std::uint8_t* data, std::size_t size) {
    // The send's own clock: a peer that never reads stops its progress.
    SilenceClock stuck(sendTimeout);
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            // send may take only part of the data; the rest goes out in later rounds, and any
            // progress resets the clock.
            data += sent;
            size -= std::size_t(sent);
            stuck.Heard();
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Looked at only when the socket's buffer is full, so a send that can go on is not cut
            // off by the clock.
            if (stuck.Expired()) {
                GiveUp(("no progress sending for " + Seconds(sendTimeout)).c_str(), {ETIMEDOUT, true});
                return false;
            }
            const auto asked = stuck.NextWait();
            const auto start = Clock::now();
            const int ready = PollFor(socket, POLLOUT, asked);
            if (ready < 0 && errno != EINTR) {
                // Kept in a local, since strerror and GiveUp's own calls may overwrite errno.
                const int error = errno;
                GiveUp(std::strerror(error), {error, false});
                return false;
            }
            // Only a poll that ran out counts as silence. The clock is given both the wait asked
            // for and the time it really took.
            if (ready == 0) stuck.Waited(asked, Since(start));
            continue;
        }
        // A send of 0 bytes sets no errno, so a broken pipe stands in as the cause.
        const int error = sent == 0 ? EPIPE : errno;
        GiveUp(std::strerror(error), {error, false});
        return false;
    }
    return true;
}

// Called once per request and not per read, so a reply fetched over several slices keeps one
// running clock.
void ServerLink::StartReply() { replySilence = SilenceClock(silenceTimeout); }

// Returns the bytes read, 0 once `until` has passed with nothing to read, or -1 after giving up
// the link. size must be above 0: recv returns 0 for an empty buffer, which would be taken for the
// server closing.
long ServerLink::ReceiveSome(std::uint8_t* data, std::size_t size, Clock::time_point until) {
    while (true) {
        // What the socket holds is read before any time-out is declared: a
        // reply that came while this process stood still is no lost link.
        const ssize_t got = ::recv(socket, data, size, MSG_DONTWAIT);
        if (got > 0) {
            replySilence.Heard();
            return long(got);
        }
        if (got == 0) {
            GiveUp("closed by the server", {0, false});
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int error = errno;
            GiveUp(std::strerror(error), {error, false});
            return -1;
        }
        if (replySilence.Expired()) {
            GiveUp("no reply in time", {0, true});
            return -1;
        }
        const auto start = Clock::now();
        // Tested after recv, so even a slice of 0 ms collects what has already arrived.
        if (start >= until) return 0;
        // The shorter of the two limits wins. Rounding up turns 0.4 ms left into a 1 ms poll;
        // rounding down would poll with 0 and spin until the deadline.
        const auto asked =
            std::min(replySilence.NextWait(), std::chrono::ceil<std::chrono::milliseconds>(until - start));
        const int ready = PollFor(socket, POLLIN, asked);
        if (ready < 0 && errno != EINTR) {
            const int error = errno;
            GiveUp(std::strerror(error), {error, false});
            return -1;
        }
        if (ready == 0) replySilence.Waited(asked, Since(start));
    }
}

bool ServerLink::ReadExact(std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // With no deadline the 0 result cannot occur, so each round either makes progress or ends
        // the link.
        const long got = ReceiveSome(data, size, Clock::time_point::max());
        if (got < 0) return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

// Fetches the whole scene across many calls, keeping the partial reply in the scene members.
// nullopt means either still coming or link lost, and IsConnected tells which. No other request
// may be made until the records are returned, as its reader would take scene bytes for its own
// reply.
std::optional<std::vector<ObjectRecordBytes>> ServerLink::ContinueWholeScene(std::chrono::milliseconds slice) {
    const auto sliceEnd = std::chrono::steady_clock::now() + slice;
    if (!connected) return std::nullopt;
    constexpr std::size_t kHead = wire::MessageHeader::kSize + wire::kCountSize;
    if (!sceneRequested) {
        const std::vector<std::uint8_t> request = wire::WholeSceneRequest();
        StartReply();
        if (!SendAll(request.data(), request.size())) return std::nullopt;
        sceneRequested = true;
        // The buffer first holds just the header and the count; its full size is known only after
        // those have arrived.
        sceneBytes.assign(kHead, 0);
        sceneReceived = 0;
        sceneCountKnown = false;
    }
    while (true) {
        // The buffer fills twice: once with the head, then with the records.
        if (sceneReceived == sceneBytes.size()) {
            if (!sceneCountKnown) {
                wire::ByteReader reader(sceneBytes);
                reader.Skip(wire::MessageHeader::kSize);
                const std::uint32_t count = reader.U32();
                if (!CountFits(count, wire::ObjectRecord::kSize)) {
                    sceneRequested = false;
                    return std::nullopt;
                }
                sceneCountKnown = true;
                // Growing keeps the head in place, and sceneReceived still equals kHead. With 3
                // records, 3 * kSize bytes remain to be read; with 0 the size does not change and
                // the next round finishes at once.
                sceneBytes.resize(kHead + std::size_t(count) * wire::ObjectRecord::kSize);
                continue;
            }
            sceneRequested = false;
            std::vector<ObjectRecordBytes> records((sceneBytes.size() - kHead) / wire::ObjectRecord::kSize);
            if (!records.empty())
                std::memcpy(records.front().data(), sceneBytes.data() + kHead, sceneBytes.size() - kHead);
            return records;
        }
        const long got = ReceiveSome(sceneBytes.data() + sceneReceived, sceneBytes.size() - sceneReceived, sliceEnd);
        if (got < 0) {
            // Cleared so that a call after a reconnect sends a new request instead of waiting for
            // the rest of the old reply.
            sceneRequested = false;
            return std::nullopt;
        }
        if (got == 0) return std::nullopt;  // still coming: the window draws a frame meanwhile
        sceneReceived += std::size_t(got);
    }
}

// Header (not checked) and record count; a count beyond the list cap ends the link.
bool ServerLink::ReadCount(std::uint32_t& count, std::size_t recordSize) {
    std::uint8_t bytes[wire::MessageHeader::kSize + wire::kCountSize];
    if (!ReadExact(bytes, sizeof bytes)) return false;
    wire::ByteReader reader(bytes);
    reader.Skip(wire::MessageHeader::kSize);
    count = reader.U32();
    return CountFits(count, recordSize);
}

bool ServerLink::CountFits(std::uint32_t count, std::size_t recordSize) {
    // Widened before multiplying, so that the product is not cut to 32 bits. The cap is 67108864
    // bytes: with records of 100 bytes, 671088 would fit and 671089 would not.
    if (std::size_t(count) * recordSize <= kMaxListBytes) return true;
    GiveUp("reply too large", {0, false});
    return false;
}

void ServerLink::GiveUp(const char* reason, LinkFailure why) {
    failure = why;
    // A copy is kept, so reason need only last for this call; one caller passes the text of a
    // temporary string.
    lostReason = reason;
    // ReconnectingLink turns this off and prints its own loss line.
    if (reportLoss) {
        std::printf("Server connection lost (%s); streaming stopped\n", reason);
        std::fflush(stdout);
    }
    connected = false;
    ::close(socket);
    // Marks the descriptor as gone, so that neither Reconnect nor the destructor closes a number
    // the system may have reused.
    socket = -1;
}
