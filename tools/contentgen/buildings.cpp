// Buildings: houses, shops, apartment blocks, office towers and a warehouse.
// Each has one texture: its two facades (walls facing z and walls facing x),
// its roof and its trim, all painted from the same floor plan the mesh uses,
// so windows sit where the floors are. The front faces +z.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "primitives.h"

namespace contentgen {
namespace {

enum class Wall { Plaster, Brick, Concrete, Metal };
enum class Windows { Punched, Ribbon, Curtain, Sparse };
enum class Roof { Flat, Gable };

struct Tier {
    double w, d, h;  // width (x), depth (z) and height of one stacked block
};

// One building as data. The id names both the mesh and the texture, so it must be unique, and
// tiers must hold at least one entry, stacked from the ground up, because AddBuilding reads the
// first and the last. Lengths are in metres.
struct BuildingPlan {
    std::string id;
    std::vector<Tier> tiers;
    Roof roof = Roof::Flat;
    double rise = 0;  // gable height
    bool ridgeAlongX = true;
    Wall wall = Wall::Plaster;
    Rgb wallTint{0.85, 0.80, 0.70};
    Windows windows = Windows::Punched;
    double groundH = 3.0, floorH = 3.0, bay = 3.0, windowW = 1.4;
    bool shop = false;  // display windows and a sign band on the ground floor
    Rgb signTint{0.7, 0.15, 0.1};
    bool awning = false;
    bool balconies = false;
    Rgb roofTint{0.45, 0.44, 0.42};
    uint32_t seed = 1;
};

// Height of all tiers together, without gable or parapet: 31.5 + 24.5 = 56 for office_b.
double WallTop(const BuildingPlan& b) {
    double h = 0;
    for (auto& t : b.tiers) h += t.h;
    return h;
}

Rgb WallColour(const BuildingPlan& b, double s, double y) {
    switch (b.wall) {
        case Wall::Brick:
            return Brick(s, y, b.seed, b.wallTint);
        case Wall::Concrete:
            return Concrete(s, y, b.seed, b.wallTint);
        case Wall::Metal: {
            // Ribs repeat every 0.4 m and shade the tint between 0.85 and 1.0 of its value.
            double rib = 0.5 + 0.5 * std::cos(s * 2 * kPi / 0.4);
            return Metal(b.wallTint * (0.85 + 0.15 * rib), s, y, b.seed);
        }
        case Wall::Plaster:
        default:
            return Grain(b.wallTint, s, y, b.seed, 0.03, 2);
    }
}

// The facade at surface point s (across, metres) and height y.
Rgb Facade(const BuildingPlan& b, double s, double y, double halfWidth) {
    // The tests below run from special to general and the first match returns, so their order
    // decides what covers what: gable end, ground floor, cornice, then the windows of the floor.
    const double top = WallTop(b);
    Rgb wall = WallColour(b, s, y);
    if (y > top + 0.01) return wall;  // gable ends above the walls
    uint32_t window = static_cast<uint32_t>(
        Hash01(static_cast<int64_t>(std::floor(s / b.bay)), static_cast<int64_t>(std::floor(y / b.floorH)), 9, b.seed) *
        1e6);
    // Ground floor.
    if (y < b.groundH) {
        if (b.shop) {
            // The sign band comes before the glass and keeps clear of the corners; with groundH
            // 4.2 it runs from 3.3 to 4.0 m.
            if (y > b.groundH - 0.9 && y < b.groundH - 0.2 && std::fabs(s) < halfWidth - 0.3)
                return Grain(b.signTint, s, y, b.seed + 1, 0.05, 3);
            double m = NearGrid(s, b.bay);
            if (y > 0.35 && y < b.groundH - 1.0 && m > 0.15 && std::fabs(s) < halfWidth - 0.4) {
                if (std::fabs(s) < 0.8 && y < 2.3) return Hex(60, 50, 40);  // the door
                // The glass runs from 0.35 to groundH - 1.0, so dividing by groundH - 1.35 gives a
                // fraction from 0 to 1 up the pane. Change one of these limits and the divisor
                // must follow.
                return Glass((y - 0.35) / (b.groundH - 1.35), window, {0.30, 0.38, 0.42});
            }
            if (m <= 0.15 && y < b.groundH - 0.9) return Hex(70, 70, 72);  // mullions
            return wall;
        }
        // A door 1.3 m wide and 2.2 m high with a 0.07 m frame. Both facade pictures come from
        // this function, so the side walls show it too.
        if (std::fabs(s) < 0.65 && y < 2.2)
            return std::fabs(s) > 0.58 || y > 2.13 ? Hex(235, 235, 230) : Hex(92, 64, 44);
        if (std::fabs(s) < b.bay / 2) return wall;  // no window over the door
    }
    if (top - y < 0.35) return wall * 0.8;  // a cornice line under the roof edge
    // Bottom of the floor that y lies on; the ground floor may have its own height. With groundH
    // 4.0 and floorH 3.5, y = 10 gives floor(6 / 3.5) = 1, so the base is 7.5 and fy is 2.5.
    double floorBase = y < b.groundH ? 0 : b.groundH + std::floor((y - b.groundH) / b.floorH) * b.floorH;
    double fy = y - floorBase;
    double floorHeight = y < b.groundH ? b.groundH : b.floorH;
    switch (b.windows) {
        case Windows::Curtain: {
            double mull = NearGrid(s, 1.5);
            // Metal hides the floor slab: the lowest 0.5 m and the top 0.15 m of each floor, which
            // leaves floorHeight - 0.65 for the glass below.
            if (fy < 0.5 || fy > floorHeight - 0.15) return Metal({0.25, 0.28, 0.32}, s, y, b.seed);
            if (mull < 0.05) return Hex(60, 66, 72);
            return Glass((fy - 0.5) / (floorHeight - 0.65), window, {0.25, 0.42, 0.58});
        }
        case Windows::Ribbon: {
            // One unbroken strip of glass per floor, stopping 0.5 m short of the corners; a 3.5 m
            // floor has it from 0.95 to 3.0 m.
            if (fy > 0.95 && fy < floorHeight - 0.5 && std::fabs(s) < halfWidth - 0.5) {
                if (NearGrid(s, 1.8) < 0.04) return Hex(50, 55, 58);
                return Glass((fy - 0.95) / (floorHeight - 1.45), window, {0.30, 0.40, 0.45});
            }
            return wall;
        }
        case Windows::Sparse: {
            // The half-bay shift moves the grid so that windows fall between the multiples of bay
            // instead of on them.
            if (fy > 1.2 && fy < 2.2 && NearGrid(s + b.bay / 2, b.bay) < 0.9 && std::fabs(s) < halfWidth - 1.0)
                return Glass((fy - 1.2) / 1.0, window, {0.35, 0.40, 0.42});
            return wall;
        }
        case Windows::Punched:
        default: {
            double m = NearGrid(s, b.bay);  // one window per bay, a bay centred on the door
            double x = b.windowW / 2;
            // The head is 1.55 m above the sill unless the floor is lower than 2.85 m, where it
            // stays 0.45 m under the ceiling.
            double sill = 0.85, head = std::min(floorHeight - 0.45, sill + 1.55);
            // Only whole windows: none that the corner of the wall would cut.
            double centre = std::round(s / b.bay) * b.bay;
            // In apartments_a the front ends at 8 m: the window centred at 5.6 reaches 6.3 and
            // stays, while the bay centred at 8.4 is left as plain wall.
            if (std::fabs(centre) + x > halfWidth - 0.25) return wall;
            if (m < x && fy > sill && fy < head) {
                if (m > x - 0.07 || fy < sill + 0.07 || fy > head - 0.07) return Hex(232, 230, 224);
                if (m < 0.03) return Hex(232, 230, 224);  // the middle post
                return Glass((fy - sill) / (head - sill), window);
            }
            if (m < x + 0.12 && fy > sill - 0.12 && fy < sill) return wall * 1.15;  // sill stone
            return wall;
        }
    }
}

Rgb RoofTop(const BuildingPlan& b, double s, double t) {
    Rgb c = Grain(b.roofTint, s, t, b.seed + 2, 0.10, 2.5);
    if (NearGrid(s, 4.0) < 0.04 || NearGrid(t, 4.0) < 0.04) c = c * 0.85;  // membrane seams
    return c;
}

// Four boxes standing on the roof at height y, 0.6 m high and 0.25 m thick, inside the given
// bounds. The two along z are shortened by the thickness at each end, so that they meet the other
// two at the corners without overlapping.
void AddParapet(Mesh& m, double x0, double x1, double z0, double z1, double y, const Region& trim) {
    const double h = 0.6, w = 0.25;
    BoxUv uv = BoxUv::Fit(trim);
    AddBox(m, {x0, y, z0}, {x1, y + h, z0 + w}, uv);
    AddBox(m, {x0, y, z1 - w}, {x1, y + h, z1}, uv);
    AddBox(m, {x0, y, z0 + w}, {x0 + w, y + h, z1 - w}, uv);
    AddBox(m, {x1 - w, y, z0 + w}, {x1, y + h, z1 - w}, uv);
}

// Turns one plan into a mesh and its texture. It measures the tiers, divides the picture into
// regions, paints them, and then builds the boxes with texture coordinates from those same
// regions. A region's surface bounds must therefore cover the geometry that uses it, since
// Region::Uv clamps what lies outside.
void AddBuilding(Art& art, const BuildingPlan& b) {
    double maxW = 0, maxD = 0;
    // The largest tier sets the width of the facade pictures, so points of narrower tiers fall
    // inside them as well.
    for (auto& t : b.tiers) maxW = std::max(maxW, t.w), maxD = std::max(maxD, t.d);
    const double wallTop = WallTop(b);
    const double top = wallTop + (b.roof == Roof::Gable ? b.rise : 0.6);
    // Tall buildings get more rows: a top of 56.6 m has about 18 texels a metre with 1024 rows,
    // but would have only 9 with 512.
    const int texH = top > 30 ? 1024 : 512;
    Image img(512, texH);
    // Surface t grows downwards, so heights enter negated: the first row is at -top and the last
    // at 0, the ground. The painters below turn t back into a height with -t.
    Region front = MakeRegion(img, 0, 0, 256, texH, -maxW / 2, -top, maxW, top);
    Region side = MakeRegion(img, 256, 0, 128, texH, -maxD / 2, -top, maxD, top);
    // The right-hand column stacks five regions that end at row 512, so the picture can't be made
    // lower than that.
    Region roof = MakeRegion(img, 384, 0, 128, 128, -maxW / 2, -maxD / 2, maxW, maxD);
    double slopeLen = b.ridgeAlongX ? maxW + 0.8 : maxD + 0.8;
    // Length of one roof slope from eave to ridge, with the 0.4 m overhang. For house_a that is
    // hypot(8 / 2 + 0.4, 2.8), about 5.2 m.
    double run = std::hypot((b.ridgeAlongX ? maxD : maxW) / 2 + 0.4, b.rise);
    // The lower limit keeps the region's height above zero, because Uv divides by it.
    Region slope = MakeRegion(img, 384, 128, 128, 128, -slopeLen / 2, 0, slopeLen, std::max(run, 0.1));
    Region trim = MakeRegion(img, 384, 256, 128, 64, 0, 0, 1, 1);
    Region awning = MakeRegion(img, 384, 320, 128, 64, -maxW / 2, 0, maxW, 1);
    Region balcony = MakeRegion(img, 384, 384, 128, 128, 0, 0, 1, 1);

    Paint(img, front, [&](double s, double t) { return Facade(b, s, -t, maxW / 2); });
    Paint(img, side, [&](double s, double t) { return Facade(b, s, -t, maxD / 2); });
    Paint(img, roof, [&](double s, double t) { return RoofTop(b, s, t); });
    Paint(img, slope, [&](double s, double t) { return Tiles(s, t, b.seed + 3, b.roofTint); });
    Paint(img, trim, [&](double s, double t) { return Concrete(s * 5, t * 5, b.seed + 4, b.wallTint * 0.85); });
    Paint(img, awning, [&](double s, double t) {
        // Half-metre stripes. fmod keeps the sign of its argument, so 100 is added to make it
        // positive: s = -0.3 gives 0.7 and the pale colour, where a bare -0.3 would pass the test.
        bool stripe = std::fmod(s + 100.0, 1.0) < 0.5;
        Rgb c = stripe ? b.signTint : Rgb{0.92, 0.90, 0.85};
        return Grain(c, s, t, b.seed + 5, 0.04, 6);
    });
    Paint(img, balcony, [&](double s, double t) {
        // t runs downwards, so the slab is the lowest fifth of the panel and the railing is above
        // it.
        if (t > 0.8) return Concrete(s, t, b.seed + 6, {0.8, 0.8, 0.78});  // the slab
        return NearGrid(s, 0.08) < 0.015 ? Hex(60, 60, 60) : Glass(t, 3, {0.45, 0.55, 0.60}) * 0.9;
    });

    Mesh m;
    // The side picture spans the depth and belongs to walls facing x; the front picture spans the
    // width and belongs to walls facing z.
    BoxUv walls{side, front, roof, roof};
    double y = 0;
    for (size_t i = 0; i < b.tiers.size(); ++i) {
        const Tier& t = b.tiers[i];
        AddBox(m, {-t.w / 2, y, -t.d / 2}, {t.w / 2, y + t.h, t.d / 2}, walls);
        y += t.h;
        // y is already at this tier's top, so on a stepped building the ledge of the lower tier
        // gets a parapet as well.
        if (b.roof == Roof::Flat) AddParapet(m, -t.w / 2, t.w / 2, -t.d / 2, t.d / 2, y, trim);
    }
    if (b.roof == Roof::Gable) {
        const Tier& t = b.tiers.back();
        // The 0.4 m overhang is the one counted in slopeLen and run; change them together. The
        // slope region is sized from the largest tier, which in the gabled plans is the only one.
        // With the ridge along x the gable ends face x and so take the side picture.
        AddGableRoof(m, -t.w / 2 - 0.4, t.w / 2 + 0.4, -t.d / 2 - 0.4, t.d / 2 + 0.4, wallTop, b.rise, b.ridgeAlongX,
                     slope, b.ridgeAlongX ? side : front);
    }
    const Tier& base = b.tiers.front();
    // A slab 0.1 m thick just above the shop glass, reaching 1.3 m out over the front only.
    if (b.awning)
        AddBox(m, {-base.w / 2 + 0.3, b.groundH - 0.95, base.d / 2},
               {base.w / 2 - 0.3, b.groundH - 0.85, base.d / 2 + 1.3}, BoxUv::All(awning));
    if (b.balconies) {
        // For apartments_b, 17.8 / 3 gives 5 bays and first = -6, so every second bay puts
        // balconies at -6, 0 and 6, in line with the windows. An even number of bays would shift
        // them half a bay off the windows, which sit at multiples of bay.
        int bays = static_cast<int>(std::floor((base.w - 1.2) / b.bay));
        double first = -(bays - 1) * b.bay / 2;
        // The small allowance keeps rounding in the repeated sum from dropping the top row. With 3
        // m floors and 24 m of wall, the rows start at 3, 6 and so on up to 21.
        for (double fy = b.groundH; fy + b.floorH <= base.h + 1e-6; fy += b.floorH)
            for (int k = 0; k < bays; k += 2)
                for (double sign : {1.0, -1.0}) {
                    double cx = first + k * b.bay, z = sign * base.d / 2;
                    // On the back wall the balcony extends towards smaller z, so min and max put
                    // the lower corner first for both signs.
                    AddBox(m, {cx - 1.2, fy, std::min(z, z + sign * 1.1)},
                           {cx + 1.2, fy + 1.05, std::max(z, z + sign * 1.1)}, BoxUv::Fit(balcony));
                }
    }
    // The mesh was built with the ground at y = 0, and AddMesh centres it only now, after the
    // texture coordinates were taken from the heights.
    art.AddMesh(b.id, std::move(m));
    art.AddTexture(b.id, std::move(img));
}

}  // namespace

// Lists the plans and builds them in order. Fields not set keep the defaults of BuildingPlan,
// among them 3 m floors. The named initialisers must follow the order in which the struct declares
// its fields.
void AddBuildings(Art& art) {
    std::vector<BuildingPlan> plans;
    auto add = [&](BuildingPlan s) { plans.push_back(std::move(s)); };
    {
        // Two floors of 2.9 m make the 5.8 m wall; a height that isn't groundH plus whole floors
        // would cut the top row short.
        BuildingPlan b{.id = "house_a", .tiers = {{7, 8, 5.8}}, .roof = Roof::Gable, .rise = 2.8, .ridgeAlongX = true};
        b.wallTint = {0.90, 0.84, 0.68};
        b.groundH = 2.9;
        b.floorH = 2.9;
        b.bay = 2.6;
        b.windowW = 1.2;
        b.roofTint = {0.62, 0.26, 0.18};
        b.seed = 101;
        add(b);
    }
    {
        BuildingPlan b{.id = "house_b", .tiers = {{8, 7, 5.8}}, .roof = Roof::Gable, .rise = 2.4, .ridgeAlongX = false};
        b.wallTint = {0.70, 0.78, 0.84};
        b.groundH = 2.9;
        b.floorH = 2.9;
        b.bay = 2.7;
        b.windowW = 1.3;
        b.roofTint = {0.30, 0.32, 0.36};
        b.seed = 102;
        add(b);
    }
    {
        BuildingPlan b{
            .id = "townhouse", .tiers = {{6, 9, 9.0}}, .roof = Roof::Gable, .rise = 2.2, .ridgeAlongX = true};
        b.wall = Wall::Brick;
        b.wallTint = {0.60, 0.30, 0.22};
        b.bay = 2.0;
        b.windowW = 1.1;
        b.roofTint = {0.35, 0.30, 0.28};
        b.seed = 103;
        add(b);
    }
    {
        BuildingPlan b{.id = "villa", .tiers = {{9, 8, 6.4}}};
        b.wallTint = {0.93, 0.93, 0.90};
        b.groundH = 3.2;
        b.floorH = 3.2;
        b.bay = 3.0;
        b.windowW = 2.2;
        b.roofTint = {0.55, 0.55, 0.52};
        b.seed = 104;
        add(b);
    }
    {
        // The shop floor of 4.2 m and one floor of 3.0 m make 7.2 m.
        BuildingPlan b{.id = "shop_corner", .tiers = {{9, 9, 7.2}}};
        b.wallTint = {0.86, 0.72, 0.55};
        b.groundH = 4.2;
        b.floorH = 3.0;
        b.bay = 2.8;
        b.shop = true;
        b.signTint = {0.12, 0.35, 0.62};
        b.awning = true;
        b.seed = 105;
        add(b);
    }
    {
        BuildingPlan b{.id = "shop_row", .tiers = {{19, 8, 7.2}}};
        b.wall = Wall::Brick;
        b.wallTint = {0.66, 0.40, 0.28};
        b.groundH = 4.2;
        b.floorH = 3.0;
        b.bay = 3.1;
        b.shop = true;
        b.signTint = {0.72, 0.16, 0.12};
        b.awning = true;
        b.seed = 106;
        add(b);
    }
    {
        BuildingPlan b{.id = "apartments_a", .tiers = {{16, 10, 18.0}}};
        b.wall = Wall::Brick;
        b.wallTint = {0.55, 0.33, 0.25};
        b.bay = 2.8;
        b.seed = 107;
        add(b);
    }
    {
        BuildingPlan b{.id = "apartments_b", .tiers = {{19, 12, 24.0}}};
        b.wallTint = {0.88, 0.86, 0.78};
        b.bay = 3.0;
        b.windowW = 1.6;
        b.balconies = true;
        b.seed = 108;
        add(b);
    }
    {
        BuildingPlan b{.id = "apartment_tower", .tiers = {{14, 14, 36.0}}};
        b.wall = Wall::Concrete;
        b.wallTint = {0.76, 0.75, 0.72};
        b.bay = 2.5;
        b.windowW = 1.5;
        b.seed = 109;
        add(b);
    }
    {
        BuildingPlan b{.id = "office_a", .tiers = {{16, 16, 49.0}}};
        b.windows = Windows::Curtain;
        b.groundH = 3.5;
        b.floorH = 3.5;
        b.wallTint = {0.5, 0.55, 0.6};
        b.seed = 110;
        add(b);
    }
    {
        // The lower tier is 9 floors of 3.5 m and the upper one 7, so the step falls between two
        // floors of the facade they share.
        BuildingPlan b{.id = "office_b", .tiers = {{18, 14, 31.5}, {13, 10, 24.5}}};
        b.wall = Wall::Concrete;
        b.windows = Windows::Ribbon;
        b.groundH = 3.5;
        b.floorH = 3.5;
        b.wallTint = {0.82, 0.80, 0.74};
        b.seed = 111;
        add(b);
    }
    {
        BuildingPlan b{.id = "office_low", .tiers = {{24, 16, 14.4}}};
        b.wall = Wall::Concrete;
        b.windows = Windows::Ribbon;
        b.groundH = 3.6;
        b.floorH = 3.6;
        b.wallTint = {0.70, 0.72, 0.74};
        b.seed = 112;
        add(b);
    }
    {
        BuildingPlan b{.id = "warehouse", .tiers = {{28, 18, 9.0}}};
        b.wall = Wall::Metal;
        b.windows = Windows::Sparse;
        // As high as the whole wall, so the hall counts as one floor and has a single row of
        // windows.
        b.groundH = 9.0;
        b.floorH = 9.0;
        b.bay = 6.0;
        b.wallTint = {0.62, 0.66, 0.64};
        b.seed = 113;
        add(b);
    }
    {
        BuildingPlan b{.id = "tower_glass", .tiers = {{12, 12, 56.0}}};
        b.windows = Windows::Curtain;
        b.groundH = 4.0;
        b.floorH = 3.5;
        b.wallTint = {0.4, 0.45, 0.5};
        b.seed = 114;
        add(b);
    }
    for (auto& s : plans) AddBuilding(art, s);
}

}  // namespace contentgen
