#pragma once
// The process-wide state of a viewer, shared by its main thread and, where
// marked, its network thread.
#include "camera/Camera.h"
#include "light/Light.h"

#include <mutex>
#include <pugixml.hpp>

extern CCamera networkCamera;  // under sceneMutex: the network thread reads its target
extern CCamera camera;         // main thread only
extern CLight light;
extern pugi::xml_document resourcesDocument;  // Resources.xml, loaded once at start-up

// Guards the scene store, networkCamera and nodesTotal.
extern std::mutex sceneMutex;

// 0 culling off, 1 frustum culling, 2 frustum and node culling.
extern int cullingMode;
extern int objectsTotal;  // scene objects created (main thread)
extern int nodesTotal;    // nodes received (network thread, under sceneMutex)
extern int nodesVisible;  // nodes kept by the last frame's culling (main thread)
