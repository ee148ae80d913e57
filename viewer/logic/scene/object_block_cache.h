#pragma once
// The PerObjectBlock of each object drawn in the last pass, recomputed only
// when the object or the camera changed since. Objects a pass does not draw
// are forgotten at its end, so nothing outlives the frame that drew it.
#include "blocks/uniform_blocks.h"
#include "scene/scene_object.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

// The inputs of an object's block: id, mesh, material, model matrix, half sizes.
bool SameBlockInputs(const CSceneObject& a, const CSceneObject& b);

class ObjectBlockCache {
public:
    // The object's block for a pass with this view; valid until EndPass.
    const PerObjectBlock& Prepare(const CSceneObject& object, const Mat4& view);
    // Every model-view matrix depends on the camera.
    void MarkAllDirty();
    // Drops the entries of objects this pass did not prepare.
    void EndPass();

    std::size_t Size() const { return entries.size(); }
    // Blocks computed for an object seen for the first time, and again for a dirty one.
    long long Created() const { return created; }
    long long Refilled() const { return refilled; }

private:
    struct Entry {
        CSceneObject object;
        PerObjectBlock block;
        std::uint64_t pass = 0;
        bool dirty = false;
    };
    std::unordered_map<std::int32_t, Entry> entries;
    std::uint64_t pass = 1;
    long long created = 0;
    long long refilled = 0;
};
