#include "network_engine.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "console_line.h"
#include "message_codec.h"
#include "message_framing.h"
#include "server_clock.h"
#include "socket_util.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kListenId = 0;
constexpr uint64_t kWakeId = 1;
constexpr uint64_t kFirstConnectionId = 2;
constexpr size_t kReadChunk = 64 * 1024;
constexpr int kMaxAcceptsPerWake = 64;
constexpr auto kAcceptRetry = std::chrono::milliseconds(250);
// What a waiting query costs beyond its message.
constexpr size_t kQueryOverhead = 128;
// A client's share never drops below this, however many clients there are.
constexpr size_t kMinShare = size_t{1} << 20;
// A query due at once whose reply is at most this large is answered on the
// network thread: its work costs less than waking a reply thread and being
// woken back. Larger ones go to the pool.
constexpr size_t kAnswerAtOnceBytes = 32 * 1024;
// Sent reply buffers kept for reuse, in all, and the largest one kept.
constexpr size_t kKeptReplyBytes = size_t{32} << 20;
constexpr size_t kLargestKeptReply = size_t{1} << 20;
// Connection events handled between looks at what has fallen due.
constexpr int kEventsBetweenDueChecks = 32;

uint32_t DrawDelay(const EngineOptions& o) {
    if (o.pingMax == o.pingMin) return o.pingMin;
    uint32_t span = o.pingMax - o.pingMin + 1;
    uint32_t r = static_cast<uint32_t>(o.drawRandom ? o.drawRandom() : 0);
    // A span of the whole 32-bit range wraps to 0.
    return o.pingMin + (span == 0 ? r : r % span);
}

bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

int32_t MsOf(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - ProcessStart()).count();
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

size_t KiB(size_t bytes) { return (bytes + 1023) / 1024; }

}  // namespace

size_t DefaultMemoryBudget() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return size_t{1} << 30;
    return static_cast<size_t>(pages) / 16 * static_cast<size_t>(pageSize);
}

NetworkEngine::NetworkEngine(EngineOptions options, QueryHandler handler)
    : options_(std::move(options)),
      handler_(std::move(handler)),
      budget_(options_.memoryBudget ? options_.memoryBudget : DefaultMemoryBudget()),
      replyThreads_(options_.replyThreads ? options_.replyThreads : std::max(1u, std::thread::hardware_concurrency())),
      nextConnectionId_(kFirstConnectionId),
      buffers_(kKeptReplyBytes, kLargestKeptReply) {
    // Made here so that Stop may run on any thread at any time.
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
    // Without it a restart waits for old connections to time out; binding may still work.
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        ReportSocketError("error while setting the address reusable");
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
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    bool watched = epollFd_ >= 0 && wakeFd_ >= 0 && epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) == 0;
    // Edge-triggered: every write wakes the loop, which then need not read
    // the counter back (one system call less per wake; it would take ages
    // of writes to fill).
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = kWakeId;
    watched = watched && epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) == 0;
    if (!watched) {
        ReportSocketError("error while creating the event queue");
        close(fd);
        return false;
    }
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
    { std::lock_guard lock(workMutex_); }
    workReady_.notify_all();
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

bool NetworkEngine::NextWake(Clock::time_point now, timespec& wait) const {
    Clock::time_point next = Clock::time_point::max();
    if (!pendingQueries_.empty()) next = pendingQueries_.begin()->first;
    if (!stallChecks_.empty()) next = std::min(next, stallChecks_.begin()->first);
    // Descriptors may come free outside this process too.
    if (acceptPaused_) next = std::min(next, acceptPausedAt_ + kAcceptRetry);
    if (next == Clock::time_point::max()) return false;
    auto ns = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count());
    wait.tv_sec = static_cast<time_t>(ns / 1000000000);
    wait.tv_nsec = static_cast<long>(ns % 1000000000);
    return true;
}

void NetworkEngine::RunNetworkLoop() {
    if (!Listen()) return;
    constexpr int kMaxEvents = 256;
    epoll_event events[kMaxEvents];
    while (keepRunning_) {
        timespec wait{};
        bool timed = NextWake(Clock::now(), wait);
        {
            // Reply threads write the wake-up only while this thread sleeps.
            std::lock_guard lock(doneMutex_);
            if (!done_.empty()) {
                wait = {};
                timed = true;
            }
            networkAsleep_ = true;
        }
        int n = epoll_pwait2(epollFd_, events, kMaxEvents, timed ? &wait : nullptr, nullptr);
        {
            std::lock_guard lock(doneMutex_);
            networkAsleep_ = false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            ReportSocketError("error while waiting for sockets");
            return;
        }
        Clock::time_point now = Clock::now();
        // Replies due now go before the reading of new requests, which may be
        // many, and again between batches of them.
        TakeAnswers(now);
        FallDue(now);
        if (acceptPaused_ && (descriptorFreed_ || now - acceptPausedAt_ >= kAcceptRetry)) ResumeAccept();
        descriptorFreed_ = false;
        for (int i = 0; i < n; ++i) {
            uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                AcceptClient(listenFd_);
            } else if (id != kWakeId) {
                HandleConnectionEvent(id, events[i].events, now);
            }
            if ((i + 1) % kEventsBetweenDueChecks == 0 && !pendingQueries_.empty()) {
                Clock::time_point t = Clock::now();
                if (pendingQueries_.begin()->first <= t) FallDue(t);
            }
        }
        TakeAnswers(Clock::now());
        Schedule(now);
        FallDue(Clock::now());
        CheckStalls(now);
        KeepWithinBudget();
        if (deadJobs_ > 64 && deadJobs_ * 2 > pendingQueries_.size()) DropDeadJobs();
    }
}

void NetworkEngine::PauseAccept() {
    // The pending connection stays in the backlog; polling the listening
    // socket again now would only fail again at once.
    if (epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr) != 0) ReportSocketError("error while pausing accepts");
    acceptPaused_ = true;
    acceptPausedAt_ = Clock::now();
}

void NetworkEngine::ResumeAccept() {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev) != 0) {
        // Tried again after the next pause.
        ReportSocketError("error while resuming accepts");
        acceptPausedAt_ = Clock::now();
        return;
    }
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
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
            // Small replies would wait for acknowledgements: not served at the delays asked for.
            ReportSocketError("error while setting socket options");
            close(fd);
            continue;
        }

        auto owned = std::make_unique<Connection>();
        Connection& c = *owned;
        c.fd = fd;
        c.id = nextConnectionId_++;
        c.address = FormatAddress(peer.sin_addr);
        c.lastProgress = Clock::now();
        connections_.emplace(c.id, std::move(owned));
        {
            std::lock_guard lock(statsMutex_);
            ClientStats record;
            record.address = c.address;
            record.startMs = record.lastMs = NowMs();
            record.connectionId = c.id;
            clients_[fd] = std::move(record);
        }
        std::string address = c.address;
        if (!UpdateInterest(c)) continue;
        if (options_.verbose) PrintLine("New client with IP %s accepted;\n", address.c_str());
    }
}

void NetworkEngine::HandleConnectionEvent(uint64_t id, uint32_t events, Clock::time_point now) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;  // closed while the event waited
    Connection& c = *it->second;
    if (events & EPOLLOUT) FlushOutput(c, now);
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !c.readPaused && !c.peerClosed && !c.writeBroken) {
        if (!ReadFrom(c, now)) return;
    }
    Settle(c, now);
}

bool NetworkEngine::ReadFrom(Connection& c, Clock::time_point now) {
    readBuffer_.resize(kReadChunk);
    ssize_t r;
    do {
        r = recv(c.fd, readBuffer_.data(), readBuffer_.size(), 0);
    } while (r < 0 && errno == EINTR);
    if (r > 0) {
        c.input.insert(c.input.end(), readBuffer_.begin(), readBuffer_.begin() + r);
        return FrameMessages(c, now);
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (r == 0) {
        // Only its sending side may be shut; what it asked for is still answered.
        c.peerClosed = true;
        c.input.clear();
        c.input.shrink_to_fit();
        c.inputStart = 0;
        return true;
    }
    if (options_.verbose) ReportSocketError("error while recieving data");
    Close(c);
    return false;
}

bool NetworkEngine::FrameMessages(Connection& c, Clock::time_point now) {
    int32_t nowMs = MsOf(now);
    for (;;) {
        std::span<const uint8_t> rest(c.input.data() + c.inputStart, c.input.size() - c.inputStart);
        wire::FrameCheck frame = wire::CheckFrame(rest);
        if (frame.status == wire::FrameStatus::InvalidLength) {
            if (options_.verbose) {
                wire::ByteReader r(rest.subspan(wire::MessageHeader::kLengthEnd - 4, 4));
                PrintLine("Client %s sent a message of invalid length %u; connection closed;\n", c.address.c_str(),
                          r.U32());
            }
            Close(c);
            return false;
        }
        if (frame.status != wire::FrameStatus::Complete) break;
        std::span<const uint8_t> message = rest.first(frame.size);
        size_t bound = options_.replyBound ? options_.replyBound(message) : 0;
        size_t cost = frame.size + kQueryOverhead + bound;
        if (cost > budget_) {
            if (options_.verbose)
                PrintLine("Client %s asked for a reply of %zu KiB, more than the server may hold; connection closed;\n",
                          c.address.c_str(), KiB(bound));
            Close(c);
            return false;
        }
        // One request is always taken, so a reply larger than the share still goes out.
        size_t held = c.charged + c.outputBytes;
        if (held > 0 && held + cost > Share()) {
            c.readPaused = true;
            break;
        }
        QueryJob job;
        job.query.message.assign(message.begin(), message.end());
        wire::ByteReader header(job.query.message);
        wire::MessageCodec::Instance().Received(wire::MessageHeader::Read(header));
        job.query.receivedMs = nowMs;
        job.query.socket = c.fd;
        job.query.connectionId = c.id;
        job.charge = cost;
        job.replyBound = options_.replyBound ? bound : 0;
        job.arrival = c.nextArrival++;
        job.gone = c.gone;
        c.inputStart += frame.size;
        c.charged += cost;
        received_.push_back(std::move(job));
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
    return true;
}

void NetworkEngine::FlushOutput(Connection& c, Clock::time_point now) {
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
            c.writeBroken = true;
            return;
        }
        size_t sent = static_cast<size_t>(r);
        if (sent > 0) c.lastProgress = now;
        c.outputBytes -= sent;
        while (sent > 0) {
            size_t left = c.output.front().size() - c.outputOffset;
            if (sent < left) {
                c.outputOffset += sent;
                break;
            }
            sent -= left;
            buffers_.Give(std::move(c.output.front()));
            c.output.pop_front();
            c.outputOffset = 0;
        }
    }
}

void NetworkEngine::Close(Connection& c) {
    c.gone->store(true, std::memory_order_relaxed);
    held_ -= c.counted;
    deadJobs_ += c.scheduled;
    // Closing takes the socket out of the epoll set too.
    close(c.fd);
    descriptorFreed_ = true;
    {
        std::lock_guard lock(statsMutex_);
        auto it = clients_.find(c.fd);
        if (it != clients_.end() && it->second.connectionId == c.id) clients_.erase(it);
    }
    connections_.erase(c.id);  // c is gone from here on
}

bool NetworkEngine::UpdateInterest(Connection& c) {
    uint32_t want = 0;
    if (!c.readPaused && !c.peerClosed) want |= EPOLLIN;
    if (c.outputBytes > 0) want |= EPOLLOUT;
    if (want == c.interest) return true;
    // Without any interest the socket leaves the set: a hung-up socket would
    // otherwise be reported again and again.
    int r;
    if (want == 0) {
        r = epoll_ctl(epollFd_, EPOLL_CTL_DEL, c.fd, nullptr);
    } else {
        epoll_event ev{};
        ev.events = want;
        ev.data.u64 = c.id;
        r = epoll_ctl(epollFd_, c.interest == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, c.fd, &ev);
    }
    if (r != 0) {
        // A socket that is not watched would hang its client without a word.
        ReportSocketError("error while watching a socket");
        Close(c);
        return false;
    }
    c.interest = want;
    return true;
}

size_t NetworkEngine::Share() const {
    // The budget split evenly, so that many greedy clients together stay
    // within it; a few may each use the whole cap.
    size_t even = budget_ / std::max<size_t>(1, connections_.size());
    return std::clamp(even, std::min(kMinShare, options_.maxUnsentBytes), options_.maxUnsentBytes);
}

bool NetworkEngine::HoldsItsShare(const Connection& c) const {
    return c.readPaused || c.charged + c.outputBytes > Share();
}

void NetworkEngine::Settle(Connection& c, Clock::time_point now) {
    if (c.writeBroken || (c.peerClosed && c.charged == 0 && c.outputBytes == 0)) {
        Close(c);
        return;
    }
    if (c.readPaused && c.charged + c.outputBytes <= Share() / 2) {
        c.readPaused = false;
        // Requests may wait whole in the buffer: no read would bring them up again.
        if (!FrameMessages(c, now)) return;
    }
    held_ = held_ - c.counted + c.Held();
    c.counted = c.Held();
    if (HoldsItsShare(c) && c.outputBytes > 0 && !c.stallQueued) {
        stallChecks_.emplace(c.lastProgress + std::chrono::milliseconds(options_.stallMs), c.id);
        c.stallQueued = true;
    }
    UpdateInterest(c);
}

void NetworkEngine::Schedule(Clock::time_point now) {
    if (received_.empty()) return;
    {
        std::lock_guard lock(statsMutex_);
        for (QueryJob& job : received_) {
            auto it = clients_.find(job.query.socket);
            if (it != clients_.end() && it->second.connectionId == job.query.connectionId)
                AddBytes(it->second, job.query.message.size(), job.query.receivedMs);
        }
    }
    // The scenes never change, so the answer is computed now and only its
    // sending waits: at the due time nothing but this thread has to wake.
    std::vector<QueryJob> batch;
    for (QueryJob& job : received_) {
        uint32_t delay = DrawDelay(options_);
        job.query.dueMs = static_cast<int32_t>(static_cast<uint32_t>(job.query.receivedMs) + delay);
        auto it = connections_.find(job.query.connectionId);
        if (it == connections_.end()) continue;  // closed later in the same wake
        Connection& c = *it->second;
        pendingQueries_.emplace(now + std::chrono::milliseconds(delay), DueSlot{c.id, job.arrival});
        c.scheduled += 1;
        job.buffer = buffers_.Take();
        // Sent by FallDue below, in due order behind any earlier query still at work.
        if (delay == 0 && AnswerAtOnce(c, job)) continue;
        c.waitingForWork.push_back(std::move(job));
        Feed(c, batch);
    }
    received_.clear();
    PushWork(batch);
}

void NetworkEngine::FallDue(Clock::time_point now) {
    std::vector<uint64_t> touched;
    int32_t nowMs = MsOf(now);
    while (!pendingQueries_.empty() && pendingQueries_.begin()->first <= now) {
        DueSlot slot = pendingQueries_.begin()->second;
        pendingQueries_.erase(pendingQueries_.begin());
        auto it = connections_.find(slot.connectionId);
        if (it == connections_.end()) {
            deadJobs_ -= deadJobs_ > 0 ? 1 : 0;
            continue;
        }
        Connection& c = *it->second;
        c.scheduled -= 1;
        c.fallenDue.push_back(slot.arrival);
        SendReady(c, nowMs);
        touched.push_back(c.id);
    }
    FlushAndSettle(touched, now);
}

void NetworkEngine::SendReady(Connection& c, int32_t nowMs) {
    while (!c.fallenDue.empty()) {
        auto it = c.answered.find(c.fallenDue.front());
        if (it == c.answered.end()) return;  // still at work: later ones wait behind it
        Deliver(c, it->second, nowMs);
        c.answered.erase(it);
        c.fallenDue.pop_front();
    }
}

void NetworkEngine::FlushAndSettle(const std::vector<uint64_t>& ids, Clock::time_point now) {
    for (uint64_t id : ids) {
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        if (!c.output.empty()) FlushOutput(c, now);
        Settle(c, now);
    }
}

void NetworkEngine::Feed(Connection& c, std::vector<QueryJob>& batch) {
    while (c.atWork < Connection::kMaxAtWork && !c.waitingForWork.empty()) {
        batch.push_back(std::move(c.waitingForWork.front()));
        c.waitingForWork.pop_front();
        c.atWork += 1;
    }
}

void NetworkEngine::PushWork(std::vector<QueryJob>& batch) {
    if (batch.empty()) return;
    size_t count = batch.size();
    {
        std::lock_guard lock(workMutex_);
        for (QueryJob& job : batch) work_.push_back(std::move(job));
    }
    batch.clear();
    // One thread per query: waking them all would only send most back to sleep.
    for (size_t i = 0; i < count && i < replyThreads_; ++i) workReady_.notify_one();
}

void NetworkEngine::DropDeadJobs() {
    for (auto it = pendingQueries_.begin(); it != pendingQueries_.end();)
        it = connections_.count(it->second.connectionId) ? std::next(it) : pendingQueries_.erase(it);
    deadJobs_ = 0;
}

void NetworkEngine::TakeAnswers(Clock::time_point now) {
    std::vector<QueryAnswer> answers;
    {
        std::lock_guard lock(doneMutex_);
        if (done_.empty()) return;
        answers.swap(done_);
        doneSignalled_ = false;
    }
    int32_t nowMs = MsOf(now);
    std::vector<uint64_t> touched;
    std::vector<QueryJob> batch;
    for (QueryAnswer& a : answers) {
        auto it = connections_.find(a.connectionId);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        c.atWork -= 1;
        Feed(c, batch);
        c.answered.emplace(a.arrival, std::move(a));
        SendReady(c, nowMs);
        if (touched.empty() || touched.back() != c.id) touched.push_back(c.id);
    }
    PushWork(batch);
    FlushAndSettle(touched, now);
}

void NetworkEngine::Deliver(Connection& c, QueryAnswer& a, int32_t nowMs) {
    c.charged -= a.charge;
    {
        std::lock_guard lock(statsMutex_);
        auto it = clients_.find(c.fd);
        if (it != clients_.end() && it->second.connectionId == c.id) {
            AddBytes(it->second, a.result.payloadBytes, nowMs);
            it->second.pingMs = nowMs - a.receivedMs;
        }
    }
    if (c.writeBroken) return;
    if (a.result.exceedsCap) {
        // Marked broken so that Settle closes it; later answers are dropped.
        if (options_.verbose)
            PrintLine("Client %s asked for a reply of %u KiB, more than the server may hold; connection closed;\n",
                      c.address.c_str(), static_cast<unsigned>(KiB(a.result.payloadBytes)));
        c.writeBroken = true;
        return;
    }
    if (a.reply.empty()) return;
    if (c.output.empty()) c.lastProgress = Clock::now();
    c.outputBytes += a.reply.size();
    c.output.push_back(std::move(a.reply));
}

void NetworkEngine::CheckStalls(Clock::time_point now) {
    while (!stallChecks_.empty() && stallChecks_.begin()->first <= now) {
        uint64_t id = stallChecks_.begin()->second;
        stallChecks_.erase(stallChecks_.begin());
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        c.stallQueued = false;
        if (!HoldsItsShare(c) || c.outputBytes == 0) continue;
        auto limit = std::chrono::milliseconds(options_.stallMs);
        if (now - c.lastProgress < limit) {
            stallChecks_.emplace(c.lastProgress + limit, c.id);
            c.stallQueued = true;
            continue;
        }
        // It holds its whole share and takes nothing: it does not read what it asked for.
        if (options_.verbose) PrintLine("Client %s does not read its replies; connection closed;\n", c.address.c_str());
        Close(c);
    }
}

void NetworkEngine::KeepWithinBudget() {
    while (held_ > budget_ && !connections_.empty()) {
        auto most = std::max_element(connections_.begin(), connections_.end(), [](const auto& a, const auto& b) {
            return a.second->counted < b.second->counted;
        });
        Connection& c = *most->second;
        if (options_.verbose)
            PrintLine("Memory budget of %zu MiB reached; client %s holding %zu KiB closed;\n", budget_ >> 20,
                      c.address.c_str(), KiB(c.counted));
        Close(c);
    }
}

bool NetworkEngine::AnswerAtOnce(Connection& c, QueryJob& job) {
    // Without a bound the work may be anything: the pool takes it.
    if (job.replyBound == 0 || job.replyBound > kAnswerAtOnceBytes) return false;
    uint64_t arrival = job.arrival;
    c.answered.emplace(arrival, Answer(job));
    return true;
}

QueryAnswer NetworkEngine::Answer(QueryJob& job) {
    QueryAnswer a;
    a.connectionId = job.query.connectionId;
    a.arrival = job.arrival;
    a.receivedMs = job.query.receivedMs;
    a.charge = job.charge;
    if (!job.gone->load(std::memory_order_relaxed)) {
        a.reply = std::move(job.buffer);
        a.result = handler_(job.query, budget_, a.reply);
        a.computed = true;
    }
    return a;
}

void NetworkEngine::Worker() {
    for (;;) {
        QueryJob job;
        {
            std::unique_lock lock(workMutex_);
            workReady_.wait(lock, [this] { return !keepRunning_ || !work_.empty(); });
            if (!keepRunning_) return;
            job = std::move(work_.front());
            work_.pop_front();
        }
        QueryAnswer a = Answer(job);
        bool wake = false;
        {
            std::lock_guard lock(doneMutex_);
            done_.push_back(std::move(a));
            wake = networkAsleep_ && !doneSignalled_;
            doneSignalled_ = doneSignalled_ || wake;
        }
        if (wake) Wake();
    }
}

void NetworkEngine::ReplyLoop() {
    std::vector<std::thread> others;
    others.reserve(replyThreads_ - 1);
    for (unsigned i = 1; i < replyThreads_; ++i) others.emplace_back([this] { Worker(); });
    Worker();
    for (std::thread& t : others) t.join();
}

}  // namespace net
