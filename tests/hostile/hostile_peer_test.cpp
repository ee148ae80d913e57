// Peers that break the protocol, against a real server process. After every
// case the server must still answer a normal client.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "message_framing.h"
#include "payloads.h"
#include "server_process.h"
#include "wire_client.h"

namespace {

using Bytes = std::vector<uint8_t>;
using hostile::ServerProcess;
constexpr int kWaitMs = 5000;

Bytes Header(uint8_t type, uint32_t length) {
    Bytes out(wire::MessageHeader::kSize);
    wire::ByteWriter w(out);
    wire::MessageHeader h;
    h.type = type;
    h.length = length;
    h.Write(w);
    return out;
}
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes U32s(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}
Bytes Area(float x, float y, float z, float r) { return wire::AreaRequest({x, y, z, r}); }
Bytes Nodes(float x, float y, float z, float r) { return wire::NodesRequest({x, y, z, r}); }

// An object or node list whose count matches its length exactly.
bool WellFormedList(const Bytes& reply, size_t recordSize) {
    if (reply.size() < wire::MessageHeader::kSize + 4) return false;
    wire::ByteReader r(std::span<const uint8_t>(reply).subspan(wire::MessageHeader::kSize));
    const uint32_t count = r.U32();
    return reply.size() == wire::MessageHeader::kSize + 4 + size_t{count} * recordSize;
}

// The test process needs a descriptor for every connection it holds open.
void RaiseDescriptorLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Closes with a reset instead of a FIN: the peer "crashes", and the test's side
// keeps no TIME_WAIT port.
void Reset(WireClient& c) {
    linger l{1, 0};
    setsockopt(c.Fd(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    c.Close();
}

class HostilePeer : public testing::Test {
protected:
    void Start(ServerProcess::Options options = {}) {
        server_ = std::make_unique<ServerProcess>(options);
        ASSERT_TRUE(server_->Listening()) << server_->Log();
    }
    void SetUp() override { RaiseDescriptorLimit(); }
    void TearDown() override {
        if (server_) ExpectServesANormalClient();
    }

    WireClient Connect() {
        auto c = WireClient::Connect(server_->Port(), kWaitMs);
        EXPECT_TRUE(c.has_value());
        return c ? std::move(*c) : WireClient();
    }
    void ExpectServesANormalClient() {
        ASSERT_TRUE(testing_support::AnswersAGreeting(server_->Port(), kWaitMs)) << "after the case\n"
                                                                                 << server_->Log();
        WireClient c = Connect();
        const auto area = (c.Send(Area(0, 0, 0, 600)), c.ReadMessage(kWaitMs));
        ASSERT_TRUE(area.has_value());
        EXPECT_TRUE(WellFormedList(*area, wire::ObjectRecord::kSize));
    }

    std::unique_ptr<ServerProcess> server_;
};

// What the server does with one hostile request on an open connection.
enum class Outcome { Answered, Ignored, Closed };

struct MalformedCase {
    const char* name;
    Bytes request;
    Outcome outcome;
    size_t recordSize = 0;  // of the answered list; 0 for a greeting
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::vector<MalformedCase> MalformedCases() {
    const size_t obj = wire::ObjectRecord::kSize, node = wire::NodeRecord::kSize;
    return {
        {"UnknownType", wire::FrameMessage(0, 9, Bytes{1, 2, 3}), Outcome::Ignored},
        {"TypeAtTheTopOfTheByte", wire::FrameMessage(0, 255), Outcome::Ignored},
        {"LengthZero", Header(0, 0), Outcome::Closed},
        {"LengthAllOnes", Header(2, 0xFFFFFFFFu), Outcome::Closed},
        {"LengthJustAboveTheLimit", Header(4, wire::kMaxRequestLength + 1), Outcome::Closed},
        {"AreaWithoutPayload", wire::FrameMessage(0, 2), Outcome::Answered, obj},
        {"AreaPayloadOfFiveBytes", wire::FrameMessage(0, 2, Bytes{0, 0, 0x80, 0x3f, 7}), Outcome::Answered, obj},
        {"NodesPayloadOfThreeBytes", wire::FrameMessage(0, 3, Bytes{1, 2, 3}), Outcome::Answered, node},
        {"AreaAtNaN", Area(kNaN, 0, kNaN, 600), Outcome::Answered, obj},
        {"AreaWithInfiniteRadius", Area(0, 0, 0, kInf), Outcome::Answered, obj},
        {"AreaAtInfinity", Area(kInf, -kInf, kInf, 600), Outcome::Answered, obj},
        {"AreaWithNegativeRadius", Area(0, 0, 0, -600), Outcome::Answered, obj},
        {"AreaWithNaNRadius", Area(0, 0, 0, kNaN), Outcome::Answered, obj},
        {"NodesAtNaN", Nodes(kNaN, kNaN, kNaN, kNaN), Outcome::Answered, node},
        {"NodesWithInfiniteRadius", Nodes(0, 0, 0, kInf), Outcome::Answered, node},
        {"NodesWithNegativeRadius", Nodes(0, 0, 0, -1), Outcome::Answered, node},
        {"NodeObjectsCountAboveItsPayload", wire::FrameMessage(0, 4, U32s({1000000, 1, 2})), Outcome::Answered, obj},
        {"NodeObjectsCountAllOnes", wire::FrameMessage(0, 4, U32s({0xFFFFFFFFu})), Outcome::Answered, obj},
        {"NodeObjectsCountZero", wire::FrameMessage(0, 4, U32s({0})), Outcome::Answered, obj},
        {"NodeObjectsWithoutCount", wire::FrameMessage(0, 4), Outcome::Answered, obj},
        {"NodeObjectsOfUnknownNodes", wire::FrameMessage(0, 4, U32s({3, 0xFFFFFFFFu, 123456, 0x80000000u})),
         Outcome::Answered, obj},
        {"HttpRequest",
         [] {
             const std::string http = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
             return Bytes(http.begin(), http.end());
         }(),
         Outcome::Closed},
    };
}

class MalformedRequest : public HostilePeer, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedRequest, GetsItsOutcomeAndTheServerGoesOn) {
    Start();
    const MalformedCase& c = GetParam();
    WireClient peer = Connect();
    ASSERT_TRUE(peer.Send(c.request));
    switch (c.outcome) {
        case Outcome::Closed:
            EXPECT_TRUE(peer.ClosedByPeer(kWaitMs));
            return;
        case Outcome::Ignored:
            EXPECT_TRUE(peer.NothingArrives(300));
            break;
        case Outcome::Answered: {
            const auto reply = peer.ReadMessage(kWaitMs);
            ASSERT_TRUE(reply.has_value());
            EXPECT_EQ(reply->at(10), c.request.at(10));
            EXPECT_TRUE(WellFormedList(*reply, c.recordSize));
            break;
        }
    }
    // The same connection is still served.
    ASSERT_TRUE(peer.Send(wire::GreetingRequest()));
    const auto greeting = peer.ReadMessage(kWaitMs);
    ASSERT_TRUE(greeting.has_value());
    EXPECT_EQ(greeting->size(), 139u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedRequest, testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostilePeer, RandomBytesCostOnlyTheirConnection) {
    Start();
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        Bytes junk(1 + random() % 4096);
        for (uint8_t& b : junk) b = static_cast<uint8_t>(random());
        WireClient peer = Connect();
        peer.Send(junk);
        Reset(peer);
    }
}

TEST_F(HostilePeer, RequestSplitAtEveryByteOffsetIsAnsweredAlike) {
    Start();
    const Bytes request = Area(10, 0, -20, 200);
    WireClient reference = Connect();
    ASSERT_TRUE(reference.Send(request));
    const auto expected = reference.ReadMessage(kWaitMs);
    ASSERT_TRUE(expected.has_value());
    WireClient peer = Connect();
    for (size_t cut = 1; cut < request.size(); ++cut) {
        ASSERT_TRUE(peer.Send(std::span(request).first(cut)));
        // Long enough for the first piece to arrive on its own.
        EXPECT_TRUE(peer.NothingArrives(5)) << cut;
        ASSERT_TRUE(peer.Send(std::span(request).subspan(cut)));
        const auto reply = peer.ReadMessage(kWaitMs);
        ASSERT_TRUE(reply.has_value()) << cut;
        EXPECT_EQ(*reply, *expected) << cut;
    }
}

TEST_F(HostilePeer, ThousandRequestsInOneWriteAreAnsweredInOrder) {
    Start();
    Bytes burst;
    std::vector<uint8_t> types;
    for (int i = 0; i < 1000; ++i) {
        const uint8_t type = static_cast<uint8_t>(i % 4);
        types.push_back(type);
        const Bytes one = type == 0   ? wire::GreetingRequest()
                          : type == 1 ? wire::WholeSceneRequest()
                          : type == 2 ? Area(float(i), 0, 0, 50)
                                      : Nodes(float(i), 0, 0, 50);
        burst.insert(burst.end(), one.begin(), one.end());
    }
    WireClient peer = Connect();
    ASSERT_TRUE(peer.Send(burst));
    for (size_t i = 0; i < types.size(); ++i) {
        const auto reply = peer.ReadMessage(kWaitMs);
        ASSERT_TRUE(reply.has_value()) << i;
        ASSERT_EQ(reply->at(10), types[i]) << i;
    }
}

TEST_F(HostilePeer, ThousandConnectionsStalledInAHeaderDoNotHoldUpOthers) {
    Start();
    std::vector<WireClient> stalled;
    const Bytes greeting = wire::GreetingRequest();
    for (int i = 0; i < 1000; ++i) {
        stalled.push_back(Connect());
        ASSERT_TRUE(stalled.back().Send(std::span(greeting).first(1 + i % 9))) << i;
    }
    WireClient normal = Connect();
    for (int i = 0; i < 50; ++i) {
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(normal.Send(Area(0, 0, 0, 600)));
        ASSERT_TRUE(normal.ReadMessage(kWaitMs).has_value()) << i;
        // A hang guard, not a measurement: stalled peers must not be waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1)) << i;
    }
    // The stalled ones are still served once they finish their header.
    for (size_t i = 0; i < stalled.size(); i += 97) {
        ASSERT_TRUE(stalled[i].Send(std::span(greeting).subspan(1 + i % 9)));
        const auto reply = stalled[i].ReadMessage(kWaitMs);
        ASSERT_TRUE(reply.has_value()) << i;
        EXPECT_EQ(reply->size(), 139u);
    }
}

TEST_F(HostilePeer, ClientThatNeverReadsIsClosedAtTheCapWithMemoryBounded) {
    Start();
    [[maybe_unused]] const size_t before = server_->ResidentKb();
    WireClient greedy = Connect();
    // A Nodes reply over the whole town is a few kilobytes; 27 bytes ask for it.
    const Bytes one = Nodes(0, 0, 0, 1e6f);
    Bytes burst;
    for (int i = 0; i < 1000; ++i) burst.insert(burst.end(), one.begin(), one.end());
    timeval timeout{0, 200000};
    setsockopt(greedy.Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    size_t peakKb = 0;
    bool closed = false;
    for (int round = 0; round < 2000 && !closed; ++round) {
        // A send that times out means the server has stopped reading: wait then.
        const ssize_t n = send(greedy.Fd(), burst.data(), burst.size(), MSG_NOSIGNAL);
        closed = n < 0 && (errno == EPIPE || errno == ECONNRESET);
        peakKb = std::max(peakKb, server_->ResidentKb());
    }
    if (!closed) closed = greedy.ClosedByPeer(20000);
    EXPECT_TRUE(closed) << "the server kept a reader that never reads";
    peakKb = std::max(peakKb, server_->ResidentKb());
#if !defined(__SANITIZE_ADDRESS__)
    // The cap on unsent replies is 64 MiB, and paused reading bounds the requests.
    // (Under AddressSanitizer the quarantine of freed blocks alone is 256 MiB.)
    EXPECT_LT(peakKb, before + 160 * 1024) << "resident memory grew from " << before << " KiB";
#endif
}

TEST_F(HostilePeer, PeersThatResetDuringAReplyCostNothing) {
    Start();
    const Bytes bigAsk = Concat(Nodes(0, 0, 0, 1e6f), wire::FrameMessage(0, 4, [] {
                                    Bytes ids = U32s({64});
                                    for (uint32_t i = 0; i < 64; ++i) ids = Concat(ids, U32s({i}));
                                    return ids;
                                }()));
    for (int round = 0; round < 50; ++round) {
        WireClient peer = Connect();
        ASSERT_TRUE(peer.Send(bigAsk));
        uint8_t first[64];
        // Take a little of the reply, then crash.
        if (round % 2) peer.ReadExact(first, kWaitMs);
        Reset(peer);
    }
}

TEST_F(HostilePeer, DescriptorLimitOf64WithMoreClientsThanThat) {
    Start({.pingMin = 0, .pingMax = 0, .descriptorLimit = 64});
    std::vector<WireClient> clients;
    for (int i = 0; i < 100; ++i) {
        clients.push_back(Connect());
        ASSERT_TRUE(clients.back().Send(wire::GreetingRequest()));
    }
    size_t answered = 0;
    for (WireClient& c : clients)
        if (c.ReadMessage(150).has_value()) ++answered;
    EXPECT_GT(answered, 0u);
    EXPECT_LT(answered, clients.size()) << "more clients than descriptors, all served at once";
    clients.clear();
    // With the descriptors back, the waiting ones are taken: a new client is served.
}

TEST_F(HostilePeer, HundredThousandConnectSendCloseCyclesWithRepliesPending) {
    Start({.pingMin = 20, .pingMax = 60});
    const size_t descriptors = server_->DescriptorCount();
    {
        // Whatever the first client makes the server open is counted too.
        WireClient warm = Connect();
        warm.Send(wire::GreetingRequest());
        warm.ReadMessage(kWaitMs);
    }
    for (int cycle = 0; cycle < 100000; ++cycle) {
        WireClient c = Connect();
        ASSERT_GE(c.Fd(), 0) << cycle;
        c.Send(cycle % 3 ? wire::GreetingRequest() : wire::WholeSceneRequest());
        // Most close with a reset so that the test keeps no TIME_WAIT port; a
        // tenth close normally.
        if (cycle % 10)
            Reset(c);
        else
            c.Close();
        if (cycle % 5000 == 4999) {
            // A new connection very likely takes a just-freed descriptor: a reply
            // still pending for its previous owner must not reach it.
            WireClient probe = Connect();
            EXPECT_TRUE(probe.NothingArrives(100)) << "a reply for another client, cycle " << cycle;
            ASSERT_TRUE(probe.Send(wire::GreetingRequest()));
            const auto greeting = probe.ReadMessage(kWaitMs);
            ASSERT_TRUE(greeting.has_value()) << cycle;
            EXPECT_EQ(greeting->size(), 139u);
            EXPECT_TRUE(probe.NothingArrives(80)) << "a second reply, cycle " << cycle;
            ASSERT_TRUE(server_->Alive()) << cycle;
        }
    }
    // Replies due, connections gone: every descriptor is back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server_->DescriptorCount() > descriptors && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(server_->DescriptorCount(), descriptors);
}

}  // namespace
