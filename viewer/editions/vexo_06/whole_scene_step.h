#pragma once
// vexo_06's exchange, run by its idle step on the main thread: the whole demo
// scene, applied to the objects at once. A reply that takes longer than one
// slice is read on over the next idle steps, so that the window keeps drawing
// and answering; a closed, slow or oversized answer gives the connection up
// and the viewer goes on with what it has.
#include "server_link.h"
#include "scene/object_map.h"

#include <chrono>

// Longer than a healthy server takes to answer, so that each frame still waits
// for its whole exchange; short enough for a window to stay responsive.
inline constexpr std::chrono::milliseconds kWholeSceneSlice{250};

// Returns the number of records applied (0 while the reply is still coming).
std::size_t WholeSceneStep(ServerLink& link, ObjectMap& sceneObjects, const ObjectFactory& createFromModel,
                           std::chrono::milliseconds slice = kWholeSceneSlice);
