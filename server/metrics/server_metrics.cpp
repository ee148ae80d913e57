/*
 * Holds the bucket bounds, the label names and the recording side of the counts. A network loop
 * records into its own LoopMetrics, where Histogram sorts durations into buckets, and a scrape
 * reads the same tallies from another thread without a lock. The name tables are indexed by enum
 * value, so their order must follow the enumerators.
 */
#include "server_metrics.h"

#include <chrono>

namespace metrics {

namespace {

constexpr uint64_t kUs = 1000;
constexpr uint64_t kMs = 1000 * kUs;
constexpr uint64_t kS = 1000 * kMs;

}  // namespace

const std::array<uint64_t, kMaxBounds> kDelayBoundsNs = {
    100 * kUs, 250 * kUs, 500 * kUs, 1 * kMs,   2500 * kUs, 5 * kMs, 10 * kMs, 25 * kMs,
    50 * kMs,  100 * kMs, 250 * kMs, 500 * kMs, 1 * kS,     2500 * kMs, 5 * kS, 10 * kS};

const std::array<uint64_t, kMaxBounds> kComputeBoundsNs = {
    1 * kUs,   2500,      5 * kUs,   10 * kUs, 25 * kUs, 50 * kUs, 100 * kUs, 250 * kUs,
    500 * kUs, 1 * kMs,   2500 * kUs, 5 * kMs, 10 * kMs, 25 * kMs, 50 * kMs,  100 * kMs};

// Types 0 to 4 are the enumerators of the same value. Anything higher becomes Unknown, so a type
// byte of 6 is not mistaken for Malformed.
RequestKind KindOfType(uint8_t type) {
    return type < kAnsweredKinds ? static_cast<RequestKind>(type) : RequestKind::Unknown;
}

std::string_view KindName(RequestKind kind) {
    constexpr std::string_view kNames[kRequestKinds] = {"Greeting", "WholeScene", "Area",     "Nodes",
                                                        "NodeObjects", "unknown", "malformed"};
    return kNames[static_cast<size_t>(kind)];
}

std::string_view ReasonName(CloseReason reason) {
    constexpr std::string_view kNames[kCloseReasons] = {"memory_budget", "not_reading", "reply_too_large",
                                                        "invalid_length", "out_of_memory"};
    return kNames[static_cast<size_t>(reason)];
}

// The cut to kMaxBounds keeps every bucket index inside counts_. The bounds are not copied, so
// their array must outlive the histogram.
Histogram::Histogram(std::span<const uint64_t> boundsNs)
    : bounds_(boundsNs.first(std::min(boundsNs.size(), kMaxBounds))) {}

void Histogram::Observe(uint64_t ns) {
    // Bounds are inclusive: with the delay bounds, 100,000 ns falls in bucket 0 and 100,001 ns in
    // bucket 1. Past the last bound, i ends on the extra bucket.
    size_t i = 0;
    while (i < bounds_.size() && ns > bounds_[i]) ++i;
    counts_[i].Add();
    sumNs_.Add(ns);
}

Histogram::Reading Histogram::Read() const {
    Reading r;
    r.cumulative.reserve(bounds_.size() + 1);
    uint64_t sum = 0;
    for (size_t i = 0; i <= bounds_.size(); ++i) {
        // Bucket counts {2, 0, 3} read as {2, 2, 5}.
        sum += counts_[i].Read();
        r.cumulative.push_back(sum);
    }
    r.sumNs = sumNs_.Read();
    return r;
}

LoopMetrics::LoopMetrics()
    : compute{Histogram(kComputeBoundsNs), Histogram(kComputeBoundsNs), Histogram(kComputeBoundsNs),
              Histogram(kComputeBoundsNs), Histogram(kComputeBoundsNs)},
      delay(kDelayBoundsNs),
      lateness(kDelayBoundsNs) {}

void LoopMetrics::ReplySent(uint8_t type, size_t bytes) {
    // Replies carry the type of the request they answer, one the server knows.
    if (type >= kAnsweredKinds) return;
    replies[type].Add();
    replyBytes[type].Add(bytes);
}

void LoopMetrics::Computed(uint8_t type, uint64_t ns) {
    if (type < kAnsweredKinds) compute[type].Observe(ns);
}

ServerMetrics::ServerMetrics(size_t loops)
    : startTimeSeconds_(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()) {
    for (size_t i = 0; i < std::max<size_t>(loops, 1); ++i) loops_.push_back(std::make_unique<LoopMetrics>());
}

}  // namespace metrics
