/*
 * Checks the server's counters from single parts up to the exposed text: how a request's type byte
 * maps to a kind, how histograms sort durations into buckets, and how counts kept separately per
 * loop come out as one sum. The last test feeds known figures into three loops, renders them once
 * and looks up single series in the result through Sample.
 */
#include "server_metrics.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "metrics_exposition.h"

namespace {

using metrics::Histogram;
using metrics::RequestKind;

TEST(Metrics, RequestTypesAreCountedByKind) {
    struct Case {
        uint8_t type;
        RequestKind kind;
        const char* name;
    } cases[] = {
        {0, RequestKind::Greeting, "Greeting"},     {1, RequestKind::WholeScene, "WholeScene"},
        {2, RequestKind::Area, "Area"},             {3, RequestKind::Nodes, "Nodes"},
        {4, RequestKind::NodeObjects, "NodeObjects"}, {5, RequestKind::Unknown, "unknown"},
        {255, RequestKind::Unknown, "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(metrics::KindOfType(c.type), c.kind) << int(c.type);
        EXPECT_EQ(metrics::KindName(c.kind), c.name) << int(c.type);
    }
    // Malformed is checked by name alone, as no type byte in the table leads to it.
    EXPECT_EQ(metrics::KindName(RequestKind::Malformed), "malformed");
}

TEST(Metrics, HistogramBucketsTakeTheirUpperBound) {
    // Three bounds give four buckets, the last taking whatever exceeds them all. Bounds are
    // inclusive: 100 falls in bucket 0, 101 in bucket 1 and 10001 in bucket 3.
    const uint64_t bounds[] = {100, 1000, 10000};
    struct Case {
        uint64_t ns;
        size_t firstBucket;  // the first cumulative bucket that holds it
    } cases[] = {{0, 0}, {100, 0}, {101, 1}, {1000, 1}, {10000, 2}, {10001, 3}, {UINT64_MAX / 2, 3}};
    for (const Case& c : cases) {
        // A new histogram for each case, so every cumulative count is 0 below the first bucket and
        // 1 from there on.
        Histogram h(bounds);
        h.Observe(c.ns);
        const Histogram::Reading r = h.Read();
        ASSERT_EQ(r.cumulative.size(), 4u);
        for (size_t b = 0; b < r.cumulative.size(); ++b)
            EXPECT_EQ(r.cumulative[b], b >= c.firstBucket ? 1u : 0u) << c.ns << " bucket " << b;
        EXPECT_EQ(r.sumNs, c.ns);
    }
}

TEST(Metrics, BucketsSpanTheirRanges) {
    EXPECT_EQ(metrics::kDelayBoundsNs.front(), 100'000u);          // 0.1 ms
    EXPECT_EQ(metrics::kDelayBoundsNs.back(), 10'000'000'000u);    // 10 s
    EXPECT_EQ(metrics::kComputeBoundsNs.front(), 1'000u);          // 1 µs
    EXPECT_EQ(metrics::kComputeBoundsNs.back(), 100'000'000u);     // 100 ms
    // Cumulative buckets make sense only with strictly rising bounds, so equal neighbours fail
    // too.
    for (const auto* bounds : {&metrics::kDelayBoundsNs, &metrics::kComputeBoundsNs})
        for (size_t i = 1; i < bounds->size(); ++i) EXPECT_LT((*bounds)[i - 1], (*bounds)[i]);
}

// The value of one sample line ("name{labels} value") of the text, or NaN.
double Sample(const std::string& text, const std::string& series) {
    // The newline and the space enclose the full series name, so a longer name that contains it is
    // not taken for it.
    const std::string line = "\n" + series + " ";
    const size_t at = text.find(line);
    // NaN equals nothing, itself included, so a missing series fails any comparison with a number.
    if (at == std::string::npos) return std::nan("");
    return std::stod(text.substr(at + line.size()));
}

TEST(Metrics, TheLoopsAreSummedWhenRead) {
    metrics::ServerMetrics m(3);
    m.Loop(0).Request(RequestKind::Area);
    m.Loop(2).Request(RequestKind::Area);
    m.Loop(1).Request(RequestKind::Malformed);
    m.Loop(0).ReplySent(2, 9615);
    m.Loop(1).ReplySent(2, 9615);
    m.Loop(1).ReplySent(7, 11);  // not a type the server answers: not counted
    // 3'000 ns is 3e-06 s and fits the 5e-06 bucket; 40'000 ns does not. So that bucket reads 1,
    // +Inf reads 2 and the sum is 43e-6 s.
    m.Loop(2).Computed(2, 3'000);
    m.Loop(0).Computed(2, 40'000);
    // 50 ms lies exactly on the 0.05 bound, so it counts there and not under 0.025.
    m.Loop(1).delay.Observe(50'000'000);
    m.Loop(0).accepted.Add(4);
    m.Loop(2).Closed(metrics::CloseReason::NotReading);
    // Ups and downs on different loops add to one gauge: 1 + 1 - 1 = 1.
    m.Loop(1).paused.Up();
    m.Loop(2).paused.Up();
    m.Loop(2).paused.Down();
    m.SetTown({1234, 36, 20180504, 30, 20, 1.5});
    // The first list holds the open connections by loop, so loop 2 shows 2; the other two figures
    // are the memory held and the budget, in bytes.
    m.SetLive([] { return metrics::LiveFigures{{5, 0, 2}, 4096, 1 << 20}; });

    const std::string text = metrics::ExpositionText(m);
    EXPECT_EQ(Sample(text, R"(town_requests_total{type="Area"})"), 2) << text;
    EXPECT_EQ(Sample(text, R"(town_requests_total{type="malformed"})"), 1);
    // A kind without requests is still written out as 0; were it left out, Sample would give NaN
    // and this would fail.
    EXPECT_EQ(Sample(text, R"(town_requests_total{type="Greeting"})"), 0);
    EXPECT_EQ(Sample(text, R"(town_replies_total{type="Area"})"), 2);
    // Two replies of 9615 bytes, one from each of two loops.
    EXPECT_EQ(Sample(text, R"(town_reply_bytes_total{type="Area"})"), 19230);
    EXPECT_EQ(Sample(text, R"(town_answer_compute_seconds_count{type="Area"})"), 2);
    EXPECT_EQ(Sample(text, R"(town_answer_compute_seconds_bucket{type="Area",le="5e-06"})"), 1);
    EXPECT_EQ(Sample(text, R"(town_answer_compute_seconds_bucket{type="Area",le="+Inf"})"), 2);
    EXPECT_DOUBLE_EQ(Sample(text, R"(town_answer_compute_seconds_sum{type="Area"})"), 43e-6);
    EXPECT_EQ(Sample(text, R"(town_reply_delay_seconds_bucket{le="0.05"})"), 1);
    EXPECT_EQ(Sample(text, R"(town_reply_delay_seconds_bucket{le="0.025"})"), 0);
    EXPECT_EQ(Sample(text, "town_connections_accepted_total"), 4);
    EXPECT_EQ(Sample(text, R"(town_connections_open{loop="0"})"), 5);
    EXPECT_EQ(Sample(text, R"(town_connections_open{loop="2"})"), 2);
    EXPECT_EQ(Sample(text, R"(town_clients_closed_total{reason="not_reading"})"), 1);
    EXPECT_EQ(Sample(text, "town_clients_paused"), 1);
    EXPECT_EQ(Sample(text, "town_memory_held_bytes"), 4096);
    EXPECT_EQ(Sample(text, "town_memory_budget_bytes"), 1 << 20);
    EXPECT_EQ(Sample(text, "town_objects"), 1234);
    EXPECT_EQ(Sample(text, "town_nodes"), 36);
    EXPECT_EQ(Sample(text, "town_seed"), 20180504);
    EXPECT_EQ(Sample(text, R"(town_field_cells{axis="height"})"), 20);
    EXPECT_EQ(Sample(text, "town_build_duration_seconds"), 1.5);
    // The value must be seconds since the Unix epoch; a time counted from boot would be far too
    // small.
    EXPECT_GT(Sample(text, "process_start_time_seconds"), 1.7e9);
    EXPECT_NE(text.find("# TYPE town_requests_total counter\n"), std::string::npos);
    EXPECT_NE(text.find("# TYPE town_reply_lateness_seconds histogram\n"), std::string::npos);
}

}  // namespace
