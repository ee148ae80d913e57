#pragma once
#include <cstdint>
#include <filesystem>

#include <pugixml.hpp>

// Larger than any settings, catalogue or generator file a town needs.
inline constexpr std::uintmax_t kMaxXmlFileBytes = std::uintmax_t(64) << 20;

// Loads the file when it is a regular file of at most kMaxXmlFileBytes: a FIFO
// or a device put where a file is expected would block or never end. The
// status is pugixml's, status_io_error for what is refused.
pugi::xml_parse_result LoadXmlFile(pugi::xml_document& doc, const std::filesystem::path& file);
