// The soak's load: CLIENTS connections that stream as vexo_9 does (nodes
// around a moving point, then the objects of the nodes), with an area request
// now and then, for SECONDS. Every 10 s one line with the server's resident
// memory and descriptor count:
//   soak_clients PORT CLIENTS SECONDS SERVER_PID
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "message_framing.h"
#include "../../tests/support/process_stats.h"
#include "wire_client.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> requests{0};
std::atomic<uint64_t> failures{0};

void Stream(uint16_t port, int index, Clock::time_point end) {
    auto client = WireClient::Connect(port, 5000);
    if (!client) {
        ++failures;
        return;
    }
    float angle = static_cast<float>(index);
    for (int step = 0; Clock::now() < end; ++step) {
        angle += 0.05f;
        const float x = 300 * std::cos(angle), z = 300 * std::sin(angle);
        std::vector<uint8_t> reply;
        if (step % 10 == 9) {
            if (!client->Send(wire::AreaRequest({x, 0, z, 600}))) break;
            auto r = client->ReadMessage(10000);
            if (!r) break;
        } else {
            if (!client->Send(wire::NodesRequest({x, 0, z, 600}))) break;
            auto nodes = client->ReadMessage(10000);
            if (!nodes) break;
            wire::ByteReader in(std::span<const uint8_t>(*nodes).subspan(wire::MessageHeader::kSize));
            const auto list = wire::ReadNodeList(in);
            std::vector<uint32_t> ids;
            for (size_t i = 0; i < list.size() && ids.size() < 8; i += 1 + list.size() / 8) ids.push_back(list[i].id);
            if (!ids.empty()) {
                if (!client->Send(wire::NodeObjectsRequest(ids))) break;
                if (!client->ReadMessage(10000)) break;
                ++requests;
            }
        }
        ++requests;
    }
    if (Clock::now() < end) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT CLIENTS SECONDS SERVER_PID\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    const int clients = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const int pid = std::atoi(argv[4]);
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::printf("seconds,rss_kib,descriptors,requests\n");
    std::printf("0,%zu,%zu,0\n", testing_support::ResidentKb(pid), testing_support::DescriptorCount(pid));
    std::fflush(stdout);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) threads.emplace_back(Stream, port, i, end);
    for (int tick = 10; tick <= seconds; tick += 10) {
        std::this_thread::sleep_until(start + std::chrono::seconds(tick));
        std::printf("%d,%zu,%zu,%llu\n", tick, testing_support::ResidentKb(pid), testing_support::DescriptorCount(pid),
                    static_cast<unsigned long long>(requests.load()));
        std::fflush(stdout);
    }
    for (auto& t : threads) t.join();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("# after the clients left: rss_kib=%zu descriptors=%zu failures=%llu\n",
                testing_support::ResidentKb(pid), testing_support::DescriptorCount(pid),
                static_cast<unsigned long long>(failures.load()));
    return failures ? 1 : 0;
}
