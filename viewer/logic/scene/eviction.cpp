#include "scene/eviction.h"

#include <algorithm>
#include <cmath>

std::vector<std::int32_t> ChooseEvictions(std::vector<EvictionCandidate> nodes, std::vector<IncomingNode> incoming,
                                          std::size_t heldObjects, std::size_t heldNodes, const StoreBudget& budget,
                                          float radius) {
    std::vector<std::int32_t> chosen;
    const float keepWithin = radius + budget.margin;
    const auto farOrNan = [](float d) { return std::isnan(d) ? INFINITY : d; };
    for (EvictionCandidate& n : nodes) n.distance = farOrNan(n.distance);
    // Beyond the margin, least recently needed first, then the farthest; the
    // rest only after all of those, the farthest first.
    std::sort(nodes.begin(), nodes.end(), [&](const EvictionCandidate& a, const EvictionCandidate& b) {
        const bool aBeyond = a.distance > keepWithin, bBeyond = b.distance > keepWithin;
        if (aBeyond != bBeyond) return aBeyond;
        if (aBeyond && a.lastNeeded != b.lastNeeded) return a.lastNeeded < b.lastNeeded;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.id < b.id;
    });
    for (IncomingNode& n : incoming) n.distance = farOrNan(n.distance);
    std::stable_sort(incoming.begin(), incoming.end(),
                     [](const IncomingNode& a, const IncomingNode& b) { return a.distance < b.distance; });
    if (incoming.empty()) incoming.push_back({INFINITY, 0, false});

    std::size_t next = 0;
    for (const IncomingNode& in : incoming) {
        const std::size_t newNodes = in.isNew ? 1 : 0;
        const auto fits = [&] {
            return heldObjects + in.objects <= budget.objects && heldNodes + newNodes <= budget.nodes;
        };
        // Sorted as they are, once one may not go for this node, none after it may.
        while (!fits() && next < nodes.size() &&
               (nodes[next].distance > radius || nodes[next].distance > in.distance)) {
            chosen.push_back(nodes[next].id);
            heldObjects -= std::min(heldObjects, nodes[next].objects);
            heldNodes -= std::min<std::size_t>(heldNodes, 1);
            ++next;
        }
        // The rest are farther still: what does not fit is refused.
        if (!fits()) break;
        heldObjects += in.objects;
        heldNodes += newNodes;
    }
    return chosen;
}
