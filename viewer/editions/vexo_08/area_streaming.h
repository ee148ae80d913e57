#pragma once
// vexo_08's network thread: the objects around the camera with one area
// request per pass; each answer replaces whatever is still pending.
#include "reconnecting_link.h"
#include "server_link.h"
#include "vexo_08/area_store.h"

inline constexpr float kAreaRadius = 600.0f;

// One exchange; `sceneMutex` is held only to read the target and to hand over
// the answer, never while the link talks to the server. Without a connection
// nothing is sent and the pending records are emptied.
void AreaStep(ServerLink& link, CAreaSceneStore& store) EXCLUDES(store.sceneMutex);

// The network thread's step with reconnection: the first connect and
// greeting, then one exchange, or one wait and attempt after a loss, as
// vexo_9 does; false once streaming must stop.
bool ReconnectingAreaStep(ReconnectingLink& reconnect, ServerLink& link, CAreaSceneStore& store)
    EXCLUDES(store.sceneMutex);
