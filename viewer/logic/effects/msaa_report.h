#pragma once
// What the start-up log says about the anti-aliasing modes' framebuffers.
#include <string>
#include <vector>

struct ModeSamples {
    int nominal;  // the mode's name: 2 for x2
    int asked;    // what its framebuffer was created with
    int got;      // what the driver made of it (GL_SAMPLES)
};

// "MSAA: the driver gives 4 samples for x2, 8 for x4\n" for the modes whose
// framebuffer has another sample count than asked for; empty when none has.
// A driver may round a count up, so that two modes draw alike although the
// titles name them apart.
std::string DifferingSamplesLine(const std::vector<ModeSamples>& modes);
