// Feeds files to a fuzz target's entry point, as libFuzzer would, so that the
// normal build (g++, with or without sanitizers) replays the seed corpus and
// every input that ever crashed. Arguments are files or folders of files.
// A replay fails when an argument is missing or empty, or when the target
// skips an input (returns non-zero): a replay that tried nothing proves nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// True when the target took the input.
bool Replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Print before running, so a crash names its input.
    std::fprintf(stderr, "replay %s (%zu bytes)\n", file.c_str(), bytes.size());
    if (LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == 0) return true;
    std::fprintf(stderr, "skipped by the target: %s\n", file.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0, skipped = 0;
    bool argumentsSound = argc > 1;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg))
                if (entry.is_regular_file() && entry.path().filename() != "README.md") files.push_back(entry.path());
            std::sort(files.begin(), files.end());
        } else if (std::filesystem::is_regular_file(arg)) {
            files.push_back(arg);
        }
        if (files.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", arg.c_str());
            argumentsSound = false;
        }
        for (const auto& f : files) ++count, skipped += Replay(f) ? 0 : 1;
    }
    std::fprintf(stderr, "replayed %zu inputs, %zu skipped\n", count, skipped);
    return argumentsSound && skipped == 0 ? 0 : 1;
}
