// Trees, bushes, hedges, flower beds and planters.
#include <cmath>

#include "art.h"
#include "noise.h"
#include "paint_kit.h"
#include "primitives.h"

namespace contentgen {
namespace {

const Vec3 kUp{0, 1, 0};

// A texture and the three areas of it that meshes map onto. The regions describe places in this
// image, so a mesh built from them needs this same picture saved as its texture.
struct Foliage {
    Image img{256, 256};
    Region bark, leaves, extra;
};

// The three regions fill the 256 x 256 image without overlap: a 64-pixel strip on the left for
// bark, and on the right 192 rows of leaves above 64 rows of a darker leaf area. Their surface
// sizes of 1 x 4, 3 x 3 and 3 x 1 units come to 64 pixels a unit, so detail has the same scale in
// all of them. With birch set, barkTint is not used.
Foliage MakeFoliage(Rgb barkTint, Rgb leafTint, uint32_t seed, bool birch = false) {
    Foliage f;
    f.bark = MakeRegion(f.img, 0, 0, 64, 256, 0, 0, 1, 4);
    f.leaves = MakeRegion(f.img, 64, 0, 192, 192, 0, 0, 3, 3);
    f.extra = MakeRegion(f.img, 64, 192, 192, 64, 0, 0, 3, 1);
    Paint(f.img, f.bark, [&](double s, double t) {
        if (birch) {
            // Three noise cells across one unit of s with a period of 3 make the dark marks meet
            // where the bark wraps round the trunk. Stretching t by 8 against 3 for s flattens the
            // marks into bands.
            double mark = Fractal2(s * 3, t * 8, seed + 1, 3, 3);
            return mark > 0.68 ? Hex(40, 38, 36) : Grain({0.90, 0.89, 0.85}, s, t, seed, 0.05, 5);
        }
        return Bark(s, t, seed, barkTint);
    });
    // The offsets to the seed give the two leaf areas different patterns.
    Paint(f.img, f.leaves, [&](double s, double t) { return Leaves(s, t, seed + 2, leafTint); });
    Paint(f.img, f.extra, [&](double s, double t) { return Leaves(s, t, seed + 3, leafTint * 0.8); });
    return f;
}

// Builds one tree standing on y = 0 and stores its mesh and texture under the same id. Values of
// kind other than 0, 1 and 2 give the poplar. The image is moved out last, so painting has to be
// finished by then.
void AddTree(Art& art, const std::string& id, int kind, uint32_t seed) {
    Mesh m;
    if (kind == 0) {  // broad leafy crown
        Foliage f = MakeFoliage({0.36, 0.26, 0.18}, {0.22, 0.45, 0.15}, seed);
        AddCylinder(m, {0, 0, 0}, kUp, 3.6, 0.3, 0.2, 12, f.bark, f.bark);
        // The crown reaches down to 5.2 - 2.4 = 2.8, below the trunk's top at 3.6, so no gap shows
        // between them. The other kinds overlap in the same way.
        AddEllipsoid(m, {0, 5.2, 0}, {2.8, 2.4, 2.8}, 20, 12, f.leaves, 0.18, seed);
        AddEllipsoid(m, {1.2, 4.4, 0.8}, {1.6, 1.4, 1.6}, 14, 8, f.extra, 0.15, seed + 5);
        art.AddMesh(id, std::move(m));
        art.AddTexture(id, std::move(f.img));
    } else if (kind == 1) {  // conifer
        Foliage f = MakeFoliage({0.30, 0.20, 0.14}, {0.10, 0.30, 0.16}, seed);
        AddCylinder(m, {0, 0, 0}, kUp, 2.0, 0.25, 0.2, 10, f.bark, f.bark);
        // Three cones narrowing to a point. Each starts below the tip of the one before, such as
        // 3.4 against 1.4 + 3.6 = 5.0, so the tiers read as one tree.
        AddCylinder(m, {0, 1.4, 0}, kUp, 3.6, 2.3, 0.0, 16, f.leaves, f.extra);
        AddCylinder(m, {0, 3.4, 0}, kUp, 3.4, 1.8, 0.0, 16, f.leaves, f.extra);
        AddCylinder(m, {0, 5.4, 0}, kUp, 3.4, 1.25, 0.0, 14, f.leaves, f.extra);
        art.AddMesh(id, std::move(m));
        art.AddTexture(id, std::move(f.img));
    } else if (kind == 2) {  // birch: white trunk, light crown
        Foliage f = MakeFoliage({}, {0.40, 0.58, 0.22}, seed, true);
        AddCylinder(m, {0, 0, 0}, kUp, 5.0, 0.17, 0.11, 12, f.bark, f.bark);
        AddEllipsoid(m, {0, 6.2, 0}, {1.7, 2.7, 1.7}, 16, 12, f.leaves, 0.2, seed);
        art.AddMesh(id, std::move(m));
        art.AddTexture(id, std::move(f.img));
    } else {  // poplar: tall and narrow
        Foliage f = MakeFoliage({0.40, 0.34, 0.26}, {0.26, 0.50, 0.20}, seed);
        AddCylinder(m, {0, 0, 0}, kUp, 2.5, 0.22, 0.16, 10, f.bark, f.bark);
        AddEllipsoid(m, {0, 6.6, 0}, {1.3, 4.8, 1.3}, 14, 14, f.leaves, 0.12, seed);
        art.AddMesh(id, std::move(m));
        art.AddTexture(id, std::move(f.img));
    }
}

// Each block builds one plant with fixed seeds, so its picture is the same on every run.
void AddSmallPlants(Art& art) {
    {
        Foliage f = MakeFoliage({0.3, 0.22, 0.15}, {0.20, 0.42, 0.16}, 401);
        Mesh m;
        // The centre height equals the vertical radius, so the bush rests on the ground.
        AddEllipsoid(m, {0, 0.7, 0}, {0.95, 0.7, 0.95}, 14, 8, f.leaves, 0.2, 401);
        art.AddMesh("bush_round", std::move(m));
        art.AddTexture("bush_round", std::move(f.img));
    }
    {
        Foliage f = MakeFoliage({0.3, 0.22, 0.15}, {0.18, 0.38, 0.14}, 402);
        Mesh m;
        // A clipped hedge: the leaf picture on every side.
        AddBox(m, {-1.5, 0, -0.4}, {1.5, 1.2, 0.4}, BoxUv::Fit(f.leaves));
        art.AddMesh("hedge", std::move(m));
        art.AddTexture("hedge", std::move(f.img));
    }
    {
        Image img(256, 128);
        // The surface range, s from -1 to 1 and t from -0.5 to 0.5, matches the box's footprint
        // below, so the flower pattern is laid out in world units.
        Region top = MakeRegion(img, 0, 0, 128, 128, -1.0, -0.5, 2.0, 1.0);
        Region edge = MakeRegion(img, 128, 0, 128, 128, 0, 0, 1, 1);
        Paint(img, top, [](double s, double t) {
            // One random value for each square of 1/14 unit, so a whole square is one flower or
            // leaf. floor keeps the squares equal in size across zero, where s and t change sign.
            double n =
                Hash01(static_cast<int64_t>(std::floor(s * 14)), static_cast<int64_t>(std::floor(t * 14)), 0, 403);
            Rgb leaf = Leaves(s, t, 404, {0.2, 0.42, 0.15});
            // The limits are tested from the top down: about 20% of the squares turn red, 15%
            // yellow, 10% white, and the other 55% stay leaf.
            if (n > 0.8) return Rgb{0.85, 0.15, 0.2};
            if (n > 0.65) return Rgb{0.95, 0.85, 0.2};
            if (n > 0.55) return Rgb{0.9, 0.9, 0.95};
            return leaf;
        });
        Paint(img, edge, [](double s, double t) { return Concrete(s * 3, t * 3, 405, {0.65, 0.62, 0.58}); });
        Mesh m;
        AddBox(m, {-1.0, 0, -0.5}, {1.0, 0.35, 0.5}, BoxUv{edge, edge, top, edge});
        art.AddMesh("flower_bed", std::move(m));
        art.AddTexture("flower_bed", std::move(img));
    }
    {
        Foliage f = MakeFoliage({0.3, 0.22, 0.15}, {0.25, 0.47, 0.18}, 406);
        // Paints over the bark strip with concrete for the tub, so the bark tint passed above does
        // not show.
        Paint(f.img, f.bark, [](double s, double t) { return Concrete(s * 2, t * 2, 407, {0.62, 0.60, 0.56}); });
        Mesh m;
        AddBox(m, {-0.6, 0, -0.6}, {0.6, 0.55, 0.6}, BoxUv::Fit(f.bark));
        // The plant's underside at 0.95 - 0.5 = 0.45 sits below the tub's top at 0.55, which hides
        // the join.
        AddEllipsoid(m, {0, 0.95, 0}, {0.55, 0.5, 0.55}, 12, 8, f.leaves, 0.18, 406);
        art.AddMesh("planter", std::move(m));
        art.AddTexture("planter", std::move(f.img));
    }
}

}  // namespace

// The ids become mesh and texture names, and BuildAll throws if another family uses the same one.
void AddNature(Art& art) {
    AddTree(art, "tree_oak", 0, 501);
    AddTree(art, "tree_pine", 1, 502);
    AddTree(art, "tree_birch", 2, 503);
    AddTree(art, "tree_poplar", 3, 504);
    AddSmallPlants(art);
}

}  // namespace contentgen
