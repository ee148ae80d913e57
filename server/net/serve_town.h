#pragma once
#include "scene.h"

namespace net {

// The server after its town is built: the codec's echoing counter, the
// clients table thread (with ShowClients), the reply thread and the network
// loop on the calling thread. Returns 0 when the listening socket could not be
// created, bound or put into listening, or after SIGINT or SIGTERM, once every
// thread it started has ended.
int ServeTown(const object::ServerScene& demoScene, const object::ServerScene& town);

}  // namespace net
