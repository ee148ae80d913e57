#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "build_context.h"
#include "field.h"
#include "matrix.h"
#include "scene.h"

namespace town {

// Bounds for endless inputs: roof levels (variant expansion: variant_choices.h),
// objects an area's preset may place per field cell of the area, roofs
// included; a preset of a few cells that holds half a million entries would
// otherwise multiply them by every area it is chosen for.
constexpr int kMaxRoofDepth = 8;
constexpr size_t kMaxObjectsPerCell = 256;
// Objects the roofs of one building may add, all levels together: a roof
// preset holding several of its own buildings would grow as a power of the
// depth.
constexpr size_t kMaxRoofObjects = 1024;

// What one preset placement remembers of its named entries.
struct EntryMemory {
    struct Entry {
        std::string model;
        std::array<float, 3> rotation{};  // rx, ry, rz in radians
    };
    std::map<std::string, Entry> entries;
};

// The area presets as the packing sees them: names ascending, sizes from
// width and height ("%i", 1 when absent or unreadable).
std::vector<AreaCandidate> AreaCandidates(const GeneratorFiles& files);

// Every packed area's preset at the area's place in the world; cols and rows
// are the trimmed field's size.
void PlaceAreas(object::Scene& scene, const std::vector<PlacedArea>& areas, int32_t cols, int32_t rows,
                BuildContext& ctx);

// Every entry of the Preset element under the parent matrix, with roofs on the
// buildings. depth counts roof levels; from kMaxRoofDepth on no roof is placed.
// At most maxObjects objects, roofs included; the first entry that finds
// none left logs once per build and ends the placement.
void PlacePreset(object::Scene& scene, pugi::xml_node preset, const Matrix4& parent, BuildContext& ctx, int depth = 0,
                 size_t maxObjects = SIZE_MAX);

// One entry's object, or nothing when its conditions say so.
std::unique_ptr<object::SceneObject> PlaceEntry(pugi::xml_node entry, const Matrix4& parent, EntryMemory& memory,
                                                BuildContext& ctx);

// Moves the object by the Translate offsets plus its own half-extent y, turns it
// by one of the Rotate y angles, puts it under the parent; returns (0, a, 0).
std::array<float, 3> ApplyTransform(object::SceneObject& obj, pugi::xml_node transform, const Matrix4& parent,
                                    BuildContext& ctx);

struct VariantExpansion {
    std::string text;
    bool bounded = false;  // a bound stopped it; references may be left
};

// Replaces "@name" references by the named lists' texts: at most
// kMaxVariantExpansions of them, none that would make the text longer than
// kMaxVariantTextBytes or copy more than workLeft bytes (decreased by what it
// copies); what is left stays as it is.
VariantExpansion ExpandVariants(std::string_view text, const std::map<std::string, std::string>& lists,
                                size_t& workLeft);
// The same without a limit on the work.
std::string ExpandVariants(const std::string& text, const std::map<std::string, std::string>& lists);

// Cuts at every run of blanks; a leading run gives an empty first token, a
// trailing run no empty last one; an empty text gives one empty token.
std::vector<std::string> SplitList(const std::string& text);

}  // namespace town
