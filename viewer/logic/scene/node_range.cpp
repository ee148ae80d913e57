/*
 * Measures the distance from a point to a node's box, leaving height out.
 */
#include "scene/node_range.h"

#include <algorithm>
#include <cmath>

float GroundDistance(const CSceneNode& node, const Vec3& point) {
    const float beyondX = std::fabs(point.x - node.center.x) - node.aabbHalf.x;
    const float beyondZ = std::fabs(point.z - node.center.z) - node.aabbHalf.z;
    // A NaN box or point never counts as near.
    if (std::isnan(beyondX) || std::isnan(beyondZ)) return INFINITY;
    // A negative excess means the point is within the box on that axis, which then adds nothing.
    const float dx = std::max(0.0f, beyondX), dz = std::max(0.0f, beyondZ);
    return std::sqrt(dx * dx + dz * dz);
}
