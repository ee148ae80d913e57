#pragma once
#include <ctime>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "connection.h"
#include "query_answer.h"
#include "reply_buffers.h"

namespace net {

class NetworkEngine;

// One network thread's connections: an epoll loop that reads their requests
// and sends each reply when its query falls due. Only its own thread touches
// them, so sockets need no lock; other threads hand it answers and new
// connections through Hand and Adopt. The first loop also accepts.
class NetworkLoop {
public:
    NetworkLoop(NetworkEngine& engine, uint32_t index);
    ~NetworkLoop();
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    // The epoll set and its wake-up exist (made at construction).
    bool Ready() const { return epollFd_ >= 0 && wakeFd_ >= 0; }
    // The first loop watches the listening socket; false when it cannot.
    bool WatchListener(int listenFd);
    // Serves until the engine stops; false when waiting for events failed.
    bool Run();
    void Wake();

    // From any thread.
    void Hand(QueryAnswer&& answer);
    // Counted at once, so that the next placement sees it before it arrives.
    void Adopt(std::unique_ptr<Connection> connection);

    // Published for the engine's sums: what its connections hold and how many there are.
    size_t HeldBytes() const { return heldPublished_.load(std::memory_order_relaxed); }
    size_t ConnectionCount() const { return connectionCount_.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;

    // Runs push under the hand-over lock and wakes the loop if it sleeps.
    template <typename Push>
    void HandOver(Push push);
    void AcceptClients();
    void Welcome(std::unique_ptr<Connection> owned);
    void HandleConnectionEvent(uint64_t id, uint32_t events, Clock::time_point now);
    // These return false when they closed c.
    bool ReadFrom(Connection& c, Clock::time_point now);
    bool FrameMessages(Connection& c, Clock::time_point now);
    // Sets c's epoll interest; on failure reports it and closes c.
    bool UpdateInterest(Connection& c);
    void FlushOutput(Connection& c, Clock::time_point now);
    // Closes the connection and forgets everything of it; c is gone afterwards.
    void Close(Connection& c);
    // After anything changed on c: counts what it holds, resumes reading or
    // closes it when nothing more will happen on it, updates its interest.
    void Settle(Connection& c, Clock::time_point now);
    // It has as much in flight as one client may: the cap on unsent bytes
    // applies while it takes none of them.
    bool HoldsItsShare(const Connection& c) const;
    void CountHeld(Connection& c);

    // Sends the received queries to work and books their due times.
    void Schedule(Clock::time_point now);
    // Sends what has fallen due, in due order per connection.
    void FallDue(Clock::time_point now);
    void SendReady(Connection& c, int32_t nowMs);
    void FlushAndSettle(const std::vector<uint64_t>& ids, Clock::time_point now);
    // Moves c's due queries to the batch while it has fewer than its share at work.
    void Feed(Connection& c, std::vector<QueryJob>& batch);
    // Answers and connections handed over by other threads.
    void TakeHandedOver(Clock::time_point now);
    void Deliver(Connection& c, QueryAnswer& a, int32_t nowMs);
    void CheckStalls(Clock::time_point now);
    void KeepWithinBudget();
    void DropDeadJobs();
    // How long the loop may sleep: until the next due query or check.
    bool NextWake(Clock::time_point now, timespec& wait) const;
    // Answers a query due now on this thread when that is cheaper than
    // handing it to a reply thread and back; false when it is not.
    bool AnswerAtOnce(Connection& c, QueryJob& job);
    void PauseAccept();
    void ResumeAccept();

    NetworkEngine& engine_;
    const uint32_t index_;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    int listenFd_ = -1;

    // The first loop's accepting.
    bool acceptPaused_ = false;
    Clock::time_point acceptPausedAt_{};
    bool acceptFailureReported_ = false;
    // Unique across the loops: only the first one accepts.
    uint64_t nextConnectionId_;

    std::vector<uint8_t> readBuffer_;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
    // Received this wake, not yet scheduled.
    std::vector<QueryJob> received_;
    // A query's due time, exact (unlike dueMs) so that no reply leaves early.
    struct DueSlot {
        uint64_t connectionId;
        uint64_t arrival;
    };
    // By due time; equal times keep arrival order.
    std::multimap<Clock::time_point, DueSlot> pendingQueries_;
    // Queries in pendingQueries_ whose connection has closed.
    size_t deadJobs_ = 0;
    // When to look at a paused client again, by connection id.
    std::multimap<Clock::time_point, uint64_t> stallChecks_;
    // Everything its connections hold (Connection::Held summed).
    size_t held_ = 0;
    std::atomic<size_t> heldPublished_{0};
    std::atomic<size_t> connectionCount_{0};
    // Sent reply buffers; each query takes one along to its reply thread.
    ReplyBuffers buffers_;

    // Locked alone.
    std::mutex handMutex_;
    std::vector<QueryAnswer> answers_;
    std::vector<std::unique_ptr<Connection>> arriving_;
    // Woken for what was handed over and not taken yet.
    bool handSignalled_ = false;
    // It waits for events (or is about to).
    bool asleep_ = false;
};

}  // namespace net
