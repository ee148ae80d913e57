#include "culling/culling.h"

#include <cmath>

int LodLimit(float distance) {
    if (distance < 150.0f) return 7;
    if (distance < 250.0f) return 5;
    if (distance < 300.0f) return 3;
    if (distance < 600.0f) return 2;
    return -1;
}

// A corner is c3 + sx hx c0 + sy hy c1 + sz hz c2 (s = +-1), so for every plane
// the corner farthest inside is found without transforming all eight: the box is
// outside a plane exactly when that corner is.
bool BoxInClip(const Mat4& m, const Vec3& half) {
    const float h[3] = {half.x, half.y, half.z};
    // Plane values of x + w, w - x, y + w, w - y, z + w, w - z; outside when < 0.
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            float best = sign * m.m[3][axis] + m.m[3][3];
            for (int c = 0; c < 3; ++c) best += std::fabs(h[c] * (sign * m.m[c][axis] + m.m[c][3]));
            if (best < 0.0f) return false;
        }
    }
    return true;
}

CullingView MakeCullingView(CCamera& camera, int cullingMode) {
    CullingView frame;
    frame.view = camera.UpdateView();
    frame.projectionView = camera.GetProjection() * frame.view;
    frame.cullingMode = cullingMode;
    return frame;
}

bool NodeVisible(const CullingView& frame, const CSceneNode& node) {
    if (frame.cullingMode != kCullingNodes) return true;
    return BoxInClip(frame.projectionView * Mat4::Translation(node.center), node.aabbHalf);
}

bool ObjectVisible(const CullingView& frame, const CSceneObject& object) {
    if (frame.cullingMode == kCullingOff) return true;
    return BoxInClip(frame.projectionView * object.modelMatrix, object.aabbHalf);
}

int NodeLodLimit(const CullingView& frame, const CSceneNode& node) {
    const Mat4& v = frame.view;
    const Vec3& p = node.center;
    float eyeSpace[3];
    for (int r = 0; r < 3; ++r) eyeSpace[r] = v.m[0][r] * p.x + v.m[1][r] * p.y + v.m[2][r] * p.z + v.m[3][r];
    return LodLimit(std::sqrt(eyeSpace[0] * eyeSpace[0] + eyeSpace[1] * eyeSpace[1] + eyeSpace[2] * eyeSpace[2]));
}

int SelectVisible(const std::map<std::int32_t, CSceneNode>& nodes, const CullingView& frame,
                  std::vector<CSceneObject>& visible) {
    int nodesVisible = 0;
    for (const auto& [id, node] : nodes) {
        if (!NodeVisible(frame, node)) continue;
        ++nodesVisible;
        const int limit = NodeLodLimit(frame, node);
        if (limit < 0) continue;
        for (const auto& [objectId, object] : node.objects)
            if (object.lodLevel <= limit && ObjectVisible(frame, object)) visible.push_back(object);
    }
    return nodesVisible;
}
