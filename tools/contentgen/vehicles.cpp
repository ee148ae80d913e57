// Cars, a van, a bus and a truck. Each runs along z with its front at +z, so
// a parking stall along z takes it unturned or turned by 180 degrees.
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "primitives.h"

namespace contentgen {
namespace {

// One 256 x 256 picture per vehicle and the rectangles in it that its parts are textured from.
// MakeKit fills it, the mesh is built against the regions, and the picture is moved into the Art
// last.
struct Kit {
    Image img{256, 256};
    Region side, paint, glass, tyre, hub, lamp, tail, dark;
    Rgb colour;
    // Base of a short run: the side and the glass use seed itself, paint seed + 1, tyre + 2, hub +
    // 3 and dark + 4.
    uint32_t seed;
};

// Lays out and paints the picture. Length and height shape only the side region and its seams, not
// the mesh, so they have to match the body that the caller builds. The regions fill rows 0 to 223;
// of the last 32 rows the bus and the truck each take the 64 x 32 corner at (192, 224) for a
// picture of their own.
Kit MakeKit(Rgb colour, uint32_t seed, double length, double height, bool busWindows) {
    Kit k;
    k.colour = colour;
    k.seed = seed;
    // The side is measured in the model's own units: s is z, and t is minus the height, so a car's
    // picture spans t from -1.5 to 0. Details below can therefore be placed by real heights.
    k.side = MakeRegion(k.img, 0, 0, 256, 96, -length / 2, -height, length, height);
    k.paint = MakeRegion(k.img, 0, 96, 128, 64, 0, 0, 1, 1);
    k.glass = MakeRegion(k.img, 128, 96, 128, 64, 0, 0, 1, 1);
    k.tyre = MakeRegion(k.img, 0, 160, 64, 64, 0, 0, 1, 1);
    k.hub = MakeRegion(k.img, 64, 160, 64, 64, 0, 0, 1, 1);
    k.lamp = MakeRegion(k.img, 128, 160, 64, 32, 0, 0, 1, 1);
    k.tail = MakeRegion(k.img, 128, 192, 64, 32, 0, 0, 1, 1);
    k.dark = MakeRegion(k.img, 192, 160, 64, 64, 0, 0, 1, 1);
    Paint(k.img, k.side, [&](double s, double t) {
        double y = -t;
        Rgb c = Metal(colour, s, t, seed);
        // The window band stops 0.3 short of either end, so on the 10-long bus it covers |s| <
        // 4.7, with a dark post every 1.6.
        if (busWindows && y > 1.25 && y < 2.55 && std::fabs(s) < length / 2 - 0.3) {
            if (NearGrid(s, 1.6) < 0.07) return Hex(30, 30, 32);
            // Numbers the panes so that each gets its own glass. For the bus floor(s / 1.6) runs
            // from -3 to 2, giving 47 to 52; the + 50 keeps it positive, as converting a negative
            // double to an unsigned type is undefined.
            return Glass((y - 1.25) / 1.3, static_cast<uint32_t>(std::floor(s / 1.6) + 50));
        }
        if (std::fabs(y - 0.75) < 0.02) return c * 0.6;                                              // the belt line
        if (!busWindows && NearGrid(s, length / 4) < 0.015 && y > 0.35 && y < 1.0) return c * 0.55;  // door seams
        // Darkens the body slightly towards the ground: a factor of 0.93 at height 0.3, and the
        // full colour from 1.0 up.
        return c * (0.9 + 0.1 * std::min(1.0, y));
    });
    Paint(k.img, k.paint, [&](double s, double t) { return Metal(colour, s * 3, t * 3, seed + 1); });
    Paint(k.img, k.glass, [&](double, double t) { return Glass(t, seed, {0.2, 0.25, 0.3}); });
    Paint(k.img, k.tyre, [&](double s, double t) { return Grain({0.08, 0.08, 0.08}, s, t, seed + 2, 0.1, 8); });
    Paint(k.img, k.hub, [&](double s, double t) {
        double d = std::hypot(s - 0.5, t - 0.5);
        return d < 0.3 ? Metal({0.75, 0.76, 0.78}, s, t, seed + 3) : Hex(20, 20, 20);
    });
    Paint(k.img, k.lamp, [&](double, double) { return Rgb{0.98, 0.96, 0.86}; });
    Paint(k.img, k.tail, [&](double, double) { return Rgb{0.75, 0.08, 0.06}; });
    Paint(k.img, k.dark, [&](double s, double t) { return Grain({0.12, 0.12, 0.13}, s, t, seed + 4, 0.05, 6); });
    return k;
}

// Each wheel starts at halfTrack - width and runs outwards, so halfTrack is where its outer face
// lies. Callers pass half the body width + 0.02 to let the wheels stand just proud of the sides.
// The axle height equals the radius, which puts the tyre's lowest point at y = 0.
void AddWheels(Mesh& m, const Kit& k, double halfTrack, double radius, double width, std::vector<double> axles) {
    for (double z : axles)
        for (double sign : {1.0, -1.0})
            AddCylinder(m, {sign * (halfTrack - width), radius, z}, {sign, 0, 0}, width, radius, radius, 16, k.tyre,
                        k.hub);
}

// Each lamp is sunk 0.02 into the end of the body and stands out 0.03, so its face never lies in
// the same plane as the bodywork. The ends must be upright from y to y + 0.12: a car's lamps cover
// 0.60 to 0.72, just where its nose starts to slope.
void AddLamps(Mesh& m, const Kit& k, double halfWidth, double length, double y) {
    for (double sign : {1.0, -1.0}) {
        double x = sign * (halfWidth - 0.35);
        AddBox(m, {x - 0.2, y, length / 2 - 0.02}, {x + 0.2, y + 0.12, length / 2 + 0.03}, BoxUv::All(k.lamp));
        AddBox(m, {x - 0.2, y, -length / 2 - 0.03}, {x + 0.2, y + 0.12, -length / 2 + 0.02}, BoxUv::All(k.tail));
    }
}

// A saloon or hatchback: a lower body and a glass cabin with a painted roof.
void AddCar(Art& art, const std::string& id, Rgb colour, uint32_t seed, double length, bool hatch) {
    const double w = 1.8, hw = w / 2, l = length / 2;
    Kit k = MakeKit(colour, seed, length, 1.5, false);
    Mesh m;
    // Profile points are (z, y) pairs, swept across x from -hw to hw.
    AddPrismX(m, {{-l, 0.3}, {l, 0.3}, {l, 0.72}, {l - 0.3, 0.92}, {-l + 0.2, 0.95}, {-l, 0.8}}, -hw, hw, k.side,
              k.paint);
    // The order of the points matters: the last two must be the roof's front and then its back,
    // because the roof panel reads them by index.
    std::vector<Vec2> cabin =
        hatch ? std::vector<Vec2>{{-l + 0.25, 0.95}, {l * 0.35, 0.92}, {l * 0.0, 1.45}, {-l + 0.35, 1.45}}
              : std::vector<Vec2>{{-l * 0.62, 0.95}, {l * 0.32, 0.92}, {l * 0.02, 1.42}, {-l * 0.42, 1.42}};
    AddPrismX(m, cabin, -hw + 0.08, hw - 0.08, k.glass, k.glass);
    double roofBack = cabin[3].x, roofFront = cabin[2].x;
    // The panel stays 0.05 inside the glass at both ends. For the 4.5-long sedan the cabin roof
    // runs from z = -0.945 to 0.045, and the panel from -0.895 to -0.005.
    AddBox(m, {-hw + 0.1, 1.42, roofBack + 0.05}, {hw - 0.1, 1.48, roofFront - 0.05}, BoxUv::All(k.paint));
    AddWheels(m, k, hw + 0.02, 0.32, 0.22, {l * 0.64, -l * 0.62});
    AddLamps(m, k, hw, length, 0.6);
    art.AddMesh(id, std::move(m));
    art.AddTexture(id, std::move(k.img));
}

void AddVan(Art& art) {
    const double length = 5.0, hw = 1.0, l = length / 2;
    Kit k = MakeKit({0.92, 0.92, 0.90}, 301, length, 2.3, false);
    Mesh m;
    AddPrismX(m, {{-l, 0.32}, {l, 0.32}, {l, 1.0}, {l - 0.8, 2.2}, {-l, 2.2}}, -hw, hw, k.side, k.paint);
    // The windscreen sits on the sloped front.
    AddPrismX(m, {{l - 0.05, 1.12}, {l - 0.12, 1.16}, {l - 0.82, 2.12}, {l - 0.75, 2.08}}, -hw + 0.12, hw - 0.12,
              k.glass, k.glass);
    AddWheels(m, k, hw + 0.02, 0.36, 0.24, {l * 0.62, -l * 0.62});
    AddLamps(m, k, hw, length, 0.7);
    art.AddMesh("van", std::move(m));
    art.AddTexture("van", std::move(k.img));
}

void AddBus(Art& art) {
    const double length = 10.0, hw = 1.25, h = 3.0;
    Kit k = MakeKit({0.85, 0.30, 0.12}, 302, length, h, true);
    // Measured like the side, but across the bus: s is x and t is minus the height. It has to be
    // painted before k.img is moved away below.
    Region front = MakeRegion(k.img, 192, 224, 64, 32, -hw, -h, 2 * hw, h);
    Paint(k.img, front, [&](double s, double t) {
        double y = -t;
        if (y > 1.2 && y < 2.7 && std::fabs(s) < hw - 0.12) return Glass((y - 1.2) / 1.5, 7);
        return Metal(k.colour, s, t, 303);
    });
    Mesh m;
    AddBox(m, {-hw, 0.35, -length / 2}, {hw, h, length / 2}, BoxUv{k.side, front, k.paint, k.dark});
    AddWheels(m, k, hw + 0.02, 0.48, 0.3, {length / 2 - 2.2, -length / 2 + 2.4});
    // The extra 0.02 in length moves the lamps 0.01 further out at each end, so they reach z =
    // 5.04 on a body that ends at 5.
    AddLamps(m, k, hw, length + 0.02, 0.6);
    art.AddMesh("bus", std::move(m));
    art.AddTexture("bus", std::move(k.img));
}

void AddTruck(Art& art) {
    const double length = 8.0, hw = 1.2, l = length / 2;
    Kit k = MakeKit({0.20, 0.35, 0.60}, 304, length, 3.4, false);
    Region box = MakeRegion(k.img, 192, 224, 64, 32, 0, 0, 1, 1);
    Paint(k.img, box, [&](double s, double t) { return Metal({0.9, 0.9, 0.88}, s * 4, t * 4, 305); });
    Mesh m;
    // Cab at the front, cargo box behind.
    AddPrismX(m, {{l - 2.2, 0.45}, {l, 0.45}, {l, 1.6}, {l - 0.4, 2.7}, {l - 2.2, 2.7}}, -hw, hw, k.side, k.paint);
    AddPrismX(m, {{l - 0.03, 1.68}, {l - 0.1, 1.7}, {l - 0.45, 2.62}, {l - 0.38, 2.6}}, -hw + 0.12, hw - 0.12, k.glass,
              k.glass);
    AddBox(m, {-hw - 0.05, 0.7, -l}, {hw + 0.05, 3.4, l - 2.35}, BoxUv::All(box));
    // The chassis fills the height from 0.45 to the box floor at 0.7 and runs on to the cab's back
    // at z = 1.8, bridging the 0.15 gap left by the box, which ends at 1.65.
    AddBox(m, {-hw + 0.2, 0.45, -l + 0.2}, {hw - 0.2, 0.7, l - 2.2}, BoxUv::All(k.dark));
    // One front axle at z = 2.9 and a rear pair at -2.7 and -1.7.
    AddWheels(m, k, hw + 0.02, 0.45, 0.3, {l - 1.1, -l + 1.3, -l + 2.3});
    AddLamps(m, k, hw, length, 0.7);
    art.AddMesh("truck", std::move(m));
    art.AddTexture("truck", std::move(k.img));
}

}  // namespace

void AddVehicles(Art& art) {
    // Only length, colour, seed and cabin shape vary between cars; the width of 1.8 and the
    // heights are fixed in AddCar.
    AddCar(art, "car_sedan", {0.55, 0.08, 0.08}, 310, 4.5, false);
    AddCar(art, "car_hatch", {0.15, 0.32, 0.55}, 311, 3.9, true);
    AddCar(art, "car_taxi", {0.95, 0.75, 0.10}, 312, 4.6, false);
    AddCar(art, "car_silver", {0.70, 0.72, 0.74}, 313, 4.4, false);
    AddVan(art);
    AddBus(art);
    AddTruck(art);
}

}  // namespace contentgen
