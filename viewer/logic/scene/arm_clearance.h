#pragma once
// How much of the camera's arm is clear of the buildings the viewer holds.
#include "camera/camera.h"
#include "scene/scene_object.h"

#include <cstdint>
#include <map>

// How near the drawn eye may come to a building's wall.
inline constexpr float kArmWallMargin = 0.4f;
// The model type byte of buildings, the objects the eye keeps out of.
inline constexpr std::int32_t kBuildingType = 1;

// The arm from the camera's target towards its eye at the set distance,
// shortened to where it first meets a building's box.
class ArmClearance {
public:
    explicit ArmClearance(const CCamera& camera);
    void Consider(const CSceneObject& object);
    // Whether the arm, as long as it is now, reaches into a node's box.
    bool Reaches(const CSceneNode& node) const;
    float Clear() const { return clear; }

private:
    Vec3 from, dir;
    float clear;
};

// The clear length: the set distance when nothing is in the way. Only nodes
// whose box the arm reaches are looked into.
float ClearArmLength(const std::map<std::int32_t, CSceneNode>& nodes, const CCamera& camera);
// The same over objects kept without nodes.
float ClearArmLength(const std::map<std::int32_t, CSceneObject>& objects, const CCamera& camera);
