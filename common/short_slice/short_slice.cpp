/*
 * Reads the calling thread's scheduling attributes, derives a copy with a shorter slice and sets
 * it only if something has to change.
 */
#include "short_slice.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace sched {

std::optional<Attributes> WithShortSlice(const Attributes& current, std::chrono::nanoseconds slice) {
    if (current.policy != kPolicyOther) return std::nullopt;
    const auto wanted = static_cast<uint64_t>(std::clamp(slice, kShortestSlice, kLongestSlice).count());
    // A runtime of 0 is the default slice, not a short one. With 1 ms wanted, 0.5 ms stays and 3
    // ms is replaced.
    if (current.runtime != 0 && current.runtime <= wanted) return std::nullopt;
    Attributes next;
    next.policy = kPolicyOther;
    // Utilization clamps would need their values set too; they are not ours to change.
    next.flags = current.flags & kResetOnFork;
    next.nice = current.nice;
    next.runtime = wanted;
    return next;
}

bool AskForShortSlice(std::chrono::nanoseconds slice) {
    Attributes current;
    if (syscall(SYS_sched_getattr, 0, &current, sizeof current, 0) != 0) return false;
    const std::optional<Attributes> next = WithShortSlice(current, slice);
    // Nothing to change counts as success.
    if (!next) return true;
    return syscall(SYS_sched_setattr, 0, &*next, 0) == 0;
}

}  // namespace sched
