#pragma once
#include <functional>

#include "geometry.h"
#include "image.h"

namespace contentgen {

// A rectangle of a texture together with the stretch of surface it shows:
// surface coordinates s (across) and t (down) in world units, from (s0, t0)
// over (sw, th). Meshes ask it for texture coordinates, painters for the
// surface point under each texel, so pictures and meshes agree by construction.
struct Region {
    int textureWidth = 1, textureHeight = 1;
    int px = 0, py = 0, pw = 1, ph = 1;
    double s0 = 0, t0 = 0, sw = 1, th = 1;

    // Texture coordinate of a surface point; points outside are clamped to the rectangle.
    Vec2 Uv(double s, double t) const;
    // Texture coordinate of a fraction across and down the rectangle.
    Vec2 UvFraction(double fs, double ft) const;
};

// A region of `image` at pixels (px, py, pw, ph) showing surface (s0, t0, sw, th).
Region MakeRegion(const Image& image, int px, int py, int pw, int ph, double s0, double t0, double sw, double th);

using SurfacePainter = std::function<Rgb(double s, double t)>;
// Fills the region's texels with the colour of the surface point under each.
void Paint(Image& image, const Region& region, const SurfacePainter& painter);
// The same, each texel the mean of samples x samples points over its
// footprint: hard edges (stripes, kerbs) come out smooth instead of stepped
// when the texture is seen magnified.
void PaintSmooth(Image& image, const Region& region, const SurfacePainter& painter, int samples);

}  // namespace contentgen
