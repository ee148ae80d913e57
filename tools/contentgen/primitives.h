#pragma once
#include <vector>

#include "atlas.h"
#include "mesh.h"

namespace contentgen {

// A convex planar polygon (3 or 4 corners). Its winding and normal are chosen
// so that it faces `outward`, whatever order the corners come in.
void AddFace(Mesh& mesh, std::vector<Vec3> corners, std::vector<Vec2> uvs, Vec3 outward);

// Which region each side of a box shows. Walls map s along the wall (left to
// right seen from outside) and t = -y; top and bottom map s = x, t = z (top)
// or t = -z (bottom).
// With `fit`, every face shows its whole region instead (small props whose
// swatches are pictures of a part: a poster, a door, a grille).
struct BoxUv {
    Region xFaces, zFaces, top, bottom;
    bool fit = false;
    static BoxUv All(const Region& r) { return {r, r, r, r}; }
    static BoxUv Fit(const Region& r) { return {r, r, r, r, true}; }
    BoxUv Fitted() const {
        BoxUv b = *this;
        b.fit = true;
        return b;
    }
};

void AddBox(Mesh& mesh, Vec3 lo, Vec3 hi, const BoxUv& uv);

// A cylinder or cone frustum from `base` along the unit `axis`: radius r0 at
// the base, r1 at the far end. The side shows `side` once around (fraction
// across = angle, fraction down = from the far end), the caps `cap` as discs.
void AddCylinder(Mesh& mesh, Vec3 base, Vec3 axis, double height, double r0, double r1, int segments,
                 const Region& side, const Region& cap, bool caps = true);

// An ellipsoid; `bumps` displaces the surface by up to that fraction with
// smooth noise (tree crowns), the normals stay those of the ellipsoid.
void AddEllipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int segments, int rings, const Region& region, double bumps = 0,
                  unsigned seed = 0);

// A gable roof over x0..x1 by z0..z1 from height y0 up by `rise`; the ridge
// runs along x when ridgeAlongX, else along z. Slopes show `slope`
// (s along the ridge, t down the slope), the gable ends `gable` as walls do.
void AddGableRoof(Mesh& mesh, double x0, double x1, double z0, double z1, double y0, double rise, bool ridgeAlongX,
                  const Region& slope, const Region& gable);

}  // namespace contentgen

namespace contentgen {

// A convex profile in the z-y plane (points as (z, y)) drawn out from x0 to x1.
// The two ends show `ends` as walls do (s = -z or z, t = -y); each edge's band
// shows `bands` with s = x and t running along the profile.
// With `fit`, each band shows the whole of `bands`.
void AddPrismX(Mesh& mesh, const std::vector<Vec2>& profile, double x0, double x1, const Region& ends,
               const Region& bands, bool fit = false);

}  // namespace contentgen
