#pragma once
// The scene light: a direction (w = 0) and three Phong colours.
#include "math/matrix.h"

struct CLight {
    Vec4 direction{0.3f, 1.0f, 0.1f, 0.0f};
    Vec4 ambient{0.8f, 0.8f, 0.8f, 1.0f};
    Vec4 diffuse{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 specular{0.3f, 0.3f, 0.3f, 1.0f};
    bool operator==(const CLight&) const = default;
};
