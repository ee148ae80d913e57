#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace wire {

// Reads little-endian numbers from a span and never past its end. A read that
// does not fit returns 0 (or leaves the output zeroed), consumes nothing and
// sets the sticky error flag; every later read fails the same way.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    // Fills out completely or, on failure, with zeros.
    void Bytes(std::span<uint8_t> out);
    void Skip(size_t count);
    // Marks the input as malformed without reading.
    void Fail() { ok_ = false; }

    bool Ok() const { return ok_; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return in_.size() - pos_; }
    std::span<const uint8_t> Rest() const { return in_.subspan(pos_); }

private:
    const uint8_t* Take(size_t n);

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace wire
