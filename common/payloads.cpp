/*
 * Turns message payloads into bytes and back. The encoders size their buffer up front and fill it
 * through a ByteWriter, while the readers pull from the caller's ByteReader, whose position and
 * error flag outlast the call. Object, node and id lists share one layout, a count and then the
 * items, so an encoder and its reader must change together.
 */
#include "payloads.h"

#include <algorithm>
#include <cstring>

namespace wire {

namespace {

template <typename Record>
std::vector<uint8_t> EncodeRecords(std::span<const Record> records) {
    // The size is fixed before writing, so Record::Write has to emit exactly kSize bytes for the
    // buffer to come out full.
    std::vector<uint8_t> out(kCountSize + records.size() * Record::kSize);
    ByteWriter w(out);
    w.U32(static_cast<uint32_t>(records.size()));
    for (const Record& rec : records) rec.Write(w);
    return out;
}

// Reads a count and then at most as many items as the remaining bytes hold.
template <typename Item, size_t kItemSize, typename ReadOne>
std::vector<Item> ReadCounted(ByteReader& r, ReadOne readOne) {
    const uint32_t count = r.U32();
    std::vector<Item> items;
    if (!r.Ok()) return items;
    // With 10 bytes left and 4-byte items, a count of 5 gives min(5, 2) = 2, so a huge count
    // cannot drive the reserve.
    const size_t present = std::min<size_t>(count, r.Remaining() / kItemSize);
    items.reserve(present);
    for (size_t i = 0; i < present; ++i) items.push_back(readOne(r));
    // The items read so far are still returned; only the reader's flag tells a cut list from a
    // whole one.
    if (present < count) r.Fail();
    return items;
}

}  // namespace

std::string GreetingText() {
    std::string text = "Welcome to the Voln Server v";
    text += kServerVersion;
    text += " (";
    text += kServerBuildDate;
    text += ")";
    return text;
}

std::array<uint8_t, kGreetingSize> EncodeGreeting(std::string_view text) {
    std::array<uint8_t, kGreetingSize> out{};
    std::memcpy(out.data(), text.data(), std::min(text.size(), kGreetingSize - 1));
    return out;
}

std::string ReadGreeting(ByteReader& r) {
    std::array<uint8_t, kGreetingSize> bytes{};
    std::span<uint8_t> part(bytes.data(), std::min(r.Remaining(), kGreetingSize));
    r.Bytes(part);
    // Without a zero byte this is part.end(), and all the bytes taken become the text.
    const auto end = std::find(part.begin(), part.end(), uint8_t{0});
    return std::string(part.begin(), end);
}

std::array<uint8_t, PointRadius::kSize> PointRadius::Encode() const {
    std::array<uint8_t, kSize> out{};
    ByteWriter w(out);
    w.F32(x);
    w.F32(y);
    w.F32(z);
    w.F32(radius);
    return out;
}

PointRadius PointRadius::Read(ByteReader& r) {
    PointRadius p;
    p.x = r.F32();
    p.y = r.F32();
    p.z = r.F32();
    p.radius = r.F32();
    return p;
}

std::vector<uint8_t> EncodeNodeIdList(std::span<const uint32_t> ids) {
    std::vector<uint8_t> out(kCountSize + ids.size() * 4);
    ByteWriter w(out);
    w.U32(static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids) w.U32(id);
    return out;
}

std::vector<uint32_t> ReadNodeIdList(ByteReader& r) {
    return ReadCounted<uint32_t, 4>(r, [](ByteReader& in) { return in.U32(); });
}

std::vector<uint8_t> EncodeObjectList(std::span<const ObjectRecord> records) { return EncodeRecords(records); }

std::vector<uint8_t> EncodeNodeList(std::span<const NodeRecord> records) { return EncodeRecords(records); }

std::vector<ObjectRecord> ReadObjectList(ByteReader& r) {
    return ReadCounted<ObjectRecord, ObjectRecord::kSize>(r, ObjectRecord::Read);
}

std::vector<NodeRecord> ReadNodeList(ByteReader& r) {
    return ReadCounted<NodeRecord, NodeRecord::kSize>(r, NodeRecord::Read);
}

}  // namespace wire
