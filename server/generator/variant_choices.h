#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace town {

// Bounds of variant expansion: references expanded per text, the length a
// text may grow to, the bytes all expansions of a build may copy together.
constexpr int kMaxVariantExpansions = 64;
constexpr size_t kMaxVariantTextBytes = size_t(1) << 20;
constexpr size_t kMaxVariantWorkBytes = size_t(256) << 20;

// The tokens of each list text of the presets, split (and for models
// expanded) once per build: a preset placed a thousand times splits its texts
// once, however long they are, and the bounds on expansion hold for the whole
// build, with one log line when one is hit.
class VariantChoices {
public:
    // A Model variants text, "@" references expanded.
    const std::vector<std::string>& Tokens(std::string_view text, const std::map<std::string, std::string>& lists);
    // A list without references: roof variants, Rotate angles.
    const std::vector<std::string>& Split(std::string_view text);

private:
    std::map<std::string, std::vector<std::string>, std::less<>> tokens_;
    std::map<std::string, std::vector<std::string>, std::less<>> split_;
    size_t workLeft_ = kMaxVariantWorkBytes;
    bool reported_ = false;
};

}  // namespace town
