#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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
    QueryResult HandleQuery(const Query& q, size_t maxReplyBytes, std::vector<uint8_t>& reply) const;

    const NodeDirectory& Nodes() const { return nodes_; }

    // The size of the largest reply message HandleQuery can make for this
    // request, found without doing the work, so that a waiting query can be
    // charged for what it will cost.
    size_t ReplyBound(std::span<const uint8_t> message) const;

    // At most this many ids of a NodeObjects request are read.
    static constexpr uint32_t kMaxRequestedNodes = 65536;

private:
    const object::ServerScene& demoScene_;
    const object::ServerScene& town_;
    int32_t objectsLimit_;
    NodeDirectory nodes_;
};

}  // namespace net
