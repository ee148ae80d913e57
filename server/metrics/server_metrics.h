#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace metrics {

// What a request was, as counted: the five types the server answers, a type
// it does not know, and a frame it could not take at all.
enum class RequestKind : uint8_t { Greeting, WholeScene, Area, Nodes, NodeObjects, Unknown, Malformed };
inline constexpr size_t kRequestKinds = 7;
// The kinds that get a reply: Greeting to NodeObjects.
inline constexpr size_t kAnsweredKinds = 5;

RequestKind KindOfType(uint8_t type);
// "Greeting" ... "NodeObjects" as the wire names them, "unknown", "malformed".
std::string_view KindName(RequestKind kind);

enum class CloseReason : uint8_t { MemoryBudget, NotReading, ReplyTooLarge, InvalidLength, OutOfMemory };
inline constexpr size_t kCloseReasons = 5;
std::string_view ReasonName(CloseReason reason);

// A count that one thread raises and any thread reads. A plain load and
// store, not a locked add: only its owner writes it.
class Tally {
public:
    void Add(uint64_t n = 1) { value_.store(value_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    uint64_t Read() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> value_{0};
};

// A level one thread moves up and down (such as clients paused now).
class Level {
public:
    void Up() { value_.store(value_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    void Down() { value_.store(value_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed); }
    int64_t Read() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> value_{0};
};

inline constexpr size_t kMaxBounds = 16;
// Upper bounds in nanoseconds: reply delays and lateness, 0.1 ms to 10 s;
// the time to compute an answer, 1 µs to 100 ms.
extern const std::array<uint64_t, kMaxBounds> kDelayBoundsNs;
extern const std::array<uint64_t, kMaxBounds> kComputeBoundsNs;

// Durations in buckets of fixed bounds; one writer, as Tally.
class Histogram {
public:
    explicit Histogram(std::span<const uint64_t> boundsNs = kDelayBoundsNs);
    void Observe(uint64_t ns);

    struct Reading {
        // Cumulative, one per bound and a last one for everything (+Inf).
        std::vector<uint64_t> cumulative;
        uint64_t sumNs = 0;
    };
    Reading Read() const;
    std::span<const uint64_t> BoundsNs() const { return bounds_; }

private:
    std::span<const uint64_t> bounds_;
    // Not cumulative; the last is beyond every bound.
    std::array<Tally, kMaxBounds + 1> counts_;
    Tally sumNs_;
};

// One network loop's counts, written only by that loop's thread.
struct alignas(64) LoopMetrics {
    LoopMetrics();

    void Request(RequestKind kind) { requests[static_cast<size_t>(kind)].Add(); }
    // A reply's last byte has left: its type byte and its size.
    void ReplySent(uint8_t type, size_t bytes);
    void Closed(CloseReason reason) { closed[static_cast<size_t>(reason)].Add(); }
    void Computed(uint8_t type, uint64_t ns);

    std::array<Tally, kRequestKinds> requests;
    std::array<Tally, kAnsweredKinds> replies;
    std::array<Tally, kAnsweredKinds> replyBytes;
    std::array<Histogram, kAnsweredKinds> compute;
    Histogram delay;
    Histogram lateness;
    Tally accepted;
    Tally acceptFailures;
    // Accepting paused because the process or the system had no descriptor left.
    Tally descriptorExhaustion;
    std::array<Tally, kCloseReasons> closed;
    Tally pauses;
    Level paused;
};

// The town as built, set once before the first scrape.
struct TownFigures {
    uint64_t objects = 0;
    uint64_t nodes = 0;
    uint32_t seed = 0;
    int32_t width = 0;
    int32_t height = 0;
    double buildSeconds = 0;
};

// What the engine knows at the moment of a scrape.
struct LiveFigures {
    std::vector<uint64_t> connectionsPerLoop;
    uint64_t heldBytes = 0;
    uint64_t budgetBytes = 0;
};

// All of the server's counts: one block per network loop, summed when read,
// so that no loop waits for another or for a scrape.
class ServerMetrics {
public:
    explicit ServerMetrics(size_t loops);

    LoopMetrics& Loop(size_t index) { return *loops_[index]; }
    const LoopMetrics& Loop(size_t index) const { return *loops_[index]; }
    size_t LoopCount() const { return loops_.size(); }

    // Before the endpoint starts; read-only afterwards.
    void SetTown(const TownFigures& town) { town_ = town; }
    const TownFigures& Town() const { return town_; }
    void SetLive(std::function<LiveFigures()> live) { live_ = std::move(live); }
    LiveFigures Live() const { return live_ ? live_() : LiveFigures{}; }
    // Seconds since the Unix epoch; the making of this object unless set.
    void SetStartTime(double unixSeconds) { startTimeSeconds_ = unixSeconds; }
    double StartTimeSeconds() const { return startTimeSeconds_; }

private:
    std::vector<std::unique_ptr<LoopMetrics>> loops_;
    TownFigures town_;
    std::function<LiveFigures()> live_;
    double startTimeSeconds_;
};

}  // namespace metrics
