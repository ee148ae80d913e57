#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "generator/scene_object.h"

namespace object {

class Scene;

// The area query's distance from (x, y, z) to the ground point (gx, 0, gz),
// with yy = y * y: the height of the object counts as 0.
inline double GroundDistance(float gx, float gz, double x, double yy, double z) {
    const double dx = double(gx) - x, dz = double(gz) - z;
    return std::sqrt(dx * dx + yy + dz * dz);
}

// The ground points (x, z) of the objects some node of a scene holds, bucketed
// in a uniform grid of cells stored row after row, so that the cells of one row
// that a circle cuts are one contiguous run. Built once from a finished scene;
// every query only reads it.
class AreaIndex {
public:
    AreaIndex() = default;
    explicit AreaIndex(const Scene& scene);

    // Indices into the scene's GetAllObjects() of the objects whose distance
    // from (x, y, z) to their ground point (x, 0, z) is at most radius: when
    // more than limit, the limit nearest, nearest first, equal distances by
    // index (which is id order); otherwise all of them in index order.
    void Find(float x, float y, float z, float radius, int32_t limit, std::vector<uint32_t>& out) const;

    size_t Size() const { return indices_.size() + loose_.size(); }

    // The capped query weighs points with the widest vector units the
    // processor has; true makes every query use the narrow build that any
    // x86-64 runs instead, so that tests check both give the same answers.
    static void ForceNarrowWeighing(bool narrow);
    // Whether the processor runs a wider build than the narrow one.
    static bool HasWideWeighing();

private:
    struct Candidate {
        double distance;
        uint32_t index;
    };
    struct Span {
        uint32_t first, last;  // points first .. last - 1
    };
    // The capped query about a finite point: the cells of the smallest disc
    // whose whole cells hold the cap (found from counts, before any point is
    // touched) are visited once, and nothing beyond. False when that disc
    // would reach the radius or rounding could blur it: then everything
    // within the radius is weighed.
    bool FindNearest(double x, double yy, double z, double R, size_t cap, std::vector<uint32_t>& out) const;
    // The same for a cap of a few about a point on the grid: the cells about
    // the point's are visited nearest first, each point weighed by its
    // distance. False when those cells cannot settle the answer.
    bool FindFew(double x, double yy, double z, double R, size_t cap, std::vector<uint32_t>& out) const;
    // Points in the cells wholly within distance r in the plane of (x, z).
    uint64_t CountWhollyWithin(double x, double z, double r) const;

    struct Ground;
    // The squared distances of points[0, count) from (x, 0, z) plus yy, in
    // the order GroundDistance sums them, and each one's item: its key above
    // its place at + k, the key the share of [yy, within2] below it in units
    // of 1 / scale, at most lastKey, and lastKey + 1 beyond within2; with the
    // points' indices alongside. Apart from what is done with them, so that
    // the loop is vectorized.
    static void WeighPoints(const Ground* __restrict points, const uint32_t* __restrict indices, uint32_t count,
                            uint32_t at, double x, double yy, double z, double within2, double scale,
                            uint32_t lastKey, double* __restrict d2, uint64_t* __restrict item,
                            uint32_t* __restrict index);
    static void NearestFirst(std::vector<Candidate>& found, size_t cap, std::vector<uint32_t>& out);
    // Points within distance `within` of (x, y, z) with their distances, or
    // (withDistance false) only their indices.
    void Collect(double x, double yy, double z, double within, bool withDistance, std::vector<Candidate>& found,
                 std::vector<uint32_t>& indices) const;
    // Cells [c0, c1] of row `row` that a circle of radius r about (x, z) can
    // reach; empty when c0 > c1.
    void RowCells(int32_t row, double x, double z, double r, int32_t& c0, int32_t& c1) const;
    Span RowSpan(int32_t row, int32_t c0, int32_t c1) const;
    // Points in the block of cells [c0, c1] x [r0, r1], clipped to the grid.
    uint64_t CountIn(int64_t c0, int64_t c1, int64_t r0, int64_t r1) const;
    int32_t CellAlong(double v, double origin, int32_t count) const;

    // Grid points, by cell, within a cell by index; the ground points apart
    // from the indices, so that their distances are worked out several at a
    // time.
    struct Ground {
        float x, z;
    };
    std::vector<Ground> points_;
    std::vector<uint32_t> indices_;  // of points_[k]
    std::vector<uint32_t> cellFirst_;  // columns_ * rows_ + 1
    // Points counted over every block [0, c) x [0, r): (columns_ + 1) * (rows_ + 1).
    std::vector<uint32_t> blockCounts_;
    // Ground points that are not finite: tested one by one.
    std::vector<float> looseXs_, looseZs_;
    std::vector<uint32_t> loose_;
    double originX_ = 0, originZ_ = 0, cell_ = 1;
    int32_t columns_ = 0, rows_ = 0;
};

}  // namespace object
