#pragma once
// The process-wide state of a viewer, shared by its main thread and, where
// marked, its network thread.
#include "camera/camera.h"
#include "light/light.h"
#include "scene/scene_store.h"

#include <mutex>
#include <pugixml.hpp>

// nodes, pendingObjects, networkCamera, the counters and sceneMutex, shared
// with the network thread.
extern CSceneStore sceneStore;
// The store's parts under their own names.
inline CCamera& networkCamera = sceneStore.networkCamera;  // under sceneMutex: the network thread reads its target
inline std::mutex& sceneMutex = sceneStore.sceneMutex;
inline int& objectsTotal = sceneStore.objectsTotal;  // scene objects created (main thread)
inline int& nodesTotal = sceneStore.nodesTotal;      // nodes received (network thread, under sceneMutex)

extern CCamera camera;  // main thread only
extern CLight light;
extern pugi::xml_document resourcesDocument;  // Resources.xml, loaded once at start-up

// 0 culling off, 1 frustum culling, 2 frustum and node culling.
extern int cullingMode;
extern int nodesVisible;  // nodes kept by the last frame's culling (main thread)
