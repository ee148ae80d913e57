/*
 * Downloads a town over one connection in three steps, each needing the one before it: the
 * greeting, the node list for an area, then the objects of those nodes in batches. Each request
 * goes through Ask, which bounds the reply by what that request can yield and turns a failed
 * exchange into an error text. One ReplyDeadline is shared by all the requests. The first failure
 * ends the download, and no partial town is returned.
 */
#include "town_download.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "exchange.h"
#include "message_codec.h"
#include "payloads.h"

namespace {

// A reply larger than this is not read: the batches keep theirs near 6 MB.
constexpr uint32_t kMaxReplyLength = 256u << 20;
// 65536 records of 96 bytes are 6291456 bytes. Only a batch made of one larger node can exceed
// that.
constexpr size_t kObjectsPerRequest = 65536;
// At 4 bytes an id, a full list is 256 KiB, inside the 1 MiB limit on a request.
constexpr size_t kIdsPerRequest = 65536;

// Shortens whole seconds only, so nothing is rounded away: 30000 gives "30 s", 1500 gives "1500
// ms".
std::string Seconds(int ms) {
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// error is written only when there is no reply. A new ExchangeFailure value needs its own case
// here, or error keeps what the caller had in it.
std::optional<std::vector<uint8_t>> Ask(WireClient& client, wire::MessageType type, std::span<const uint8_t> payload,
                                        const ReplyDeadline& deadline, uint32_t maxLength, std::string& error) {
    ExchangeResult result =
        Exchange(client, wire::MessageCodec::Instance().Frame(type, payload), maxLength, deadline);
    if (result.reply) return std::move(result.reply);
    switch (result.failure) {
        case ExchangeFailure::NotSent:
            error = "the server closed the connection";
            break;
        case ExchangeFailure::Closed:
            error = "the server closed the connection before its reply was whole";
            break;
        case ExchangeFailure::TooLong:
            error = "a reply longer than the " + std::to_string(maxLength) + " bytes its request can take";
            break;
        case ExchangeFailure::PastDeadline:
            error = "the export was not done within its deadline of " + Seconds(deadline.DeadlineMs()) +
                    " (--deadline)";
            break;
        case ExchangeFailure::Silent:
            error = "no whole reply within " + Seconds(deadline.ReplyTimeoutMs());
            break;
    }
    return std::nullopt;
}

// Header length (type byte, count, records) of a list reply of n records.
uint32_t ListLength(uint64_t records, size_t recordSize) {
    // The sum is made and clamped in 64 bits before it is narrowed. Two objects of 96 bytes give 1
    // + 4 + 192 = 197.
    return uint32_t(std::min<uint64_t>(1 + 4 + records * recordSize, kMaxReplyLength));
}

}  // namespace

// Fills batches greedily in node order. With maxObjects 100, counts of 60, 30, 20, 150 and 5
// become {60, 30}, {20}, {150} and {5}. No nodes give no batches.
std::vector<std::vector<uint32_t>> NodeBatches(const std::vector<ServedNode>& nodes, size_t maxObjects, size_t maxIds) {
    std::vector<std::vector<uint32_t>> batches;
    size_t objects = 0;
    for (const ServedNode& n : nodes) {
        // The empty test comes first because back() on an empty vector is undefined.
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
                                         const DownloadProgress& progress, std::string& error, int replyTimeoutMs,
                                         int deadlineMs) {
    TownDownload town;
    const ReplyDeadline deadline(replyTimeoutMs, deadlineMs);
    auto greeting =
        Ask(client, wire::MessageType::Greeting, {}, deadline, uint32_t(1 + wire::kGreetingSize), error);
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
    auto nodesReply = Ask(client, wire::MessageType::Nodes, area.Encode(), deadline,
                          ListLength(kMostNodes, wire::NodeRecord::kSize), error);
    if (!nodesReply) return std::nullopt;
    auto nodes = ReadNodesReply(*nodesReply, error);
    if (!nodes || !NodeListIsPlausible(*nodes, error)) return std::nullopt;
    // Moved into place before byId is built, since the map points at elements of town.nodes; that
    // vector must not change while the map is in use.
    town.nodes = std::move(*nodes);
    std::unordered_map<uint32_t, const ServedNode*> byId;
    for (const ServedNode& n : town.nodes) byId.emplace(n.id, &n);

    size_t expected = 0;
    for (const ServedNode& n : town.nodes) expected += n.objectCount;
    for (const std::vector<uint32_t>& batch : NodeBatches(town.nodes, kObjectsPerRequest, kIdsPerRequest)) {
        std::vector<ServedNode> asked;
        uint64_t announced = 0;
        for (uint32_t id : batch) {
            // at() finds every id, because the batches are made from the same nodes as the map.
            asked.push_back(*byId.at(id));
            announced += asked.back().objectCount;
        }
        // A reply is read no further than the objects it was asked for.
        auto reply = Ask(client, wire::MessageType::NodeObjects, wire::EncodeNodeIdList(batch), deadline,
                         ListLength(announced, wire::ObjectRecord::kSize), error);
        if (!reply) return std::nullopt;
        auto objects = ReadObjectsReply(*reply, error);
        // Checked before the append, so town.objects only ever grows by batches that answer their
        // request.
        if (!objects || !ObjectsAnswerTheNodes(asked, *objects, error)) return std::nullopt;
        town.objects.insert(town.objects.end(), objects->begin(), objects->end());
        if (progress) progress(town.objects.size(), expected);
    }
    return town;
}
