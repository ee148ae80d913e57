// Writes the town's meshes, textures and sky into a run-time folder:
//   contentgen OUTPUT_DIR
// The output depends on nothing but this program, so two runs write the same bytes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <vector>

#include "art.h"
#include "program_info.h"

using namespace contentgen;

namespace {

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

// Meshes and textures of models that no longer exist would otherwise stay in
// the folder; only files of our own kinds in our own folders are touched.
void RemoveStale(const std::filesystem::path& root, const Art& art) {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(root / "MESHES", ec))
        if (e.path().extension() == ".obj" && !art.meshes.count(e.path().stem().string()))
            std::filesystem::remove(e.path(), ec);
    for (auto& e : std::filesystem::recursive_directory_iterator(root / "TEXTURES", ec)) {
        if (e.path().extension() != ".png") continue;
        auto name = std::filesystem::relative(e.path(), root / "TEXTURES").replace_extension().generic_string();
        if (!art.textures.count(name)) std::filesystem::remove(e.path(), ec);
    }
}

// Each family is built on a thread of its own into its own Art; they are
// merged in a fixed order, so the result does not depend on the timing.
Art BuildAll() {
    using Family = void (*)(Art&);
    const Family families[] = {AddRoadPieces, AddStreetFurniture, AddBuildings, AddRoofObjects, AddVehicles,
                               AddNature,     AddProps,           AddSurfaces,  AddSkyBox};
    std::vector<std::future<Art>> parts;
    for (Family f : families)
        parts.push_back(std::async(std::launch::async, [f] {
            Art a;
            f(a);
            return a;
        }));
    Art all;
    for (auto& part : parts) {
        Art a = part.get();
        for (auto& [name, mesh] : a.meshes)
            if (!all.meshes.emplace(name, std::move(mesh)).second)
                throw std::logic_error("mesh written twice: " + name);
        for (auto& [name, image] : a.textures)
            if (!all.textures.emplace(name, std::move(image)).second)
                throw std::logic_error("texture written twice: " + name);
    }
    return all;
}

}  // namespace

constexpr const char* kUsage =
    "Usage: contentgen OUTPUT_DIR\n"
    "\n"
    "Writes every mesh (OUTPUT_DIR/MESHES/), texture (OUTPUT_DIR/TEXTURES/) and sky\n"
    "face of the town; the build runs it on build/town/.\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

int main(int argc, char** argv) {
    if (PrintInfoRequested(argc, argv, "contentgen", kUsage)) return 0;
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        Art art = BuildAll();

        std::filesystem::path root = argv[1];
        for (auto& [name, mesh] : art.meshes) {
            auto path = root / "MESHES" / (name + ".obj");
            std::filesystem::create_directories(path.parent_path());
            if (!WriteText(path, mesh.ToObj(name + ": written by contentgen"))) {
                std::printf("contentgen: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        // Compressing is the slow part: write the images in parallel too.
        std::vector<std::future<std::string>> writes;
        for (auto& [name, image] : art.textures) {
            auto path = root / "TEXTURES" / (name + ".png");
            std::filesystem::create_directories(path.parent_path());
            writes.push_back(std::async(std::launch::async, [path, &image = image] {
                return WritePng(path.string(), image) ? std::string() : path.string();
            }));
        }
        bool failed = false;
        for (auto& w : writes)
            if (std::string bad = w.get(); !bad.empty()) {
                std::printf("contentgen: cannot write %s\n", bad.c_str());
                failed = true;
            }
        if (failed) {
            std::fflush(stdout);
            return 1;
        }
        RemoveStale(root, art);
        std::printf("contentgen: %zu meshes, %zu textures written to %s\n", art.meshes.size(), art.textures.size(),
                    root.c_str());
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::printf("contentgen: %s\n", e.what());
        std::fflush(stdout);
        return 1;
    }
    return 0;
}
