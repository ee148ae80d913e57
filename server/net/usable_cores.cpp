#include "usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace net {

unsigned UsableCores(std::optional<unsigned> allowedCpus, unsigned hardwareThreads) {
    // An affinity of no CPU cannot be: the count failed.
    if (allowedCpus && *allowedCpus > 0) return *allowedCpus;
    return std::max(1u, hardwareThreads);
}

unsigned UsableCores() {
    std::optional<unsigned> allowed;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Fails only on machines with more CPUs than a cpu_set_t holds (1024);
    // the machine's count is the better guess there.
    if (sched_getaffinity(0, sizeof set, &set) == 0) allowed = static_cast<unsigned>(CPU_COUNT(&set));
    return UsableCores(allowed, std::thread::hardware_concurrency());
}

}  // namespace net
