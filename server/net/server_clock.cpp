/*
 * Measures all times from one steady-clock reading made during static initialization.
 */
#include "server_clock.h"

namespace net {

namespace {
const SteadyClock::time_point kProcessStart = SteadyClock::now();
}

SteadyClock::time_point ProcessStart() { return kProcessStart; }

int64_t NowMs64() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - kProcessStart).count();
}

// Going through uint32_t keeps the low 32 bits: 2147483648 becomes -2147483648.
int32_t NowMs() { return static_cast<int32_t>(static_cast<uint32_t>(NowMs64())); }

}  // namespace net
