/*
 * Keeps one computed block per object id, stamped with the pass that last asked for it. Prepare
 * compares the object's inputs but not the view, so MarkAllDirty must be called when the camera
 * changes. EndPass drops entries without the current stamp and starts the next pass.
 */
#include "scene/object_block_cache.h"

#include <iterator>

bool SameBlockInputs(const CSceneObject& a, const CSceneObject& b) {
    return a.id == b.id && a.meshIndex == b.meshIndex && a.material == b.material && a.modelMatrix == b.modelMatrix &&
           a.aabbHalf == b.aabbHalf;
}

const PerObjectBlock& ObjectBlockCache::Prepare(const CSceneObject& object, const Mat4& view) {
    auto [found, isNew] = entries.try_emplace(object.id);
    Entry& entry = found->second;
    entry.pass = pass;
    if (isNew) {
        ++created;
    } else {
        // The flag is only ever raised here, so a mark from MarkAllDirty survives an unchanged
        // object.
        if (!SameBlockInputs(entry.object, object)) entry.dirty = true;
        if (!entry.dirty) return entry.block;
        ++refilled;
    }
    entry.object = object;
    entry.block = MakePerObjectBlock(view, object.modelMatrix, object.material);
    entry.dirty = false;
    return entry.block;
}

void ObjectBlockCache::MarkAllDirty() {
    for (auto& [id, entry] : entries) entry.dirty = true;
}

void ObjectBlockCache::EndPass() {
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.pass == pass ? std::next(it) : entries.erase(it);
    ++pass;
}
