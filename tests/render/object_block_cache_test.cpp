/*
 * Checks two steps between the visible objects and their draws. The cache keeps each object's
 * computed block from one pass to the next and recomputes it only when its inputs change or
 * everything is marked dirty. The batcher gives each object a place in one buffer and groups the
 * places into draws that share mesh, texture and level. The cache tests run whole passes through
 * the fixture's Frame; the batcher tests check the layout by its rules as well as by exact
 * numbers.
 */
#include <gtest/gtest.h>

#include "scene/draw_batches.h"
#include "scene/object_block_cache.h"

#include <set>

namespace {

// Row 3 of the matrix is the translation, so a different x stands for an object that has moved.
CSceneObject Object(int id, float x = 0, int mesh = 0, int texture = 0) {
    CSceneObject o;
    o.id = id;
    o.meshIndex = mesh;
    o.textureIndex = texture;
    o.modelMatrix.m[3][0] = x;
    return o;
}

struct CacheFixture : ::testing::Test {
    // One pass over the frame's objects; returns the blocks computed in it.
    long long Frame(const std::vector<CSceneObject>& visible) {
        // Both counters run on over the cache's life, so the work of one pass is the difference
        // across it.
        const long long before = cache.Created() + cache.Refilled();
        blocks.clear();
        // Each block is copied as soon as it is prepared, because a later object with the same id
        // refills the same cache entry.
        for (const CSceneObject& o : visible) blocks.push_back(cache.Prepare(o, view));
        // Ends the pass and drops the entries that were not prepared in it; the size checks after
        // a smaller frame rely on this.
        cache.EndPass();
        return cache.Created() + cache.Refilled() - before;
    }
    ObjectBlockCache cache;
    Mat4 view = Mat4::Translation({0, 0, -10});
    std::vector<PerObjectBlock> blocks;
};

TEST_F(CacheFixture, UnchangedSecondFrameComputesNothing) {
    const std::vector<CSceneObject> scene = {Object(1), Object(2), Object(3)};
    EXPECT_EQ(Frame(scene), 3);
    EXPECT_EQ(cache.Created(), 3);
    EXPECT_EQ(Frame(scene), 0);
    EXPECT_EQ(cache.Created(), 3);
}

TEST_F(CacheFixture, MovedObjectIsRefilledOnceWithItsNewMatrix) {
    Frame({Object(1), Object(2)});
    EXPECT_EQ(Frame({Object(1), Object(2, 5.0f)}), 1);
    EXPECT_EQ(cache.Refilled(), 1);
    EXPECT_FLOAT_EQ(blocks[1].modelView.m[3][0], 5.0f);
    EXPECT_FLOAT_EQ(blocks[1].modelView.m[3][2], -10.0f) << "the view is applied";
    EXPECT_EQ(Frame({Object(1), Object(2, 5.0f)}), 0);
}

TEST_F(CacheFixture, CameraChangeRefillsEachDrawnObjectWithTheNewView) {
    Frame({Object(1), Object(2)});
    // The mark lasts until an object is next prepared: the following frame refills both objects
    // with the new view, and the one after it computes nothing.
    cache.MarkAllDirty();
    view = Mat4::Translation({0, 0, -20});
    EXPECT_EQ(Frame({Object(1), Object(2)}), 2);
    EXPECT_FLOAT_EQ(blocks[0].modelView.m[3][2], -20.0f);
    EXPECT_EQ(Frame({Object(1), Object(2)}), 0);
}

TEST_F(CacheFixture, ObjectsLeftOutOfAPassAreForgotten) {
    Frame({Object(1), Object(2), Object(3)});
    Frame({Object(1)});
    EXPECT_EQ(cache.Size(), 1u) << "nothing is kept for objects out of view";
    EXPECT_EQ(Frame({Object(1), Object(2)}), 1) << "object 2 is computed anew on its return";
    EXPECT_EQ(cache.Size(), 2u);
    Frame({});
    EXPECT_EQ(cache.Size(), 0u);
}

TEST_F(CacheFixture, FieldsOutsideTheBlockDoNotDirty) {
    CSceneObject o = Object(1);
    Frame({o});
    // Texture, level and node are not part of the block, so changing them costs no refill. The
    // diffuse colour and the box size changed further down are, and each causes one.
    o.textureIndex = 4;
    o.lodLevel = 3;
    o.nodeId = 9;
    EXPECT_EQ(Frame({o}), 0);
    o.material.diffuse.x = 0.1f;
    EXPECT_EQ(Frame({o}), 1);
    EXPECT_FLOAT_EQ(blocks[0].diffuse.x, 0.1f);
    EXPECT_FLOAT_EQ(blocks[0].diffuse.w, 1.0f);
    o.aabbHalf.y = 2.0f;
    EXPECT_EQ(Frame({o}), 1);
}

// Entries are keyed by id alone, so a and b share one and each finds the other's contents. The
// first pass creates once and refills once, the second refills twice; the blocks are right, but
// nothing is saved.
TEST_F(CacheFixture, OneIdInTwoNodesIsRefilledInTurnEachWithItsOwnBlock) {
    CSceneObject a = Object(7, 1.0f), b = Object(7, 2.0f);
    b.nodeId = 2;
    EXPECT_EQ(Frame({a, b}), 2);
    EXPECT_EQ(Frame({a, b}), 2);
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_FLOAT_EQ(blocks[0].modelView.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(blocks[1].modelView.m[3][0], 2.0f);
}

// The bytes from one object's block to the next within a draw. It is no multiple of 256, so with
// that alignment draws of one object start at 0, 256 and 512, with gaps between them.
constexpr std::size_t kStride = 112;

// Every object has a block of its own, inside its draw's window, in a draw of
// its own mesh and texture.
void ExpectSoundLayout(const DrawBatcher& b, const std::vector<CSceneObject>& objects, int capacity,
                       std::size_t alignment) {
    // Holds the offsets met so far; insert reports false for one already present, which means two
    // objects share a block.
    std::set<std::size_t> seen;
    int drawn = 0;
    for (const DrawBatch& batch : b.batches) {
        EXPECT_EQ(batch.offset % alignment, 0u);
        EXPECT_GE(batch.count, 1);
        EXPECT_LE(batch.count, capacity);
        drawn += batch.count;
    }
    EXPECT_EQ(drawn, int(objects.size()));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_TRUE(seen.insert(b.offsets[i]).second) << "object " << i << " shares a block";
        EXPECT_LE(b.offsets[i] + kStride, b.bytes);
        int owners = 0;
        for (const DrawBatch& batch : b.batches) {
            // The window is half open: the byte just past a draw's last block may already belong
            // to the next draw.
            const bool inside = b.offsets[i] >= batch.offset && b.offsets[i] < batch.offset + batch.count * kStride;
            if (!inside) continue;
            ++owners;
            // The offset within the window has to be a whole number of strides, since a draw
            // reaches its blocks by index.
            EXPECT_EQ((b.offsets[i] - batch.offset) % kStride, 0u);
            EXPECT_EQ(batch.meshIndex, objects[i].meshIndex);
            EXPECT_EQ(batch.textureIndex, objects[i].textureIndex);
        }
        // One owner exactly: with none the object would not be drawn, and with two the windows
        // would overlap.
        EXPECT_EQ(owners, 1) << "object " << i;
    }
}

TEST(DrawBatches, MeshLevelsOfOneModelAreDrawsOfTheirOwn) {
    const std::vector<CSceneObject> objects = {Object(1, 0, 5, 1), Object(2, 0, 5, 1), Object(3, 0, 5, 1)};
    DrawBatcher b;
    // The last argument gives a level for each object. Objects 1 and 3 share level 0 and so a
    // draw, while object 2 at level 2 gets its own, although mesh and texture are the same for all
    // three.
    b.LayOut(objects, 128, kStride, 1, {0, 2, 0});
    ASSERT_EQ(b.batches.size(), 2u);
    EXPECT_EQ(b.batches[0].level, 0);
    EXPECT_EQ(b.batches[0].count, 2);
    EXPECT_EQ(b.batches[1].level, 2);
    EXPECT_EQ(b.batches[1].count, 1);
    EXPECT_EQ(b.offsets[1], b.batches[1].offset);
    ExpectSoundLayout(b, objects, 128, 1);
    b.LayOut(objects, 128, kStride, 1);
    ASSERT_EQ(b.batches.size(), 1u) << "without levels, the full mesh for all";
    EXPECT_EQ(b.batches[0].level, 0);
}

TEST(DrawBatches, GroupsByMeshAndTextureInOrderOfFirstAppearance) {
    const std::vector<CSceneObject> objects = {Object(1, 0, 5, 1), Object(2, 0, 3, 1), Object(3, 0, 5, 1),
                                               Object(4, 0, 5, 2), Object(5, 0, 3, 1), Object(6, 0, -1, 0)};
    DrawBatcher b;
    b.LayOut(objects, 128, kStride, 1);
    ASSERT_EQ(b.batches.size(), 4u);
    // Objects 1 and 3 form the first group, 2 and 5 the second, 4 the third for its other texture,
    // and 6 the last; a mesh of -1 is grouped like any other.
    const int expected[4][3] = {{5, 1, 2}, {3, 1, 2}, {5, 2, 1}, {-1, 0, 1}};  // mesh, texture, count
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.batches[i].meshIndex, expected[i][0]);
        EXPECT_EQ(b.batches[i].textureIndex, expected[i][1]);
        EXPECT_EQ(b.batches[i].count, expected[i][2]);
    }
    EXPECT_EQ(b.offsets[0], 0u);
    EXPECT_EQ(b.offsets[2], kStride) << "same model, next slot of the same draw";
    // An alignment of 1 leaves no gaps, so the six blocks take 6 x 112 = 672 bytes.
    EXPECT_EQ(b.bytes, objects.size() * kStride);
    ExpectSoundLayout(b, objects, 128, 1);
}

TEST(DrawBatches, CutsLargeGroupsAndAlignsEveryDrawsStart) {
    struct Case {
        int objects, models, capacity;
        std::size_t alignment;
        std::size_t draws;
    };
    const Case cases[] = {
        {300, 1, 128, 256, 3},                     // 128 + 128 + 44
        {128, 1, 128, 256, 1},                     // exactly full
        {10, 10, 128, 256, 10}, {7, 2, 1, 16, 7},  // a shader with a single block: one object a draw
        {5, 1, 0, 0, 5},                           // nonsense limits taken as 1
        {0, 1, 128, 256, 0},
    };
    for (const Case& c : cases) {
        // Names the case in failures raised inside ExpectSoundLayout, which does not know which
        // one it is checking.
        SCOPED_TRACE(std::to_string(c.objects) + " objects, capacity " + std::to_string(c.capacity));
        std::vector<CSceneObject> objects;
        // The models take turns, so with two of them the meshes run 0, 1, 0, 1 and objects of one
        // group are not neighbours in the list.
        for (int i = 0; i < c.objects; ++i) objects.push_back(Object(i, 0, i % c.models));
        DrawBatcher b;
        b.LayOut(objects, c.capacity, kStride, c.alignment);
        EXPECT_EQ(b.batches.size(), c.draws);
        // The limits are raised to 1 here too, as the helper takes a remainder by the alignment,
        // which is undefined for 0.
        ExpectSoundLayout(b, objects, std::max(c.capacity, 1), std::max<std::size_t>(c.alignment, 1));
        // Laying out again reuses the scratch state and gives the same answer.
        const std::vector<std::size_t> offsets = b.offsets;
        // This call writes the offsets again, so the earlier ones had to be copied for the
        // comparison.
        b.LayOut(objects, c.capacity, kStride, c.alignment);
        EXPECT_EQ(b.offsets, offsets);
    }
}

}  // namespace
