#include "files/file_text.h"

#include <cstdio>
#include <memory>

std::string NormalisePath(const std::string& path) {
    std::string result = path;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

std::optional<std::string> ReadWholeFile(const std::string& path, size_t maxBytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(NormalisePath(path).c_str(), "rb"), &std::fclose);
    if (!file) return std::nullopt;
    std::string text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        if (text.size() + got > maxBytes) return std::nullopt;
        text.append(chunk, got);
    }
    if (std::ferror(file.get())) return std::nullopt;
    return text;
}
