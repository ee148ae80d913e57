#include "scene/eviction.h"

#include <algorithm>

std::vector<std::int32_t> ChooseEvictions(std::vector<EvictionCandidate> nodes, std::size_t heldObjects,
                                          std::size_t heldNodes, const StoreBudget& budget, float keepWithin) {
    std::vector<std::int32_t> chosen;
    const auto over = [&] { return heldObjects > budget.objects || heldNodes > budget.nodes; };
    if (!over()) return chosen;
    std::erase_if(nodes, [&](const EvictionCandidate& n) { return !(n.distance > keepWithin); });
    std::sort(nodes.begin(), nodes.end(), [](const EvictionCandidate& a, const EvictionCandidate& b) {
        if (a.lastNeeded != b.lastNeeded) return a.lastNeeded < b.lastNeeded;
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
