/*
 * Answers queries by copying records that the constructor encoded once, so a request costs a
 * lookup and a copy. HandleQuery works out the payload size first. If the message would pass
 * maxReplyBytes it returns that size with true and leaves reply untouched, otherwise it sizes
 * reply exactly and fills it in order. ReplyBound repeats the same size arithmetic without
 * building a reply, so a change to a payload's layout has to be made in both.
 */
#include "request_handler.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "message_codec.h"
#include "message_framing.h"
#include "payloads.h"
#include "describe.h"

namespace net {

namespace {

using wire::MessageHeader;
using wire::MessageType;

// Sizes reply for payloadSize bytes (unzeroed: every byte is written once)
// and writes its header; the payload follows through the returned writer.
wire::ByteWriter StartReply(ReplyBytes& reply, uint8_t type, size_t payloadSize) {
    reply.resize(MessageHeader::kSize + payloadSize);
    wire::ByteWriter w(reply);
    MessageHeader h;
    // Taking a counter changes the codec's shared state, so callers start a reply only after the
    // size check, and a refused reply uses up no counter.
    h.counter = wire::MessageCodec::Instance().TakeSendCounter();
    // The length on the wire counts the type byte as well as the payload: a payload of 4 bytes
    // gives 5.
    h.length = static_cast<uint32_t>(payloadSize + 1);
    h.type = type;
    h.Write(w);
    return w;
}

// The limit covers header and payload together and is inclusive: a message of exactly
// maxReplyBytes still goes out.
bool TooLarge(size_t payload, size_t maxReplyBytes) { return MessageHeader::kSize + payload > maxReplyBytes; }

size_t ObjectListSize(size_t count) { return wire::kCountSize + count * wire::ObjectRecord::kSize; }

// Object list replies: the count, then records copied from their encoded bytes.
class ObjectListReply {
public:
    ObjectListReply(ReplyBytes& reply, uint8_t type, size_t count) {
        wire::ByteWriter w = StartReply(reply, type, ObjectListSize(count));
        w.U32(static_cast<uint32_t>(count));
        // Points into reply just past the header and the count, so reply must not be resized while
        // records are being copied.
        at_ = reply.data() + w.Position();
    }
    // Nothing here checks the end of the buffer: the caller may copy no more records than the
    // count given to the constructor, and fewer would leave unwritten bytes in the reply.
    void CopyRecord(const uint8_t* record) {
        std::memcpy(at_, record, wire::ObjectRecord::kSize);
        at_ += wire::ObjectRecord::kSize;
    }
    void CopyRecord(const uint8_t* record, uint32_t nodeId) {
        std::memcpy(at_, record, wire::ObjectRecord::kSize);
        // The node id is set in the copy, so the one encoded record serves both Area and
        // NodeObjects replies.
        wire::SetEncodedNodeId(std::span<uint8_t, wire::ObjectRecord::kSize>(at_, wire::ObjectRecord::kSize), nodeId);
        at_ += wire::ObjectRecord::kSize;
    }

private:
    uint8_t* at_ = nullptr;
};

}  // namespace

wire::ObjectRecord RecordOf(const object::SceneObject& o) {
    wire::ObjectRecord r;
    object::Describe(o, r);
    return r;
}

NodeDirectory BuildNodeDirectory(const object::ServerScene& town) {
    std::vector<GridNode> grid;
    grid.reserve(town.nodes().size());
    for (const object::SceneNode& n : town.nodes())
        grid.push_back({{n.CentreX(), n.CentreY(), n.CentreZ()}, n.aabbHalf});
    std::vector<PlacedObject> placed;
    placed.reserve(town.GetAllObjects().size());
    for (const object::SceneObject& o : town.GetAllObjects()) {
        wire::ObjectRecord r = RecordOf(o);
        placed.push_back({r.id, r.position, r.turn, r.halfExtents});
    }
    return NodeDirectory(grid, placed);
}

// The town is kept by reference and must outlive the handler. The demo scene is read only during
// construction, as its records are copied into demoList_.
RequestHandler::RequestHandler(const object::ServerScene& demoScene, const object::ServerScene& town,
                               int32_t objectsLimit)
    : town_(town), objectsLimit_(objectsLimit), nodes_(BuildNodeDirectory(town)), townRecords_(town.GetAllObjects()) {
    town.QueryIndex();  // built before the first request, not by it
    const EncodedRecords demo(demoScene.GetAllObjects());
    demoList_.resize(ObjectListSize(demo.Count()));
    wire::ByteWriter count(demoList_);
    count.U32(static_cast<uint32_t>(demo.Count()));
    const auto records = demo.Range(0, demo.Count());
    std::copy(records.begin(), records.end(), demoList_.begin() + wire::kCountSize);

    // One entry more than there are nodes, for the closing end.
    nodeFirst_.reserve(nodes_.NodeCount() + 1);
    nodeRecords_.resize(nodes_.NodeCount() * wire::NodeRecord::kSize);
    wire::ByteWriter w(nodeRecords_);
    for (uint32_t nodeId = 0; nodeId < nodes_.NodeCount(); ++nodeId) {
        const NodeDirectory::Node& n = nodes_.NodeAt(nodeId);
        // The fields add up to the 36 bytes of a record: id 4, centre 12, half extents 12, object
        // count 4 and a zero word 4.
        w.U32(n.id);
        for (float v : n.centre) w.F32(v);
        for (float v : n.halfExtents) w.F32(v);
        w.U32(n.objectCount);
        w.U32(0);
        // Noted before the node's own slots are added, so it is where they begin. Nodes with 2, 0
        // and 3 objects give 0, 2, 2 and the closing 5, and the empty node gets the empty range 2
        // to 2.
        nodeFirst_.push_back(static_cast<uint32_t>(nodeSlots_.size()));
        // The directory is made of the town's objects: every id is found.
        for (uint32_t objectId : nodes_.ObjectsOf(nodeId))
            nodeSlots_.push_back(static_cast<uint32_t>(town.FindObject(objectId) - town.GetAllObjects().data()));
    }
    // Closes the last node's range; without it, reading nodeFirst_[nodeId + 1] for that node would
    // run past the end.
    nodeFirst_.push_back(static_cast<uint32_t>(nodeSlots_.size()));
}

QueryResult RequestHandler::HandleQuery(const Query& q, size_t maxReplyBytes, ReplyBytes& reply) const {
    auto message = wire::ParseMessage(q.message);
    // A message that does not parse gets the default result with reply untouched, the same as a
    // type the switch does not handle.
    if (!message) return {};
    wire::ByteReader in(message->payload);
    uint8_t type = message->header.type;
    switch (static_cast<MessageType>(type)) {
        case MessageType::Greeting: {
            StartReply(reply, type, wire::kGreetingSize).Bytes(wire::EncodeGreeting(wire::GreetingText()));
            return {static_cast<uint32_t>(wire::kGreetingSize), false};
        }
        case MessageType::WholeScene: {
            if (TooLarge(demoList_.size(), maxReplyBytes)) return {static_cast<uint32_t>(demoList_.size()), true};
            StartReply(reply, type, demoList_.size()).Bytes(demoList_);
            return {static_cast<uint32_t>(demoList_.size()), false};
        }
        case MessageType::Area: {
            // A short payload leaves the missing fields 0.
            wire::PointRadius p = wire::PointRadius::Read(in);
            // One buffer per thread: it can keep its memory from one request to the next, and
            // threads answering at the same time do not share it.
            thread_local std::vector<uint32_t> found;
            town_.QueryIndex().Find(p.x, p.y, p.z, p.radius, objectsLimit_, found);
            const size_t payload = ObjectListSize(found.size());
            if (TooLarge(payload, maxReplyBytes)) return {static_cast<uint32_t>(payload), true};
            ObjectListReply out(reply, type, found.size());
            // The records lie scattered over the whole town's: each is asked
            // for from memory a few copies ahead, so the copy does not wait.
            constexpr size_t kAhead = 8;
            const size_t n = found.size();
            for (size_t i = 0; i < n; ++i) {
                // Keeps the look-ahead inside found: with 10 results only the first two rounds
                // prefetch, for records 8 and 9.
                if (i + kAhead < n) {
                    const uint8_t* ahead = townRecords_.Record(found[i + kAhead]);
                    __builtin_prefetch(ahead);
                    // The last byte is asked for too, since a record may reach into another cache
                    // line than the one it starts in.
                    __builtin_prefetch(ahead + wire::ObjectRecord::kSize - 1);
                }
                out.CopyRecord(townRecords_.Record(found[i]));
            }
            return {static_cast<uint32_t>(payload), false};
        }
        case MessageType::Nodes: {
            wire::PointRadius p = wire::PointRadius::Read(in);
            // Nodes are looked up by x and z only; the y of the request plays no part.
            std::vector<NodeDirectory::Node> found = nodes_.NodesAround(p.x, p.z, p.radius);
            size_t payload = wire::kCountSize + found.size() * wire::NodeRecord::kSize;
            if (TooLarge(payload, maxReplyBytes)) return {static_cast<uint32_t>(payload), true};
            wire::ByteWriter w = StartReply(reply, type, payload);
            w.U32(static_cast<uint32_t>(found.size()));
            // The node's id is also its place in nodeRecords_: node 3 starts at byte 108, 3 times
            // 36.
            for (const NodeDirectory::Node& n : found)
                w.Bytes(
                    std::span(nodeRecords_).subspan(size_t{n.id} * wire::NodeRecord::kSize, wire::NodeRecord::kSize));
            return {static_cast<uint32_t>(payload), false};
        }
        case MessageType::NodeObjects: {
            uint32_t count = in.U32();
            // The count is the client's claim, so it is cut down before it sizes the vector.
            if (count > kMaxRequestedNodes) count = kMaxRequestedNodes;
            // No more ids than the payload really holds: a count of 1000 with 10 bytes left
            // becomes 2, and the odd 2 bytes are ignored.
            if (count > in.Remaining() / 4) count = static_cast<uint32_t>(in.Remaining() / 4);
            std::vector<uint32_t> ids(count);
            size_t objects = 0;
            for (uint32_t& id : ids) {
                id = in.U32();
                // This total sizes the reply, so the copy loop below must write exactly as many
                // records. An id that appears twice is counted twice and copied twice.
                objects += nodes_.ObjectsOf(id).size();
            }
            size_t payload = ObjectListSize(objects);
            if (TooLarge(payload, maxReplyBytes)) return {static_cast<uint32_t>(payload), true};
            ObjectListReply out(reply, type, objects);
            for (uint32_t nodeId : ids) {
                // An id past the last node has no entry in nodeFirst_ and must be skipped before
                // it is used as an index.
                if (nodeId >= nodes_.NodeCount()) continue;
                for (uint32_t k = nodeFirst_[nodeId]; k < nodeFirst_[nodeId + 1]; ++k)
                    out.CopyRecord(townRecords_.Record(nodeSlots_[k]), nodeId);
            }
            return {static_cast<uint32_t>(payload), false};
        }
    }
    return {};
}

// Counts the whole message with its header, while the size in HandleQuery's result is the payload
// alone. A message that does not parse or has an unhandled type gives 0.
size_t RequestHandler::ReplyBound(std::span<const uint8_t> message) const {
    auto parsed = wire::ParseMessage(message);
    if (!parsed) return 0;
    switch (static_cast<MessageType>(parsed->header.type)) {
        case MessageType::Greeting:
            return MessageHeader::kSize + wire::kGreetingSize;
        case MessageType::WholeScene:
            return MessageHeader::kSize + demoList_.size();
        case MessageType::Area: {
            // A negative limit is raised to 0 before the cast, which would otherwise turn it into
            // a huge size. With a limit of 100 and a town of 40 objects the bound is 40 records.
            size_t cap = static_cast<size_t>(std::max(objectsLimit_, 0));
            return MessageHeader::kSize + ObjectListSize(std::min(cap, town_.GetAllObjects().size()));
        }
        case MessageType::Nodes:
            // The radius is not looked at, so this assumes that every node matches.
            return MessageHeader::kSize + wire::kCountSize + nodes_.NodeCount() * wire::NodeRecord::kSize;
        case MessageType::NodeObjects: {
            // The same ids HandleQuery reads.
            wire::ByteReader in(parsed->payload);
            uint32_t count = in.U32();
            if (count > kMaxRequestedNodes) count = kMaxRequestedNodes;
            if (count > in.Remaining() / 4) count = static_cast<uint32_t>(in.Remaining() / 4);
            size_t objects = 0;
            // Adds up the same lists as HandleQuery, repeated ids included, so this is the exact
            // size and not just a ceiling.
            for (uint32_t i = 0; i < count; ++i) objects += nodes_.ObjectsOf(in.U32()).size();
            return MessageHeader::kSize + ObjectListSize(objects);
        }
    }
    return 0;
}

}  // namespace net
