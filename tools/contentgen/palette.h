#pragma once
#include <vector>

#include "atlas.h"

namespace contentgen {

// A texture cut into a 4 x 4 grid of swatches, one painter each; small props
// take their materials from it. Each swatch shows a unit square of surface.
struct Palette {
    Image image;
    std::vector<Region> swatches;
    const Region& operator[](size_t i) const { return swatches.at(i); }
};

Palette MakePalette(int size, const std::vector<SurfacePainter>& painters);

}  // namespace contentgen
