#pragma once
#include <cstddef>
#include <cstdint>

#include "byte_reader.h"
#include "byte_writer.h"
#include "message_type.h"

namespace wire {

// The 11 bytes in front of every message, both directions.
struct MessageHeader {
    static constexpr size_t kSize = 11;
    // Offset of `length`; a whole message is kLengthEnd + length bytes.
    static constexpr size_t kLengthEnd = 10;

    uint16_t counter = 0;
    uint16_t fixedWord1 = 1;
    uint16_t fixedWord2 = 1;
    // The type byte plus the payload.
    uint32_t length = 1;
    uint8_t type = 0;

    MessageType Type() const { return static_cast<MessageType>(type); }
    size_t MessageSize() const { return kLengthEnd + length; }

    void Write(ByteWriter& w) const {
        w.U16(counter);
        w.U16(fixedWord1);
        w.U16(fixedWord2);
        w.U32(length);
        w.U8(type);
    }
    static MessageHeader Read(ByteReader& r) {
        MessageHeader h;
        h.counter = r.U16();
        h.fixedWord1 = r.U16();
        h.fixedWord2 = r.U16();
        h.length = r.U32();
        h.type = r.U8();
        return h;
    }
};

static_assert(2 + 2 + 2 + 4 + 1 == MessageHeader::kSize);
static_assert(MessageHeader::kLengthEnd + 1 == MessageHeader::kSize);

}  // namespace wire
