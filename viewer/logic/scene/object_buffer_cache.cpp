/*
 * Keeps one buffer per object id, filled on creation and refilled when the object's inputs differ
 * or MarkAllDirty has flagged it. Prepare is given no view, so a camera change must be announced
 * through MarkAllDirty.
 */
#include "scene/object_buffer_cache.h"

bool SameBlockInputs(const CSceneObject& a, const CSceneObject& b) {
    return a.id == b.id && a.meshIndex == b.meshIndex && a.material == b.material && a.modelMatrix == b.modelMatrix &&
           a.aabbHalf == b.aabbHalf;
}

unsigned ObjectBufferCache::Prepare(const CSceneObject& object, BlockUploader& uploader) {
    auto found = entries.find(object.id);
    if (found == entries.end()) {
        Entry entry{object, false, uploader.CreateBuffer()};
        uploader.Fill(entry.buffer, object);
        return entries.emplace(object.id, entry).first->second.buffer;
    }
    Entry& entry = found->second;
    if (!SameBlockInputs(entry.object, object)) entry.dirty = true;
    if (entry.dirty) {
        uploader.Fill(entry.buffer, object);
        // The next call compares against this copy, so it must match what the buffer was filled
        // from.
        entry.object = object;
        entry.dirty = false;
    }
    return entry.buffer;
}

void ObjectBufferCache::MarkAllDirty() {
    for (auto& [id, entry] : entries) entry.dirty = true;
}
