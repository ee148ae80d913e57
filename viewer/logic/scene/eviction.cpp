#include "scene/eviction.h"

#include <algorithm>

std::vector<std::int32_t> ChooseEvictions(std::vector<EvictionCandidate> nodes, std::size_t heldObjects,
                                          std::size_t heldNodes, const StoreBudget& budget, float radius) {
    std::vector<std::int32_t> chosen;
    const auto over = [&] { return heldObjects > budget.objects || heldNodes > budget.nodes; };
    if (!over()) return chosen;
    const float keepWithin = radius + budget.margin;
    std::erase_if(nodes, [&](const EvictionCandidate& n) { return !(n.distance > radius); });
    // Beyond the margin, least recently needed first, then the farthest; the
    // margin's nodes only after all of those, the farthest first.
    std::sort(nodes.begin(), nodes.end(), [&](const EvictionCandidate& a, const EvictionCandidate& b) {
        const bool aBeyond = a.distance > keepWithin, bBeyond = b.distance > keepWithin;
        if (aBeyond != bBeyond) return aBeyond;
        if (aBeyond && a.lastNeeded != b.lastNeeded) return a.lastNeeded < b.lastNeeded;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.id < b.id;
    });
    for (const EvictionCandidate& n : nodes) {
        if (!over()) break;
        chosen.push_back(n.id);
        heldObjects -= std::min(heldObjects, n.objects);
        heldNodes -= std::min<std::size_t>(heldNodes, 1);
    }
    return chosen;
}
