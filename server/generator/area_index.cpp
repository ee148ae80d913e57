#include "area_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>

#include "cell_range.h"
#include "scene.h"

namespace object {
namespace {

// Points per cell on average: a capped query of 100 reads a few dozen cells.
constexpr double kPointsPerCell = 8;
// Caps up to this are looked for among the cells next to the point's first.
constexpr size_t kFewAtMost = 16;
// Index lists at least this long are sorted by radix, the rest by comparison.
constexpr size_t kRadixFrom = 512;

// Cell decisions are made with this slack on the radius in the plane; what
// falls inside it is decided by each point's own distance, so rounding never
// changes an answer. It grows with the radius in space, not only the one in the
// plane: high above the ground, a point far out in the plane can still round to
// within (the plane's radius is sqrt(within^2 - y^2), cancelling digits).
double Slack(double within, double x, double z) { return 1e-7 * (1 + within + std::fabs(x) + std::fabs(z)); }

bool Before(double da, uint32_t a, double db, uint32_t b) { return da < db || (da == db && a < b); }

// Stable sort by bits [low, high) of each item, 11 at a time from the lowest.
template <typename T>
void RadixSort(std::vector<T>& v, unsigned low, unsigned high) {
    thread_local std::vector<T> spare;
    spare.resize(v.size());
    for (unsigned shift = low; shift < high; shift += 11) {
        uint32_t counts[2049] = {};
        for (T k : v) ++counts[((k >> shift) & 2047) + 1];
        for (size_t d = 1; d < 2049; ++d) counts[d] += counts[d - 1];
        for (T k : v) spare[counts[(k >> shift) & 2047]++] = k;
        v.swap(spare);
    }
}

void SortIndices(std::vector<uint32_t>& v) {
    if (v.size() < kRadixFrom) {
        std::sort(v.begin(), v.end());
        return;
    }
    const uint32_t top = *std::max_element(v.begin(), v.end());
    RadixSort(v, 0, unsigned(std::bit_width(top)));
}

// Cells [first, last] along one axis that [lo, hi] can reach; empty (first >
// last) when it misses the grid. NaN bounds reach the grid's end.
void CellRange(double lo, double hi, double origin, double cell, int32_t count, int32_t& first, int32_t& last) {
    ClampCells(std::floor((lo - origin) / cell), std::floor((hi - origin) / cell), count, first, last);
}

// The capped query's weighing of points (AreaIndex::WeighPoints). Every
// operation is one IEEE operation in the order written, so the vector units
// of any width give the same bits; the wider are used where the processor has
// them. (Nothing here may be fused into a multiply-add: that rounds once, and
// the answers would differ from the distance's definition. Neither target
// enables it.)
template <typename Point>
inline __attribute__((always_inline)) void Weigh(const Point* __restrict points, uint32_t count, uint32_t at, double x,
                                                 double yy, double z, double within2, double scale, uint32_t lastKey,
                                                 double* __restrict d2, uint64_t* __restrict item) {
    // All in doubles until the one conversion: mixed widths keep the loop
    // from being vectorized.
    const double last = double(lastKey), beyond = double(lastKey + 1);
    for (uint32_t k = 0; k < count; ++k) {
        const double dx = double(points[k].x) - x, dz = double(points[k].z) - z;
        const double d = dx * dx + yy + dz * dz;
        d2[k] = d;
        // d >= yy however it rounds.
        const double share = std::min((d - yy) * scale, last);
        item[k] = uint64_t(uint32_t(int32_t(d > within2 ? beyond : share))) << 32 | (at + k);
    }
}

// Out of line: inlined into the query, the loop was not vectorized.
template <typename Point>
__attribute__((noinline, target("avx2"))) void WeighWide(const Point* __restrict points, uint32_t count,
                                                         uint32_t at, double x, double yy, double z, double within2,
                                                         double scale, uint32_t lastKey, double* __restrict d2,
                                                         uint64_t* __restrict item) {
    Weigh(points, count, at, x, yy, z, within2, scale, lastKey, d2, item);
}

template <typename Point>
__attribute__((noinline)) void WeighNarrow(const Point* __restrict points, uint32_t count, uint32_t at, double x,
                                           double yy, double z, double within2, double scale, uint32_t lastKey,
                                           double* __restrict d2, uint64_t* __restrict item) {
    Weigh(points, count, at, x, yy, z, within2, scale, lastKey, d2, item);
}

}  // namespace

AreaIndex::AreaIndex(const Scene& scene) {
    const std::span<const SceneObject> objects = scene.GetAllObjects();
    std::vector<uint8_t> held(objects.size());
    for (const SceneNode& n : scene.nodes())
        for (uint32_t id : n.ids)
            if (const SceneObject* o = scene.FindObject(id)) held[size_t(o - objects.data())] = 1;

    std::vector<uint32_t> grid;
    double minX = std::numeric_limits<double>::infinity(), minZ = minX, maxX = -minX, maxZ = -minX;
    for (uint32_t i = 0; i < objects.size(); ++i) {
        if (!held[i]) continue;
        const float gx = objects[i].transform[12], gz = objects[i].transform[14];
        if (!std::isfinite(gx) || !std::isfinite(gz)) {
            looseXs_.push_back(gx);
            looseZs_.push_back(gz);
            loose_.push_back(i);
            continue;
        }
        grid.push_back(i);
        minX = std::min(minX, double(gx));
        maxX = std::max(maxX, double(gx));
        minZ = std::min(minZ, double(gz));
        maxZ = std::max(maxZ, double(gz));
    }
    if (grid.empty()) return;

    const double w = maxX - minX, h = maxZ - minZ;
    cell_ = std::sqrt(std::max(w, 1e-3) * std::max(h, 1e-3) * kPointsPerCell / double(grid.size()));
    if (!(cell_ > 0)) cell_ = 1;
    // Spread thin along one axis, the cells grow until their number is bounded.
    while ((std::floor(w / cell_) + 1) * (std::floor(h / cell_) + 1) > 4.0 * double(grid.size()) + 16) cell_ *= 2;
    originX_ = minX;
    originZ_ = minZ;
    columns_ = int32_t(std::floor(w / cell_)) + 1;
    rows_ = int32_t(std::floor(h / cell_)) + 1;

    const size_t cells = size_t(columns_) * size_t(rows_);
    std::vector<uint32_t> cellOf(grid.size());
    cellFirst_.assign(cells + 1, 0);
    for (size_t k = 0; k < grid.size(); ++k) {
        const float* t = objects[grid[k]].transform.data();
        cellOf[k] = uint32_t(CellAlong(t[14], originZ_, rows_)) * uint32_t(columns_) +
                    uint32_t(CellAlong(t[12], originX_, columns_));
        ++cellFirst_[cellOf[k] + 1];
    }
    for (size_t c = 0; c < cells; ++c) cellFirst_[c + 1] += cellFirst_[c];
    points_.resize(grid.size());
    indices_.resize(grid.size());
    std::vector<uint32_t> next(cellFirst_.begin(), cellFirst_.end() - 1);
    for (size_t k = 0; k < grid.size(); ++k) {  // ascending index, so each cell stays in index order
        const uint32_t at = next[cellOf[k]]++;
        points_[at] = {objects[grid[k]].transform[12], objects[grid[k]].transform[14]};
        indices_[at] = grid[k];
    }

    const size_t stride = size_t(columns_) + 1;
    blockCounts_.assign(stride * (size_t(rows_) + 1), 0);
    for (int32_t r = 0; r < rows_; ++r)
        for (int32_t c = 0; c < columns_; ++c) {
            const size_t cellIndex = size_t(r) * size_t(columns_) + size_t(c);
            const uint32_t inCell = cellFirst_[cellIndex + 1] - cellFirst_[cellIndex];
            blockCounts_[(size_t(r) + 1) * stride + size_t(c) + 1] =
                inCell + blockCounts_[size_t(r) * stride + size_t(c) + 1] +
                blockCounts_[(size_t(r) + 1) * stride + size_t(c)] - blockCounts_[size_t(r) * stride + size_t(c)];
        }
}

int32_t AreaIndex::CellAlong(double v, double origin, int32_t count) const {
    const double k = std::floor((v - origin) / cell_);
    if (!(k > 0)) return 0;
    if (k >= count - 1) return count - 1;
    return int32_t(k);
}

uint64_t AreaIndex::CountIn(int64_t c0, int64_t c1, int64_t r0, int64_t r1) const {
    c0 = std::max<int64_t>(c0, 0);
    r0 = std::max<int64_t>(r0, 0);
    c1 = std::min<int64_t>(c1, columns_ - 1);
    r1 = std::min<int64_t>(r1, rows_ - 1);
    if (c0 > c1 || r0 > r1) return 0;
    const size_t stride = size_t(columns_) + 1;
    auto at = [&](int64_t r, int64_t c) { return uint64_t(blockCounts_[size_t(r) * stride + size_t(c)]); };
    return at(r1 + 1, c1 + 1) - at(r0, c1 + 1) - at(r1 + 1, c0) + at(r0, c0);
}

void AreaIndex::RowCells(int32_t row, double x, double z, double r, int32_t& c0, int32_t& c1) const {
    if (std::isinf(r)) {
        c0 = 0;
        c1 = columns_ - 1;
        return;
    }
    // The row's nearest z to the query point bounds the chord it cuts.
    const double z0 = originZ_ + double(row) * cell_, z1 = z0 + cell_;
    const double dz = z < z0 ? z0 - z : (z > z1 ? z - z1 : 0.0);
    if (dz > r) {
        c0 = 0;
        c1 = -1;
        return;
    }
    const double half = std::sqrt(r * r - dz * dz);
    CellRange(x - half, x + half, originX_, cell_, columns_, c0, c1);
}

AreaIndex::Span AreaIndex::RowSpan(int32_t row, int32_t c0, int32_t c1) const {
    const size_t base = size_t(row) * size_t(columns_);
    return {cellFirst_[base + size_t(c0)], cellFirst_[base + size_t(c1) + 1]};
}

void AreaIndex::Collect(double x, double yy, double z, double within, bool withDistance, std::vector<Candidate>& found,
                        std::vector<uint32_t>& indices) const {
    auto keep = [&](float px, float pz, uint32_t index) {
        const double d = GroundDistance(px, pz, x, yy, z);
        if (!(d <= within)) return;
        if (withDistance)
            found.push_back({d, index});
        else
            indices.push_back(index);
    };
    auto all = [&](uint32_t first, uint32_t last) {
        indices.insert(indices.end(), indices_.begin() + first, indices_.begin() + last);
    };
    auto test = [&](uint32_t first, uint32_t last) {
        for (uint32_t k = first; k < last; ++k) keep(points_[k].x, points_[k].z, indices_[k]);
    };
    for (size_t k = 0; k < loose_.size(); ++k) keep(looseXs_[k], looseZs_[k], loose_[k]);
    if (columns_ == 0) return;
    const double flat = within * within - yy;
    if (!(flat >= 0) && !std::isinf(within)) return;  // nearer than |y| nothing lies
    const double r = std::isinf(within) ? within : std::sqrt(std::max(flat, 0.0));
    const double slack = Slack(within, x, z);
    const double reach = r + slack, inside = r - slack;
    int32_t r0, r1;
    if (std::isinf(r)) {
        r0 = 0;
        r1 = rows_ - 1;
    } else {
        CellRange(z - reach, z + reach, originZ_, cell_, rows_, r0, r1);
    }
    for (int32_t row = r0; row <= r1; ++row) {
        int32_t c0, c1;
        RowCells(row, x, z, reach, c0, c1);
        if (c0 > c1) continue;
        const Span cells = RowSpan(row, c0, c1);
        if (withDistance || std::isinf(r)) {
            if (!withDistance) {
                all(cells.first, cells.last);
                continue;
            }
            test(cells.first, cells.last);
            continue;
        }
        // Cells wholly within the circle give all their points untested: the
        // row's farthest z and each cell's farthest x are inside.
        const double z0 = originZ_ + double(row) * cell_;
        const double dz = std::max(std::fabs(z - z0), std::fabs(z - (z0 + cell_)));
        int32_t i0 = 0, i1 = -1;
        if (dz < inside) {
            const double half = std::sqrt(inside * inside - dz * dz);
            // Clamped before the conversion: a huge radius must not overflow it.
            i0 = int32_t(std::clamp(std::ceil((x - half - originX_) / cell_), double(c0), double(c1) + 1));
            i1 = int32_t(std::clamp(std::floor((x + half - originX_) / cell_) - 1, double(c0) - 1, double(c1)));
        }
        if (i0 > i1) {
            test(cells.first, cells.last);
            continue;
        }
        const Span whole = RowSpan(row, i0, i1);
        test(cells.first, whole.first);
        all(whole.first, whole.last);
        test(whole.last, cells.last);
    }
}

// The cap first of found by distance, then index. Each candidate gets one
// integer key, the top 32 bits of its distance (the order of non-negative
// doubles is that of their bits) above its place in found: one integer
// comparison orders all but the few that share those bits, and those runs are
// ordered exactly afterwards. Short lists are selected (the run at the cap's
// edge gathered behind it), long ones sorted by radix.
void AreaIndex::NearestFirst(std::vector<Candidate>& found, size_t cap, std::vector<uint32_t>& out) {
    auto before = [](const Candidate& a, const Candidate& b) {
        return Before(a.distance, a.index, b.distance, b.index);
    };
    out.reserve(cap);
    thread_local std::vector<uint64_t> keys;
    keys.resize(found.size());
    for (size_t k = 0; k < found.size(); ++k)
        keys[k] = (std::bit_cast<uint64_t>(found[k].distance) & ~uint64_t{0xffffffff}) | k;
    if (found.size() < kRadixFrom) {
        std::nth_element(keys.begin(), keys.begin() + ptrdiff_t(cap - 1), keys.end());
        std::sort(keys.begin(), keys.begin() + ptrdiff_t(cap));
        const uint64_t edge = keys[cap - 1] >> 32;
        std::partition(keys.begin() + ptrdiff_t(cap), keys.end(), [&](uint64_t key) { return (key >> 32) == edge; });
    } else {
        RadixSort(keys, 32, 64);
    }
    auto at = [&](size_t k) -> const Candidate& { return found[keys[k] & 0xffffffff]; };
    for (size_t first = 0; first < cap;) {
        size_t last = first + 1;
        while (last < keys.size() && (keys[last] >> 32) == (keys[first] >> 32)) ++last;
        if (last - first > 1)
            std::sort(keys.begin() + ptrdiff_t(first), keys.begin() + ptrdiff_t(last),
                      [&](uint64_t a, uint64_t b) { return before(found[a & 0xffffffff], found[b & 0xffffffff]); });
        first = last;
    }
    for (size_t k = 0; k < cap; ++k) out.push_back(at(k).index);
}

void AreaIndex::Find(float x, float y, float z, float radius, int32_t limit, std::vector<uint32_t>& out) const {
    out.clear();
    if (std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isnan(radius)) return;
    const size_t cap = size_t(std::max(limit, 0));
    const double R = radius, yy = double(y) * y;
    // Distances are never below |y| (or are infinite for an infinite point).
    if (cap == 0 || !(R >= std::fabs(double(y)))) return;
    const bool finitePoint = std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    if (!finitePoint && !std::isinf(R)) return;

    // Few enough points near the circle: all of them, in index order.
    const double flat = std::sqrt(std::max(R * R - yy, 0.0));
    const double reach = flat + Slack(R, x, z);
    uint64_t bound = loose_.size();
    if (columns_ > 0 && !std::isinf(reach)) {
        int32_t c0, c1, r0, r1;
        CellRange(x - reach, x + reach, originX_, cell_, columns_, c0, c1);
        CellRange(z - reach, z + reach, originZ_, cell_, rows_, r0, r1);
        bound += CountIn(c0, c1, r0, r1);
    } else {
        bound += indices_.size();
    }
    thread_local std::vector<Candidate> found;
    found.clear();
    if (bound <= cap) {
        Collect(x, yy, z, R, false, found, out);
        SortIndices(out);
        return;
    }

    if (finitePoint && columns_ > 0 && cap <= kFewAtMost && FindFew(x, yy, z, R, cap, out)) return;
    if (finitePoint && columns_ > 0 && FindNearest(x, yy, z, R, cap, out)) return;
    // A point at infinity is as far from every point, or the disc that holds
    // the cap reaches the radius: all within R are weighed.
    Collect(x, yy, z, R, true, found, out);
    if (found.size() > cap) {
        NearestFirst(found, cap, out);
        return;
    }
    out.reserve(found.size());
    for (const Candidate& c : found) out.push_back(c.index);
    SortIndices(out);
}

uint64_t AreaIndex::CountWhollyWithin(double x, double z, double r) const {
    if (!(r > 0)) return 0;
    int32_t r0, r1;
    CellRange(z - r, z + r, originZ_, cell_, rows_, r0, r1);
    const double perCell = 1 / cell_;
    uint64_t n = 0;
    for (int32_t row = r0; row <= r1; ++row) {
        const double z0 = originZ_ + double(row) * cell_;
        const double dz = std::max(std::fabs(z - z0), std::fabs(z - (z0 + cell_)));
        if (!(dz < r)) continue;
        const double half = std::sqrt(r * r - dz * dz);
        // Clamped before the conversion: a point far off the grid gives huge cell numbers.
        const double c0 = std::max(std::ceil((x - half - originX_) * perCell), 0.0);
        const double c1 = std::min(std::floor((x + half - originX_) * perCell) - 1, double(columns_ - 1));
        if (!(c0 <= c1)) continue;
        const size_t base = size_t(row) * size_t(columns_);
        n += cellFirst_[base + size_t(c1) + 1] - cellFirst_[base + size_t(c0)];
    }
    return n;
}

namespace {
std::atomic<bool> narrowWeighing{false};
}  // namespace

void AreaIndex::ForceNarrowWeighing(bool narrow) { narrowWeighing.store(narrow, std::memory_order_relaxed); }

bool AreaIndex::HasWideWeighing() {
    static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return wide;
}

void AreaIndex::WeighPoints(const Ground* __restrict points, const uint32_t* __restrict indices, uint32_t count,
                            uint32_t at, double x, double yy, double z, double within2, double scale,
                            uint32_t lastKey, double* __restrict d2, uint64_t* __restrict item,
                            uint32_t* __restrict index) {
    const bool wide = HasWideWeighing() && !narrowWeighing.load(std::memory_order_relaxed);
    (wide ? WeighWide<Ground> : WeighNarrow<Ground>)(points, count, at, x, yy, z, within2, scale, lastKey, d2, item);
    std::copy_n(indices, count, index);
}

bool AreaIndex::FindFew(double x, double yy, double z, double R, size_t cap, std::vector<uint32_t>& out) const {
    const double gx = (x - originX_) / cell_, gz = (z - originZ_) / cell_;
    // Off the grid, the cells next to the nearest are not the nearest cells.
    if (!(gx >= 0 && gx < double(columns_) && gz >= 0 && gz < double(rows_))) return false;
    constexpr int32_t kAround = 2;  // the 5 x 5 cells about the point's
    const int32_t qc = int32_t(gx), qr = int32_t(gz);
    const int32_t c0 = std::max(qc - kAround, 0), c1 = std::min(qc + kAround, columns_ - 1);
    const int32_t r0 = std::max(qr - kAround, 0), r1 = std::min(qr + kAround, rows_ - 1);
    // Cell decisions leave this slack in the plane (cell edges and the
    // points' cells are both found with rounding); distances are compared
    // with a margin far beyond the rounding of any of them.
    const double slack = Slack(R, x, z), margin = 1 + 1e-12;
    auto beyond = [&](double plane) {  // the least distance of a point at least plane away in the plane
        const double p = std::max(plane - slack, 0.0);
        return std::sqrt(p * p + yy);
    };
    struct Near {
        double least;
        int32_t column, row;
    };
    Near cells[(2 * kAround + 1) * (2 * kAround + 1)];
    size_t count = 0;
    for (int32_t row = r0; row <= r1; ++row)
        for (int32_t column = c0; column <= c1; ++column) {
            const double left = originX_ + double(column) * cell_, bottom = originZ_ + double(row) * cell_;
            const double dx = std::max({left - x, x - (left + cell_), 0.0});
            const double dz = std::max({bottom - z, z - (bottom + cell_), 0.0});
            Near c{beyond(std::sqrt(dx * dx + dz * dz)), column, row};
            size_t k = count++;
            for (; k > 0 && cells[k - 1].least > c.least; --k) cells[k] = cells[k - 1];
            cells[k] = c;
        }
    // Every point outside those cells lies at least this far.
    const double inf = std::numeric_limits<double>::infinity();
    const double outside =
        beyond(std::min({c0 > 0 ? x - (originX_ + double(c0) * cell_) : inf,
                         c1 < columns_ - 1 ? originX_ + double(c1 + 1) * cell_ - x : inf,
                         r0 > 0 ? z - (originZ_ + double(r0) * cell_) : inf,
                         r1 < rows_ - 1 ? originZ_ + double(r1 + 1) * cell_ - z : inf}));

    // The cap nearest so far, by distance then index.
    Candidate best[kFewAtMost];
    size_t held = 0, within = 0;
    const double R2 = R * R;
    for (size_t k = 0; k < count; ++k) {
        if (held == cap && cells[k].least > best[cap - 1].distance * margin) break;
        const Span s = RowSpan(cells[k].row, cells[k].column, cells[k].column);
        for (uint32_t p = s.first; p < s.last; ++p) {
            const double dx = double(points_[p].x) - x, dz = double(points_[p].z) - z;
            const double d2 = dx * dx + yy + dz * dz;
            if (d2 > R2 * margin) continue;  // beyond R, by more than rounding
            if (held == cap && d2 > best[cap - 1].distance * best[cap - 1].distance * margin) {
                within += d2 < R2 / margin || std::sqrt(d2) <= R;
                continue;
            }
            const double d = std::sqrt(d2);
            if (!(d <= R)) continue;
            ++within;
            const Candidate c{d, indices_[p]};
            if (held == cap && !Before(c.distance, c.index, best[cap - 1].distance, best[cap - 1].index)) continue;
            size_t j = held < cap ? held++ : cap - 1;
            for (; j > 0 && Before(c.distance, c.index, best[j - 1].distance, best[j - 1].index); --j)
                best[j] = best[j - 1];
            best[j] = c;
        }
    }
    // Settled only when more than the cap lie within R (else the answer is
    // in index order) and nothing outside the cells can come nearer.
    if (held < cap || within <= cap || !(outside > best[cap - 1].distance * margin)) return false;
    out.resize(cap);
    for (size_t k = 0; k < cap; ++k) out[k] = best[k].index;
    return true;
}

bool AreaIndex::FindNearest(double x, double yy, double z, double R, size_t cap, std::vector<uint32_t>& out) const {
    const double w = double(columns_) * cell_, h = double(rows_) * cell_;
    const double fx = std::max(std::fabs(x - originX_), std::fabs(originX_ + w - x));
    const double fz = std::max(std::fabs(z - originZ_), std::fabs(originZ_ + h - z));
    // Decisions about cells are made with this slack; it covers the rounding
    // of every distance up to the grid's far corner, and high above the
    // ground, where a distance hardly changes across the plane, it grows so
    // that the plane's radius read back from a distance stays within it.
    const double slack = Slack(std::sqrt(fx * fx + fz * fz + yy), x, z) + 1e-13 * yy / cell_;

    // The disc's radius rho in the plane: the smallest found (to a twentieth
    // of a cell) whose wholly covered cells, taken a slack inside, hold the
    // cap. First bounds from the counts of square blocks of cells about the
    // point: block t holds the cap, block t - 1 does not.
    const int64_t qc = CellAlong(x, originX_, columns_), qr = CellAlong(z, originZ_, rows_);
    auto holds = [&](int64_t b) { return CountIn(qc - b, qc + b, qr - b, qr + b) >= cap; };
    // The smallest block that holds the cap (or the grid's end), searched from
    // a guess by the grid's mean count per cell in steps that double: in an
    // even town two or three counts rather than a dozen, each a miss in a
    // large town's table.
    const int64_t last = std::max(columns_, rows_);
    const double perCell = double(points_.size()) / (double(columns_) * double(rows_));
    const int64_t guess = int64_t(std::clamp(std::ceil((std::sqrt(double(cap) / perCell) - 1) / 2), 0.0, double(last)));
    int64_t t, top;  // the block sought lies in [t, top]
    if (holds(guess)) {
        top = guess;
        int64_t step = 1, below = guess - 1;
        for (; below >= 0 && holds(below); below = top - step) {
            top = below;
            step *= 2;
        }
        t = std::max<int64_t>(below + 1, 0);
    } else {
        t = std::min(guess + 1, last);
        top = t;
        for (int64_t step = 2; top < last && !holds(top); step *= 2) {
            t = top + 1;
            top = std::min(top + step, last);
        }
    }
    while (t < top) {
        const int64_t mid = (t + top) / 2;
        if (holds(mid))
            top = mid;
        else
            t = mid + 1;
    }
    if (CountIn(qc - t, qc + t, qr - t, qr + t) < cap) return false;  // the grid holds fewer; loose points the rest
    const double bx = std::max(std::fabs(x - (originX_ + double(std::max<int64_t>(qc - t, 0)) * cell_)),
                               std::fabs(originX_ + double(std::min<int64_t>(qc + t, columns_ - 1) + 1) * cell_ - x));
    const double bz = std::max(std::fabs(z - (originZ_ + double(std::max<int64_t>(qr - t, 0)) * cell_)),
                               std::fabs(originZ_ + double(std::min<int64_t>(qr + t, rows_ - 1) + 1) * cell_ - z));
    double hi = std::sqrt(bx * bx + bz * bz) + 2 * slack;
    const double nx = std::max({originX_ - x, x - (originX_ + w), 0.0});
    const double nz = std::max({originZ_ - z, z - (originZ_ + h), 0.0});
    double lo = std::max(std::sqrt(nx * nx + nz * nz), double(t - 1) * cell_);
    for (int step = 0; step < 40 && hi - lo > 0.05 * cell_; ++step) {
        const double mid = lo + (hi - lo) / 2;
        if (CountWhollyWithin(x, z, mid - slack) >= cap)
            hi = mid;
        else
            lo = mid;
    }
    // Kept: the points with d2 <= within2. The cap's nearest all lie there,
    // every point not kept is farther than each of them, and the disc's cells
    // reach a slack beyond it.
    const double within2 = hi * hi + yy;
    if (!(within2 < R * R)) return false;
    const double reach = hi + slack;

    int32_t r0, r1;
    CellRange(z - reach, z + reach, originZ_, cell_, rows_, r0, r1);
    thread_local std::vector<Span> spans;
    spans.clear();
    size_t visited = 0;
    for (int32_t row = r0; row <= r1; ++row) {
        int32_t c0, c1;
        RowCells(row, x, z, reach, c0, c1);
        if (c0 > c1) continue;
        spans.push_back(RowSpan(row, c0, c1));
        visited += spans.back().last - spans.back().first;
    }
    // The rows' runs lie apart in memory, and on a busy machine or in a large
    // town little of them is in the caches: every line of them is asked for
    // at once rather than one miss after another.
    for (const Span& s : spans) {
        const char* p = reinterpret_cast<const char*>(points_.data() + s.first);
        const char* pe = reinterpret_cast<const char*>(points_.data() + s.last);
        for (; p < pe; p += 64) __builtin_prefetch(p);
        const char* q = reinterpret_cast<const char*>(indices_.data() + s.first);
        const char* qe = reinterpret_cast<const char*>(indices_.data() + s.last);
        for (; q < qe; q += 64) __builtin_prefetch(q);
    }

    // Keys of equal share of the disc's area, about 2^(bits visited - 4) per
    // point, at most 2^20 in all: so many that neighbours rarely share a key or
    // lie within one of each other (each such pair is looked at further, at
    // the cost of a branch that cannot be predicted), and for a short visit
    // few enough that the counting passes' tables cost little beside the
    // points. A key comes from d2 alone, so it never decreases as d2 grows;
    // scaled so that within2 itself, the farthest kept, gets the last. Each
    // point is sorted as one integer, its key above its place in the visit,
    // where its distance and index wait.
    constexpr unsigned kMaxDigit = 10;
    const unsigned digit = std::clamp(unsigned(std::bit_width(visited)), 6u, kMaxDigit + 2) - 2;
    const uint32_t digits = 1u << digit, lastKey = (1u << (2 * digit)) - 1;
    const double span2 = within2 - yy;
    if (!(span2 > 0)) return false;  // so high up that the disc vanishes in the rounding of y
    if (visited > std::numeric_limits<uint32_t>::max()) return false;
    const double scale = double(lastKey) / span2;
    // Keys index the counting passes' tables: they must come out of finite
    // shares (never of 0 times an infinite scale).
    if (!(scale < std::numeric_limits<double>::infinity())) return false;
    thread_local std::vector<double> d2s;
    thread_local std::vector<uint32_t> indices;
    thread_local std::vector<uint64_t> items, order;
    d2s.resize(visited);
    indices.resize(visited);
    items.resize(visited);
    for (uint32_t at = 0; const Span& s : spans) {
        const uint32_t count = s.last - s.first;
        WeighPoints(points_.data() + s.first, indices_.data() + s.first, count, at, x, yy, z, within2, scale,
                    lastKey, d2s.data() + at, items.data() + at, indices.data() + at);
        at += count;
    }
    auto keyOf = [](uint64_t item) { return uint32_t(item >> 32); };
    auto d2Of = [](uint64_t item) { return d2s[uint32_t(item)]; };
    auto indexOf = [](uint64_t item) { return indices[uint32_t(item)]; };

    // By key in two stable counting passes, low digit then high. Points not
    // kept (key lastKey + 1) have a low digit of their own after all others,
    // so the first pass puts them last and the second leaves them out. The
    // high digits are counted in the first pass's order: in the visit's, one
    // cell's points share them, and each count would wait for the last.
    auto lowDigit = [&](uint64_t item) {
        return uint32_t((item >> 32) & (digits - 1)) | uint32_t((item >> (32 + digit)) & digits);
    };
    auto highDigit = [&](uint64_t item) { return uint32_t(item >> (32 + digit)); };
    uint32_t low[(1u << kMaxDigit) + 2], high[(1u << kMaxDigit) + 1];
    std::fill_n(low, digits + 2, 0u);
    std::fill_n(high, digits + 1, 0u);
    for (size_t k = 0; k < visited; ++k) ++low[lowDigit(items[k]) + 1];
    const size_t n = visited - low[digits + 1];
    if (n < cap) return false;  // the slack's argument says never; weighing all is then right anyway
    for (uint32_t d = 0; d < digits; ++d) low[d + 1] += low[d];
    order.resize(visited);
    for (size_t k = 0; k < visited; ++k) order[low[lowDigit(items[k])]++] = items[k];
    for (size_t k = 0; k < n; ++k) ++high[highDigit(order[k]) + 1];
    for (uint32_t d = 0; d + 1 < digits; ++d) high[d + 1] += high[d];
    uint64_t* const sorted = items.data();
    for (size_t k = 0; k < n; ++k) sorted[high[highDigit(order[k])]++] = order[k];

    // Then by d2 and index: only points of one key can be out of order, and
    // few are, so one insertion pass; were many (a heap of points on one
    // spot), it would stop within its budget and sort instead.
    auto closer = [&](uint64_t a, uint64_t b) {
        const double da = d2Of(a), db = d2Of(b);
        return da < db || (da == db && indexOf(a) < indexOf(b));
    };
    // Distinct squares within rounding of each other may give one distance;
    // the order must then follow the index, as the pass below sees to.
    auto nearTie = [&](uint64_t a, uint64_t b) {  // a before b
        const double da = d2Of(a), db = d2Of(b);
        return (da != db) & (db <= da * (1 + 1e-15));
    };
    // Points whose keys are two or more apart are farther apart than that
    // rounding, keys and all, unless the disc is a sliver of the distances
    // (high above the ground): then every neighbour is looked at.
    const uint32_t apart = within2 * scale * 1e-15 < 0.5 ? 1 : std::numeric_limits<uint32_t>::max();
    bool close = false;
    size_t budget = 8 * n + 1024;
    for (size_t k = 1; k < n; ++k) {
        const uint64_t v = sorted[k];
        if (keyOf(v) - keyOf(sorted[k - 1]) > apart) continue;
        if (keyOf(v) != keyOf(sorted[k - 1]) || !closer(v, sorted[k - 1])) {
            close |= nearTie(sorted[k - 1], v);
            continue;
        }
        size_t j = k;
        for (; j > 0 && closer(v, sorted[j - 1]); --j) sorted[j] = sorted[j - 1];
        sorted[j] = v;
        close |= (j > 0 && nearTie(sorted[j - 1], v)) || nearTie(v, sorted[j + 1]);
        budget -= std::min(budget, k - j);
        if (budget == 0) {
            std::sort(sorted, sorted + n, closer);
            close = true;
            break;
        }
    }

    // Such runs (up to the cap's edge and through it) are put in index order.
    auto sameDistance = [](double a, double b) {  // a <= b
        return a == b || (b <= a * (1 + 1e-15) && std::sqrt(a) == std::sqrt(b));
    };
    for (size_t k = 1; close && k < n; ++k) {
        if (k >= cap && !sameDistance(d2Of(sorted[cap - 1]), d2Of(sorted[k]))) break;
        if (d2Of(sorted[k]) == d2Of(sorted[k - 1]) || !sameDistance(d2Of(sorted[k - 1]), d2Of(sorted[k]))) continue;
        size_t first = k - 1, last = k + 1;
        while (first > 0 && sameDistance(d2Of(sorted[first - 1]), d2Of(sorted[k]))) --first;
        while (last < n && sameDistance(d2Of(sorted[k]), d2Of(sorted[last]))) ++last;
        std::sort(sorted + first, sorted + last, [&](uint64_t a, uint64_t b) { return indexOf(a) < indexOf(b); });
        k = last - 1;
    }
    out.resize(cap);
    for (size_t k = 0; k < cap; ++k) out[k] = indexOf(sorted[k]);
    return true;
}

}  // namespace object
