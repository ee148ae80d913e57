#pragma once
// A frame's objects grouped into instanced draws: one group per mesh, mesh
// level and texture, in the order the groups first appear, cut into draws of at most
// `capacity` objects. Each draw reads its blocks from one window of a single
// buffer, contiguous at `stride` bytes from an offset that is a multiple of
// `alignment`, so one range binding serves the whole draw.
#include "scene/scene_object.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct DrawBatch {
    std::int32_t meshIndex = -1;
    std::int32_t textureIndex = -1;
    int level = 0;           // of the mesh's levels of detail
    std::size_t offset = 0;  // bytes, of the draw's first block
    int count = 0;
};

class DrawBatcher {
public:
    // capacity, stride and alignment are taken as at least 1; levels holds
    // each object's mesh level (empty: the full mesh for all).
    void LayOut(const std::vector<CSceneObject>& objects, int capacity, std::size_t stride, std::size_t alignment,
                const std::vector<int>& levels = {});

    std::vector<DrawBatch> batches;
    // Byte offset of each object's block, by its index in the frame's list.
    std::vector<std::size_t> offsets;
    // End of the last block.
    std::size_t bytes = 0;

private:
    struct Key {
        std::int32_t mesh, texture;
        int level;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    std::unordered_map<Key, std::size_t, KeyHash> groupOfKey;
    std::vector<std::size_t> groupOf, groupSize, groupFirstObject, groupFirstBatch, groupPlaced;
};
