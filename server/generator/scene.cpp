#include "scene.h"

#include <algorithm>
#include <cmath>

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

void InsertSorted(std::vector<uint32_t>& ids, uint32_t id) {
    if (ids.empty() || ids.back() < id) {
        ids.push_back(id);
        return;
    }
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) ids.insert(it, id);
}

enum class Cover { None, Whole, Part };

Cover Classify(const SceneNode& n, float x, float y, float z, double radius) {
    const double dx = double(n.CentreX()) - x, dy = double(n.CentreY()) - y, dz = double(n.CentreZ()) - z;
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double slack = Slack(d, n.reach, radius);
    if (d > n.reach + radius + slack) return Cover::None;
    if (radius >= d + n.reach + slack) return Cover::Whole;
    return Cover::Part;
}

}  // namespace

double QueryDistance(const SceneObject& o, float x, float y, float z) {
    const double dx = double(o.transform[12]) - x, dy = 0.0 - y, dz = double(o.transform[14]) - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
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

void Scene::Enter(uint32_t nodeIndex, const SceneObject& o, const HalfExtents& h) {
    SceneNode& n = nodes_[nodeIndex];
    if (!Overlaps(n, o.transform, h)) return;
    InsertSorted(n.ids, o.id);
    const double dx = double(o.transform[12]) - n.CentreX(), dy = 0.0 - n.CentreY(),
                 dz = double(o.transform[14]) - n.CentreZ();
    n.reach = std::max(n.reach, std::sqrt(dx * dx + dy * dy + dz * dz));
    if (grid_ && nodeIndex >= grid_->first) grid_->reachMax = std::max(grid_->reachMax, n.reach);
}

void Scene::AddObject(const SceneObject& obj) {
    auto it = std::lower_bound(objects_.begin(), objects_.end(), obj.id,
                               [](const SceneObject& a, uint32_t id) { return a.id < id; });
    if (it != objects_.end() && it->id == obj.id) {
        *it = obj;
    } else {
        const bool atEnd = it == objects_.end();
        if (!(objects_.empty() || (atEnd && obj.id == objects_.back().id + 1))) denseIds_ = false;
        objects_.insert(it, obj);
    }

    const HalfExtents& h = obj.aabbHalf ? *obj.aabbHalf : kNoExtent;
    for (uint32_t index : looseNodes_) Enter(index, obj, h);
    if (!grid_) return;
    const float* t = obj.transform.data();
    if (std::isnan(t[12]) || std::isnan(t[14])) return;  // overlaps nothing
    const double kx = grid_->s / 2.0 + h[0], kz = grid_->s / 2.0 + h[2];
    int32_t j0, j1, i0, i1;
    GridRange(double(t[12]) - kx, double(t[12]) + kx, grid_->nx, j0, j1);
    GridRange(double(t[14]) - kz, double(t[14]) + kz, grid_->nz, i0, i1);
    for (int32_t i = i0; i <= i1; ++i)
        for (int32_t j = j0; j <= j1; ++j)
            Enter(grid_->first + uint32_t(i) * uint32_t(grid_->nx) + uint32_t(j), obj, h);
}

const SceneObject* Scene::FindObject(uint32_t id) const {
    if (objects_.empty()) return nullptr;
    if (denseIds_) {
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
        Cover c = Classify(nodes_[index], x, y, z, radius);
        if (c != Cover::None) visit(index, c == Cover::Whole);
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
            Cover c = Classify(n, x, y, z, radius);
            if (c != Cover::None) visit(index, c == Cover::Whole);
        }
}

std::vector<const SceneObject*> Scene::FindObjectsAround(float x, float y, float z, float radius) const {
    return FindObjectsAround(x, y, z, radius, Settings().objectsLimit);
}

std::vector<const SceneObject*> Scene::FindObjectsAround(float x, float y, float z, float radius,
                                                         int32_t limit) const {
    std::vector<const SceneObject*> out;
    if (std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isnan(radius)) return out;

    std::vector<uint32_t> candidates;
    ForNodesNear(x, y, z, radius, [&](uint32_t index, bool whole) {
        const SceneNode& n = nodes_[index];
        if (whole) {
            candidates.insert(candidates.end(), n.ids.begin(), n.ids.end());
            return;
        }
        for (uint32_t id : n.ids) {
            const SceneObject* o = FindObject(id);
            if (o && QueryDistance(*o, x, y, z) <= radius) candidates.push_back(id);
        }
    });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    struct Found {
        double distance;
        const SceneObject* object;
    };
    std::vector<Found> found;
    found.reserve(candidates.size());
    for (uint32_t id : candidates)
        if (const SceneObject* o = FindObject(id)) found.push_back({QueryDistance(*o, x, y, z), o});

    const size_t cap = size_t(std::max(limit, 0));
    if (found.size() > cap) {
        std::partial_sort(found.begin(), found.begin() + cap, found.end(), [](const Found& a, const Found& b) {
            return a.distance < b.distance || (a.distance == b.distance && a.object->id < b.object->id);
        });
        found.resize(cap);
    }
    out.reserve(found.size());
    for (const Found& f : found) out.push_back(f.object);
    return out;
}

std::vector<uint32_t> Scene::FindNodesAround(float x, float y, float z, float radius) const {
    std::vector<uint32_t> out;
    if (std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isnan(radius)) return out;
    ForNodesNear(x, y, z, radius, [&](uint32_t index, bool) { out.push_back(index); });
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace object
