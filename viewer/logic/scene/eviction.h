#pragma once
// Which held nodes to let go once the store is over its budget, until it fits
// again: first nodes beyond the streaming radius plus a margin, least recently
// needed first (the farther first among equals); only when those are not
// enough, nodes within the margin, the farthest first. Nodes within the
// radius are never let go.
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

// heldObjects and heldNodes are the store's totals.
std::vector<std::int32_t> ChooseEvictions(std::vector<EvictionCandidate> nodes, std::size_t heldObjects,
                                          std::size_t heldNodes, const StoreBudget& budget, float radius);
