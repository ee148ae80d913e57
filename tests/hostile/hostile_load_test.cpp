// Loads that once stalled every client of a real server process: clients that
// ask for huge replies and vanish, clients that never read. Throughout each
// attack a normal client is greeted within a second, and afterwards the server
// still serves and ends at once on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../support/greeting_probe.h"
#include "../support/poll_until.h"
#include "message_framing.h"
#include "payloads.h"
#include "server_process.h"
#include "wire_client.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using hostile::ServerProcess;

// Answered within this, or the client counts as stalled.
constexpr int kServedMs = 1000;

void Reset(WireClient& c) {
    linger l{1, 0};
    setsockopt(c.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    c.Close();
}

// Sends the request again and again for `seconds` without reading a byte;
// a send that waits more than 100 ms means the server stopped reading.
void SendWithoutReading(WireClient& c, const Bytes& request, std::chrono::milliseconds during) {
    timeval timeout{0, 100000};
    setsockopt(c.Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const auto end = Clock::now() + during;
    while (Clock::now() < end) {
        if (send(c.Fd(), request.data(), request.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN && errno != EINTR) return;
    }
}

// A NodeObjects request that names the fullest node so often that its reply
// is about `bytes` long.
Bytes HugeAsk(uint16_t port, size_t bytes) {
    auto c = WireClient::Connect(port, 5000);
    if (!c || !c->Send(wire::NodesRequest({0, 0, 0, 1e6f}))) return {};
    auto reply = c->ReadMessage(5000);
    if (!reply) return {};
    // Each node record: id, centre, half sizes, then its object count.
    wire::ByteReader in(std::span<const uint8_t>(*reply).subspan(wire::MessageHeader::kSize));
    uint32_t best = 0, bestCount = 0;
    for (uint32_t i = 0, n = in.U32(); i < n && in.Ok(); ++i) {
        const uint32_t id = in.U32();
        for (int f = 0; f < 6; ++f) in.F32();
        const uint32_t count = in.U32();
        in.U32();
        if (count > bestCount) {
            best = id;
            bestCount = count;
        }
    }
    if (bestCount == 0) return {};
    const size_t times = std::min<size_t>(65536, bytes / (size_t{bestCount} * wire::ObjectRecord::kSize));
    return wire::NodeObjectsRequest(std::vector<uint32_t>(times, best));
}

struct LoadCase {
    const char* name;
    ServerProcess::Options options;
    // Runs the attack against the port; returns when it is over.
    std::function<void(uint16_t port)> attack;
    // A line the server prints because of it ("" for none).
    const char* line;
    // Resident memory may grow by at most this during the attack (0: not checked).
    size_t growthMiB;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

std::vector<LoadCase> Cases() {
    return {
        {"EightClientsAskForHugeRepliesThenReset",
         {},
         [](uint16_t port) {
             // Some 60 MB each, just under a client's 64 MiB share.
             const Bytes ask = HugeAsk(port, size_t{60} << 20);
             ASSERT_FALSE(ask.empty());
             std::vector<std::thread> peers;
             for (int i = 0; i < 8; ++i)
                 peers.emplace_back([&] {
                     auto c = WireClient::Connect(port, 5000);
                     ASSERT_TRUE(c);
                     SendWithoutReading(*c, ask, std::chrono::milliseconds(2000));
                     Reset(*c);
                 });
             for (auto& t : peers) t.join();
         },
         "",
         0},
        {"ClientsThatNeverReadMeetTheMemoryBudget",
         {.memoryBudgetMiB = 64},
         [](uint16_t port) {
             // One reply larger than its even share is still built for each
             // client: together they pass the budget.
             const Bytes ask = HugeAsk(port, size_t{20} << 20);
             ASSERT_FALSE(ask.empty());
             std::vector<std::thread> peers;
             for (int i = 0; i < 6; ++i)
                 peers.emplace_back([&] {
                     auto c = WireClient::Connect(port, 5000);
                     ASSERT_TRUE(c);
                     SendWithoutReading(*c, ask, std::chrono::milliseconds(3000));
                 });
             for (auto& t : peers) t.join();
         },
         "Memory budget of 64 MiB reached; client 127.0.0.1 holding ",
         64 + 96},
    };
}

class HostileLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(HostileLoad, NormalClientsAreServedThroughoutAndTheServerEndsAtOnce) {
    const LoadCase& k = GetParam();
    ServerProcess server(k.options);
    ASSERT_TRUE(server.Listening()) << server.Log();
    const size_t before = server.ResidentKb();

    std::atomic<bool> attacking{true};
    std::atomic<int> stalled{0}, greeted{0};
    std::atomic<size_t> peakKb{before};
    std::thread probe([&] {
        while (attacking) {
            if (testing_support::AnswersAGreeting(server.Port(), kServedMs))
                ++greeted;
            else
                ++stalled;
            peakKb = std::max(peakKb.load(), server.ResidentKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    k.attack(server.Port());
    attacking = false;
    probe.join();

    EXPECT_EQ(stalled, 0) << greeted << " greetings answered in time";
    EXPECT_GT(greeted, 0);
    if (*k.line) {
        EXPECT_NE(server.Log().find(k.line), std::string::npos) << server.Log();
    }
#if !defined(__SANITIZE_ADDRESS__)
    // (Under AddressSanitizer the quarantine of freed blocks alone is 256 MiB.)
    if (k.growthMiB) {
        EXPECT_LT(peakKb.load(), before + k.growthMiB * 1024) << "from " << before << " KiB";
    }
#endif
    // Whatever the attack left queued, the server answers and then stops at once.
    ASSERT_TRUE(testing_support::AnswersAGreeting(server.Port(), kServedMs)) << server.Log();
    ASSERT_EQ(kill(server.Pid(), SIGTERM), 0);
    EXPECT_TRUE(testing_support::PollUntil([&] { return !server.Alive(); }, std::chrono::milliseconds(kServedMs)))
        << "still running a second after SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Attacks, HostileLoad, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

}  // namespace
