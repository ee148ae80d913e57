#include <cstdio>

#include "ending_signals.h"
#include "logger.h"
#include "serve_town.h"
#include "settings_reader.h"
#include "socket_util.h"
#include "town_build.h"

int main() {
    // Before any thread exists, so that every thread inherits the mask.
    net::StartEndingSignals();
    // A log written to a file or a pipe shows each line when it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    if (ReadSettings().fieldSizeLimited)
        Logger::Instance().Write('W', "VolnGenerator", "the field size is limited to 4096");

    town::BuildTown();
    StartWinSock();
    // Returns when the listening socket cannot be set up, or on SIGINT or SIGTERM.
    return net::ServeTown(town::DemoScene(), town::Town());
}
