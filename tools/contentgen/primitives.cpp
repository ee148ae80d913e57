/*
 * Builds the basic solids of the generated models, appending triangles with normals and texture
 * coordinates to a caller's Mesh. Flat pieces go through AddFace, which settles winding and normal
 * from an outward hint, so the builders may list corners in either order; curved sides emit their
 * own triangles with a normal per vertex. For boxes and for the bands of a prism, FaceUvs stands
 * between surface and Region, either keeping surface units or stretching the face over the whole
 * swatch. Nothing is kept between calls, so solids can be added to a mesh in any order.
 */
#include "primitives.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace contentgen {

// The normal comes from the first three corners, so there must be at least three, not in one line,
// and a uv for each corner. Just the direction of outward matters, not its length.
void AddFace(Mesh& mesh, std::vector<Vec3> corners, std::vector<Vec2> uvs, Vec3 outward) {
    Vec3 n = Normalize(Cross(corners[1] - corners[0], corners[2] - corners[0]));
    if (Dot(n, outward) < 0) {
        // The uvs turn with the corners to keep each pair together, and the normal changes sign
        // because the reversed polygon winds the other way.
        std::reverse(corners.begin(), corners.end());
        std::reverse(uvs.begin(), uvs.end());
        n = n * -1.0;
    }
    // A fan from corner 0, which covers the polygon correctly when it is convex; four corners give
    // the triangles 0-1-2 and 0-2-3.
    for (size_t i = 1; i + 1 < corners.size(); ++i)
        mesh.AddTriangle({corners[0], n, uvs[0]}, {corners[i], n, uvs[i]}, {corners[i + 1], n, uvs[i + 1]});
}

namespace {

// Texture coordinates of a face's corners from their surface coordinates.
std::vector<Vec2> FaceUvs(const std::vector<Vec2>& st, const Region& r, bool fit) {
    std::vector<Vec2> out;
    double s0 = 1e30, s1 = -1e30, t0 = 1e30, t1 = -1e30;
    for (auto& p : st) s0 = std::min(s0, p.x), s1 = std::max(s1, p.x), t0 = std::min(t0, p.y), t1 = std::max(t1, p.y);
    // A fitted face maps its bounds to 0..1, so with s from -3 to 1 the point s = 0 lands at 0.75.
    // A zero extent would divide by zero and takes the middle, 0.5, instead.
    for (auto& p : st)
        out.push_back(fit ? r.UvFraction(s1 > s0 ? (p.x - s0) / (s1 - s0) : 0.5, t1 > t0 ? (p.y - t0) / (t1 - t0) : 0.5)
                          : r.Uv(p.x, p.y));
    return out;
}

}  // namespace

// lo must lie below hi on each axis, since the outward signs below are tied to the hi and lo
// sides.
void AddBox(Mesh& mesh, Vec3 lo, Vec3 hi, const BoxUv& uv) {
    // Seen from +x, right is -z, and seen from -x it is +z, hence s = -sign * z; without the sign
    // one of the two walls would show its picture mirrored.
    auto wallX = [&](double x, double sign) {
        std::vector<Vec3> p{{x, lo.y, lo.z}, {x, lo.y, hi.z}, {x, hi.y, hi.z}, {x, hi.y, lo.z}};
        std::vector<Vec2> st;
        for (auto& q : p) st.push_back({-sign * q.z, -q.y});
        AddFace(mesh, p, FaceUvs(st, uv.xFaces, uv.fit), {sign, 0, 0});
    };
    auto wallZ = [&](double z, double sign) {
        std::vector<Vec3> p{{lo.x, lo.y, z}, {hi.x, lo.y, z}, {hi.x, hi.y, z}, {lo.x, hi.y, z}};
        std::vector<Vec2> st;
        for (auto& q : p) st.push_back({sign * q.x, -q.y});
        AddFace(mesh, p, FaceUvs(st, uv.zFaces, uv.fit), {0, 0, sign});
    };
    auto flat = [&](double y, double sign, const Region& r) {
        std::vector<Vec3> p{{lo.x, y, lo.z}, {hi.x, y, lo.z}, {hi.x, y, hi.z}, {lo.x, y, hi.z}};
        std::vector<Vec2> st;
        for (auto& q : p) st.push_back({q.x, sign * q.z});
        AddFace(mesh, p, FaceUvs(st, r, uv.fit), {0, sign, 0});
    };
    wallX(hi.x, 1);
    wallX(lo.x, -1);
    wallZ(hi.z, 1);
    wallZ(lo.z, -1);
    flat(hi.y, 1, uv.top);
    flat(lo.y, -1, uv.bottom);
}

void AddCylinder(Mesh& mesh, Vec3 base, Vec3 axis, double height, double r0, double r1, int segments,
                 const Region& side, const Region& cap, bool caps) {
    axis = Normalize(axis);
    // u and v span the plane across the axis. For an axis along y the cross product with y would
    // be zero, so x is used there.
    Vec3 u = std::fabs(axis.y) < 0.9 ? Normalize(Cross(axis, {0, 1, 0})) : Vec3{1, 0, 0};
    Vec3 v = Cross(axis, u);
    Vec3 top = base + axis * height;
    // At i = segments this comes round to the first direction, while the side's texture fraction
    // goes on to 1, so the last strip does not run the picture backwards to 0.
    auto dir = [&](int i) {
        double a = 2 * kPi * i / segments;
        return u * std::cos(a) + v * std::sin(a);
    };
    for (int i = 0; i < segments; ++i) {
        Vec3 d0 = dir(i), d1 = dir(i + 1);
        // The normal leans along the axis by the change of radius: r0 = 4, r1 = 1 and height 3
        // give equal radial and axial parts, a lean of 45 degrees. Neighbouring strips share these
        // normals, so the side shades as round.
        Vec3 n0 = Normalize(d0 * height + axis * (r0 - r1)), n1 = Normalize(d1 * height + axis * (r0 - r1));
        double f0 = static_cast<double>(i) / segments, f1 = static_cast<double>(i + 1) / segments;
        Vertex a{base + d0 * r0, n0, side.UvFraction(f0, 1)}, b{base + d1 * r0, n1, side.UvFraction(f1, 1)};
        Vertex c{top + d1 * r1, n1, side.UvFraction(f1, 0)}, d{top + d0 * r1, n0, side.UvFraction(f0, 0)};
        // Keep the winding counter-clockwise seen from outside; a cone's tip
        // makes one of the two triangles degenerate, and it is left out.
        Vec3 g = Cross(b.position - a.position, c.position - a.position);
        // With r0 = 0, a and b coincide and the first triangle has no area, so the other one has
        // to decide the facing.
        if (Length(g) < 1e-12) g = Cross(c.position - a.position, d.position - a.position);
        // Swapping b and d turns a-b-c-d into a-d-c-b. That can move the collapsed corner into the
        // other triangle, so both areas are measured after the swap.
        if (Dot(g, n0 + n1) < 0) std::swap(b, d);
        if (Length(Cross(b.position - a.position, c.position - a.position)) > 1e-12) mesh.AddTriangle(a, b, c);
        if (Length(Cross(c.position - a.position, d.position - a.position)) > 1e-12) mesh.AddTriangle(a, c, d);
        if (caps) {
            // Works on directions, not positions, so a cap fills the circle inscribed in its
            // region whatever its radius, with the centre at (0.5, 0.5).
            auto capUv = [&](Vec3 dd) { return cap.UvFraction(0.5 + 0.5 * Dot(dd, u), 0.5 + 0.5 * Dot(dd, v)); };
            if (r1 > 1e-9) AddFace(mesh, {top, top + d0 * r1, top + d1 * r1}, {capUv({}), capUv(d0), capUv(d1)}, axis);
            if (r0 > 1e-9)
                AddFace(mesh, {base, base + d0 * r0, base + d1 * r0}, {capUv({}), capUv(d0), capUv(d1)}, axis * -1.0);
        }
    }
}

void AddEllipsoid(Mesh& mesh, Vec3 centre, Vec3 radii, int segments, int rings, const Region& region, double bumps,
                  unsigned seed) {
    auto point = [&](int i, int j, Vec3& normal) {
        // j goes from the top pole at 0 to the bottom one at rings. Wrapping i gives the last
        // column exactly the angle of the first, so the seam closes without a crack.
        double theta = 2 * kPi * (i % segments) / segments, phi = kPi * j / rings;
        Vec3 d{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
        double k = 1;
        // Noise is sampled by direction, so patches that share a corner move it equally and stay
        // joined. A noise value of 0.75 with bumps of 0.2 gives k = 1.1.
        if (bumps > 0) k = 1 + bumps * (2 * Fractal3(d.x * 2.5 + 7, d.y * 2.5 + 7, d.z * 2.5 + 7, seed, 3) - 1);
        Vec3 p{d.x * radii.x * k, d.y * radii.y * k, d.z * radii.z * k};
        // Dividing by the radii gives the true perpendicular of a stretched sphere, which d alone
        // is not when the radii differ; no radius may be zero.
        normal = Normalize({d.x / radii.x, d.y / radii.y, d.z / radii.z});
        return centre + p;
    };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            Vec3 n00, n10, n01, n11;
            Vec3 p00 = point(i, j, n00), p10 = point(i + 1, j, n10), p01 = point(i, j + 1, n01),
                 p11 = point(i + 1, j + 1, n11);
            double fs0 = static_cast<double>(i) / segments, fs1 = static_cast<double>(i + 1) / segments;
            double ft0 = static_cast<double>(j) / rings, ft1 = static_cast<double>(j + 1) / rings;
            Vertex a{p00, n00, region.UvFraction(fs0, ft0)}, b{p10, n10, region.UvFraction(fs1, ft0)};
            Vertex c{p11, n11, region.UvFraction(fs1, ft1)}, d{p01, n01, region.UvFraction(fs0, ft1)};
            // Takes its vertices by value, so a swap made for one triangle does not disturb the
            // other triangle of the patch.
            auto tri = [&](Vertex x, Vertex y, Vertex z) {
                Vec3 g = Cross(y.position - x.position, z.position - x.position);
                if (Length(g) < 1e-12) return;  // the poles' collapsed corners
                if (Dot(g, x.normal + y.normal + z.normal) < 0) std::swap(y, z);
                mesh.AddTriangle(x, y, z);
            };
            // In the top row a and b are both the pole, and in the bottom row c and d are, so
            // those rows need one triangle per segment.
            if (j > 0) tri(a, b, c);
            if (j < rings - 1) tri(a, c, d);
        }
}

// Needs x0 < x1 and z0 < z1: the outward vectors of the slopes are built from half the span and
// would point downwards if it were negative.
void AddGableRoof(Mesh& mesh, double x0, double x1, double z0, double z1, double y0, double rise, bool ridgeAlongX,
                  const Region& slope, const Region& gable) {
    double y1 = y0 + rise;
    if (ridgeAlongX) {
        // run is the length of the slope from eaves to ridge, and so its extent in t: a half width
        // of 3 and a rise of 4 give 5.
        double zm = (z0 + z1) / 2, run = std::hypot(zm - z0, rise);
        Vec3 a{x0, y0, z0}, b{x1, y0, z0}, c{x1, y1, zm}, d{x0, y1, zm};
        AddFace(mesh, {a, b, c, d}, {slope.Uv(-x0, run), slope.Uv(-x1, run), slope.Uv(-x1, 0), slope.Uv(-x0, 0)},
                {0, zm - z0, -rise});
        Vec3 e{x0, y0, z1}, f{x1, y0, z1};
        AddFace(mesh, {e, f, c, d}, {slope.Uv(x0, run), slope.Uv(x1, run), slope.Uv(x1, 0), slope.Uv(x0, 0)},
                {0, zm - z0, rise});
        AddFace(mesh, {a, e, d}, {gable.Uv(z0, -y0), gable.Uv(z1, -y0), gable.Uv(zm, -y1)}, {-1, 0, 0});
        AddFace(mesh, {b, f, c}, {gable.Uv(-z0, -y0), gable.Uv(-z1, -y0), gable.Uv(-zm, -y1)}, {1, 0, 0});
        AddFace(mesh, {a, b, f, e}, {gable.Uv(x0, -y0), gable.Uv(x1, -y0), gable.Uv(x1, -y0), gable.Uv(x0, -y0)},
                {0, -1, 0});
    } else {
        double xm = (x0 + x1) / 2, run = std::hypot(xm - x0, rise);
        Vec3 a{x0, y0, z0}, b{x0, y0, z1}, c{xm, y1, z1}, d{xm, y1, z0};
        AddFace(mesh, {a, b, c, d}, {slope.Uv(z0, run), slope.Uv(z1, run), slope.Uv(z1, 0), slope.Uv(z0, 0)},
                {-rise, xm - x0, 0});
        Vec3 e{x1, y0, z0}, f{x1, y0, z1};
        AddFace(mesh, {e, f, c, d}, {slope.Uv(-z0, run), slope.Uv(-z1, run), slope.Uv(-z1, 0), slope.Uv(-z0, 0)},
                {rise, xm - x0, 0});
        AddFace(mesh, {a, e, d}, {gable.Uv(-x0, -y0), gable.Uv(-x1, -y0), gable.Uv(-xm, -y1)}, {0, 0, -1});
        AddFace(mesh, {b, f, c}, {gable.Uv(x0, -y0), gable.Uv(x1, -y0), gable.Uv(xm, -y1)}, {0, 0, 1});
        AddFace(mesh, {a, e, f, b}, {gable.Uv(x0, -y0), gable.Uv(x1, -y0), gable.Uv(x1, -y0), gable.Uv(x0, -y0)},
                {0, -1, 0});
    }
}

}  // namespace contentgen

namespace contentgen {

void AddPrismX(Mesh& mesh, const std::vector<Vec2>& profile, double x0, double x1, const Region& ends,
               const Region& bands, bool fit) {
    std::vector<Vec3> a, b;
    std::vector<Vec2> ua, ub;
    double area = 0;  // signed, in the (z, y) plane: positive when the profile turns from +z towards +y
    for (size_t i = 0; i < profile.size(); ++i) {
        const Vec2 p = profile[i], q = profile[(i + 1) % profile.size()];
        area += (p.x * q.y - q.x * p.y) / 2;
        a.push_back({x0, p.y, p.x});
        b.push_back({x1, p.y, p.x});
        ua.push_back(ends.Uv(p.x, -p.y));
        ub.push_back(ends.Uv(-p.x, -p.y));
    }
    AddFace(mesh, a, ua, {-1, 0, 0});
    AddFace(mesh, b, ub, {1, 0, 0});
    // turn lets the profile be listed in either direction. The points (0.8, 0.26), (-0.8, 1.06),
    // (-0.8, 1.14), (0.8, 0.34) have area -0.128, so turn is -1 and the first edge faces y = -1.6,
    // z = -0.8, which is down and towards -z.
    double along = 0, turn = area > 0 ? 1 : -1;
    for (size_t i = 0; i < profile.size(); ++i) {
        const Vec2 p = profile[i], q = profile[(i + 1) % profile.size()];
        double len = std::hypot(q.x - p.x, q.y - p.y);
        // The edge's outer side: its direction turned a right angle away from the inside.
        Vec3 outward{0, -(q.x - p.x) * turn, (q.y - p.y) * turn};
        AddFace(mesh, {{x0, p.y, p.x}, {x1, p.y, p.x}, {x1, q.y, q.x}, {x0, q.y, q.x}},
                FaceUvs({{x0, along}, {x1, along}, {x1, along + len}, {x0, along + len}}, bands, fit), outward);
        // Carries t on from edge to edge, so an unfitted texture runs unbroken along the profile;
        // a fitted band loses this offset when FaceUvs rescales it.
        along += len;
    }
}

}  // namespace contentgen
