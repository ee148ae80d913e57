#pragma once
// A frame's objects grouped into instanced draws: one group per mesh and
// texture, in the order the groups first appear, cut into draws of at most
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
    std::size_t offset = 0;  // bytes, of the draw's first block
    int count = 0;
};

class DrawBatcher {
public:
    // capacity, stride and alignment are taken as at least 1.
    void LayOut(const std::vector<CSceneObject>& objects, int capacity, std::size_t stride, std::size_t alignment);

    std::vector<DrawBatch> batches;
    // Byte offset of each object's block, by its index in the frame's list.
    std::vector<std::size_t> offsets;
    // End of the last block.
    std::size_t bytes = 0;

private:
    std::unordered_map<std::uint64_t, std::size_t> groupOfKey;
    std::vector<std::size_t> groupOf, groupSize, groupFirstObject, groupFirstBatch, groupPlaced;
};
