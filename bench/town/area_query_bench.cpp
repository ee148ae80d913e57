// FindObjectsAround on generated towns against three other ways to answer the
// same query: a literal walk over every node, and two queries of a bulk-loaded
// R*-tree over the objects' ground points, each entry holding its point and the
// object's index (no look-up of the object per entry): "rtree_box", a box
// query filtered by radius, and "rtree_knn", the anchor, a plain k-nearest
// query (k = cap + 1) filtered by radius and sorted (uncapped: k is the whole
// tree, within the radius's box).
// All must give the same objects in the same order; that is checked before
// anything is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>

#include "rtree_nearest.h"
#include "synthetic_content.h"
#include "town_build.h"

namespace {

using Objects = std::vector<const object::SceneObject*>;
using town_bench::Found;

// Turns indices into pointers into the scene's own object array. They are valid only while that
// scene lives, and two answers from one scene can be compared pointer by pointer.
Objects Pointers(const std::vector<Found>& found, const object::Scene& s) {
    Objects out;
    out.reserve(found.size());
    for (const Found& f : found) out.push_back(&s.GetAllObjects()[f.index]);
    return out;
}

// The answer's last step, shared by the literal walk and the R-tree.
Objects Finish(std::vector<Found>& found, int32_t limit, const object::Scene& s) {
    // Cuts and reorders found in place, so the caller's vector is changed too.
    town_bench::FinishFound(found, limit);
    return Pointers(found, s);
}

// Every node in list order, with the node's reach; ids gathered into a set.
Objects LiteralWalk(const object::Scene& s, float x, float y, float z, float radius, int32_t limit) {
    std::vector<uint32_t> candidates;
    for (const object::SceneNode& n : s.nodes()) {
        const double dx = double(n.CentreX()) - x, dy = double(n.CentreY()) - y, dz = double(n.CentreZ()) - z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Treats the node as a sphere of its reach. With reach 50 and radius 100, a node at
        // distance 160 is skipped (over 150), one at 40 is taken whole (100 >= 90), and one at 120
        // has its objects tested singly.
        if (d > n.reach + radius) continue;
        if (radius >= d + n.reach) {
            candidates.insert(candidates.end(), n.ids.begin(), n.ids.end());
            continue;
        }
        for (uint32_t id : n.ids)
            if (object::QueryDistance(*s.FindObject(id), x, y, z) <= radius) candidates.push_back(id);
    }
    // An id listed by several nodes would otherwise be returned more than once and use up places
    // under the cap.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<Found> found;
    found.reserve(candidates.size());
    for (uint32_t id : candidates) {
        const object::SceneObject* o = s.FindObject(id);
        // The index is the object's offset from the start of the scene's array, the same number
        // the R-tree entries carry, so ties break alike in FinishFound.
        found.push_back({object::QueryDistance(*o, x, y, z), uint32_t(o - s.GetAllObjects().data())});
    }
    return Finish(found, limit, s);
}

// A generated town with its own catalogue, files, settings and random state, so that towns of
// different sizes can exist side by side, together with the tree and the query points made for it.
struct TestTown {
    std::filesystem::path content;
    std::unique_ptr<town::ModelCatalogue> catalogue = std::make_unique<town::ModelCatalogue>();
    town::GeneratorFiles files;
    ServerSettings settings;
    town::Random random;
    std::unique_ptr<object::ServerScene> scene;
    std::unique_ptr<town_bench::Rtree> rtree;
    std::vector<std::array<float, 3>> points;

    TestTown(int size, const std::filesystem::path& root) {
        settings.fieldWidth = settings.fieldHeight = size;
        settings.seed = 1;
        catalogue->Load(root);
        files.LoadVariantLists(root);
        files.LoadRoofs(root);
        files.LoadAreaPresets(root);
        files.LoadRoofPresets(root);
        town::BuildContext ctx{*catalogue, files, settings, random};
        scene = town::GenerateTown(ctx, 50.0f);

        // Has to follow the generation, as the tree is filled from the finished scene's objects
        // and nodes.
        rtree = town_bench::BuildRtree(*scene);

        // Half the side of the square the query points are drawn from: for size 200 it is 1049.86,
        // so x and z run from about -1050 to 1050. A draw of 0 maps to -half and one of 32767 to
        // +half.
        const float half = float(size) * 5.2493f;
        town::Random r;
        // A separate generator with a fixed seed, so the points do not depend on how many numbers
        // the town's generation drew.
        r.Seed(7);
        for (int i = 0; i < 1024; ++i)
            points.push_back(
                {(float(r.Next()) / 32767.0f * 2 - 1) * half, 0, (float(r.Next()) / 32767.0f * 2 - 1) * half});
    }

    Objects ByRtree(float x, float y, float z, float radius, int32_t limit) const {
        std::vector<Found> found;
        // What is left of the radius on the ground once the height y is taken off: radius 100 at y
        // 60 leaves 10000 - 3600 = 6400, a ground reach of 80. If y exceeds the radius nothing can
        // be in range, and the negated test also turns away NaN.
        const double reach2 = double(radius) * radius - double(y) * y;
        if (!(reach2 >= 0)) return {};
        // The small margin keeps float rounding from losing points on the edge. The box may take
        // in too much, its corners included, since the distance test below decides.
        const float h = float(std::sqrt(reach2)) + 0.01f;
        using town_bench::RtreePoint;
        const town_bench::RtreeBox box(RtreePoint(x - h, z - h), RtreePoint(x + h, z + h));
        for (auto it = rtree->qbegin(town_bench::bgi::intersects(box)); it != rtree->qend(); ++it) {
            const double d = town_bench::EntryDistance(*it, x, y, z);
            if (d <= radius) found.push_back({d, it->second});
        }
        return Finish(found, limit, *scene);
    }

    Objects ByNearest(float x, float y, float z, float radius, int32_t limit) const {
        // Kept between calls so its memory is reused and the timing is not burdened with regrowing
        // it; NearestByRtree clears it first.
        thread_local std::vector<Found> found;
        town_bench::NearestByRtree(*rtree, x, y, z, radius, limit, found);
        return Pointers(found, *scene);
    }
};

// Prefers the run-time folder if it holds resources.xml. Otherwise it writes the synthetic content
// to a temporary folder named after the process id, so two benchmarks running at once do not share
// files; a second call rewrites the same folder.
std::filesystem::path ContentRoot() {
    if (std::filesystem::exists(std::filesystem::path(TOWN_RUNTIME_DIR) / "resources" / "resources.xml"))
        return TOWN_RUNTIME_DIR;
    static const std::filesystem::path synthetic =
        std::filesystem::temp_directory_path() / ("town-query-bench-" + std::to_string(getpid()));
    town_bench::WriteSyntheticContent(synthetic);
    return synthetic;
}

// Builds a town at its first request and keeps it until the program ends. The unique_ptr keeps the
// returned reference valid when other sizes are added to the map.
TestTown& TownOfSize(int size) {
    static std::map<int, std::unique_ptr<TestTown>> towns;
    auto& t = towns[size];
    if (!t) t = std::make_unique<TestTown>(size, ContentRoot());
    return *t;
}

// The numeric value appears in the mismatch message: 0 ours, 1 literal, 2 box query, 3 nearest
// query.
enum class Way { Ours, Literal, Rtree, Nearest };

Objects Answer(const TestTown& t, Way way, const std::array<float, 3>& p, float radius, int32_t limit) {
    switch (way) {
        case Way::Ours:
            return t.scene->FindObjectsAround(p[0], p[1], p[2], radius, limit);
        case Way::Literal:
            return LiteralWalk(*t.scene, p[0], p[1], p[2], radius, limit);
        case Way::Rtree:
            return t.ByRtree(p[0], p[1], p[2], radius, limit);
        case Way::Nearest:
            return t.ByNearest(p[0], p[1], p[2], radius, limit);
    }
    return {};
}

void Query(benchmark::State& state, int size, Way way, float radius, int32_t limit) {
    // Fetched before the timed loop, so a town's generation is never counted as query time.
    const TestTown& t = TownOfSize(size);
    size_t i = 0, returned = 0;
    for (auto _ : state) {
        // Walks through the points in turn and starts over after the last, so iteration 1024 asks
        // at point 0 again.
        Objects found = Answer(t, way, t.points[i++ % t.points.size()], radius, limit);
        returned += found.size();
        // Keeps the compiler from dropping a query whose result is otherwise barely used.
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["objects_per_query"] = benchmark::Counter(double(returned) / double(state.iterations()));
    // kIsRate makes the library divide the iteration count by the measured time.
    state.counters["queries_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["town_objects"] = double(t.scene->GetAllObjects().size());
}

// Every way gives the same answer, object for object and in order.
bool SameAnswers(int size, float radius, int32_t limit) {
    const TestTown& t = TownOfSize(size);
    for (const auto& p : t.points) {
        const Objects ours = Answer(t, Way::Ours, p, radius, limit);
        for (Way way : {Way::Literal, Way::Rtree, Way::Nearest}) {
            // Vector comparison covers length, order and identity of the objects, so a tie at the
            // cap broken differently counts as a mismatch. The first mismatch ends the check.
            if (ours != Answer(t, way, p, radius, limit)) {
                std::fprintf(stderr, "answers differ (way %d) for %dx%d at (%f, %f) radius %f limit %d\n", int(way),
                             size, size, p[0], p[2], radius, limit);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the filter is read below, because this call parses it from the command
    // line.
    benchmark::Initialize(&argc, argv);
    constexpr int32_t kUncapped = std::numeric_limits<int32_t>::max();
    const struct {
        const char* name;
        float radius;
        int32_t limit;
    } settings[] = {{"R600_L1", 600, 1},
                    {"R600_L10", 600, 10},
                    {"R600_L100", 600, 100},
                    {"R600_L1000", 600, 1000},
                    {"R600_L3000", 600, 3000},
                    {"R600_uncapped", 600, kUncapped},
                    {"R100_uncapped", 100, kUncapped}};
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"ours", Way::Ours}, {"literal", Way::Literal}, {"rtree_box", Way::Rtree}, {"rtree_knn", Way::Nearest}};
    // Only what the filter selects is built, checked and run: a 1000 x 1000
    // town takes a while to generate.
    const std::string filter = benchmark::GetBenchmarkFilter();
    // A leading minus selects what does not match: with "-literal" the pattern is "literal", and a
    // name containing it is left out. An empty filter or "all" becomes ".", which matches any of
    // the names.
    const bool negative = !filter.empty() && filter[0] == '-';
    const std::regex selected(filter.empty() || filter == "all" ? "." : filter.substr(negative ? 1 : 0));
    for (int size : {200, 1000}) {
        for (const auto& s : settings) {
            std::vector<std::pair<std::string, Way>> chosen;
            for (const auto& w : ways) {
                const std::string name = std::string("FindObjectsAround/") + std::to_string(size) + "x" +
                                         std::to_string(size) + "/" + s.name + "/" + w.name;
                if (std::regex_search(name, selected) != negative) chosen.emplace_back(name, w.way);
            }
            if (chosen.empty()) continue;
            // Compares all four ways even if the filter chose only one, and ends the program
            // before any timing if they disagree.
            if (!SameAnswers(size, s.radius, s.limit)) return 1;
            std::fprintf(stderr, "%dx%d %s: ours, literal, rtree_box and rtree_knn agree on %zu queries\n", size, size,
                         s.name, TownOfSize(size).points.size());
            for (const auto& [name, way] : chosen)
                benchmark::RegisterBenchmark(name.c_str(), Query, size, way, s.radius, s.limit);
        }
    }
    // Registration above only records the runs; they start here, after the checks for both town
    // sizes have passed.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
