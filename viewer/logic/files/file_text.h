#pragma once
// Reading run-time files named by code or by data files. Only regular files
// are opened: a FIFO or a device where a file is expected would block the
// viewer or never end.
#include <cstdint>
#include <optional>
#include <string>

// Data files may write paths with "\\"; the file system wants "/".
std::string NormalisePath(const std::string& path);

// The whole file as bytes, or nothing when it cannot be opened or read, is
// not a regular file or holds more than maxBytes.
std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes);

enum class FileKind { Missing, Regular, Other };
struct FileCheck {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;  // of a regular file
};
// What the (normalised) path names, without opening it.
FileCheck CheckFile(const std::string& path);
// A regular file of at most maxBytes: safe to hand to a loader that opens it itself.
bool IsRegularFileOfAtMost(const std::string& path, std::uint64_t maxBytes);
