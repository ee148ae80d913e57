#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "server_settings.h"

inline constexpr const char* kSettingsFileName = "server_settings.xml";
// Sizes beyond this would make the generator allocate without bound.
inline constexpr int32_t kMaxFieldSize = 4096;

struct ParsedSettings {
    ServerSettings values;
    // Size width or height was above kMaxFieldSize and was cut to it; the
    // caller logs it through the generator log.
    bool fieldSizeLimited = false;
    // Size width or height was negative and was taken as 0: the field is at
    // least 4 cells anyway, but a negative size would leave the town without
    // the nodes every query goes through.
    bool fieldSizeRaised = false;
    // Metrics port was outside 0..65535: the metrics stay off, and the caller says so.
    bool metricsPortInvalid = false;
};

// Every element and attribute of the settings document, with the defaults
// of ServerSettings for whatever is absent or not a number.
ParsedSettings ParseSettings(const pugi::xml_document& document);

// "[ Voln Server ]", IP, Port, Version and an empty line.
std::string FormatBanner(const ServerSettings& settings);

// For a file that was read but is not well-formed: the parser's description
// and the byte offset where it stopped, as one line; empty for any other result.
std::string DescribeXmlParseError(const pugi::xml_parse_result& result, std::string_view fileName);

// Reads <folder>/server_settings.xml into Settings() and prints the banner.
// A file that is missing or not well-formed prints the error line (and, for a
// malformed one, the parser's description on the next) and ends the process
// with exit code 1.
ParsedSettings ReadSettings(const std::filesystem::path& folder = ".");
