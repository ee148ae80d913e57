#pragma once
#include <cstdint>

namespace contentgen {

// Deterministic noise: the same arguments give the same value on every run.

// A hash of lattice coordinates to 0..1.
double Hash01(int64_t x, int64_t y, int64_t z, uint32_t seed);

// Smooth value noise in 0..1. With period > 0 the lattice wraps every `period`
// units, so a texture built from it tiles without a seam.
double ValueNoise2(double x, double y, uint32_t seed, int period = 0);
double ValueNoise3(double x, double y, double z, uint32_t seed);

// Sums of octaves, each twice the frequency and half the weight; result 0..1.
double Fractal2(double x, double y, uint32_t seed, int octaves, int period = 0);
double Fractal3(double x, double y, double z, uint32_t seed, int octaves);

}  // namespace contentgen
