/*
 * Gives the GL tests a throwaway working directory and writes the fixtures they load from it: text
 * files, PNGs in chosen pixel formats, and a cube as OBJ text. Relative paths in the tests resolve
 * inside that directory as long as the folder object lives, so it has to be created before a
 * fixture is written.
 */
#include "gl_test_support.h"

#include <png.h>

#include <fstream>
#include <random>
#include <stdexcept>

ScopedRunFolder::ScopedRunFolder() {
    std::random_device random;
    // The random suffix keeps test processes running at the same time out of each other's folders.
    path_ = std::filesystem::temp_directory_path() / ("viewer_gl_test_" + std::to_string(random()));
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScopedRunFolder::~ScopedRunFolder() {
    // Leave the folder before deleting it, since some systems refuse to remove a current
    // directory. The error code overload keeps a failed removal from throwing out of the
    // destructor.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << text;
}

void WritePng(const std::string& path, int width, int height, int colourType, int bitDepth,
              const std::vector<unsigned char>& pixels, const std::vector<unsigned char>& palette) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (size_t i = 0; i + 2 < palette.size(); i += 3) colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    // Derived from the data, so height must not be 0: 27 bytes over 3 rows give 9 per row.
    const size_t rowBytes = pixels.size() / height;
    for (int y = 0; y < height; ++y) png_write_row(png, pixels.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

std::string BoxObj(int h) {
    const std::string p = std::to_string(h), m = std::to_string(-h);
    std::string obj = "vt 0 0\nvn 0 0 1\n";
    // The bits of i pick the signs of x, y and z: corner 5 is +x, -y, +z.
    for (int i = 0; i < 8; ++i) obj += "v " + (i & 1 ? p : m) + " " + (i & 2 ? p : m) + " " + (i & 4 ? p : m) + "\n";
    // Corners counter-clockwise seen from outside: +x, -x, +y, -y, +z, -z.
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& f : faces) {
        const int triangles[2][3] = {{f[0], f[1], f[2]}, {f[0], f[2], f[3]}};
        for (const auto& tri : triangles)
            obj += "f " + std::to_string(tri[0] + 1) + "/1/1 " + std::to_string(tri[1] + 1) + "/1/1 " +
                   std::to_string(tri[2] + 1) + "/1/1\n";
    }
    return obj;
}
