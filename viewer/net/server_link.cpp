#include "server_link.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
    if (socket >= 0) ::close(socket);
}

bool ServerLink::Connect(const std::string& address, int port) {
    connected = false;
    Print("\nInitialising Winsock...");
    // The only start-up sockets need here: a dead peer must not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    Print("OK\n");
    return Open(address, port, true);
}

bool ServerLink::Reconnect(const std::string& address, int port) {
    if (socket >= 0) ::close(socket);
    socket = -1;
    connected = false;
    lostReason.clear();
    failure = {};
    return Open(address, port, false);
}

bool ServerLink::Open(const std::string& address, int port, bool report) {
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (report && socket < 0) {
        std::printf("Could not create socket : %d\n", errno);
        std::fflush(stdout);
    } else if (report) {
        Print("Socket created.\n");
    }

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(std::uint16_t(port));
    int result = -1;
    if (socket < 0) {
        errno = EBADF;
    } else if (port < 0 || port > 65535 || !ResolveIPv4(address, peer.sin_addr)) {
        errno = EINVAL;
    } else {
        result = ::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    }
    if (result != 0) {
        lostReason = std::strerror(errno);
        if (report) {
            std::printf("Connection failed : %d\n", errno);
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

std::string ServerLink::RequestGreeting(std::uint16_t counter) {
    if (!connected) return "Connection is not established";
    const std::vector<std::uint8_t> request = wire::FrameMessage(counter, std::uint8_t(wire::MessageType::Greeting));
    StartReply();
    if (::send(socket, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        std::printf("Data was not send: %d.\n", errno);
        std::fflush(stdout);
    }
    std::uint8_t bytes[wire::MessageHeader::kSize];
    if (!ReadExact(bytes, sizeof bytes)) return "";
    wire::ByteReader headerReader(bytes);
    const wire::MessageHeader header = wire::MessageHeader::Read(headerReader);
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
    if (!connected) return nodes;
    const std::vector<std::uint8_t> request = wire::NodesRequest({x, y, z, radius});
    std::uint32_t count = 0;
    StartReply();
    if (!SendAll(request.data(), request.size()) || !ReadCount(count, wire::NodeRecord::kSize)) return nodes;
    std::vector<std::uint8_t> bytes(std::size_t(count) * wire::NodeRecord::kSize);
    if (!ReadExact(bytes.data(), bytes.size())) return nodes;
    wire::ByteReader reader(bytes);
    nodes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) nodes.push_back(wire::NodeRecord::Read(reader));
    return nodes;
}

std::vector<ObjectRecordBytes> ServerLink::RequestNodeObjects(const std::vector<std::int32_t>& ids) {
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
    if (count == 0) return objects;
    objects.resize(count);
    // std::array of bytes is contiguous within a vector, so the records land in place.
    static_assert(sizeof(ObjectRecordBytes) == wire::ObjectRecord::kSize);
    if (!ReadExact(objects.front().data(), std::size_t(count) * wire::ObjectRecord::kSize)) objects.clear();
    return objects;
}

bool ServerLink::SendAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) {
            const int error = errno;
            GiveUp(std::strerror(error), {error, false});
            return false;
        }
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

void ServerLink::StartReply() { replyDeadline = std::chrono::steady_clock::now() + replyTimeout; }

long ServerLink::ReceiveSome(std::uint8_t* data, std::size_t size, std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    const auto end = std::min(until, replyDeadline);
    while (true) {
        const auto left = ceil<milliseconds>(end - steady_clock::now());
        pollfd watch{socket, POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&watch, 1, int(std::min<long long>(left.count(), INT32_MAX))) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (steady_clock::now() < replyDeadline) return 0;
            GiveUp("no reply in time", {0, true});
            return -1;
        }
        const ssize_t got = ready < 0 ? -1 : ::recv(socket, data, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            const int error = got == 0 ? 0 : errno;
            GiveUp(got == 0 ? "closed by the server" : std::strerror(error), {error, false});
            return -1;
        }
        return long(got);
    }
}

bool ServerLink::ReadExact(std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const long got = ReceiveSome(data, size, replyDeadline);
        if (got < 0) return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

std::optional<std::vector<ObjectRecordBytes>> ServerLink::ContinueWholeScene(std::chrono::milliseconds slice) {
    const auto sliceEnd = std::chrono::steady_clock::now() + slice;
    if (!connected) return std::nullopt;
    constexpr std::size_t kHead = wire::MessageHeader::kSize + wire::kCountSize;
    if (!sceneRequested) {
        const std::vector<std::uint8_t> request = wire::WholeSceneRequest();
        StartReply();
        if (!SendAll(request.data(), request.size())) return std::nullopt;
        sceneRequested = true;
        sceneBytes.assign(kHead, 0);
        sceneReceived = 0;
        sceneCountKnown = false;
    }
    while (true) {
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
    if (std::size_t(count) * recordSize <= kMaxListBytes) return true;
    GiveUp("reply too large", {0, false});
    return false;
}

void ServerLink::GiveUp(const char* reason, LinkFailure why) {
    failure = why;
    lostReason = reason;
    if (reportLoss) {
        std::printf("Server connection lost (%s); streaming stopped\n", reason);
        std::fflush(stdout);
    }
    connected = false;
    ::close(socket);
    socket = -1;
}
