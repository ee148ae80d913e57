// Builds one town step by step as the server's BuildTown does and reports, on
// standard error, the time of the generation and of the warnings, the object
// count and the peak memory. Standard output carries the build's own lines; the
// scaling script sends it to a file.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "synthetic_content.h"
#include "town_build.h"

int main(int argc, char** argv) {
    int size = 50;
    int seed = 1;
    std::string content;
    // Options come in pairs of name and value. A last option without a value is ignored, and an
    // unknown name is skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size")) size = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seed")) seed = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--content")) content = argv[i + 1];
    }
    std::filesystem::path root = content;
    if (content.empty()) {
        root = TOWN_RUNTIME_DIR;
        // From here on content is only the label printed in the report; root holds the folder to
        // load from.
        content = "default content";
        if (!std::filesystem::exists(root / "resources" / "resources.xml")) {
            root = std::filesystem::temp_directory_path() / ("town-bench-content-" + std::to_string(getpid()));
            town_bench::WriteSyntheticContent(root);
            content = "synthetic content";
        }
    }
    // Set before the content is loaded and the build context is taken, so the generation runs with
    // these values.
    Settings().fieldWidth = size;
    Settings().fieldHeight = size;
    Settings().seed = seed;

    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    const auto start = Clock::now();
    town::LoadModelCatalogue(root);
    town::LoadVariantLists(root);
    town::LoadRoofs(root);
    town::LoadAreaPresets(root);
    town::LoadRoofPresets(root);
    town::LoadGround(root);
    town::BuildContext ctx = town::GlobalBuildContext();
    // Built before the generation clock starts: it counts towards total_s but not generate_s, and
    // its memory is part of the peak.
    auto demo = town::BuildDemoScene(ctx, root);
    const auto generation = Clock::now();
    auto scene = town::GenerateTown(ctx, 50.0f);
    const double generate = since(generation);
    const auto printing = Clock::now();
    town::PrintTownWarnings(*scene);
    town::PrintTownStatistics(*scene, "Voln Information");
    const double print = since(printing), total = since(start);

    rusage usage{};
    // Linux gives ru_maxrss in KiB, hence the division by 1024 for MiB and the multiplication for
    // bytes. The peak is that of the whole process, so bytes_per_object includes the loaded
    // content and weighs more in small towns.
    getrusage(RUSAGE_SELF, &usage);
    const size_t objects = scene->GetAllObjects().size();
    // Generating 1,000,000 objects in 2 s gives 2000 ns per object; an empty town prints 0 for
    // both per-object figures.
    std::fprintf(stderr,
                 "size=%dx%d objects=%zu generate_s=%.3f ns_per_object=%.0f warnings_s=%.3f total_s=%.3f "
                 "peak_rss_mib=%.1f bytes_per_object=%.0f (%s)\n",
                 size, size, objects, generate, objects ? generate * 1e9 / double(objects) : 0.0, print, total,
                 double(usage.ru_maxrss) / 1024.0, objects ? double(usage.ru_maxrss) * 1024.0 / double(objects) : 0.0,
                 content.c_str());
    // The label tells whether root is the temporary folder written above, so this text has to
    // match the one set there.
    if (content == "synthetic content") std::filesystem::remove_all(root);
    return 0;
}
