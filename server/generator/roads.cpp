/*
 * Lays the road network by walking the field from crossing to crossing, starting at column 0, row
 * 0. LayRoads follows the '#' cells right and down from each crossing to the next '*', furnishes
 * that crossing when it is new, and then lays the stretch between them. town.crossings doubles as
 * the record of what was visited, and a stack holds the crossings still to be walked from. Objects
 * take their ids and random draws in the order of the calls, so reordering placements changes the
 * town that a seed gives.
 */
#include "roads.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "matrix.h"
#include "progress.h"

namespace town {
namespace {

constexpr float kCell = 10.4986f;
constexpr float kHalfCell = 5.2493f;
constexpr float kQuarterCell = 2.62465f;
constexpr float kLightOffset = 3.5f;
constexpr float kLightHeight = 1.7395f;
constexpr float kHydrantOffset = 4.0f;
constexpr float kHydrantHeight = 0.3203f;
constexpr float kSignalBHeight = 1.6325f;
constexpr float kSignalSHeight = 1.5299f;
constexpr float kSignalBInset = 0.55f;
// Next() gives 0 to 32767, so comparing a draw with this splits the outcomes into nearly equal
// halves: 16383 below it, 16385 from it on.
constexpr int kSecondModel = 16383;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2;

// Created, moved, turned (T x Ry) and entered into the scene; skipped when the
// catalogue creates nothing.
void Place(object::Scene& scene, BuildContext& ctx, std::string_view model, Point3 at, float turn) {
    std::unique_ptr<object::SceneObject> obj = ctx.catalogue.CreateObject(model);
    if (!obj) return;
    Translate(obj->transform, at.x, at.y, at.z);
    Rotate(obj->transform, 0, turn, 0);
    scene.AddObject(*obj);
}

object::Crossing MakeCrossing(int32_t column, int32_t row, const Field& f) {
    // The cell's centre, with the middle of the field at the origin. In a field of 3 columns,
    // column 1 gives 1.5 * 10.4986 - 3 * 5.2493 = 0 and column 0 gives -10.4986.
    return {column, row, (float(column) + 0.5f) * kCell - float(f.cols) * kHalfCell, 0,
            (float(row) + 0.5f) * kCell - float(f.rows) * kHalfCell};
}

float SideOffset(HydrantSide side, BuildContext& ctx) {
    switch (side) {
        case HydrantSide::Plus:
            return kHydrantOffset;
        case HydrantSide::Minus:
            return -kHydrantOffset;
        case HydrantSide::Random:
            break;
    }
    // Only this case takes a draw; the fixed sides leave the random sequence alone.
    return ctx.random.Next() >= kSecondModel ? kHydrantOffset : -kHydrantOffset;
}

// The hydrant's offset along the stretch and across it, when one is drawn.
std::optional<std::pair<float, float>> DrawHydrant(int64_t n, HydrantSide side, BuildContext& ctx) {
    if (n <= 0) return std::nullopt;
    if (!(ctx.settings.hydrantProbability >= ctx.Chance())) return std::nullopt;
    // HydrantOffset is empty only for n <= 0, which was turned away above. The position is drawn
    // before the side, and swapping the two would change the town.
    const float along = *HydrantOffset(n, ctx.random);
    return std::pair{along, SideOffset(side, ctx)};
}

struct Light {
    float dx, dz, turn;
};
struct Arms {
    bool west, east, north, south;
};
// What a crossing needs, as worked out by LayoutOf: arms are the sides a road leaves from, and
// lights stand on the closed sides. The two models of a pair have separate turns, as the same
// crossing can need a different turn for each.
struct CrossingLayout {
    std::vector<Light> lights;
    Arms arms;
    enum class Piece { Corner, T, FourWay } piece;
    float firstTurn;   // turn of the first model of the pair
    float secondTurn;  // turn of the second
};

constexpr Light kWestLight{-kLightOffset, 0, kPi};
constexpr Light kEastLight{kLightOffset, 0, 0};
constexpr Light kNorthLight{0, -kLightOffset, kHalfPi};
constexpr Light kSouthLight{0, kLightOffset, -kHalfPi};

CrossingLayout LayoutOf(const Field& f, int32_t x, int32_t y) {
    using P = CrossingLayout::Piece;
    // Corners are tested before edges, and the border before the neighbours. So the four reads
    // further down happen only with a cell on every side and cannot leave the field.
    const bool top = y == 0, bottom = y == f.rows - 1, left = x == 0, right = x == f.cols - 1;
    if (top && left) return {{kWestLight, kNorthLight}, {false, true, false, true}, P::Corner, 0, 0};
    if (top && right) return {{kEastLight, kNorthLight}, {true, false, false, true}, P::Corner, -kHalfPi, -kHalfPi};
    if (top) return {{kNorthLight}, {true, true, false, true}, P::T, 0, -kHalfPi};
    if (bottom && left) return {{kWestLight, kSouthLight}, {false, true, true, false}, P::Corner, kHalfPi, kHalfPi};
    if (bottom && right) return {{kEastLight, kSouthLight}, {true, false, true, false}, P::Corner, kPi, kPi};
    if (bottom) return {{kSouthLight}, {true, true, true, false}, P::T, kPi, kHalfPi};
    if (left) return {{kWestLight}, {false, true, true, true}, P::T, kHalfPi, 0};
    if (right) return {{kEastLight}, {true, false, true, true}, P::T, -kHalfPi, -kPi};
    const char n = f.At(x, y - 1), s = f.At(x, y + 1), w = f.At(x - 1, y), e = f.At(x + 1, y);
    if (n == '#' && s == '#' && w == '#' && e == '#') return {{}, {true, true, true, true}, P::FourWay, 0, 0};
    // A 'P' neighbour closes that side, so the crossing gets the same layout as one on that border
    // of the field. The first match in the order north, south, west, east decides.
    if (n == 'P') return {{kNorthLight}, {true, true, false, true}, P::T, 0, -kHalfPi};
    if (s == 'P') return {{kSouthLight}, {true, true, true, false}, P::T, kPi, kHalfPi};
    if (w == 'P') return {{kWestLight}, {false, true, true, true}, P::T, kHalfPi, 0};
    if (e == 'P') return {{kEastLight}, {true, false, true, true}, P::T, -kHalfPi, -kPi};
    // Neither four roads nor a 'P' beside it: no lights and no signals, but PlaceCrossing still
    // puts down a model of the T pair.
    return {{}, {false, false, false, false}, P::T, 0, 0};
}

}  // namespace

std::optional<float> HydrantOffset(int64_t n, Random& random) {
    if (n <= 0) return std::nullopt;
    // The first three draws happen for every length, before any branch. The result is measured
    // from the outer edge of the first cell, not from its centre, and the jitter moves it by up to
    // 1 either way.
    const float sign = random.Next() % 2 == 0 ? -1.0f : 1.0f;
    const float jitter = float(random.Next()) / float(Random::kMax) * sign;
    const int r = random.Next();
    // A quarter or three quarters along the single cell: 2.62465 or 7.87395, before jitter.
    if (n == 1) return float(r % 2) * kHalfCell + kQuarterCell + jitter;
    if (r < kSecondModel) {
        // The joint between the two cells. It needs its own case because the next line would take
        // a remainder by n - 2 = 0.
        if (n == 2) return kCell;
        // One of the inner joints between cells: n = 5 chooses among 1, 2 and 3 cells from the
        // edge.
        return float(random.Next() % (n - 2)) * kCell + kCell + jitter;
    }
    // The middle of one of the 2n half cells; n = 2 gives 2.62465, 7.87395, 13.12255 or 18.37185
    // before jitter.
    return float(random.Next() % (2 * n)) * kHalfCell + kQuarterCell + jitter;
}

void PlaceSignals(object::Scene& scene, Point3 p, bool west, bool east, bool north, bool south, BuildContext& ctx) {
    // One draw for the whole crossing, so its signals are all of the same model.
    const bool second = ctx.random.Next() >= kSecondModel;
    const std::string_view model = second ? "signal_s" : "signal_b";
    const float g = second ? 0 : kSignalBInset, h = second ? kSignalSHeight : kSignalBHeight;
    // Each signal stands on the cell's edge, 4 to one side of the arm's middle. The four places
    // are quarter turns of one another, which explains the alternating signs; g pulls signal_b
    // inwards.
    if (west) Place(scene, ctx, model, {p.x - kHalfCell, h, p.z + 4 - g}, -kHalfPi);
    if (east) Place(scene, ctx, model, {p.x + kHalfCell, h, p.z - 4 + g}, kHalfPi);
    if (north) Place(scene, ctx, model, {p.x - 4 + g, h, p.z - kHalfCell}, kPi);
    if (south) Place(scene, ctx, model, {p.x + 4 - g, h, p.z + kHalfCell}, 0);
}

void PlaceCrossing(object::ServerScene& town, const Field& field, const object::Crossing& crossing, BuildContext& ctx) {
    using P = CrossingLayout::Piece;
    const CrossingLayout layout = LayoutOf(field, crossing.column, crossing.row);
    const Point3 p{crossing.x, crossing.y, crossing.z};
    auto lights = [&] {
        for (const Light& l : layout.lights)
            Place(town, ctx, "light", {p.x + l.dx, p.y + kLightHeight, p.z + l.dz}, l.turn);
    };
    auto signals = [&] {
        const Arms& a = layout.arms;
        // Without arms PlaceSignals is not called at all, which also saves its draw.
        if (a.west || a.east || a.north || a.south) PlaceSignals(town, p, a.west, a.east, a.north, a.south, ctx);
    };
    auto piece = [&]() -> std::unique_ptr<object::SceneObject> {
        std::string_view first = "tile_int_1", second = "road_ln_2";
        if (layout.piece == P::Corner) first = "road_cor_1", second = "road_cor_2";
        if (layout.piece == P::FourWay) first = "road_int_1", second = "road_int_2";
        // One draw settles both the model and the turn, which belong together. The object takes
        // its id here, though the caller decides when it enters the scene.
        const bool isSecond = ctx.random.Next() >= kSecondModel;
        std::unique_ptr<object::SceneObject> obj = ctx.catalogue.CreateObject(isSecond ? second : first);
        if (!obj) return obj;
        Translate(obj->transform, p.x, p.y, p.z);
        Rotate(obj->transform, 0, isSecond ? layout.secondTurn : layout.firstTurn, 0);
        return obj;
    };

    const bool edge = crossing.row == 0 || crossing.row == field.rows - 1 || crossing.column == 0 ||
                      crossing.column == field.cols - 1;
    // Here the piece is made last, so its id follows those of the lights and signals.
    if (edge || layout.piece == P::FourWay) {
        lights();
        signals();
        if (auto obj = piece()) town.AddObject(*obj);
        return;
    }
    // Inside the town the piece takes its id first and joins the town last.
    std::unique_ptr<object::SceneObject> obj = piece();
    lights();
    signals();
    if (obj) town.AddObject(*obj);
}

void PlaceRoadRow(object::Scene& scene, Point3 start, int64_t n, HydrantSide side, BuildContext& ctx) {
    // start is the centre of the first road cell while the offset counts from that cell's edge,
    // hence the half cell taken off. The hydrant comes before the road and so gets the lower id.
    if (auto hydrant = DrawHydrant(n, side, ctx))
        Place(scene, ctx, "hydrant",
              {start.x - kHalfCell + hydrant->first, start.y + kHydrantHeight, start.z + hydrant->second}, 0);
    for (int64_t i = 0; i < n; ++i) {
        const float x = start.x + float(i) * kCell;
        // The model runs along z when unturned, as PlaceRoadColumn uses it, so a row needs the
        // quarter turn.
        Place(scene, ctx, "road_ln_1", {x, start.y, start.z}, kHalfPi);
        Place(scene, ctx, "light", {x, start.y + kLightHeight, start.z - kLightOffset}, kHalfPi);
        Place(scene, ctx, "light", {x, start.y + kLightHeight, start.z + kLightOffset}, -kHalfPi);
    }
}

void PlaceRoadColumn(object::Scene& scene, Point3 start, int64_t n, HydrantSide side, BuildContext& ctx) {
    // The same as in a row with the axes exchanged: the offset along the stretch goes to z, the
    // one across it to x.
    if (auto hydrant = DrawHydrant(n, side, ctx))
        Place(scene, ctx, "hydrant",
              {start.x + hydrant->second, start.y + kHydrantHeight, start.z - kHalfCell + hydrant->first}, 0);
    for (int64_t i = 0; i < n; ++i) {
        const float z = start.z + float(i) * kCell;
        Place(scene, ctx, "road_ln_1", {start.x, start.y, z}, 0);
        Place(scene, ctx, "light", {start.x - kLightOffset, start.y + kLightHeight, z}, kPi);
        Place(scene, ctx, "light", {start.x + kLightOffset, start.y + kLightHeight, z}, 0);
    }
}

void LayRoads(object::ServerScene& town, const Field& field, BuildContext& ctx) {
    // Crossings furnished so far against all the field has: a count that only
    // rises, where the row of the crossing taken last goes back and forth.
    const uint64_t cells = uint64_t(field.cols) * uint64_t(field.rows);
    const bool wanted = cells > kProgressCells && ProgressWanted();
    // The crossings are counted only when progress will be shown, which spares other builds a pass
    // over all cells.
    Progress progress("laying the roads",
                      wanted ? uint64_t(std::count(field.cells.begin(), field.cells.end(), '*')) : 0, wanted);
    std::vector<std::pair<int32_t, int32_t>> stack;
    auto found = [&](int32_t column, int32_t row) {
        // Only a newly entered crossing is furnished and pushed, so one reached both from the left
        // and from above is handled once.
        auto [it, added] = town.crossings.try_emplace({column, row}, MakeCrossing(column, row, field));
        if (!added) return;
        stack.push_back({column, row});
        PlaceCrossing(town, field, it->second, ctx);
    };
    found(0, 0);
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // Crossings found less those still waiting, the one just taken included: 1 at the first
        // round.
        progress.Update(town.crossings.size() - stack.size());
        // A copy, so nothing found adds to the crossings below can disturb it.
        const object::Crossing b = town.crossings.at({x, y});
        // Only right and down are followed, so each stretch is laid once, from its left or upper
        // end. A run that ends at the field's edge or at another kind of cell lays nothing.
        if (x != field.cols - 1) {
            int32_t x2 = x + 1;
            while (x2 < field.cols && field.At(x2, y) == '#') ++x2;
            if (x2 < field.cols && field.At(x2, y) == '*') {
                found(x2, y);
                // Rows grow with z, so on the top border Plus points into the town and on the
                // bottom border Minus does.
                const HydrantSide side = y == 0                ? HydrantSide::Plus
                                         : y == field.rows - 1 ? HydrantSide::Minus
                                                               : HydrantSide::Random;
                // From x = 2 to x2 = 5 there are 5 - 2 - 1 = 2 road cells, the first one cell
                // right of the crossing. Neighbouring crossings give 0, and nothing is laid.
                PlaceRoadRow(town, {b.x + kCell, b.y, b.z}, x2 - x - 1, side, ctx);
            }
        }
        if (y != field.rows - 1) {
            int32_t y2 = y + 1;
            while (y2 < field.rows && field.At(x, y2) == '#') ++y2;
            if (y2 < field.rows && field.At(x, y2) == '*') {
                found(x, y2);
                const HydrantSide side = x == 0                ? HydrantSide::Plus
                                         : x == field.cols - 1 ? HydrantSide::Minus
                                                               : HydrantSide::Random;
                PlaceRoadColumn(town, {b.x, b.y, b.z + kCell}, y2 - y - 1, side, ctx);
            }
        }
    }
    // Brings the display to 100% even if the walk reached fewer crossings than were counted.
    progress.Finish();
}

}  // namespace town
