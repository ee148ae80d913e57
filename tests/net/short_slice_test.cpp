/*
 * Checks how a thread's current scheduling attributes and a wished slice become the attributes to
 * set, or nothing when they are to stay as they are. The first two tests hand WithShortSlice
 * made-up Attributes, so they do not depend on the running kernel. The last one calls
 * AskForShortSlice on a live thread and reads the outcome back through system calls.
 */
#include "short_slice.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace sched {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The runtime is in nanoseconds, so 2'800'000 is 2.8 ms. Policy and priority keep the defaults of
// Attributes, and a case that needs another policy sets it afterwards.
Attributes Fair(int32_t nice, uint64_t runtimeNs, uint64_t flags = 0) {
    Attributes a;
    a.nice = nice;
    a.runtime = runtimeNs;
    a.flags = flags;
    return a;
}

TEST(ShortSlice, KeepsWhatTheOperatorChose) {
    constexpr uint32_t kFifo = 1, kBatch = 3, kIdle = 5;
    struct Case {
        const char* name;
        Attributes current;
        std::chrono::nanoseconds slice;
        std::optional<uint64_t> runtime;  // nothing: left as it is
    };
    Attributes fifo = Fair(0, 0);
    fifo.policy = kFifo;
    fifo.priority = 10;
    Attributes batch = Fair(0, 2'800'000);
    batch.policy = kBatch;
    Attributes idle = Fair(0, 2'800'000);
    idle.policy = kIdle;
    const Case cases[] = {
        {"the default slice is shortened", Fair(0, 2'800'000), microseconds(100), 100'000},
        {"a kernel that reports no slice", Fair(0, 0), microseconds(100), 100'000},
        {"already this short", Fair(0, 100'000), microseconds(100), std::nullopt},
        {"already shorter than asked", Fair(0, 100'000), microseconds(500), std::nullopt},
        {"below what the kernel takes", Fair(0, 2'800'000), microseconds(10), 100'000},
        {"above what the kernel takes", Fair(0, 200'000'000), std::chrono::seconds(1), 100'000'000},
        {"real-time stays real-time", fifo, microseconds(100), std::nullopt},
        {"batch stays batch", batch, microseconds(100), std::nullopt},
        {"idle stays idle", idle, microseconds(100), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Attributes> next = WithShortSlice(c.current, c.slice);
        // Presence is compared first, so past the continue below both optionals hold a value and
        // can be dereferenced.
        ASSERT_EQ(next.has_value(), c.runtime.has_value()) << c.name;
        if (!next) continue;
        EXPECT_EQ(next->runtime, *c.runtime) << c.name;
        EXPECT_EQ(next->policy, kPolicyOther) << c.name;
        EXPECT_EQ(next->size, sizeof(Attributes)) << c.name;
    }
}

TEST(ShortSlice, KeepsTheNiceValueAndResetOnForkOnly) {
    // A second flag that must not survive: 0x20 goes in beside kResetOnFork, and only kResetOnFork
    // comes out.
    constexpr uint64_t kUtilClampMin = 0x20;
    const std::optional<Attributes> next = WithShortSlice(Fair(19, 2'800'000, kResetOnFork | kUtilClampMin), microseconds(100));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->nice, 19);
    EXPECT_EQ(next->flags, kResetOnFork);
}

// On a real thread: a niced server stays niced (sched_setattr would set nice 0
// if the value were not carried over), and the kernel keeps the slice.
TEST(ShortSlice, ThisThreadKeepsItsNiceValue) {
    // The changes end with this thread, so the test runner keeps its own priority. A failed ASSERT
    // returns from the lambda only, and join still runs.
    std::thread([] {
        const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        // 19 is the highest nice value, so a thread already at 18 goes to 19, not 21.
        ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), std::min(before + 3, 19)), 0);
        const int niced = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        EXPECT_TRUE(AskForShortSlice(microseconds(100)));
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), niced);
        Attributes now;
        ASSERT_EQ(syscall(SYS_sched_getattr, 0, &now, sizeof now, 0), 0);
        EXPECT_EQ(now.policy, kPolicyOther);
        // Kernels before 6.12 report no fair slice at all.
        if (now.runtime != 0) {
            EXPECT_EQ(now.runtime, 100'000u);
        }
    }).join();
}

}  // namespace
}  // namespace sched
