#pragma once
// The Phong material of a model, as Resources.xml gives it.
#include "math/matrix.h"

#include <string_view>

struct CMaterial {
    Vec4 ambient{0.6f, 0.6f, 0.6f, 1.0f};
    Vec4 diffuse{0.8f, 0.8f, 0.8f, 1.0f};
    Vec4 specular{0.3f, 0.3f, 0.3f, 1.0f};
    float shininess = 16.0f;
    bool operator==(const CMaterial&) const = default;
};

// "%f %f %f" into (r, g, b) with alpha 1; text that does not hold three numbers
// leaves colour untouched and returns false.
bool ParseColour(const char* text, Vec4& colour);
// "%f" into value; false (value untouched) when the text holds no number.
bool ParseFloat(const char* text, float& value);
