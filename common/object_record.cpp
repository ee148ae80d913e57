/*
 * Converts an object record to and from its packed bytes and maintains the check byte at the end.
 * Encode and Read must keep the same field order. Read drops the check byte, so a caller who wants
 * it verified has to call ChecksumMatches on the raw bytes.
 */
#include "object_record.h"

#include <algorithm>
#include <cstring>

namespace wire {

std::string_view ObjectRecord::ModelName() const {
    const char* end = std::find(modelName.begin(), modelName.end(), '\0');
    return std::string_view(modelName.data(), static_cast<size_t>(end - modelName.begin()));
}

bool ObjectRecord::SetModelName(std::string_view name) {
    // Cleared first, so a shorter name leaves nothing of a longer one behind it.
    modelName.fill('\0');
    const size_t n = std::min(name.size(), kNameSize);
    std::memcpy(modelName.data(), name.data(), n);
    return name.size() <= kNameSize;
}

std::array<uint8_t, ObjectRecord::kSize> ObjectRecord::Encode() const {
    std::array<uint8_t, kSize> bytes{};
    ByteWriter w(bytes);
    w.U32(id);
    w.U8(type);
    for (float v : position) w.F32(v);
    w.F32(turn);
    w.Bytes(std::span(reinterpret_cast<const uint8_t*>(modelName.data()), kNameSize));
    for (float v : halfExtents) w.F32(v);
    w.U32(nodeId);
    w.Zeros(kReservedSize);
    // Must come last: the checksum covers the 95 bytes written above and is computed before its
    // own byte is stored.
    w.U8(RecordChecksum(bytes));
    return bytes;
}

void ObjectRecord::Write(ByteWriter& w) const { w.Bytes(Encode()); }

ObjectRecord ObjectRecord::Read(ByteReader& in) {
    // Take the whole record or nothing, so a short buffer never yields half a record.
    std::array<uint8_t, kSize> bytes;
    in.Bytes(bytes);
    ByteReader r(bytes);
    ObjectRecord rec;
    rec.id = r.U32();
    rec.type = r.U8();
    for (float& v : rec.position) v = r.F32();
    rec.turn = r.F32();
    r.Bytes(std::span<uint8_t>(reinterpret_cast<uint8_t*>(rec.modelName.data()), kNameSize));
    for (float& v : rec.halfExtents) v = r.F32();
    rec.nodeId = r.U32();
    return rec;
}

// The check byte itself is left out, so the result is the same whether or not it has been filled
// in.
uint8_t RecordChecksum(std::span<const uint8_t, ObjectRecord::kSize> bytes) {
    uint8_t x = 0;
    for (size_t i = 0; i < ObjectRecord::kChecksumOffset; ++i) x ^= bytes[i];
    return x;
}

// Updates the check byte without going over the whole record: exclusive or with the old id bytes
// cancels them, and with the new ones adds them. With a check byte of 0x10, changing id 1 to 3
// gives 0x10 ^ 0x01 = 0x11, then 0x11 ^ 0x03 = 0x12. A check byte that was wrong before stays
// wrong.
void SetEncodedNodeId(std::span<uint8_t, ObjectRecord::kSize> bytes, uint32_t nodeId) {
    auto field = bytes.subspan<ObjectRecord::kNodeIdOffset, 4>();
    uint8_t check = bytes[ObjectRecord::kChecksumOffset];
    for (uint8_t b : field) check ^= b;
    ByteWriter(field).U32(nodeId);
    for (uint8_t b : field) check ^= b;
    bytes[ObjectRecord::kChecksumOffset] = check;
}

bool ChecksumMatches(std::span<const uint8_t, ObjectRecord::kSize> bytes) {
    return bytes[ObjectRecord::kChecksumOffset] == RecordChecksum(bytes);
}

}  // namespace wire
