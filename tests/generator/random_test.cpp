/*
 * Pins the first outputs after seeding with 1 and checks that 100000 draws from another seed reach
 * both ends of the range, 0 and kMax.
 */
#include "random.h"

#include <gtest/gtest.h>

TEST(Random, SeedGivesTheSameSequenceOnEveryMachine) {
    town::Random r;
    r.Seed(1);
    EXPECT_EQ(r.Next(), 41);
    EXPECT_EQ(r.Next(), 18467);
    EXPECT_EQ(r.Next(), 6334);
    r.Seed(1);
    EXPECT_EQ(r.Next(), 41);
}

TEST(Random, StaysWithinRange) {
    town::Random r;
    r.Seed(12345);
    int lo = town::Random::kMax, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = r.Next();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, town::Random::kMax);
}
