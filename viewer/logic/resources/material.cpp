/*
 * Reads numbers into locals first, so a failed parse cannot leave the caller's value half written.
 */
#include "resources/material.h"

#include <cstdio>

bool ParseColour(const char* text, Vec4& colour) {
    float r, g, b;
    if (std::sscanf(text, "%f %f %f", &r, &g, &b) != 3) return false;
    colour = {r, g, b, 1.0f};
    return true;
}

bool ParseFloat(const char* text, float& value) {
    float v;
    if (std::sscanf(text, "%f", &v) != 1) return false;
    value = v;
    return true;
}
