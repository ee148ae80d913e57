#include "number_text.h"

#include <cstdlib>

std::optional<int32_t> ScanInt(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    // Base 0 is exactly the "%i" grammar. Out-of-range text saturates and then
    // keeps its low bits, so no value is undefined.
    const long long value = std::strtoll(text, &end, 0);
    if (end == text) return std::nullopt;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

std::optional<float> ScanFloat(const char* text) {
    if (!text) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text) return std::nullopt;
    return value;
}
