#include "program_info.h"

#include <algorithm>

#include "town_version.h"

InfoRequest FindInfoRequest(int argc, const char* const* argv, std::span<const std::string_view> valueOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return InfoRequest::help;
        if (arg == "--version") return InfoRequest::version;
        if (std::find(valueOptions.begin(), valueOptions.end(), arg) != valueOptions.end()) ++i;
    }
    return InfoRequest::none;
}

std::string VersionText(std::string_view program) { return std::string(program) + " (town) " + kTownVersion + "\n"; }
