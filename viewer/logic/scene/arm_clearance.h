#pragma once
// How far a line from a point runs through the objects the viewer holds
// before it meets one: the camera's arm (from the target towards the eye,
// against buildings) and the view's centre line (from the eye, against
// everything standing in the town and the ground).
#include "camera/camera.h"
#include "camera/spring_arm.h"
#include "scene/scene_object.h"

#include <cstdint>
#include <map>
#include <vector>

// How near the drawn eye may come to a building's wall.
inline constexpr float kArmWallMargin = 0.4f;
// Model type bytes: ground surfaces and buildings.
inline constexpr std::int32_t kSurfaceType = 0;
inline constexpr std::int32_t kBuildingType = 1;
inline constexpr std::int32_t kBigNatureType = 4;
// The top of the town's ground slabs.
inline constexpr float kGroundTop = 0.1f;

// A line from `from` along the unit `dir`, shortened to where it first
// enters the box (grown by margin) of an object it is let meet.
class LineProbe {
public:
    LineProbe(const Vec3& from, const Vec3& dir, float length, float margin, bool (*meets)(const CSceneObject&));
    void Consider(const CSceneObject& object);
    // Whether the line, as long as it is now, reaches into a node's box.
    bool Reaches(const CSceneNode& node) const;
    float Length() const { return length; }
    // Over nodes: only those the line reaches are looked into.
    float Through(const std::map<std::int32_t, CSceneNode>& nodes);
    // Over objects kept without nodes.
    float Through(const std::map<std::int32_t, CSceneObject>& objects);
    // Every box it is let meet that the line crosses within its length.
    std::vector<ArmSpan> Spans(const std::map<std::int32_t, CSceneNode>& nodes) const;
    std::vector<ArmSpan> Spans(const std::map<std::int32_t, CSceneObject>& objects) const;

private:
    Vec3 from, dir;
    float length, margin;
    bool (*meets)(const CSceneObject&);
};

// The length of the arm from the camera's target towards its eye at the set
// distance that is clear of buildings (ClearLengthAmong): the set distance
// when nothing is in the way.
float ClearArmLength(const std::map<std::int32_t, CSceneNode>& nodes, const CCamera& camera);
float ClearArmLength(const std::map<std::int32_t, CSceneObject>& objects, const CCamera& camera);

// The distance from the drawn eye along the centre of the view (after
// UpdateView) to the first object standing in the town or to the ground's
// top at groundY; farPlane when it meets neither before it.
float CentreHitDistance(const std::map<std::int32_t, CSceneNode>& nodes, const CCamera& camera, float groundY,
                        float farPlane);
