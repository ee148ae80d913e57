#pragma once
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "clients_table.h"
#include "connection.h"
#include "query.h"
#include "query_answer.h"
#include "thread_safety.h"
#include "server_metrics.h"

namespace net {

class NetworkLoop;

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
    // What the server may hold for all clients together (their requests,
    // answers and unsent replies, the reply buffers kept for reuse). When it
    // is passed the clients holding more than their even part are not read
    // until it is back below 90 %; one of them that takes nothing of its
    // replies for a second meanwhile is closed. 0: DefaultMemoryBudget().
    size_t memoryBudget = 0;
    // Threads that answer queries; 0: one per usable core (UsableCores).
    unsigned replyThreads = 0;
    // Threads that move the bytes, each with its own connections; 0:
    // DefaultNetworkThreads().
    unsigned networkThreads = 0;
    // Draws one number 0..32767 for a reply delay.
    std::function<int()> drawRandom;
    // The largest reply a request can make, known before the work; requests
    // are charged by it. Unset: charged by the request's own size.
    std::function<size_t(std::span<const uint8_t> message)> replyBound;
    // Starts the engine's threads (throws std::system_error when one cannot
    // start); unset: std::thread.
    std::function<std::thread(std::function<void()>)> startThread;
    // Count requests, replies, delays and closings for the metrics endpoint.
    bool metrics = false;
};

// A sixteenth of the machine's physical memory.
size_t DefaultMemoryBudget();
// One per core, at least one, at most 64; without an argument, of the
// usable cores.
unsigned DefaultNetworkThreads(unsigned cores);
unsigned DefaultNetworkThreads();

// Answers one query: fills reply with the whole reply message (header
// included; left empty when nothing is sent), at most maxReplyBytes long.
// reply comes empty, often with an earlier reply's capacity; growing it does
// not zero it. Called on several threads at once.
using QueryHandler = std::function<QueryResult(const Query&, size_t maxReplyBytes, ReplyBytes& reply)>;

// The server's connections: network loops (NetworkLoop), each on its own
// thread with its own connections, accept, read requests and send each reply
// when its query falls due; a pool of reply threads (ReplyLoop) computes the
// answers meanwhile. The first loop runs on the thread that calls
// RunNetworkLoop and accepts for all of them.
//
// Locks, each taken alone but for budgetMutex then statsMutex (a loop closing
// a client for the budget): statsMutex (clients), workMutex (queries at work),
// drawMutex (reply delays), budgetMutex (closing for the budget), each loop's
// hand-over lock.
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

    // Serves until Stop; returns at once when Listen fails. Network threads
    // that cannot start are reported with one line; it serves with the others.
    void RunNetworkLoop();
    // Runs the reply threads (this one among them); returns after Stop, once
    // every one of them has finished the query in hand. Those that cannot
    // start are reported with one line; it answers with the others.
    void ReplyLoop();
    // Ends the network loops and the reply threads; safe from any thread.
    void Stop();

    // A copy of the clients, taken under statsMutex.
    ClientsMap SnapshotClients() EXCLUDES(statsMutex_);

    // The counts, one block per network loop; null unless options.metrics.
    metrics::ServerMetrics* Metrics() { return metrics_.get(); }

private:
    friend class NetworkLoop;

    bool Running() const { return keepRunning_.load(std::memory_order_relaxed); }
    std::thread StartThread(std::function<void()> body);
    // The loops that run: the first activeLoops_ of loops_.
    std::span<const std::unique_ptr<NetworkLoop>> ActiveLoops() const;
    uint32_t DrawDelay();
    // What one client may have in flight now: maxUnsentBytes, or less when
    // many clients share the budget.
    size_t Share() const;
    size_t TotalHeld() const;
    size_t TotalConnections() const;
    // The smallest first request waiting for room in any loop (0: none).
    size_t WaitingForRoom() const;
    // Every usable core has a network thread of its own.
    bool LoopsFillTheCores() const { return ActiveLoops().size() >= cores_; }
    // The budget split evenly among the connections: above it a client's
    // reading is held back while everything held passes the budget.
    size_t EvenPart() const;
    // Gives an accepted connection to the loop that should serve it.
    void Place(std::unique_ptr<Connection> connection);

    void RegisterClient(const Connection& c);
    void ForgetClient(const Connection& c);
    void CountReceived(std::span<const QueryJob> jobs);
    void CountDelivered(const Connection& c, const QueryAnswer& a, int32_t nowMs);

    void PushWork(std::vector<QueryJob>& batch);
    QueryAnswer Answer(QueryJob& job);
    void Worker();

    EngineOptions options_;
    QueryHandler handler_;
    size_t budget_;
    unsigned replyThreads_;
    const unsigned cores_;
    int listenFd_ = -1;
    std::atomic<bool> keepRunning_{true};
    // A loop closed a socket: a shortage of descriptors may be over.
    std::atomic<bool> descriptorFreed_{false};
    // Before the loops, which keep a block of it each.
    std::unique_ptr<metrics::ServerMetrics> metrics_;
    // Made with the engine, so that Stop may run on any thread at any time.
    std::vector<std::unique_ptr<NetworkLoop>> loops_;
    // Lowered before the first connection is placed and not changed after.
    std::atomic<size_t> activeLoops_{0};

    // Guards the calls of options_.drawRandom.
    Mutex drawMutex_;
    // Held by the loop that decides what to close for the budget.
    Mutex budgetMutex_;

    Mutex statsMutex_;
    ClientsMap clients_ GUARDED_BY(statsMutex_);

    Mutex workMutex_;
    std::condition_variable_any workReady_;
    std::deque<QueryJob> work_ GUARDED_BY(workMutex_);
};

}  // namespace net
