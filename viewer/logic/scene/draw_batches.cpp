/*
 * Lays out a frame's objects in one buffer in three passes. The first gives each object a group by
 * mesh, texture and level and counts the groups; the second cuts each group into batches and
 * places them; the third gives each object its slot in its group's batches. The working vectors
 * are members, so their storage is reused from frame to frame.
 */
#include "scene/draw_batches.h"

#include <algorithm>

namespace {

std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

}  // namespace

std::size_t DrawBatcher::KeyHash::operator()(const Key& key) const {
    // The casts through uint32 keep an index of -1 from spreading its sign bits over the other
    // half.
    const std::uint64_t packed = std::uint64_t(std::uint32_t(key.mesh)) << 32 | std::uint32_t(key.texture);
    return std::hash<std::uint64_t>()(packed ^ (std::uint64_t(unsigned(key.level)) * 0x9E3779B97F4A7C15ull));
}

void DrawBatcher::LayOut(const std::vector<CSceneObject>& objects, int capacity, std::size_t stride,
                         std::size_t alignment, const std::vector<int>& levels) {
    const auto perDraw = std::size_t(std::max(capacity, 1));
    stride = std::max<std::size_t>(stride, 1);
    alignment = std::max<std::size_t>(alignment, 1);
    batches.clear();
    offsets.assign(objects.size(), 0);
    groupOfKey.clear();
    groupOf.resize(objects.size());
    groupSize.clear();
    groupFirstObject.clear();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const int level = i < levels.size() ? levels[i] : 0;
        const auto [found, isNew] =
            groupOfKey.try_emplace(Key{objects[i].meshIndex, objects[i].textureIndex, level}, groupSize.size());
        if (isNew) {
            groupSize.push_back(0);
            groupFirstObject.push_back(i);
        }
        groupOf[i] = found->second;
        ++groupSize[found->second];
    }

    groupFirstBatch.assign(groupSize.size(), 0);
    std::size_t end = 0;
    for (std::size_t group = 0; group < groupSize.size(); ++group) {
        groupFirstBatch[group] = batches.size();
        const std::size_t firstIndex = groupFirstObject[group];
        const CSceneObject& first = objects[firstIndex];
        const int level = firstIndex < levels.size() ? levels[firstIndex] : 0;
        for (std::size_t left = groupSize[group]; left > 0;) {
            const std::size_t count = std::min(left, perDraw);
            // Only a batch's start is aligned. With capacity 2, stride 100 and alignment 256, a
            // group of three gets batches at 0 and 256, and bytes ends at 356.
            const std::size_t offset = AlignUp(end, alignment);
            batches.push_back({first.meshIndex, first.textureIndex, level, offset, int(count)});
            end = offset + count * stride;
            left -= count;
        }
    }
    bytes = end;

    groupPlaced.assign(groupSize.size(), 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::size_t group = groupOf[i];
        const std::size_t slot = groupPlaced[group]++;
        // A group's batches are consecutive and all but its last are full, so division finds the
        // batch: in that example slot 2 is batch 1, place 0, offset 256.
        offsets[i] = batches[groupFirstBatch[group] + slot / perDraw].offset + slot % perDraw * stride;
    }
}
