#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "area_index.h"
#include "generator/scene_object.h"

namespace object {

// A crossing found by the road walk: its cell and its world position.
struct Crossing {
    int32_t column = 0;
    int32_t row = 0;
    float x = 0, y = 0, z = 0;
};

struct CellHash {
    size_t operator()(const std::pair<int32_t, int32_t>& c) const {
        return std::hash<uint64_t>()((uint64_t(uint32_t(c.first)) << 32) | uint32_t(c.second));
    }
};
using CrossingMap = std::unordered_map<std::pair<int32_t, int32_t>, Crossing, CellHash>;

// An axis-aligned box of the world and the objects whose boxes overlap it.
struct SceneNode {
    std::vector<uint32_t> ids;  // ascending, no repeats
    HalfExtents aabbHalf{};
    std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Largest distance from the centre to the ground point (x, 0, z) of an object
    // entered here; 0 while empty.
    double reach = 0;

    float CentreX() const { return transform[12]; }
    float CentreY() const { return transform[13]; }
    float CentreZ() const { return transform[14]; }
};

// Distance used by the area query: from the query point to the object's ground
// point (the object's height counts as 0, so the query's y counts in full).
double QueryDistance(const SceneObject& o, float x, float y, float z);

// Objects by id plus a list of spatial nodes. Built on one thread, then only read:
// every const operation is safe to call from several threads at once.
class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    virtual ~Scene() = default;
    virtual void Update() = 0;

    // Nodes are added before any object; a node's index in nodes() is its id.
    uint32_t AddNode(const std::array<float, 3>& centre, const HalfExtents& half);
    // The town's grid: nz = W / 2 + 1 rows along z, nx = H / 2 + 1 nodes along x,
    // each s wide and deep and 2000 high, row by row. Reached by index arithmetic,
    // so entering and querying touch only the nodes that can overlap.
    void AddNodeGrid(int32_t W, int32_t H, float s);

    // Stores the object under its id (replacing one of the same id) and enters its
    // id into every node its unturned box overlaps.
    void AddObject(const SceneObject& obj);

    // Every object, ascending by id.
    std::span<const SceneObject> GetAllObjects() const { return objects_; }
    const SceneObject* FindObject(uint32_t id) const;
    const std::vector<SceneNode>& nodes() const { return nodes_; }

    // Objects of the nodes whose distance (QueryDistance) from (x, y, z) is at most
    // radius. At most `limit` of them (Settings().objectsLimit by default): when
    // more were found, the nearest first (equal distances by id); otherwise
    // ascending by id. NaN in the point or radius gives nothing.
    std::vector<const SceneObject*> FindObjectsAround(float x, float y, float z, float radius) const;
    std::vector<const SceneObject*> FindObjectsAround(float x, float y, float z, float radius, int32_t limit) const;
    // The index the area query reads, built on first use after the last
    // AddObject; building it early keeps the first query from paying for it.
    const AreaIndex& QueryIndex() const;

private:
    struct Grid {
        uint32_t first = 0;
        int32_t nx = 0, nz = 0;
        float s = 0;
    };
    void Enter(uint32_t nodeIndex, size_t objectIndex);
    // visit(node, index) for every node the object's box can overlap.
    template <typename Visit>
    void ForNodesHolding(const SceneObject& o, Visit&& visit);
    void GridRange(double lo, double hi, int32_t n, int32_t& first, int32_t& last) const;

    std::vector<SceneObject> objects_;  // ascending by id
    std::vector<SceneNode> nodes_;
    std::optional<Grid> grid_;
    std::vector<uint32_t> looseNodes_;  // nodes outside the grid, walked one by one
    mutable std::mutex indexBuild_;
    mutable std::unique_ptr<const AreaIndex> index_;
    mutable std::atomic<const AreaIndex*> indexReady_{nullptr};
};

// A scene the server serves: the demo scene (1 x 1) or the town (the trimmed
// field's columns and rows).
class ServerScene : public Scene {
public:
    ServerScene(uint32_t width, uint32_t height) : width(width), height(height) {}
    void Update() override {}

    uint32_t width;
    uint32_t height;
    CrossingMap crossings;
};

}  // namespace object
