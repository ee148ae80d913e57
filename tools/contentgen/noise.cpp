/*
 * Builds repeatable noise from an integer hash, with no stored state, so threads can call it
 * freely. Hash01 gives each lattice point a fixed value, the ValueNoise functions blend the values
 * at the corners around a point, and the Fractal functions add up several such layers at rising
 * frequency. Changing the hash changes every texture and shape made from it.
 */
#include "noise.h"

#include <cmath>
#include <initializer_list>

namespace contentgen {

double Hash01(int64_t x, int64_t y, int64_t z, uint32_t seed) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ seed;
    // Coordinates are mixed in one after another, so swapping x and y gives a different value. The
    // unsigned arithmetic wraps by definition.
    for (int64_t v : {x, y, z}) {
        h ^= static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // Keeps the top 53 bits, which a double holds exactly, so the result can be 0 but stays below
    // 1.
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

namespace {
// The slope is zero at 0 and 1, so neighbouring cells join without a crease.
double Smooth(double t) { return t * t * (3 - 2 * t); }
double Lerp(double a, double b, double t) { return a + (b - a) * t; }
int64_t Wrap(int64_t v, int period) {
    if (period <= 0) return v;
    int64_t m = v % period;
    // The remainder of a negative number is negative in C++: with period 4, -1 must become 3.
    // Without this the pattern would break at zero.
    return m < 0 ? m + period : m;
}
}  // namespace

double ValueNoise2(double x, double y, uint32_t seed, int period) {
    double fx = std::floor(x), fy = std::floor(y);
    int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    // At whole coordinates both weights are 0 and the result is the hash of that corner.
    double tx = Smooth(x - fx), ty = Smooth(y - fy);
    auto h = [&](int64_t a, int64_t b) { return Hash01(Wrap(a, period), Wrap(b, period), 0, seed); };
    return Lerp(Lerp(h(ix, iy), h(ix + 1, iy), tx), Lerp(h(ix, iy + 1), h(ix + 1, iy + 1), tx), ty);
}

double ValueNoise3(double x, double y, double z, uint32_t seed) {
    double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy), iz = static_cast<int64_t>(fz);
    double tx = Smooth(x - fx), ty = Smooth(y - fy), tz = Smooth(z - fz);
    auto plane = [&](int64_t k) {
        return Lerp(Lerp(Hash01(ix, iy, k, seed), Hash01(ix + 1, iy, k, seed), tx),
                    Lerp(Hash01(ix, iy + 1, k, seed), Hash01(ix + 1, iy + 1, k, seed), tx), ty);
    };
    return Lerp(plane(iz), plane(iz + 1), tz);
}

double Fractal2(double x, double y, uint32_t seed, int octaves, int period) {
    double sum = 0, weight = 0, amp = 1, freq = 1;
    for (int o = 0; o < octaves; ++o) {
        // The period grows with the frequency, so a period of 6 becomes 12 in the second octave
        // and every layer repeats over the same distance. Each octave has its own seed so that the
        // layers do not line up.
        sum += amp * ValueNoise2(x * freq, y * freq, seed + o * 101, period > 0 ? period * static_cast<int>(freq) : 0);
        weight += amp;
        amp *= 0.5;
        freq *= 2;
    }
    // Dividing by the total weight, 1.875 for four octaves, brings the sum back to 0..1. At least
    // one octave is needed, or this is 0 / 0.
    return sum / weight;
}

// Works as Fractal2 does but takes no period, so it does not tile.
double Fractal3(double x, double y, double z, uint32_t seed, int octaves) {
    double sum = 0, weight = 0, amp = 1, freq = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * ValueNoise3(x * freq, y * freq, z * freq, seed + o * 101);
        weight += amp;
        amp *= 0.5;
        freq *= 2;
    }
    return sum / weight;
}

}  // namespace contentgen
