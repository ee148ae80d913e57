/*
 * Judges a reply in layers: the header, then type and length, then the payload by the layout its
 * type calls for. Later checks lean on earlier ones, so the first failure ends the work and its
 * text is returned. The ids of an accepted node list can then be pulled out without looking at
 * type or length again.
 */
#include "reply_check.h"

#include <algorithm>

#include "message_framing.h"
#include "object_record.h"
#include "payloads.h"

namespace {

using wire::MessageHeader;
using wire::MessageType;

}  // namespace

std::string CheckReply(uint8_t requestType, std::span<const uint8_t> reply, std::span<const uint32_t> requestedNodes) {
    auto message = wire::ParseMessage(reply);
    if (!message) return "reply shorter than a header";
    const MessageHeader& h = message->header;
    if (h.type != requestType)
        return "reply of type " + std::to_string(h.type) + " to a request of type " + std::to_string(requestType);
    if (h.MessageSize() != reply.size()) return "length field does not match the reply";
    std::span<const uint8_t> payload = message->payload;
    switch (static_cast<MessageType>(requestType)) {
        case MessageType::Greeting: {
            if (payload.size() != wire::kGreetingSize) return "greeting is not 128 bytes";
            // The text ends at the first zero byte, or takes the whole payload when there is none.
            std::string text(reinterpret_cast<const char*>(payload.data()),
                             std::find(payload.begin(), payload.end(), 0) - payload.begin());
            if (text != wire::GreetingText()) return "unexpected greeting: " + text;
            return "";
        }
        case MessageType::Nodes: {
            wire::ByteReader r(payload);
            // Held in 64 bits so that the product below cannot wrap; in 32 bits a huge count could
            // wrap round and match a short payload.
            uint64_t count = r.U32();
            if (payload.size() != wire::kCountSize + count * wire::NodeRecord::kSize)
                return "node count does not match";
            return "";
        }
        case MessageType::WholeScene:
        case MessageType::Area:
        case MessageType::NodeObjects: {
            wire::ByteReader r(payload);
            uint64_t count = r.U32();
            if (payload.size() != wire::kCountSize + count * wire::ObjectRecord::kSize)
                return "object count does not match";
            for (uint64_t i = 0; i < count; ++i) {
                // The size check above guarantees that this slice lies inside the payload.
                auto record = payload.subspan(wire::kCountSize + i * wire::ObjectRecord::kSize)
                                  .first<wire::ObjectRecord::kSize>();
                if (!wire::ChecksumMatches(record)) return "record " + std::to_string(i) + " fails its checksum";
                // Only this type is held to the requested ids, and with the default empty list any
                // record in it is refused. WholeScene and Area records need just their checksum.
                if (requestType == static_cast<uint8_t>(MessageType::NodeObjects)) {
                    wire::ByteReader nr(record.subspan(wire::ObjectRecord::kNodeIdOffset, 4));
                    uint32_t node = nr.U32();
                    if (std::find(requestedNodes.begin(), requestedNodes.end(), node) == requestedNodes.end())
                        return "record of node " + std::to_string(node) + " that was not asked for";
                }
            }
            return "";
        }
    }
    return "reply to a request that gets none";
}

// The reply must be at least a header long, as subspan does not check it. The id opens each
// record, so skipping kSize - 4 bytes lands on the next one.
std::vector<uint32_t> NodeIdsOf(std::span<const uint8_t> reply) {
    wire::ByteReader r(reply.subspan(MessageHeader::kSize));
    uint32_t count = r.U32();
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        ids.push_back(r.U32());
        r.Skip(wire::NodeRecord::kSize - 4);
    }
    return ids;
}
