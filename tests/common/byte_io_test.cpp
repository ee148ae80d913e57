/*
 * Tests the byte writer and reader on fixed buffers: little-endian layout, a round trip, and the
 * rule that the first access that does not fit fails the object for good.
 */
#include "byte_reader.h"
#include "byte_writer.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ByteWriter, WritesLittleEndianWithoutRelyingOnLayout) {
    // 15 bytes are 1 + 2 + 4 + 4 + 4, an exact fit. 1.0f is 0x3f800000 and -2 is 0xfffffffe, each
    // stored lowest byte first.
    std::array<uint8_t, 15> out{};
    wire::ByteWriter w(out);
    w.U8(0xab);
    w.U16(0x1234);
    w.U32(0xdeadbeef);
    w.F32(1.0f);
    w.I32(-2);
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.Position(), out.size());
    const std::array<uint8_t, 15> expected{0xab, 0x34, 0x12, 0xef, 0xbe, 0xad, 0xde, 0x00,
                                           0x00, 0x80, 0x3f, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(out, expected);
}

TEST(ByteWriter, AWriteThatDoesNotFitWritesNothingAndSticks) {
    std::array<uint8_t, 5> out{};
    // A filler that none of the writes contain, so a partly written U32 would show.
    out.fill(0x55);
    wire::ByteWriter w(out);
    w.U16(0x0102);
    w.U32(0x03040506);  // 4 bytes into 3
    EXPECT_FALSE(w.Ok());
    w.U8(7);  // would fit, but the writer has failed
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(w.Position(), 2u);
    EXPECT_EQ(out[2], 0x55);
    EXPECT_EQ(out[4], 0x55);
}

TEST(ByteReader, ReadsBackWhatTheWriterWrote) {
    std::array<uint8_t, 13> buf{};
    wire::ByteWriter w(buf);
    w.U8(200);
    w.U16(65535);
    w.I32(-123456);
    // -0.25 is exact in binary, so plain equality is right.
    w.F32(-0.25f);
    w.U16(7);
    wire::ByteReader r(buf);
    EXPECT_EQ(r.U8(), 200);
    EXPECT_EQ(r.U16(), 65535);
    EXPECT_EQ(r.I32(), -123456);
    EXPECT_EQ(r.F32(), -0.25f);
    EXPECT_EQ(r.U16(), 7);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteReader, NeverReadsPastTheEndAndTheErrorSticks) {
    const std::vector<uint8_t> storage{1, 2, 3, 0xee};
    // The reader sees only three bytes; the fourth must never be read.
    wire::ByteReader r{std::span(storage).first(3)};
    EXPECT_EQ(r.U16(), 0x0201);
    // Four bytes are asked for and one is left: the result is 0 and the position stays at 2.
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.U8(), 0);  // one byte is left, but the reader has failed
    EXPECT_EQ(r.Position(), 2u);
    // Filled with nines to show that a failed reader clears the caller's buffer rather than
    // leaving it as it was.
    std::array<uint8_t, 2> out{9, 9};
    r.Bytes(out);
    EXPECT_EQ(out, (std::array<uint8_t, 2>{0, 0}));
}

TEST(ByteReader, EmptyInput) {
    wire::ByteReader r({});
    EXPECT_EQ(r.F32(), 0.0f);
    EXPECT_FALSE(r.Ok());
}

}  // namespace
