/*
 * Fills the packed areas with objects. PlaceAreas gives each area a parent matrix and an object
 * budget, PlaceEntries walks the preset's entries in document order, and PlaceEntry decides on one
 * entry, picks its model and positions it. A building may get a roof, which is a further preset
 * placed by the same walk with the building's transform as parent. Random choices are drawn along
 * the way, so moving a draw or a test that skips one changes the town a seed gives. The text
 * functions at the end expand and cut the lists that such choices are made from.
 */
#include "placement.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "angles.h"
#include "logger.h"
#include "number_text.h"
#include "progress.h"

namespace town {
namespace {

constexpr float kCell = 10.4986f;
constexpr float kHalfCell = 5.2493f;

float FloatOr(pugi::xml_attribute a, float fallback) { return ScanFloat(a.value()).value_or(fallback); }

int64_t SizeOf(pugi::xml_node preset, const char* name) { return ScanInt(preset.attribute(name).value()).value_or(1); }

std::string ModelName(const object::SceneObject& obj) {
    // A name may fill the whole array and then has no terminating zero, so the length is bounded
    // by the array's size.
    return std::string(obj.modelName.data(), strnlen(obj.modelName.data(), obj.modelName.size()));
}

// visit returns false to stop.
template <typename Visit>
void ForEachEntry(pugi::xml_node preset, Visit visit) {
    // A null node has no children, so a preset that was not found ends here without a visit.
    for (pugi::xml_node child : preset.children())
        if (child.type() == pugi::node_element && !visit(child)) return;
}

const std::string& Pick(const std::vector<std::string>& tokens, Random& random) {
    // tokens must not be empty, as the remainder by 0 is undefined; SplitList keeps to that by
    // returning at least one token. A list of one still takes a draw. With 3 tokens a draw of
    // 32767 picks index 1.
    return tokens[size_t(random.Next()) % tokens.size()];
}

}  // namespace

std::vector<AreaCandidate> AreaCandidates(const GeneratorFiles& files) {
    std::vector<AreaCandidate> out;
    for (const auto& [name, preset] : files.areaPresets)
        out.push_back({name, SizeOf(preset, "width"), SizeOf(preset, "height")});
    return out;
}

void PlaceAreas(object::Scene& scene, const std::vector<PlacedArea>& areas, int32_t cols, int32_t rows,
                BuildContext& ctx) {
    Progress progress("placing the areas", areas.size(), uint64_t(cols) * uint64_t(rows) > kProgressCells);
    for (size_t i = 0; i < areas.size(); ++i) {
        const PlacedArea& a = areas[i];
        // The area's centre in a world whose origin is the middle of the field. Column 2, width 4
        // in a field of 10 columns: 4 * 10.4986 - 10 * 5.2493 = -10.4986, one cell left of the
        // middle.
        const float cx = (float(a.column) + float(a.width) * 0.5f) * kCell - float(cols) * kHalfCell;
        const float cz = (float(a.row) + float(a.height) * 0.5f) * kCell - float(rows) * kHalfCell;
        Matrix4 parent = kIdentity;
        // Moved first and turned second, on the right, so the preset turns about the area's own
        // centre and not about the world's origin.
        Translate(parent, cx, 0, cz);
        RotateY(parent, a.angle);
        auto it = ctx.files.areaPresets.find(a.presetName);
        // An area of 2 by 3 cells may hold 256 * 2 * 3 = 1536 objects. Sizes below 1 count as 1,
        // since a negative one would become huge as an unsigned number.
        PlacePreset(
            scene, it == ctx.files.areaPresets.end() ? pugi::xml_node() : it->second, parent, ctx, 0,
            kMaxObjectsPerCell * uint64_t(std::max<int64_t>(a.width, 1)) * uint64_t(std::max<int64_t>(a.height, 1)));
        progress.Update(i + 1);
    }
}

namespace {

// roofObjects counts what the roofs of one building of the top preset have
// placed so far, all levels together; nullptr while placing that top preset.
// objectsLeft: what the whole placement, roofs included, may still add.
void PlaceEntries(object::Scene& scene, pugi::xml_node preset, const Matrix4& parent, BuildContext& ctx, int depth,
                  size_t* roofObjects, size_t& objectsLeft) {
    // New for each preset placement, so names in a roof preset neither see nor replace those of
    // the preset below it.
    EntryMemory memory;
    ForEachEntry(preset, [&](pugi::xml_node entry) {
        // objectsLeft is shared by reference through all roof levels: once a roof uses it up, the
        // outer walks stop at their next entry too.
        if (objectsLeft == 0) {
            if (!ctx.presetObjectsCut)
                Logger::Instance().Write('W', "Scene",
                                         "a preset places more objects than its area holds; the rest is left out");
            ctx.presetObjectsCut = true;
            return false;
        }
        std::unique_ptr<object::SceneObject> obj = PlaceEntry(entry, parent, memory, ctx);
        if (!obj) return true;
        scene.AddObject(*obj);
        --objectsLeft;
        size_t ownRoofs = 0;
        // Each building of the top preset starts a count of its own; inside a roof the caller's
        // count goes on. The building itself is not counted, only what stands on it.
        size_t& placed = roofObjects ? *roofObjects : ownRoofs;
        if (roofObjects) ++placed;
        // Reaching a bound only keeps further roofs from starting; a roof preset already being
        // walked goes on until objectsLeft ends it.
        if (obj->type != 1 || depth >= kMaxRoofDepth || placed >= kMaxRoofObjects) return true;
        // Drawn before the roof is looked up, so a building without a roof entry uses the chance
        // as well.
        if (!(ctx.settings.roofProbability > ctx.Chance())) return true;
        auto roof = ctx.files.roofs.find(ModelName(*obj));
        if (roof == ctx.files.roofs.end()) return true;

        const float y = FloatOr(roof->second.attribute("y"), 0);
        const std::vector<std::string>& variants = ctx.variants.Split(roof->second.attribute("variants").value());
        const std::string name = Pick(variants, ctx.random) + ".xml";
        Matrix4 roofMatrix = obj->transform;
        // Element 13 is the y translation. The building's matrix already holds its turn and its
        // lift by half its height, so y counts from the building's origin, not from the ground.
        roofMatrix[13] += y;
        auto it = ctx.files.roofPresets.find(name);
        PlaceEntries(scene, it == ctx.files.roofPresets.end() ? pugi::xml_node() : it->second, roofMatrix, ctx,
                     depth + 1, &placed, objectsLeft);
        return true;
    });
}

}  // namespace

void PlacePreset(object::Scene& scene, pugi::xml_node preset, const Matrix4& parent, BuildContext& ctx, int depth,
                 size_t maxObjects) {
    PlaceEntries(scene, preset, parent, ctx, depth, nullptr, maxObjects);
}

std::unique_ptr<object::SceneObject> PlaceEntry(pugi::xml_node entry, const Matrix4& parent, EntryMemory& memory,
                                                BuildContext& ctx) {
    // Only entries placed earlier in the same preset are known here, so the order in the file
    // matters.
    if (pugi::xml_attribute inverse = entry.attribute("inverse-depend"))
        if (memory.entries.contains(inverse.value())) return nullptr;
    if (pugi::xml_attribute probability = entry.attribute("probability"))
        if (ctx.Chance() > FloatOr(probability, 1)) return nullptr;

    const pugi::xml_attribute depend = entry.attribute("depend");
    const auto remembered = depend ? memory.entries.find(depend.value()) : memory.entries.end();
    std::string model;
    // An entry with its own Model list is placed whether or not the entry it depends on was;
    // without a list it repeats that entry's model or is left out.
    if (pugi::xml_node list = entry.child("Model")) {
        model = Pick(ctx.variants.Tokens(list.attribute("variants").value(), ctx.files.variantLists), ctx.random);
    } else if (depend && remembered != memory.entries.end()) {
        model = remembered->second.model;
    } else {
        return nullptr;
    }

    std::unique_ptr<object::SceneObject> obj = ctx.catalogue.CreateObject(model);
    if (!obj) return nullptr;
    const pugi::xml_attribute name = entry.attribute("name");
    // Done only once the object exists, so an entry whose model was refused counts as absent. A
    // repeated name replaces the earlier one and clears its rotation.
    if (name) memory.entries[name.value()] = {model, {0, 0, 0}};

    const pugi::xml_node transform = entry.child("Transform");
    const std::array<float, 3> turn = ApplyTransform(*obj, transform, parent, ctx);
    if (depend && !transform.child("Rotate")) {
        // Looked up again: this entry's own name may be the one it depends on.
        auto inherited = memory.entries.find(depend.value());
        if (inherited != memory.entries.end()) {
            const auto& r = inherited->second.rotation;
            // Multiplied on the right, it turns the object about its own origin, just as a Rotate
            // of its own would have done before the parent was applied.
            Rotate(obj->transform, r[0], r[1], r[2]);
        }
    }
    // Keeps the entry's own Rotate only: a turn it inherited is not passed on to entries that
    // depend on it.
    if (name && *name.value()) memory.entries[name.value()].rotation = turn;
    return obj;
}

std::array<float, 3> ApplyTransform(object::SceneObject& obj, pugi::xml_node transform, const Matrix4& parent,
                                    BuildContext& ctx) {
    const pugi::xml_node translate = transform.child("Translate");
    // Raises the object by half its height, so that a mesh centred on its origin stands on the
    // ground at y 0.
    const float lift = obj.aabbHalf ? (*obj.aabbHalf)[1] : 0;
    Translate(obj.transform, FloatOr(translate.attribute("x"), 0), lift + FloatOr(translate.attribute("y"), 0),
              FloatOr(translate.attribute("z"), 0));
    float degrees = 0;
    if (pugi::xml_attribute angles = transform.child("Rotate").attribute("y"))
        degrees = ScanFloat(Pick(ctx.variants.Split(angles.value()), ctx.random).c_str()).value_or(0);
    const float a = degrees * kDegreesToRadians;
    Rotate(obj.transform, 0, a, 0);
    obj.transform = Multiply(parent, obj.transform);
    return {0, a, 0};
}

VariantExpansion ExpandVariants(std::string_view text, const std::map<std::string, std::string>& lists,
                                size_t& workLeft) {
    VariantExpansion out{std::string(text)};
    std::string& s = out.text;
    for (int expanded = 0;; ++expanded) {
        const size_t pos = s.find('@');
        if (pos == std::string::npos) break;
        if (expanded == kMaxVariantExpansions) {
            out.bounded = true;
            break;
        }
        const size_t blank = s.find(' ', pos);
        // A view into s, so it must be used before s is replaced at the end of the pass.
        const std::string_view key = blank == std::string::npos ? std::string_view(s).substr(pos + 1)
                                                                : std::string_view(s).substr(pos + 1, blank - pos - 1);
        const size_t restSize = blank == std::string::npos ? 0 : s.size() - blank - 1;
        const auto it = lists.find(std::string(key));
        const size_t listSize = it == lists.end() ? 0 : it->second.size();
        const size_t headSize = pos + restSize;
        // Measured before it is built: a list that names itself doubles every pass.
        const size_t newSize = headSize + (headSize > 0 ? 1 : 0) + listSize;
        // The test against workLeft also keeps the subtraction below from wrapping round.
        if (newSize > kMaxVariantTextBytes || newSize > workLeft) {
            out.bounded = true;
            break;
        }
        workLeft -= newSize;
        std::string next;
        next.reserve(newSize);
        // The list's text goes to the end, not to where the reference stood: "a @b c" with b as "x
        // y" becomes "a c x y", 3 + 1 + 3 = 7 bytes. An unknown name just drops out.
        next.append(s, 0, pos);
        if (blank != std::string::npos) next.append(s, blank + 1);
        if (!next.empty()) next += ' ';
        if (it != lists.end()) next += it->second;
        s = std::move(next);
    }
    return out;
}

std::string ExpandVariants(const std::string& text, const std::map<std::string, std::string>& lists) {
    size_t unlimited = SIZE_MAX;
    return ExpandVariants(text, lists, unlimited).text;
}

std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (true) {
        const size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            tokens.push_back(text.substr(start));
            break;
        }
        tokens.push_back(text.substr(start, blank - start));
        start = text.find_first_not_of(' ', blank);
        if (start == std::string::npos) {
            tokens.push_back("");
            break;
        }
    }
    // For " a  b " the loop gives an empty token, "a", "b" and another empty one, and the last is
    // removed here. A single empty token stays, so the result is never empty.
    if (tokens.size() > 1 && tokens.back().empty()) tokens.pop_back();
    return tokens;
}

}  // namespace town
