/*
 * Checks that an object gets one buffer, refilled when a value its block holds changes and left
 * alone on a plain redraw. Frame hands the visible objects to the cache one by one, and the
 * counting uploader records what the cache asks for. Frame empties the fill list first, so fills
 * describes the last frame, while created and the cache itself carry over between the frames of
 * one test.
 */
#include <gtest/gtest.h>

#include "scene/object_buffer_cache.h"

namespace {

struct CountingUploader : BlockUploader {
    // Names count up from 1, so a buffer's number shows the order in which the cache asked for it.
    unsigned CreateBuffer() override { return ++created; }
    void Fill(unsigned buffer, const CSceneObject& object) override { fills.push_back({buffer, object.id}); }
    unsigned created = 0;
    std::vector<std::pair<unsigned, int>> fills;
};

struct CacheFixture : ::testing::Test {
    void Frame(const std::vector<CSceneObject>& visible) {
        uploader.fills.clear();
        for (const CSceneObject& o : visible) buffers.push_back(cache.Prepare(o, uploader));
    }
    static CSceneObject Object(int id, float x = 0) {
        CSceneObject o;
        o.id = id;
        o.modelMatrix.m[3][0] = x;
        return o;
    }
    ObjectBufferCache cache;
    CountingUploader uploader;
    std::vector<unsigned> buffers;
};

TEST_F(CacheFixture, UnchangedSecondFrameUploadsNothing) {
    const std::vector<CSceneObject> scene = {Object(1), Object(2), Object(3)};
    Frame(scene);
    EXPECT_EQ(uploader.created, 3u);
    EXPECT_EQ(uploader.fills.size(), 3u);
    Frame(scene);
    EXPECT_TRUE(uploader.fills.empty());
    EXPECT_EQ(uploader.created, 3u);
}

TEST_F(CacheFixture, MovedObjectIsRefilledOnceIntoItsOwnBuffer) {
    Frame({Object(1), Object(2)});
    Frame({Object(1), Object(2, 5.0f)});
    ASSERT_EQ(uploader.fills.size(), 1u);
    EXPECT_EQ(uploader.fills[0], (std::pair<unsigned, int>{2, 2}));
    Frame({Object(1), Object(2, 5.0f)});
    EXPECT_TRUE(uploader.fills.empty());
}

TEST_F(CacheFixture, CameraChangeRefillsEachEntryAtItsNextDraw) {
    Frame({Object(1), Object(2)});
    cache.MarkAllDirty();
    Frame({Object(1)});
    EXPECT_EQ(uploader.fills.size(), 1u);
    Frame({Object(1), Object(2)});
    ASSERT_EQ(uploader.fills.size(), 1u) << "object 2 stayed dirty while out of view";
    EXPECT_EQ(uploader.fills[0].second, 2);
}

TEST_F(CacheFixture, FieldsOutsideTheBlockDoNotDirty) {
    CSceneObject o = Object(1);
    Frame({o});
    o.textureIndex = 4;
    o.lodLevel = 3;
    o.nodeId = 9;
    Frame({o});
    EXPECT_TRUE(uploader.fills.empty());
    o.material.diffuse.x = 0.1f;
    Frame({o});
    EXPECT_EQ(uploader.fills.size(), 1u);
    o.aabbHalf.y = 2.0f;
    Frame({o});
    // Frame emptied the list, so this 1 is a new refill: the half size belongs to the block.
    EXPECT_EQ(uploader.fills.size(), 1u);
}

TEST_F(CacheFixture, OneIdInTwoNodesSharesOneBufferRefilledInTurn) {
    CSceneObject a = Object(7, 1.0f), b = Object(7, 2.0f);
    b.nodeId = 2;
    Frame({a, b});
    EXPECT_EQ(uploader.created, 1u);
    EXPECT_EQ(uploader.fills.size(), 2u);
    Frame({a, b});
    // Each object finds the other's matrix in the shared buffer, so even an unchanged scene costs
    // two fills a frame.
    EXPECT_EQ(uploader.fills.size(), 2u);
    EXPECT_EQ(cache.Size(), 1u);
}

}  // namespace
