#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace net {

// An object as a viewer places it: its position, whole-degree turn about y
// and unturned half sizes, as its object record carries them.
struct PlacedObject {
    uint32_t id = 0;
    std::array<float, 3> position{};
    float turnDegrees = 0;
    std::array<float, 3> halfExtents{};
};

// A square grid node of the town: centre and half sizes.
struct GridNode {
    std::array<float, 3> centre{};
    std::array<float, 3> halfExtents{};
};

// What the Nodes and NodeObjects answers are made of. Every object belongs to
// exactly one node, the grid node whose cell holds its position (clamped to
// the grid), so a viewer that collects nodes never draws an object twice. A
// node's box holds its square of ground and its objects as the viewer turns
// them, so culling by node boxes never hides a visible object.
class NodeDirectory {
public:
    struct Node {
        uint32_t id = 0;
        std::array<float, 3> centre{};
        std::array<float, 3> halfExtents{};
        uint32_t objectCount = 0;
    };

    NodeDirectory() = default;
    // nodes in grid order (rows along z outer, x inner), objects in any order.
    NodeDirectory(std::span<const GridNode> nodes, std::span<const PlacedObject> objects);

    // The non-empty nodes whose box comes within radius of the point
    // (horizontal distance), in ascending id.
    std::vector<Node> NodesAround(float x, float z, float radius) const;
    // A node's object ids in ascending order; empty for an unknown id.
    std::span<const uint32_t> ObjectsOf(uint32_t nodeId) const;
    size_t NodeCount() const { return nodes_.size(); }
    const Node& NodeAt(uint32_t nodeId) const { return nodes_[nodeId]; }

    // Half sizes in x and z of a box turned by degrees about y.
    static std::array<double, 2> TurnedHalfXZ(const std::array<float, 3>& half, float degrees);

private:
    uint32_t CellOf(float x, float z) const;

    std::vector<Node> nodes_;
    // Objects of node n: objectIds_[offsets_[n] .. offsets_[n + 1]).
    std::vector<uint32_t> offsets_;
    std::vector<uint32_t> objectIds_;
    // The grid: columns along x, rows along z, cell size and the low corner.
    uint32_t columns_ = 0, rows_ = 0;
    double cell_ = 0, originX_ = 0, originZ_ = 0;
    // How far any node's box reaches beyond its cell, horizontally.
    double overhang_ = 0;
};

}  // namespace net
