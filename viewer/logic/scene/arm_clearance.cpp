/*
 * Measures how far a line runs before objects stop it, in one of two ways. Through shortens the
 * probe's own length at each box entered and so ends at the nearest entry, while Spans leaves the
 * length alone and collects the stretches inside boxes. The camera's arm takes Spans and lets
 * ClearLengthAmong pick the length; the view's centre line takes Through. Both test an object with
 * meets before any geometry, and the node versions skip nodes the line does not reach.
 */
#include "scene/arm_clearance.h"

#include "camera/spring_arm.h"

#include <algorithm>
#include <cmath>

LineProbe::LineProbe(const Vec3& from, const Vec3& dir, float length, float margin,
                     bool (*meets)(const CSceneObject&))
    : from(from), dir(dir), length(length), margin(margin), meets(meets) {}

void LineProbe::Consider(const CSceneObject& object) {
    if (!meets(object)) return;
    // A negative entry counts as no hit. The smallest entry is kept, so the order in which objects
    // come does not matter.
    const float entry = ArmEntry(object.modelMatrix, object.aabbHalf, margin, from, dir, length);
    if (entry >= 0.0f) length = std::min(length, entry);
}

bool LineProbe::Reaches(const CSceneNode& node) const {
    // Objects are entered into every node their box overlaps, so the node
    // where the line meets a box is one it reaches (or the one it starts in).
    const Vec3 toStart = from - node.center;
    // A start inside the grown box is settled here, whatever ArmEntry gives for one.
    if (std::fabs(toStart.x) <= node.aabbHalf.x + margin && std::fabs(toStart.y) <= node.aabbHalf.y + margin &&
        std::fabs(toStart.z) <= node.aabbHalf.z + margin)
        return true;
    return ArmEntry(Mat4::Translation(node.center), node.aabbHalf, margin, from, dir, length) >= 0.0f;
}

// Each hit shortens the line, so later nodes are tested against what is left of it. Nodes come by
// id and not by distance, so a hit cannot end the loop.
float LineProbe::Through(const std::map<std::int32_t, CSceneNode>& nodes) {
    for (const auto& [id, node] : nodes) {
        if (!Reaches(node)) continue;
        for (const auto& [objectId, object] : node.objects) Consider(object);
    }
    return length;
}

// An object held by several reached nodes adds its span once for each of them.
std::vector<ArmSpan> LineProbe::Spans(const std::map<std::int32_t, CSceneNode>& nodes) const {
    std::vector<ArmSpan> spans;
    for (const auto& [id, node] : nodes) {
        if (!Reaches(node)) continue;
        for (const auto& [objectId, object] : node.objects) {
            if (!meets(object)) continue;
            const auto span = ArmSpanThrough(object.modelMatrix, object.aabbHalf, margin, from, dir);
            // ArmSpanThrough is not given the length, so spans that begin past the line's end are
            // dropped here.
            if (span && span->enter <= length) spans.push_back(*span);
        }
    }
    return spans;
}

std::vector<ArmSpan> LineProbe::Spans(const std::map<std::int32_t, CSceneObject>& objects) const {
    std::vector<ArmSpan> spans;
    for (const auto& [id, object] : objects) {
        if (!meets(object)) continue;
        const auto span = ArmSpanThrough(object.modelMatrix, object.aabbHalf, margin, from, dir);
        if (span && span->enter <= length) spans.push_back(*span);
    }
    return spans;
}

float LineProbe::Through(const std::map<std::int32_t, CSceneObject>& objects) {
    for (const auto& [id, object] : objects) Consider(object);
    return length;
}

namespace {

// Buildings and big trees: a crown in front of the eye hides as much as a wall.
bool KeepsTheEyeOut(const CSceneObject& object) {
    return object.lodLevel == kBuildingType || object.lodLevel == kBigNatureType;
}
bool StandsInTown(const CSceneObject& object) { return object.lodLevel != kSurfaceType; }

LineProbe Arm(const CCamera& camera) {
    // Pitch 0 and yaw 0 point along +x. The cosine of the pitch scales the ground part, which
    // keeps the direction at unit length as LineProbe needs.
    const float p = camera.pitch * kDegreesToRadians, y = camera.yaw * kDegreesToRadians;
    const float cp = std::cos(p);
    return LineProbe(camera.target, {cp * std::cos(y), std::sin(p), cp * std::sin(y)}, camera.distance,
                     kArmWallMargin, KeepsTheEyeOut);
}

}  // namespace

float ClearArmLength(const std::map<std::int32_t, CSceneNode>& nodes, const CCamera& camera) {
    return ClearLengthAmong(Arm(camera).Spans(nodes), camera.distance);
}

float ClearArmLength(const std::map<std::int32_t, CSceneObject>& objects, const CCamera& camera) {
    return ClearLengthAmong(Arm(camera).Spans(objects), camera.distance);
}

float CentreHitDistance(const std::map<std::int32_t, CSceneNode>& nodes, const CCamera& camera, float groundY,
                        float farPlane) {
    // The view's rows are the camera's axes; the third points backwards.
    const Vec3 forward{-camera.view.m[0][2], -camera.view.m[1][2], -camera.view.m[2][2]};
    float length = farPlane;
    // Only a view falling from above the ground can meet it: an eye at 10.1 over ground at 0.1
    // with forward.y -0.5 gives -10 / -0.5 = 20.
    if (forward.y < 0.0f && camera.eye.y > groundY) length = std::min(length, (groundY - camera.eye.y) / forward.y);
    return LineProbe(camera.eye, forward, length, 0.0f, StandsInTown).Through(nodes);
}
