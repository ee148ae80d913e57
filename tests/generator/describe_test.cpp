/*
 * Checks that Describe turns a scene object into a wire record: position and turn are recovered
 * from the transform matrix, the id, type, name and extents come from the object, and the node id
 * is reset to 0. The first test also encodes the record and checks selected bytes of its layout.
 */
#include "describe.h"

#include <gtest/gtest.h>

#include <cstring>

#include "matrix.h"

namespace {

TEST(Describe, FillsTheRecordFromTheObject) {
    static const object::HalfExtents half{1.5f, 2.5f, 3.5f};
    object::SceneObject o;
    o.id = 0x01020304;
    o.type = 5;
    o.aabbHalf = &half;
    std::memcpy(o.modelName.data(), "abcdefghijklmnop", 16);  // 16 bytes, no terminating zero
    town::Translate(o.transform, 10, 2.5f, -20);
    town::RotateY(o.transform, 90 * 0.017453292f);

    wire::ObjectRecord r;
    r.nodeId = 99;  // whatever was there before is cleared
    object::Describe(o, r);
    EXPECT_EQ(r.id, 0x01020304u);
    EXPECT_EQ(r.type, 5);
    EXPECT_EQ(r.position, (std::array<float, 3>{10, 2.5f, -20}));
    EXPECT_EQ(r.turn, 90);
    EXPECT_EQ(r.ModelName(), "abcdefghijklmnop");
    EXPECT_EQ(r.halfExtents, half);
    EXPECT_EQ(r.nodeId, 0u);

    const auto bytes = r.Encode();
    uint8_t x = 0;
    // The last byte of a record is the XOR of the 95 bytes before it.
    for (size_t i = 0; i < 95; ++i) x ^= bytes[i];
    EXPECT_EQ(bytes[95], x);
    // Little-endian, so 0x01020304 starts with 0x04.
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_EQ(std::memcmp(&bytes[21], "abcdefghijklmnop", 16), 0);
}

TEST(Describe, ObjectAtTheOriginTurnedBy0_90_180) {
    // A half turn reads back as -180, not 180.
    for (auto [degrees, turn] : {std::pair{0.0f, 0.0f}, {90.0f, 90.0f}, {180.0f, -180.0f}}) {
        object::SceneObject o;
        town::Rotate(o.transform, 0, degrees * 0.017453292f, 0);
        wire::ObjectRecord r;
        object::Describe(o, r);
        EXPECT_EQ(r.turn, turn) << degrees;
        EXPECT_EQ(r.halfExtents, (std::array<float, 3>{0, 0, 0}));  // no model extents known
    }
}

}  // namespace
