#pragma once
// The area query's yardstick: a bulk-loaded R*-tree over the ground points of
// the objects some node holds, each entry its point and the object's index in
// the scene (no look-up of the object per entry), asked for the k nearest
// (k = cap + 1) and the answer sorted. Used by the query benchmark and by the
// bench-only server that answers Area requests with it.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include "area_index.h"
#include "scene.h"

namespace town_bench {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using RtreePoint = bg::model::point<float, 2, bg::cs::cartesian>;
using RtreeBox = bg::model::box<RtreePoint>;
using RtreeEntry = std::pair<RtreePoint, uint32_t>;  // ground point, index in the scene's objects
using Rtree = bgi::rtree<RtreeEntry, bgi::rstar<16>>;

struct Found {
    double distance;
    uint32_t index;  // in the scene's objects, which are in id order
};

// The answer's last step: the cap keeps the nearest (equal distances by
// index), otherwise ascending indices.
inline void FinishFound(std::vector<Found>& found, int32_t limit) {
    const size_t cap = size_t(std::max(limit, 0));
    if (found.size() > cap) {
        std::partial_sort(found.begin(), found.begin() + ptrdiff_t(cap), found.end(),
                          [](const Found& a, const Found& b) {
                              return a.distance < b.distance || (a.distance == b.distance && a.index < b.index);
                          });
        found.resize(cap);
    } else {
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.index < b.index; });
    }
}

inline double EntryDistance(const RtreeEntry& e, float x, float y, float z) {
    return object::GroundDistance(bg::get<0>(e.first), bg::get<1>(e.first), x, double(y) * y, z);
}

// Only objects that some node holds can be found.
inline std::unique_ptr<Rtree> BuildRtree(const object::Scene& scene) {
    const auto objects = scene.GetAllObjects();
    std::vector<bool> held(objects.size());
    for (const object::SceneNode& n : scene.nodes())
        for (uint32_t id : n.ids)
            if (const object::SceneObject* o = scene.FindObject(id)) held[size_t(o - objects.data())] = true;
    std::vector<RtreeEntry> entries;
    for (uint32_t i = 0; i < objects.size(); ++i)
        if (held[i]) entries.push_back({RtreePoint(objects[i].transform[12], objects[i].transform[14]), i});
    return std::make_unique<Rtree>(entries.begin(), entries.end());
}

// Uncapped, the k of the nearest query is the whole tree, the query box
// keeps the search to the radius.
inline void NearestUpToRadius(const Rtree& tree, float x, float y, float z, float radius, std::vector<Found>& found) {
    found.clear();
    const double reach2 = double(radius) * radius - double(y) * y;
    if (!(reach2 >= 0)) return;
    const float h = float(std::sqrt(reach2)) + 0.01f;
    thread_local std::vector<RtreeEntry> near;
    near.clear();
    tree.query(bgi::intersects(RtreeBox(RtreePoint(x - h, z - h), RtreePoint(x + h, z + h))) &&
                   bgi::nearest(RtreePoint(x, z), unsigned(tree.size())),
               std::back_inserter(near));
    for (const RtreeEntry& e : near) {
        const double d = EntryDistance(e, x, y, z);
        if (d <= radius) found.push_back({d, e.second});
    }
    FinishFound(found, std::numeric_limits<int32_t>::max());
}

// The cap + 1 nearest tell whether more than the cap lie within the radius;
// the tree breaks distance ties arbitrarily, so it is asked for more while
// the last one it gave ties the cap-th. The answer in found, in its order.
inline void NearestByRtree(const Rtree& tree, float x, float y, float z, float radius, int32_t limit,
                           std::vector<Found>& found) {
    found.clear();
    const size_t cap = size_t(std::max(limit, 0));
    if (cap == 0 || tree.empty()) return;
    if (cap >= tree.size()) return NearestUpToRadius(tree, x, y, z, radius, found);
    thread_local std::vector<RtreeEntry> nearest;
    for (size_t k = cap + 1;; k *= 2) {
        nearest.clear();
        tree.query(bgi::nearest(RtreePoint(x, z), unsigned(std::min(k, tree.size()))), std::back_inserter(nearest));
        found.clear();
        double farthest = 0;
        for (const RtreeEntry& e : nearest) {
            const double d = EntryDistance(e, x, y, z);
            farthest = std::max(farthest, d);
            if (d <= radius) found.push_back({d, e.second});
        }
        if (found.size() <= cap || k >= tree.size()) break;
        std::nth_element(found.begin(), found.begin() + ptrdiff_t(cap - 1), found.end(),
                         [](const Found& a, const Found& b) { return a.distance < b.distance; });
        if (farthest > found[cap - 1].distance) break;
    }
    FinishFound(found, limit);
}

}  // namespace town_bench
