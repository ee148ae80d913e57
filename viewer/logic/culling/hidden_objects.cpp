/*
 * Ranks the frame's objects by how much their solid boxes can hide, lays the best of them into the
 * occlusion buffer, then tests objects' bounds against it and erases the hidden ones. The buffer
 * has to be filled before the first test. Candidates hold indices into the list, so the list must
 * not be reordered until the occluders are in.
 */
#include "culling/hidden_objects.h"

#include <algorithm>
#include <cmath>

namespace {

const MeshBoxes* BoxesOf(const CSceneObject& object, const std::vector<MeshBoxes>& meshes) {
    // A negative index turns into a huge unsigned one, so the single comparison rejects it
    // together with an index past the end.
    const auto index = std::size_t(unsigned(object.meshIndex));
    return index < meshes.size() ? &meshes[index] : nullptr;
}

// A mirrored placement turns the faces' winding, so the walls facing the eye
// would be culled as back faces: such an object hides nothing.
bool KeepsWinding(const Mat4& m) {
    const float det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[2][1] * m.m[1][2]) -
                      m.m[1][0] * (m.m[0][1] * m.m[2][2] - m.m[2][1] * m.m[0][2]) +
                      m.m[2][0] * (m.m[0][1] * m.m[1][2] - m.m[1][1] * m.m[0][2]);
    // Zero, from a placement flattened along an axis, fails as well, and so does NaN.
    return det > 0.0f;
}

// How much the solid box can hide: its thinnest extent over its centre's eye
// depth, so that slabs underfoot and boards rank below blocks; 0 for one
// behind the eye or without a solid box.
float ScreenReach(const CSceneObject& object, const MeshBoxes& boxes, const Mat4& projectionView) {
    const ObjBounds& solid = boxes.solid;
    if (solid.empty || !KeepsWinding(object.modelMatrix)) return 0.0f;
    const Mat4 clipFromModel = projectionView * object.modelMatrix;
    const Vec4 centre = clipFromModel * Vec4{(solid.min.x + solid.max.x) * 0.5f, (solid.min.y + solid.max.y) * 0.5f,
                                             (solid.min.z + solid.max.z) * 0.5f, 1.0f};
    // Written as a negation so that a NaN depth is refused too.
    if (!(centre.w > 0.0f)) return 0.0f;
    float scale = 0.0f;
    for (int column = 0; column < 3; ++column)
        scale = std::max(scale, std::sqrt(object.modelMatrix.m[column][0] * object.modelMatrix.m[column][0] +
                                          object.modelMatrix.m[column][1] * object.modelMatrix.m[column][1] +
                                          object.modelMatrix.m[column][2] * object.modelMatrix.m[column][2]));
    const float extent = std::min({solid.max.x - solid.min.x, solid.max.y - solid.min.y, solid.max.z - solid.min.z});
    // The largest axis scale stands for all three. At scale 1, a 10 x 10 x 10 block at depth 50
    // gets 0.2, while a 10 x 0.2 x 10 slab at depth 5 gets only 0.04.
    return scale * extent / centre.w;
}

}  // namespace

std::size_t LeaveOutHidden(std::vector<CSceneObject>& visible, const Mat4& projectionView,
                           const std::vector<MeshBoxes>& meshes, OcclusionBuffer& buffer) {
    struct Candidate {
        float reach;
        std::size_t index;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const MeshBoxes* boxes = BoxesOf(visible[i], meshes);
        const float reach = boxes ? ScreenReach(visible[i], *boxes, projectionView) : 0.0f;
        if (reach > 0.0f) candidates.push_back({reach, i});
    }
    if (candidates.empty()) return 0;
    const std::size_t kept = std::min(candidates.size(), kMaxOccluders);
    // Only the kept front needs sorting; the rest stay in no particular order and are not used as
    // occluders.
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(kept), candidates.end(),
                      [](const Candidate& a, const Candidate& b) { return a.reach > b.reach; });
    buffer.Clear();
    bool any = false;
    for (std::size_t i = 0; i < kept; ++i) {
        const CSceneObject& object = visible[candidates[i].index];
        const ObjBounds& solid = BoxesOf(object, meshes)->solid;
        // The call stands left of the ||: the other way round, the first box that covers a pixel
        // would keep all later ones from being added.
        any = buffer.AddSolidBox(projectionView * object.modelMatrix, solid.min, solid.max) || any;
    }
    // With no pixel covered, nothing can be found hidden, so the tests are skipped.
    if (!any) return 0;
    const auto hidden = [&](const CSceneObject& object) {
        const MeshBoxes* boxes = BoxesOf(object, meshes);
        if (!boxes || boxes->bounds.empty) return false;
        return buffer.BoxHidden(projectionView * object.modelMatrix, boxes->bounds.min, boxes->bounds.max);
    };
    const auto end = std::stable_partition(visible.begin(), visible.end(),
                                           [&](const CSceneObject& object) { return !hidden(object); });
    const auto leftOut = std::size_t(visible.end() - end);
    visible.erase(end, visible.end());
    return leftOut;
}
