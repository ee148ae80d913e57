#pragma once
// Temporary run-time folders and PNG fixtures for the GL tests.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder that becomes the working directory for the test's lifetime.
class ScopedRunFolder {
public:
    ScopedRunFolder();
    ~ScopedRunFolder();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

void WriteText(const std::filesystem::path& path, const std::string& text);

// Writes a PNG with libpng: colourType is a PNG_COLOR_TYPE_*, bitDepth 8 or 16;
// rows top first, packed. Palette images take palette (RGB triples) and indices.
void WritePng(const std::string& path, int width, int height, int colourType, int bitDepth,
              const std::vector<unsigned char>& pixels, const std::vector<unsigned char>& palette = {});

// An OBJ cube of half size h centred on the origin, outward faces, one normal
// and one texture coordinate for every corner.
std::string BoxObj(int h);

// The standard output written while fn runs.
template <class Fn>
std::string CaptureOutput(Fn fn);

#include <gtest/gtest.h>

template <class Fn>
std::string CaptureOutput(Fn fn) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}
