// Road pieces of one cell: asphalt with lane markings and raised sidewalks.
// A piece's unturned arms are the ones the road walk's turns expect: a
// straight piece runs along z; the first T piece opens west, east and south,
// the second north, south and east; corners open east and south.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "atlas.h"
#include "noise.h"
#include "paint_kit.h"
#include "primitives.h"

namespace contentgen {
namespace {

constexpr double kLaneEdge = 3.0;     // asphalt reaches this far from the centre line
constexpr double kAsphaltTop = 0.02;  // the road surface
constexpr double kSidewalkTop = 0.1;  // kerb height above the slab's centre
constexpr double kBottom = -0.1;

struct RoadLayout {
    bool north, south, west, east;
    bool fancy;   // the second model of a pair: hatched box junction or a planted corner
    bool zebras;  // crosswalks on the arms
};

const double kBounds[4] = {-kHalfCell, -kLaneEdge, kLaneEdge, kHalfCell};

bool IsAsphaltCell(const RoadLayout& l, int i, int j) {
    if (i == 1 && j == 1) return true;
    if (i == 1 && j == 0) return l.north;
    if (i == 1 && j == 2) return l.south;
    if (i == 0 && j == 1) return l.west;
    if (i == 2 && j == 1) return l.east;
    return false;
}

int CellOf(double v) { return v < -kLaneEdge ? 0 : v < kLaneEdge ? 1 : 2; }

double DistanceToAsphalt(const RoadLayout& l, double x, double z) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (!IsAsphaltCell(l, i, j)) continue;
            double dx = std::max({kBounds[i] - x, 0.0, x - kBounds[i + 1]});
            double dz = std::max({kBounds[j] - z, 0.0, z - kBounds[j + 1]});
            best = std::min(best, std::hypot(dx, dz));
        }
    return best;
}

// Zebra bars across an arm: `along` runs with the traffic, `across` over the road.
bool Zebra(double along, double across) {
    double a = std::fabs(along);
    return a > kHalfCell - 1.95 && a < kHalfCell - 0.3 && std::fabs(across) < kLaneEdge - 0.25 &&
           std::fmod(across + 20.0, 0.9) < 0.5;
}

Rgb RoadColour(const RoadLayout& l, double x, double z, uint32_t seed) {
    const Rgb white{0.92, 0.92, 0.88}, yellow{0.90, 0.74, 0.18};
    int i = CellOf(x), j = CellOf(z);
    if (!IsAsphaltCell(l, i, j)) {
        if (l.fancy && i == 0 && j == 0 && !l.north && !l.west && x < -kLaneEdge - 0.35 && z < -kLaneEdge - 0.35)
            return Leaves(x, z, seed + 9, {0.25, 0.48, 0.18});
        if (DistanceToAsphalt(l, x, z) < 0.22) return Concrete(x, z, seed + 3, {0.80, 0.79, 0.76});
        return Paving(x + 0.375, z + 0.375, seed + 5, 0.75, {0.70, 0.69, 0.66});
    }
    Rgb c = Asphalt(x, z, seed);
    bool straight = l.north && l.south && !l.west && !l.east;
    if (straight) {
        if (std::fabs(x) < 0.075 && NearGrid(z, kCell / 3) < 0.9) return white;
        if (std::fabs(std::fabs(x) - 2.78) < 0.06) return white;
        return c;
    }
    // Arms of a junction: edge lines and crosswalks.
    if (j != 1) {
        if (std::fabs(std::fabs(x) - 2.78) < 0.06 && std::fabs(z) > kLaneEdge) return white;
        if (l.zebras && Zebra(z, x)) return white;
    }
    if (i != 1) {
        if (std::fabs(std::fabs(z) - 2.78) < 0.06 && std::fabs(x) > kLaneEdge) return white;
        if (l.zebras && Zebra(x, z)) return white;
    }
    int arms = l.north + l.south + l.west + l.east;
    if (l.fancy && arms >= 3 && i == 1 && j == 1) {
        double m = kLaneEdge - 0.35;
        if (std::fabs(x) < m && std::fabs(z) < m) {
            if (std::fabs(x) > m - 0.12 || std::fabs(z) > m - 0.12) return yellow;
            if (NearGrid(x + z, 1.3) < 0.09 || NearGrid(x - z, 1.3) < 0.09) return yellow;
        }
    }
    return c;
}

double CellTop(const RoadLayout& l, int i, int j) { return IsAsphaltCell(l, i, j) ? kAsphaltTop : kSidewalkTop; }

Mesh RoadMesh(const RoadLayout& l, const Region& r) {
    Mesh m;
    auto uv = [&](double x, double z) { return r.Uv(x, z); };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double x0 = kBounds[i], x1 = kBounds[i + 1], z0 = kBounds[j], z1 = kBounds[j + 1];
            double y = CellTop(l, i, j);
            AddFace(m, {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}},
                    {uv(x0, z0), uv(x1, z0), uv(x1, z1), uv(x0, z1)}, {0, 1, 0});
            // Kerbs towards a lower neighbour, and the slab's outer sides.
            // The kerb faces sample the kerb stone just behind their top edge.
            const double in = 0.1;
            auto wallX = [&](double x, double ylo, double yhi, double sign, double sx) {
                AddFace(m, {{x, ylo, z0}, {x, ylo, z1}, {x, yhi, z1}, {x, yhi, z0}},
                        {uv(sx, z0), uv(sx, z1), uv(sx, z1), uv(sx, z0)}, {sign, 0, 0});
            };
            auto wallZ = [&](double z, double ylo, double yhi, double sign, double sz) {
                AddFace(m, {{x0, ylo, z}, {x1, ylo, z}, {x1, yhi, z}, {x0, yhi, z}},
                        {uv(x0, sz), uv(x1, sz), uv(x1, sz), uv(x0, sz)}, {0, 0, sign});
            };
            if (i == 2)
                wallX(x1, kBottom, y, 1, x1 - in);
            else if (CellTop(l, i + 1, j) < y)
                wallX(x1, CellTop(l, i + 1, j), y, 1, x1 - in);
            if (i == 0)
                wallX(x0, kBottom, y, -1, x0 + in);
            else if (CellTop(l, i - 1, j) < y)
                wallX(x0, CellTop(l, i - 1, j), y, -1, x0 + in);
            if (j == 2)
                wallZ(z1, kBottom, y, 1, z1 - in);
            else if (CellTop(l, i, j + 1) < y)
                wallZ(z1, CellTop(l, i, j + 1), y, 1, z1 - in);
            if (j == 0)
                wallZ(z0, kBottom, y, -1, z0 + in);
            else if (CellTop(l, i, j - 1) < y)
                wallZ(z0, CellTop(l, i, j - 1), y, -1, z0 + in);
        }
    double h = kHalfCell;
    AddFace(m, {{-h, kBottom, -h}, {h, kBottom, -h}, {h, kBottom, h}, {-h, kBottom, h}},
            {uv(-h, -h), uv(h, -h), uv(h, h), uv(-h, h)}, {0, -1, 0});
    return m;
}

void AddPiece(Art& art, const std::string& id, RoadLayout layout, uint32_t seed) {
    // 1024 texels a cell (about 1 cm each): sharp at the closest zoom, where a cell fills the view.
    Image image(1024, 1024);
    Region r = MakeRegion(image, 0, 0, 1024, 1024, -kHalfCell, -kHalfCell, kCell, kCell);
    PaintSmooth(image, r, [&](double x, double z) { return RoadColour(layout, x, z, seed); }, 2);
    art.AddMesh(id, RoadMesh(layout, r));
    art.AddTexture(id, std::move(image));
}

}  // namespace

void AddRoadPieces(Art& art) {
    //                              N      S      W      E      fancy  zebras
    AddPiece(art, "road_ln_1", {true, true, false, false, false, false}, 11);
    AddPiece(art, "tile_int_1", {false, true, true, true, false, true}, 12);
    AddPiece(art, "road_ln_2", {true, true, false, true, true, true}, 13);
    AddPiece(art, "road_cor_1", {false, true, false, true, false, true}, 14);
    AddPiece(art, "road_cor_2", {false, true, false, true, true, false}, 15);
    AddPiece(art, "road_int_1", {true, true, true, true, false, true}, 16);
    AddPiece(art, "road_int_2", {true, true, true, true, true, true}, 17);
}

}  // namespace contentgen
