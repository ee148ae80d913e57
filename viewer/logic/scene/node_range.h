#pragma once
// How far a node is from the point the viewer streams around, as the server
// measures it: from the point to the nearest side of the box, over the ground.
#include "math/matrix.h"
#include "scene/scene_object.h"

float GroundDistance(const CSceneNode& node, const Vec3& point);

// The radius the viewer streams nodes within.
constexpr float kStreamRadius = 600.0f;
