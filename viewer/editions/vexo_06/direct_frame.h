#pragma once
// vexo_06's frame: every object, straight into the window, no post pass.
#include "camera/camera.h"
#include "light/light.h"
#include "scene/object_map.h"

class CRenderer;

// vexo_06: syncs camera and light, then every object, no culling.
void BuildWholeVisibleList(CRenderer& renderer, CCamera& camera, const CLight& light, const ObjectMap& objects);
// vexo_06: the window cleared to white and the scene drawn straight into it.
void RenderDirectFrame(CRenderer& renderer);
void DrawDirectFrame(CRenderer& renderer);

// Every uniform buffer creation and refill so far (vexo_06's title).
int UboUpdateCount(const CRenderer& renderer);
