#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace sched {

// The kernel's struct sched_attr (sched_setattr(2)); glibc has no wrapper and
// the uapi header clashes with <sched.h>.
struct Attributes {
    uint32_t size = sizeof(Attributes);
    uint32_t policy = 0;
    uint64_t flags = 0;
    int32_t nice = 0;
    uint32_t priority = 0;
    // For the fair policy since Linux 6.12: the slice it asks for (0: the default).
    uint64_t runtime = 0;
    uint64_t deadline = 0;
    uint64_t period = 0;
    uint32_t utilMin = 0;
    uint32_t utilMax = 0;
};

inline constexpr uint32_t kPolicyOther = 0;
inline constexpr uint64_t kResetOnFork = 0x01;
// What the kernel accepts for a fair thread's slice.
inline constexpr std::chrono::nanoseconds kShortestSlice = std::chrono::microseconds(100);
inline constexpr std::chrono::nanoseconds kLongestSlice = std::chrono::milliseconds(100);

// What to set for a thread now running with `current` so that it asks for
// turns of `slice`: its policy, nice value and fork behaviour unchanged.
// Nothing when it is not in the default policy (an operator's real-time or
// idle choice stands) or already asks for a slice no longer than this.
std::optional<Attributes> WithShortSlice(const Attributes& current, std::chrono::nanoseconds slice);

// Asks for turns of `slice` for the calling thread. A woken thread whose turn
// is short gets the core ahead of one that took a default slice of a few
// milliseconds, so a deadline it waited for is met even when other programs
// share the core. Best effort: false when the kernel refuses; kernels before
// 6.12 take the request and ignore it.
bool AskForShortSlice(std::chrono::nanoseconds slice);

}  // namespace sched
