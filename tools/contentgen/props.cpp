// Street props, big and small, and the tall landmarks.
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "palette.h"
#include "primitives.h"

namespace contentgen {
namespace {

const Vec3 kUp{0, 1, 0};

SurfacePainter Flat(Rgb c, uint32_t seed) {
    // Captures copies, because the parameters are gone by the time the returned painter runs.
    return [c, seed](double s, double t) { return Grain(c, s * 2, t * 2, seed, 0.05, 4); };
}
SurfacePainter MetalOf(Rgb c, uint32_t seed) {
    return [c, seed](double s, double t) { return Metal(c, s * 2, t * 2, seed); };
}
SurfacePainter Wood(uint32_t seed) {
    return [seed](double s, double t) {
        // The noise varies 15 times faster in t than in s, which draws it out into streaks along
        // s. A noise value of 0.5 scales the base colour by 0.95.
        double grain = Fractal2(s * 2, t * 30, seed, 3);
        return Rgb{0.55, 0.38, 0.22} * (0.75 + 0.4 * grain);
    };
}
SurfacePainter GlassOf(uint32_t seed) {
    // The shade depends on t alone, so a pane looks the same all the way across.
    return [seed](double, double t) { return Glass(t, seed, {0.45, 0.55, 0.6}); };
}
SurfacePainter ConcreteOf(Rgb c, uint32_t seed) {
    return [c, seed](double s, double t) { return Concrete(s * 3, t * 3, seed, c); };
}

// The mesh's texture coordinates point into this palette's image, so the two are stored under one
// id and must stay a pair. Both are moved away, so a caller has to finish with its regions before
// calling.
void Put(Art& art, const std::string& id, Mesh m, Palette p) {
    art.AddMesh(id, std::move(m));
    art.AddTexture(id, std::move(p.image));
}

// Painters for posters and shop windows: a few bold blocks and a stripe.
SurfacePainter Poster(Rgb a, Rgb b, uint32_t seed) {
    return [a, b, seed](double s, double t) {
        // The limits here are fractions of the swatch, so the painter needs s and t in 0..1 and
        // stretches with the face it is fitted to. The border comes first and so cuts off the
        // stripe and the blocks.
        if (s < 0.06 || s > 0.94 || t < 0.06 || t > 0.94) return Hex(235, 235, 235);
        double n = Fractal2(s * 3, t * 3, seed, 2);
        if (t > 0.62 && t < 0.74) return Hex(250, 250, 245);
        Rgb c = Mix(a, b, s * 0.7 + 0.3 * n);
        // The disc spans s 0.52 to 0.88 and t 0.17 to 0.53, which keeps it inside the border and
        // above the stripe at 0.62.
        if (std::hypot(s - 0.7, t - 0.35) < 0.18) c = Hex(250, 210, 60);
        return c;
    };
}

void AddBusStop(Art& art) {
    // The p[k] below follow the order of this list: 0 metal, 1 glass, 2 wood, 3 poster, 4
    // concrete. Inserting a painter shifts the indexes after it.
    Palette p = MakePalette(256, {MetalOf({0.25, 0.30, 0.32}, 601), GlassOf(602), Wood(603),
                                  Poster({0.1, 0.3, 0.7}, {0.8, 0.2, 0.3}, 604), ConcreteOf({0.7, 0.7, 0.68}, 605)});
    Mesh m;
    AddBox(m, {-1.9, 2.45, -0.85}, {1.9, 2.6, 0.85}, BoxUv::Fit(p[0]));                       // roof
    AddBox(m, {-1.8, 0.1, -0.72}, {1.8, 2.45, -0.66}, BoxUv::Fit(p[1]));                      // back glass
    AddBox(m, {1.74, 0.1, -0.66}, {1.8, 2.45, 0.5}, BoxUv{p[3], p[3], p[0], p[0]}.Fitted());  // side poster
    AddBox(m, {-1.8, 0.1, -0.66}, {-1.74, 2.45, 0.5}, BoxUv::Fit(p[1]));                      // side glass
    // x and z are the low corners of the posts, not their centres: 1.74 plus the 0.06 thickness
    // ends at 1.8, mirroring the post that starts at -1.8.
    for (double x : {-1.8, 1.74})
        for (double z : {-0.72, 0.44}) AddBox(m, {x, 0, z}, {x + 0.06, 2.45, z + 0.06}, BoxUv::Fit(p[0]));
    AddBox(m, {-1.3, 0.45, -0.6}, {1.3, 0.52, -0.2}, BoxUv::Fit(p[2]));  // bench seat
    AddBox(m, {-1.9, 0, -0.85}, {1.9, 0.1, 0.85}, BoxUv::Fit(p[4]));     // kerb slab
    Put(art, "bus_stop", std::move(m), std::move(p));
}

void AddKiosk(Art& art) {
    Palette p = MakePalette(256, {Flat({0.20, 0.45, 0.30}, 611), Flat({0.85, 0.82, 0.75}, 612),
                                  [](double s, double t) {  // the serving window with its counter
                                      // The counter is tested before the frame, so the wood fills
                                      // the lowest quarter to its full width.
                                      if (t > 0.75) return Hex(120, 90, 60);
                                      if (s < 0.08 || s > 0.92 || t < 0.1) return Hex(40, 90, 60);
                                      // Dividing by 0.75 stretches the glass shading over the part
                                      // above the counter, so it reaches 1 just where the counter
                                      // begins.
                                      return Glass(t / 0.75, 5, {0.5, 0.45, 0.35});
                                  },
                                  Poster({0.9, 0.5, 0.1}, {0.9, 0.1, 0.1}, 613), MetalOf({0.3, 0.3, 0.3}, 614)});
    Mesh m;
    // BoxUv takes x faces, z faces, top and bottom in that order, so the posters go on the two x
    // sides and the green paint on the front and back.
    AddBox(m, {-1.3, 0, -1.0}, {1.3, 2.5, 1.0}, BoxUv{p[3], p[0], p[1], p[4]}.Fitted());
    // A thin panel set on the front wall, standing 0.04 proud of it. Lying level with the wall,
    // the two surfaces would compete for the same depth.
    AddBox(m, {-1.0, 0.9, 1.0}, {1.0, 2.1, 1.04}, BoxUv::Fit(p[2]));
    // The roof overhangs by 0.3 at the sides and back and by 0.4 in front, enough to cover the
    // counter, which ends at z = 1.35.
    AddBox(m, {-1.6, 2.5, -1.3}, {1.6, 2.72, 1.4}, BoxUv::Fit(p[0]));
    AddBox(m, {-1.0, 0.9, 1.04}, {1.0, 0.98, 1.35}, BoxUv::Fit(p[1]));  // the counter
    Put(art, "kiosk", std::move(m), std::move(p));
}

void AddFountain(Art& art) {
    Palette p = MakePalette(
        256, {
                 [](double s, double t) {  // basin seen from above: stone rim, then water
                     // Doubled so that d is 1 on the circle that the cylinder's cap cuts from the
                     // swatch. On the basin of radius 3.2 the stone rim therefore starts at 0.9 *
                     // 3.2 = 2.88.
                     double d = std::hypot(s - 0.5, t - 0.5) * 2;
                     if (d > 0.9) return Concrete(s * 6, t * 6, 621, {0.78, 0.76, 0.70});
                     // d * 40 makes between five and six rings from the centre to the rim, and the
                     // noise added to the angle bends them out of perfect circles.
                     double ripple = 0.5 + 0.5 * std::sin(d * 40 + Fractal2(s * 8, t * 8, 622, 2) * 6);
                     return Mix(Rgb{0.25, 0.45, 0.60}, Rgb{0.55, 0.75, 0.85}, ripple * 0.5);
                 },
                 ConcreteOf({0.78, 0.76, 0.70}, 623),
                 [](double s, double t) {
                     return Mix(Rgb{0.75, 0.88, 0.95}, Rgb{0.95, 0.98, 1.0}, Fractal2(s * 4, t * 12, 624, 3));
                 },
             });
    Mesh m;
    // The parts stack upwards, each starting at the height where the one before it ends: 0.55,
    // then 0.55 + 1.3 = 1.85, then 2.15. Changing one height means moving all those above it.
    AddCylinder(m, {0, 0, 0}, kUp, 0.55, 3.2, 3.2, 32, p[1], p[0]);
    AddCylinder(m, {0, 0.55, 0}, kUp, 1.3, 0.35, 0.28, 16, p[1], p[1]);
    // The upper bowl flares from 0.45 to 1.3 and reuses the basin picture, which fits because caps
    // map by direction rather than by size.
    AddCylinder(m, {0, 1.85, 0}, kUp, 0.3, 0.45, 1.3, 24, p[1], p[0]);
    // The far radius of zero makes a cone: AddCylinder leaves out the top disc and the collapsed
    // triangle of each strip.
    AddCylinder(m, {0, 2.15, 0}, kUp, 1.2, 0.12, 0.0, 12, p[2], p[2]);  // the jet
    Put(art, "fountain", std::move(m), std::move(p));
}

void AddStatue(Art& art) {
    Palette p = MakePalette(
        256, {ConcreteOf({0.80, 0.78, 0.72}, 631), MetalOf({0.42, 0.32, 0.18}, 632), MetalOf({0.30, 0.38, 0.30}, 633)});
    Mesh m;
    AddBox(m, {-1.0, 0, -1.0}, {1.0, 0.4, 1.0}, BoxUv::Fit(p[0]));
    AddBox(m, {-0.7, 0.4, -0.7}, {0.7, 2.2, 0.7}, BoxUv::Fit(p[0]));
    AddCylinder(m, {0, 2.2, 0}, kUp, 1.6, 0.42, 0.3, 14, p[1], p[1]);  // the figure's robe
    // The robe ends at 2.2 + 1.6 = 3.8 and the head reaches down to 4.0 - 0.27 = 3.73, so the two
    // overlap and no gap shows at the neck.
    AddEllipsoid(m, {0, 4.0, 0}, {0.22, 0.27, 0.22}, 12, 8, p[1]);
    // One bar straight through the robe serves as both arms; the robe is less than 0.35 in radius
    // at this height, so most of the bar's 0.75 on each side sticks out.
    AddBox(m, {-0.75, 3.3, -0.08}, {0.75, 3.45, 0.08}, BoxUv::Fit(p[1]));  // arms held out
    Put(art, "statue", std::move(m), std::move(p));
}

// Each prop has a block of its own, because its mesh and palette are moved into art at the end and
// must not be used again.
void AddSmallProps(Art& art) {
    {
        Palette p = MakePalette(128, {Wood(641), MetalOf({0.15, 0.17, 0.16}, 642)});
        Mesh m;
        // Slats 0.11 deep at a step of 0.15 leave gaps of 0.04: -0.25 to -0.14, -0.10 to 0.01 and
        // 0.05 to 0.16.
        for (int k = 0; k < 3; ++k)
            AddBox(m, {-0.9, 0.42, -0.25 + k * 0.15}, {0.9, 0.46, -0.14 + k * 0.15}, BoxUv::Fit(p[0]));
        for (int k = 0; k < 2; ++k)
            AddBox(m, {-0.9, 0.55 + k * 0.16, -0.3}, {0.9, 0.66 + k * 0.16, -0.26}, BoxUv::Fit(p[0]));
        // The rear legs go on up to 0.9 to carry the backrest, while the front ones stop at 0.42,
        // the underside of the seat.
        for (double x : {-0.75, 0.7}) {
            AddBox(m, {x, 0, -0.3}, {x + 0.05, 0.9, -0.25}, BoxUv::Fit(p[1]));
            AddBox(m, {x, 0, 0.15}, {x + 0.05, 0.42, 0.2}, BoxUv::Fit(p[1]));
        }
        Put(art, "bench", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(128, {MetalOf({0.20, 0.35, 0.25}, 651), MetalOf({0.12, 0.14, 0.12}, 652)});
        Mesh m;
        AddCylinder(m, {0, 0, 0}, kUp, 0.85, 0.26, 0.3, 16, p[0], p[1]);
        // The lid starts at 0.32, slightly wider than the body's 0.3, which leaves a small lip
        // around the top.
        AddCylinder(m, {0, 0.85, 0}, kUp, 0.12, 0.32, 0.25, 16, p[1], p[1]);
        Put(art, "trash_bin", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(
            128, {MetalOf({0.10, 0.25, 0.60}, 661), MetalOf({0.15, 0.15, 0.15}, 662), [](double s, double t) {
                      // The dark slot is centred 0.3 down the face. On a box from 0.8 to 1.3 that
                      // is y = 1.15, with a height of 0.06 and a width of 0.3.
                      return std::fabs(t - 0.3) < 0.06 && std::fabs(s - 0.5) < 0.3
                                 ? Hex(20, 20, 25)
                                 : Metal({0.10, 0.25, 0.60}, s, t, 663);
                  }});
        Mesh m;
        AddBox(m, {-0.05, 0, -0.05}, {0.05, 0.8, 0.05}, BoxUv::Fit(p[1]));
        AddBox(m, {-0.25, 0.8, -0.22}, {0.25, 1.3, 0.22}, BoxUv{p[0], p[2], p[0], p[0]}.Fitted());
        // A cylinder lying along x at the top of the box. Its radius equals the box's half depth
        // of 0.22, so the upper half forms a rounded lid flush with the walls and the lower half
        // is hidden inside.
        AddCylinder(m, {-0.25, 1.3, 0}, {1, 0, 0}, 0.5, 0.22, 0.22, 12, p[0], p[0]);
        Put(art, "mailbox", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(64, {MetalOf({0.25, 0.25, 0.27}, 671), Flat({0.95, 0.85, 0.2}, 672)});
        Mesh m;
        AddCylinder(m, {0, 0, 0}, kUp, 0.7, 0.1, 0.1, 12, p[0], p[0]);
        // The band is 0.005 wider than the post, so its side stays clear of the metal.
        AddCylinder(m, {0, 0.7, 0}, kUp, 0.1, 0.105, 0.105, 12, p[1], p[1]);
        // Centred on the end of the band at 0.8, so just the upper half shows, as a dome.
        AddEllipsoid(m, {0, 0.8, 0}, {0.1, 0.1, 0.1}, 12, 6, p[0]);
        Put(art, "bollard", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(64, {MetalOf({0.65, 0.67, 0.70}, 681)});
        Mesh m;
        AddBox(m, {-1.2, 0, -0.04}, {1.2, 0.05, 0.04}, BoxUv::Fit(p[0]));
        // Four hoops at x = -0.9, -0.3, 0.3 and 0.9, each made of two uprights with a crossbar
        // resting on them at 0.8.
        for (int k = 0; k < 4; ++k) {
            double x = -0.9 + k * 0.6;
            AddBox(m, {x - 0.03, 0.05, -0.3}, {x + 0.03, 0.8, -0.25}, BoxUv::Fit(p[0]));
            AddBox(m, {x - 0.03, 0.05, 0.25}, {x + 0.03, 0.8, 0.3}, BoxUv::Fit(p[0]));
            AddBox(m, {x - 0.03, 0.8, -0.3}, {x + 0.03, 0.86, 0.3}, BoxUv::Fit(p[0]));
        }
        Put(art, "bike_rack", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(64, {MetalOf({0.25, 0.27, 0.30}, 691), [](double s, double t) {
                                         return std::fabs(s - 0.5) < 0.3 && t < 0.45
                                                    ? Hex(150, 200, 170)
                                                    : Metal({0.55, 0.55, 0.55}, s, t, 692);
                                     }});
        Mesh m;
        AddCylinder(m, {0, 0, 0}, kUp, 1.0, 0.05, 0.05, 10, p[0], p[0]);
        // The display swatch is on both z faces, so the meter reads from front and back.
        AddBox(m, {-0.14, 1.0, -0.1}, {0.14, 1.35, 0.1}, BoxUv{p[0], p[1], p[0], p[0]}.Fitted());
        Put(art, "parking_meter", std::move(m), std::move(p));
    }
}

void AddHighObjects(Art& art) {
    {
        Palette p = MakePalette(256, {[](double s, double t) {  // lattice in red and white bands
                                          // Eight bands from the top down, starting with red: t =
                                          // 0.1 gives 0.8 and is red, t = 0.2 gives 1.6 and is
                                          // white.
                                          bool red = std::fmod(t * 8, 2.0) < 1.0;
                                          Rgb c = red ? Rgb{0.75, 0.15, 0.12} : Rgb{0.92, 0.92, 0.90};
                                          // u and v are the position within one lattice cell. The
                                          // 24 cells go once around the mast, so each of its four
                                          // sides shows six.
                                          double u = std::fmod(s * 24, 1.0), v = std::fmod(t * 48, 1.0);
                                          bool strut = std::fabs(u - v) < 0.12 || std::fabs(u + v - 1) < 0.12 ||
                                                       u < 0.1 || v < 0.08;
                                          // The gaps are darkened rather than cut out, so the mast
                                          // remains a closed solid.
                                          return strut ? c : c * 0.45;
                                      },
                                      MetalOf({0.45, 0.47, 0.50}, 702), ConcreteOf({0.7, 0.7, 0.68}, 703)});
        Mesh m;
        AddBox(m, {-3.2, 0, -3.2}, {3.2, 0.6, 3.2}, BoxUv::Fit(p[2]));
        // Four segments make a square mast. The radii reach to its corners, which lie on the x and
        // z axes, so its sides stand at 45 degrees to those of the base slab.
        AddCylinder(m, {0, 0.6, 0}, kUp, 34, 3.0, 0.7, 4, p[0], p[1]);
        AddBox(m, {-1.8, 14, -1.8}, {1.8, 14.4, 1.8}, BoxUv::Fit(p[1]));
        AddBox(m, {-1.2, 26, -1.2}, {1.2, 26.4, 1.2}, BoxUv::Fit(p[1]));
        // Starts on top of the mast at 0.6 + 34 = 34.6 and ends at 44.
        AddCylinder(m, {0, 34.6, 0}, kUp, 9.4, 0.25, 0.08, 8, p[1], p[1]);
        for (double y : {28.0, 31.0}) AddCylinder(m, {0.7, y, 0}, {1, 0, 0}, 0.2, 0.6, 0.6, 16, p[1], p[1]);  // dishes
        art.AddMesh("radio_tower", std::move(m));
        art.AddTexture("radio_tower", std::move(p.image));
    }
    {
        Palette p = MakePalette(128, {MetalOf({0.50, 0.52, 0.55}, 711), MetalOf({0.85, 0.86, 0.88}, 712),
                                      ConcreteOf({0.6, 0.6, 0.6}, 713)});
        Mesh m;
        AddBox(m, {-0.5, 0, -0.5}, {0.5, 0.3, 0.5}, BoxUv::Fit(p[2]));
        AddCylinder(m, {0, 0.3, 0}, kUp, 7.0, 0.09, 0.05, 10, p[0], p[0]);
        for (double y : {3.5, 5.0, 6.3}) AddBox(m, {-0.9, y, -0.03}, {0.9, y + 0.05, 0.03}, BoxUv::Fit(p[0]));
        // The dish faces mostly +z and slightly upwards. AddCylinder normalises the axis, so 0.15
        // is the real thickness whatever the length of this vector.
        AddCylinder(m, {0.05, 4.2, 0}, {0.3, 0.2, 1}, 0.15, 0.55, 0.55, 16, p[1], p[1]);
        art.AddMesh("antenna", std::move(m));
        art.AddTexture("antenna", std::move(p.image));
    }
    {
        // The atlas is laid out by hand so that the advert gets the full width and three quarters
        // of the height; the two metal swatches share the strip from row 192 down.
        Image img(512, 256);
        Region ad = MakeRegion(img, 0, 0, 512, 192, 0, 0, 1, 1);
        Region metal = MakeRegion(img, 0, 192, 256, 64, 0, 0, 1, 1);
        Region back = MakeRegion(img, 256, 192, 256, 64, 0, 0, 1, 1);
        // Painting uses the 0..1 range given to the region above, which the limits in Poster rely
        // on.
        Paint(img, ad, Poster({0.05, 0.45, 0.55}, {0.95, 0.55, 0.15}, 721));
        Paint(img, metal, MetalOf({0.35, 0.37, 0.40}, 722));
        Paint(img, back, MetalOf({0.55, 0.56, 0.55}, 723));
        Mesh m;
        for (double x : {-2.0, 2.0}) AddCylinder(m, {x, 0, 0}, kUp, 6.0, 0.22, 0.2, 12, metal, metal);
        Region adFace = ad;
        adFace.s0 = -3.6, adFace.sw = 7.2, adFace.t0 = -9.4, adFace.th = 3.4;
        AddBox(m, {-3.6, 6.0, -0.2}, {3.6, 9.4, 0.2}, BoxUv{back, adFace, back, back}.Fitted());
        art.AddMesh("billboard", std::move(m));
        art.AddTexture("billboard", std::move(img));
    }
}

}  // namespace

// The entry point for all props. Each call builds its own palettes and meshes and shares nothing
// with the others but art.
void AddProps(Art& art) {
    AddBusStop(art);
    AddKiosk(art);
    AddFountain(art);
    AddStatue(art);
    AddSmallProps(art);
    AddHighObjects(art);
}

}  // namespace contentgen
