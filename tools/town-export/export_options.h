#pragma once
// The command line of town-export, parsed without touching the network or files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "town_download.h"

struct ExportOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 27000;
    std::optional<AroundArea> around;  // the whole town when absent
    std::string output;
    std::string townDir;  // empty: found next to the program or in the working folder
    int deadlineSeconds = 0;  // the whole download; 0: none
    bool help = false;
    bool version = false;
};

// Parsed options, or an error line naming the word that is wrong.
struct ParsedExportOptions {
    std::optional<ExportOptions> options;
    std::string error;
};

ParsedExportOptions ParseExportOptions(const std::vector<std::string>& args);

// "HOST:PORT", "[V6ADDR]:PORT" or "HOST"; false for a port outside 1..65535.
bool ParseServerAddress(const std::string& text, std::string& host, uint16_t& port);

extern const char* const kExportUsage;
