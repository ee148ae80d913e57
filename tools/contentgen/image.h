#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace contentgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline Rgb operator*(Rgb c, double s) { return {c.r * s, c.g * s, c.b * s}; }
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb Mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }
// Colour from 0..255 components.
inline Rgb Hex(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// An 8-bit RGB image; row 0 is the top row, the one a texture's v = 0 reads.
class Image {
public:
    Image() = default;
    Image(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Set(int x, int y, Rgb c);
    Rgb Get(int x, int y) const;
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
};

// Writes an 8-bit RGB PNG with no time or text chunks, so the bytes depend on
// the pixels alone. Returns false when the file cannot be written.
bool WritePng(const std::string& path, const Image& image);

}  // namespace contentgen
