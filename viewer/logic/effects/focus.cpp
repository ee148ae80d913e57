#include "effects/focus.h"

#include <cmath>

float FocusBlend::Step(float wanted, float dt) {
    // Nothing is sharp nearer than the near plane.
    if (wanted < 1.0f) wanted = 1.0f;
    if (current < 1.0f) return current = wanted;
    // Eased in the distance's logarithm: a step from 5 to 10 takes as long as one from 50 to 100.
    const float k = 1.0f - std::exp(-rate * (dt > 0.0f ? dt : 0.0f));
    current = std::exp(std::log(current) + (std::log(wanted) - std::log(current)) * k);
    return current;
}

float FarBlurWeight(float pitchDegrees) {
    const float t = (pitchDegrees - 10.0f) / 20.0f;
    const float x = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    return x * x * (3.0f - 2.0f * x);
}
