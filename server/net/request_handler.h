#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "encoded_records.h"
#include "network_engine.h"
#include "node_directory.h"
#include "object_record.h"
#include "scene.h"

namespace net {

// The object record of a town object as the viewers receive it.
wire::ObjectRecord RecordOf(const object::SceneObject& o);

// The town's node directory: each object by the turn its record carries.
NodeDirectory BuildNodeDirectory(const object::ServerScene& town);

// Answers requests from the two scenes, which never change once built, so
// any thread may call it without a lock.
class RequestHandler {
public:
    RequestHandler(const object::ServerScene& demoScene, const object::ServerScene& town, int32_t objectsLimit);

    // The reply message for a query; payloadBytes is the payload size (0 for
    // a type that gets no reply).
    QueryResult HandleQuery(const Query& q, size_t maxReplyBytes, ReplyBytes& reply) const;

    const NodeDirectory& Nodes() const { return nodes_; }

    // The size of the largest reply message HandleQuery can make for this
    // request, found without doing the work, so that a waiting query can be
    // charged for what it will cost.
    size_t ReplyBound(std::span<const uint8_t> message) const;

    // At most this many ids of a NodeObjects request are read.
    static constexpr uint32_t kMaxRequestedNodes = 65536;

private:
    const object::ServerScene& town_;
    int32_t objectsLimit_;
    NodeDirectory nodes_;
    // The WholeScene payload: count and records.
    std::vector<uint8_t> demoList_;
    // Town records in the scene's order, for Area replies.
    EncodedRecords townRecords_;
    // The town objects of each node by their index in the town, in the
    // directory's order: node n's are nodeSlots_[nodeFirst_[n] .. nodeFirst_[n + 1]).
    // A second copy of the records, one with node ids, would double the
    // largest part of the server's memory.
    std::vector<uint32_t> nodeSlots_;
    std::vector<uint32_t> nodeFirst_;
    // The Nodes reply's 36-byte records, by node id.
    std::vector<uint8_t> nodeRecords_;
};

}  // namespace net
