#include <chrono>
#include <cstdio>
#include <new>

#include "ending_signals.h"
#include "logger.h"
#include "program_info.h"
#include "serve_town.h"
#include "settings_reader.h"
#include "socket_util.h"
#include "town_build.h"

namespace {

constexpr const char* kHelp =
    "Usage: server [--help | --version]\n"
    "\n"
    "Generates a town from the presets in resources/ and serves it over TCP.\n"
    "Everything comes from the working directory (build/town/ after a build):\n"
    "server_settings.xml gives the address, port, reply delays, field size and\n"
    "seed, and Net/Metrics the Prometheus endpoint (off by default). Runs until\n"
    "SIGINT or SIGTERM. Any other argument is ignored.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before anything is opened or started; the rest of the command line is not used.
    if (PrintInfoRequested(argc, argv, "server", kHelp)) return 0;
    // Before any thread exists, so that every thread inherits the mask.
    if (!net::StartEndingSignals()) return 1;
    // A log written to a file or a pipe shows each line when it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const ParsedSettings parsed = ReadSettings();
    if (parsed.fieldSizeLimited) Logger::Instance().Write('W', "VolnGenerator", "the field size is limited to 4096");
    if (parsed.fieldSizeRaised) Logger::Instance().Write('W', "VolnGenerator", "a negative field size is taken as 0");
    if (parsed.metricsPortInvalid) std::printf("Metrics: the port is not one from 0 to 65535; metrics are off\n");
    // A large town takes minutes to build: a port another program holds is
    // said now. Listening still starts only once the town is there.
    if (!ProbeBind(Settings().listenAddress)) return 0;

    net::TownBuilt built;
    try {
        const auto start = std::chrono::steady_clock::now();
        built.seed = town::BuildTown();
        built.buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } catch (const std::bad_alloc&) {
        // No allocation here: the memory has just run out.
        std::printf("not enough memory to build a %d \u00d7 %d town\n", int(parsed.values.fieldWidth),
                    int(parsed.values.fieldHeight));
        std::fflush(stdout);
        return 1;
    }
    StartWinSock();
    // Returns when the listening socket cannot be set up, or on SIGINT or SIGTERM.
    return net::ServeTown(town::DemoScene(), town::Town(), built);
}
