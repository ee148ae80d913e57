// A small offline renderer for looking at the town's models without a GPU:
//   contentview RUNTIME_DIR OUT.png AZIMUTH ELEVATION < scene
// Each scene line is "model x y z turn_degrees"; the model's mesh and texture
// are found through RUNTIME_DIR/Resources.xml as the viewers find them, and every object
// is placed as the town places it (translate, then turn about y). The picture
// is an orthographic view along the given direction (elevation 90 looks
// straight down, north up), fitted to the scene, with back faces culled.
#include <png.h>

#include <pugixml.hpp>

#include "program_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "geometry.h"
#include "image.h"

using namespace contentgen;

namespace {

// A mesh as read from an OBJ file. Each face holds three corners of position, texture coordinate
// and normal index, in that order and counted from 1, so users subtract 1.
struct ObjMesh {
    std::vector<Vec3> v, n;
    std::vector<Vec2> t;
    std::vector<std::array<int, 9>> f;
};

// Reads triangles only; lines with other tags are skipped. Returns false when the file can't be
// opened, a face is malformed or an index is out of range.
bool ReadObj(const std::string& path, ObjMesh& m) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "v") {
            Vec3 p;
            s >> p.x >> p.y >> p.z;
            m.v.push_back(p);
        } else if (tag == "vn") {
            Vec3 p;
            s >> p.x >> p.y >> p.z;
            m.n.push_back(p);
        } else if (tag == "vt") {
            Vec2 p;
            s >> p.x >> p.y;
            m.t.push_back(p);
        } else if (tag == "f") {
            std::array<int, 9> face{};
            for (int c = 0; c < 3; ++c) {
                std::string corner;
                s >> corner;
                // All three indices are required at each corner. A face with fewer than three
                // corners leaves the string empty and fails here too.
                if (std::sscanf(corner.c_str(), "%d/%d/%d", &face[c * 3], &face[c * 3 + 1], &face[c * 3 + 2]) != 3)
                    return false;
            }
            m.f.push_back(face);
        }
    }
    // Checked after the whole file is read, when the final counts are known. The drawing loop
    // indexes with these numbers without testing them again.
    for (auto& face : m.f)
        for (int c = 0; c < 3; ++c)
            if (face[c * 3] < 1 || face[c * 3] > (int)m.v.size() || face[c * 3 + 1] < 1 ||
                face[c * 3 + 1] > (int)m.t.size() || face[c * 3 + 2] < 1 || face[c * 3 + 2] > (int)m.n.size())
                return false;
    return true;
}

bool ReadPng(const std::string& path, Image& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // The format is set between the two libpng calls because it decides both the buffer size below
    // and the conversion: three bytes a pixel, rows packed without gaps.
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> data(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, data.data(), 0, nullptr)) return false;
    out = Image(img.width, img.height);
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            const uint8_t* p = &data[(y * img.width + x) * 3];
            out.Set(x, y, Hex(p[0], p[1], p[2]));
        }
    return true;
}

// Texture lookup as the viewer's sampler does it: repeating, v = 0 on the top row.
Rgb Sample(const Image& img, Vec2 uv) {
    // Subtracting the floor wraps negative values as well: -0.25 becomes 0.75.
    double u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
    // For a tiny negative coordinate the wrapped value can round to exactly 1.0, which would index
    // one past the last texel; the min prevents that.
    return img.Get(std::min(img.Width() - 1, (int)(u * img.Width())),
                   std::min(img.Height() - 1, (int)(v * img.Height())));
}

// One object of the scene. It borrows the mesh and texture from the maps in main, and turn is in
// radians once the line has been read.
struct Placed {
    const ObjMesh* mesh;
    const Image* texture;
    Vec3 at;
    double turn;
};

}  // namespace

constexpr const char* kUsage =
    "Usage: contentview RUNTIME_DIR OUT.png AZIMUTH ELEVATION < scene\n"
    "\n"
    "Draws the models named on standard input, one \"model x y z turn_degrees\" a\n"
    "line, found through RUNTIME_DIR/Resources.xml, into OUT.png without a GPU:\n"
    "an orthographic view from AZIMUTH and ELEVATION degrees (90 looks straight down).\n"
    "\n"
    "  --help     show this text and end\n"
    "  --version  show the version and end\n";

// Loads the scene, fits an orthographic camera to it and draws the triangles with a depth buffer.
// Returns 2 for wrong arguments and 1 when the catalogue or a mesh can't be read or the picture
// can't be written.
int main(int argc, char** argv) {
    if (PrintInfoRequested(argc, argv, "contentview", kUsage)) return 0;
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string root = argv[1];
    pugi::xml_document catalogue;
    if (!catalogue.load_file((root + "/Resources.xml").c_str())) {
        std::printf("contentview: cannot read %s/Resources.xml\n", root.c_str());
        return 1;
    }
    double az = std::atof(argv[3]) * kPi / 180, el = std::atof(argv[4]) * kPi / 180;
    std::map<std::string, ObjMesh> meshes;
    std::map<std::string, Image> textures;
    std::vector<Placed> scene;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream s(line);
        std::string model;
        Placed p{};
        // A line without all five values, such as a blank one, is passed over.
        if (!(s >> model >> p.at.x >> p.at.y >> p.at.z >> p.turn)) continue;
        p.turn *= kPi / 180;
        // Each model is loaded once, however often the scene places it.
        if (!meshes.count(model)) {
            ObjMesh m;
            Image t;
            pugi::xml_node entry =
                catalogue.child("Resources").child("Models").find_child_by_attribute("id", model.c_str());
            std::string mesh = root + "/" + entry.child("Mesh").attribute("path").value();
            std::string tex = root + "/" + entry.child("Material").child("Texture").attribute("path").value();
            if (!ReadObj(mesh, m)) {
                std::printf("contentview: bad mesh for %s\n", model.c_str());
                return 1;
            }
            // An unreadable texture becomes a single grey texel, so the shape can still be seen; a
            // bad mesh ends the run.
            if (!ReadPng(tex, t)) t = Image(1, 1), t.Set(0, 0, {0.8, 0.8, 0.8});
            meshes[model] = std::move(m);
            textures[model] = std::move(t);
        }
        // These pointers stay valid while more models are added, because std::map doesn't move its
        // elements. A container that reallocates would leave them dangling.
        p.mesh = &meshes[model];
        p.texture = &textures[model];
        scene.push_back(p);
    }
    // Camera: looking along -forward; right and up span the picture.
    Vec3 forward{std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
    // Looking straight down, forward is parallel to the y axis and the cross product would vanish,
    // so right is fixed to +x. That makes up (0, 0, -1), which puts -z at the top of the picture.
    Vec3 right = std::fabs(forward.y) > 0.999 ? Vec3{1, 0, 0} : Normalize(Cross({0, 1, 0}, forward));
    Vec3 up = Cross(forward, right);
    // Turns about y, then moves into place: a turn of 90 degrees takes (1, 0, 0) to (0, 0, -1)
    // before the move.
    auto world = [](const Placed& p, Vec3 v) {
        double c = std::cos(p.turn), s = std::sin(p.turn);
        return Vec3{v.x * c + v.z * s + p.at.x, v.y + p.at.y, -v.x * s + v.z * c + p.at.z};
    };
    // Normals are directions, so they get the turn without the move.
    auto turnOnly = [](const Placed& p, Vec3 v) {
        double c = std::cos(p.turn), s = std::sin(p.turn);
        return Vec3{v.x * c + v.z * s, v.y, -v.x * s + v.z * c};
    };
    // Bounds of the scene in the picture plane, from every placed vertex.
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (auto& p : scene)
        for (auto& v : p.mesh->v) {
            Vec3 w = world(p, v);
            double a = Dot(w, right), b = Dot(w, up);
            lo[0] = std::min(lo[0], a), hi[0] = std::max(hi[0], a), lo[1] = std::min(lo[1], b),
            hi[1] = std::max(hi[1], b);
        }
    const int W = 768, H = 768;
    // The tighter direction decides: 40 by 20 m gives 0.94 * 768 / 40, about 18 pixels a metre,
    // with a margin of 3 percent at either side. The small limits avoid dividing by zero when the
    // scene has no extent.
    double scale = 0.94 * std::min(W / std::max(1e-6, hi[0] - lo[0]), H / std::max(1e-6, hi[1] - lo[1]));
    double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    Image out(W, H);
    // Larger depth means nearer to the camera, so the buffer starts at minus infinity.
    std::vector<double> depth(W * H, -std::numeric_limits<double>::infinity());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) out.Set(x, y, Mix(Rgb{0.55, 0.70, 0.88}, Rgb{0.85, 0.90, 0.95}, (double)y / H));
    const Vec3 light = Normalize({0.3, 1.0, 0.1});
    for (auto& p : scene)
        for (auto& f : p.mesh->f) {
            Vec3 w[3], n[3];
            Vec2 uv[3];
            double sx[3], sy[3], d[3];
            for (int c = 0; c < 3; ++c) {
                w[c] = world(p, p.mesh->v[f[c * 3] - 1]);
                uv[c] = p.mesh->t[f[c * 3 + 1] - 1];
                n[c] = turnOnly(p, p.mesh->n[f[c * 3 + 2] - 1]);
                sx[c] = (Dot(w[c], right) - cx) * scale + W / 2.0;
                sy[c] = H / 2.0 - (Dot(w[c], up) - cy) * scale;
                d[c] = Dot(w[c], forward);
            }
            // Counter-clockwise seen by the camera is clockwise on a screen whose y grows downwards.
            double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
            // Triangles seen edge-on have area 0 and are dropped here as well, so the divisions by
            // area below are sound.
            if (area >= 0) continue;
            int x0 = std::max(0, (int)std::floor(std::min({sx[0], sx[1], sx[2]})));
            int x1 = std::min(W - 1, (int)std::ceil(std::max({sx[0], sx[1], sx[2]})));
            int y0 = std::max(0, (int)std::floor(std::min({sy[0], sy[1], sy[2]})));
            int y1 = std::min(H - 1, (int)std::ceil(std::max({sy[0], sy[1], sy[2]})));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    double px = x + 0.5, py = y + 0.5;
                    // Weights of the three corners at the pixel's centre. Numerator and area are
                    // both negative inside, so the weights come out positive. For corners (0,0),
                    // (0,10), (10,0) the area is -100, and the centre (2.5, 2.5) gives 0.5, 0.25
                    // and 0.25.
                    double b0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                    double b1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                    double b2 = 1 - b0 - b1;
                    if (b0 < 0 || b1 < 0 || b2 < 0) continue;
                    // Straight blending is exact here because an orthographic view has no
                    // perspective division.
                    double z = b0 * d[0] + b1 * d[1] + b2 * d[2];
                    // At equal depth the first triangle drawn keeps the pixel, which also settles
                    // pixels on a shared edge.
                    if (z <= depth[y * W + x]) continue;
                    depth[y * W + x] = z;
                    Vec2 t{b0 * uv[0].x + b1 * uv[1].x + b2 * uv[2].x, b0 * uv[0].y + b1 * uv[1].y + b2 * uv[2].y};
                    // A blend of unit normals is shorter than 1, so it is normalised before
                    // lighting.
                    Vec3 nn = Normalize(n[0] * b0 + n[1] * b1 + n[2] * b2);
                    // Brightness runs from 0.5 for surfaces turned away from the light to 1.1 for
                    // those facing it.
                    out.Set(x, y, Sample(*p.texture, t) * (0.5 + 0.6 * std::max(0.0, Dot(nn, light))));
                }
        }
    if (!WritePng(argv[2], out)) return 1;
    return 0;
}
