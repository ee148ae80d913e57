/*
 * Walks the scene's nodes and collects the objects to draw, by node box, level of detail and
 * object box. The box and distance helpers both ask the camera for its view again on each call, so
 * nothing worked out for one box is carried to the next.
 */
#pragma once
// Culling read word for word: a fresh view and P x V x M for every test and all
// eight corners transformed. The benchmark's baseline, and the tests' reference.
#include "camera/camera.h"
#include "culling/culling.h"

// Counts the corners beyond each clip plane and rejects the box when all eight lie beyond the same
// one. A box that misses the view but straddles two planes is kept. The bits of corner pick the
// signs: 5 gives +x, -y, +z.
inline bool LiteralBoxVisible(CCamera& camera, const Mat4& model, const Vec3& half) {
    const Mat4 clip = camera.GetProjection() * camera.UpdateView() * model;
    int outside[6] = {};
    for (int corner = 0; corner < 8; ++corner) {
        const Vec4 p{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z, 1.0f};
        const Vec4 c = clip * p;
        outside[0] += c.x < -c.w;
        outside[1] += c.x > c.w;
        outside[2] += c.y < -c.w;
        outside[3] += c.y > c.w;
        outside[4] += c.z < -c.w;
        outside[5] += c.z > c.w;
    }
    for (int count : outside)
        if (count == 8) return false;
    return true;
}

inline int LiteralLodLimit(CCamera& camera, const Vec3& center) {
    // The fourth column of the product is the centre in eye space, so its length is the distance
    // from the eye.
    const Mat4 v = camera.UpdateView() * Mat4::Translation(center);
    return LodLimit(Length({v.m[3][0], v.m[3][1], v.m[3][2]}));
}

inline int LiteralSelectVisible(const std::map<std::int32_t, CSceneNode>& nodes, CCamera& camera, int cullingMode,
                                std::vector<CSceneObject>& visible) {
    int nodesVisible = 0;
    for (const auto& [id, node] : nodes) {
        if (cullingMode == kCullingNodes && !LiteralBoxVisible(camera, Mat4::Translation(node.center), node.aabbHalf))
            continue;
        // Outside kCullingNodes mode this counts all nodes.
        ++nodesVisible;
        const int limit = LiteralLodLimit(camera, node.center);
        for (const auto& [objectId, object] : node.objects)
            if (object.lodLevel <= limit &&
                (cullingMode == kCullingOff || LiteralBoxVisible(camera, object.modelMatrix, object.aabbHalf)))
                visible.push_back(object);
    }
    return nodesVisible;
}
