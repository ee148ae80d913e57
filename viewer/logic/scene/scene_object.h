#pragma once
// The viewer's drawable town objects and the spatial nodes that hold them.
#include "math/matrix.h"
#include "resources/material.h"

#include <cstdint>
#include <map>

struct CSceneObject {
    std::int32_t id = 0;
    std::int32_t lodLevel = 0;      // drawn only while its node's limit is at least this
    std::int32_t meshIndex = -1;    // into the catalogue's meshes
    std::int32_t textureIndex = 0;  // into the catalogue's 2-D textures
    CMaterial material;
    Mat4 modelMatrix = Mat4::Identity();
    Vec3 aabbHalf;  // model space, centred on the model origin
    std::int32_t nodeId = 0;
};

// Where a node's objects are: not asked for yet, asked for, or in the store.
// A node made by a record of an unannounced node counts as held. A refused
// node had records turned away by the full store (nearer nodes held the
// room); it is asked for again once the camera has moved on.
enum class NodeState : std::uint8_t { Wanted, Requested, Held, Refused };

struct CSceneNode {
    std::int32_t id = 0;
    Vec3 center;
    Vec3 aabbHalf;
    std::map<std::int32_t, CSceneObject> objects;
    NodeState state = NodeState::Held;
    bool announced = false;  // named by a node list, so counted in nodesTotal
    // The last ingestion pass that found it within reach of the camera.
    std::uint64_t lastNeeded = 0;
    // Where the camera's target stood when its records were last refused.
    Vec3 refusedAt;
};
