#include "reply_buffers.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(ReplyBuffers, GivesBackEmptyBuffersWithinItsLimits) {
    struct Case {
        const char* name;
        std::vector<size_t> given;  // capacities, in order
        size_t keptBytes;
    };
    // Limits: 1000 bytes in all, 600 the largest buffer.
    const Case cases[] = {
        {"one kept", {500}, 500},
        {"up to the total", {500, 400, 300}, 900},
        {"larger than the largest kept", {601}, 0},
        {"empty ones are nothing", {0}, 0},
    };
    for (const Case& k : cases) {
        ReplyBuffers buffers(1000, 600);
        for (size_t capacity : k.given) {
            ReplyBytes b(capacity, 0x5A);
            buffers.Give(std::move(b));
        }
        EXPECT_EQ(buffers.KeptBytes(), k.keptBytes) << k.name;
        // What was sent before never shows in the next reply.
        while (buffers.KeptBytes() > 0) {
            ReplyBytes b = buffers.Take();
            EXPECT_TRUE(b.empty()) << k.name;
            EXPECT_GT(b.capacity(), 0u) << k.name;
        }
        EXPECT_EQ(buffers.Take().capacity(), 0u) << k.name;
    }
}

}  // namespace
}  // namespace net
