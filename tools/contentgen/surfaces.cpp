// Ground surfaces that cover an area: grass, pavement, a parking lot and a
// plaza, in the sizes the area presets use. Each is a thin slab of whole
// cells whose top repeats its kind's one-cell texture once per cell, so the
// pictures tile without seams (the noise wraps at the cell).
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "primitives.h"

namespace contentgen {
namespace {

constexpr int kTexels = 512;
constexpr double kSlabHalf = 0.05;  // the slab's top is level with the sidewalks

// Noise periodic over one cell: the lattice of `cells` per cell wraps.
double CellNoise(double x, double z, uint32_t seed, int cells, int octaves) {
    double k = cells / kCell;
    return Fractal2((x + kHalfCell) * k, (z + kHalfCell) * k, seed, octaves, cells);
}

Rgb GrassColour(double x, double z) {
    double patch = CellNoise(x, z, 901, 4, 3);
    double blade = CellNoise(x, z, 902, 128, 2);
    Rgb c = Mix(Rgb{0.23, 0.42, 0.14}, Rgb{0.36, 0.52, 0.20}, patch);
    return c * (0.8 + 0.4 * blade);
}

Rgb PavementColour(double x, double z) {
    const double slab = kCell / 7;  // whole slabs per cell, so the joints line up
    double n = CellNoise(x, z, 911, 64, 2);
    double k = 0.94 + 0.1 * CellNoise(x, z, 912, 7, 1);
    Rgb c = Rgb{0.70, 0.69, 0.66} * (k * (0.92 + 0.16 * n));
    if (std::min(NearGrid(x + kHalfCell, slab), NearGrid(z + kHalfCell, slab)) < 0.03) c = c * 0.75;
    return c;
}

// Asphalt with one row of four stalls along the north half and the aisle south.
Rgb ParkingColour(double x, double z) {
    double n = CellNoise(x, z, 921, 96, 3);
    Rgb c = Rgb{0.26, 0.26, 0.27} * (0.85 + 0.3 * n);
    const Rgb white{0.90, 0.90, 0.86};
    double stall = kCell / 4;
    if (z < -0.1 && z > -kHalfCell + 0.2 && NearGrid(x + kHalfCell, stall) < 0.06) return white;
    if (std::fabs(z + 0.1) < 0.06) return white;
    // An arrow on the aisle pointing east.
    double ax = x - 0.0, az = z - 2.6;
    if (std::fabs(az) < 0.12 && std::fabs(ax) < 1.2) return white;
    if (ax > 0.6 && ax < 1.4 && std::fabs(az) < (1.4 - ax) * 0.9) return white;
    return c;
}

Rgb PlazaColour(double x, double z) {
    // Granite squares around a ring of darker stone at the cell centre.
    double n = CellNoise(x, z, 931, 128, 2);
    double r = std::hypot(x, z);
    double size = kCell / 10;
    int64_t i = static_cast<int64_t>(std::floor((x + kHalfCell) / size)),
            j = static_cast<int64_t>(std::floor((z + kHalfCell) / size));
    Rgb c = Rgb{0.78, 0.74, 0.68} * (0.92 + 0.1 * Hash01(i % 10, j % 10, 0, 932)) * (0.93 + 0.14 * n);
    if (std::fabs(r - 3.6) < 0.35) c = Rgb{0.52, 0.48, 0.46} * (0.9 + 0.2 * n);
    if (r > 3.6 + 0.35 && std::min(NearGrid(x + kHalfCell, size), NearGrid(z + kHalfCell, size)) < 0.025) c = c * 0.8;
    return c;
}

Image CellTexture(Rgb (*colour)(double, double)) {
    Image img(kTexels, kTexels);
    for (int y = 0; y < kTexels; ++y)
        for (int x = 0; x < kTexels; ++x)
            img.Set(x, y, colour(-kHalfCell + (x + 0.5) * kCell / kTexels, -kHalfCell + (y + 0.5) * kCell / kTexels));
    return img;
}

Mesh SurfaceSlab(int w, int h) {
    Mesh m;
    double hx = w * kHalfCell, hz = h * kHalfCell, y = kSlabHalf;
    // Texture coordinates count cells, so the texture repeats once per cell.
    auto uv = [&](double x, double z) { return Vec2{(x + hx) / kCell, (z + hz) / kCell}; };
    AddFace(m, {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}},
            {uv(-hx, -hz), uv(hx, -hz), uv(hx, hz), uv(-hx, hz)}, {0, 1, 0});
    AddFace(m, {{-hx, -y, -hz}, {hx, -y, -hz}, {hx, -y, hz}, {-hx, -y, hz}},
            {uv(-hx, -hz), uv(hx, -hz), uv(hx, hz), uv(-hx, hz)}, {0, -1, 0});
    // The edges take the outermost texel row of the picture.
    const double e = 0.01;
    AddFace(m, {{-hx, -y, hz}, {hx, -y, hz}, {hx, y, hz}, {-hx, y, hz}},
            {uv(-hx, hz - e), uv(hx, hz - e), uv(hx, hz - e), uv(-hx, hz - e)}, {0, 0, 1});
    AddFace(m, {{-hx, -y, -hz}, {hx, -y, -hz}, {hx, y, -hz}, {-hx, y, -hz}},
            {uv(-hx, -hz + e), uv(hx, -hz + e), uv(hx, -hz + e), uv(-hx, -hz + e)}, {0, 0, -1});
    AddFace(m, {{hx, -y, -hz}, {hx, -y, hz}, {hx, y, hz}, {hx, y, -hz}},
            {uv(hx - e, -hz), uv(hx - e, hz), uv(hx - e, hz), uv(hx - e, -hz)}, {1, 0, 0});
    AddFace(m, {{-hx, -y, -hz}, {-hx, -y, hz}, {-hx, y, hz}, {-hx, y, -hz}},
            {uv(-hx + e, -hz), uv(-hx + e, hz), uv(-hx + e, hz), uv(-hx + e, -hz)}, {-1, 0, 0});
    return m;
}

}  // namespace

void AddSurfaces(Art& art) {
    art.AddTexture("grass", CellTexture(GrassColour));
    art.AddTexture("pavement", CellTexture(PavementColour));
    art.AddTexture("parking", CellTexture(ParkingColour));
    art.AddTexture("plaza", CellTexture(PlazaColour));
    const struct {
        const char* kind;
        int w, h;
    } sizes[] = {{"grass", 1, 1},   {"grass", 2, 1}, {"grass", 2, 2}, {"grass", 3, 2}, {"pave", 1, 1},
                 {"pave", 2, 1},    {"pave", 2, 2},  {"pave", 3, 2},  {"pave", 4, 3},  {"parking", 2, 1},
                 {"parking", 3, 2}, {"plaza", 1, 1}, {"plaza", 2, 2}};
    for (auto& s : sizes)
        art.AddMesh(std::string(s.kind) + "_" + std::to_string(s.w) + "x" + std::to_string(s.h), SurfaceSlab(s.w, s.h));
}

}  // namespace contentgen
