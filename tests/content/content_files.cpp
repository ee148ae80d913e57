/*
 * Loads meshes, images and model lists from disk into plain structs for the content tests. ReadObj
 * and ReadPng fill an out parameter and return error text, or nullopt on success, while
 * ReadCatalogue returns its list directly. The paths in that list are still raw text; DataPath
 * joins them to the catalogue's own folder so that they can be opened or compared.
 */
#include "content_files.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

namespace content_test {

std::filesystem::path RuntimeDir() { return TOWN_RUNTIME_DIR; }

V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The order of the arguments sets the sign: x cross y gives +z, y cross x gives -z.
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Adds to what out already holds and widens its bounds, so pass a fresh ObjFile. After an error,
// out keeps what was read up to then.
std::optional<std::string> ReadObj(const std::filesystem::path& path, ObjFile& out) {
    std::ifstream in(path);
    if (!in) return "cannot open " + path.string();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream s(line);
        std::string tag;
        if (!(s >> tag) || tag[0] == '#') continue;
        auto where = " at line " + std::to_string(number);
        if (tag == "v" || tag == "vn") {
            V3 v;
            if (!(s >> v.x >> v.y >> v.z)) return "short " + tag + where;
            if (tag == "v") {
                out.positions.push_back(v);
                out.lo = {std::min(out.lo.x, v.x), std::min(out.lo.y, v.y), std::min(out.lo.z, v.z)};
                out.hi = {std::max(out.hi.x, v.x), std::max(out.hi.y, v.y), std::max(out.hi.z, v.z)};
            } else {
                out.normals.push_back(v);
            }
        } else if (tag == "vt") {
            std::array<double, 2> t;
            if (!(s >> t[0] >> t[1])) return "short vt" + where;
            out.uvs.push_back(t);
        } else if (tag == "f") {
            std::array<Corner, 3> face;
            std::string corner;
            for (auto& c : face) {
                char tail = 0;
                // The %c has to find nothing: "1/2/3" converts 3 items, "1/2/3x" converts 4 and
                // "1//3" just 1.
                if (!(s >> corner) || std::sscanf(corner.c_str(), "%d/%d/%d%c", &c.p, &c.t, &c.n, &tail) != 3)
                    return "face corner is not p/t/n" + where;
            }
            if (s >> corner) return "face with more than three corners" + where;
            out.faces.push_back(face);
        } else {
            return "statement '" + tag + "'" + where;
        }
        std::string rest;
        if (tag != "f" && (s >> rest)) return "extra text after " + tag + where;
    }
    // Checked after the last line, as a face may stand before the vertices it names. Indices start
    // at 1, so one equal to the count is still valid, and negative ones are refused.
    for (auto& face : out.faces)
        for (auto& c : face)
            if (c.p < 1 || c.p > (int)out.positions.size() || c.t < 1 || c.t > (int)out.uvs.size() || c.n < 1 ||
                c.n > (int)out.normals.size())
                return "face index out of range";
    return std::nullopt;
}

std::optional<std::string> ReadPng(const std::filesystem::path& path, PngFile& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot open " + path.string();
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // When a libpng call below fails, it jumps back to this setjmp, which then returns nonzero, so
    // this one block cleans up for them all. png is tested first because png_jmpbuf needs it.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return "not a readable PNG: " + path.string();
    }
    png_init_io(png, f);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bitDepth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    out.channels = png_get_channels(png, info);
    // Other formats also return nullopt but leave pixels untouched, so a caller has to look at the
    // format fields first.
    if (out.bitDepth == 8 && (out.colourType == PNG_COLOR_TYPE_RGB || out.colourType == PNG_COLOR_TYPE_RGBA) &&
        png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        // Widened before multiplying: 40000 by 40000 texels of 4 bytes is 6.4 billion, which would
        // wrap in 32 bits.
        out.pixels.resize(static_cast<size_t>(out.width) * out.height * out.channels);
        for (uint32_t y = 0; y < out.height; ++y)
            png_read_row(png, out.pixels.data() + static_cast<size_t>(y) * out.width * out.channels, nullptr);
        // Reads on to the end of the image, so a file cut off after its last row is an error too.
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return std::nullopt;
}

std::vector<Model> ReadCatalogue(const std::filesystem::path& path) {
    pugi::xml_document doc;
    std::vector<Model> models;
    if (!doc.load_file(path.c_str())) return models;
    for (pugi::xml_node m : doc.child("Resources").child("Models").children()) {
        if (m.type() != pugi::node_element) continue;
        pugi::xml_node phong = m.child("Material").child("PhongParameters");
        // The values follow the member order of Model. pugixml gives an empty string for a missing
        // node or attribute, so an incomplete model still gets an entry.
        models.push_back({m.attribute("id").value(), m.attribute("type").value(),
                          m.child("Mesh").attribute("path").value(),
                          m.child("Material").child("Texture").attribute("path").value(),
                          phong.attribute("diffuse").value(), phong.attribute("ambient").value(),
                          phong.attribute("specular").value(), phong.attribute("shininess").value()});
    }
    return models;
}

std::filesystem::path DataPath(const std::filesystem::path& base, const std::string& path) {
    // Slashes are turned before joining so that ".." steps are recognized: with base
    // town/resources, ..\MESHES\a.obj becomes town/MESHES/a.obj. Only the text is worked on; the
    // file need not exist.
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return (base / p).lexically_normal();
}

const std::vector<std::string>& RoadBuilderIds() {
    static const std::vector<std::string> ids = {"road_ln_1",  "tile_int_1", "road_ln_2",  "road_cor_1",
                                                 "road_cor_2", "road_int_1", "road_int_2", "light",
                                                 "signal_b",   "signal_s",   "hydrant"};
    return ids;
}

}  // namespace content_test
