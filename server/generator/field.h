#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "random.h"

namespace town {

// The town's layout: one character per cell, row 0 on top (smallest z),
// column 0 on the left (smallest x).
//   '.' empty   '#' road   '*' crossing   'P' inside an area
struct Field {
    int32_t cols = 0;
    int32_t rows = 0;
    std::vector<char> cells;  // rows x cols, row by row

    char At(int64_t column, int64_t row) const { return cells[static_cast<size_t>(row * cols + column)]; }
    char& At(int64_t column, int64_t row) { return cells[static_cast<size_t>(row * cols + column)]; }
    std::string Row(int32_t row) const {
        return std::string(cells.begin() + int64_t(row) * cols, cells.begin() + int64_t(row + 1) * cols);
    }
};

// One area preset as the packing sees it: its name and its size in cells.
struct AreaCandidate {
    std::string name;
    int64_t width = 1;
    int64_t height = 1;
};

// One packed area, in packing order; width and height are as turned.
struct PlacedArea {
    std::string presetName;
    int64_t row = 0;
    int64_t column = 0;
    int64_t width = 0;
    int64_t height = 0;
    float angle = 0;  // radians
};

struct GeneratedField {
    Field field;  // trimmed
    std::vector<PlacedArea> areas;
};

// Packs areas drawn from `candidates` (in ascending name order) on a field of
// rowsSetting x colsSetting cells (each raised to 4), framed by roads, then trims
// the empty margin. A position that can never be filled becomes a road cell, so
// packing always ends.
GeneratedField GenerateField(int32_t rowsSetting, int32_t colsSetting, const std::vector<AreaCandidate>& candidates,
                             Random& random = TownRandom());

// The frame check of an area of w x h cells at (x, y), whose road frame ends at
// column x + w and row y + h (both inside the field): its top row and left column
// are still empty, its bottom road row and right road column are not inside
// another area. Only those cells are looked at.
bool FrameIsFree(const Field& f, int64_t x, int64_t y, int64_t w, int64_t h);

// Drops the empty margin: last columns while row 1 ends in '.', then last rows
// while column 1 ends in '.'.
Field TrimField(const Field& f);

// "[ Voln Field ]", every row, an empty line; on standard output.
void PrintField(const Field& field);

}  // namespace town
