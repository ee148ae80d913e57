/*
 * Scans the command line for a request for help or version text and prints the answer to stdout.
 * PrintInfoRequested lets FindInfoRequest decide, and its result tells the caller whether to end
 * or carry on.
 */
#include "program_info.h"

#include <algorithm>
#include <cstdio>

#include "town_version.h"

InfoRequest FindInfoRequest(int argc, const char* const* argv, std::span<const std::string_view> valueOptions) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return InfoRequest::help;
        if (arg == "--version") return InfoRequest::version;
        // Steps over the option's value: with --screenshot listed, "--screenshot --help" moves i
        // from 1 to 2 and the result is none.
        if (std::find(valueOptions.begin(), valueOptions.end(), arg) != valueOptions.end()) ++i;
    }
    return InfoRequest::none;
}

std::string VersionText(std::string_view program) { return std::string(program) + " (town) " + kTownVersion + "\n"; }

bool PrintInfoRequested(int argc, const char* const* argv, std::string_view program, std::string_view help,
                        std::span<const std::string_view> valueOptions) {
    std::string text;
    switch (FindInfoRequest(argc, argv, valueOptions)) {
        case InfoRequest::help:
            text = help;
            break;
        case InfoRequest::version:
            text = VersionText(program);
            break;
        case InfoRequest::none:
            return false;
    }
    std::fputs(text.c_str(), stdout);
    return true;
}
