/*
 * Turns the bytes of a reply into typed values, or into an error text at the first thing that does
 * not hold. The three readers share one path: strip and check the header, then, for lists, check
 * the count before allocating or reading records. Two further checks work on the parsed values:
 * one on a node list by itself, one comparing the objects received with the nodes they were asked
 * for. The error text is written only on failure.
 */
#include "reply_readers.h"

#include <unordered_map>
#include <unordered_set>

#include "byte_reader.h"
#include "message_header.h"
#include "node_record.h"
#include "payloads.h"

namespace {

// The count in front of a list, refused when the records it announces are not all there.
std::optional<uint32_t> ListCount(wire::ByteReader& r, size_t recordSize, std::string& error) {
    const uint32_t count = r.U32();
    // The match is exact, so bytes left over after the last record are refused as well as missing
    // ones. A count of 0 with nothing behind it passes and gives an empty list, which callers can
    // tell from nullopt.
    if (!r.Ok() || r.Remaining() != size_t{count} * recordSize) {
        error = "a list reply whose count does not match its length";
        return std::nullopt;
    }
    return count;
}

}  // namespace

std::optional<std::span<const uint8_t>> ReplyPayload(std::span<const uint8_t> message, wire::MessageType expected,
                                                     std::string& error) {
    wire::ByteReader r(message);
    const wire::MessageHeader h = wire::MessageHeader::Read(r);
    // Once this passes, the message holds a whole header, which the subspan at the end relies on.
    if (!r.Ok() || h.MessageSize() != message.size()) {
        error = "a reply cut short";
        return std::nullopt;
    }
    if (h.Type() != expected) {
        error = "a reply of type " + std::to_string(h.type) + " where " + std::to_string(static_cast<int>(expected)) +
                " was asked for";
        return std::nullopt;
    }
    // A view into the caller's bytes, not a copy: the message must outlive it.
    return message.subspan(wire::MessageHeader::kSize);
}

std::optional<std::string> ReadGreetingReply(std::span<const uint8_t> message, std::string& error) {
    const auto payload = ReplyPayload(message, wire::MessageType::Greeting, error);
    if (!payload) return std::nullopt;
    if (payload->size() != wire::kGreetingSize) {
        error = "a greeting of " + std::to_string(payload->size()) + " bytes";
        return std::nullopt;
    }
    wire::ByteReader r(*payload);
    return wire::ReadGreeting(r);
}

std::optional<std::vector<ServedNode>> ReadNodesReply(std::span<const uint8_t> message, std::string& error) {
    const auto payload = ReplyPayload(message, wire::MessageType::Nodes, error);
    if (!payload) return std::nullopt;
    wire::ByteReader r(*payload);
    const auto count = ListCount(r, wire::NodeRecord::kSize, error);
    if (!count) return std::nullopt;
    // The allocation is bounded by what arrived, because ListCount has already matched the count
    // to the bytes present.
    std::vector<ServedNode> nodes(*count);
    for (ServedNode& n : nodes) {
        n.id = r.U32();
        for (float& v : n.centre) v = r.F32();
        for (float& v : n.halfExtents) v = r.F32();
        n.objectCount = r.U32();
        // These four bytes are not kept, but must be stepped over so that the next id is read from
        // the start of its record.
        r.Skip(4);
    }
    return nodes;
}

std::optional<std::vector<wire::ObjectRecord>> ReadObjectsReply(std::span<const uint8_t> message, std::string& error) {
    const auto payload = ReplyPayload(message, wire::MessageType::NodeObjects, error);
    if (!payload) return std::nullopt;
    wire::ByteReader r(*payload);
    const auto count = ListCount(r, wire::ObjectRecord::kSize, error);
    if (!count) return std::nullopt;
    std::vector<wire::ObjectRecord> objects;
    objects.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        // The check runs on the raw bytes before Read takes the same record from the reader. One
        // bad record drops the whole reply, including the objects already read.
        const auto bytes = r.Rest().first<wire::ObjectRecord::kSize>();
        if (!wire::ChecksumMatches(bytes)) {
            error = "object record " + std::to_string(i) + " fails its check byte";
            return std::nullopt;
        }
        objects.push_back(wire::ObjectRecord::Read(r));
    }
    return objects;
}

bool NodeListIsPlausible(const std::vector<ServedNode>& nodes, std::string& error) {
    // Tested first, so that the set below is never reserved for more than kMostNodes entries.
    if (nodes.size() > kMostNodes) {
        error = "a node list of " + std::to_string(nodes.size()) + " nodes, more than any town has (" +
                std::to_string(kMostNodes) + ")";
        return false;
    }
    std::unordered_set<uint32_t> seen;
    seen.reserve(nodes.size());
    // The sum cannot wrap: at most 2^20 nodes, each announcing less than 2^32 objects, stay below
    // 2^52.
    uint64_t objects = 0;
    for (const ServedNode& n : nodes) {
        if (!seen.insert(n.id).second) {
            error = "a node list that names node " + std::to_string(n.id) + " twice";
            return false;
        }
        objects += n.objectCount;
    }
    if (objects > kMostObjects) {
        error = "a node list announcing " + std::to_string(objects) + " objects, more than any town has (" +
                std::to_string(kMostObjects) + ")";
        return false;
    }
    return true;
}

// Keeps a countdown per node, starting at the announced number and lowered by each object. If node
// 7 announced 2 objects, a third finds 0 left and is refused as one too many, while a single one
// leaves 1 for the last loop to report. The objects may come in any order.
bool ObjectsAnswerTheNodes(const std::vector<ServedNode>& asked, const std::vector<wire::ObjectRecord>& objects,
                           std::string& error) {
    std::unordered_map<uint32_t, uint64_t> left;
    for (const ServedNode& n : asked) left[n.id] += n.objectCount;
    for (const wire::ObjectRecord& o : objects) {
        const auto node = left.find(o.nodeId);
        if (node == left.end()) {
            error = "object " + std::to_string(o.id) + " of node " + std::to_string(o.nodeId) + ", which was not asked for";
            return false;
        }
        if (node->second == 0) {
            error = "more objects for node " + std::to_string(o.nodeId) + " than its node record announced";
            return false;
        }
        --node->second;
    }
    // Shortages show only after all objects are counted. Walking the asked list reports the first
    // short node in request order, which the unordered map would not give.
    for (const ServedNode& n : asked) {
        if (left[n.id] != 0) {
            error = "fewer objects for node " + std::to_string(n.id) + " than the " + std::to_string(n.objectCount) +
                    " its node record announced";
            return false;
        }
    }
    return true;
}
