// town_settings IN OUT [--port N] [--seed N] [--size WxH] [--metrics N]: writes OUT, a copy
// of the settings file IN with those values set. Exit code 0, or 1 with one
// line on the standard error stream.
#include <cstdio>
#include <string>

#include "program_info.h"
#include "settings_edit.h"

namespace {

constexpr const char* kHelp =
    "Usage: town_settings IN OUT [--port N] [--seed N] [--size WxH] [--metrics N]\n"
    "\n"
    "Writes OUT, a copy of the server settings file IN with the given values set\n"
    "(Net/Port, Voln/Seed, Voln/Size, Net/Metrics port); the elements that are\n"
    "missing are added.\n";

int Fail(const std::string& message) {
    std::fprintf(stderr, "town_settings: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view kValueOptions[] = {"--port", "--seed", "--size", "--metrics"};
    if (PrintInfoRequested(argc, argv, "town_settings", kHelp, kValueOptions)) return 0;
    if (argc < 3) return Fail("wants IN OUT [--port N] [--seed N] [--size WxH] [--metrics N]");
    std::string error;
    const auto edits = ParseSettingsEdits(argc, argv, 3, error);
    if (!edits) return Fail(error);

    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_file(argv[1], pugi::parse_default | pugi::parse_comments | pugi::parse_declaration);
    if (!parsed) return Fail(std::string(argv[1]) + " is not a readable XML file (" + parsed.description() + ")");
    if (!ApplySettingsEdits(document, *edits, error)) return Fail(std::string(argv[1]) + ": " + error);
    if (!document.save_file(argv[2], "  ")) return Fail("could not write " + std::string(argv[2]));
    return 0;
}
