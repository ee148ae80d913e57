#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace wire {

// Writes little-endian numbers into a fixed span. A write that does not fit
// writes nothing and sets the sticky error flag; every later write is refused,
// so a caller checks Ok() once at the end.
class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> out) : out_(out) {}

    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);
    void Bytes(std::span<const uint8_t> bytes);
    void Zeros(size_t count);

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return out_.size() - pos_; }

private:
    // Reserves n bytes, or fails the writer; nullptr on failure.
    uint8_t* Take(size_t n);

    std::span<uint8_t> out_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace wire
