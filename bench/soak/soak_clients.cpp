// The soak's load: CLIENTS connections that stream as vexo_9 does (nodes
// around a moving point, then the objects of the nodes), with an area request
// now and then, for SECONDS, beside NEVER_READING clients that ask for area
// replies and never read one (connecting again whenever the server closes
// them). Every 10 s one line with the server's resident memory and descriptor
// count; at the end the slowest reply a streaming client waited for:
//   soak_clients PORT CLIENTS SECONDS SERVER_PID [NEVER_READING]
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
std::atomic<int64_t> slowestUs{0};
std::atomic<uint64_t> nonReadersClosed{0};

// One exchange of a streaming client, its time kept for the slowest.
std::optional<std::vector<uint8_t>> Ask(WireClient& c, const std::vector<uint8_t>& request) {
    const auto start = Clock::now();
    if (!c.Send(request)) return std::nullopt;
    auto reply = c.ReadMessage(10000);
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    int64_t seen = slowestUs.load();
    while (us > seen && !slowestUs.compare_exchange_weak(seen, us)) {
    }
    return reply;
}

// Asks for area replies and never reads; a send that waits means the server
// stopped reading it, one that fails that it was closed: then again anew.
void NeverRead(uint16_t port, int index, Clock::time_point end) {
    const float x = static_cast<float>(index % 7) * 40 - 120;
    const auto request = wire::AreaRequest({x, 0, -x, 600});
    while (Clock::now() < end) {
        auto client = WireClient::Connect(port, 5000);
        if (!client) return;
        timeval timeout{0, 200000};
        setsockopt(client->Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        while (Clock::now() < end) {
            if (send(client->Fd(), request.data(), request.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN &&
                errno != EINTR) {
                ++nonReadersClosed;
                break;
            }
        }
    }
}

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
            if (!Ask(*client, wire::AreaRequest({x, 0, z, 600}))) break;
        } else {
            auto nodes = Ask(*client, wire::NodesRequest({x, 0, z, 600}));
            if (!nodes) break;
            wire::ByteReader in(std::span<const uint8_t>(*nodes).subspan(wire::MessageHeader::kSize));
            const auto list = wire::ReadNodeList(in);
            std::vector<uint32_t> ids;
            for (size_t i = 0; i < list.size() && ids.size() < 8; i += 1 + list.size() / 8) ids.push_back(list[i].id);
            if (!ids.empty()) {
                if (!Ask(*client, wire::NodeObjectsRequest(ids))) break;
                ++requests;
            }
        }
        ++requests;
    }
    if (Clock::now() < end) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s PORT CLIENTS SECONDS SERVER_PID [NEVER_READING]\n", argv[0]);
        return 2;
    }
    const auto port = static_cast<uint16_t>(std::atoi(argv[1]));
    const int clients = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const int pid = std::atoi(argv[4]);
    const int neverReading = argc == 6 ? std::max(0, std::atoi(argv[5])) : 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::printf("seconds,rss_kib,descriptors,requests\n");
    std::printf("0,%zu,%zu,0\n", testing_support::ResidentKb(pid), testing_support::DescriptorCount(pid));
    std::fflush(stdout);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) threads.emplace_back(Stream, port, i, end);
    for (int i = 0; i < neverReading; ++i) threads.emplace_back(NeverRead, port, i, end);
    for (int tick = 10; tick <= seconds; tick += 10) {
        std::this_thread::sleep_until(start + std::chrono::seconds(tick));
        std::printf("%d,%zu,%zu,%llu\n", tick, testing_support::ResidentKb(pid), testing_support::DescriptorCount(pid),
                    static_cast<unsigned long long>(requests.load()));
        std::fflush(stdout);
    }
    for (auto& t : threads) t.join();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf(
        "# after the clients left: rss_kib=%zu descriptors=%zu failures=%llu slowest_reply_ms=%.1f "
        "never_reading_closed=%llu\n",
        testing_support::ResidentKb(pid), testing_support::DescriptorCount(pid),
        static_cast<unsigned long long>(failures.load()), static_cast<double>(slowestUs.load()) / 1000.0,
        static_cast<unsigned long long>(nonReadersClosed.load()));
    return failures ? 1 : 0;
}
