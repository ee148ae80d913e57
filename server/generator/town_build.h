#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "build_context.h"
#include "scene.h"

namespace town {

// The server's start-up step: loads the catalogue and the generator files from
// <root>/resources, builds the demo scene and the town, prints the warnings and
// the statistics. Runs once, before any other thread exists. Returns the seed
// the town was built from.
uint32_t BuildTown(const std::filesystem::path& root = ".");

// The one line that says the town will have no content because the folder
// resources (absolute in the text) is missing or holds nothing; empty otherwise.
std::string MissingContentLine(const std::filesystem::path& resources);

// The scenes BuildTown left behind (empty until it has run). They never change
// afterwards, so any thread may read them without a lock.
const object::ServerScene& DemoScene();
const object::ServerScene& Town();

// The demo scene: one node of 2000 units around the origin, and the preset
// <root>/resources/demo_scene.xml placed at the origin.
std::unique_ptr<object::ServerScene> BuildDemoScene(BuildContext& ctx, const std::filesystem::path& root = ".");

// Field, node grid of the given node size, areas, roads, and the filler preset
// on whatever ground they leave bare. seedUsed, when given, gets the seed.
std::unique_ptr<object::ServerScene> GenerateTown(BuildContext& ctx, float nodeSize, uint32_t* seedUsed = nullptr);

// The random sequence starts from Settings/Voln/Seed when it is set, else from
// the time in seconds; returns the seed.
uint32_t SeedTownRandom(BuildContext& ctx);

struct WarningCount {
    uint64_t fired = 0;
    uint64_t printed = 0;
};

// One "[WARNING]" line per object whose half-extents exceed 30 or whose
// position exceeds 1000, in id order; only the first `limit` are printed, all
// are counted.
WarningCount PrintTownWarnings(const object::ServerScene& town, std::optional<uint64_t> limit = std::nullopt);

// One log line with the count, when any warning fired.
void PrintWarningSummary(const WarningCount& count);

// "[ title ]", width, height, object count, the count of each type 0..7, an
// empty line.
void PrintTownStatistics(const object::ServerScene& town, std::string_view title);

}  // namespace town
