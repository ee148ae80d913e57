#pragma once
#include <optional>

#include "build_context.h"
#include "field.h"
#include "scene.h"

namespace town {

// Which side of a stretch its hydrant stands on: +4 or -4 across the road, or
// drawn when the hydrant is placed.
enum class HydrantSide { Plus, Minus, Random };

struct Point3 {
    float x = 0, y = 0, z = 0;
};

// The road walk: from the top-left crossing along the road cells, rightwards and
// downwards, furnishing every crossing it reaches once and laying every stretch
// between two crossings once.
void LayRoads(object::ServerScene& town, const Field& field, BuildContext& ctx);

// The piece, lights and signals of one crossing (already stored in the town).
void PlaceCrossing(object::ServerScene& town, const Field& field, const object::Crossing& crossing, BuildContext& ctx);

// The signals of one crossing at P, all of one model, on the arms flagged.
void PlaceSignals(object::Scene& scene, Point3 p, bool west, bool east, bool north, bool south, BuildContext& ctx);

// n road cells from S along x (a row) or along z (a column), two lights each, and
// a hydrant with the settings' probability.
void PlaceRoadRow(object::Scene& scene, Point3 start, int64_t n, HydrantSide side, BuildContext& ctx);
void PlaceRoadColumn(object::Scene& scene, Point3 start, int64_t n, HydrantSide side, BuildContext& ctx);

// Distance of the hydrant from the stretch's starting edge; nothing (and no
// draw) for a stretch of no cells.
std::optional<float> HydrantOffset(int64_t n, Random& random);

}  // namespace town
