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
