/*
 * Stores colours as packed bytes, three per pixel and row after row without padding, and
 * compresses them to a PNG through libpng. Painting code works in doubles where 1.0 is full
 * brightness; Set rounds them to bytes and Get divides them by 255 again. WritePng relies on the
 * packed layout to pass libpng a pointer to the start of each row.
 */
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace contentgen {

Image::Image(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 3, 0) {}

namespace {
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L)); }
}  // namespace

void Image::Set(int x, int y, Rgb c) {
    // Pixels outside the image are dropped, so painters may run over the edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    pixels_[i] = ToByte(c.r);
    pixels_[i + 1] = ToByte(c.g);
    pixels_[i + 2] = ToByte(c.b);
}

Rgb Image::Get(int x, int y) const {
    // Unlike Set, reading outside repeats the nearest edge pixel. The image must hold at least one
    // pixel.
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
    return Hex(pixels_[i], pixels_[i + 1], pixels_[i + 2]);
}

bool WritePng(const std::string& path, const Image& image) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero, so a
    // failure in a later png call also ends in this cleanup.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, image.Width(), image.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    const uint8_t* data = image.Pixels().data();
    for (int y = 0; y < image.Height(); ++y)
        png_write_row(png, const_cast<png_bytep>(data + static_cast<size_t>(y) * image.Width() * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only here, so a failed close counts as a failed write.
    return std::fclose(f) == 0;
}

}  // namespace contentgen
