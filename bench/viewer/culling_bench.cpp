// BuildVisibleList's selection per object: ours (one view and P x V per frame,
// the nearest corner per plane) against the literal reading (a fresh view and
// P x V x M and eight corners for every test).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "literal_culling.h"
#include "culling/culling.h"
#include "scene/scene_store.h"

namespace {

// Objects spread over a square town of 1200 x 1200 around the camera's
// target, in nodes of 100 x 100, town types 0..7.
std::map<std::int32_t, CSceneNode> MakeTown(int objectCount) {
    constexpr float kNode = 100.0f;
    constexpr int kNodesPerSide = 12;
    std::map<std::int32_t, CSceneNode> nodes;
    for (int z = 0; z < kNodesPerSide; ++z)
        for (int x = 0; x < kNodesPerSide; ++x) {
            CSceneNode& node = nodes[z * kNodesPerSide + x];
            node.id = z * kNodesPerSide + x;
            node.center = {(float(x) + 0.5f) * kNode - 600.0f, 10.0f, (float(z) + 0.5f) * kNode - 600.0f};
            node.aabbHalf = {kNode / 2, 10.0f, kNode / 2};
        }
    std::mt19937 random(1);
    std::uniform_real_distribution<float> where(-600.0f, 599.0f), size(0.5f, 8.0f), turn(0.0f, 3.0f);
    std::vector<CSceneObject> objects;
    for (int i = 0; i < objectCount; ++i) {
        CSceneObject object;
        object.id = i;
        object.lodLevel = int(random() % 8);
        object.aabbHalf = {size(random), size(random), size(random)};
        const Vec3 at{where(random), object.aabbHalf.y, where(random)};
        object.modelMatrix = PlacementMatrix(at, 90.0f * float(int(turn(random))));
        const int cell = int((at.z + 600.0f) / kNode) * kNodesPerSide + int((at.x + 600.0f) / kNode);
        object.nodeId = cell;
        objects.push_back(object);
    }
    // Ingestion enters a node's objects together, one NodeObjects reply at a time.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const CSceneObject& a, const CSceneObject& b) { return a.nodeId < b.nodeId; });
    for (const CSceneObject& object : objects) nodes[object.nodeId].objects[object.id] = object;
    return nodes;
}

CCamera BenchCamera() {
    CCamera camera;
    camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, 400.0f);
    camera.distance = 60.0f;
    camera.pitch = 30.0f;
    return camera;
}

template <bool kLiteral>
void SelectVisibleObjects(benchmark::State& state) {
    const int objects = int(state.range(0));
    const int mode = int(state.range(1));
    const auto town = MakeTown(objects);
    CCamera camera = BenchCamera();
    std::vector<CSceneObject> visible;
    visible.reserve(std::size_t(objects));
    for (auto _ : state) {
        visible.clear();
        int nodes = 0;
        if constexpr (kLiteral)
            nodes = LiteralSelectVisible(town, camera, mode, visible);
        else
            nodes = SelectVisible(town, MakeCullingView(camera, mode), visible);
        benchmark::DoNotOptimize(nodes);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * objects);
    state.counters["visible"] = double(visible.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int objects : {10000, 100000})
        for (int mode : {kCullingObjects, kCullingNodes}) b->Args({objects, mode});
    b->ArgNames({"objects", "mode"})->Unit(benchmark::kMicrosecond);
}

void Ours(benchmark::State& state) { SelectVisibleObjects<false>(state); }
void Literal(benchmark::State& state) { SelectVisibleObjects<true>(state); }

BENCHMARK(Ours)->Apply(Sizes);
BENCHMARK(Literal)->Apply(Sizes);

}  // namespace
