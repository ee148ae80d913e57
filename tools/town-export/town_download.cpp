/*
 * Fetches a town over one connection as a strict series of requests and replies: the greeting, the
 * nodes in the wanted area, then the objects of those nodes in batches. Ask carries out each
 * exchange, and NodeBatches decides which node ids travel together. Any failed exchange or
 * unreadable reply abandons the whole download with an error.
 */
#include "town_download.h"

#include <limits>

#include "message_codec.h"
#include "payloads.h"

namespace {

// A reply larger than this is not read: the batches keep theirs near 6 MB.
constexpr uint32_t kMaxReplyLength = 256u << 20;
constexpr size_t kObjectsPerRequest = 65536;
constexpr size_t kIdsPerRequest = 65536;

std::optional<std::vector<uint8_t>> Ask(WireClient& client, wire::MessageType type, std::span<const uint8_t> payload,
                                        int timeoutMs, std::string& error) {
    if (!client.Send(wire::MessageCodec::Instance().Frame(type, payload))) {
        error = "the server closed the connection";
        return std::nullopt;
    }
    auto reply = client.ReadMessage(timeoutMs, kMaxReplyLength);
    if (!reply) error = "no whole reply within " + std::to_string(timeoutMs / 1000) + " s";
    return reply;
}

}  // namespace

// Keeps the order of the nodes and starts a new batch when the next node would break a limit. With
// maxObjects 100 and nodes of 60, 50, 200 and 10 objects, each node gets a batch of its own.
std::vector<std::vector<uint32_t>> NodeBatches(const std::vector<ServedNode>& nodes, size_t maxObjects, size_t maxIds) {
    std::vector<std::vector<uint32_t>> batches;
    size_t objects = 0;
    for (const ServedNode& n : nodes) {
        // The object limit is tested only on a batch that already has an id, so a node above the
        // limit by itself is still requested, alone.
        if (batches.empty() || batches.back().size() >= maxIds ||
            (!batches.back().empty() && objects + n.objectCount > maxObjects)) {
            batches.emplace_back();
            objects = 0;
        }
        batches.back().push_back(n.id);
        objects += n.objectCount;
    }
    return batches;
}

std::optional<TownDownload> DownloadTown(WireClient& client, const std::optional<AroundArea>& around,
                                         const DownloadProgress& progress, std::string& error, int replyTimeoutMs) {
    TownDownload town;
    auto greeting = Ask(client, wire::MessageType::Greeting, {}, replyTimeoutMs, error);
    if (!greeting) return std::nullopt;
    auto text = ReadGreetingReply(*greeting, error);
    if (!text) return std::nullopt;
    town.greeting = *text;

    wire::PointRadius area;
    if (around) {
        area.x = around->x;
        area.z = around->z;
        area.radius = around->radius;
    } else {
        area.radius = std::numeric_limits<float>::max();  // every node of the town
    }
    auto nodesReply = Ask(client, wire::MessageType::Nodes, area.Encode(), replyTimeoutMs, error);
    if (!nodesReply) return std::nullopt;
    auto nodes = ReadNodesReply(*nodesReply, error);
    if (!nodes) return std::nullopt;
    town.nodes = std::move(*nodes);

    size_t expected = 0;
    // This total comes from the counts in the node list and serves the progress display; it is not
    // compared with the objects received.
    for (const ServedNode& n : town.nodes) expected += n.objectCount;
    for (const std::vector<uint32_t>& batch : NodeBatches(town.nodes, kObjectsPerRequest, kIdsPerRequest)) {
        auto reply = Ask(client, wire::MessageType::NodeObjects, wire::EncodeNodeIdList(batch), replyTimeoutMs, error);
        if (!reply) return std::nullopt;
        auto objects = ReadObjectsReply(*reply, error);
        if (!objects) return std::nullopt;
        town.objects.insert(town.objects.end(), objects->begin(), objects->end());
        if (progress) progress(town.objects.size(), expected);
    }
    return town;
}
