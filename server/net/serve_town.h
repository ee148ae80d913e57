#pragma once
#include <cstdint>

#include "scene.h"

namespace net {

// The server after its town is built: the codec's echoing counter, the
// clients table thread (with ShowClients), the reply thread and the network
// loop on the calling thread. Returns 0 when the listening socket could not be
// created, bound or put into listening, or after SIGINT or SIGTERM, once every
// thread it started has ended. With Net/Metrics on it also serves the
// metrics endpoint, which shows the seed and the build time given here.
struct TownBuilt {
    uint32_t seed = 0;
    double buildSeconds = 0;
};
int ServeTown(const object::ServerScene& demoScene, const object::ServerScene& town, const TownBuilt& built = {});

}  // namespace net
