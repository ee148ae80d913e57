#pragma once
// One PerObjectBlock buffer per object id ever drawn, refilled only when the
// object or the camera changed since it was last filled.
#include "scene/scene_object.h"

#include <cstddef>
#include <cstdint>
#include <map>

// What the cache asks of the graphics side; a GL renderer creates and fills
// uniform buffers, a test counts the calls.
class BlockUploader {
public:
    virtual unsigned CreateBuffer() = 0;
    virtual void Fill(unsigned buffer, const CSceneObject& object) = 0;

protected:
    ~BlockUploader() = default;
};

// The inputs of an object's block: id, mesh, material, model matrix, half sizes.
bool SameBlockInputs(const CSceneObject& a, const CSceneObject& b);

class ObjectBufferCache {
public:
    struct Entry {
        CSceneObject object;
        bool dirty = false;
        unsigned buffer = 0;
    };

    // The buffer to bind for this object, created or refilled as needed.
    unsigned Prepare(const CSceneObject& object, BlockUploader& uploader);
    // Every model-view matrix depends on the camera.
    void MarkAllDirty();
    std::size_t Size() const { return entries.size(); }

private:
    std::map<std::int32_t, Entry> entries;
};
