#include "ground_filler.h"

#include <algorithm>
#include <cmath>

#include "matrix.h"
#include "placement.h"
#include "progress.h"

namespace town {
namespace {

constexpr float kCell = 10.4986f;
constexpr float kHalfCell = 5.2493f;
constexpr int kSamples = 8;  // per cell and axis: one bit each in a byte
constexpr float kSampleStep = kCell / kSamples;
// Slabs meet edge to edge; their boxes are widened by this against rounding.
constexpr double kEdgeSlack = 1e-3;
// A ground piece is a slab: at most this thick, and lying this near y = 0.
constexpr float kSlabHalfMax = 0.5f;
constexpr float kGroundLevelMax = 0.5f;

bool IsGround(const object::SceneObject& o) {
    if (o.type != 0 || !o.aabbHalf) return false;
    return (*o.aabbHalf)[1] <= kSlabHalfMax && std::fabs(o.transform[13]) <= kGroundLevelMax;
}

// Offsets dx with |dx * a + dz * b| <= h, intersected with [lo, hi].
void Clip(double a, double b, double h, double dz, double& lo, double& hi) {
    const double c = dz * b;
    if (std::fabs(a) < 1e-9) {
        if (std::fabs(c) > h) lo = hi + 1;
        return;
    }
    double p = (-h - c) / a, q = (h - c) / a;
    if (p > q) std::swap(p, q);
    lo = std::max(lo, p);
    hi = std::min(hi, q);
}

// Bit k of byte [sampleRow * cols + column] is the point k of that cell's row.
class Coverage {
public:
    Coverage(int32_t cols, int32_t rows)
        : cols_(cols),
          rows_(rows),
          left_(-double(cols) * kHalfCell),
          top_(-double(rows) * kHalfCell),
          bits_(size_t(cols) * size_t(rows) * kSamples, 0) {}

    // The piece's box turned as its transform turns it (columns 0 and 2 are
    // its own x and z axes on the ground).
    void Cover(const object::SceneObject& o) {
        const auto& t = o.transform;
        const double hx = (*o.aabbHalf)[0] + kEdgeSlack, hz = (*o.aabbHalf)[2] + kEdgeSlack;
        const double cx = t[12], cz = t[14];
        const double reach = std::hypot(hx, hz);
        if (!(std::isfinite(cx) && std::isfinite(cz) && std::isfinite(reach))) return;
        const int64_t last = int64_t(rows_) * kSamples - 1;
        const int64_t s0 = std::max<int64_t>(0, int64_t(std::ceil((cz - reach - top_) / kSampleStep - 0.5)));
        const int64_t s1 = std::min<int64_t>(last, int64_t(std::floor((cz + reach - top_) / kSampleStep - 0.5)));
        for (int64_t s = s0; s <= s1; ++s) {
            const double dz = top_ + (double(s) + 0.5) * kSampleStep - cz;
            double lo = -reach, hi = reach;
            Clip(t[0], t[2], hx, dz, lo, hi);
            Clip(t[8], t[10], hz, dz, lo, hi);
            if (lo > hi) continue;
            const int64_t k0 = std::max<int64_t>(0, int64_t(std::ceil((cx + lo - left_) / kSampleStep - 0.5)));
            const int64_t k1 = std::min<int64_t>(int64_t(cols_) * kSamples - 1,
                                                 int64_t(std::floor((cx + hi - left_) / kSampleStep - 0.5)));
            SetRange(s, k0, k1);
        }
    }

    bool Full(int32_t column, int32_t row) const {
        for (int s = 0; s < kSamples; ++s)
            if (bits_[(size_t(row) * kSamples + size_t(s)) * size_t(cols_) + size_t(column)] != 0xff) return false;
        return true;
    }

private:
    void SetRange(int64_t sampleRow, int64_t k0, int64_t k1) {
        uint8_t* row = bits_.data() + size_t(sampleRow) * size_t(cols_);
        for (int64_t k = k0; k <= k1;) {
            const int64_t column = k / kSamples, bit = k % kSamples;
            const int64_t end = std::min<int64_t>(k1, column * kSamples + kSamples - 1);
            const int span = int(end - k + 1);
            row[column] |= uint8_t(((1u << span) - 1u) << bit);
            k = end + 1;
        }
    }

    int32_t cols_, rows_;
    double left_, top_;
    std::vector<uint8_t> bits_;
};

}  // namespace

std::vector<Cell> BareCells(const object::Scene& scene, int32_t cols, int32_t rows) {
    std::vector<Cell> bare;
    if (cols <= 0 || rows <= 0) return bare;
    Coverage coverage(cols, rows);
    for (const object::SceneObject& o : scene.GetAllObjects())
        if (IsGround(o)) coverage.Cover(o);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c)
            if (!coverage.Full(c, r)) bare.push_back({c, r});
    return bare;
}

void LayGround(object::ServerScene& town, pugi::xml_node fillerPreset, BuildContext& ctx, uint32_t seed) {
    if (!fillerPreset) return;
    const int32_t cols = int32_t(town.width), rows = int32_t(town.height);
    const std::vector<Cell> bare = BareCells(town, cols, rows);
    Random own;
    own.Seed(seed);
    BuildContext fillerCtx{ctx.catalogue, ctx.files, ctx.settings, own};
    Progress progress("laying the ground", bare.size(), uint64_t(cols) * uint64_t(rows) > kProgressCells);
    for (size_t i = 0; i < bare.size(); ++i) {
        Matrix4 parent = kIdentity;
        Translate(parent, (float(bare[i].column) + 0.5f) * kCell - float(cols) * kHalfCell, 0,
                  (float(bare[i].row) + 0.5f) * kCell - float(rows) * kHalfCell);
        // One cell, so at most one cell's objects: the filler is placed on every bare cell.
        PlacePreset(town, fillerPreset, parent, fillerCtx, 0, kMaxObjectsPerCell);
        progress.Update(i + 1);
    }
    progress.Finish();
}

}  // namespace town
