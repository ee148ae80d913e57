#pragma once
#include <chrono>
#include <cstdint>

namespace net {

using SteadyClock = std::chrono::steady_clock;

// The server's clock: milliseconds since the process started, as a signed
// 32-bit value (it wraps after about 24 days, like every time kept with it).
int32_t NowMs();

// Milliseconds since the process started, without the wrap, for ordering
// due times.
int64_t NowMs64();

// The same instant as a point of the steady clock, for timed waits.
SteadyClock::time_point ProcessStart();

}  // namespace net
