/*
 * Paints up to 16 materials into one square texture and records where each one lies, in the order
 * of the painters.
 */
#include "palette.h"

namespace contentgen {

Palette MakePalette(int size, const std::vector<SurfacePainter>& painters) {
    Palette p{Image(size, size), {}};
    int cell = size / 4;
    // Fills row by row: at size 256, painter 5 gets the 64-pixel cell at (64, 64). Painters past
    // the sixteenth are ignored.
    for (size_t i = 0; i < painters.size() && i < 16; ++i) {
        Region r =
            MakeRegion(p.image, static_cast<int>(i % 4) * cell, static_cast<int>(i / 4) * cell, cell, cell, 0, 0, 1, 1);
        Paint(p.image, r, painters[i]);
        p.swatches.push_back(r);
    }
    return p;
}

}  // namespace contentgen
