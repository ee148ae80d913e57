#include <cstdio>

#include "logger.h"
#include "serve_town.h"
#include "settings_reader.h"
#include "socket_util.h"
#include "town_build.h"

int main() {
    // A log written to a file or a pipe shows each line when it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    if (ReadSettings().fieldSizeLimited)
        Logger::Instance().Write('W', "VolnGenerator", "the field size is limited to 4096");

    town::BuildTown();
    StartWinSock();
    // Returns only when the listening socket cannot be set up.
    return net::ServeTown(town::DemoScene(), town::Town());
}
