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

namespace net {

struct EngineOptions {
    sockaddr_in listenAddress{};
    uint32_t pingMin = 0;
    uint32_t pingMax = 0;
    // Accept lines, transfer errors and dropped clients are printed.
    bool verbose = true;
    // One client's share: unsent replies plus what its waiting queries will
    // cost. At the share its socket is not read; a client that then takes no
    // byte for stallMs is disconnected. A single reply larger than the share
    // is still sent to a client that keeps reading.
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

// An eighth of the machine's physical memory.
size_t DefaultMemoryBudget();

// Answers one query: fills reply with the whole reply message (header
// included; left empty when nothing is sent), at most maxReplyBytes long.
// Called on several threads at once.
using QueryHandler = std::function<QueryResult(const Query&, size_t maxReplyBytes, std::vector<uint8_t>& reply)>;

// The server's connections: an epoll loop on the calling thread accepts,
// reads requests, holds each until it falls due and sends the replies; a pool
// of reply threads (ReplyLoop) computes the answers. Only the network thread
// touches connections, so sockets need no lock.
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
    // It has as much in flight as one client may: the cap on unsent bytes
    // applies while it takes none of them.
    bool HoldsItsShare(const Connection& c) const;

    void Schedule(Clock::time_point now);
    void Dispatch(Clock::time_point now);
    void TakeAnswers(Clock::time_point now);
    void Deliver(Connection& c, QueryAnswer& a, int32_t nowMs);
    void CheckStalls(Clock::time_point now);
    void KeepWithinBudget();
    void DropDeadJobs();
    // How long the loop may sleep: until the next due query or check.
    bool NextWake(Clock::time_point now, timespec& wait) const;

    void Worker();
    void Wake();
    void PauseAccept();
    void ResumeAccept();

    EngineOptions options_;
    QueryHandler handler_;
    size_t budget_;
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
    // By due time; equal times keep arrival order.
    std::multimap<Clock::time_point, QueryJob> pendingQueries_;
    // Queries in pendingQueries_ whose connection has closed.
    size_t deadJobs_ = 0;
    // When to look at a paused client again, by connection id.
    std::multimap<Clock::time_point, uint64_t> stallChecks_;
    // Everything all connections hold (Connection::Held summed).
    size_t held_ = 0;

    std::mutex statsMutex_;
    ClientsMap clients_;

    std::mutex workMutex_;
    std::condition_variable workReady_;
    std::deque<QueryJob> work_;

    std::mutex doneMutex_;
    std::vector<QueryAnswer> done_;
    // The network thread was woken for answers it has not taken yet.
    bool doneSignalled_ = false;
};

}  // namespace net
