/*
 * Encodes values in little-endian order whatever the host's own order. Take reserves the space for
 * each write, so a value is stored whole or not at all.
 */
#include "byte_writer.h"

#include <bit>
#include <cstring>

namespace wire {

uint8_t* ByteWriter::Take(size_t n) {
    // Once ok_ is false even a write that would fit is refused, so no later field can land at the
    // place of a missing one.
    if (!ok_ || n > Remaining()) {
        ok_ = false;
        return nullptr;
    }
    uint8_t* p = out_.data() + pos_;
    pos_ += n;
    return p;
}

void ByteWriter::U8(uint8_t v) {
    if (uint8_t* p = Take(1)) p[0] = v;
}

void ByteWriter::U16(uint16_t v) {
    if (uint8_t* p = Take(2)) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}

void ByteWriter::U32(uint32_t v) {
    if (uint8_t* p = Take(4)) {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
}

void ByteWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }

void ByteWriter::Bytes(std::span<const uint8_t> bytes) {
    // Returns before Take, so an empty span never passes a null pointer to memcpy.
    if (bytes.empty()) return;
    if (uint8_t* p = Take(bytes.size())) std::memcpy(p, bytes.data(), bytes.size());
}

void ByteWriter::Zeros(size_t count) {
    if (count == 0) return;
    if (uint8_t* p = Take(count)) std::memset(p, 0, count);
}

}  // namespace wire
