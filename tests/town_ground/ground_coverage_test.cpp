// Whole towns of the default content, fetched from the real server node by
// node: every point of the trimmed field must lie on a ground piece, so the
// viewer never looks through the town into the sky below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "../support/child_process.h"
#include "../support/temp_folder.h"
#include "object_record.h"
#include "town_download.h"
#include "wire_client.h"

namespace {

constexpr float kCell = 10.4986f;
// Sample points this far apart, offset from the cell borders.
constexpr float kStep = 1.0f;
constexpr float kOffset = 0.37f;

struct FetchedTown {
    int cols = 0, rows = 0;
    std::map<uint32_t, wire::ObjectRecord> objects;
    std::string console;
};

int Number(const std::string& text, const char* label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(label) + " *([0-9]+)"))) return -1;
    return std::stoi(m[1]);
}

// Starts the server on the default content with the seed and size, and reads
// every object of every node.
FetchedTown Fetch(int32_t seed, int size) {
    testing_support::TempFolder folder;
    std::filesystem::create_directory_symlink(std::filesystem::path(TOWN_RUNTIME_DIR) / "resources",
                                              folder.path() / "resources");
    const uint16_t port = testing_support::FreeLoopbackPort();
    folder.Write("server_settings.xml",
                 "<Settings><Net><IP value=\"127.0.0.1\"/><Port value=\"" + std::to_string(port) +
                     "\"/></Net><Voln><Size width=\"" + std::to_string(size) + "\" height=\"" + std::to_string(size) +
                     "\"/><Seed value=\"" + std::to_string(seed) + "\"/><Warnings limit=\"0\"/></Voln></Settings>");
    testing_support::ChildProcess server(TOWN_SERVER_BINARY, folder.path());
    FetchedTown town;
    town.console =
        server.ReadUntil([](const std::string& out) { return out.find("Objects type-7") != std::string::npos; },
                         std::chrono::seconds(120));
    town.cols = Number(town.console, "Width:");
    town.rows = Number(town.console, "Height:");
    auto client = WireClient::Connect(port, 10000);
    if (!client) {
        ADD_FAILURE() << "no connection: " << town.console;
        return town;
    }
    std::string error;
    const auto fetched = DownloadTown(*client, std::nullopt, nullptr, error);
    if (!fetched) {
        ADD_FAILURE() << "the town not fetched: " << error;
        return town;
    }
    EXPECT_FALSE(fetched->nodes.empty());
    for (const wire::ObjectRecord& r : fetched->objects) town.objects.emplace(r.id, r);
    return town;
}

// A ground piece: a surface no higher than a slab.
bool IsGround(const wire::ObjectRecord& r) {
    return r.type == 0 && r.position[1] + r.halfExtents[1] <= 0.5f && r.position[1] - r.halfExtents[1] <= 0.05f;
}

// The sample points of the trimmed field that no ground piece covers, each
// piece's box taken turned by its record's turn.
std::vector<std::pair<float, float>> Holes(const FetchedTown& t) {
    const float left = -float(t.cols) * kCell / 2, top = -float(t.rows) * kCell / 2;
    const int nx = int((float(t.cols) * kCell - kOffset) / kStep) + 1;
    const int nz = int((float(t.rows) * kCell - kOffset) / kStep) + 1;
    std::vector<uint8_t> covered(size_t(nx) * size_t(nz), 0);
    for (const auto& [id, r] : t.objects) {
        if (!IsGround(r)) continue;
        const double a = double(r.turn) * 3.14159265358979 / 180;
        const double c = std::cos(a), s = std::sin(a), hx = r.halfExtents[0], hz = r.halfExtents[2];
        const double reach = std::hypot(hx, hz) + kStep;
        const int i0 = std::max(0, int((r.position[0] - reach - left - kOffset) / kStep));
        const int i1 = std::min(nx - 1, int((r.position[0] + reach - left - kOffset) / kStep) + 1);
        const int k0 = std::max(0, int((r.position[2] - reach - top - kOffset) / kStep));
        const int k1 = std::min(nz - 1, int((r.position[2] + reach - top - kOffset) / kStep) + 1);
        for (int k = k0; k <= k1; ++k)
            for (int i = i0; i <= i1; ++i) {
                const double dx = left + kOffset + i * kStep - r.position[0];
                const double dz = top + kOffset + k * kStep - r.position[2];
                // Into the piece's own frame: x turns to (x cos a - z sin a) and back.
                const double lx = dx * c - dz * s, lz = dx * s + dz * c;
                if (std::fabs(lx) <= hx + 1e-3 && std::fabs(lz) <= hz + 1e-3) covered[size_t(k) * nx + i] = 1;
            }
    }
    std::vector<std::pair<float, float>> holes;
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i)
            if (!covered[size_t(k) * nx + i]) holes.push_back({left + kOffset + i * kStep, top + kOffset + k * kStep});
    return holes;
}

TEST(TownGround, EveryPointOfTheFieldLiesOnGround) {
    struct Case {
        int32_t seed;
        int size;
    } cases[] = {{20180504, 30}, {7, 30}, {1, 17}, {99, 64}, {12345, 41}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", size " + std::to_string(c.size));
        const FetchedTown t = Fetch(c.seed, c.size);
        ASSERT_GT(t.cols, 0) << t.console;
        ASSERT_GT(t.rows, 0) << t.console;
        ASSERT_FALSE(t.objects.empty());
        const auto holes = Holes(t);
        std::string where;
        for (size_t i = 0; i < std::min<size_t>(holes.size(), 5); ++i)
            where += " (" + std::to_string(holes[i].first) + ", " + std::to_string(holes[i].second) + ")";
        EXPECT_TRUE(holes.empty()) << holes.size() << " points of a " << t.cols << " x " << t.rows
                                   << " field lie on no ground, e.g." << where;
    }
}

// A piece's footprint on the ground: centre, turn and half sizes along its own x and z.
struct Footprint {
    double x, z, c, s, hx, hz;
    explicit Footprint(const wire::ObjectRecord& r, double shrink = 0)
        : x(r.position[0]),
          z(r.position[2]),
          c(std::cos(double(r.turn) * 3.14159265358979 / 180)),
          s(std::sin(double(r.turn) * 3.14159265358979 / 180)),
          hx(r.halfExtents[0] - shrink),
          hz(r.halfExtents[2] - shrink) {}
    bool Holds(double px, double pz) const {
        const double dx = px - x, dz = pz - z;
        return std::fabs(dx * c - dz * s) <= hx + 1e-3 && std::fabs(dx * s + dz * c) <= hz + 1e-3;
    }
    // The corners, in the world.
    std::array<std::pair<double, double>, 4> Corners() const {
        std::array<std::pair<double, double>, 4> out;
        int i = 0;
        for (double a : {-1.0, 1.0})
            for (double b : {-1.0, 1.0}) {
                const double lx = a * hx, lz = b * hz;
                out[size_t(i++)] = {x + lx * c + lz * s, z - lx * s + lz * c};
            }
        return out;
    }
};

// Two turned rectangles overlap unless one of their four axes separates them.
bool Overlap(const Footprint& a, const Footprint& b) {
    const std::pair<double, double> axes[4] = {{a.c, -a.s}, {a.s, a.c}, {b.c, -b.s}, {b.s, b.c}};
    for (const auto& [ax, az] : axes) {
        double aMin = 1e300, aMax = -1e300, bMin = 1e300, bMax = -1e300;
        for (const auto& [px, pz] : a.Corners()) {
            aMin = std::min(aMin, px * ax + pz * az);
            aMax = std::max(aMax, px * ax + pz * az);
        }
        for (const auto& [px, pz] : b.Corners()) {
            bMin = std::min(bMin, px * ax + pz * az);
            bMax = std::max(bMax, px * ax + pz * az);
        }
        if (aMax <= bMin + 1e-3 || bMax <= aMin + 1e-3) return false;
    }
    return true;
}

bool IsDrivable(const wire::ObjectRecord& r) {
    const std::string_view name = r.ModelName();
    return IsGround(r) && (name.starts_with("road_") || name.starts_with("tile_int") || name.starts_with("parking_"));
}

// Parked cars once stood on sidewalks and lawns and in each other.
TEST(TownGround, VehiclesStandApartOnRoadsAndCarParks) {
    for (int32_t seed : {20180504, 7, 1, 42}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const FetchedTown t = Fetch(seed, 30);
        std::vector<const wire::ObjectRecord*> vehicles, drivable;
        for (const auto& [id, r] : t.objects) {
            if (r.type == 2) vehicles.push_back(&r);
            if (IsDrivable(r)) drivable.push_back(&r);
        }
        ASSERT_FALSE(vehicles.empty());
        for (size_t i = 0; i < vehicles.size(); ++i) {
            const Footprint v(*vehicles[i]);
            for (size_t k = i + 1; k < vehicles.size(); ++k)
                EXPECT_FALSE(Overlap(v, Footprint(*vehicles[k])))
                    << vehicles[i]->ModelName() << " " << vehicles[i]->id << " at (" << v.x << ", " << v.z
                    << ") overlaps " << vehicles[k]->ModelName() << " " << vehicles[k]->id;
            // Every corner and the centre on a road or car park surface.
            auto points = v.Corners();
            bool onDrivable = true;
            for (const auto& [px, pz] : points) {
                bool held = false;
                for (const wire::ObjectRecord* g : drivable) held = held || Footprint(*g).Holds(px, pz);
                onDrivable = onDrivable && held;
            }
            EXPECT_TRUE(onDrivable) << vehicles[i]->ModelName() << " " << vehicles[i]->id << " at (" << v.x << ", "
                                    << v.z << ") stands off the road and the car parks";
        }
    }
}

}  // namespace
