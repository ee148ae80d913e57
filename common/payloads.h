#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_reader.h"
#include "byte_writer.h"
#include "node_record.h"
#include "object_record.h"

// The payload shapes that follow the header, one per message type.
namespace wire {

inline constexpr std::string_view kServerVersion = "0.6.7";
// The release date the greeting names; fixed so every build greets alike.
inline constexpr std::string_view kServerBuildDate = "May  4 2018";
inline constexpr size_t kGreetingSize = 128;
// Every list starts with an unsigned 32-bit count.
inline constexpr size_t kCountSize = 4;

// "Welcome to the Voln Server v0.6.7 (May  4 2018)".
std::string GreetingText();
// The text, a zero byte, then zeros up to 128 bytes; a longer text is cut so
// that the zero always fits.
std::array<uint8_t, kGreetingSize> EncodeGreeting(std::string_view text);
// Takes up to 128 bytes and returns the text before the first zero byte.
std::string ReadGreeting(ByteReader& r);

// Payload of Area and Nodes requests.
struct PointRadius {
    static constexpr size_t kSize = 16;
    float x = 0, y = 0, z = 0, radius = 0;

    std::array<uint8_t, kSize> Encode() const;
    // Fields in order, each only while 4 bytes remain: a short payload leaves
    // the missing fields 0 (and the reader's error flag set).
    static PointRadius Read(ByteReader& r);
};

// NodeObjects request: count, then the node ids.
std::vector<uint8_t> EncodeNodeIdList(std::span<const uint32_t> ids);
// Never allocates more ids than the remaining bytes can hold; a count beyond
// them yields the ids present and sets the reader's error flag.
std::vector<uint32_t> ReadNodeIdList(ByteReader& r);

// Object list (WholeScene, Area, NodeObjects replies) and node list (Nodes reply).
std::vector<uint8_t> EncodeObjectList(std::span<const ObjectRecord> records);
std::vector<uint8_t> EncodeNodeList(std::span<const NodeRecord> records);
// As ReadNodeIdList: bounded by the bytes present, whole records only.
std::vector<ObjectRecord> ReadObjectList(ByteReader& r);
std::vector<NodeRecord> ReadNodeList(ByteReader& r);

}  // namespace wire
