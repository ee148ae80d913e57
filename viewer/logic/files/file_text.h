#pragma once
// Reading run-time files named by code or by data files.
#include <optional>
#include <string>

// Data files may write paths with "\\"; the file system wants "/".
std::string NormalisePath(const std::string& path);

// The whole file as bytes, or nothing when it cannot be opened or read or
// holds more than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);
