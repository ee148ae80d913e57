// After the camera jumps 1,000 units: how long until every node within 150
// units of the new target holds all its objects, and until every node within
// the streaming radius does; nodes asked for nearest first against the
// earlier single request for all new nodes, taking turns on one server.
// The main thread's ingestion looks each model up in the real Resources.xml,
// as the viewer does, without loading meshes or textures.
//   stream_jump_bench PORT RESOURCES_XML [jumps]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "legacy_stream_step.h"
#include "resources/resource_catalogue.h"
#include "scene/node_range.h"
#include "vexo_9/stream_step.h"

namespace {

using Clock = std::chrono::steady_clock;

// An empty type with an empty loader to fill the catalogue's three template slots, so creating an
// object by model name has no resource data to read.
struct NoResource {};
void LoadResource(NoResource&, const std::string&) {}
using Catalogue = ResourceCatalogue<NoResource, NoResource, NoResource>;

// Objects per node within a radius of a point, as the server answers.
std::map<std::int32_t, std::size_t> ExpectedAround(int port, const Vec3& p, float radius) {
    ServerLink probe;
    std::map<std::int32_t, std::size_t> expected;
    std::fflush(stdout);
    if (!probe.Connect("127.0.0.1", port)) return expected;
    std::vector<std::int32_t> ids;
    for (const wire::NodeRecord& n : probe.RequestNodes(p.x, p.y, p.z, radius)) {
        ids.push_back(std::int32_t(n.id));
        // Entering a zero first keeps nodes without objects in the map, so AllHeld waits for such
        // a node to arrive as well.
        expected[std::int32_t(n.id)] = 0;
    }
    for (const ObjectRecordBytes& r : probe.RequestNodeObjects(ids)) {
        wire::ByteReader reader(r);
        ++expected[std::int32_t(wire::ObjectRecord::Read(reader).nodeId)];
    }
    return expected;
}

// Compares counts, not object ids: a node passes once it holds at least the expected number, and a
// node the store lacks fails even when zero objects are expected. An empty map passes at once. The
// mutex is held for the whole check, because the ingesting and network threads change the nodes
// meanwhile.
bool AllHeld(CSceneStore& store, const std::map<std::int32_t, std::size_t>& expected) {
    MutexLock lock(store.sceneMutex);
    for (const auto& [id, count] : expected) {
        auto node = store.nodes.find(id);
        if (node == store.nodes.end() || node->second.objects.size() < count) return false;
    }
    return true;
}

// Seconds from the jump; -1 stands for a wait that ran past its 120 s limit.
struct Result {
    double nearSeconds = 0, radiusSeconds = 0;
};

// Streams around from until settled, then jumps to to; the main thread's
// ingestion runs every 16 ms as a frame would.
template <class Step>
Result Jump(int port, Catalogue& catalogue, Step step, const Vec3& from, const Vec3& to,
            const std::map<std::int32_t, std::size_t>& near, const std::map<std::int32_t, std::size_t>& radius,
            const std::map<std::int32_t, std::size_t>& start) {
    // Link and store are new for each run, so no node from an earlier jump is already held.
    ServerLink link;
    link.reportLoss = false;
    CSceneStore store;
    // Room for 1 << 30, about 1.07 billion objects, to keep the store's budget out of the timings.
    store.budget = StoreBudget::ForObjects(std::size_t(1) << 30);
    CCamera camera;
    camera.target = from;
    // Set before either thread starts, so the first streaming step already asks around from.
    store.networkCamera = camera;
    if (!link.Connect("127.0.0.1", port)) std::exit(1);
    link.RequestGreeting();
    std::atomic<bool> stop = false;
    std::atomic<bool> jumped = false;
    std::thread main([&] {
        // The thread works on its own copy of the camera and only the atomic flag crosses over.
        // The jump therefore takes effect at its next round, after up to one 16 ms sleep, and that
        // delay is part of both methods' times.
        CCamera c = camera;
        while (!stop) {
            if (jumped) c.target = to;
            IngestObjects(store, c, [&](const std::string& model) {
                return catalogue.CreateObjectFromModel<CSceneObject>(model);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
    std::thread network([&] {
        while (!stop && link.IsConnected()) step(link, store);
    });
    // Polls every 2 ms, which bounds how finely the times can differ, and measures from since
    // rather than from its own start.
    const auto wait = [&](const std::map<std::int32_t, std::size_t>& expected, Clock::time_point since) {
        while (!AllHeld(store, expected)) {
            if (Clock::now() - since > std::chrono::seconds(120)) return -1.0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return std::chrono::duration<double>(Clock::now() - since).count();
    };
    // The settling time itself is not used; this only lets the nodes around from arrive before the
    // clock starts.
    wait(start, Clock::now());
    const Clock::time_point t0 = Clock::now();
    jumped = true;
    Result result;
    result.nearSeconds = wait(near, t0);
    // Uses the same t0, so this time includes the near one and both share a single 120 s limit.
    result.radiusSeconds = wait(radius, t0);
    stop = true;
    // The legacy step may be waiting on pendingTaken, where it looks at stopStreaming and not at
    // stop. Setting stop first makes the network loop end as soon as the step returns.
    StopStreaming(store);
    // Both threads hold references to locals of this function, so they must be joined before it
    // returns.
    main.join();
    network.join();
    return result;
}

// Takes a copy to sort. With an even count it gives the upper of the two middle values: of 4
// values, index 2, the third smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: stream_jump_bench PORT RESOURCES_XML [jumps]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    // The catalogue is given a pointer to this document, so the document is declared first and
    // outlives it.
    pugi::xml_document resources;
    if (!resources.load_file(argv[2])) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    Catalogue catalogue;
    catalogue.SetDocument(&resources);
    const int jumps = argc > 3 ? std::atoi(argv[3]) : 5;
    // With the streaming radius of 600 that the report prints, the two areas overlap along x from
    // -100 to 100, so some nodes of the new area may be held before the jump. The near area starts
    // at x = 350, well outside the old one.
    const Vec3 from{-500, 0, 0}, to{500, 0, 0};
    // Asked once, before the runs, so both methods are held to the same counts and the probing is
    // not timed.
    const auto near = ExpectedAround(port, to, 150.0f);
    const auto radius = ExpectedAround(port, to, kStreamRadius);
    const auto start = ExpectedAround(port, from, kStreamRadius);
    std::size_t nearObjects = 0, radiusObjects = 0;
    for (const auto& [id, n] : near) nearObjects += n;
    for (const auto& [id, n] : radius) radiusObjects += n;
    std::printf("within 150: %zu nodes, %zu objects; within 600: %zu nodes, %zu objects\n", near.size(), nearObjects,
                radius.size(), radiusObjects);
    std::vector<double> legacyNear, legacyRadius, nearestNear, nearestRadius;
    for (int i = 0; i < jumps; ++i) {
        const Result a = Jump(port, catalogue, LegacyStreamStep, from, to, near, radius, start);
        const Result b = Jump(port, catalogue, StreamStep, from, to, near, radius, start);
        legacyNear.push_back(a.nearSeconds);
        legacyRadius.push_back(a.radiusSeconds);
        nearestNear.push_back(b.nearSeconds);
        nearestRadius.push_back(b.radiusSeconds);
        std::printf("jump %d: all new nodes at once %.3f s / %.3f s, nearest first %.3f s / %.3f s\n", i + 1,
                    a.nearSeconds, a.radiusSeconds, b.nearSeconds, b.radiusSeconds);
    }
    const double a = Median(legacyNear), b = Median(nearestNear);
    // A ratio of 2.00 means the single request took twice as long; a zero median, as with no
    // jumps, prints 0 instead of dividing.
    std::printf("median, within 150: all at once %.3f s, nearest first %.3f s, ratio %.2f\n", a, b, b > 0 ? a / b : 0);
    std::printf("median, within 600: all at once %.3f s, nearest first %.3f s\n", Median(legacyRadius),
                Median(nearestRadius));
    return 0;
}
