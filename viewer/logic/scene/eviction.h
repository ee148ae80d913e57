#pragma once
// Which held nodes to let go so that the incoming nodes fit the store's
// budget, the nearest incoming first: first nodes beyond the streaming radius
// plus a margin, least recently needed first (the farther first among
// equals); then the others, the farthest first. A node within the radius goes
// only for an incoming node nearer than itself, so the nodes around the
// camera are always held and the farthest are the ones refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct StoreBudget {
    // Default: a town of 30 x 30 cells never reaches it, a radius of 600
    // in the densest town holds about 40,000 objects.
    std::size_t objects = 50000;
    // Nodes are capped too, so a server naming ever new empty nodes is bounded.
    std::size_t nodes = 12500;
    float margin = 100.0f;

    // A budget of n objects, with nodes capped at a quarter of it.
    static StoreBudget ForObjects(std::size_t n) { return {n, std::max<std::size_t>(n / 4, 64)}; }
};

struct EvictionCandidate {
    std::int32_t id = 0;
    float distance = 0;  // from the streaming point, over the ground
    std::uint64_t lastNeeded = 0;
    std::size_t objects = 0;
};

// A node whose records wait to be ingested.
struct IncomingNode {
    float distance = 0;  // infinite for a node the store cannot place
    std::size_t objects = 0;
    bool isNew = false;  // not in the store yet: takes a node of the budget
};

// heldObjects and heldNodes are the store's totals. Without incoming nodes it
// only brings an overfull store back within its budget.
std::vector<std::int32_t> ChooseEvictions(std::vector<EvictionCandidate> nodes, std::vector<IncomingNode> incoming,
                                          std::size_t heldObjects, std::size_t heldNodes, const StoreBudget& budget,
                                          float radius);
