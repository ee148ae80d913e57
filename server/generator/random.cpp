/*
 * Holds the process's one random sequence and restarts it from the configured seed or the clock.
 */
#include "random.h"

#include <ctime>

#include "server_settings.h"

namespace town {

Random& TownRandom() {
    static Random random;
    return random;
}

void SeedTownRandom() {
    const auto& seed = Settings().seed;
    TownRandom().Seed(seed ? static_cast<uint32_t>(*seed) : static_cast<uint32_t>(std::time(nullptr)));
}

}  // namespace town
