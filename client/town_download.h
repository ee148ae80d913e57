#pragma once
// The town as a server serves it: greeting, spatial nodes and their objects,
// fetched with the requests any client makes.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reply_readers.h"
#include "wire_client.h"

// A circle on the ground; the nodes it reaches are the town fetched.
struct AroundArea {
    float x = 0, z = 0, radius = 0;
};

struct TownDownload {
    std::string greeting;
    std::vector<ServedNode> nodes;
    // Objects grouped by node, in the order of `nodes`; each record's nodeId names its node.
    std::vector<wire::ObjectRecord> objects;
};

// Called with the objects fetched so far and the number the nodes announce.
using DownloadProgress = std::function<void(size_t done, size_t expected)>;

// Every reply must arrive whole within replyTimeoutMs, and the whole download
// within deadlineMs (0: no deadline); every reply is checked against the node
// list it answers. error says what went wrong.
std::optional<TownDownload> DownloadTown(WireClient& client, const std::optional<AroundArea>& around,
                                         const DownloadProgress& progress, std::string& error,
                                         int replyTimeoutMs = 30000, int deadlineMs = 0);

// The node ids of one NodeObjects request each: at most maxObjects announced
// objects per batch (a node larger than that alone), at most maxIds ids.
std::vector<std::vector<uint32_t>> NodeBatches(const std::vector<ServedNode>& nodes, size_t maxObjects, size_t maxIds);
