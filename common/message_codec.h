#pragma once
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "message_header.h"
#include "message_type.h"

namespace wire {

// The server's message framer: one per process, shared by the network thread
// (which records received counters) and the reply thread (which stamps them
// into replies). Only the counter is shared, and it is atomic.
class MessageCodec {
public:
    static MessageCodec& Instance();

    // Set before the threads start; the server keeps it false and echoes.
    void SetAutoIncrement(bool on) { autoIncrement_.store(on, std::memory_order_relaxed); }
    bool AutoIncrement() const { return autoIncrement_.load(std::memory_order_relaxed); }
    uint16_t Counter() const { return counter_.load(std::memory_order_relaxed); }

    // The counter for the next message sent; steps it (wrapping at 16 bits)
    // when autoIncrement is set.
    uint16_t TakeSendCounter();
    // A whole message with the counter taken as above.
    std::vector<uint8_t> Frame(uint8_t type, std::span<const uint8_t> payload = {});
    std::vector<uint8_t> Frame(MessageType type, std::span<const uint8_t> payload = {}) {
        return Frame(static_cast<uint8_t>(type), payload);
    }
    // Records a received header's counter, unless autoIncrement is set.
    void Received(const MessageHeader& header);

private:
    std::atomic<uint16_t> counter_{0};
    std::atomic<bool> autoIncrement_{false};
};

}  // namespace wire
