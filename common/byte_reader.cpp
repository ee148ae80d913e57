/*
 * Decodes little-endian values byte by byte, so the result does not depend on the host's byte
 * order. The reads all go through Take, which alone moves the position.
 */
#include "byte_reader.h"

#include <bit>
#include <cstring>

namespace wire {

const uint8_t* ByteReader::Take(size_t n) {
    // Comparing with Remaining() avoids computing pos_ + n, which could wrap for a huge n.
    if (!ok_ || n > Remaining()) {
        ok_ = false;
        return nullptr;
    }
    const uint8_t* p = in_.data() + pos_;
    pos_ += n;
    return p;
}

uint8_t ByteReader::U8() {
    const uint8_t* p = Take(1);
    return p ? p[0] : 0;
}

uint16_t ByteReader::U16() {
    const uint8_t* p = Take(2);
    return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

uint32_t ByteReader::U32() {
    const uint8_t* p = Take(4);
    if (!p) return 0;
    // Each byte is widened before its shift; a plain int could not hold a top byte of 0x80 or more
    // moved up by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float ByteReader::F32() { return std::bit_cast<float>(U32()); }

void ByteReader::Bytes(std::span<uint8_t> out) {
    if (out.empty()) return;
    if (const uint8_t* p = Take(out.size()))
        std::memcpy(out.data(), p, out.size());
    else
        std::memset(out.data(), 0, out.size());
}

void ByteReader::Skip(size_t count) { Take(count); }

}  // namespace wire
