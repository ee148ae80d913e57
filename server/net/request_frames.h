#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "message_framing.h"

namespace net {

// What cutting requests off a connection's input gave.
struct TakenRequests {
    // Bytes of whole requests taken from the front.
    size_t consumed = 0;
    // The next request's length is 0 or above the limit: the peer breaks the
    // protocol and the connection must go.
    bool invalidLength = false;
    uint32_t length = 0;
};

// Hands each whole request at the front of `input` (header included) to
// `take`, in order, and stops at the first incomplete or invalid one.
template <typename Take>
TakenRequests TakeRequests(std::span<const uint8_t> input, Take&& take) {
    TakenRequests out;
    for (;;) {
        const std::span<const uint8_t> rest = input.subspan(out.consumed);
        const wire::FrameCheck frame = wire::CheckFrame(rest);
        if (frame.status == wire::FrameStatus::InvalidLength) {
            wire::ByteReader r(rest.subspan(wire::MessageHeader::kLengthEnd - 4, 4));
            out.invalidLength = true;
            out.length = r.U32();
            return out;
        }
        if (frame.status != wire::FrameStatus::Complete) return out;
        take(rest.first(frame.size));
        out.consumed += frame.size;
    }
}

}  // namespace net
