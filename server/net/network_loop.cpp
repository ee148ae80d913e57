#include "network_loop.h"

#include <netinet/tcp.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "answer_place.h"
#include "connection_io.h"
#include "console_line.h"
#include "message_header.h"
#include "network_engine.h"
#include "server_clock.h"
#include "short_slice.h"
#include "socket_util.h"

namespace net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kListenId = 0;
static_assert(EventLoop::kWakeId == 1);
constexpr uint64_t kFirstConnectionId = 2;
constexpr int kMaxAcceptsPerWake = 64;
constexpr auto kAcceptRetry = std::chrono::milliseconds(250);
// Sent reply buffers kept for reuse, in all, and the largest one kept.
constexpr size_t kKeptReplyBytes = size_t{32} << 20;
constexpr size_t kLargestKeptReply = size_t{1} << 20;
// How often clients held back for the budget are looked at again, and how
// long one may take nothing of its replies meanwhile before it is closed.
constexpr auto kBudgetLook = std::chrono::milliseconds(50);
constexpr auto kBudgetStall = std::chrono::seconds(2);
constexpr size_t kReadOverBudget = 4096;
// Memory goes back to the system once this much was held and a quarter of it is left.
constexpr size_t kGiveBackAbove = size_t{8} << 20;
// Connection events handled between looks at what has fallen due.
constexpr int kEventsBetweenDueChecks = 32;
// A loop's turn on its core once woken: replies leave at their due time even
// when other programs keep the core busy (with the default slice a woken loop
// could wait a few milliseconds behind one of them).
constexpr auto kLoopSlice = std::chrono::microseconds(100);

bool OutOfDescriptors(int err) { return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM; }

int32_t MsOf(Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - ProcessStart()).count();
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

size_t KiB(size_t bytes) { return (bytes + 1023) / 1024; }

}  // namespace

NetworkLoop::NetworkLoop(NetworkEngine& engine, uint32_t index, size_t keptReplyBytes)
    : engine_(engine),
      index_(index),
      meter_(engine.metrics_ ? &engine.metrics_->Loop(index) : nullptr),
      nextConnectionId_(kFirstConnectionId),
      buffers_(std::min(kKeptReplyBytes, keptReplyBytes), kLargestKeptReply) {}

NetworkLoop::~NetworkLoop() {
    for (auto& [id, c] : connections_) close(c->fd);
}

bool NetworkLoop::WatchListener(int listenFd) {
    if (!events_.Ready() || !events_.Watch(listenFd, kListenId, 0, EPOLLIN)) return false;
    listenFd_ = listenFd;
    return true;
}

void NetworkLoop::ReturnAnswer(QueryAnswer&& answer) {
    events_.HandOver([&](HandedOver& h) { h.answers.push_back(std::move(answer)); });
}

void NetworkLoop::AddConnection(std::unique_ptr<Connection> connection) {
    connectionCount_.fetch_add(1, std::memory_order_relaxed);
    events_.HandOver([&](HandedOver& h) { h.connections.push_back(std::move(connection)); });
}

std::optional<Clock::time_point> NetworkLoop::NextDeadline(Clock::time_point now) const {
    if (!received_.empty()) return now;
    Clock::time_point next = Clock::time_point::max();
    if (!dueTimes_.empty()) next = dueTimes_.begin()->first;
    if (!stallChecks_.empty()) next = std::min(next, stallChecks_.begin()->first);
    // Descriptors may come free outside this process too.
    if (acceptPaused_) next = std::min(next, acceptPausedAt_ + kAcceptRetry);
    // Other loops' clients may take their replies and bring the total down.
    if (budgetPaused_ > 0 || engine_.WaitingForRoom() > 0) next = std::min(next, now + kBudgetLook);
    if (next == Clock::time_point::max()) return std::nullopt;
    return next;
}

bool NetworkLoop::Run() {
    sched::AskForShortSlice(kLoopSlice);
    constexpr int kMaxEvents = 256;
    epoll_event events[kMaxEvents];
    while (engine_.Running()) {
        int n = events_.Wait(events, kMaxEvents, NextDeadline(Clock::now()));
        if (n < 0) {
            if (errno == EINTR) continue;
            PostSocketError("error while waiting for sockets");
            return false;
        }
        Clock::time_point now = Clock::now();
        // Replies due now go before the reading of new requests, which may be
        // many, and again between batches of them.
        TakeHandedOver(now);
        SendFallenDue(now);
        if (acceptPaused_ && (engine_.descriptorFreed_.exchange(false) || now - acceptPausedAt_ >= kAcceptRetry))
            ResumeAccept();
        for (int i = 0; i < n; ++i) {
            uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                AcceptClients();
            } else if (id != EventLoop::kWakeId) {
                HandleEventOrClose(id, events[i].events, now);
            }
            if ((i + 1) % kEventsBetweenDueChecks == 0 && !dueTimes_.empty()) {
                Clock::time_point t = Clock::now();
                if (dueTimes_.begin()->first <= t) SendFallenDue(t);
            }
        }
        DrainBeforeSleeping();
    }
    return true;
}

void NetworkLoop::DrainBeforeSleeping() {
    // Each round frames only input already read, so it ends.
    do {
        Clock::time_point now = Clock::now();
        try {
            TakeHandedOver(now);
            BookReceived(now);
            SendFallenDue(Clock::now());
        } catch (const std::bad_alloc&) {
            // The requests of this round are dropped; their clients are
            // closed so that none waits for a reply that will not come.
            DropReceivedAndTheirClients();
        }
    } while (!received_.empty());
    Clock::time_point now = Clock::now();
    CloseStalledClients(now);
    KeepWithinBudget(now);
    GiveBackIdleMemory();
    if (deadDueTimes_ > 64 && deadDueTimes_ * 2 > dueTimes_.size()) DropDeadDueTimes();
}

void NetworkLoop::DropReceivedAndTheirClients() {
    std::vector<QueryJob> dropped;
    dropped.swap(received_);
    receivedCounted_ = 0;
    for (const QueryJob& job : dropped) {
        auto it = connections_.find(job.query.connectionId);
        if (it == connections_.end()) continue;
        if (engine_.options_.verbose)
            PostLine("Client %s: not enough memory for its requests; connection closed;\n",
                     it->second->address.c_str());
        Close(*it->second);
    }
}

void NetworkLoop::PauseAccept() {
    // The pending connection stays in the backlog; polling the listening
    // socket again now would only fail again at once.
    if (!events_.Watch(listenFd_, kListenId, EPOLLIN, 0)) PostSocketError("error while pausing accepts");
    acceptPaused_ = true;
    acceptPausedAt_ = Clock::now();
    // Only a socket closed from now on can end the shortage.
    engine_.descriptorFreed_.store(false, std::memory_order_relaxed);
}

void NetworkLoop::ResumeAccept() {
    if (!events_.Watch(listenFd_, kListenId, 0, EPOLLIN)) {
        // Tried again after the next pause.
        PostSocketError("error while resuming accepts");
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
            if (meter_) meter_->acceptFailures.Add();
            if (OutOfDescriptors(err)) {
                if (meter_) meter_->descriptorExhaustion.Add();
                if (!acceptFailureReported_) PostSocketError("accept error");
                acceptFailureReported_ = true;
                PauseAccept();
                return;
            }
            PostSocketError("accept error");
            continue;
        }
        int on = 1;
        // Receive stamps date each delayed request from its arrival
        // (ArrivalClock); without them it is dated from its read. A reply
        // due at once needs none.
        if (engine_.options_.pingMax > 0) setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
            // Small replies would wait for acknowledgements: not served at the delays asked for.
            PostSocketError("error while setting socket options");
            close(fd);
            if (meter_) meter_->acceptFailures.Add();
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
        if (meter_) meter_->accepted.Add();
        if (engine_.options_.verbose) PostLine("New client with IP %s accepted;\n", address.c_str());
    }
}

void NetworkLoop::StartServing(std::unique_ptr<Connection> owned) {
    Connection& c = *owned;
    connections_.emplace(c.id, std::move(owned));
    idleGivenBack_ = false;
    UpdateInterest(c);
}

void NetworkLoop::HandleEventOrClose(uint64_t id, uint32_t events, Clock::time_point now) {
    try {
        HandleConnectionEvent(id, events, now);
    } catch (const std::bad_alloc&) {
        // What it sent or was sent could not be held: that client goes, the server stays.
        auto it = connections_.find(id);
        if (it == connections_.end()) return;
        if (engine_.options_.verbose)
            PostLine("Client %s: not enough memory for its requests; connection closed;\n",
                     it->second->address.c_str());
        Close(*it->second);
    }
}

void NetworkLoop::HandleConnectionEvent(uint64_t id, uint32_t events, Clock::time_point now) {
    auto it = connections_.find(id);
    if (it == connections_.end()) return;  // closed while the event waited
    Connection& c = *it->second;
    if (events & EPOLLOUT) SendOutput(c, now);
    if ((events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) && (c.readPaused || c.budgetPaused) && !c.peerClosed) {
        // Held back, it will not be read again: what it did not finish
        // sending is dropped, what it asked for is still answered.
        c.peerClosed = true;
        std::vector<uint8_t>().swap(c.input);
        c.inputStart = 0;
    }
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && !c.readPaused && !c.budgetPaused && !c.peerClosed &&
        !c.writeBroken) {
        // Checked before each read: one wake reads many clients. Over the
        // budget a client that holds nothing still gets one small read, so
        // that one asking one thing at a time is served on.
        if (engine_.TotalHeld() <= HoldBackAbove()) {
            if (!ReadAndFrame(c, now)) return;
        } else if (c.HoldsNothing()) {
            if (!ReadAndFrame(c, now, kReadOverBudget)) return;
        } else {
            PauseForBudget(c);
        }
    }
    CloseOrResume(c, now);
}

bool NetworkLoop::ReadAndFrame(Connection& c, Clock::time_point now, size_t most) {
    switch (ReadAvailable(c, readBuffer_, most, engine_.options_.pingMax > 0 ? &arrivals_ : nullptr)) {
        case ReadOutcome::Data:
            return FrameInput(c, now);
        case ReadOutcome::Nothing:
        case ReadOutcome::PeerClosed:
            return true;
        case ReadOutcome::Failed:
            break;
    }
    if (engine_.options_.verbose) PostSocketError("error while recieving data");
    Close(c);
    return false;
}

bool NetworkLoop::FrameInput(Connection& c, Clock::time_point now) {
    const EngineOptions& options = engine_.options_;
    FrameRules rules;
    rules.replyBound = &options.replyBound;
    rules.budget = engine_.budget_;
    rules.share = engine_.Share();
    const size_t total = engine_.TotalHeld();
    rules.room = total < HoldBackAbove() ? HoldBackAbove() - total : 0;
    rules.firstRoom = FirstRequestRoom(total, engine_.budget_);
    rules.nowMs = MsOf(now);
    rules.loop = index_;
    const bool wasPaused = c.readPaused;
    FrameOutcome outcome = FrameRequests(c, rules, received_);
    switch (outcome.kind) {
        case FrameOutcome::Taken:
            return true;
        case FrameOutcome::Paused:
            if (meter_ && !wasPaused) {
                meter_->pauses.Add();
                meter_->paused.Up();
            }
            return true;
        case FrameOutcome::WaitsForRoom:
            // Framed again once the total has come down (ResumeBudgetPaused).
            PauseForBudget(c);
            c.waitsFor = outcome.cost;
            return true;
        case FrameOutcome::InvalidLength:
            if (meter_) {
                meter_->Request(metrics::RequestKind::Malformed);
                meter_->Closed(metrics::CloseReason::InvalidLength);
            }
            if (options.verbose)
                PostLine("Client %s sent a message of invalid length %u; connection closed;\n", c.address.c_str(),
                          outcome.length);
            break;
        case FrameOutcome::TooLarge:
            if (meter_) {
                meter_->Request(metrics::KindOfType(outcome.type));
                meter_->Closed(metrics::CloseReason::ReplyTooLarge);
            }
            if (options.verbose)
                PostLine("Client %s asked for a reply of %zu KiB, more than the server may hold; connection closed;\n",
                          c.address.c_str(), KiB(outcome.bound));
            break;
    }
    Close(c);
    return false;
}

void NetworkLoop::SendOutput(Connection& c, Clock::time_point now) {
    if (SendQueued(c, buffers_, now, meter_) == SendOutcome::Failed && engine_.options_.verbose)
        PostSocketError("error while sending data");
}

void NetworkLoop::Close(Connection& c) {
    c.gone->store(true, std::memory_order_relaxed);
    if (meter_ && c.readPaused) meter_->paused.Down();
    held_ -= c.counted;
    if (c.budgetPaused) --budgetPaused_;
    PublishHeld();
    deadDueTimes_ += c.order.WaitingDue();
    // Closing takes the socket out of the epoll set too.
    close(c.fd);
    engine_.descriptorFreed_.store(true, std::memory_order_relaxed);
    engine_.ForgetClient(c);
    connections_.erase(c.id);  // c is gone from here on
    connectionCount_.fetch_sub(1, std::memory_order_relaxed);
}

bool NetworkLoop::UpdateInterest(Connection& c) {
    uint32_t want = 0;
    if (!c.readPaused && !c.budgetPaused && !c.peerClosed) want |= EPOLLIN;
    // A held-back client that goes away is still noticed.
    if (!c.peerClosed) want |= EPOLLRDHUP;
    if (c.outputBytes > 0) want |= EPOLLOUT;
    // Without any interest the socket leaves the set: a hung-up socket would
    // otherwise be reported again and again.
    if (!events_.Watch(c.fd, c.id, c.interest, want)) {
        // A socket that is not watched would hang its client without a word.
        PostSocketError("error while watching a socket");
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
    PublishHeld();
}

void NetworkLoop::PublishHeld() {
    size_t all = held_ + buffers_.KeptBytes() + readBuffer_.capacity();
    heldPeak_ = std::max(heldPeak_, all);
    heldPublished_.store(all, std::memory_order_relaxed);
}

void NetworkLoop::Reweigh(Connection& c, QueryAnswer& a) {
    size_t real = a.charge - a.bound + a.reply.capacity();
    c.charged = c.charged - a.charge + real;
    a.charge = real;
    a.bound = a.reply.capacity();
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOWN_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOWN_OWN_ALLOCATOR 1
#endif
#endif

void TrimAllocator() {
#ifndef TOWN_OWN_ALLOCATOR
    malloc_trim(0);
#endif
    // Under a sanitizer the allocator is the sanitizer's: glibc's trim would
    // walk arenas that were never set up.
}

}  // namespace

void NetworkLoop::GiveBackIdleMemory() {
    const bool idle = connections_.empty() && !idleGivenBack_;
    const size_t now = heldPublished_.load(std::memory_order_relaxed);
    if (!idle && !(heldPeak_ >= kGiveBackAbove && now <= heldPeak_ / 4)) return;
    if (idle) {
        buffers_.Clear();
        std::vector<uint8_t>().swap(readBuffer_);
        idleGivenBack_ = true;
    }
    // Freed memory stays with the allocator's arenas (one per thread that
    // freed it) until it is trimmed.
    TrimAllocator();
    heldPeak_ = 0;
    PublishHeld();
}

void NetworkLoop::CloseOrResume(Connection& c, Clock::time_point now) {
    if (c.writeBroken || (c.peerClosed && c.charged == 0 && c.outputBytes == 0)) {
        Close(c);
        return;
    }
    if (c.budgetPaused && c.HoldsNothing()) {
        // All it asked for has gone: it may ask again, one small read at a time.
        c.budgetPaused = false;
        c.waitsFor = 0;
        --budgetPaused_;
    }
    if (c.readPaused && !c.budgetPaused && c.charged + c.outputBytes <= engine_.Share() / 2) {
        c.readPaused = false;
        if (meter_) meter_->paused.Down();
        // Requests may wait whole in the buffer: no read would bring them up
        // again. Booked before the loop sleeps.
        if (!FrameInput(c, now)) return;
    }
    CountHeld(c);
    if (HoldsItsShare(c) && c.outputBytes > 0 && !c.stallQueued) {
        stallChecks_.emplace(c.lastProgress + std::chrono::milliseconds(engine_.options_.stallMs), c.id);
        c.stallQueued = true;
    }
    UpdateInterest(c);
}

void NetworkLoop::BookReceived(Clock::time_point now) {
    if (received_.empty()) return;
    engine_.CountReceived(std::span(received_).subspan(std::min(receivedCounted_, received_.size())));
    receivedCounted_ = 0;
    // The scenes never change, so the answer is computed now and only its
    // sending waits: at the due time nothing but this thread has to wake.
    std::vector<QueryJob> jobs;
    jobs.swap(received_);
    std::vector<QueryJob> batch;
    for (size_t next = 0; next < jobs.size();) {
        QueryJob& job = jobs[next++];
        uint32_t delay = engine_.DrawDelay();
        if (meter_) {
            // Framing takes only whole messages, header and all.
            meter_->Request(metrics::KindOfType(job.query.message[wire::MessageHeader::kSize - 1]));
            meter_->delay.Observe(uint64_t{delay} * 1'000'000);
        }
        auto it = connections_.find(job.query.connectionId);
        if (it == connections_.end()) continue;  // closed after it was framed
        Connection& c = *it->second;
        try {
            // From its arrival, or from now when that is unknown: never early.
            const Clock::time_point from = job.readAt == Clock::time_point{} ? now : std::min(job.readAt, now);
            job.due = from + std::chrono::milliseconds(delay);
            // Its ping in the statistics counts from there too.
            job.query.receivedMs = MsOf(from);
            dueTimes_.emplace(job.due, DueSlot{c.id, job.arrival});
            c.order.BookDue();
            // A small reply would hold a large kept buffer for nothing.
            if (job.replyBound == 0 || job.replyBound > AnswerPlace::kSmallReply) job.buffer = buffers_.Take();
            const bool large = job.replyBound > AnswerPlace::kSmallReply;
            // Sent by SendFallenDue, in due order behind any earlier query
            // still at work. A small answer made now waits here for its due
            // time as cheaply as at a reply thread, without the two wake-ups
            // that, with every core busy, put replies behind their due times.
            if ((delay == 0 || !large) && AnswerOnThisThread(c, job)) {
                if (!large) continue;
                // A large reply goes out (DrainBeforeSleeping sends what fell
                // due) before the next is made, while it is still in this
                // core's cache: made all in a row, they pushed each other out
                // of it and the kernel's copy read them from memory.
                // Moved within jobs, so nothing can fail here.
                jobs.erase(jobs.begin(), jobs.begin() + static_cast<std::ptrdiff_t>(next));
                received_.swap(jobs);
                receivedCounted_ = received_.size();
                break;
            }
            c.order.QueueForWork(std::move(job));
            c.order.MoveStartableWork(batch);
        } catch (const std::bad_alloc&) {
            // Its order would wait for a query that was never booked.
            if (engine_.options_.verbose)
                PostLine("Client %s: not enough memory for its requests; connection closed;\n", c.address.c_str());
            if (meter_) meter_->Closed(metrics::CloseReason::OutOfMemory);
            Close(c);
        }
    }
    PublishHeld();
    engine_.PushWork(batch);
}

void NetworkLoop::SendFallenDue(Clock::time_point now) {
    std::vector<uint64_t> touched;
    int32_t nowMs = MsOf(now);
    while (!dueTimes_.empty() && dueTimes_.begin()->first <= now) {
        DueSlot slot = dueTimes_.begin()->second;
        dueTimes_.erase(dueTimes_.begin());
        auto it = connections_.find(slot.connectionId);
        if (it == connections_.end()) {
            deadDueTimes_ -= deadDueTimes_ > 0 ? 1 : 0;
            continue;
        }
        Connection& c = *it->second;
        c.order.MarkDue(slot.arrival);
        QueueSendable(c, nowMs);
        touched.push_back(c.id);
    }
    SendAndRecheck(touched, now);
}

void NetworkLoop::QueueSendable(Connection& c, int32_t nowMs) {
    while (auto a = c.order.TakeSendable()) QueueReply(c, *a, nowMs);
}

void NetworkLoop::SendAndRecheck(const std::vector<uint64_t>& ids, Clock::time_point now) {
    for (uint64_t id : ids) {
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        if (!c.output.empty()) SendOutput(c, now);
        CloseOrResume(c, now);
    }
}

void NetworkLoop::DropDeadDueTimes() {
    for (auto it = dueTimes_.begin(); it != dueTimes_.end();)
        it = connections_.count(it->second.connectionId) ? std::next(it) : dueTimes_.erase(it);
    deadDueTimes_ = 0;
}

void NetworkLoop::TakeHandedOver(Clock::time_point now) {
    HandedOver handed = events_.TakeHandedOver();
    if (handed.Empty()) return;
    for (auto& c : handed.connections) StartServing(std::move(c));
    int32_t nowMs = MsOf(now);
    std::vector<uint64_t> touched;
    std::vector<QueryJob> batch;
    for (QueryAnswer& a : handed.answers) {
        auto it = connections_.find(a.connectionId);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        Reweigh(c, a);
        c.order.AddReturnedAnswer(std::move(a));
        c.order.MoveStartableWork(batch);
        QueueSendable(c, nowMs);
        if (touched.empty() || touched.back() != c.id) touched.push_back(c.id);
    }
    engine_.PushWork(batch);
    SendAndRecheck(touched, now);
}

void NetworkLoop::QueueReply(Connection& c, QueryAnswer& a, int32_t nowMs) {
    c.charged -= a.charge;
    engine_.CountDelivered(c, a, nowMs);
    if (meter_ && a.computed) meter_->Computed(a.type, a.computeNs);
    if (c.writeBroken) return;
    if (a.outOfMemory) {
        if (meter_) meter_->Closed(metrics::CloseReason::OutOfMemory);
        if (engine_.options_.verbose)
            PostLine("Client %s: not enough memory for its reply; connection closed;\n", c.address.c_str());
        c.writeBroken = true;
        return;
    }
    if (a.result.exceedsCap) {
        if (meter_) meter_->Closed(metrics::CloseReason::ReplyTooLarge);
        // Marked broken so that CloseOrResume closes it; later answers are dropped.
        if (engine_.options_.verbose)
            PostLine("Client %s asked for a reply of %u KiB, more than the server may hold; connection closed;\n",
                      c.address.c_str(), static_cast<unsigned>(KiB(a.result.payloadBytes)));
        c.writeBroken = true;
        return;
    }
    if (a.reply.empty()) return;
    if (meter_) {
        const auto late = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - a.due).count();
        meter_->lateness.Observe(static_cast<uint64_t>(std::max<int64_t>(0, late)));
    }
    if (c.output.empty()) c.lastProgress = Clock::now();
    c.outputBytes += a.reply.size();
    c.outputCapacity += a.reply.capacity();
    c.output.push_back(std::move(a.reply));
}

void NetworkLoop::CloseStalledClients(Clock::time_point now) {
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
            PostLine("Client %s does not read its replies; connection closed;\n", c.address.c_str());
        if (meter_) meter_->Closed(metrics::CloseReason::NotReading);
        Close(c);
    }
}

size_t NetworkLoop::HoldBackAbove() const {
    // The allocator holds a little more than is counted (page rounding, its
    // own records): the tenth kept in reserve covers it.
    return engine_.budget_ / 10 * 9;
}

void NetworkLoop::PauseForBudget(Connection& c) {
    if (c.budgetPaused) return;
    c.budgetPaused = true;
    c.budgetPausedAt = Clock::now();
    ++budgetPaused_;
    UpdateInterest(c);
}

void NetworkLoop::ResumeBudgetPaused(Clock::time_point now, bool onlyFirstRequests) {
    std::vector<uint64_t> paused;
    for (auto& [id, c] : connections_)
        if (c->budgetPaused && (!onlyFirstRequests || (c->charged == 0 && c->outputBytes == 0 && HoldsWholeRequest(*c))))
            paused.push_back(id);
    for (uint64_t id : paused) {
        auto it = connections_.find(id);
        if (it == connections_.end()) continue;
        Connection& c = *it->second;
        c.budgetPaused = false;
        c.waitsFor = 0;
        --budgetPaused_;
        // What it sent before it was held back may be whole requests.
        if (!c.readPaused && !FrameInput(c, now)) continue;
        CloseOrResume(c, now);
    }
}

void NetworkLoop::PublishWaitingForRoom() {
    size_t smallest = 0;
    if (budgetPaused_ > 0)
        for (auto& [id, c] : connections_)
            if (c->budgetPaused && c->waitsFor > 0 && (smallest == 0 || c->waitsFor < smallest)) smallest = c->waitsFor;
    // Written only when it changes: the other loops read it at every wake.
    const size_t before = waitingPublished_.load(std::memory_order_relaxed);
    if (before != smallest) waitingPublished_.store(smallest, std::memory_order_relaxed);
    // The other loops may sleep with nothing to look at: they are to look
    // at their own clients while this one waits.
    if (before == 0 && smallest > 0)
        for (const auto& loop : engine_.ActiveLoops())
            if (loop.get() != this) loop->Wake();
}

void NetworkLoop::KeepWithinBudget(Clock::time_point now) {
    const size_t budget = engine_.budget_;
    const size_t resumeBelow = budget / 10 * 8;
    if (engine_.TotalHeld() > HoldBackAbove()) {
        buffers_.Clear();
        PublishHeld();
        for (auto& [id, c] : connections_)
            if (!c->HoldsNothing()) PauseForBudget(*c);
    }
    PublishWaitingForRoom();
    const size_t waiting = engine_.WaitingForRoom();
    if (budgetPaused_ == 0 && waiting == 0) return;
    {
        // Only a client that takes nothing of its replies, or sends nothing
        // more of a request it began, is closed; what the others hold goes
        // out as they read. One loop closes at a time and publishes what it
        // closed before the next looks, so two loops never both close for
        // the same excess. A first request waiting in another loop may be
        // kept waiting by what this one's clients hold.
        MutexLock lock(engine_.budgetMutex_);
        while (BudgetUnderPressure(engine_.TotalHeld(), budget, waiting)) {
            Connection* most = nullptr;
            for (auto& [id, c] : connections_) {
                if (StallsTheBudget(*c, now, kBudgetStall) && (!most || c->counted > most->counted)) most = c.get();
            }
            if (!most) break;
            if (engine_.options_.verbose)
                PostLine("Memory budget of %zu MiB reached; client %s holding %zu KiB closed;\n", budget >> 20,
                         most->address.c_str(), KiB(most->counted));
            if (meter_) meter_->Closed(metrics::CloseReason::MemoryBudget);
            Close(*most);
        }
    }
    // A first request may fit in the reserve before the total is down.
    ResumeBudgetPaused(now, engine_.TotalHeld() >= resumeBelow);
}

bool NetworkLoop::AnswerOnThisThread(Connection& c, QueryJob& job) {
    if (!AnswerPlace::OnLoop(job.replyBound, engine_.LoopsFillTheCores())) return false;
    QueryAnswer a = engine_.Answer(job);
    Reweigh(c, a);
    c.order.AddAnswer(std::move(a));
    return true;
}

}  // namespace net
