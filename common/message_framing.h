#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "message_header.h"
#include "message_type.h"
#include "payloads.h"

namespace wire {

// The largest `length` the server accepts in a request. Requests are tiny
// (a NodeObjects list of 1 MiB names over 260000 nodes); anything larger is
// refused before a byte of it is allocated.
inline constexpr uint32_t kMaxRequestLength = 1u << 20;

// What a receiver can tell from the bytes it holds so far.
enum class FrameStatus {
    NeedMore,       // fewer than 10 bytes, or the message is not complete yet
    Complete,       // the first `size` bytes are one whole message
    InvalidLength,  // `length` is 0 or above the limit: not a message we take
};

struct FrameCheck {
    FrameStatus status = FrameStatus::NeedMore;
    // For Complete: the whole message's size (10 + length). For NeedMore once
    // the length is known: the size the message will have; otherwise 0.
    size_t size = 0;
};

FrameCheck CheckFrame(std::span<const uint8_t> bytes, uint32_t maxLength = kMaxRequestLength);

// A whole message split into its header and payload (which is header.length - 1
// bytes, or what is left of them when the buffer is short).
struct MessageView {
    MessageHeader header;
    std::span<const uint8_t> payload;
};
// nullopt when the buffer holds less than a header.
std::optional<MessageView> ParseMessage(std::span<const uint8_t> message);

// Header with the given counter, then the payload, in one buffer.
std::vector<uint8_t> FrameMessage(uint16_t counter, uint8_t type, std::span<const uint8_t> payload = {});

// The viewers' requests: fixed templates with counter 0.
std::vector<uint8_t> GreetingRequest();
std::vector<uint8_t> WholeSceneRequest();
std::vector<uint8_t> AreaRequest(const PointRadius& around);
std::vector<uint8_t> NodesRequest(const PointRadius& around);
std::vector<uint8_t> NodeObjectsRequest(std::span<const uint32_t> nodeIds);

}  // namespace wire
