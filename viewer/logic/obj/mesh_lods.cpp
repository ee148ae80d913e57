/*
 * Turns a flat triangle list into one shared vertex buffer and a chain of index lists, and picks
 * which list to draw at a given distance. Building welds equal corners, orders the full mesh,
 * simplifies it repeatedly, and renumbers the vertices last, once the indices of all levels are
 * known. ChooseMeshLevel relies on the error stored with each level.
 */
#include "obj/mesh_lods.h"

#include <meshoptimizer.h>

#include <algorithm>

namespace {

constexpr std::size_t kVertexBytes = std::size_t(kObjVertexBytes);
// Overdraw order may cost up to 5 % more vertex-cache misses.
constexpr float kOverdrawThreshold = 1.05f;
constexpr float kKeepShare = 0.8f;

}  // namespace

MeshLods BuildMeshLods(const ObjGeometry& geometry) {
    MeshLods mesh;
    const auto corners = std::size_t(std::max(geometry.vertexCount, 0));
    // Less than one triangle, or fewer floats than the count promises, gives a mesh without
    // levels.
    if (corners < 3 || geometry.vertices.size() < corners * kObjFloatsPerVertex) return mesh;
    const std::size_t indexCount = corners / 3 * 3;

    std::vector<unsigned int> remap(indexCount);
    // The null index list means the corners are unindexed. Corners merge only when all their bytes
    // match, so a position with two normals stays two vertices.
    const std::size_t vertexCount = meshopt_generateVertexRemap(remap.data(), nullptr, indexCount,
                                                                geometry.vertices.data(), indexCount, kVertexBytes);
    std::vector<float> vertices(vertexCount * kObjFloatsPerVertex);
    meshopt_remapVertexBuffer(vertices.data(), geometry.vertices.data(), indexCount, kVertexBytes, remap.data());
    std::vector<unsigned int> full(indexCount);
    meshopt_remapIndexBuffer(full.data(), nullptr, indexCount, remap.data());
    meshopt_optimizeVertexCache(full.data(), full.data(), indexCount, vertexCount);
    // Overdraw ordering works on clusters of an already cache-optimised list, so it has to follow
    // the cache pass.
    meshopt_optimizeOverdraw(full.data(), full.data(), indexCount, vertices.data(), vertexCount, kVertexBytes,
                             kOverdrawThreshold);

    mesh.indices = full;
    mesh.levels.push_back({0, std::uint32_t(indexCount), 0.0f});
    // The simplifier reports error relative to the mesh's extent; this factor turns it into model
    // units.
    const float scale = meshopt_simplifyScale(vertices.data(), vertexCount, kVertexBytes);
    // The simplifier needs room for the full index count, whatever the target.
    std::vector<unsigned int> simpler(indexCount);
    std::vector<unsigned int> previous = full;
    while (int(mesh.levels.size()) < kMaxMeshLevels) {
        // Half, rounded down to whole triangles: 15 indices give 7, then 6, which is two
        // triangles.
        const std::size_t target = previous.size() / 2 / 3 * 3;
        if (target < 3) break;
        float relativeError = 0.0f;
        // No bound on the error: the level records its own and the viewer
        // takes it only where that error stays within a pixel.
        const std::size_t kept = meshopt_simplify(simpler.data(), full.data(), indexCount, vertices.data(), vertexCount,
                                                  kVertexBytes, target, 1.0f, 0, &relativeError);
        // After a level of 300 indices, a result of 250 exceeds 240 and ends the chain: it would
        // save too little.
        if (kept == 0 || float(kept) > kKeepShare * float(previous.size())) break;
        previous.assign(simpler.begin(), simpler.begin() + std::ptrdiff_t(kept));
        meshopt_optimizeVertexCache(previous.data(), previous.data(), kept, vertexCount);
        // The start offset is the size of the list before this level is appended, so the push must
        // come before the insert.
        mesh.levels.push_back({std::uint32_t(mesh.indices.size()), std::uint32_t(kept), relativeError * scale});
        mesh.indices.insert(mesh.indices.end(), previous.begin(), previous.end());
    }
    // Vertices in the order the full mesh first uses them.
    mesh.vertices.resize(vertices.size());
    // Rewrites the indices of all levels in place, so they keep sharing one vertex buffer; the
    // full mesh comes first and decides the order.
    const std::size_t used = meshopt_optimizeVertexFetch(mesh.vertices.data(), mesh.indices.data(), mesh.indices.size(),
                                                         vertices.data(), vertexCount, kVertexBytes);
    mesh.vertices.resize(used * kObjFloatsPerVertex);
    return mesh;
}

int ChooseMeshLevel(const std::vector<MeshLevel>& levels, float distance, float pixelsPerUnit, float maxPixels) {
    int chosen = 0;
    // Written as a negation so that a NaN distance also takes the full mesh.
    if (!(distance > 0.0f)) return chosen;
    // The last level that fits wins. An error of 0.01 at 500 pixels per unit and distance 10 spans
    // 0.5 pixels, which fits a limit of 1.
    for (std::size_t level = 1; level < levels.size(); ++level)
        if (levels[level].error * pixelsPerUnit / distance <= maxPixels) chosen = int(level);
    return chosen;
}
