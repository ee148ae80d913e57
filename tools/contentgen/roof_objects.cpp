// Things that stand on flat roofs: water tanks, air-conditioning units,
// stair huts and solar panels (antennas are among the tall objects).
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "palette.h"
#include "primitives.h"

namespace contentgen {
namespace {

const Vec3 kUp{0, 1, 0};

// Mesh and image share one id because the mesh's coordinates refer to places in that image. Both
// are moved from the caller, so they can be used just once.
void Put(Art& art, const std::string& id, Mesh m, Palette p) {
    art.AddMesh(id, std::move(m));
    art.AddTexture(id, std::move(p.image));
}

}  // namespace

// Each object is modelled from y = 0 upwards, with x and z centred on the origin.
void AddRoofObjects(Art& art) {
    {
        Palette p = MakePalette(
            256, {[](double s, double t) {  // staves with hoops
                      // s goes once around the tank, so ten grid steps make ten joints, darkened
                      // to 0.7 of the wood colour.
                      double stave = NearGrid(s * 10, 1.0) < 0.06 ? 0.7 : 1.0;
                      // The noise changes much faster in s than in t, so the grain runs up and
                      // down the staves.
                      Rgb c = Rgb{0.50, 0.36, 0.22} * stave * (0.85 + 0.3 * Fractal2(s * 40, t * 3, 801, 3));
                      // Set last, so that the hoops cover both the joints and the grain.
                      if (NearGrid(t * 4, 1.0) < 0.05) c = Hex(60, 60, 62);
                      return c;
                  },
                  [](double s, double t) {
                      return Metal({0.35, 0.33, 0.30}, s * 3, t * 3, 802);
                  },
                  [](double s, double t) {
                      return Concrete(s * 2, t * 2, 803, {0.6, 0.6, 0.58});
                  }});
        Mesh m;
        for (double x : {-0.9, 0.9})
            for (double z : {-0.9, 0.9}) AddBox(m, {x - 0.1, 0, z - 0.1}, {x + 0.1, 1.4, z + 0.1}, BoxUv::Fit(p[1]));
        AddBox(m, {-1.3, 1.4, -1.3}, {1.3, 1.55, 1.3}, BoxUv::Fit(p[1]));
        // The tank starts on the platform at 1.55 and ends at 3.85, where the cone begins.
        AddCylinder(m, {0, 1.55, 0}, kUp, 2.3, 1.35, 1.35, 24, p[0], p[1]);
        // A radius of 1.45 over the tank's 1.35 gives eaves of 0.1, and the cone's base disc
        // closes them from below. The tip of radius zero needs no disc.
        AddCylinder(m, {0, 3.85, 0}, kUp, 0.8, 1.45, 0.0, 24, p[1], p[1]);
        Put(art, "water_tank", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(
            128, {[](double s, double t) {  // louvred sides
                      return NearGrid(t * 12, 1.0) < 0.2 ? Hex(70, 72, 74) : Metal({0.72, 0.73, 0.72}, s, t, 811);
                  },
                  [](double s, double t) {  // fan grille on top
                      double d = std::hypot(s - 0.5, t - 0.5);
                      // A step of 1 in d * 20 spaces the grille rings 0.05 apart. The circle is
                      // round in the swatch, but fitted to the 1.3 by 0.9 top it becomes an oval.
                      if (d < 0.38) return NearGrid(d * 20, 1.0) < 0.2 ? Hex(180, 180, 180) : Hex(40, 40, 40);
                      return Metal({0.72, 0.73, 0.72}, s, t, 812);
                  }});
        Mesh m;
        AddBox(m, {-0.65, 0, -0.45}, {0.65, 0.95, 0.45}, BoxUv{p[0], p[0], p[1], p[0]}.Fitted());
        Put(art, "ac_unit", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(256, {[](double s, double t) {
                                          return Concrete(s * 4, t * 4, 821, {0.74, 0.72, 0.68});
                                      },
                                      [](double s, double t) {  // a door in the middle of the wall
                                          // The door covers the middle 0.4 of the width and the
                                          // lower 0.8 of the height: on this wall of 3.0 by 2.5 it
                                          // is 1.2 wide and 2.0 high, and it reaches the ground.
                                          if (std::fabs(s - 0.5) < 0.2 && t > 0.2)
                                              return Metal({0.35, 0.38, 0.42}, s, t, 822);
                                          // Uses the same scale, seed and colour as the plain wall
                                          // swatch, so the walls with and without a door match.
                                          return Concrete(s * 4, t * 4, 821, {0.74, 0.72, 0.68});
                                      },
                                      [](double s, double t) {
                                          return Grain({0.40, 0.40, 0.40}, s * 3, t * 3, 823, 0.08, 3);
                                      }});
        Mesh m;
        // The door swatch is given for the z faces, so it appears on both the front and the back.
        AddBox(m, {-1.5, 0, -1.25}, {1.5, 2.5, 1.25}, BoxUv{p[0], p[1], p[2], p[0]}.Fitted());
        AddBox(m, {-1.65, 2.5, -1.4}, {1.65, 2.65, 1.4}, BoxUv::Fit(p[2]));
        Put(art, "roof_hut", std::move(m), std::move(p));
    }
    {
        Palette p = MakePalette(128, {[](double s, double t) {  // cells with their silver grid
                                          // Six columns across the panel and ten rows along its
                                          // slope, with the grid lines taking precedence over the
                                          // cell colour.
                                          if (NearGrid(s * 6, 1.0) < 0.05 || NearGrid(t * 10, 1.0) < 0.05)
                                              return Hex(190, 195, 200);
                                          // On the upper side t runs from the high edge to the low
                                          // one, so the blue grows lighter downhill.
                                          return Mix(Rgb{0.08, 0.14, 0.32}, Rgb{0.2, 0.3, 0.5}, t * 0.6);
                                      },
                                      [](double s, double t) {
                                          return Metal({0.6, 0.62, 0.64}, s * 3, t * 3, 831);
                                      }});
        Mesh m;
        // A tilted panel on two frames, low edge south.
        AddPrismX(m, {{0.8, 0.26}, {-0.8, 1.06}, {-0.8, 1.14}, {0.8, 0.34}}, -1.5, 1.5, p[1], p[0], true);
        // The panel's underside drops from 1.06 at z = -0.8 to 0.26 at z = 0.8, half a unit for
        // each unit of z, so moving a leg in z also changes the height it needs.
        for (double x : {-1.2, 1.2}) {
            AddBox(m, {x - 0.04, 0, 0.6}, {x + 0.04, 0.3, 0.68}, BoxUv::Fit(p[1]));
            AddBox(m, {x - 0.04, 0, -0.72}, {x + 0.04, 1.0, -0.64}, BoxUv::Fit(p[1]));
        }
        Put(art, "solar_panel", std::move(m), std::move(p));
    }
}

}  // namespace contentgen
