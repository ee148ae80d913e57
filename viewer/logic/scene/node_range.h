#pragma once
// How far a node is from the point the viewer streams around, as the server
// measures it: from the point to the nearest side of the box, over the ground.
#include "math/matrix.h"
#include "scene/scene_object.h"

float GroundDistance(const CSceneNode& node, const Vec3& point);

#include <cstddef>

// The radius the viewer streams nodes within.
constexpr float kStreamRadius = 600.0f;

// Nodes asked for in the first request after a list named new ones: few
// enough that the nodes around the camera arrive first. Each further request
// asks for twice as many, up to the most.
constexpr std::size_t kNodesPerRequest = 64;
constexpr std::size_t kMostNodesPerRequest = 4096;
