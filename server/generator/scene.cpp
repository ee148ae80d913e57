#include "scene.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "server_settings.h"

namespace object {
namespace {

constexpr HalfExtents kNoExtent{0, 0, 0};

// Node and query distances are compared with this relative slack; what falls
// inside it is decided by each object's own distance, so rounding never changes
// an answer.
double Slack(double d, double r, double radius) { return 1e-9 * (1 + d + r + std::fabs(radius)); }

bool Overlaps(const SceneNode& n, const std::array<float, 16>& t, const HalfExtents& h) {
    return std::fabs(n.CentreX() - t[12]) <= n.aabbHalf[0] + h[0] &&
           std::fabs(n.CentreY() - t[13]) <= n.aabbHalf[1] + h[1] &&
           std::fabs(n.CentreZ() - t[14]) <= n.aabbHalf[2] + h[2];
}

// Enters the id with its ground point; an id already there only moves.
bool InsertSorted(SceneNode& n, uint32_t id, const std::array<float, 2>& ground) {
    if (n.ids.empty() || n.ids.back() < id) {
        n.ids.push_back(id);
        n.ground.push_back(ground);
        return true;
    }
    auto it = std::lower_bound(n.ids.begin(), n.ids.end(), id);
    const ptrdiff_t at = it - n.ids.begin();
    if (it != n.ids.end() && *it == id) {
        n.ground[size_t(at)] = ground;
        return false;
    }
    n.ids.insert(it, id);
    n.ground.insert(n.ground.begin() + at, ground);
    return true;
}

double GroundDistance(const std::array<float, 2>& g, float x, float y, float z) {
    const double dx = double(g[0]) - x, dy = 0.0 - y, dz = double(g[1]) - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Widen(SceneNode& n, const std::array<float, 2>& g) {
    const double dx = double(g[0]) - n.CentreX(), dy = 0.0 - n.CentreY(), dz = double(g[1]) - n.CentreZ();
    n.reach = std::max(n.reach, std::sqrt(dx * dx + dy * dy + dz * dz));
}

enum class Cover { None, Whole, Part };

struct NodeCover {
    Cover cover;
    // No object of the node is nearer the query point than this.
    double nearest;
};

NodeCover Classify(const SceneNode& n, float x, float y, float z, double radius) {
    const double dx = double(n.CentreX()) - x, dy = double(n.CentreY()) - y, dz = double(n.CentreZ()) - z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double slack = Slack(d, n.reach, radius);
    const double nearest = d - n.reach - slack;
    if (d > n.reach + radius + slack) return {Cover::None, nearest};
    if (radius >= d + n.reach + slack) return {Cover::Whole, nearest};
    return {Cover::Part, nearest};
}

using Found = detail::FoundObject;

// The cap's order: nearest first, equal distances by id.
bool Nearer(const Found& a, const Found& b) {
    return a.distance < b.distance || (a.distance == b.distance && a.object->id < b.object->id);
}

void SortById(std::vector<Found>& found) {
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.object->id < b.object->id; });
}

}  // namespace

double QueryDistance(const SceneObject& o, float x, float y, float z) {
    return GroundDistance({o.transform[12], o.transform[14]}, x, y, z);
}

uint32_t Scene::AddNode(const std::array<float, 3>& centre, const HalfExtents& half) {
    SceneNode n;
    n.aabbHalf = half;
    n.transform[12] = centre[0];
    n.transform[13] = centre[1];
    n.transform[14] = centre[2];
    nodes_.push_back(std::move(n));
    looseNodes_.push_back(uint32_t(nodes_.size() - 1));
    return uint32_t(nodes_.size() - 1);
}

void Scene::AddNodeGrid(int32_t W, int32_t H, float s) {
    const int32_t nz = W / 2 + 1, nx = H / 2 + 1;
    if (nz <= 0 || nx <= 0) return;
    if (grid_) {  // a second grid is walked node by node
        for (int32_t i = 0; i < nz; ++i)
            for (int32_t j = 0; j < nx; ++j)
                AddNode({float(j) * s + s / 2 - float(nx) * s / 2, 0, float(i) * s + s / 2 - float(nz) * s / 2},
                        {s / 2, 1000, s / 2});
        return;
    }
    grid_ = Grid{uint32_t(nodes_.size()), nx, nz, s, 0};
    nodes_.reserve(nodes_.size() + size_t(nx) * size_t(nz));
    for (int32_t i = 0; i < nz; ++i)
        for (int32_t j = 0; j < nx; ++j) {
            SceneNode n;
            n.aabbHalf = {s / 2, 1000, s / 2};
            n.transform[12] = float(j) * s + s / 2 - float(nx) * s / 2;
            n.transform[14] = float(i) * s + s / 2 - float(nz) * s / 2;
            nodes_.push_back(std::move(n));
        }
}

// Grid indices whose centres can lie within [lo, hi] (world units along one axis);
// one index of margin on either side, clamped before any conversion.
void Scene::GridRange(double lo, double hi, int32_t n, int32_t& first, int32_t& last) const {
    const double origin = double(grid_->s) / 2 - double(n) * grid_->s / 2;
    double a = std::floor((lo - origin) / grid_->s) - 1;
    double b = std::ceil((hi - origin) / grid_->s) + 1;
    if (std::isnan(a)) a = 0;
    if (std::isnan(b)) b = n - 1;
    if (b < 0 || a > n - 1 || a > b) {
        first = 0;
        last = -1;
        return;
    }
    first = int32_t(std::max(a, 0.0));
    last = int32_t(std::min(b, double(n - 1)));
}

void Scene::WidenGridReach(uint32_t nodeIndex) {
    if (grid_ && nodeIndex >= grid_->first && nodeIndex - grid_->first < uint64_t(grid_->nx) * uint64_t(grid_->nz))
        grid_->reachMax = std::max(grid_->reachMax, nodes_[nodeIndex].reach);
}

void Scene::Enter(uint32_t nodeIndex, size_t objectIndex) {
    const SceneObject& o = objects_[objectIndex];
    const HalfExtents& h = o.aabbHalf ? *o.aabbHalf : kNoExtent;
    SceneNode& n = nodes_[nodeIndex];
    if (!Overlaps(n, o.transform, h)) return;
    const std::array<float, 2> ground{o.transform[12], o.transform[14]};
    if (InsertSorted(n, o.id, ground) && nodeCounts_[objectIndex] < 2) ++nodeCounts_[objectIndex];
    Widen(n, ground);
    WidenGridReach(nodeIndex);
}

template <typename Visit>
void Scene::ForNodesHolding(const SceneObject& o, Visit&& visit) {
    for (uint32_t index : looseNodes_) visit(nodes_[index], index);
    if (!grid_) return;
    const float* t = o.transform.data();
    if (std::isnan(t[12]) || std::isnan(t[14])) return;  // overlaps nothing
    const HalfExtents& h = o.aabbHalf ? *o.aabbHalf : kNoExtent;
    const double kx = grid_->s / 2.0 + h[0], kz = grid_->s / 2.0 + h[2];
    int32_t j0, j1, i0, i1;
    GridRange(double(t[12]) - kx, double(t[12]) + kx, grid_->nx, j0, j1);
    GridRange(double(t[14]) - kz, double(t[14]) + kz, grid_->nz, i0, i1);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const uint32_t index = grid_->first + uint32_t(i) * uint32_t(grid_->nx) + uint32_t(j);
            visit(nodes_[index], index);
        }
}

void Scene::AddObject(const SceneObject& obj) {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), obj.id,
                               [](const SceneObject& a, uint32_t id) { return a.id < id; });
    const size_t at = size_t(it - objects_.begin());
    if (it != objects_.end() && it->id == obj.id) {
        // The nodes that hold the old object keep its id: they now point at the
        // new position, and their reach must cover it.
        const std::array<float, 2> ground{obj.transform[12], obj.transform[14]};
        ForNodesHolding(*it, [&](SceneNode& n, uint32_t index) {
            auto held = std::lower_bound(n.ids.begin(), n.ids.end(), obj.id);
            if (held == n.ids.end() || *held != obj.id) return;
            n.ground[size_t(held - n.ids.begin())] = ground;
            Widen(n, ground);
            WidenGridReach(index);
        });
        *it = obj;
    } else {
        objects_.insert(it, obj);
        nodeCounts_.insert(nodeCounts_.begin() + ptrdiff_t(at), 0);
    }
    ForNodesHolding(objects_[at], [&](SceneNode&, uint32_t index) { Enter(index, at); });
}

const SceneObject* Scene::FindObject(uint32_t id) const {
    if (objects_.empty()) return nullptr;
    // Ids are ascending and unique, so a span as long as the list holds every
    // id between its ends; the road walk enters some objects after later ids.
    if (objects_.back().id - objects_.front().id == objects_.size() - 1) {
        const uint32_t index = id - objects_.front().id;
        return index < objects_.size() ? &objects_[index] : nullptr;
    }
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                               [](const SceneObject& a, uint32_t v) { return a.id < v; });
    return it != objects_.end() && it->id == id ? &*it : nullptr;
}

template <typename Visit>
void Scene::ForNodesNear(float x, float y, float z, float radius, Visit&& visit) const {
    for (uint32_t index : looseNodes_) {
        if (nodes_[index].ids.empty()) continue;
        const NodeCover c = Classify(nodes_[index], x, y, z, radius);
        if (c.cover != Cover::None) visit(index, c.cover == Cover::Whole, c.nearest);
    }
    if (!grid_) return;
    // A node farther along x or z than radius + the largest reach is skipped anyway.
    const double span = double(radius) + grid_->reachMax;
    int32_t j0, j1, i0, i1;
    GridRange(double(x) - span, double(x) + span, grid_->nx, j0, j1);
    GridRange(double(z) - span, double(z) + span, grid_->nz, i0, i1);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j) {
            const uint32_t index = grid_->first + uint32_t(i) * uint32_t(grid_->nx) + uint32_t(j);
            const SceneNode& n = nodes_[index];
            if (n.ids.empty()) continue;
            const NodeCover c = Classify(n, x, y, z, radius);
            if (c.cover != Cover::None) visit(index, c.cover == Cover::Whole, c.nearest);
        }
}

std::vector<const SceneObject*> Scene::FindObjectsAround(float x, float y, float z, float radius) const {
    return FindObjectsAround(x, y, z, radius, Settings().objectsLimit);
}

std::vector<const SceneObject*> Scene::FindObjectsAround(float x, float y, float z, float radius, int32_t limit) const {
    if (std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isnan(radius)) return {};
    const size_t cap = size_t(std::max(limit, 0));
    std::vector<Found> kept;
    if (cap <= kNearestFirstCap) {
        kept = NearestAround(x, y, z, radius, cap);
    } else {
        kept = AllAround(x, y, z, radius);
        if (kept.size() > cap) {
            std::partial_sort(kept.begin(), kept.begin() + cap, kept.end(), Nearer);
            kept.resize(cap);
        } else {
            SortById(kept);
        }
    }
    std::vector<const SceneObject*> out;
    out.reserve(kept.size());
    for (const Found& f : kept) out.push_back(f.object);
    return out;
}

// Every object within radius, each once. Objects held by one node need no
// de-duplication; the few held by several are sorted out by id.
std::vector<Found> Scene::AllAround(float x, float y, float z, float radius) const {
    std::vector<Found> found;
    std::vector<const SceneObject*> shared;
    ForNodesNear(x, y, z, radius, [&](uint32_t index, bool whole, double) {
        const SceneNode& n = nodes_[index];
        for (size_t k = 0; k < n.ids.size(); ++k) {
            const double d = GroundDistance(n.ground[k], x, y, z);
            if (!whole && !(d <= radius)) continue;
            const SceneObject* o = FindObject(n.ids[k]);
            if (!o) continue;
            if (InSeveralNodes(*o))
                shared.push_back(o);
            else
                found.push_back({d, o});
        }
    });
    std::sort(shared.begin(), shared.end());
    shared.erase(std::unique(shared.begin(), shared.end()), shared.end());
    for (const SceneObject* o : shared) found.push_back({QueryDistance(*o, x, y, z), o});
    return found;
}

// The cap nearest objects within radius, or all of them when there are no more
// than cap: nodes are taken nearest first, and once more than cap objects are
// known, a node whose nearest possible object is beyond the cap-th found one
// ends the search.
std::vector<Found> Scene::NearestAround(float x, float y, float z, float radius, size_t cap) const {
    struct Near {
        double nearest;
        uint32_t index;
        bool whole;
    };
    std::vector<Near> order;
    ForNodesNear(x, y, z, radius, [&](uint32_t index, bool whole, double nearest) {
        order.push_back({nearest, index, whole});
    });
    std::sort(order.begin(), order.end(), [](const Near& a, const Near& b) {
        return a.nearest < b.nearest || (a.nearest == b.nearest && a.index < b.index);
    });

    std::vector<Found> heap;  // the cap nearest so far; the farthest on top
    heap.reserve(cap + 1);
    std::unordered_set<const SceneObject*> seenShared;
    size_t distinct = 0;
    for (const Near& n : order) {
        if (distinct > cap && (heap.empty() || n.nearest > heap.front().distance)) break;
        const SceneNode& node = nodes_[n.index];
        for (size_t k = 0; k < node.ids.size(); ++k) {
            const double d = GroundDistance(node.ground[k], x, y, z);
            if (!n.whole && !(d <= radius)) continue;
            const SceneObject* o = FindObject(node.ids[k]);
            if (!o) continue;
            if (InSeveralNodes(*o) && !seenShared.insert(o).second) continue;
            ++distinct;
            const Found f{d, o};
            if (heap.size() < cap) {
                heap.push_back(f);
                std::push_heap(heap.begin(), heap.end(), Nearer);
            } else if (cap > 0 && Nearer(f, heap.front())) {
                std::pop_heap(heap.begin(), heap.end(), Nearer);
                heap.back() = f;
                std::push_heap(heap.begin(), heap.end(), Nearer);
            }
        }
    }
    if (distinct > cap) {
        std::sort_heap(heap.begin(), heap.end(), Nearer);
    } else {
        SortById(heap);
    }
    return heap;
}

}  // namespace object
