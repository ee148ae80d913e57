#pragma once
// vexo_06's exchange, run by its idle step on the main thread: the whole demo
// scene, applied to the objects at once. The link bounds every wait; a closed,
// silent or oversized answer gives the connection up and the viewer goes on
// with what it has.
#include "server_link.h"
#include "editions/object_map.h"

// Returns the number of records applied.
std::size_t WholeSceneStep(ServerLink& link, ObjectMap& sceneObjects, const ObjectFactory& createFromModel);
