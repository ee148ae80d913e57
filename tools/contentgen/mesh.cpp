/*
 * Collects loose triangles, moves and turns them, and writes them as OBJ text in which equal
 * positions, normals and uvs share one entry. Vertices stay in doubles while a mesh is built;
 * Center, Min, Max and ToObj all go through Quantize, so they agree on whole steps of 1/10000
 * unit. A later Translate or RotateY can undo the exact symmetry that Center sets up, so centre
 * last where it matters.
 */
#include "mesh.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace contentgen {

// Rounds to the nearest step, halves away from zero: 1.23456 becomes 12346. Whole numbers can be
// compared exactly, which the sharing of entries in ToObj depends on.
int64_t Quantize(double v) { return static_cast<int64_t>(std::llround(v * 10000.0)); }

// Prints the sign apart from the digits, because a value such as -50 has a whole part of 0 and
// would lose its minus: it gives "-0.0050", and 12345 gives "1.2345". Using integers keeps
// floating-point formatting out of the output.
std::string FormatFixed(int64_t q) {
    uint64_t a = q < 0 ? static_cast<uint64_t>(-q) : static_cast<uint64_t>(q);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", q < 0 ? "-" : "", static_cast<unsigned long long>(a / 10000),
                  static_cast<unsigned long long>(a % 10000));
    return buf;
}

void Mesh::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c) { triangles_.push_back({a, b, c}); }

void Mesh::Append(const Mesh& other) {
    triangles_.insert(triangles_.end(), other.triangles_.begin(), other.triangles_.end());
}

// Normals are directions, so a shift leaves them alone.
void Mesh::Translate(Vec3 d) {
    for (auto& t : triangles_)
        for (auto& v : t) v.position = v.position + d;
}

// A rotation keeps lengths and angles, so the same turn serves positions and normals. A quarter
// turn takes (x, z) = (1, 0) to (0, -1).
void Mesh::RotateY(double radians) {
    double c = std::cos(radians), s = std::sin(radians);
    auto turn = [&](Vec3 p) { return Vec3{p.x * c + p.z * s, p.y, -p.x * s + p.z * c}; };
    for (auto& t : triangles_)
        for (auto& v : t) {
            v.position = turn(v.position);
            v.normal = turn(v.normal);
        }
}

namespace {
double Axis(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
double& Axis(Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
}  // namespace

void Mesh::Center() {
    for (int a = 0; a < 3; ++a) {
        // An empty mesh leaves both start values in place; their sum is -1, so nothing overflows,
        // and there is no vertex to move.
        int64_t lo = std::numeric_limits<int64_t>::max(), hi = std::numeric_limits<int64_t>::min();
        for (auto& t : triangles_)
            for (auto& v : t) {
                int64_t q = Quantize(Axis(v.position, a));
                lo = std::min(lo, q);
                hi = std::max(hi, q);
            }
        // Put every coordinate on the grid first, then shift by whole steps.
        int64_t shift = -((lo + hi) >> 1);  // floor of the midpoint
        // With lo = 0 and hi = 5 the shift is -2, giving -2..3; the top step is then pulled down
        // to 2 and the bounds are -2..2. The right shift floors negative sums too: -3 and 0 give a
        // shift of 2, then -1..2, then -1..1.
        bool odd = ((lo + hi) & 1) != 0;
        for (auto& t : triangles_)
            for (auto& v : t) {
                int64_t q = Quantize(Axis(v.position, a)) + shift;
                // An odd span leaves the top one step too high: pull it down.
                if (odd && q == hi + shift) q -= 1;
                Axis(v.position, a) = static_cast<double>(q) / 10000.0;
            }
    }
}

Vec3 Mesh::Min() const {
    // An empty mesh returns these start values, so Min is then larger than Max.
    Vec3 m{1e30, 1e30, 1e30};
    for (auto& t : triangles_)
        for (auto& v : t)
            for (int a = 0; a < 3; ++a) Axis(m, a) = std::min(Axis(m, a), Quantize(Axis(v.position, a)) / 10000.0);
    return m;
}

Vec3 Mesh::Max() const {
    Vec3 m{-1e30, -1e30, -1e30};
    for (auto& t : triangles_)
        for (auto& v : t)
            for (int a = 0; a < 3; ++a) Axis(m, a) = std::max(Axis(m, a), Quantize(Axis(v.position, a)) / 10000.0);
    return m;
}

std::string Mesh::ToObj(const std::string& comment) const {
    using Key3 = std::tuple<int64_t, int64_t, int64_t>;
    using Key2 = std::pair<int64_t, int64_t>;
    // Maps from grid values to OBJ indices. Keying on the rounded values makes corners that would
    // print alike share one line.
    std::map<Key3, int> positions, normals;
    std::map<Key2, int> uvs;
    std::string vText, vtText, vnText, fText;
    auto index3 = [](std::map<Key3, int>& table, std::string& text, const char* tag, Vec3 p) {
        Key3 k{Quantize(p.x), Quantize(p.y), Quantize(p.z)};
        // OBJ indices start at 1, hence the size plus one. If the key is already there, emplace
        // changes nothing and returns the entry with its first index.
        auto [it, inserted] = table.emplace(k, static_cast<int>(table.size()) + 1);
        if (inserted) {
            text.append(tag);
            for (int64_t q : {std::get<0>(k), std::get<1>(k), std::get<2>(k)}) text.append(" ").append(FormatFixed(q));
            text.append("\n");
        }
        return it->second;
    };
    for (auto& t : triangles_) {
        fText += "f";
        for (auto& v : t) {
            int p = index3(positions, vText, "v", v.position);
            // Normalizing before rounding lets normals of different length but equal direction
            // share an entry.
            Vec3 n = Normalize(v.normal);
            int ni = index3(normals, vnText, "vn", n);
            Key2 k{Quantize(v.uv.x), Quantize(v.uv.y)};
            auto [it, inserted] = uvs.emplace(k, static_cast<int>(uvs.size()) + 1);
            if (inserted)
                vtText.append("vt ")
                    .append(FormatFixed(k.first))
                    .append(" ")
                    .append(FormatFixed(k.second))
                    .append("\n");
            // The corner order is position/uv/normal, as OBJ faces require.
            fText.append(" ")
                .append(std::to_string(p))
                .append("/")
                .append(std::to_string(it->second))
                .append("/")
                .append(std::to_string(ni));
        }
        fText += "\n";
    }
    // The four texts grow side by side in the loop and are joined here, so all the entries come
    // before the faces that refer to them.
    std::string out;
    out.append("# ").append(comment).append("\n").append(vText).append(vtText).append(vnText).append(fText);
    return out;
}

}  // namespace contentgen
