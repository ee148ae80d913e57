/*
 * Keeps the objects in one vector sorted by id and enters the same ids into box-shaped nodes, so
 * that lookups by id or by area need not scan everything. Nodes must exist before objects:
 * AddObject enters an id only into nodes present at that moment. Grid nodes are reached by index
 * arithmetic, loose ones are walked one by one. AddObject also drops the area index, and the next
 * query builds it again from the current scene.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>

#include "cell_range.h"
#include "server_settings.h"

namespace object {
namespace {

constexpr HalfExtents kNoExtent{0, 0, 0};

// Boxes overlap when, on each axis, the centres are no further apart than the sum of the
// half-extents; touching counts. Only the translation of t is read, so a turn is ignored, and a
// NaN coordinate fails the test.
bool Overlaps(const SceneNode& n, const std::array<float, 16>& t, const HalfExtents& h) {
    return std::fabs(n.CentreX() - t[12]) <= n.aabbHalf[0] + h[0] &&
           std::fabs(n.CentreY() - t[13]) <= n.aabbHalf[1] + h[1] &&
           std::fabs(n.CentreZ() - t[14]) <= n.aabbHalf[2] + h[2];
}

// Enters the id; false when it was there already.
bool InsertSorted(SceneNode& n, uint32_t id) {
    // An id above the last one is appended without a search.
    if (n.ids.empty() || n.ids.back() < id) {
        n.ids.push_back(id);
        return true;
    }
    auto it = std::lower_bound(n.ids.begin(), n.ids.end(), id);
    if (it != n.ids.end() && *it == id) return false;
    n.ids.insert(it, id);
    return true;
}

void Widen(SceneNode& n, const std::array<float, 2>& g) {
    const double dx = double(g[0]) - n.CentreX(), dy = 0.0 - n.CentreY(), dz = double(g[1]) - n.CentreZ();
    // A NaN distance leaves reach unchanged, because std::max keeps its first argument when the
    // comparison fails.
    n.reach = std::max(n.reach, std::sqrt(dx * dx + dy * dy + dz * dz));
}

}  // namespace

double QueryDistance(const SceneObject& o, float x, float y, float z) {
    return GroundDistance(o.transform[12], o.transform[14], x, double(y) * y, z);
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
    // W sets the rows along z and H the nodes along x. W = 3, H = 5, s = 50 give nz = 2 and nx =
    // 3, with x centres -50, 0, 50 and z centres -25, 25.
    const int32_t nz = W / 2 + 1, nx = H / 2 + 1;
    if (nz <= 0 || nx <= 0) return;
    if (grid_) {  // a second grid is walked node by node
        for (int32_t i = 0; i < nz; ++i)
            for (int32_t j = 0; j < nx; ++j)
                AddNode({float(j) * s + s / 2 - float(nx) * s / 2, 0, float(i) * s + s / 2 - float(nz) * s / 2},
                        {s / 2, 1000, s / 2});
        return;
    }
    // The first index is taken before the nodes are appended, so node (i, j) sits at first + i *
    // nx + j; ForNodesHolding relies on this order.
    grid_ = Grid{uint32_t(nodes_.size()), nx, nz, s};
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
    // Centre of index 0. With n = 3 and s = 50 it is -50; lo = -30 and hi = 20 then give -1 and 3
    // before clamping. The margin may admit nodes that do not overlap, which Enter's exact test
    // turns away.
    const double origin = double(grid_->s) / 2 - double(n) * grid_->s / 2;
    ClampCells(std::floor((lo - origin) / grid_->s) - 1, std::ceil((hi - origin) / grid_->s) + 1, n, first, last);
}

void Scene::Enter(uint32_t nodeIndex, size_t objectIndex) {
    const SceneObject& o = objects_[objectIndex];
    const HalfExtents& h = o.aabbHalf ? *o.aabbHalf : kNoExtent;
    SceneNode& n = nodes_[nodeIndex];
    if (!Overlaps(n, o.transform, h)) return;
    const std::array<float, 2> ground{o.transform[12], o.transform[14]};
    // The id may already be here from an object this one replaced; the reach is widened either
    // way.
    InsertSorted(n, o.id);
    Widen(n, ground);
}

template <typename Visit>
void Scene::ForNodesHolding(const SceneObject& o, Visit&& visit) {
    for (uint32_t index : looseNodes_) visit(nodes_[index], index);
    if (!grid_) return;
    const float* t = o.transform.data();
    if (std::isnan(t[12]) || std::isnan(t[14])) return;  // overlaps nothing
    const HalfExtents& h = o.aabbHalf ? *o.aabbHalf : kNoExtent;
    // An overlapping node's centre is at most half a node plus the object's half-extent away.
    // Height is left to Enter's test.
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
    // The published pointer is cleared before the index it points to is destroyed.
    indexReady_.store(nullptr, std::memory_order_release);
    index_.reset();
    auto it = std::lower_bound(objects_.begin(), objects_.end(), obj.id,
                               [](const SceneObject& a, uint32_t id) { return a.id < id; });
    const size_t at = size_t(it - objects_.begin());
    if (it != objects_.end() && it->id == obj.id) {
        // The nodes that hold the old object keep its id: they now point at the
        // new position, and their reach must cover it.
        const std::array<float, 2> ground{obj.transform[12], obj.transform[14]};
        // Must run before the old object is overwritten, because its old box selects the nodes to
        // walk. Not every visited node holds the id, hence the search.
        ForNodesHolding(*it, [&](SceneNode& n, uint32_t) {
            auto held = std::lower_bound(n.ids.begin(), n.ids.end(), obj.id);
            if (held == n.ids.end() || *held != obj.id) return;
            Widen(n, ground);
        });
        *it = obj;
    } else {
        // Insertion moves elements and may reallocate, so the iterator and object pointers handed
        // out earlier can no longer be used; the position in at stays valid.
        objects_.insert(it, obj);
    }
    ForNodesHolding(objects_[at], [&](SceneNode&, uint32_t index) { Enter(index, at); });
}

const SceneObject* Scene::FindObject(uint32_t id) const {
    if (objects_.empty()) return nullptr;
    // Ids are ascending and unique, so a span as long as the list holds every
    // id between its ends; the road walk enters some objects after later ids.
    if (objects_.back().id - objects_.front().id == objects_.size() - 1) {
        // With ids 5 to 8, id 6 gives index 1, while id 3 wraps round to 4294967294 and fails the
        // size check, as does an id past the end.
        const uint32_t index = id - objects_.front().id;
        return index < objects_.size() ? &objects_[index] : nullptr;
    }
    auto it = std::lower_bound(objects_.begin(), objects_.end(), id,
                               [](const SceneObject& a, uint32_t v) { return a.id < v; });
    return it != objects_.end() && it->id == id ? &*it : nullptr;
}

std::vector<const SceneObject*> Scene::FindObjectsAround(float x, float y, float z, float radius) const {
    return FindObjectsAround(x, y, z, radius, Settings().objectsLimit);
}

std::vector<const SceneObject*> Scene::FindObjectsAround(float x, float y, float z, float radius, int32_t limit) const {
    // Kept per thread so that its storage is reused between queries.
    thread_local std::vector<uint32_t> found;
    QueryIndex().Find(x, y, z, radius, limit, found);
    // Sized first: a plain loop over the indices is vectorized, push_back's is not.
    std::vector<const SceneObject*> out(found.size());
    const SceneObject* const first = objects_.data();
    // The pointers lead into objects_ and hold only until the next AddObject.
    for (size_t k = 0; k < found.size(); ++k) out[k] = first + found[k];
    return out;
}

const AreaIndex& Scene::QueryIndex() const {
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the finished index and takes no lock. Under the lock index_ is tested again, since
    // another thread may have built it meanwhile.
    if (const AreaIndex* ready = indexReady_.load(std::memory_order_acquire)) return *ready;
    std::lock_guard lock(indexBuild_);
    if (!index_) index_ = std::make_unique<const AreaIndex>(*this);
    indexReady_.store(index_.get(), std::memory_order_release);
    return *index_;
}

}  // namespace object
