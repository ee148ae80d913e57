/*
 * Counts a client's bytes in a ring of ten one-second slots and derives a weighted speed from
 * them.
 */
#include "client_stats.h"

#include "server_clock.h"

namespace net {

namespace {

uint32_t SlotOf(int32_t ms, int32_t startMs) { return (static_cast<uint32_t>(ms - startMs) / 1000u) % 10u; }

constexpr std::array<double, 10> kWeights{0, 0.01, 0.03, 0.05, 0.07, 0.09, 0.11, 0.13, 0.15, 0.17};

}  // namespace

void AddBytes(ClientStats& stats, uint64_t n, int32_t nowMs) {
    double x = static_cast<double>(n) / 1024.0;
    stats.totalKb += x;
    uint32_t cur = SlotOf(nowMs, stats.startMs);
    if (static_cast<uint32_t>(nowMs - stats.lastMs) < 10000u) {
        uint32_t p = SlotOf(stats.lastMs, stats.startMs);
        while (p != cur) {
            p = (p + 1) % 10;
            stats.secondKb[p] = 0;
        }
    } else {
        stats.secondKb.fill(0);
    }
    stats.lastMs = nowMs;
    stats.secondKb[cur] += x;
}

void AddBytes(ClientStats& stats, uint64_t n) { AddBytes(stats, n, NowMs()); }

double Speed(const ClientStats& stats, int32_t nowMs) {
    // Adding 0 bytes to a copy moves the ring on to nowMs, while the caller's record stays as it
    // was.
    ClientStats copy = stats;
    AddBytes(copy, 0, nowMs);
    uint32_t cur = SlotOf(copy.lastMs, copy.startMs);
    double sum = 0;
    // k = 1 is the oldest second, weighted 0.01, and k = 9 the one just finished, weighted 0.17.
    // The current slot is left out because its second is still filling.
    for (uint32_t k = 1; k <= 9; ++k) sum += copy.secondKb[(cur + k) % 10] * kWeights[k];
    return sum;
}

double Speed(const ClientStats& stats) { return Speed(stats, NowMs()); }

}  // namespace net
