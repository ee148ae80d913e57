#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace net {

// One connected client as the clients table shows it.
struct ClientStats {
    std::string address;
    int32_t startMs = 0;
    int32_t lastMs = 0;
    int32_t pingMs = 0;
    double totalKb = 0;
    // Slot s holds the second whose number since startMs is s modulo 10.
    std::array<double, 10> secondKb{};
    // Which connection the record belongs to, so a late reply of a closed
    // connection never counts for a newer one on the same descriptor.
    uint64_t connectionId = 0;
};

// Counts n bytes at the time nowMs.
void AddBytes(ClientStats& stats, uint64_t n, int32_t nowMs);
void AddBytes(ClientStats& stats, uint64_t n);

// Weighted rate of the nine whole seconds before the current one, KiB/s.
// The weights add up to 0.81 and the sum is not divided by anything.
double Speed(const ClientStats& stats, int32_t nowMs);
double Speed(const ClientStats& stats);

}  // namespace net
