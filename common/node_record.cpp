/*
 * Converts a node record to and from its packed bytes, field by field in one fixed order that
 * Encode and Read must share.
 */
#include "node_record.h"

namespace wire {

std::array<uint8_t, NodeRecord::kSize> NodeRecord::Encode() const {
    std::array<uint8_t, kSize> bytes{};
    ByteWriter w(bytes);
    w.U32(id);
    for (float v : centre) w.F32(v);
    for (float v : halfExtents) w.F32(v);
    w.U32(objectCount);
    w.Zeros(kReservedSize);
    return bytes;
}

void NodeRecord::Write(ByteWriter& w) const { w.Bytes(Encode()); }

NodeRecord NodeRecord::Read(ByteReader& in) {
    std::array<uint8_t, kSize> bytes;
    // Takes all 36 bytes or none. On a short input the record comes out all zero and only in.Ok()
    // tells.
    in.Bytes(bytes);
    ByteReader r(bytes);
    NodeRecord rec;
    rec.id = r.U32();
    for (float& v : rec.centre) v = r.F32();
    for (float& v : rec.halfExtents) v = r.F32();
    rec.objectCount = r.U32();
    return rec;
}

}  // namespace wire
