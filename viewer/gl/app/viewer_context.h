#pragma once
// What one viewer process draws and streams with. The edition's main owns it
// and hands it to whatever needs a part of it, so that what a function reads
// and which of it the network thread shares shows in its parameters.
#include "camera/camera.h"
#include "light/light.h"
#include "render/renderer.h"
#include "scene/scene_store.h"

#include <pugixml.hpp>

struct ViewerContext {
    // The only part shared with the network thread; its members say which
    // are guarded by its sceneMutex.
    CSceneStore sceneStore;
    CCamera camera;  // main thread only
    CLight light;
    pugi::xml_document resourcesDocument;  // Resources.xml, loaded once at start-up
    // 0 culling off, 1 frustum culling, 2 frustum and node culling.
    int cullingMode = 0;
    int nodesVisible = 0;  // nodes kept by the last frame's culling (main thread)
    CRenderer renderer;
};
