/*
 * Computes the colour of a surface point for each material from the noise functions, with no
 * stored state. Most materials choose a tint for the brick, slab or patch under the point, pass it
 * through Grain for fine variation, and then darken or replace it at the joints. The third
 * argument to Hash01 differs between the materials, so two of them with the same seed still get
 * unrelated patterns. Results may exceed 1; Image::Set clamps them.
 */
#include "paint_kit.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace contentgen {

double NearGrid(double v, double period) {
    double m = std::fmod(v, period);
    // fmod keeps the sign of v, so negative values are lifted into the period first: -0.3 with
    // period 1 becomes 0.7, at distance 0.3.
    if (m < 0) m += period;
    return std::min(m, period - m);
}

Rgb Grain(Rgb base, double s, double t, uint32_t seed, double amount, double scale) {
    double n = Fractal2(s * scale, t * scale, seed, 4) - 0.5;
    double speck =
        Hash01(static_cast<int64_t>(std::floor(s * 40)), static_cast<int64_t>(std::floor(t * 40)), 0, seed) - 0.5;
    // Both noises lie within half of zero, so brightness changes by at most 1.3 times amount: 0.08
    // gives factors from about 0.90 to 1.10.
    return base * (1 + amount * 2 * n + amount * 0.6 * speck);
}

Rgb Asphalt(double s, double t, uint32_t seed) {
    Rgb base{0.23, 0.23, 0.24};
    // Slow noise makes broad patches between 0.9 and 1.1 times the base, under the finer grain.
    double patch = Fractal2(s * 0.3, t * 0.3, seed + 7, 3);
    return Grain(base * (0.9 + 0.2 * patch), s, t, seed, 0.12, 6);
}

Rgb Concrete(double s, double t, uint32_t seed, Rgb tint) { return Grain(tint, s, t, seed, 0.06, 3); }

Rgb Paving(double s, double t, uint32_t seed, double size, Rgb tint) {
    int64_t i = static_cast<int64_t>(std::floor(s / size)), j = static_cast<int64_t>(std::floor(t / size));
    double slab = 0.94 + 0.1 * Hash01(i, j, 1, seed);
    Rgb c = Grain(tint * slab, s, t, seed, 0.05, 5);
    double joint = std::min(NearGrid(s, size), NearGrid(t, size));
    // The distance counts on both sides of the grid line, so the joint is 0.05 wide.
    if (joint < 0.025) c = c * 0.72;
    return c;
}

Rgb Brick(double s, double t, uint32_t seed, Rgb tint) {
    const double bw = 0.25, bh = 0.085;
    int64_t row = static_cast<int64_t>(std::floor(t / bh));
    // Odd rows move by half a brick. Below zero the remainder is -1, which also counts as odd, so
    // the bond carries on. Hash and joint both need this same offset, or the shades would not
    // follow the bricks.
    double off = (row % 2) ? bw / 2 : 0;
    int64_t col = static_cast<int64_t>(std::floor((s + off) / bw));
    double k = 0.85 + 0.3 * Hash01(col, row, 2, seed);
    Rgb c = Grain(tint * k, s, t, seed, 0.05, 8);
    if (NearGrid(t, bh) < 0.008 || NearGrid(s + off, bw) < 0.008) c = Hex(190, 182, 170);
    return c;
}

Rgb Metal(Rgb base, double s, double t, uint32_t seed) { return Grain(base, s, t, seed, 0.04, 10); }

Rgb Bark(double s, double t, uint32_t seed, Rgb tint) {
    // Noise eight times denser across than along makes long ridges, and the period of 12 repeats
    // them after one unit of s.
    double ridge = Fractal2(s * 12, t * 1.5, seed, 3, 12);
    return Grain(tint * (0.7 + 0.5 * ridge), s, t, seed, 0.08, 6);
}

Rgb Leaves(double s, double t, uint32_t seed, Rgb tint) {
    double clump = Fractal2(s * 6, t * 6, seed, 4, 6);
    double leaf = Hash01(static_cast<int64_t>(std::floor(s * 60)), static_cast<int64_t>(std::floor(t * 60)), 3, seed);
    Rgb c = tint * (0.6 + 0.7 * clump);
    // About one in five of the small squares is blended halfway to a yellower, brighter tint.
    return Mix(c, Rgb{tint.r * 1.4, tint.g * 1.3, tint.b * 0.9}, leaf > 0.8 ? 0.5 : 0.0);
}

Rgb Tiles(double s, double t, uint32_t seed, Rgb tint) {
    const double row = 0.3, width = 0.25;
    int64_t r = static_cast<int64_t>(std::floor(t / row));
    double off = (r % 2) ? width / 2 : 0;
    int64_t c = static_cast<int64_t>(std::floor((s + off) / width));
    double shade = 0.85 + 0.25 * Hash01(c, r, 4, seed);
    double inRow = std::fmod(t, row);
    // Keeps the position within the row in 0..row below zero too, so the shading runs from 0.75 to
    // 1 in every row.
    if (inRow < 0) inRow += row;
    shade *= 0.75 + 0.25 * (inRow / row);  // each row's lower lip catches the light
    Rgb out = Grain(tint * shade, s, t, seed, 0.04, 8);
    if (NearGrid(s + off, width) < 0.01) out = out * 0.7;
    return out;
}

Rgb Glass(double fy, uint32_t cell, Rgb tint) {
    double k = Hash01(cell, 0, 5, 77);
    Rgb sky{0.70, 0.80, 0.90};
    // The tint's share runs from 0.2 at fy = 0 to 1 at fy = 1, so the sky fades out downwards.
    Rgb c = Mix(sky, tint * 0.6, std::clamp(fy, 0.0, 1.0) * 0.8 + 0.2);
    // The seed is fixed, so a pane's brightness, 0.85 to 1.15, depends on its cell number alone.
    return c * (0.85 + 0.3 * k);
}

}  // namespace contentgen
