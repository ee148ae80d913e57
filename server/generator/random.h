#pragma once
#include <cstdint>

namespace town {

// The one random sequence of the process: the generator draws from it, and so do
// the server's reply delays. A small generator of our own, so a seed gives the
// same town on every machine.
class Random {
public:
    static constexpr int kMax = 32767;

    void Seed(uint32_t seed) { state_ = seed; }
    // Uniform integer in 0..kMax.
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fff);
    }

private:
    uint32_t state_ = 1;
};

// The process-wide sequence. Draws happen on one thread at a time: the town build
// on the start-up thread, then the network thread.
Random& TownRandom();

// Starts TownRandom() over: from Settings/Voln/Seed when the settings give one,
// so a town can be reproduced, otherwise from the time in seconds.
void SeedTownRandom();

}  // namespace town
