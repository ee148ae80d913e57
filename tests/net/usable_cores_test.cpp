/*
 * Checks how many cores the process may use and how many network threads follow from that. The
 * first two tests pass plain numbers to the overloads that take them; the last narrows the
 * affinity of the running thread and calls the overloads that ask the system.
 */
#include "usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include "network_engine.h"

namespace net {
namespace {

TEST(UsableCores, TheAffinityCountsOverTheMachine) {
    struct Case {
        const char* name;
        std::optional<unsigned> allowed;
        unsigned hardware;
        unsigned cores;
    };
    const Case cases[] = {
        {"pinned to one of 16", 1u, 16, 1},
        {"four of 16", 4u, 16, 4},
        {"all of them", 16u, 16, 16},
        {"affinity unknown", std::nullopt, 16, 16},
        {"an empty affinity is a failed count", 0u, 8, 8},
        {"nothing known at all", std::nullopt, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(UsableCores(c.allowed, c.hardware), c.cores) << c.name;
}

TEST(UsableCores, NetworkThreadsAreOnePerCoreFromOneTo64) {
    const std::pair<unsigned, unsigned> cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {15, 15}, {64, 64}, {65, 64}, {256, 64}};
    for (auto [cores, threads] : cases) EXPECT_EQ(DefaultNetworkThreads(cores), threads) << cores << " cores";
}

// Affinity belongs to each thread: pinning this one is what taskset does to
// a process before it starts its threads.
TEST(UsableCores, FollowsThisThreadsAffinity) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // The search ends because a running thread has at least one core in its mask.
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Both values are read while the thread is pinned and compared after the old mask is back,
    // since tests that run later on this thread would otherwise inherit the single core.
    const unsigned pinned = UsableCores();
    const unsigned threads = DefaultNetworkThreads();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(pinned, 1u);
    EXPECT_EQ(threads, 1u);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&before)));
}

}  // namespace
}  // namespace net
