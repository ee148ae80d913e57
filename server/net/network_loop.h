#pragma once
#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "arrival_clock.h"
#include "connection.h"
#include "event_loop.h"
#include "query_answer.h"
#include "reply_buffers.h"
#include "server_metrics.h"

namespace net {

class NetworkEngine;

// One network thread's connections: waits in its EventLoop, reads and
// frames their requests (connection_io), books each query's due time and
// sends the replies in each connection's ReplyOrder. Only its own thread
// touches the connections, so sockets need no lock; other threads hand it
// answers and new connections through ReturnAnswer and AddConnection. The
// first loop also accepts.
class NetworkLoop {
public:
    // keptReplyBytes: the sent reply buffers it keeps for reuse, at most.
    NetworkLoop(NetworkEngine& engine, uint32_t index, size_t keptReplyBytes);
    ~NetworkLoop();
    NetworkLoop(const NetworkLoop&) = delete;
    NetworkLoop& operator=(const NetworkLoop&) = delete;

    // The epoll set and its wake-up exist (made at construction).
    bool Ready() const { return events_.Ready(); }
    // The first loop watches the listening socket; false when it cannot.
    bool WatchListener(int listenFd);
    // Serves until the engine stops; false when waiting for events failed.
    bool Run();
    void Wake() { events_.Wake(); }

    // From any thread: a reply thread's answer to one of this loop's queries.
    void ReturnAnswer(QueryAnswer&& answer);
    // From any thread: a connection for this loop to serve. Counted at once,
    // so that the next placement sees it before it arrives.
    void AddConnection(std::unique_ptr<Connection> connection);

    // Published for the engine's sums: what its connections hold and how many there are.
    size_t HeldBytes() const { return heldPublished_.load(std::memory_order_relaxed); }
    size_t ConnectionCount() const { return connectionCount_.load(std::memory_order_relaxed); }
    // The smallest first request of its clients that waits for room (0: none).
    size_t WaitingForRoom() const { return waitingPublished_.load(std::memory_order_relaxed); }

private:
    using Clock = std::chrono::steady_clock;

    // When the loop must look again without an event: the next due query,
    // stall check or accept retry; now when requests wait to be booked.
    std::optional<Clock::time_point> NextDeadline(Clock::time_point now) const;
    // Everything that became ready while handling a wake, until nothing is:
    // handed-over answers, requests framed when reading resumed, replies due.
    // Without it a request framed after the last booking waits for an
    // unrelated event.
    void DrainBeforeSleeping();

    void AcceptClients();
    void PauseAccept();
    void ResumeAccept();
    void StartServing(std::unique_ptr<Connection> owned);
    // Closes the connection when memory runs out while handling its event.
    void HandleEventOrClose(uint64_t id, uint32_t events, Clock::time_point now);
    void HandleConnectionEvent(uint64_t id, uint32_t events, Clock::time_point now);
    void DropReceivedAndTheirClients();
    // These return false when they closed c.
    bool ReadAndFrame(Connection& c, Clock::time_point now, size_t most = SIZE_MAX);
    bool FrameInput(Connection& c, Clock::time_point now);
    // Sets c's epoll interest; on failure reports it and closes c.
    bool UpdateInterest(Connection& c);
    void SendOutput(Connection& c, Clock::time_point now);
    // Closes the connection and forgets everything of it; c is gone afterwards.
    void Close(Connection& c);
    // After anything changed on c: closes it when nothing more will happen
    // on it, else resumes reading (framing what waits) when it has room,
    // counts what it holds, books a stall check and updates its interest.
    void CloseOrResume(Connection& c, Clock::time_point now);
    // It has as much in flight as one client may: the cap on unsent bytes
    // applies while it takes none of them.
    bool HoldsItsShare(const Connection& c) const;
    void CountHeld(Connection& c);

    // Books the due times of the framed requests and starts their answers.
    void BookReceived(Clock::time_point now);
    // Queues and sends the replies whose due time has come, in due order per connection.
    void SendFallenDue(Clock::time_point now);
    // Moves c's sendable answers into its output queue.
    void QueueSendable(Connection& c, int32_t nowMs);
    void SendAndRecheck(const std::vector<uint64_t>& ids, Clock::time_point now);
    // Answers and connections handed over by other threads.
    void TakeHandedOver(Clock::time_point now);
    void QueueReply(Connection& c, QueryAnswer& a, int32_t nowMs);
    void CloseStalledClients(Clock::time_point now);
    // Near the budget: lets the kept buffers go, holds back reading from
    // every client that holds anything and closes, largest first, those
    // that take nothing of their replies. Back under 80 %: reads them again.
    void KeepWithinBudget(Clock::time_point now);
    // Publishes the smallest first request of its clients waiting for room.
    void PublishWaitingForRoom();
    void PauseForBudget(Connection& c);
    // Reading is held back above this, and resumes below 80 % of the budget.
    size_t HoldBackAbove() const;
    // All of them, or only those whose first request waits for room.
    void ResumeBudgetPaused(Clock::time_point now, bool onlyFirstRequests = false);
    // A query's charge becomes what its answer really holds.
    void Reweigh(Connection& c, QueryAnswer& a);
    // With no client left, or far less held than before, the memory goes
    // back to the system.
    void GiveBackIdleMemory();
    // Publishes held_ with the loop's own buffers.
    void PublishHeld();
    void DropDeadDueTimes();
    // Answers a query due now on this thread when that is cheaper than
    // handing it to a reply thread and back; false when it is not.
    bool AnswerOnThisThread(Connection& c, QueryJob& job);

    NetworkEngine& engine_;
    const uint32_t index_;
    // This loop's counts; null with metrics off.
    metrics::LoopMetrics* const meter_;
    EventLoop events_;
    int listenFd_ = -1;

    // The first loop's accepting.
    bool acceptPaused_ = false;
    Clock::time_point acceptPausedAt_{};
    bool acceptFailureReported_ = false;
    // Unique across the loops: only the first one accepts.
    uint64_t nextConnectionId_;

    std::vector<uint8_t> readBuffer_;
    ArrivalClock arrivals_;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
    // Framed, not yet booked.
    std::vector<QueryJob> received_;
    // The first of received_ already counted in the client statistics: put
    // back by a booking that stopped early.
    size_t receivedCounted_ = 0;
    // A query's due time, on the steady clock so that no reply leaves early.
    struct DueSlot {
        uint64_t connectionId;
        uint64_t arrival;
    };
    // By due time; equal times keep arrival order.
    std::multimap<Clock::time_point, DueSlot> dueTimes_;
    // Due times in dueTimes_ whose connection has closed.
    size_t deadDueTimes_ = 0;
    // When to look at a paused client again, by connection id.
    std::multimap<Clock::time_point, uint64_t> stallChecks_;
    // Everything its connections hold (Connection::Held summed).
    size_t held_ = 0;
    // The most published since memory was last given back.
    size_t heldPeak_ = 0;
    bool idleGivenBack_ = true;
    size_t budgetPaused_ = 0;
    // Sent reply buffers; each query takes one along to its reply thread.
    ReplyBuffers buffers_;

    // Last, each on a cache line of its own: the other loops read both for
    // every request, and heldPublished_ changes with every reply while the
    // count of connections rarely does.
    alignas(64) std::atomic<size_t> heldPublished_{0};
    alignas(64) std::atomic<size_t> connectionCount_{0};
    alignas(64) std::atomic<size_t> waitingPublished_{0};
};

}  // namespace net
