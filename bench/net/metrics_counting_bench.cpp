// What the metrics add to one request on its network loop: every count a
// request and its reply make, with the clock reads that go with them (the
// answer's start and end, and the lateness when the reply is queued). Set
// beside the CPU a reply costs (metrics_bench.sh) it bounds the endpoint's
// share of the serving.
#include <benchmark/benchmark.h>

#include <chrono>

#include "server_metrics.h"

namespace {

void BM_CountOneRequest(benchmark::State& state) {
    metrics::ServerMetrics counts(1);
    metrics::LoopMetrics& loop = counts.Loop(0);
    const auto due = std::chrono::steady_clock::now();
    uint64_t delayNs = 0;
    for (auto _ : state) {
        loop.Request(metrics::RequestKind::Area);
        loop.delay.Observe(delayNs);
        const auto start = std::chrono::steady_clock::now();
        const auto end = std::chrono::steady_clock::now();
        loop.Computed(2, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()));
        const auto late = std::chrono::steady_clock::now() - due;
        loop.lateness.Observe(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(late).count()));
        loop.ReplySent(2, 9615);
        delayNs = (delayNs + 7'000'000) % 200'000'000;  // delays spread over the buckets
    }
    benchmark::DoNotOptimize(loop.replies[2].Read());
}
BENCHMARK(BM_CountOneRequest);

// The counting alone, without the clock.
void BM_CountOneRequestWithoutClock(benchmark::State& state) {
    metrics::ServerMetrics counts(1);
    metrics::LoopMetrics& loop = counts.Loop(0);
    uint64_t ns = 0;
    for (auto _ : state) {
        loop.Request(metrics::RequestKind::Area);
        loop.delay.Observe(ns);
        loop.Computed(2, ns / 1000);
        loop.lateness.Observe(ns / 100);
        loop.ReplySent(2, 9615);
        ns = (ns + 7'000'000) % 200'000'000;
    }
    benchmark::DoNotOptimize(loop.replies[2].Read());
}
BENCHMARK(BM_CountOneRequestWithoutClock);

}  // namespace

BENCHMARK_MAIN();
