#pragma once
// Readers for the run-time folder's content, written for the checks: strict
// where the programs are lenient, so a file that would only half work fails.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace content_test {

std::filesystem::path RuntimeDir();

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b);
V3 Cross(V3 a, V3 b);
double Dot(V3 a, V3 b);

struct Corner {
    int p, t, n;  // 1-based, as in the file
};

struct ObjFile {
    std::vector<V3> positions, normals;
    std::vector<std::array<double, 2>> uvs;
    std::vector<std::array<Corner, 3>> faces;
    V3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
};

// Reads the p/t/n triangle subset. Anything else (another statement, a face
// of another form or size, an index out of range) is an error, returned as text.
std::optional<std::string> ReadObj(const std::filesystem::path& path, ObjFile& out);

struct PngFile {
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    int channels = 0;
    std::vector<uint8_t> pixels;  // rows top first, `channels` bytes a texel
};
std::optional<std::string> ReadPng(const std::filesystem::path& path, PngFile& out);

struct Model {
    std::string id, type, mesh, texture;
    std::string diffuse, ambient, specular, shininess;
};
// The model list of a catalogue, in document order; an empty list when the file does not parse.
std::vector<Model> ReadCatalogue(const std::filesystem::path& path);

// A path from a data file, with "\\" read as "/".
std::filesystem::path DataPath(const std::filesystem::path& base, const std::string& path);

// The model ids the road builder asks the catalogue for.
const std::vector<std::string>& RoadBuilderIds();

}  // namespace content_test
