#include "scene/arm_clearance.h"

#include "camera/spring_arm.h"

#include <algorithm>
#include <cmath>

ArmClearance::ArmClearance(const CCamera& camera) : from(camera.target), clear(camera.distance) {
    const float p = camera.pitch * kDegreesToRadians, y = camera.yaw * kDegreesToRadians;
    const float cp = std::cos(p);
    dir = {cp * std::cos(y), std::sin(p), cp * std::sin(y)};
}

void ArmClearance::Consider(const CSceneObject& object) {
    if (object.lodLevel != kBuildingType) return;
    const float entry = ArmEntry(object.modelMatrix, object.aabbHalf, kArmWallMargin, from, dir, clear);
    if (entry >= 0.0f) clear = std::min(clear, entry);
}

bool ArmClearance::Reaches(const CSceneNode& node) const {
    // Objects are entered into every node their box overlaps, so the node
    // where the arm meets a box is one the arm reaches (or the target's own).
    const Vec3 toTarget = from - node.center;
    if (std::fabs(toTarget.x) <= node.aabbHalf.x + kArmWallMargin &&
        std::fabs(toTarget.y) <= node.aabbHalf.y + kArmWallMargin &&
        std::fabs(toTarget.z) <= node.aabbHalf.z + kArmWallMargin)
        return true;
    return ArmEntry(Mat4::Translation(node.center), node.aabbHalf, kArmWallMargin, from, dir, clear) >= 0.0f;
}

float ClearArmLength(const std::map<std::int32_t, CSceneNode>& nodes, const CCamera& camera) {
    ArmClearance arm(camera);
    for (const auto& [id, node] : nodes) {
        if (!arm.Reaches(node)) continue;
        for (const auto& [objectId, object] : node.objects) arm.Consider(object);
    }
    return arm.Clear();
}

float ClearArmLength(const std::map<std::int32_t, CSceneObject>& objects, const CCamera& camera) {
    ArmClearance arm(camera);
    for (const auto& [id, object] : objects) arm.Consider(object);
    return arm.Clear();
}
