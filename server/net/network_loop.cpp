#include "network_loop.h"

#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console_line.h"
#include "message_codec.h"
#include "message_framing.h"
#include "network_engine.h"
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
// A query due at once whose reply is at most this large is answered on the
// network thread: its work costs less than waking a reply thread and being
// woken back. Larger ones go to the pool.
constexpr size_t kAnswerAtOnceBytes = 32 * 1024;
// Sent reply buffers kept for reuse, in all, and the largest one kept.
constexpr size_t kKeptReplyBytes = size_t{32} << 20;
constexpr size_t kLargestKeptReply = size_t{1} << 20;
// Connection events handled between looks at what has fallen due.
constexpr int kEventsBetweenDueChecks = 32;

bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

int32_t MsOf(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - ProcessStart()).count();
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

size_t KiB(size_t bytes) { return (bytes + 1023) / 1024; }

}  // namespace

NetworkLoop::NetworkLoop(NetworkEngine& engine, uint32_t index)
    : engine_(engine),
      index_(index),
      nextConnectionId_(kFirstConnectionId),
      buffers_(kKeptReplyBytes, kLargestKeptReply) {
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    // Edge-triggered: every write wakes the loop, which then need not read
    // the counter back (one system call less per wake; it would take ages
    // of writes to fill).
    ev.events = EPOLLIN | EPOLLET;
    ev.data.u64 = kWakeId;
    if (epollFd_ >= 0 && wakeFd_ >= 0 && epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

NetworkLoop::~NetworkLoop() {
    for (auto& [id, c] : connections_) close(c->fd);
    for (auto& c : arriving_) close(c->fd);
    if (epollFd_ >= 0) close(epollFd_);
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool NetworkLoop::WatchListener(int listenFd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kListenId;
    if (epollFd_ < 0 || epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd, &ev) != 0) return false;
    listenFd_ = listenFd;
    return true;
}

void NetworkLoop::Wake() {
    if (wakeFd_ < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = write(wakeFd_, &one, sizeof one);
}

template <typename Push>
void NetworkLoop::HandOver(Push push) {
    bool wake = false;
    {
        std::lock_guard lock(handMutex_);
        push();
        wake = asleep_ && !handSignalled_;
        handSignalled_ = handSignalled_ || wake;
    }
    if (wake) Wake();
}

void NetworkLoop::Hand(QueryAnswer&& answer) {
    HandOver([&] { answers_.push_back(std::move(answer)); });
}

void NetworkLoop::Adopt(std::unique_ptr<Connection> connection) {
    connectionCount_.fetch_add(1, std::memory_order_relaxed);
    HandOver([&] { arriving_.push_back(std::move(connection)); });
}

bool NetworkLoop::NextWake(Clock::time_point now, timespec& wait) const {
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

bool NetworkLoop::Run() {
    constexpr int kMaxEvents = 256;
    epoll_event events[kMaxEvents];
    while (engine_.Running()) {
        timespec wait{};
        bool timed = NextWake(Clock::now(), wait);
        {
            // Other threads write the wake-up only while this one sleeps.
            std::lock_guard lock(handMutex_);
            if (!answers_.empty() || !arriving_.empty()) {
                wait = {};
                timed = true;
            }
            asleep_ = true;
        }
        int n = epoll_pwait2(epollFd_, events, kMaxEvents, timed ? &wait : nullptr, nullptr);
        {
            std::lock_guard lock(handMutex_);
            asleep_ = false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            ReportSocketError("error while waiting for sockets");
            return false;
        }
        Clock::time_point now = Clock::now();
        // Replies due now go before the reading of new requests, which may be
        // many, and again between batches of them.
        TakeHandedOver(now);
        FallDue(now);
        if (acceptPaused_ && (engine_.descriptorFreed_.exchange(false) || now - acceptPausedAt_ >= kAcceptRetry))
            ResumeAccept();
        for (int i = 0; i < n; ++i) {
            uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                AcceptClients();
            } else if (id != kWakeId) {
                HandleConnectionEvent(id, events[i].events, now);
            }
            if ((i + 1) % kEventsBetweenDueChecks == 0 && !pendingQueries_.empty()) {
                Clock::time_point t = Clock::now();
                if (pendingQueries_.begin()->first <= t) FallDue(t);
            }
        }
        TakeHandedOver(Clock::now());
        Schedule(now);
        FallDue(Clock::now());
        CheckStalls(now);
        KeepWithinBudget();
        if (deadJobs_ > 64 && deadJobs_ * 2 > pendingQueries_.size()) DropDeadJobs();
    }
    return true;
}

void NetworkLoop::PauseAccept() {
    // The pending connection stays in the backlog; polling the listening
    // socket again now would only fail again at once.
    if (epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr) != 0) ReportSocketError("error while pausing accepts");
    acceptPaused_ = true;
    acceptPausedAt_ = Clock::now();
    // Only a socket closed from now on can end the shortage.
    engine_.descriptorFreed_.store(false, std::memory_order_relaxed);
}

void NetworkLoop::ResumeAccept() {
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

void NetworkLoop::AcceptClients() {
    for (int k = 0; k < kMaxAcceptsPerWake; ++k) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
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
        owned->fd = fd;
        owned->id = nextConnectionId_++;
        owned->address = FormatAddress(peer.sin_addr);
        owned->lastProgress = Clock::now();
        engine_.RegisterClient(*owned);
        std::string address = owned->address;
        engine_.Place(std::move(owned));
        if (engine_.options_.verbose) PrintLine("New client with IP %s accepted;\n", address.c_str());
    }
}

void NetworkLoop::Welcome(std::unique_ptr<Connection> owned) {
    Connection& c = *owned;
    connections_.emplace(c.id, std::move(owned));
    UpdateInterest(c);
}

void NetworkLoop::HandleConnectionEvent(uint64_t id, uint32_t events, Clock::time_point now) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;  // closed while the event waited
    Connection& c = *it->second;
    if (events & EPOLLOUT) FlushOutput(c, now);
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !c.readPaused && !c.peerClosed && !c.writeBroken) {
        if (!ReadFrom(c, now)) return;
    }
    Settle(c, now);
}

bool NetworkLoop::ReadFrom(Connection& c, Clock::time_point now) {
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
    if (engine_.options_.verbose) ReportSocketError("error while recieving data");
    Close(c);
    return false;
}

bool NetworkLoop::FrameMessages(Connection& c, Clock::time_point now) {
    const EngineOptions& options = engine_.options_;
    int32_t nowMs = MsOf(now);
    for (;;) {
        std::span<const uint8_t> rest(c.input.data() + c.inputStart, c.input.size() - c.inputStart);
        wire::FrameCheck frame = wire::CheckFrame(rest);
        if (frame.status == wire::FrameStatus::InvalidLength) {
            if (options.verbose) {
                wire::ByteReader r(rest.subspan(wire::MessageHeader::kLengthEnd - 4, 4));
                PrintLine("Client %s sent a message of invalid length %u; connection closed;\n", c.address.c_str(),
                          r.U32());
            }
            Close(c);
            return false;
        }
        if (frame.status != wire::FrameStatus::Complete) break;
        std::span<const uint8_t> message = rest.first(frame.size);
        size_t bound = options.replyBound ? options.replyBound(message) : 0;
        size_t cost = frame.size + kQueryOverhead + bound;
        if (cost > engine_.budget_) {
            if (options.verbose)
                PrintLine("Client %s asked for a reply of %zu KiB, more than the server may hold; connection closed;\n",
                          c.address.c_str(), KiB(bound));
            Close(c);
            return false;
        }
        // One request is always taken, so a reply larger than the share still goes out.
        size_t held = c.charged + c.outputBytes;
        if (held > 0 && held + cost > engine_.Share()) {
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
        job.replyBound = options.replyBound ? bound : 0;
        job.arrival = c.nextArrival++;
        job.loop = index_;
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

void NetworkLoop::FlushOutput(Connection& c, Clock::time_point now) {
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
            if (engine_.options_.verbose) ReportSocketError("error while sending data");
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

void NetworkLoop::Close(Connection& c) {
    c.gone->store(true, std::memory_order_relaxed);
    held_ -= c.counted;
    heldPublished_.store(held_, std::memory_order_relaxed);
    deadJobs_ += c.scheduled;
    // Closing takes the socket out of the epoll set too.
    close(c.fd);
    engine_.descriptorFreed_.store(true, std::memory_order_relaxed);
    engine_.ForgetClient(c);
    connections_.erase(c.id);  // c is gone from here on
    connectionCount_.fetch_sub(1, std::memory_order_relaxed);
}

bool NetworkLoop::UpdateInterest(Connection& c) {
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

bool NetworkLoop::HoldsItsShare(const Connection& c) const {
    return c.readPaused || c.charged + c.outputBytes > engine_.Share();
}

void NetworkLoop::CountHeld(Connection& c) {
    held_ = held_ - c.counted + c.Held();
    c.counted = c.Held();
    heldPublished_.store(held_, std::memory_order_relaxed);
}

void NetworkLoop::Settle(Connection& c, Clock::time_point now) {
    if (c.writeBroken || (c.peerClosed && c.charged == 0 && c.outputBytes == 0)) {
        Close(c);
        return;
    }
    if (c.readPaused && c.charged + c.outputBytes <= engine_.Share() / 2) {
        c.readPaused = false;
        // Requests may wait whole in the buffer: no read would bring them up again.
        if (!FrameMessages(c, now)) return;
    }
    CountHeld(c);
    if (HoldsItsShare(c) && c.outputBytes > 0 && !c.stallQueued) {
        stallChecks_.emplace(c.lastProgress + std::chrono::milliseconds(engine_.options_.stallMs), c.id);
        c.stallQueued = true;
    }
    UpdateInterest(c);
}

void NetworkLoop::Schedule(Clock::time_point now) {
    if (received_.empty()) return;
    engine_.CountReceived(received_);
    // The scenes never change, so the answer is computed now and only its
    // sending waits: at the due time nothing but this thread has to wake.
    std::vector<QueryJob> batch;
    for (QueryJob& job : received_) {
        uint32_t delay = engine_.DrawDelay();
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
    engine_.PushWork(batch);
}

void NetworkLoop::FallDue(Clock::time_point now) {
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

void NetworkLoop::SendReady(Connection& c, int32_t nowMs) {
    while (!c.fallenDue.empty()) {
        auto it = c.answered.find(c.fallenDue.front());
        if (it == c.answered.end()) return;  // still at work: later ones wait behind it
        Deliver(c, it->second, nowMs);
        c.answered.erase(it);
        c.fallenDue.pop_front();
    }
}

void NetworkLoop::FlushAndSettle(const std::vector<uint64_t>& ids, Clock::time_point now) {
    for (uint64_t id : ids) {
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        if (!c.output.empty()) FlushOutput(c, now);
        Settle(c, now);
    }
}

void NetworkLoop::Feed(Connection& c, std::vector<QueryJob>& batch) {
    while (c.atWork < Connection::kMaxAtWork && !c.waitingForWork.empty()) {
        batch.push_back(std::move(c.waitingForWork.front()));
        c.waitingForWork.pop_front();
        c.atWork += 1;
    }
}

void NetworkLoop::DropDeadJobs() {
    for (auto it = pendingQueries_.begin(); it != pendingQueries_.end();)
        it = connections_.count(it->second.connectionId) ? std::next(it) : pendingQueries_.erase(it);
    deadJobs_ = 0;
}

void NetworkLoop::TakeHandedOver(Clock::time_point now) {
    std::vector<QueryAnswer> answers;
    std::vector<std::unique_ptr<Connection>> arriving;
    {
        std::lock_guard lock(handMutex_);
        if (answers_.empty() && arriving_.empty()) return;
        answers.swap(answers_);
        arriving.swap(arriving_);
        handSignalled_ = false;
    }
    for (auto& c : arriving) Welcome(std::move(c));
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
    engine_.PushWork(batch);
    FlushAndSettle(touched, now);
}

void NetworkLoop::Deliver(Connection& c, QueryAnswer& a, int32_t nowMs) {
    c.charged -= a.charge;
    engine_.CountDelivered(c, a, nowMs);
    if (c.writeBroken) return;
    if (a.result.exceedsCap) {
        // Marked broken so that Settle closes it; later answers are dropped.
        if (engine_.options_.verbose)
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

void NetworkLoop::CheckStalls(Clock::time_point now) {
    while (!stallChecks_.empty() && stallChecks_.begin()->first <= now) {
        uint64_t id = stallChecks_.begin()->second;
        stallChecks_.erase(stallChecks_.begin());
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        c.stallQueued = false;
        if (!HoldsItsShare(c) || c.outputBytes == 0) continue;
        auto limit = std::chrono::milliseconds(engine_.options_.stallMs);
        if (now - c.lastProgress < limit) {
            stallChecks_.emplace(c.lastProgress + limit, c.id);
            c.stallQueued = true;
            continue;
        }
        // It holds its whole share and takes nothing: it does not read what it asked for.
        if (engine_.options_.verbose)
            PrintLine("Client %s does not read its replies; connection closed;\n", c.address.c_str());
        Close(c);
    }
}

void NetworkLoop::KeepWithinBudget() {
    if (engine_.TotalHeld() <= engine_.budget_) return;
    // Over the budget, the loop whose clients hold the most beyond their part
    // closes its largest; another loop is woken to do it. One loop decides at
    // a time and publishes what it closed before the next looks, so two loops
    // never both close for the same excess.
    std::lock_guard lock(engine_.budgetMutex_);
    while (engine_.TotalHeld() > engine_.budget_) {
        int furthest = engine_.FurthestOverItsPart();
        if (furthest < 0) return;
        if (static_cast<uint32_t>(furthest) != index_) {
            engine_.loops_[static_cast<size_t>(furthest)]->Wake();
            return;
        }
        if (connections_.empty()) return;
        auto most = std::max_element(connections_.begin(), connections_.end(), [](const auto& a, const auto& b) {
            return a.second->counted < b.second->counted;
        });
        Connection& c = *most->second;
        if (engine_.options_.verbose)
            PrintLine("Memory budget of %zu MiB reached; client %s holding %zu KiB closed;\n", engine_.budget_ >> 20,
                      c.address.c_str(), KiB(c.counted));
        Close(c);
    }
}

bool NetworkLoop::AnswerAtOnce(Connection& c, QueryJob& job) {
    // Without a bound the work may be anything: the pool takes it.
    if (job.replyBound == 0 || job.replyBound > kAnswerAtOnceBytes) return false;
    uint64_t arrival = job.arrival;
    c.answered.emplace(arrival, engine_.Answer(job));
    return true;
}

}  // namespace net
