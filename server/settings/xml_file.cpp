/*
 * Checks a path's type and size before pugixml opens it, so that a refused file is never read.
 */
#include "xml_file.h"

#include <system_error>

pugi::xml_parse_result LoadXmlFile(pugi::xml_document& doc, const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::is_regular_file(status)) {
        pugi::xml_parse_result refused;
        // A path that cannot be examined counts as not found; one that exists but is, say, a
        // directory gives an I/O error.
        refused.status = ec || !std::filesystem::exists(status) ? pugi::status_file_not_found : pugi::status_io_error;
        return refused;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxXmlFileBytes) {
        pugi::xml_parse_result refused;
        refused.status = pugi::status_io_error;
        return refused;
    }
    return doc.load_file(file.c_str());
}
