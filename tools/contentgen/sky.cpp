// The midday sky: six cube faces computed from the direction of each texel,
// with OpenGL's cube-face table, so neighbouring faces agree along their
// edges; and the box the sky is drawn on.
#include <algorithm>
#include <cmath>

#include "art.h"
#include "noise.h"
#include "primitives.h"

namespace contentgen {
namespace {

constexpr int kFace = 512;
const char* kSkyBase = "SkyBox/CloudyCrown_01_Midday/CloudyCrown_Midday";

double SmoothStep(double a, double b, double x) {
    double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

Rgb SkyColour(Vec3 d) {
    d = Normalize(d);
    // Where the viewers' light comes from, so shadows and the sun agree.
    const Vec3 sun = Normalize({0.3, 1.0, 0.1});
    const Rgb zenith{0.22, 0.42, 0.78}, horizon{0.70, 0.80, 0.90}, ground{0.42, 0.45, 0.43};
    double e = d.y;
    Rgb c;
    if (e >= 0) {
        c = Mix(horizon, zenith, std::pow(e, 0.55));
        // Clouds on a flat layer above the town, fading into the haze.
        double k = 1.0 / (e + 0.08);
        double u = d.x * k * 1.6, v = d.z * k * 1.6;
        double n = Fractal3(u, v, 0.5, 1201, 5);
        double wisp = Fractal3(u * 3.1 + 11, v * 3.1 - 7, 2.5, 1202, 3);
        double cover = SmoothStep(0.47, 0.70, n * 0.85 + wisp * 0.15);
        cover *= SmoothStep(0.0, 0.12, e);
        double shade = 0.78 + 0.22 * SmoothStep(0.45, 0.9, Fractal3(u * 2 + 3, v * 2 + 3, 4.5, 1203, 3));
        c = Mix(c, Rgb{0.96, 0.96, 0.97} * shade, cover * 0.9);
    } else {
        c = Mix(horizon * 0.95, ground, SmoothStep(0.0, 0.25, -e));
    }
    double s = std::max(0.0, Dot(d, sun));
    c = c + Rgb{1.0, 0.95, 0.8} * (0.35 * std::pow(s, 64) + 0.12 * std::pow(s, 6));
    if (s > 0.9995) c = Rgb{1.0, 1.0, 0.96};
    return {std::min(c.r, 1.0), std::min(c.g, 1.0), std::min(c.b, 1.0)};
}

// OpenGL's table: for each face, the direction of the texel at (sc, tc).
Vec3 FaceDirection(int face, double sc, double tc) {
    switch (face) {
        case 0:
            return {1, -tc, -sc};  // +x: sc = -z, tc = -y
        case 1:
            return {-1, -tc, sc};  // -x: sc = +z, tc = -y
        case 2:
            return {sc, 1, tc};  // +y: sc = +x, tc = +z
        case 3:
            return {sc, -1, -tc};  // -y: sc = +x, tc = -z
        case 4:
            return {sc, -tc, 1};  // +z: sc = +x, tc = -y
        default:
            return {-sc, -tc, -1};  // -z: sc = -x, tc = -y
    }
}

}  // namespace

void AddSkyBox(Art& art) {
    const char* suffix[6] = {"_Right", "_Left", "_Up", "_Down", "_Back", "_Front"};
    for (int f = 0; f < 6; ++f) {
        Image img(kFace, kFace);
        for (int y = 0; y < kFace; ++y)
            for (int x = 0; x < kFace; ++x) {
                double sc = 2 * (x + 0.5) / kFace - 1, tc = 2 * (y + 0.5) / kFace - 1;  // row 0 is t = 0
                img.Set(x, y, SkyColour(FaceDirection(f, sc, tc)));
            }
        art.AddTexture(std::string(kSkyBase) + suffix[f], std::move(img));
    }
    Mesh box;
    Region unit;
    unit.s0 = -1, unit.t0 = -1, unit.sw = 2, unit.th = 2;
    AddBox(box, {-1, -1, -1}, {1, 1, 1}, BoxUv::All(unit));
    art.AddMesh("box", std::move(box));
}

}  // namespace contentgen
