#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "byte_reader.h"
#include "byte_writer.h"

namespace wire {

// One town object as the replies carry it: 96 packed little-endian bytes whose
// last byte is the exclusive or of the 95 before it.
struct ObjectRecord {
    static constexpr size_t kSize = 96;
    static constexpr size_t kNameSize = 16;
    static constexpr size_t kNameOffset = 21;
    static constexpr size_t kNodeIdOffset = 49;
    static constexpr size_t kReservedSize = 42;
    static constexpr size_t kChecksumOffset = 95;

    uint32_t id = 0;
    uint8_t type = 0;
    std::array<float, 3> position{};
    float turn = 0;
    // Zero-padded; a 16-byte name has no terminating zero.
    std::array<char, kNameSize> modelName{};
    std::array<float, 3> halfExtents{};
    uint32_t nodeId = 0;

    // The name up to its first zero byte, at most 16 bytes.
    std::string_view ModelName() const;
    // Copies at most 16 bytes and zero-pads; false when the name was longer.
    bool SetModelName(std::string_view name);

    // The finished 96 bytes, checksum included.
    std::array<uint8_t, kSize> Encode() const;
    void Write(ByteWriter& w) const;
    // Reads 96 bytes; the checksum is not verified (see ChecksumMatches).
    static ObjectRecord Read(ByteReader& r);
};

static_assert(4 + 1 + 12 + 4 == ObjectRecord::kNameOffset);
static_assert(ObjectRecord::kNameOffset + ObjectRecord::kNameSize + 12 == ObjectRecord::kNodeIdOffset);
static_assert(ObjectRecord::kNodeIdOffset + 4 + ObjectRecord::kReservedSize == ObjectRecord::kChecksumOffset);
static_assert(ObjectRecord::kChecksumOffset + 1 == ObjectRecord::kSize);

// Exclusive or of bytes 0 to 94 of a record.
uint8_t RecordChecksum(std::span<const uint8_t, ObjectRecord::kSize> bytes);
// Rewrites the node id of an encoded record and keeps its check byte right,
// so one encoding serves replies with any node id.
void SetEncodedNodeId(std::span<uint8_t, ObjectRecord::kSize> bytes, uint32_t nodeId);
bool ChecksumMatches(std::span<const uint8_t, ObjectRecord::kSize> bytes);

}  // namespace wire
