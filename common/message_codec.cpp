/*
 * Stamps outgoing messages with a counter that either steps by itself or echoes the last one
 * received.
 */
#include "message_codec.h"

#include "message_framing.h"

namespace wire {

MessageCodec& MessageCodec::Instance() {
    static MessageCodec codec;
    return codec;
}

uint16_t MessageCodec::TakeSendCounter() {
    // fetch_add returns the value before the step, so two threads never take the same step; after
    // 65535 comes 0.
    if (AutoIncrement()) return counter_.fetch_add(1, std::memory_order_relaxed);
    return Counter();
}

std::vector<uint8_t> MessageCodec::Frame(uint8_t type, std::span<const uint8_t> payload) {
    return FrameMessage(TakeSendCounter(), type, payload);
}

void MessageCodec::Received(const MessageHeader& header) {
    if (!AutoIncrement()) counter_.store(header.counter, std::memory_order_relaxed);
}

}  // namespace wire
