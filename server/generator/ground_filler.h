#pragma once
#include <cstdint>
#include <vector>

#include "build_context.h"
#include "scene.h"

namespace town {

struct Cell {
    int32_t column;
    int32_t row;
    bool operator==(const Cell&) const = default;
};

// Cells of a cols x rows field centred on the origin that the scene's ground
// pieces (surfaces no thicker than a slab, lying on y = 0) leave partly or
// wholly bare, row by row. Each cell is judged on an 8 x 8 grid of points.
std::vector<Cell> BareCells(const object::Scene& scene, int32_t cols, int32_t rows);

// Lays the filler preset at the centre of every bare cell of the town (whose
// width and height are the trimmed field's size). Its draws come from a
// sequence of its own, so the rest of the town and the server's later draws
// are the same with or without a filler.
void LayGround(object::ServerScene& town, pugi::xml_node fillerPreset, BuildContext& ctx, uint32_t seed);

}  // namespace town
