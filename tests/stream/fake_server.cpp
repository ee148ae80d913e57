/*
 * Plays a server for client tests over a real loopback socket. The constructor listens and starts
 * a thread; Run accepts one client at a time, and Serve reads whole requests, records them and
 * takes one script step for each. The test's thread shares only the request list and the
 * connection count with it, both under the mutex, and a byte in the wakeup pipe ends the waits.
 * The functions at the end build the replies for the script, framed by the same wire code.
 */
#include "fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "message_framing.h"

namespace {

// Waits for the socket or the stop pipe; false when told to stop.
bool WaitReadable(int fd, int stop) {
    pollfd watch[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    while (true) {
        // There is no timeout, and a poll interrupted by a signal simply starts again.
        if (::poll(watch, 2, -1) < 0) continue;
        // Looked at first, so a stop wins even while the client keeps sending.
        if (watch[1].revents) return false;
        if (watch[0].revents) return true;
    }
}

// TCP may hand over a message in pieces, so this repeats until size bytes are there. It is false
// on a stop, an error or a connection closed midway; a size of 0 succeeds without waiting.
bool ReadAll(int fd, int stop, std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        if (!WaitReadable(fd, stop)) return false;
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got <= 0) return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

// `chunk` bytes every 50 ms until the reply is sent or the stop pipe is written.
void Drip(int fd, int stop, const Bytes& reply, std::size_t chunk) {
    for (std::size_t at = 0; at < reply.size(); at += chunk) {
        // The last piece may be shorter: 10 bytes in chunks of 4 go out as 4, 4 and 2.
        const std::size_t size = std::min(chunk, reply.size() - at);
        if (::send(fd, reply.data() + at, size, MSG_NOSIGNAL) != ssize_t(size)) return;
        pollfd watch{stop, POLLIN, 0};
        // The pause between pieces, cut short by a stop. Only 0, a timeout, means carry on.
        if (::poll(&watch, 1, 50) != 0) return;
    }
}

}  // namespace

FakeServer::FakeServer(std::vector<ScriptStep> steps) : script(std::move(steps)) {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    // The bind left the port at 0, so the system chose a free one; this asks which.
    socklen_t size = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    if (::pipe(wakeup) != 0) wakeup[0] = wakeup[1] = -1;
    // Started last, since Run uses the listener and the pipe at once. A client may connect even
    // before the thread accepts, as the socket is already listening.
    thread = std::thread([this] { Run(); });
}

// The stop byte is never read, so the pipe stays readable and each later wait sees it too. The
// descriptors are closed only after the join, while nothing uses them any more.
FakeServer::~FakeServer() {
    const char stop = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeup[1], &stop, 1);
    thread.join();
    ::close(listener);
    ::close(wakeup[0]);
    ::close(wakeup[1]);
}

// One connection after another; the script goes on where the last one ended.
void FakeServer::Run() {
    std::size_t next = 0;
    while (WaitReadable(listener, wakeup[0])) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) return;
        {
            std::lock_guard lock(mutex);
            ++connections;
        }
        Serve(client, next);
        ::close(client);
    }
}

void FakeServer::Serve(int client, std::size_t& next) {
    while (true) {
        // Ten header bytes and the first byte of what the length at offset 6 counts. With a length
        // of 5 the message has 15 bytes, and 4 are still to come.
        Bytes request(11);
        if (!ReadAll(client, wakeup[0], request.data(), request.size())) break;
        const std::uint32_t length = GetU32(request, 6);
        request.resize(10 + length);
        if (!ReadAll(client, wakeup[0], request.data() + 11, length - 1)) break;
        {
            std::lock_guard lock(mutex);
            // Recorded before the step is chosen, so requests that get silence or a close are seen
            // by the test as well.
            requests.push_back(request);
        }
        arrived.notify_all();
        if (next >= script.size()) continue;  // beyond the script: silence
        const ScriptStep& step = script[next++];
        if (step.action == ScriptStep::Action::Close) break;
        // At least 1, or Drip would never advance through the reply.
        if (step.action == ScriptStep::Action::Drip) Drip(client, wakeup[0], step.reply, std::max<std::size_t>(step.dripBytes, 1));
        if (step.action != ScriptStep::Action::Reply) continue;
        // The stop pipe is not watched during this sleep, so the destructor's join waits it out.
        if (step.delay.count() > 0) std::this_thread::sleep_for(step.delay);
        ::send(client, step.reply.data(), step.reply.size(), MSG_NOSIGNAL);
    }
}

int FakeServer::Connections() {
    std::lock_guard lock(mutex);
    return connections;
}

std::vector<Bytes> FakeServer::Requests() {
    std::lock_guard lock(mutex);
    return requests;
}

bool FakeServer::WaitForRequests(std::size_t n) {
    std::unique_lock lock(mutex);
    // Requests that came earlier count too, as the condition is checked before waiting. The mutex
    // is released during the wait so that Serve can add to the list; false means 20 seconds went
    // by.
    return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return requests.size() >= n; });
}

// bodySize must be at least the length of the text, because the copy does not check for room.
Bytes GreetingReply(std::size_t bodySize) {
    Bytes text(bodySize, 0);
    const std::string welcome = "Welcome to the Voln Server v0.6.7 (May  4 2018)";
    std::copy(welcome.begin(), welcome.end(), text.begin());
    return Message(0, text);
}

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

void PutF32(Bytes& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

std::uint32_t GetU32(const Bytes& in, std::size_t at) {
    // Widened before shifting, as a byte would otherwise become a signed int and its top bit land
    // in the sign.
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

Bytes Message(std::uint8_t type, const Bytes& payload) { return wire::FrameMessage(0, type, payload); }

// Node i gets centre (10 i, 0, 0) and half sizes (5, 5, 5) times boxScale.
namespace {

Bytes Nodes(const std::vector<std::pair<std::int32_t, float>>& idAndX, float half) {
    std::vector<wire::NodeRecord> records;
    for (const auto& [id, x] : idAndX) {
        wire::NodeRecord node;
        node.id = std::uint32_t(id);
        node.centre = {x, 0.0f, 0.0f};
        node.halfExtents = {half, half, half};
        records.push_back(node);
    }
    return Message(3, wire::EncodeNodeList(records));
}

}  // namespace

// boxScale changes only the sizes. The centres stay 10 apart, so at a scale of 2 neighbouring
// nodes overlap.
Bytes NodeList(const std::vector<std::int32_t>& ids, float boxScale) {
    std::vector<std::pair<std::int32_t, float>> idAndX;
    for (std::int32_t id : ids) idAndX.emplace_back(id, 10.0f * float(id));
    return Nodes(idAndX, 5.0f * boxScale);
}

Bytes NodeListAt(const std::vector<std::pair<std::int32_t, float>>& idAndX) { return Nodes(idAndX, 5.0f); }

// A bare record without a frame: ObjectList packs several into a message, and the ingest tests use
// them directly.
Bytes TownObject(std::int32_t id, std::int32_t nodeId, float x, float turn) {
    wire::ObjectRecord record;
    record.id = std::uint32_t(id);
    record.type = 1;
    record.position = {x, 0.0f, 0.0f};
    record.turn = turn;
    record.SetModelName("house");
    record.halfExtents = {1.0f, 2.0f, 3.0f};
    record.nodeId = std::uint32_t(nodeId);
    const auto bytes = record.Encode();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes ObjectList(const std::vector<Bytes>& records) {
    Bytes payload;
    PutU32(payload, std::uint32_t(records.size()));
    for (const Bytes& r : records) payload.insert(payload.end(), r.begin(), r.end());
    return Message(4, payload);
}

// The greeting must match the text in GreetingReply.
std::string ReconnectLines(int port, const std::string& reason) {
    return "Server connection lost (" + reason + ")\nReconnecting to 127.0.0.1:" + std::to_string(port) +
           " (every 0.5 s doubling to 8 s)\nConnected to the server again\n"
           "Welcome to the Voln Server v0.6.7 (May  4 2018)\n";
}
