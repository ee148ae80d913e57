#pragma once
// A settings file changed for one run (./run --port, --seed, --size), the rest
// of it kept as it is.
#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

struct SettingsEdits {
    std::optional<uint16_t> port;
    std::optional<int32_t> seed;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<uint16_t> metricsPort;
};

// --port N (1 to 65535), --metrics N (1 to 65535), --seed N (a 32-bit signed integer), --size WxH (each
// 1 to 4096), all decimal. Nothing and a reason for a bad or unknown one.
std::optional<SettingsEdits> ParseSettingsEdits(int argc, const char* const* argv, int first, std::string& error);

// Writes each given value where the server reads it (the first element of
// each name), adding the elements that are missing. Fails, with a reason, on a
// document without a Settings element, which the server would not read.
bool ApplySettingsEdits(pugi::xml_document& document, const SettingsEdits& edits, std::string& error);
