#pragma once
// The area query by its definition, for checking the fast one.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "area_index.h"
#include "scene.h"

namespace town_testing {

// Objects entered into some node whose distance is at most r; capped to the
// nearest (equal distances by id), else ascending by id.
inline std::vector<const object::SceneObject*> BruteForceArea(const object::Scene& scene, float x, float y, float z,
                                                              float r, int32_t limit) {
    std::vector<uint32_t> inNodes;
    for (const object::SceneNode& n : scene.nodes()) inNodes.insert(inNodes.end(), n.ids.begin(), n.ids.end());
    std::sort(inNodes.begin(), inNodes.end());
    inNodes.erase(std::unique(inNodes.begin(), inNodes.end()), inNodes.end());
    std::vector<std::pair<double, const object::SceneObject*>> found;
    for (uint32_t id : inNodes) {
        const object::SceneObject* o = scene.FindObject(id);
        const double dx = double(o->transform[12]) - x, dz = double(o->transform[14]) - z;
        const double d = std::sqrt(dx * dx + double(y) * y + dz * dz);
        if (d <= r) found.push_back({d, o});
    }
    if (found.size() > size_t(std::max(limit, 0))) {
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (a.first == b.first && a.second->id < b.second->id);
        });
        found.resize(size_t(std::max(limit, 0)));
    }
    std::vector<const object::SceneObject*> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Runs check with each build of the capped query's weighing that the
// processor runs (the narrow one always), so that a fault in either shows.
template <typename Check>
void WithEachWeighing(Check check) {
    struct Restore {
        ~Restore() { object::AreaIndex::ForceNarrowWeighing(false); }
    } restore;
    for (bool narrow : {true, false}) {
        if (!narrow && !object::AreaIndex::HasWideWeighing()) continue;
        object::AreaIndex::ForceNarrowWeighing(narrow);
        SCOPED_TRACE(narrow ? "narrow weighing" : "wide weighing");
        check();
    }
}

}  // namespace town_testing
