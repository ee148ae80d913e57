/*
 * Building sorts the objects into the cells of a square grid once; the lookups afterwards only
 * read the result. The constructor derives the grid's shape from the order of its nodes, puts each
 * object in one cell by its position and widens that cell's box around it. The ids end up in one
 * flat array, with offsets_ marking where each node's run starts. overhang_ links the two halves:
 * it tells NodesAround how far past its radius it must search for cells.
 */
#include "node_directory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace net {

namespace {

// The float box [centre - half, centre + half] that holds [lo, hi].
void CoverInFloat(double lo, double hi, float& centre, float& half) {
    centre = static_cast<float>((lo + hi) / 2);
    half = static_cast<float>((hi - lo) / 2);
    // Rounding to float can leave lo or hi just outside, so half grows by one representable step
    // until both ends are covered.
    while (double{centre} - half > lo || double{centre} + half < hi)
        half = std::nextafter(half, std::numeric_limits<float>::infinity());
}

// Index of the cell holding v, clamped to 0..count-1 (NaN counts as 0).
uint32_t ClampedCell(double v, double origin, double cell, uint32_t count) {
    double k = std::floor((v - origin) / cell);
    // Clamped while still a double: converting a negative, NaN or too large value to uint32_t is
    // undefined.
    if (!(k > 0)) return 0;
    if (k >= count - 1) return count - 1;
    return static_cast<uint32_t>(k);
}

}  // namespace

std::array<double, 2> NodeDirectory::TurnedHalfXZ(const std::array<float, 3>& half, float degrees) {
    double a = double{degrees} * std::numbers::pi / 180.0;
    // Absolute values give the extent for any quadrant: halves 2 and 1 turned by 90 degrees become
    // 1 and 2.
    double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    return {c * half[0] + s * half[2], s * half[0] + c * half[2]};
}

NodeDirectory::NodeDirectory(std::span<const GridNode> nodes, std::span<const PlacedObject> objects) {
    if (nodes.empty()) return;
    // The first run of equal z is one row: z of 0, 0, 0, 10, 10, 10 gives 3 columns and 2 rows.
    columns_ = 1;
    while (columns_ < nodes.size() && nodes[columns_].centre[2] == nodes[0].centre[2]) ++columns_;
    rows_ = static_cast<uint32_t>(nodes.size() / columns_);
    cell_ = 2.0 * nodes[0].halfExtents[0];
    originX_ = nodes[0].centre[0] - cell_ / 2;
    originZ_ = nodes[0].centre[2] - cell_ / 2;
    if (!(cell_ > 0)) cell_ = 1;

    size_t count = size_t{columns_} * rows_;
    std::vector<std::array<double, 6>> bounds(count);  // min x, y, z, max x, y, z
    nodes_.resize(count);
    for (uint32_t n = 0; n < count; ++n) {
        const GridNode& g = nodes[n];
        nodes_[n].id = n;
        // Height starts as 0 to 0, so each box includes y = 0 even when its objects float above
        // it.
        bounds[n] = {double{g.centre[0]} - g.halfExtents[0], 0.0, double{g.centre[2]} - g.halfExtents[2],
                     double{g.centre[0]} + g.halfExtents[0], 0.0, double{g.centre[2]} + g.halfExtents[2]};
    }

    std::vector<uint32_t> cellOf(objects.size());
    offsets_.assign(count + 1, 0);
    for (size_t k = 0; k < objects.size(); ++k) {
        const PlacedObject& o = objects[k];
        uint32_t n = CellOf(o.position[0], o.position[2]);
        cellOf[k] = n;
        // Counted one place late, so that the running sum below yields starts: counts 2, 0, 3
        // become offsets 0, 2, 2, 5.
        offsets_[n + 1] += 1;
        std::array<double, 2> h = TurnedHalfXZ(o.halfExtents, o.turnDegrees);
        std::array<double, 3> half{h[0], o.halfExtents[1], h[1]};
        for (int axis = 0; axis < 3; ++axis) {
            double lo = double{o.position[axis]} - half[axis], hi = double{o.position[axis]} + half[axis];
            // A NaN extent would poison the box; such an object still belongs to its node.
            if (!std::isnan(lo)) bounds[n][axis] = std::min(bounds[n][axis], lo);
            if (!std::isnan(hi)) bounds[n][axis + 3] = std::max(bounds[n][axis + 3], hi);
        }
    }
    for (size_t n = 0; n < count; ++n) offsets_[n + 1] += offsets_[n];

    // Counting sort: objects of a node in ascending id.
    std::vector<size_t> order(objects.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return objects[a].id < objects[b].id; });
    objectIds_.resize(objects.size());
    // Write positions, advanced per node; offsets_ itself must keep the starts.
    std::vector<uint32_t> next(offsets_.begin(), offsets_.end() - 1);
    for (size_t k : order) objectIds_[next[cellOf[k]]++] = objects[k].id;

    for (uint32_t n = 0; n < count; ++n) {
        Node& node = nodes_[n];
        node.objectCount = offsets_[n + 1] - offsets_[n];
        for (int axis = 0; axis < 3; ++axis)
            CoverInFloat(bounds[n][axis], bounds[n][axis + 3], node.centre[axis], node.halfExtents[axis]);
        const GridNode& g = nodes[n];
        for (int axis : {0, 2}) {
            // For a cell 0..10 with a box 0..14 this is 7 - 5 + |7 - 5| = 4, the reach past the
            // cell's edge.
            double beyond = double{node.halfExtents[axis]} - g.halfExtents[axis] +
                            std::fabs(double{node.centre[axis]} - g.centre[axis]);
            overhang_ = std::max(overhang_, beyond);
        }
    }
}

// Row by row, as the nodes are given. Needs a non-empty grid, since count - 1 would wrap at 0.
uint32_t NodeDirectory::CellOf(float x, float z) const {
    uint32_t j = ClampedCell(x, originX_, cell_, columns_);
    uint32_t i = ClampedCell(z, originZ_, cell_, rows_);
    return i * columns_ + j;
}

std::vector<NodeDirectory::Node> NodeDirectory::NodesAround(float x, float z, float radius) const {
    std::vector<Node> found;
    if (nodes_.empty() || std::isnan(x) || std::isnan(z) || !(radius >= 0)) return found;
    // A box may come within radius though its cell does not: with radius 5 and overhang 4, cells
    // up to 9 away are looked at.
    double reach = double{radius} + overhang_;
    uint32_t j0 = ClampedCell(x - reach, originX_, cell_, columns_);
    uint32_t j1 = ClampedCell(x + reach, originX_, cell_, columns_);
    uint32_t i0 = ClampedCell(z - reach, originZ_, cell_, rows_);
    uint32_t i1 = ClampedCell(z + reach, originZ_, cell_, rows_);
    for (uint32_t i = i0; i <= i1; ++i) {
        for (uint32_t j = j0; j <= j1; ++j) {
            const Node& n = nodes_[i * columns_ + j];
            if (n.objectCount == 0) continue;
            // Distance to the box along one axis, 0 inside it: x = 20 against centre 7, half 7
            // gives 6.
            double dx = std::max(0.0, std::fabs(double{x} - n.centre[0]) - n.halfExtents[0]);
            double dz = std::max(0.0, std::fabs(double{z} - n.centre[2]) - n.halfExtents[2]);
            if (std::sqrt(dx * dx + dz * dz) <= radius) found.push_back(n);
        }
    }
    return found;
}

// The span points into objectIds_, so it must not outlive the directory.
std::span<const uint32_t> NodeDirectory::ObjectsOf(uint32_t nodeId) const {
    if (nodeId >= nodes_.size()) return {};
    return std::span(objectIds_).subspan(offsets_[nodeId], offsets_[nodeId + 1] - offsets_[nodeId]);
}

}  // namespace net
