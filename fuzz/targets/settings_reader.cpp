// server_settings.xml as the server reads it.
#include <cstdint>
#include <cstdlib>

#include <pugixml.hpp>

#include "settings_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document document;
    // Bytes that do not parse as XML end here as a normal run.
    if (!document.load_buffer(data, size)) return 0;
    const ParsedSettings parsed = ParseSettings(document);
    const ServerSettings& s = parsed.values;
    if (s.fieldWidth > kMaxFieldSize || s.fieldHeight > kMaxFieldSize) std::abort();
    // The text is dropped; the call only runs the formatting over whatever was parsed.
    FormatBanner(s);
    return 0;
}
