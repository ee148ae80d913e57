// Ground surfaces that cover an area: grass, pavement, a parking lot and a
// plaza, in the sizes the area presets use. Each is a thin slab of whole
// cells whose top repeats its kind's one-cell texture once per cell, so the
// pictures tile without seams (the noise wraps at the cell).
#include <algorithm>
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

// Each texel the mean of 2 x 2 points over its footprint, so that joints and
// stripes stay smooth when the ground is seen magnified up close.
Image CellTexture(Rgb (*colour)(double, double)) {
    Image img(kTexels, kTexels);
    const double step = kCell / kTexels;
    for (int y = 0; y < kTexels; ++y)
        for (int x = 0; x < kTexels; ++x) {
            Rgb sum{0, 0, 0};
            for (double oy : {0.25, 0.75})
                for (double ox : {0.25, 0.75}) sum = sum + colour(-kHalfCell + (x + ox) * step, -kHalfCell + (y + oy) * step);
            img.Set(x, y, sum * 0.25);
        }
    return img;
}

// An edge face whose normal leans up, so that it is lit almost as the top:
// where the lawn filler meets higher ground the step shows no dark line.
void AddEdgeFace(Mesh& m, std::vector<Vec3> corners, std::vector<Vec2> uvs, Vec3 outward) {
    Mesh face;
    AddFace(face, corners, uvs, outward);
    const Vec3 lit = Normalize(outward + Vec3{0, 4, 0});
    // The winding AddFace chose for the outward side holds for the leaning normal too.
    const Vec3 n = Normalize(Cross(corners[1] - corners[0], corners[2] - corners[0]));
    if (Dot(n, outward) < 0) {
        std::reverse(corners.begin(), corners.end());
        std::reverse(uvs.begin(), uvs.end());
    }
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        m.AddTriangle({corners[0], lit, uvs[0]}, {corners[i], lit, uvs[i]}, {corners[i + 1], lit, uvs[i + 1]});
}

// A slab of half sizes hx, hz whose top texture repeats every (su, sv) units.
Mesh Slab(double hx, double hz, double su, double sv) {
    Mesh m;
    const double y = kSlabHalf;
    auto uv = [&](double x, double z) { return Vec2{(x + hx) / su, (z + hz) / sv}; };
    AddFace(m, {{-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}},
            {uv(-hx, -hz), uv(hx, -hz), uv(hx, hz), uv(-hx, hz)}, {0, 1, 0});
    AddFace(m, {{-hx, -y, -hz}, {hx, -y, -hz}, {hx, -y, hz}, {-hx, -y, hz}},
            {uv(-hx, -hz), uv(hx, -hz), uv(hx, hz), uv(-hx, hz)}, {0, -1, 0});
    // The edges take the outermost texel row of the picture.
    const double eu = 0.01 * su / kCell, ev = 0.01 * sv / kCell;
    AddEdgeFace(m, {{-hx, -y, hz}, {hx, -y, hz}, {hx, y, hz}, {-hx, y, hz}},
                {uv(-hx, hz - ev), uv(hx, hz - ev), uv(hx, hz - ev), uv(-hx, hz - ev)}, {0, 0, 1});
    AddEdgeFace(m, {{-hx, -y, -hz}, {hx, -y, -hz}, {hx, y, -hz}, {-hx, y, -hz}},
                {uv(-hx, -hz + ev), uv(hx, -hz + ev), uv(hx, -hz + ev), uv(-hx, -hz + ev)}, {0, 0, -1});
    AddEdgeFace(m, {{hx, -y, -hz}, {hx, -y, hz}, {hx, y, hz}, {hx, y, -hz}},
                {uv(hx - eu, -hz), uv(hx - eu, hz), uv(hx - eu, hz), uv(hx - eu, -hz)}, {1, 0, 0});
    AddEdgeFace(m, {{-hx, -y, -hz}, {-hx, -y, hz}, {-hx, y, hz}, {-hx, y, -hz}},
                {uv(-hx + eu, -hz), uv(-hx + eu, hz), uv(-hx + eu, hz), uv(-hx + eu, -hz)}, {-1, 0, 0});
    return m;
}

// Parking bays laid on other ground, where an area parks its cars: each bay
// 2.6 wide (x) and 5.8 deep (z), the stripes painted along its sides.
constexpr double kBayWidth = 2.6;
constexpr double kBayDepth = 5.8;

Image BayTexture() {
    Image img(256, 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 256; ++x) {
            const double u = (x + 0.5) / 256, v = (y + 0.5) / 512;
            double n = Fractal2(u * 8, v * 16, 941, 3, 0);
            Rgb c = Rgb{0.26, 0.26, 0.27} * (0.85 + 0.3 * n);
            // Side stripes at the bay borders, a stop line at the back (v = 0).
            if (std::min(u, 1 - u) * kBayWidth < 0.06 || v * kBayDepth < 0.12) c = Rgb{0.90, 0.90, 0.86};
            img.Set(x, y, c);
        }
    return img;
}

Mesh SurfaceSlab(int w, int h) { return Slab(w * kHalfCell, h * kHalfCell, kCell, kCell); }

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
    art.AddTexture("parking_bays", BayTexture());
    for (int bays : {1, 2, 5, 12})
        art.AddMesh("parking_bays_" + std::to_string(bays), Slab(bays * kBayWidth / 2, kBayDepth / 2, kBayWidth, kBayDepth));
}

}  // namespace contentgen
