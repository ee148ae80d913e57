// Every mesh: the p/t/n triangle subset, bounds symmetric about its origin,
// faces counter-clockwise seen from outside with outward normals; and the
// facts about the road builder's models that need no picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

#include "content_files.h"

using namespace content_test;

namespace {

std::vector<std::filesystem::path> AllMeshes() {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(RuntimeDir() / "MESHES"))
        if (e.path().extension() == ".obj") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

ObjFile Load(const std::string& name) {
    ObjFile obj;
    auto error = ReadObj(RuntimeDir() / "MESHES" / (name + ".obj"), obj);
    EXPECT_FALSE(error) << name << ": " << *error;
    return obj;
}

// Signed volume of each piece of the mesh that hangs together by shared corners.
std::vector<double> PieceVolumes(const ObjFile& obj) {
    std::vector<int> parent(obj.positions.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    for (auto& f : obj.faces)
        for (int c = 1; c < 3; ++c) parent[root(f[c].p - 1)] = root(f[0].p - 1);
    std::map<int, double> volume;
    for (auto& f : obj.faces) {
        V3 a = obj.positions[f[0].p - 1], b = obj.positions[f[1].p - 1], c = obj.positions[f[2].p - 1];
        volume[root(f[0].p - 1)] += Dot(a, Cross(b, c)) / 6;
    }
    std::vector<double> out;
    for (auto& [k, v] : volume) out.push_back(v);
    return out;
}

TEST(Meshes, EveryMeshIsAnOutwardTriangleMeshSymmetricInItsBounds) {
    auto files = AllMeshes();
    ASSERT_GT(files.size(), 50u) << "the content tool has not written the meshes";
    for (auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        ObjFile obj;
        auto error = ReadObj(path, obj);
        ASSERT_FALSE(error) << *error;
        ASSERT_FALSE(obj.faces.empty());
        EXPECT_EQ(obj.hi.x, -obj.lo.x);
        EXPECT_EQ(obj.hi.y, -obj.lo.y);
        EXPECT_EQ(obj.hi.z, -obj.lo.z);
        // The server warns about half-extents above 30.
        EXPECT_LE(std::max({obj.hi.x, obj.hi.y, obj.hi.z}), 30.0);
        int bad = 0;
        for (auto& f : obj.faces) {
            V3 p0 = obj.positions[f[0].p - 1], p1 = obj.positions[f[1].p - 1], p2 = obj.positions[f[2].p - 1];
            V3 g = Cross(p1 - p0, p2 - p0);
            double area = std::sqrt(Dot(g, g));
            bool ok = area > 1e-9;
            for (auto& c : f) {
                V3 n = obj.normals[c.n - 1];
                ok = ok && std::fabs(Dot(n, n) - 1) < 1e-3 && Dot(g, n) > 0;
            }
            bad += !ok;
        }
        EXPECT_EQ(bad, 0) << "faces whose winding disagrees with their normals, or that have no area";
        for (double v : PieceVolumes(obj)) EXPECT_GT(v, 0) << "a piece whose faces point inwards";
    }
}

// The height of the highest upward face over (x, z).
double TopAt(const ObjFile& obj, double x, double z) {
    double best = -1e30;
    for (auto& f : obj.faces) {
        V3 a = obj.positions[f[0].p - 1], b = obj.positions[f[1].p - 1], c = obj.positions[f[2].p - 1];
        V3 g = Cross(b - a, c - a);
        if (g.y <= 0) continue;
        auto side = [&](V3 p, V3 q) { return (q.x - p.x) * (z - p.z) - (q.z - p.z) * (x - p.x); };
        double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
            best = std::max(best, (a.y + b.y + c.y) / 3);
    }
    return best;
}

enum Arm { N = 1, S = 2, W = 4, E = 8 };

// Which edges of a road piece carry asphalt (lower than the kerbs).
int ArmsOf(const ObjFile& obj) {
    int arms = 0;
    double kerb = obj.hi.y;
    if (TopAt(obj, 0, -5.0) < kerb - 0.03) arms |= N;
    if (TopAt(obj, 0, 5.0) < kerb - 0.03) arms |= S;
    if (TopAt(obj, -5.0, 0) < kerb - 0.03) arms |= W;
    if (TopAt(obj, 5.0, 0) < kerb - 0.03) arms |= E;
    return arms;
}

// Turns a set of arms as the town turns an object: (x, z) to (x cos a + z sin a, -x sin a + z cos a).
int Turn(int arms, double a) {
    int out = 0;
    const std::pair<Arm, std::pair<double, double>> dirs[] = {{N, {0, -1}}, {S, {0, 1}}, {W, {-1, 0}}, {E, {1, 0}}};
    for (auto [arm, d] : dirs) {
        if (!(arms & arm)) continue;
        double x = d.first * std::cos(a) + d.second * std::sin(a), z = -d.first * std::sin(a) + d.second * std::cos(a);
        out |= std::fabs(x) > 0.5 ? (x > 0 ? E : W) : (z > 0 ? S : N);
    }
    return out;
}

TEST(RoadPieces, AreThinSlabsOfOneCell) {
    for (auto& id : {"road_ln_1", "tile_int_1", "road_ln_2", "road_cor_1", "road_cor_2", "road_int_1", "road_int_2"}) {
        SCOPED_TRACE(id);
        ObjFile obj = Load(id);
        EXPECT_EQ(obj.hi.x, 5.2493);
        EXPECT_EQ(obj.hi.z, 5.2493);
        EXPECT_GT(obj.hi.y, 0);
        EXPECT_LE(obj.hi.y, 0.2);
    }
}

// Each case of the road builder's table: the piece, its turn, and the arms
// that must then be open (the ones that get a signal).
TEST(RoadPieces, TurnedAsTheRoadBuilderTurnsThemTheyOpenTowardsTheirRoads) {
    const double pi = 3.14159265358979;
    const struct {
        const char* piece;
        double turn;
        int arms;
    } cases[] = {
        {"road_ln_1", 0, N | S},          {"road_ln_1", pi / 2, W | E},       {"road_cor_1", 0, E | S},
        {"road_cor_1", -pi / 2, W | S},   {"road_cor_1", pi / 2, E | N},      {"road_cor_1", pi, W | N},
        {"road_cor_2", 0, E | S},         {"road_cor_2", -pi / 2, W | S},     {"road_cor_2", pi / 2, E | N},
        {"road_cor_2", pi, W | N},        {"tile_int_1", 0, W | E | S},       {"road_ln_2", -pi / 2, W | E | S},
        {"tile_int_1", pi, W | E | N},    {"road_ln_2", pi / 2, W | E | N},   {"tile_int_1", pi / 2, E | N | S},
        {"road_ln_2", 0, E | N | S},      {"tile_int_1", -pi / 2, W | N | S}, {"road_ln_2", -pi, W | N | S},
        {"road_int_1", 0, N | S | W | E}, {"road_int_2", 0, N | S | W | E},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.piece) + " turned " + std::to_string(c.turn));
        EXPECT_EQ(Turn(ArmsOf(Load(c.piece)), c.turn), c.arms);
    }
}

TEST(StreetFurniture, StandsOnTheGroundAtTheRoadBuildersHeights) {
    const struct {
        const char* id;
        double half;
    } cases[] = {{"light", 1.7395}, {"hydrant", 0.3203}, {"signal_b", 1.6325}, {"signal_s", 1.5299}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Load(c.id).hi.y, c.half);
    }
}

// Unturned, a light stands east of its road and reaches over it towards -x;
// so does the head of the big signal.
TEST(StreetFurniture, LightsAndTheBigSignalReachTowardsMinusX) {
    for (auto& id : {"light", "signal_b"}) {
        SCOPED_TRACE(id);
        ObjFile obj = Load(id);
        for (auto& p : obj.positions) {
            if (p.y == obj.lo.y) {
                EXPECT_GT(p.x, 0) << "the foot stands on the +x side";
            }
            if (p.x < -0.5) {
                EXPECT_GT(p.y - obj.lo.y, 2.0) << "the part over the road is high up";
            }
        }
    }
}

TEST(SkyBox, TheBoxIsACubeAroundTheOrigin) {
    ObjFile obj = Load("box");
    EXPECT_EQ(obj.faces.size(), 12u);
    EXPECT_EQ(obj.hi.x, obj.hi.y);
    EXPECT_EQ(obj.hi.y, obj.hi.z);
    for (double v : PieceVolumes(obj)) EXPECT_GT(v, 0);
}

}  // namespace
