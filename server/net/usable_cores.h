#pragma once
#include <optional>

namespace net {

// The cores the server may run on: those of its CPU affinity (an operator who
// pins it with taskset or a container's cpuset means that many), else what
// the machine reports, at least one.
unsigned UsableCores(std::optional<unsigned> allowedCpus, unsigned hardwareThreads);
// The same for this process: sched_getaffinity, else hardware_concurrency.
unsigned UsableCores();

}  // namespace net
