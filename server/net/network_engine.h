#pragma once
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <vector>

#include "clients_table.h"
#include "connection.h"
#include "query.h"
#include "query_answer.h"
#include "reply_buffers.h"

namespace net {

struct EngineOptions {
    sockaddr_in listenAddress{};
    uint32_t pingMin = 0;
    uint32_t pingMax = 0;
    // Accept lines, transfer errors and dropped clients are printed.
    bool verbose = true;
    // One client's share at most: unsent replies plus what its waiting
    // queries will cost (less when the budget split among all clients is
    // less, but never below 1 MiB). At its share a client's socket is not
    // read; one that then takes no byte for stallMs is disconnected. A single
    // reply larger than the share is still sent to a client that keeps reading.
    size_t maxUnsentBytes = size_t{64} << 20;
    int stallMs = 5000;
    // What all clients together may hold; when it is exceeded the client
    // holding the most is closed. 0: DefaultMemoryBudget().
    size_t memoryBudget = 0;
    // Threads that answer queries; 0: one per core.
    unsigned replyThreads = 0;
    // Draws one number 0..32767 for a reply delay.
    std::function<int()> drawRandom;
    // The largest reply a request can make, known before the work; requests
    // are charged by it. Unset: charged by the request's own size.
    std::function<size_t(std::span<const uint8_t> message)> replyBound;
};

// A sixteenth of the machine's physical memory.
size_t DefaultMemoryBudget();

// Answers one query: fills reply with the whole reply message (header
// included; left empty when nothing is sent), at most maxReplyBytes long.
// Called on several threads at once.
using QueryHandler = std::function<QueryResult(const Query&, size_t maxReplyBytes, std::vector<uint8_t>& reply)>;

// The server's connections: an epoll loop on the calling thread accepts,
// reads requests and sends each reply when its query falls due; a pool of
// reply threads (ReplyLoop) computes the answers meanwhile. Only the network
// thread touches connections, so sockets need no lock.
//
// Locks, each taken alone: statsMutex (clients), workMutex (queries due),
// doneMutex (answers back to the network thread).
class NetworkEngine {
public:
    NetworkEngine(EngineOptions options, QueryHandler handler);
    ~NetworkEngine();
    NetworkEngine(const NetworkEngine&) = delete;
    NetworkEngine& operator=(const NetworkEngine&) = delete;

    // Creates, binds and listens; prints the reason and returns false on failure.
    bool Listen();
    // The bound port, host order (after Listen).
    uint16_t Port() const;

    // Serves until Stop; returns at once when Listen fails.
    void RunNetworkLoop();
    // Runs the reply threads (this one among them); returns after Stop, once
    // every one of them has finished the query in hand.
    void ReplyLoop();
    // Ends both loops; safe from any thread.
    void Stop();

    // A copy of the clients, taken under statsMutex.
    ClientsMap SnapshotClients();

private:
    using Clock = std::chrono::steady_clock;

    void AcceptClient(int listenSocket);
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
    // What one client may have in flight now: maxUnsentBytes, or less when
    // many clients share the budget.
    size_t Share() const;
    // It has as much in flight as one client may: the cap on unsent bytes
    // applies while it takes none of them.
    bool HoldsItsShare(const Connection& c) const;

    // Sends the received queries to work and books their due times.
    void Schedule(Clock::time_point now);
    // Sends what has fallen due, in due order per connection.
    void FallDue(Clock::time_point now);
    void SendReady(Connection& c, int32_t nowMs);
    void FlushAndSettle(const std::vector<uint64_t>& ids, Clock::time_point now);
    // Moves c's due queries to the batch while it has fewer than its share at work.
    void Feed(Connection& c, std::vector<QueryJob>& batch);
    void PushWork(std::vector<QueryJob>& batch);
    void TakeAnswers(Clock::time_point now);
    void Deliver(Connection& c, QueryAnswer& a, int32_t nowMs);
    void CheckStalls(Clock::time_point now);
    void KeepWithinBudget();
    void DropDeadJobs();
    // How long the loop may sleep: until the next due query or check.
    bool NextWake(Clock::time_point now, timespec& wait) const;

    // Answers a query due now on this thread when that is cheaper than
    // handing it to a reply thread and back; false when it is not.
    bool AnswerAtOnce(Connection& c, QueryJob& job);
    QueryAnswer Answer(QueryJob& job);

    void Worker();
    void Wake();
    void PauseAccept();
    void ResumeAccept();

    EngineOptions options_;
    QueryHandler handler_;
    size_t budget_;
    unsigned replyThreads_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> keepRunning_{true};
    bool acceptPaused_ = false;
    Clock::time_point acceptPausedAt_{};
    bool acceptFailureReported_ = false;
    bool descriptorFreed_ = false;
    uint64_t nextConnectionId_;

    // Network thread only.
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
    // Everything all connections hold (Connection::Held summed).
    size_t held_ = 0;
    // Sent reply buffers; each query takes one along to its reply thread.
    ReplyBuffers buffers_;

    std::mutex statsMutex_;
    ClientsMap clients_;

    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<QueryJob> work_;

    std::mutex doneMutex_;
    std::vector<QueryAnswer> done_;
    // The network thread was woken for answers it has not taken yet.
    bool doneSignalled_ = false;
    // The network thread waits for events (or is about to).
    bool networkAsleep_ = false;
};

}  // namespace net
