#include "network_engine.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "console_line.h"
#include "message_codec.h"
#include "message_framing.h"
#include "request_frames.h"
#include "server_clock.h"
#include "socket_util.h"

namespace net {

namespace {

constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
constexpr uint64_t kFirstConnectionId = 2;
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kMaxAcceptsPerWake = 64;
constexpr int kAcceptRetryMs = 250;
// What a waiting query costs beyond its message.
constexpr size_t kQueryOverhead = 128;

uint32_t DrawDelay(const EngineOptions& o) {
    if (o.pingMax == o.pingMin) return o.pingMin;
    uint32_t span = o.pingMax - o.pingMin + 1;
    uint32_t r = static_cast<uint32_t>(o.drawRandom ? o.drawRandom() : 0);
    // A span of the whole 32-bit range wraps to 0.
    return o.pingMin + (span == 0 ? r : r % span);
}

bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

}  // namespace

NetworkEngine::NetworkEngine(EngineOptions options, QueryHandler handler)
    : options_(std::move(options)), handler_(std::move(handler)), nextConnectionId_(kFirstConnectionId) {
    // Made here so that Stop may run on any thread at any time (a signal).
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

NetworkEngine::~NetworkEngine() {
    for (auto& [id, c] : connections_) close(c->fd);
    if (listenFd_ >= 0) close(listenFd_);
    if (epollFd_ >= 0) close(epollFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool NetworkEngine::Listen() {
    if (listenFd_ >= 0) return true;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ReportSocketError("error while creating a UDP socket");
        return false;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&options_.listenAddress), sizeof options_.listenAddress) != 0) {
        ReportSocketError("error while binding socket to address");
        close(fd);
        return false;
    }
    if (listen(fd, SOMAXCONN) != 0) {
        ReportSocketError("eror while start to listen socket");
        close(fd);
        return false;
    }
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd_ < 0 || wakeFd_ < 0) {
        ReportSocketError("error while creating the event queue");
        close(fd);
        return false;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    ev.data.u64 = kWakeId;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    listenFd_ = fd;
    return true;
}

uint16_t NetworkEngine::Port() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void NetworkEngine::Stop() {
    keepRunning_ = false;
    Wake();
    std::lock_guard lock(queueMutex_);
    queueChanged_.notify_all();
}

void NetworkEngine::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(wakeFd_, &one, sizeof one);
}

ClientsMap NetworkEngine::SnapshotClients() {
    std::lock_guard lock(statsMutex_);
    return clients_;
}

void NetworkEngine::RunNetworkLoop() {
    if (!Listen()) return;
    constexpr int kMaxEvents = 256;
    epoll_event events[kMaxEvents];
    while (keepRunning_) {
        if (acceptPaused_ && descriptorFreed_.exchange(false)) ResumeAccept();
        int n = epoll_wait(epollFd_, events, kMaxEvents, acceptPaused_ ? kAcceptRetryMs : -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            ReportSocketError("error while waiting for sockets");
            return;
        }
        // Descriptors may also come free outside this process; a busy loop
        // never times out, so the pause is measured.
        if (acceptPaused_ && NowMs64() - acceptPausedAtMs_ >= kAcceptRetryMs) ResumeAccept();
        // Requests of the whole wake are queued together: one lock, one wake-up.
        std::vector<Query> received;
        for (int i = 0; i < n; ++i) {
            uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                AcceptClient(listenFd_);
            } else if (id == kWakeId) {
                uint64_t count;
                [[maybe_unused]] ssize_t r = read(wakeFd_, &count, sizeof count);
            } else {
                HandleConnectionEvent(id, events[i].events, received);
            }
        }
        if (!received.empty()) Enqueue(std::move(received));
    }
}

void NetworkEngine::PauseAccept() {
    // The pending connection stays in the backlog; polling the listening
    // socket again now would only fail again at once.
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
    acceptPaused_ = true;
    acceptPausedAtMs_ = NowMs64();
}

void NetworkEngine::ResumeAccept() {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
    acceptPaused_ = false;
}

void NetworkEngine::AcceptClient(int listenSocket) {
    for (int k = 0; k < kMaxAcceptsPerWake; ++k) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = accept4(listenSocket, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK) {
                // Every waiting connection is taken: a shortage of descriptors is over.
                acceptFailureReported_ = false;
                return;
            }
            if (err == EINTR) continue;
            if (OutOfDescriptors(err)) {
                if (!acceptFailureReported_) ReportSocketError("accept error");
                acceptFailureReported_ = true;
                PauseAccept();
                return;
            }
            ReportSocketError("accept error");
            continue;
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = nextConnectionId_++;
        c->address = FormatAddress(peer.sin_addr);
        uint64_t id = c->id;
        std::string address = c->address;
        {
            std::lock_guard lock(socketsMutex_);
            Connection& ref = *c;
            connections_.emplace(id, std::move(c));
            UpdateInterest(ref);
        }
        {
            std::lock_guard lock(statsMutex_);
            ClientStats record;
            record.address = address;
            record.startMs = record.lastMs = NowMs();
            record.connectionId = id;
            clients_[fd] = std::move(record);
        }
        if (options_.verbose) PrintLine("New client with IP %s accepted;\n", address.c_str());
    }
}

void NetworkEngine::HandleConnectionEvent(uint64_t id, uint32_t events, std::vector<Query>& received) {
    bool forgottenNow = false;
    int fd = -1;
    {
        std::lock_guard lock(socketsMutex_);
        auto it = connections_.find(id);
        if (it == connections_.end()) return;  // closed while the event waited
        Connection& c = *it->second;
        fd = c.fd;
        if (events & EPOLLOUT) FlushOutput(c);
        if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !c.forgotten && !c.readPaused) {
            ReadFrom(c, received);
            forgottenNow = c.forgotten;
        }
        if (!CloseIfDone(c)) UpdateInterest(c);
    }
    if (forgottenNow) EraseStats(fd, id);
}

void NetworkEngine::ReadFrom(Connection& c, std::vector<Query>& received) {
    readBuffer_.resize(kReadChunk);
    ssize_t r;
    do {
        r = recv(c.fd, readBuffer_.data(), readBuffer_.size(), 0);
    } while (r < 0 && errno == EINTR);
    if (r > 0) {
        c.input.insert(c.input.end(), readBuffer_.begin(), readBuffer_.begin() + r);
        FrameMessages(c, received);
        return;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (r < 0 && options_.verbose) ReportSocketError("error while recieving data");
    Forget(c);
}

void NetworkEngine::FrameMessages(Connection& c, std::vector<Query>& received) {
    const int32_t now = NowMs();
    const std::span<const uint8_t> input(c.input.data() + c.inputStart, c.input.size() - c.inputStart);
    const TakenRequests taken = TakeRequests(input, [&](std::span<const uint8_t> message) {
        Query q;
        q.message.assign(message.begin(), message.end());
        wire::ByteReader header(q.message);
        wire::MessageCodec::Instance().Received(wire::MessageHeader::Read(header));
        q.receivedMs = now;
        q.socket = c.fd;
        q.connectionId = c.id;
        c.pendingQueries += 1;
        c.pendingBytes += message.size() + kQueryOverhead;
        received.push_back(std::move(q));
    });
    c.inputStart += taken.consumed;
    if (taken.invalidLength) {
        if (options_.verbose)
            PrintLine("Client %s sent a message of invalid length %u; connection closed;\n", c.address.c_str(),
                      taken.length);
        Drop(c);
        return;
    }
    // Keep the taken prefix from growing; moving the rest is cheap next to the reads.
    if (c.inputStart == c.input.size()) {
        c.input.clear();
        c.inputStart = 0;
        // One large request must not keep its buffer for the connection's life.
        if (c.input.capacity() > 4 * kReadChunk) c.input.shrink_to_fit();
    } else if (c.inputStart > kReadChunk) {
        c.input.erase(c.input.begin(), c.input.begin() + static_cast<std::ptrdiff_t>(c.inputStart));
        c.inputStart = 0;
    }
    if (c.pendingBytes > options_.maxPendingRequestBytes) c.readPaused = true;
}

void NetworkEngine::Forget(Connection& c) {
    c.forgotten = true;
    c.input.clear();
    c.input.shrink_to_fit();
    c.inputStart = 0;
}

void NetworkEngine::Drop(Connection& c) {
    Forget(c);
    DiscardOutput(c);
    // The peer learns at once; the descriptor itself stays reserved until no
    // pending query refers to it.
    shutdown(c.fd, SHUT_RDWR);
}

void NetworkEngine::DiscardOutput(Connection& c) {
    c.writeBroken = true;
    c.output.clear();
    c.outputOffset = 0;
    c.outputBytes = 0;
}

void NetworkEngine::FlushOutput(Connection& c) {
    constexpr int kMaxIov = 64;
    while (!c.output.empty() && !c.writeBroken) {
        iovec iov[kMaxIov];
        int count = 0;
        for (auto it = c.output.begin(); it != c.output.end() && count < kMaxIov; ++it, ++count) {
            size_t skip = count == 0 ? c.outputOffset : 0;
            iov[count].iov_base = it->data() + skip;
            iov[count].iov_len = it->size() - skip;
        }
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(count);
        ssize_t r = sendmsg(c.fd, &msg, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (options_.verbose) ReportSocketError("error while sending data");
            DiscardOutput(c);
            return;
        }
        size_t sent = static_cast<size_t>(r);
        c.outputBytes -= sent;
        while (sent > 0) {
            size_t left = c.output.front().size() - c.outputOffset;
            if (sent < left) {
                c.outputOffset += sent;
                break;
            }
            sent -= left;
            c.output.pop_front();
            c.outputOffset = 0;
        }
    }
}

bool NetworkEngine::CloseIfDone(Connection& c) {
    if (!c.forgotten || c.pendingQueries > 0 || (c.outputBytes > 0 && !c.writeBroken)) return false;
    if (c.interest != 0) epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    close(c.fd);
    connections_.erase(c.id);  // c is gone from here on
    descriptorFreed_ = true;
    return true;
}

void NetworkEngine::UpdateInterest(Connection& c) {
    uint32_t want = 0;
    if (!c.forgotten && !c.readPaused) want |= EPOLLIN;
    if (c.outputBytes > 0 && !c.writeBroken) want |= EPOLLOUT;
    if (want == c.interest) return;
    // Without any interest the socket leaves the set: a hung-up socket would
    // otherwise be reported again and again.
    if (want == 0) {
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    } else {
        epoll_event ev{};
        ev.events = want;
        ev.data.u64 = c.id;
        epoll_ctl(epollFd_, c.interest == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &ev);
    }
    c.interest = want;
}

void NetworkEngine::Enqueue(std::vector<Query>&& received) {
    int64_t now64 = NowMs64();
    std::vector<uint32_t> delays(received.size());
    {
        std::lock_guard lock(statsMutex_);
        for (size_t i = 0; i < received.size(); ++i) {
            Query& q = received[i];
            delays[i] = DrawDelay(options_);
            q.dueMs = static_cast<int32_t>(static_cast<uint32_t>(q.receivedMs) + delays[i]);
            auto it = clients_.find(q.socket);
            if (it != clients_.end() && it->second.connectionId == q.connectionId)
                AddBytes(it->second, q.message.size());
        }
    }
    std::lock_guard lock(queueMutex_);
    bool newEarliest = false;
    for (size_t i = 0; i < received.size(); ++i) {
        auto pos = pendingQueries_.emplace(now64 + delays[i], std::move(received[i]));
        newEarliest = newEarliest || pos == pendingQueries_.begin();
    }
    // The reply thread sleeps until the earliest due time; only a new
    // earliest one needs to wake it.
    if (newEarliest) queueChanged_.notify_one();
}

void NetworkEngine::EraseStats(int socket, uint64_t id) {
    std::lock_guard lock(statsMutex_);
    auto it = clients_.find(socket);
    if (it != clients_.end() && it->second.connectionId == id) clients_.erase(it);
}

void NetworkEngine::ReplyLoop() {
    std::vector<Query> due;
    std::vector<uint8_t> reply;
    std::unique_lock lock(queueMutex_);
    while (keepRunning_) {
        if (pendingQueries_.empty()) {
            queueChanged_.wait(lock);
            continue;
        }
        int64_t now64 = NowMs64();
        auto first = pendingQueries_.begin();
        if (first->first > now64) {
            queueChanged_.wait_until(lock, ProcessStart() + std::chrono::milliseconds(first->first));
            continue;
        }
        while (!pendingQueries_.empty() && pendingQueries_.begin()->first <= now64) {
            due.push_back(std::move(pendingQueries_.begin()->second));
            pendingQueries_.erase(pendingQueries_.begin());
        }
        lock.unlock();
        int32_t now = static_cast<int32_t>(static_cast<uint32_t>(now64));
        for (Query& q : due) {
            reply.clear();
            QueryResult result = handler_(q, options_.maxUnsentBytes, reply);
            uint32_t n = result.payloadBytes;
            {
                std::lock_guard statsLock(statsMutex_);
                auto it = clients_.find(q.socket);
                if (it != clients_.end() && it->second.connectionId == q.connectionId) {
                    AddBytes(it->second, n, now);
                    it->second.pingMs = now - q.receivedMs;
                }
            }
            Deliver(q, std::move(reply), result.exceedsCap);
            reply = {};
        }
        due.clear();
        lock.lock();
    }
}

void NetworkEngine::Deliver(const Query& q, std::vector<uint8_t>&& reply, bool exceedsCap) {
    bool dropped = false;
    {
        std::lock_guard lock(socketsMutex_);
        auto it = connections_.find(q.connectionId);
        if (it == connections_.end()) return;
        Connection& c = *it->second;
        c.pendingQueries -= 1;
        c.pendingBytes -= q.message.size() + kQueryOverhead;
        if ((exceedsCap || !reply.empty()) && !c.writeBroken) {
            if (exceedsCap || c.outputBytes + reply.size() > options_.maxUnsentBytes) {
                // It does not read what it asked for: drop it before it costs
                // the server its memory.
                if (options_.verbose && !c.forgotten)
                    PrintLine("Client %s does not read its replies; connection closed;\n", c.address.c_str());
                dropped = !c.forgotten;
                Drop(c);
            } else {
                bool wasEmpty = c.output.empty();
                c.outputBytes += reply.size();
                c.output.push_back(std::move(reply));
                if (wasEmpty) FlushOutput(c);
            }
        }
        if (c.readPaused && c.pendingBytes <= options_.maxPendingRequestBytes / 2) c.readPaused = false;
        if (!CloseIfDone(c)) UpdateInterest(c);
    }
    if (dropped) EraseStats(q.socket, q.connectionId);
}

}  // namespace net
