#pragma once
#include <cstdint>
#include <vector>

namespace net {

// One received request, waiting for its due time.
struct Query {
    int32_t receivedMs = 0;
    // The whole message, header included.
    std::vector<uint8_t> message;
    int socket = -1;
    // The connection it came from; descriptors are reused, ids never.
    uint64_t connectionId = 0;
};

}  // namespace net
