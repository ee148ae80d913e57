#pragma once
#include <cstdint>

#include "image.h"

namespace contentgen {

// Surface materials as functions of a surface point in world units. Each
// takes a seed so neighbouring uses of one material do not look alike.
Rgb Grain(Rgb base, double s, double t, uint32_t seed, double amount = 0.08, double scale = 4);
Rgb Asphalt(double s, double t, uint32_t seed);
Rgb Concrete(double s, double t, uint32_t seed, Rgb tint = {0.72, 0.71, 0.68});
// Square slabs of `size` with darker joints.
Rgb Paving(double s, double t, uint32_t seed, double size, Rgb tint = {0.74, 0.73, 0.70});
Rgb Brick(double s, double t, uint32_t seed, Rgb tint = {0.62, 0.30, 0.22});
Rgb Metal(Rgb base, double s, double t, uint32_t seed);
Rgb Bark(double s, double t, uint32_t seed, Rgb tint = {0.36, 0.26, 0.18});
Rgb Leaves(double s, double t, uint32_t seed, Rgb tint = {0.22, 0.45, 0.16});
Rgb Tiles(double s, double t, uint32_t seed, Rgb tint);  // roof tiles in rows
// Glass as it looks from the street: sky reflected at the top, darker below.
Rgb Glass(double fy, uint32_t cell, Rgb tint = {0.35, 0.48, 0.60});

// Distance from v to the nearest multiple of period.
double NearGrid(double v, double period);

}  // namespace contentgen
