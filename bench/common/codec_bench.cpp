// Cost of framing the largest common reply: an Area answer at the default cap
// of 100 objects, written and read back.
#include <vector>

#include <benchmark/benchmark.h>

#include "message_framing.h"
#include "payloads.h"

namespace {

// Builds n records that differ in id, type and position but share one model name and size, so each
// run encodes the same data. Record 9, for instance, gets id 9, type 1 (9 % 8) and position (9,
// 0.5, -9).
std::vector<wire::ObjectRecord> Records(size_t n) {
    std::vector<wire::ObjectRecord> records(n);
    for (size_t i = 0; i < n; ++i) {
        records[i].id = static_cast<uint32_t>(i);
        records[i].type = static_cast<uint8_t>(i % 8);
        records[i].position = {float(i), 0.5f, -float(i)};
        records[i].SetModelName("building_07");
        records[i].halfExtents = {5, 12, 5};
    }
    return records;
}

void BM_EncodeObjectListReply(benchmark::State& state) {
    const auto records = Records(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Encoding the list and framing it are timed together, as is building the reply afresh on
        // every pass.
        auto reply = wire::FrameMessage(0, 2, wire::EncodeObjectList(records));
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // Counts the records alone, kSize bytes for each object; the header and the rest of the
    // framing are left out of the rate.
    state.SetBytesProcessed(state.iterations() * state.range(0) * wire::ObjectRecord::kSize);
}
BENCHMARK(BM_EncodeObjectListReply)->Arg(100)->Arg(10000);

void BM_DecodeObjectListReply(benchmark::State& state) {
    // Built once before the loop, so the timing covers only parsing the frame and reading the
    // records back.
    const auto reply = wire::FrameMessage(0, 2, wire::EncodeObjectList(Records(static_cast<size_t>(state.range(0)))));
    for (auto _ : state) {
        const auto view = wire::ParseMessage(reply);
        wire::ByteReader r(view->payload);
        auto records = wire::ReadObjectList(r);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0) * wire::ObjectRecord::kSize);
}
BENCHMARK(BM_DecodeObjectListReply)->Arg(100)->Arg(10000);

void BM_CheckFrame(benchmark::State& state) {
    const auto request = wire::AreaRequest({1, 2, 3, 600});
    for (auto _ : state) benchmark::DoNotOptimize(wire::CheckFrame(request));
}
BENCHMARK(BM_CheckFrame);

}  // namespace
