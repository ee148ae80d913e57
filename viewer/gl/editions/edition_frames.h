#pragma once
// The frames of the earlier editions, built from the renderer's passes.
#include "editions/object_map.h"
#include "light/light.h"

class CRenderer;

// vexo_08: syncs camera and light, then culls the object map into the visible
// list. No lock: only the main thread touches the map.
void BuildAreaVisibleList(CRenderer& renderer, CCamera& camera, const CLight& light, const ObjectMap& objects,
                          int cullingMode);
// vexo_08: sky and scene resolved, one post pass into the window, swap.
void DrawAreaFrame(CRenderer& renderer);

// vexo_06: syncs camera and light, then every object, no culling.
void BuildWholeVisibleList(CRenderer& renderer, CCamera& camera, const CLight& light, const ObjectMap& objects);
// vexo_06: the window cleared to white and the scene drawn straight into it.
void RenderDirectFrame(CRenderer& renderer);
void DrawDirectFrame(CRenderer& renderer);

// Every uniform buffer creation and refill so far (vexo_06's title).
int UboUpdateCount(const CRenderer& renderer);
