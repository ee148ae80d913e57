/*
 * Ties the texels of a picture to points of a surface in both directions. Uv and UvFraction turn a
 * surface point into a texture coordinate, while Paint and PaintSmooth walk the texels and ask the
 * painter for the colour of the point under each. Both directions put the outermost texel centres
 * on the rectangle's edges, so a change to one needs the same change in the other.
 */
#include "atlas.h"

#include <algorithm>

namespace contentgen {

Vec2 Region::UvFraction(double fs, double ft) const {
    fs = std::clamp(fs, 0.0, 1.0);
    ft = std::clamp(ft, 0.0, 1.0);
    // Texel centres of the first and last column/row bound the rectangle, so
    // filtering never reaches a neighbour.
    double x = px + 0.5 + fs * (pw - 1);
    // With py 0 and ph 128, ft 0 gives 0.5 and ft 1 gives 127.5.
    double y = py + 0.5 + ft * (ph - 1);
    return {x / textureWidth, y / textureHeight};
}

Vec2 Region::Uv(double s, double t) const { return UvFraction((s - s0) / sw, (t - t0) / th); }

Region MakeRegion(const Image& image, int px, int py, int pw, int ph, double s0, double t0, double sw, double th) {
    Region r;
    r.textureWidth = image.Width();
    r.textureHeight = image.Height();
    r.px = px;
    r.py = py;
    r.pw = pw;
    r.ph = ph;
    r.s0 = s0;
    r.t0 = t0;
    r.sw = sw;
    r.th = th;
    return r;
}

void Paint(Image& image, const Region& region, const SurfacePainter& painter) {
    for (int y = 0; y < region.ph; ++y)
        for (int x = 0; x < region.pw; ++x) {
            // A single column has no spread to divide by, so it shows the middle.
            double fs = region.pw > 1 ? static_cast<double>(x) / (region.pw - 1) : 0.5;
            double ft = region.ph > 1 ? static_cast<double>(y) / (region.ph - 1) : 0.5;
            image.Set(region.px + x, region.py + y, painter(region.s0 + fs * region.sw, region.t0 + ft * region.th));
        }
}

void PaintSmooth(Image& image, const Region& region, const SurfacePainter& painter, int samples) {
    // Surface distance between neighbouring texels, zero along an axis that has only one.
    const double ds = region.pw > 1 ? region.sw / (region.pw - 1) : 0, dt = region.ph > 1 ? region.th / (region.ph - 1) : 0;
    for (int y = 0; y < region.ph; ++y)
        for (int x = 0; x < region.pw; ++x) {
            double fs = region.pw > 1 ? static_cast<double>(x) / (region.pw - 1) : 0.5;
            double ft = region.ph > 1 ? static_cast<double>(y) / (region.ph - 1) : 0.5;
            Rgb sum{0, 0, 0};
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    // With two samples the offsets are a quarter step either side of the texel's
                    // point.
                    const double os = ((i + 0.5) / samples - 0.5) * ds, ot = ((j + 0.5) / samples - 0.5) * dt;
                    sum = sum + painter(region.s0 + fs * region.sw + os, region.t0 + ft * region.th + ot);
                }
            image.Set(region.px + x, region.py + y, sum * (1.0 / (samples * samples)));
        }
}

}  // namespace contentgen
