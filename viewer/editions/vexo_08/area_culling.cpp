#include "vexo_08/area_culling.h"

#include <cmath>

float EyeDistance(const Mat4& view, const Mat4& modelMatrix) {
    const Mat4 m = view * modelMatrix;
    const float x = m.m[3][0], y = m.m[3][1], z = m.m[3][2];
    return std::sqrt(x * x + y * y + z * z);
}

bool LodKeeps(float distance, std::int32_t lodLevel) {
    if (distance > 600.0f) return false;
    switch (std::uint32_t(lodLevel)) {
        case 3:
            return distance <= 300.0f;
        case 4:
        case 5:
            return distance <= 250.0f;
        case 6:
        case 7:
            return distance <= 150.0f;
        default:
            // 0 to 2, and classes above 7, only by the 600 limit.
            return true;
    }
}

bool AreaObjectVisible(const CullingView& frame, const CSceneObject& object) {
    if (frame.cullingMode == kCullingLod && !LodKeeps(EyeDistance(frame.view, object.modelMatrix), object.lodLevel))
        return false;
    // Corners are compared in clip space, without a division by w that would
    // drop a box surrounding the eye.
    return ObjectVisible(frame, object);
}

void SelectVisibleObjects(const ObjectMap& sceneObjects, const CullingView& frame, std::vector<CSceneObject>& visible) {
    for (const auto& [id, object] : sceneObjects)
        if (AreaObjectVisible(frame, object)) visible.push_back(object);
}
