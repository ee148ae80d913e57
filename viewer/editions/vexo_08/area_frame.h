#pragma once
// vexo_08's frame, built from the renderer's passes.
#include "camera/camera.h"
#include "scene/object_map.h"
#include "light/light.h"

class CRenderer;

// vexo_08: syncs camera and light, then culls the object map into the visible
// list. No lock: only the main thread touches the map.
void BuildAreaVisibleList(CRenderer& renderer, CCamera& camera, const CLight& light, const ObjectMap& objects,
                          int cullingMode);
// vexo_08: sky and scene resolved, one post pass into the window, swap.
void DrawAreaFrame(CRenderer& renderer);
