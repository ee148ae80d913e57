// What the reply thread spends per request on a generated town: the node
// directory built once at start-up, and each answer with its records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "build_context.h"
#include "generator_files.h"
#include "message_framing.h"
#include "model_catalogue.h"
#include "random.h"
#include "request_handler.h"
#include "town_build.h"

namespace {

// A generated town with all it was built from and two handlers over it, differing only in their
// object limit. The handlers are built from demo and scene and declared after them, so they are
// destroyed first.
struct BenchTown {
    town::ModelCatalogue catalogue;
    town::GeneratorFiles files;
    ServerSettings settings;
    town::Random random;
    object::ServerScene demo{1, 1};
    std::unique_ptr<object::ServerScene> scene;
    std::unique_ptr<net::RequestHandler> handler;
    // The default ObjectsLimit: the largest Area replies.
    std::unique_ptr<net::RequestHandler> fullHandler;

    // The catalogue and the generator's files are loaded before GenerateTown, which gets them
    // through the context. The handlers come last, as they need the finished scene.
    explicit BenchTown(int size) {
        const std::filesystem::path root = TOWN_RUNTIME_DIR;
        settings.fieldWidth = settings.fieldHeight = size;
        settings.seed = 1;
        catalogue.Load(root);
        files.LoadVariantLists(root);
        files.LoadRoofs(root);
        files.LoadAreaPresets(root);
        files.LoadRoofPresets(root);
        town::BuildContext ctx{catalogue, files, settings, random};
        scene = town::GenerateTown(ctx, 50.0f);
        handler = std::make_unique<net::RequestHandler>(demo, *scene, 100);
        fullHandler = std::make_unique<net::RequestHandler>(demo, *scene, 3000);
    }
};

// Builds a town on the first request for its size and keeps it until the process ends. The library
// may call a benchmark function several times while it settles the number of iterations, and a
// town is too slow to build each time.
BenchTown& TownOfSize(int size) {
    static std::map<int, std::unique_ptr<BenchTown>> towns;
    auto& t = towns[size];
    if (!t) t = std::make_unique<BenchTown>(size);
    return *t;
}

// Times one request answered over and over by the handler with the chosen limit. The town and the
// request are ready before the loop, so neither is timed.
void Answer(benchmark::State& state, const std::vector<uint8_t>& request, bool fullLimit = false) {
    BenchTown& t = TownOfSize(static_cast<int>(state.range(0)));
    const net::RequestHandler& handler = fullLimit ? *t.fullHandler : *t.handler;
    net::Query q;
    q.message = request;
    net::ReplyBytes reply;
    size_t bytes = 0;
    for (auto _ : state) {
        reply.clear();
        // The reply may take up to 64 MiB (64 << 20 = 67,108,864 bytes).
        handler.HandleQuery(q, size_t{64} << 20, reply);
        bytes += reply.size();
        benchmark::DoNotOptimize(reply.data());
    }
    // The size of the last reply; the byte rate below uses the sum over all iterations.
    state.counters["reply_bytes"] = static_cast<double>(reply.size());
    state.counters["objects"] = static_cast<double>(t.scene->GetAllObjects().size());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_NodeDirectoryBuild(benchmark::State& state) {
    BenchTown& t = TownOfSize(static_cast<int>(state.range(0)));
    // Builds a whole directory on each pass, apart from the one the handler already has.
    for (auto _ : state) benchmark::DoNotOptimize(net::BuildNodeDirectory(*t.scene).NodeCount());
    state.counters["objects"] = static_cast<double>(t.scene->GetAllObjects().size());
}

void BM_Greeting(benchmark::State& state) { Answer(state, wire::GreetingRequest()); }
void BM_AreaRadius40(benchmark::State& state) { Answer(state, wire::AreaRequest({0, 0, 0, 40})); }
void BM_AreaRadius600(benchmark::State& state) { Answer(state, wire::AreaRequest({0, 0, 0, 600})); }
void BM_AreaRadius600Limit3000(benchmark::State& state) { Answer(state, wire::AreaRequest({0, 0, 0, 600}), true); }
void BM_NodesRadius600(benchmark::State& state) { Answer(state, wire::NodesRequest({0, 0, 0, 600})); }

// A viewer's first NodeObjects: every node its first Nodes reply listed.
void BM_NodeObjectsRadius600(benchmark::State& state) {
    // The ids are gathered before Answer starts its timed loop. Answer looks up the same size and
    // so gets this same cached town, which keeps the ids valid for it.
    BenchTown& t = TownOfSize(static_cast<int>(state.range(0)));
    std::vector<uint32_t> ids;
    for (const auto& n : t.handler->Nodes().NodesAround(0, 0, 600)) ids.push_back(n.id);
    Answer(state, wire::NodeObjectsRequest(ids));
}

// The arguments are town sizes, used for both field width and height: 200 covers sixteen times the
// area of 50.
BENCHMARK(BM_NodeDirectoryBuild)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Greeting)->Arg(50);
BENCHMARK(BM_AreaRadius40)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaRadius600)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaRadius600Limit3000)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodesRadius600)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodeObjectsRadius600)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

// Towns are built lazily inside the benchmarks, so standard output must be redirected before they
// run. The report then needs another way out: both of the reporter's streams go to standard error.
int main(int argc, char** argv) {
    // The town build prints its statistics; keep the report readable.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
