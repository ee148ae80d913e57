#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "query.h"
#include "reply_bytes.h"

namespace net {

// What answering one query gave.
struct QueryResult {
    // Payload bytes to count in the client's statistics.
    uint32_t payloadBytes = 0;
    // The reply would be larger than the server may hold: it was not built.
    bool exceedsCap = false;
};

// A query on its way from the network thread to a reply thread.
struct QueryJob {
    Query query;
    // Request bytes plus the largest reply it can make, held until delivered.
    size_t charge = 0;
    // The largest reply it can make; 0 when unknown.
    size_t replyBound = 0;
    // Its place among the requests of its connection.
    uint64_t arrival = 0;
    // The network loop that serves the connection.
    uint32_t loop = 0;
    // When it arrived (Connection::arrivedAt; unset: not known): its delay
    // counts from here, not from when a busy loop came round to it.
    std::chrono::steady_clock::time_point readAt{};
    // When its reply may leave, exactly.
    std::chrono::steady_clock::time_point due{};
    std::shared_ptr<const std::atomic<bool>> gone;
    // A buffer of a reply already sent, for this one.
    ReplyBytes buffer;
};

// A reply thread's answer, on its way back to the network thread.
struct QueryAnswer {
    uint64_t connectionId = 0;
    uint64_t arrival = 0;
    int32_t receivedMs = 0;
    // The query's charge and the reply bound it holds, until the answer's
    // own weight is known.
    size_t charge = 0;
    size_t bound = 0;
    // False when the connection was gone and the query was skipped.
    bool computed = false;
    // Memory ran out while answering: nothing is sent, the client is closed.
    bool outOfMemory = false;
    // The request's type, and the time its answer took (with metrics on).
    uint8_t type = 0;
    uint64_t computeNs = 0;
    std::chrono::steady_clock::time_point due{};
    QueryResult result;
    ReplyBytes reply;
};

}  // namespace net
