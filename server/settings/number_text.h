#pragma once
#include <cstdint>
#include <optional>

// Number conversions of the XML files, as the C conversions read them (always
// in the C locale's format: a decimal point, never a comma).

// "%i": blanks, optional sign, then decimal, hexadecimal after "0x" or octal
// after a leading "0"; trailing text is ignored. The value keeps its low 32
// bits. nullopt when the text does not start with a number.
std::optional<int32_t> ScanInt(const char* text);
// "%f": a decimal floating-point number; trailing text is ignored.
std::optional<float> ScanFloat(const char* text);
