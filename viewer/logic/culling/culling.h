#pragma once
// Which nodes and objects a frame keeps: frustum tests in clip space and the
// distance limits of the level-of-detail classes.
#include "camera/camera.h"
#include "scene/scene_object.h"

#include <cstdint>
#include <map>
#include <vector>

enum CullingMode : int {
    kCullingOff = 0,      // only the distance limits
    kCullingObjects = 1,  // objects against the frustum
    kCullingNodes = 2,    // nodes, then objects, against the frustum
};

// The highest level-of-detail class drawn at a distance from the eye; -1 draws nothing.
int LodLimit(float distance);

// False when all eight corners (+-half) transformed by the clip matrix lie
// strictly outside one and the same plane of the view volume.
bool BoxInClip(const Mat4& clipFromModel, const Vec3& half);

// The camera as one frame sees it: view and projection times view, taken once.
struct CullingView {
    Mat4 view;
    Mat4 projectionView;
    int cullingMode = kCullingNodes;
};

CullingView MakeCullingView(CCamera& camera, int cullingMode);

bool NodeVisible(const CullingView& frame, const CSceneNode& node);
bool ObjectVisible(const CullingView& frame, const CSceneObject& object);
int NodeLodLimit(const CullingView& frame, const CSceneNode& node);

// Appends copies of the objects that pass, nodes and objects in ascending id
// order; returns the number of nodes that passed.
int SelectVisible(const std::map<std::int32_t, CSceneNode>& nodes, const CullingView& frame,
                  std::vector<CSceneObject>& visible);
