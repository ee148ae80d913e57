#pragma once
#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "clients_table.h"
#include "connection.h"
#include "query.h"

namespace net {

struct EngineOptions {
    sockaddr_in listenAddress{};
    uint32_t pingMin = 0;
    uint32_t pingMax = 0;
    // Accept lines, transfer errors and dropped clients are printed.
    bool verbose = true;
    // A client whose unsent replies would exceed this is disconnected.
    size_t maxUnsentBytes = size_t{64} << 20;
    // A client with more request bytes than this waiting for replies is not
    // read until they are answered.
    size_t maxPendingRequestBytes = size_t{16} << 20;
    // Draws one number 0..32767 for a reply delay.
    std::function<int()> drawRandom;
};

// What answering one query gave.
struct QueryResult {
    // Payload bytes to count in the client's statistics.
    uint32_t payloadBytes = 0;
    // The reply would be larger than the client may have unsent: it was not
    // built, and the client is disconnected.
    bool exceedsCap = false;
};

// Answers one query: fills reply with the whole reply message (header
// included; left empty when nothing is sent), at most maxReplyBytes long.
using QueryHandler = std::function<QueryResult(const Query&, size_t maxReplyBytes, std::vector<uint8_t>& reply)>;

// The server's connections: an epoll loop on the calling thread accepts and
// reads requests, a reply thread answers each when it falls due.
//
// Locks: socketsMutex (connections, their buffers and sockets), statsMutex
// (clients), queueMutex (pendingQueries). Each is taken alone; the only
// nesting ever allowed is queueMutex then statsMutex.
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
    // Reply thread body; returns after Stop.
    void ReplyLoop();
    // Ends both loops (tests and benchmarks; the server never stops).
    void Stop();

    // A copy of the clients, taken under statsMutex.
    ClientsMap SnapshotClients();

private:
    void AcceptClient(int listenSocket);
    void HandleConnectionEvent(uint64_t id, uint32_t events, std::vector<Query>& received);
    // The rest run with socketsMutex held.
    void ReadFrom(Connection& c, std::vector<Query>& received);
    void FrameMessages(Connection& c, std::vector<Query>& received);
    void FlushOutput(Connection& c);
    void Forget(Connection& c);
    // Forgets it, drops its output and shuts the connection down: for peers
    // that broke the protocol or do not read.
    void Drop(Connection& c);
    void DiscardOutput(Connection& c);
    // Closes a forgotten connection once nothing refers to it; returns true when closed.
    bool CloseIfDone(Connection& c);
    void UpdateInterest(Connection& c);
    void Deliver(const Query& q, std::vector<uint8_t>&& reply, bool exceedsCap);

    void Enqueue(std::vector<Query>&& received);
    void EraseStats(int socket, uint64_t id);
    void PauseAccept();
    void ResumeAccept();
    void Wake();

    EngineOptions options_;
    QueryHandler handler_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::atomic<bool> keepRunning_{true};
    bool acceptPaused_ = false;
    int64_t acceptPausedAtMs_ = 0;
    bool acceptFailureReported_ = false;
    std::atomic<bool> descriptorFreed_{false};
    uint64_t nextConnectionId_;
    // Network thread only: what one receive takes.
    std::vector<uint8_t> readBuffer_;

    std::mutex socketsMutex_;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;

    std::mutex statsMutex_;
    ClientsMap clients_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    // By due time (ms since start, no wrap); equal times keep arrival order.
    std::multimap<int64_t, Query> pendingQueries_;
};

}  // namespace net
