/*
 * Checks, case by case, whether an answer is computed on the network loop, given an upper bound on
 * its reply size and whether the loops fill the cores. Between the two size limits, the cores
 * decide.
 */
#include "answer_place.h"

#include <gtest/gtest.h>

namespace net {
namespace {

TEST(AnswerPlace, SmallOnTheLoopLargeOnlyWhereTheLoopsFillTheCores) {
    struct Case {
        const char* name;
        size_t bound;
        bool loopsFillTheCores;
        bool onLoop;
    };
    // Both limits are inclusive, hence the cases one above each. A bound of 0 means unknown, not
    // small, and stays off the loop.
    const Case cases[] = {
        {"unknown work", 0, true, false},
        {"a greeting", 139, false, true},
        {"the small limit itself", AnswerPlace::kSmallReply, false, true},
        {"just above it, cores to spare", AnswerPlace::kSmallReply + 1, false, false},
        {"just above it, cores filled", AnswerPlace::kSmallReply + 1, true, true},
        {"an Area reply of 3000, cores to spare", 288015, false, false},
        {"an Area reply of 3000, cores filled", 288015, true, true},
        {"the largest a loop answers", AnswerPlace::kLargestOnLoop, true, true},
        {"larger, cores filled", AnswerPlace::kLargestOnLoop + 1, true, false},
    };
    for (const Case& c : cases) EXPECT_EQ(AnswerPlace::OnLoop(c.bound, c.loopsFillTheCores), c.onLoop) << c.name;
}

}  // namespace
}  // namespace net
