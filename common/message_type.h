#pragma once
#include <cstdint>

namespace wire {

// One byte; a request and its reply carry the same value. Other values can
// arrive on the wire, so code that reads a header keeps the raw byte.
enum class MessageType : uint8_t {
    Greeting = 0,
    WholeScene = 1,
    Area = 2,
    Nodes = 3,
    NodeObjects = 4,
};

}  // namespace wire
