// Street lights, traffic signals and hydrants. The road builder places them
// unlifted at fixed heights, so each one's height is exactly twice the offset
// it is placed at: a light 2 x 1.7395, a hydrant 2 x 0.3203, "signal_b"
// 2 x 1.6325 and "signal_s" 2 x 1.5299. Unturned, a light stands east of a
// road running along z and reaches over it towards -x; a signal faces the
// traffic coming from +z, and "signal_b" hangs a second head over the road.
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "primitives.h"

namespace contentgen {
namespace {

const Vec3 kUp{0, 1, 0};

Rgb Lens(double s, double t) {
    double d = std::hypot(s, t);
    return Mix(Rgb{1.0, 0.97, 0.85}, Rgb{0.95, 0.85, 0.6}, std::min(1.0, d * 3));
}

void AddLight(Art& art) {
    Image img(128, 128);
    Region metal = MakeRegion(img, 0, 0, 64, 128, 0, -3.5, 1, 3.5);
    Region lens = MakeRegion(img, 64, 0, 64, 64, -2.85, -0.18, 0.7, 0.36);
    Region housing = MakeRegion(img, 64, 64, 64, 64, 0, 0, 1, 1);
    Paint(img, metal, [](double s, double t) { return Metal({0.30, 0.33, 0.35}, s, t, 21); });
    Paint(img, lens, [](double s, double t) { return Lens((s + 2.5) * 1.5, t * 2); });
    Paint(img, housing, [](double s, double t) { return Metal({0.22, 0.24, 0.25}, s, t, 22); });

    Mesh m;
    AddCylinder(m, {0, 0, 0}, kUp, 0.4, 0.16, 0.12, 16, metal, metal);
    AddCylinder(m, {0, 0.4, 0}, kUp, 2.9, 0.08, 0.055, 16, metal, metal);
    AddEllipsoid(m, {0, 3.4, 0}, {0.07, 0.079, 0.07}, 12, 6, metal);
    AddBox(m, {-2.6, 3.22, -0.04}, {0, 3.30, 0.04}, BoxUv::All(metal));
    BoxUv head = BoxUv::All(housing);
    head.bottom = lens;
    AddBox(m, {-2.85, 3.12, -0.18}, {-2.15, 3.28, 0.18}, head);
    art.AddMesh("light", std::move(m));
    art.AddTexture("light", std::move(img));
}

// Three lamps, top to bottom red, amber, green; the green one lit.
Rgb SignalFace(double s, double t, double top, double height) {
    Rgb c = Metal({0.10, 0.11, 0.10}, s, t, 23);
    double ft = (t + top) / height;  // 0 at the top of the head
    for (int k = 0; k < 3; ++k) {
        double cy = (k * 2 + 1) / 6.0;
        double d = std::hypot(s / 0.34, (ft - cy) * height / 0.34 * 1.0);
        if (d < 0.36) {
            Rgb lamp = k == 0 ? Rgb{0.35, 0.05, 0.04} : k == 1 ? Rgb{0.40, 0.28, 0.05} : Rgb{0.35, 1.0, 0.55};
            return Mix(lamp, lamp * 0.6, d / 0.36);
        }
        if (d < 0.44) return Rgb{0.04, 0.04, 0.04};
    }
    return c;
}

void AddSignal(Art& art, const std::string& id, bool big) {
    const double top = big ? 3.265 : 3.0598;
    Image img(128, 128);
    Region metal = MakeRegion(img, 0, 0, 64, 128, 0, -3.5, 1, 3.5);
    Region body = MakeRegion(img, 64, 64, 64, 64, 0, 0, 1, 1);
    Paint(img, metal, [](double s, double t) { return Metal({0.32, 0.34, 0.30}, s, t, 24); });
    Paint(img, body, [](double s, double t) { return Metal({0.10, 0.11, 0.10}, s, t, 25); });
    // Each head's lamp face gets a rectangle of its own, painted for exactly
    // the stretch of x and y that head covers.
    int nextFace = 0;
    auto head = [&](Mesh& m, Vec3 lo, Vec3 hi) {
        Region face = MakeRegion(img, 64 + 32 * nextFace++, 0, 32, 64, lo.x, -hi.y, hi.x - lo.x, hi.y - lo.y);
        Paint(img, face, [&](double s, double t) { return SignalFace(s - (lo.x + hi.x) / 2, t, hi.y, hi.y - lo.y); });
        AddBox(m, lo, hi, BoxUv{body, face, body, body});
    };
    Mesh m;
    AddCylinder(m, {0, 0, 0}, kUp, 0.25, 0.12, 0.09, 14, metal, metal);
    if (big) {
        AddCylinder(m, {0, 0.25, 0}, kUp, 2.85, 0.075, 0.065, 14, metal, metal);
        AddEllipsoid(m, {0, 3.19, 0}, {0.075, 0.075, 0.075}, 12, 6, metal);
        AddBox(m, {-2.6, 3.05, -0.05}, {0, 3.16, 0.05}, BoxUv::All(metal));
        // The head over the road, and one on the pole for the kerb side.
        head(m, {-2.45, 2.15, -0.15}, {-2.11, 3.05, 0.15});
        head(m, {-0.17, 1.85, 0.07}, {0.17, 2.75, 0.37});
        // The pedestrians' box, facing across the road.
        AddBox(m, {-0.3, 1.35, -0.13}, {-0.07, 1.75, 0.13}, BoxUv::All(body));
    } else {
        AddCylinder(m, {0, 0.25, 0}, kUp, 2.65, 0.065, 0.06, 14, metal, metal);
        head(m, {-0.17, 2.05, 0.07}, {0.17, top, 0.37});
    }
    art.AddMesh(id, std::move(m));
    art.AddTexture(id, std::move(img));
}

void AddHydrant(Art& art) {
    Image img(64, 64);
    Region paint = MakeRegion(img, 0, 0, 64, 48, 0, 0, 1, 1);
    Region cap = MakeRegion(img, 0, 48, 64, 16, 0, 0, 1, 1);
    Paint(img, paint, [](double s, double t) { return Grain({0.78, 0.10, 0.08}, s, t, 26, 0.06, 6); });
    Paint(img, cap, [](double s, double t) { return Metal({0.75, 0.72, 0.62}, s, t, 27); });
    Mesh m;
    AddCylinder(m, {0, 0, 0}, kUp, 0.07, 0.17, 0.16, 16, cap, cap);
    AddCylinder(m, {0, 0.07, 0}, kUp, 0.43, 0.12, 0.11, 16, paint, paint);
    AddEllipsoid(m, {0, 0.5, 0}, {0.125, 0.1406, 0.125}, 16, 8, paint);
    AddCylinder(m, {0.1, 0.34, 0}, {1, 0, 0}, 0.12, 0.045, 0.045, 10, cap, cap);
    AddCylinder(m, {-0.1, 0.34, 0}, {-1, 0, 0}, 0.12, 0.045, 0.045, 10, cap, cap);
    AddCylinder(m, {0, 0.30, 0.1}, {0, 0, 1}, 0.1, 0.065, 0.065, 12, cap, cap);
    art.AddMesh("hydrant", std::move(m));
    art.AddTexture("hydrant", std::move(img));
}

}  // namespace

void AddStreetFurniture(Art& art) {
    AddLight(art);
    AddSignal(art, "signal_b", true);
    AddSignal(art, "signal_s", false);
    AddHydrant(art);
}

}  // namespace contentgen
