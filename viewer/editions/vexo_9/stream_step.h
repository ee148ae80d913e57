#pragma once
// The network thread of vexo_9: nodes around the camera, then the objects of
// the nodes not seen before, nearest first, queued for the main thread.
#include "server_link.h"
#include "scene/scene_store.h"

// One exchange. `sceneMutex` is held only for three short sections, never while
// the link talks to the server; while records wait for the main thread it
// sleeps until they are taken.
void StreamStep(ServerLink& link, CSceneStore& store) EXCLUDES(store.sceneMutex);
