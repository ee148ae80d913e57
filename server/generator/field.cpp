/*
 * Packs area presets onto a character grid, working from a queue of candidate top-left cells.
 * GenerateField takes the front position, draws a preset and a quarter turn, and then either
 * places the area through FrameIsFree and FillArea, drops the position, or leaves it in front for
 * another draw. Each placement queues the row below its frame, so packing spreads downwards from
 * row 1. TrimField finally cuts the empty margin off.
 */
#include "field.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <limits>

#include "angles.h"
#include "progress.h"
#include "random.h"

namespace town {
namespace {

// Repeats of one front position after which it can never be filled.
constexpr int kLoopGuard = 1000;
// minSide without any area preset: no room is ever enough.
constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max() / 4;

struct Position {
    int64_t x;
    int64_t y;
    bool operator==(const Position&) const = default;
};

// Returns how many empty cells it used.
uint64_t FillArea(Field& f, int64_t x, int64_t y, int64_t xe, int64_t ye) {
    // The area itself spans x .. xe - 1 and y .. ye - 1; column xe and row ye are its road. A 2 x
    // 1 area at (1, 1) has xe = 3 and ye = 2: cells (1, 1) and (2, 1) become 'P', the other four
    // '#', then (0, 0), (3, 0), (0, 2) and (3, 2) become crossings.
    uint64_t used = 0;
    for (int64_t i = y; i <= ye; ++i)
        for (int64_t k = x; k <= xe; ++k) {
            char& c = f.At(k, i);
            // A road shared with a neighbour is left alone and not counted twice.
            if (c == '.') {
                c = (i == ye || k == xe) ? '#' : 'P';
                ++used;
            }
        }
    // Needs x and y of at least 1, which holds because the queue starts at column 1, row 1.
    // Written after the fill, which would otherwise have made (xe, ye) a plain road.
    f.At(x - 1, y - 1) = '*';
    f.At(xe, y - 1) = '*';
    f.At(x - 1, ye) = '*';
    f.At(xe, ye) = '*';
    return used;
}

}  // namespace

bool FrameIsFree(const Field& f, int64_t x, int64_t y, int64_t w, int64_t h) {
    const int64_t xe = x + w, ye = y + h;
    // The step k == w looks only at the corner of the road frame. Road cells may already be '#' or
    // '*', since neighbours share roads.
    for (int64_t k = 0; k <= w; ++k) {
        if (k < w && f.At(x + k, y) != '.') return false;
        if (f.At(x + k, ye) == 'P') return false;
    }
    for (int64_t k = 0; k <= h; ++k) {
        if (k < h && f.At(x, y + k) != '.') return false;
        if (f.At(xe, y + k) == 'P') return false;
    }
    return true;
}

Field TrimField(const Field& f) {
    // Both loops read the untrimmed cells; column 0 and row 0 are roads.
    int32_t cols = f.cols, rows = f.rows;
    while (cols > 1 && f.rows > 1 && f.At(cols - 1, 1) == '.') --cols;
    while (rows > 1 && f.cols > 1 && f.At(1, rows - 1) == '.') --rows;
    Field t;
    t.cols = cols;
    t.rows = rows;
    t.cells.reserve(static_cast<size_t>(cols) * rows);
    // The row stride shrinks from f.cols to cols, so the rows are copied one at a time.
    for (int32_t r = 0; r < rows; ++r)
        t.cells.insert(t.cells.end(), f.cells.begin() + int64_t(r) * f.cols,
                       f.cells.begin() + int64_t(r) * f.cols + cols);
    return t;
}

GeneratedField GenerateField(int32_t rowsSetting, int32_t colsSetting, const std::vector<AreaCandidate>& candidates,
                             Random& rnd) {
    Field f;
    f.rows = std::max(rowsSetting, 4);
    f.cols = std::max(colsSetting, 4);
    f.cells.assign(static_cast<size_t>(f.rows) * f.cols, '.');
    for (int32_t k = 0; k < f.cols; ++k) f.At(k, 0) = '#';
    for (int32_t r = 0; r < f.rows; ++r) f.At(0, r) = '#';

    // The shortest side of any candidate, hence the least room a draw can need. Without candidates
    // it stays kUnbounded, and the first 1 x 1 area that does not fit drops its position.
    int64_t minSide = kUnbounded;
    for (const AreaCandidate& c : candidates)
        minSide = std::min(minSide, std::min(std::max<int64_t>(c.width, 1), std::max<int64_t>(c.height, 1)));

    std::deque<Position> queue;
    for (int32_t k = 1; k < f.cols; ++k) queue.push_back({k, 1});

    GeneratedField out;
    Position previous{0, 0};
    int repeats = 0;
    const uint64_t cells = uint64_t(f.rows) * uint64_t(f.cols);
    // The cells used so far: a count that only rises, where the front row of
    // the queue goes back and forth.
    uint64_t used = uint64_t(f.rows) + uint64_t(f.cols) - 1;
    Progress progress("packing the field", cells, cells > kProgressCells);

    while (!queue.empty()) {
        const Position p = queue.front();
        if (p == previous) {
            // The first visit is no repeat, so a position gets 1000 attempts before it is given
            // up.
            if (++repeats >= kLoopGuard) {
                // Nothing will ever fit here: a road cell keeps the network whole.
                if (p.x < f.cols && p.y < f.rows && f.At(p.x, p.y) == '.') f.At(p.x, p.y) = '#';
                queue.pop_front();
                repeats = 0;
                continue;
            }
        } else {
            repeats = 0;
        }
        previous = p;
        const int64_t x = p.x, y = p.y;
        // A position just filled is still in front; its cell is now 'P', so it is dropped here. So
        // are positions queued below the last row.
        if (y >= f.rows || x >= f.cols || f.At(x, y) != '.') {
            queue.pop_front();
            continue;
        }

        // Failed attempts consume draws too, so changing the number or order of draws changes the
        // whole layout for a given seed.
        const AreaCandidate* chosen = nullptr;
        if (!candidates.empty()) chosen = &candidates[size_t(rnd.Next()) % candidates.size()];
        int64_t w = chosen ? std::max<int64_t>(chosen->width, 1) : 1;
        int64_t h = chosen ? std::max<int64_t>(chosen->height, 1) : 1;
        const int turn = rnd.Next() % 4;
        if (turn == 1 || turn == 3) std::swap(w, h);

        const int64_t xe = x + w, ye = y + h;
        if (xe >= f.cols || ye >= f.rows) {
            // The extra 1 is the road. With 10 columns and minSide 3, x = 7 leaves 3 cells and is
            // dropped, while x = 6 leaves 4 and is tried again.
            if (f.cols - x < minSide + 1 || f.rows - y < minSide + 1) queue.pop_front();
            continue;
        }
        if (!FrameIsFree(f, x, y, w, h)) {
            // With candidates, ye < f.rows already proves there is room for minSide, so this drops
            // positions only when there are none. Otherwise another draw may fit, and kLoopGuard
            // ends the attempts.
            if (f.rows - y < minSide + 1) queue.pop_front();
            continue;
        }
        used += FillArea(f, x, y, xe, ye);
        progress.Update(used);
        for (int64_t k = x; k <= xe; ++k) queue.push_back({k, ye + 1});
        out.areas.push_back({chosen ? chosen->name : std::string(), y, x, w, h, float(90 * turn) * kDegreesToRadians});
    }
    progress.Finish();
    out.field = TrimField(f);
    return out;
}

void PrintField(const Field& field) {
    auto line = [](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    line("[ Voln Field ]");
    for (int32_t r = 0; r < field.rows; ++r) line(field.Row(r));
    line("");
}

}  // namespace town
