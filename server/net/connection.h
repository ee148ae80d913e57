#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "query_answer.h"
#include "reply_bytes.h"
#include "reply_order.h"

namespace net {

// One accepted socket and what is in flight on it. Owned by one network
// loop alone; the reply threads only see `gone`.
struct Connection {
    int fd = -1;
    uint64_t id = 0;
    std::string address;

    // Bytes received but not yet framed into whole messages; the first
    // inputStart bytes are already taken.
    std::vector<uint8_t> input;
    size_t inputStart = 0;

    // Replies not yet taken by the socket; the front one from outputOffset on.
    std::deque<ReplyBytes> output;
    size_t outputOffset = 0;
    size_t outputBytes = 0;
    // What their buffers hold: a kept buffer reused for a smaller reply
    // holds more than the reply's bytes.
    size_t outputCapacity = 0;
    // A send failed: the peer is gone.
    bool writeBroken = false;
    // The peer shut its side: nothing more is read, the replies of what it
    // asked still go out.
    bool peerClosed = false;
    // When the bytes of its last read arrived (ArrivalClock); unset before one.
    std::chrono::steady_clock::time_point arrivedAt{};
    // When the socket last took bytes, or output began to wait.
    std::chrono::steady_clock::time_point lastProgress{};

    // What its queries not yet delivered will cost: their requests and the
    // largest replies they can make.
    size_t charged = 0;
    // Its requests from arrival to the sending of their replies.
    ReplyOrder order;

    // The client holds its share: the socket is not read until its replies
    // are taken.
    bool readPaused = false;
    // Set when the connection is closed, so queries still waiting for a reply
    // thread are skipped instead of answered.
    std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);

    // A look at whether it still takes no bytes is due.
    bool stallQueued = false;

    // The epoll interest currently registered (0: not in the epoll set).
    uint32_t interest = 0;

    // Reading is held back while the server holds more than its budget and
    // this client more than its even part of it.
    bool budgetPaused = false;
    std::chrono::steady_clock::time_point budgetPausedAt{};
    // Held back because its first request, of this cost, found no room
    // (0: not waiting for room).
    size_t waitsFor = 0;

    size_t Held() const { return input.capacity() + charged + outputCapacity; }
    // Nothing in flight and no request begun: one that asks one thing at a
    // time, between two of them.
    bool HoldsNothing() const { return charged == 0 && outputBytes == 0 && input.size() == inputStart; }
    // Its part of the engine's total, as last counted.
    size_t counted = 0;
};

}  // namespace net
