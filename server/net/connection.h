#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace net {

// One accepted socket and what is in flight on it. Guarded by the engine's
// socketsMutex.
struct Connection {
    int fd = -1;
    uint64_t id = 0;
    std::string address;

    // Bytes received but not yet framed into whole messages; the first
    // inputStart bytes are already taken.
    std::vector<uint8_t> input;
    size_t inputStart = 0;

    // Replies not yet taken by the socket; the front one from outputOffset on.
    std::deque<std::vector<uint8_t>> output;
    size_t outputOffset = 0;
    size_t outputBytes = 0;
    // A send failed: the peer is gone, later replies are dropped.
    bool writeBroken = false;

    // Queries of this connection still waiting or being answered, and the
    // request bytes they hold.
    size_t pendingQueries = 0;
    size_t pendingBytes = 0;
    // Too many request bytes pending: the socket is not read until the
    // replies catch up.
    bool readPaused = false;

    // Closed or reset by the peer, or dropped by the server: no longer read,
    // closed once no query refers to it and its output is gone.
    bool forgotten = false;

    // The epoll interest currently registered (0: not in the epoll set).
    uint32_t interest = 0;
};

}  // namespace net
