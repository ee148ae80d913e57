#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "byte_reader.h"
#include "byte_writer.h"

namespace wire {

// One spatial node as the Nodes reply carries it: 36 packed bytes; the last 4
// are written as zero and never read. An object count of 0 means "not told":
// a listed node always holds at least one object.
struct NodeRecord {
    static constexpr size_t kSize = 36;
    static constexpr size_t kReservedSize = 4;

    uint32_t id = 0;
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtents{};
    uint32_t objectCount = 0;

    std::array<uint8_t, kSize> Encode() const;
    void Write(ByteWriter& w) const;
    static NodeRecord Read(ByteReader& r);
};

static_assert(4 + 12 + 12 + 4 + NodeRecord::kReservedSize == NodeRecord::kSize);

}  // namespace wire
