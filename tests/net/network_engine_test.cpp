// The engine with a stand-in answer: every request is echoed back with its
// own type and payload, so the framing, the delays and the connection
// handling are tested apart from the town.
#include "network_engine.h"

#include <iostream>
#include <arpa/inet.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "console_line.h"
#include "message_codec.h"
#include "message_framing.h"
#include "wire_client.h"
#include "../support/server_port.h"

namespace net {
namespace {

std::vector<uint8_t> Request(uint8_t type, std::vector<uint8_t> payload = {}) {
    return wire::FrameMessage(0, type, payload);
}

uint8_t TypeOf(const std::vector<uint8_t>& message) { return message.at(10); }

// Three network loops, each client on the next one (the fourth back on the
// first), so that every test also goes through the hand-over between loops.
EngineOptions Quiet() {
    EngineOptions o;
    o.verbose = false;
    o.networkThreads = 3;
    return o;
}

class EchoServer {
public:
    explicit EchoServer(EngineOptions options = Quiet(), size_t replyPadding = 0) : padding_(replyPadding) {
        options.listenAddress.sin_family = AF_INET;
        options.listenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        options.listenAddress.sin_port = 0;
        if (!options.drawRandom) options.drawRandom = [this] { return NextDraw(); };
        engine_ = std::make_unique<NetworkEngine>(options, [this](const Query& q, size_t, ReplyBytes& reply) {
            return QueryResult{Answer(q, reply)};
        });
        EXPECT_TRUE(engine_->Listen());
        network_ = std::thread([this] { engine_->RunNetworkLoop(); });
        replies_ = std::thread([this] { engine_->ReplyLoop(); });
    }
    ~EchoServer() {
        engine_->Stop();
        network_.join();
        replies_.join();
    }
    uint16_t Port() const { return engine_->Port(); }
    NetworkEngine& Engine() { return *engine_; }
    void QueueDraws(std::initializer_list<int> draws) {
        std::lock_guard lock(m_);
        draws_.insert(draws_.end(), draws);
    }
    int Handled() const { return handled_; }

private:
    int NextDraw() {
        std::lock_guard lock(m_);
        if (draws_.empty()) return 0;
        int d = draws_.front();
        draws_.pop_front();
        return d;
    }
    uint32_t Answer(const Query& q, ReplyBytes& reply) {
        ++handled_;
        uint8_t type = TypeOf(q.message);
        if (type == 9) return 0;
        // Type 7 finds no memory for its reply.
        if (type == 7) throw std::bad_alloc();
        // Type 5 takes as many milliseconds to answer as its first byte says.
        if (type == 5 && q.message.size() > 11) std::this_thread::sleep_for(std::chrono::milliseconds(q.message[11]));
        std::vector<uint8_t> payload(q.message.begin() + 11, q.message.end());
        payload.resize(payload.size() + padding_, 0xAB);
        const std::vector<uint8_t> framed = wire::MessageCodec::Instance().Frame(type, payload);
        reply.assign(framed.begin(), framed.end());
        return static_cast<uint32_t>(payload.size());
    }

    size_t padding_;
    std::unique_ptr<NetworkEngine> engine_;
    std::thread network_, replies_;
    std::mutex m_;
    std::deque<int> draws_;
    std::atomic<int> handled_{0};
};

// This thread, and the threads it starts from now on, run on one core only:
// a server that an operator pinned to it. Undone at the end of the scope.
class OnOneCore {
public:
    OnOneCore() {
        EXPECT_EQ(sched_getaffinity(0, sizeof before_, &before_), 0);
        int first = 0;
        while (first < CPU_SETSIZE && !CPU_ISSET(first, &before_)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    }
    ~OnOneCore() { sched_setaffinity(0, sizeof before_, &before_); }
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;

private:
    cpu_set_t before_;
};

// The statistics follow a close a moment later; waits for the count, up to 2 s.
size_t ClientsSettlingAt(EchoServer& s, size_t expected) {
    size_t n = 0;
    for (int i = 0; i < 100 && (n = s.Engine().SnapshotClients().size()) != expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return n;
}

// The engine (in this process) has read every byte its clients sent.
bool TakenIn(const EchoServer& s) {
    return testing_support::PollUntil([&] { return testing_support::TookInEverythingSent(getpid(), s.Port()); },
                                      std::chrono::seconds(10));
}

WireClient Connect(const EchoServer& s) {
    auto c = WireClient::Connect(s.Port());
    EXPECT_TRUE(c.has_value());
    return std::move(*c);
}

TEST(NetworkEngine, AnswersARequestSentOneByteAtATime) {
    EchoServer server;
    WireClient c = Connect(server);
    std::vector<uint8_t> req = Request(2, {1, 2, 3, 4, 5});
    for (uint8_t b : req) {
        ASSERT_TRUE(c.Send(std::span(&b, 1)));
        // Each byte read on its own before the next is sent.
        ASSERT_TRUE(TakenIn(server));
    }
    auto reply = c.ReadMessage(5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, req);
}

TEST(NetworkEngine, RequestsInOneSendAreEachAnswered) {
    EchoServer server;
    WireClient c = Connect(server);
    std::vector<uint8_t> both = Request(1, {7});
    std::vector<uint8_t> second = Request(2, {8, 9});
    both.insert(both.end(), second.begin(), second.end());
    ASSERT_TRUE(c.Send(both));
    auto r1 = c.ReadMessage(5000);
    auto r2 = c.ReadMessage(5000);
    ASSERT_TRUE(r1 && r2);
    EXPECT_EQ(TypeOf(*r1), 1);
    EXPECT_EQ(*r2, second);
}

TEST(NetworkEngine, UnansweredTypeIsSkippedAndTheNextAnswered) {
    EchoServer server;
    WireClient c = Connect(server);
    ASSERT_TRUE(c.Send(Request(9, {1, 2})));
    EXPECT_TRUE(c.NothingArrives(200));
    ASSERT_TRUE(c.Send(Request(0)));
    auto reply = c.ReadMessage(5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(TypeOf(*reply), 0);
}

TEST(NetworkEngine, ShortDelayOvertakesALongOne) {
    EngineOptions o = Quiet();
    o.pingMin = 0;
    o.pingMax = 1000;
    EchoServer server(o);
    server.QueueDraws({400, 20});
    WireClient c = Connect(server);
    ASSERT_TRUE(c.Send(Request(1, {1})));
    ASSERT_TRUE(c.Send(Request(1, {2})));
    auto first = c.ReadMessage(5000);
    auto second = c.ReadMessage(5000);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->back(), 2);
    EXPECT_EQ(second->back(), 1);
}

// Pipelined requests answered by several threads, some slower than others:
// each reply still goes out in the order its query fell due (the arrival
// order for equal delays), so a short delay overtakes and slow work does not.
// With reply bounds known, the cheap queries due at once are answered on the
// network thread and must still wait behind slow ones at the pool.
TEST(NetworkEngine, RepliesKeepTheirDueOrderUnderThePool) {
    struct Case {
        const char* name;
        std::vector<int> delays;
        std::vector<uint8_t> workMs;
        std::vector<uint8_t> expected;  // request numbers in reply order
    };
    const Case cases[] = {
        {"equal delays, the first slowest", {0, 0, 0, 0}, {60, 40, 20, 0}, {0, 1, 2, 3}},
        {"short delays overtake", {200, 0, 100}, {0, 0, 0}, {1, 2, 0}},
        {"slow work among overtaking", {100, 100, 0, 0}, {50, 0, 50, 0}, {2, 3, 0, 1}},
        {"cheap ones behind a slow one", {0, 0, 0}, {50, 0, 0}, {0, 1, 2}},
    };
    for (bool bounded : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(bounded ? "cheap ones answered at once" : "all at the pool");
            EngineOptions o = Quiet();
            o.pingMin = 0;
            o.pingMax = 1000;
            o.replyThreads = 4;
            // A request with work to do says it may make a large reply.
            if (bounded)
                o.replyBound = [](std::span<const uint8_t> m) -> size_t {
                    return m.size() > 11 && m[11] > 0 ? 100000 : 64;
                };
            EchoServer server(o);
            WireClient c = Connect(server);
            std::vector<uint8_t> all;
            for (size_t i = 0; i < k.delays.size(); ++i) {
                server.QueueDraws({k.delays[i]});
                std::vector<uint8_t> one = Request(5, {k.workMs[i], static_cast<uint8_t>(i)});
                all.insert(all.end(), one.begin(), one.end());
            }
            ASSERT_TRUE(c.Send(all));
            std::vector<uint8_t> order;
            for (size_t i = 0; i < k.delays.size(); ++i) {
                auto reply = c.ReadMessage(5000);
                ASSERT_TRUE(reply) << k.name;
                order.push_back(reply->back());
            }
            EXPECT_EQ(order, k.expected) << k.name;
        }
}

// Clients on all three loops at once (and two on the first), each with a
// slow query and a quick one behind it: every reply reaches its own client,
// the quick one after the slow one, as they fell due.
TEST(NetworkEngine, EveryLoopServesItsOwnClientsInDueOrder) {
    EngineOptions o = Quiet();
    o.replyThreads = 4;
    EchoServer server(o);
    std::vector<WireClient> clients;
    for (int i = 0; i < 4; ++i) clients.push_back(Connect(server));
    for (uint8_t i = 0; i < clients.size(); ++i) {
        std::vector<uint8_t> both = Request(5, {80, i});
        const std::vector<uint8_t> quick = Request(1, {i});
        both.insert(both.end(), quick.begin(), quick.end());
        ASSERT_TRUE(clients[i].Send(both));
    }
    for (uint8_t i = 0; i < clients.size(); ++i) {
        auto slow = clients[i].ReadMessage(5000);
        ASSERT_TRUE(slow) << "client " << int(i);
        EXPECT_EQ(TypeOf(*slow), 5);
        EXPECT_EQ(slow->back(), i);
        auto quick = clients[i].ReadMessage(5000);
        ASSERT_TRUE(quick) << "client " << int(i);
        EXPECT_EQ(TypeOf(*quick), 1);
        EXPECT_EQ(quick->back(), i);
    }
    EXPECT_EQ(server.Handled(), 8);
}

TEST(NetworkEngine, NoReplyLeavesBeforeItsDelay) {
    EngineOptions o = Quiet();
    o.pingMin = o.pingMax = 150;
    EchoServer server(o);
    WireClient c = Connect(server);
    for (int i = 0; i < 5; ++i) {
        auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.Send(Request(0)));
        ASSERT_TRUE(c.ReadMessage(5000));
        EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(150)) << i;
    }
}

TEST(NetworkEngine, DelayIsHeldAndShowsAsPing) {
    EngineOptions o = Quiet();
    o.pingMin = 150;
    o.pingMax = 150;
    EchoServer server(o);
    WireClient c = Connect(server);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.Send(Request(0)));
    ASSERT_TRUE(c.ReadMessage(5000));
    auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    ClientsMap clients = server.Engine().SnapshotClients();
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_GE(clients.begin()->second.pingMs, 149);
    EXPECT_LT(clients.begin()->second.pingMs, 400);
}

TEST(NetworkEngine, StatisticsCountRequestsWithHeaderAndRepliesWithoutIt) {
    for (bool large : {false, true}) {
        // Large replies on a one-core server are made on its loop, one at a
        // time, each sent before the next request is booked.
        SCOPED_TRACE(large ? "large replies, one core" : "at the pool");
        std::optional<OnOneCore> pinned;
        EngineOptions o = Quiet();
        if (large) {
            pinned.emplace();
            o.networkThreads = 1;
            o.replyBound = [](std::span<const uint8_t>) -> size_t { return 200u << 10; };
        }
        EchoServer server(o);
        WireClient c = Connect(server);
        ASSERT_TRUE(c.Send(Request(2, std::vector<uint8_t>(16, 0))));  // 27 bytes in, 16 out
        ASSERT_TRUE(c.ReadMessage(5000));
        ASSERT_TRUE(c.Send(Request(9)));  // 11 bytes in, none out
        ASSERT_TRUE(c.Send(Request(0)));  // 11 in, 0 out
        ASSERT_TRUE(c.ReadMessage(5000));
        // Three in one send, booked in one go.
        std::vector<uint8_t> three;
        for (uint8_t i = 0; i < 3; ++i) {
            const auto one = Request(2, {i, i, i});  // 14 in, 3 out
            three.insert(three.end(), one.begin(), one.end());
        }
        ASSERT_TRUE(c.Send(three));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.ReadMessage(5000));
        ClientsMap clients = server.Engine().SnapshotClients();
        ASSERT_EQ(clients.size(), 1u);
        const ClientStats& s = clients.begin()->second;
        EXPECT_DOUBLE_EQ(s.totalKb, (27 + 16 + 11 + 11 + 3 * (14 + 3)) / 1024.0);
        EXPECT_EQ(s.address, "127.0.0.1");
    }
}

TEST(NetworkEngine, InvalidLengthsCloseTheConnection) {
    for (uint32_t length : {0u, 0xFFFFFFFFu, (1u << 20) + 1}) {
        EngineOptions o = Quiet();
        o.verbose = true;
        testing::internal::CaptureStdout();
        EchoServer server(o);
        WireClient c = Connect(server);
        std::vector<uint8_t> bad = Request(2);
        bad[6] = static_cast<uint8_t>(length);
        bad[7] = static_cast<uint8_t>(length >> 8);
        bad[8] = static_cast<uint8_t>(length >> 16);
        bad[9] = static_cast<uint8_t>(length >> 24);
        ASSERT_TRUE(c.Send(bad));
        EXPECT_TRUE(c.ClosedByPeer(5000)) << length;
        // Another client is served as before.
        WireClient d = Connect(server);
        ASSERT_TRUE(d.Send(Request(0)));
        EXPECT_TRUE(d.ReadMessage(5000)) << length;
        EXPECT_EQ(ClientsSettlingAt(server, 1), 1u);
        EXPECT_TRUE(FlushPostedLines(std::chrono::seconds(5)));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Client 127.0.0.1 sent a message of invalid length " + std::to_string(length) +
                           "; connection closed;\n"),
                  std::string::npos)
            << out;
    }
}

TEST(NetworkEngine, InvalidLengthClosesAtOnceEvenWithAQueryPending) {
    EngineOptions o = Quiet();
    o.pingMin = o.pingMax = 2000;
    EchoServer server(o);
    WireClient c = Connect(server);
    std::vector<uint8_t> bytes = Request(1, {1});
    std::vector<uint8_t> bad = Request(2);
    bad[6] = bad[7] = bad[8] = bad[9] = 0;
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    ASSERT_TRUE(c.Send(bytes));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.ClosedByPeer(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_EQ(ClientsSettlingAt(server, 0), 0u);
}

TEST(NetworkEngine, PendingQueryOfAClosedClientNeverReachesTheNextOne) {
    EngineOptions o = Quiet();
    o.pingMin = 0;
    o.pingMax = 1000;
    EchoServer server(o);
    server.QueueDraws({300, 0, 0});
    {
        WireClient a = Connect(server);
        ASSERT_TRUE(a.Send(Request(1, {42})));
        ASSERT_TRUE(TakenIn(server));
    }
    // Closed with its query pending; the next client may get the same
    // descriptor number only after that query is done.
    WireClient b = Connect(server);
    EXPECT_TRUE(b.NothingArrives(600));
    EXPECT_EQ(server.Handled(), 1);
    ASSERT_TRUE(b.Send(Request(0)));
    auto reply = b.ReadMessage(5000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 11u);
    EXPECT_EQ(ClientsSettlingAt(server, 1), 1u);
}

// A reset connection is gone: what it asked for and no reply thread has
// taken yet is never computed, and nothing of it reaches the next client.
TEST(NetworkEngine, QueriesOfAResetClientAreNotComputed) {
    EngineOptions o = Quiet();
    o.pingMin = o.pingMax = 300;
    EchoServer server(o);
    {
        WireClient a = Connect(server);
        // Each takes 40 ms to answer; one client has at most two at work.
        for (int i = 0; i < 20; ++i) ASSERT_TRUE(a.Send(Request(5, {40})));
        ASSERT_TRUE(testing_support::PollUntil([&] { return server.Handled() > 0; }, std::chrono::seconds(5)));
        linger hard{1, 0};
        ASSERT_EQ(setsockopt(a.Fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
    }
    EXPECT_EQ(ClientsSettlingAt(server, 0), 0u);
    WireClient b = Connect(server);
    EXPECT_TRUE(b.NothingArrives(800));
    EXPECT_LE(server.Handled(), 4);
    ASSERT_TRUE(b.Send(Request(0)));
    EXPECT_TRUE(b.ReadMessage(5000));
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Over the budget the server holds back reading instead of closing: clients
// that read, however slowly one after the other, are all served whole; only
// clients that take nothing of their replies are closed, one line each, until
// the rest fit, and then a new client is served.
TEST(NetworkEngine, OverTheBudgetReadingWaitsAndOnlyClientsThatDoNotReadAreClosed) {
    struct Case {
        const char* name;
        int readers, nonReaders;
    };
    const Case cases[] = {{"all read, one after the other", 6, 0}, {"three never read", 1, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EngineOptions o = Quiet();
        o.verbose = true;
        o.memoryBudget = 24u << 20;
        o.stallMs = 60000;
        testing::internal::CaptureStdout();
        std::string out;
        size_t closed = 0;
        {
            // Replies well above what the kernel's socket buffers take (4 MiB here).
            EchoServer server(o, 12u << 20);
            // Small receive buffers, so that the replies stay in the server.
            const int buffer = 64 * 1024;
            std::vector<WireClient> nonReaders, readers;
            for (int i = 0; i < k.nonReaders; ++i) {
                nonReaders.push_back(Connect(server));
                ASSERT_EQ(setsockopt(nonReaders.back().Fd(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
                ASSERT_TRUE(nonReaders.back().Send(Request(1, {uint8_t(100 + i)})));
            }
            if (k.nonReaders > 0) {
                EXPECT_EQ(ClientsSettlingAt(server, size_t(k.nonReaders)), size_t(k.nonReaders));
                // Their replies pass the budget: those that take nothing go.
                EXPECT_TRUE(testing_support::PollUntil(
                    [&] { return server.Engine().SnapshotClients().size() < size_t(k.nonReaders); },
                    std::chrono::seconds(10)));
            }
            for (int i = 0; i < k.readers; ++i) {
                readers.push_back(Connect(server));
                ASSERT_EQ(setsockopt(readers.back().Fd(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
                ASSERT_TRUE(readers.back().Send(Request(1, {uint8_t(i)})));
            }
            for (int i = 0; i < k.readers; ++i) {
                auto reply = readers[size_t(i)].ReadMessage(20000);
                ASSERT_TRUE(reply) << i;
                EXPECT_EQ(reply->size(), 12u + (12u << 20));
                EXPECT_EQ((*reply)[11], i);
            }
            // The readers stay; a non-reader may go at any time while the total is high.
            closed = size_t(k.readers + k.nonReaders) - ClientsSettlingAt(server, size_t(k.readers));
            EXPECT_EQ(closed >= 1, k.nonReaders > 0);
        }
        EXPECT_TRUE(FlushPostedLines(std::chrono::seconds(5)));
        out += testing::internal::GetCapturedStdout();
        EXPECT_EQ(Occurrences(out, "Memory budget of 24 MiB reached;"), closed) << out;
        // Failures inside the captured part went into out.
        if (HasFailure()) std::cerr << out;
    }
}

// Clients that read promptly are never closed for the budget, however much
// their waiting queries could weigh: once answered, a query weighs what its
// reply does. Beside clients that never read, alone under the smallest
// budget with everything it asked for in flight, and with its later
// requests waiting for room while clients that send all but the last byte
// of a large request keep the budget full.
TEST(NetworkEngine, ClientsThatReadPromptlyAreNeverClosedForTheBudget) {
    struct Case {
        const char* name;
        size_t budget;
        int readers, inFlight, rounds, nonReaders, halfSenders, ping;
    };
    const Case cases[] = {
        {"beside clients that never read", 4u << 20, 8, 3, 8, 2, 0, 50},
        {"alone, many in flight", 1u << 20, 1, 200, 3, 0, 0, 50},
        {"beside half-sent requests that keep coming", 4u << 20, 2, 60, 2, 0, 6, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EngineOptions o = Quiet();
        o.networkThreads = 1;
        o.memoryBudget = k.budget;
        o.pingMin = o.pingMax = uint32_t(k.ping);
        // Every request could make a large reply (as an Area capped high); the
        // echo of a small one is small.
        o.replyBound = [](std::span<const uint8_t>) -> size_t { return 281u << 10; };
        EchoServer server(o);
        std::vector<WireClient> nonReaders;
        const int buffer = 64 * 1024;
        for (int i = 0; i < k.nonReaders; ++i) {
            nonReaders.push_back(Connect(server));
            ASSERT_EQ(setsockopt(nonReaders.back().Fd(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
            for (int r = 0; r < 4; ++r) ASSERT_TRUE(nonReaders.back().Send(Request(1, std::vector<uint8_t>(512u << 10, 1))));
        }
        std::atomic<bool> readersDone{false};
        std::vector<std::thread> halfSenders;
        for (int i = 0; i < k.halfSenders; ++i)
            halfSenders.emplace_back([&] {
                std::vector<uint8_t> request = Request(1, std::vector<uint8_t>((1u << 20) - 64, 1));
                request.pop_back();
                // Closed after a while, it comes back at once.
                while (!readersDone) {
                    auto c = WireClient::Connect(server.Port());
                    if (!c) return;
                    timeval timeout{0, 200000};
                    setsockopt(c->Fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
                    size_t at = 0;
                    while (!readersDone && at < request.size()) {
                        ssize_t n = send(c->Fd(), request.data() + at, request.size() - at, MSG_NOSIGNAL);
                        if (n > 0) at += size_t(n);
                        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
                    }
                    while (!readersDone && !c->ClosedByPeer(100)) {
                    }
                }
            });
        std::vector<std::thread> readers;
        std::atomic<int> failed{0};
        for (int i = 0; i < k.readers; ++i)
            readers.emplace_back([&, i] {
                WireClient c = Connect(server);
                std::vector<uint8_t> burst;
                for (int q = 0; q < k.inFlight; ++q) {
                    const auto one = Request(2, {uint8_t(i), uint8_t(q)});
                    burst.insert(burst.end(), one.begin(), one.end());
                }
                for (int round = 0; round < k.rounds; ++round) {
                    if (!c.Send(burst)) ++failed;
                    for (int q = 0; q < k.inFlight; ++q)
                        if (!c.ReadMessage(10000)) {
                            ++failed;
                            return;
                        }
                }
            });
        for (auto& t : readers) t.join();
        readersDone = true;
        for (auto& t : halfSenders) t.join();
        EXPECT_EQ(failed.load(), 0);
    }
}

TEST(NetworkEngine, LargeReplyReachesASlowReaderWhole) {
    EchoServer server(Quiet(), 8u << 20);
    WireClient c = Connect(server);
    ASSERT_TRUE(c.Send(Request(1, {5})));
    // The reply has begun to arrive and fills the unread socket...
    ASSERT_TRUE(testing_support::PollUntil(
        [&] {
            int queued = 0;
            return ioctl(c.Fd(), FIONREAD, &queued) == 0 && queued > 0;
        },
        std::chrono::seconds(10)));
    // ...meanwhile another client is served its own (as large) reply whole.
    WireClient other = Connect(server);
    ASSERT_TRUE(other.Send(Request(0)));
    const auto otherReply = other.ReadMessage(10000);
    ASSERT_TRUE(otherReply);
    EXPECT_EQ(otherReply->size(), 11u + (8u << 20));
    EXPECT_EQ(TypeOf(*otherReply), 0);
    auto reply = c.ReadMessage(10000);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 11u + 1 + (8u << 20));
    EXPECT_EQ((*reply)[11], 5);
    EXPECT_EQ(reply->back(), 0xAB);
    // The slow reader itself goes on being served.
    ASSERT_TRUE(c.Send(Request(0)));
    EXPECT_TRUE(c.ReadMessage(5000));
}

TEST(NetworkEngine, ReadingPausesWhileTooManyRequestBytesWaitForTheirReplies) {
    EngineOptions o = Quiet();
    o.pingMin = o.pingMax = 60000;
    o.maxUnsentBytes = 4096;
    EchoServer server(o);
    WireClient c = Connect(server);
    // Requests that each wait a minute, far beyond the limit and more than
    // one read takes: as much as the sockets hold while nobody reads.
    std::vector<uint8_t> burst;
    for (int i = 0; i < 4000; ++i) {
        const auto one = Request(1, std::vector<uint8_t>(100, 7));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    size_t sent = 0;
    for (ssize_t n = 0; sent < burst.size() && n >= 0; sent += size_t(std::max<ssize_t>(n, 0)))
        n = send(c.Fd(), burst.data() + sent, burst.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    ASSERT_GT(sent, size_t{256} << 10);
    // The engine stops taking them in: the rest stays in its socket, unread.
    EXPECT_FALSE(testing_support::PollUntil(
        [&] { return testing_support::TookInEverythingSent(getpid(), server.Port()); }, std::chrono::seconds(1)));
}

// Listens with no descriptor left to the process; its console on stderr.
[[noreturn]] void ListenWithoutDescriptors() {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    EngineOptions o = Quiet();
    o.listenAddress.sin_family = AF_INET;
    o.listenAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    NetworkEngine engine(o, [](const Query&, size_t, ReplyBytes&) { return QueryResult{}; });
    const rlimit none{0, 0};
    setrlimit(RLIMIT_NOFILE, &none);
    const bool listening = engine.Listen();
    std::fflush(stdout);
    // Without descriptors nothing at exit may run (the sanitizers' reports open files).
    _exit(listening ? 1 : 0);
}

// The server's own words, spelling included (in a child: the descriptor limit
// goes down to nothing).
TEST(NetworkEngine, NoDescriptorForTheListenerIsReportedInItsOwnWords) {
    EXPECT_EXIT(ListenWithoutDescriptors(), testing::ExitedWithCode(0),
                "^SocketUtil: error while creating a UDP socket \\(24\\);\n$");
}

// Serves 300 clients with every accept line going to a console nobody reads
// (a pipe of one page); exit code 0 when all were answered.
[[noreturn]] void ServeWithAnUnreadConsole() {
    int fds[2];
    if (pipe(fds) != 0) _exit(2);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    dup2(fds[1], STDOUT_FILENO);
    EngineOptions o = Quiet();
    o.verbose = true;
    // Left running: the child ends with _exit.
    auto* server = new EchoServer(o);
    for (int i = 0; i < 300; ++i) {
        auto c = WireClient::Connect(server->Port());
        if (!c || !c->Send(Request(0)) || !c->ReadMessage(5000)) _exit(1);
    }
    _exit(0);
}

TEST(NetworkEngine, AConsoleNobodyReadsNeverHoldsUpTheClients) {
    // A fresh process: earlier tests left threads (the console writer) that
    // a fork would not carry, and ThreadSanitizer refuses threads after one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ServeWithAnUnreadConsole(), testing::ExitedWithCode(0), "");
}

TEST(NetworkEngine, ClientThatDoesNotReadIsDisconnectedAtTheCap) {
    EngineOptions o = Quiet();
    o.maxUnsentBytes = 4u << 20;
    o.stallMs = 300;
    EchoServer server(o, 1u << 20);
    WireClient slow = Connect(server);
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(slow.Send(Request(1)));
    WireClient other = Connect(server);
    ASSERT_TRUE(other.Send(Request(2, {1})));
    EXPECT_TRUE(other.ReadMessage(10000));
    // Not a byte read until the server has given it up.
    EXPECT_EQ(ClientsSettlingAt(server, 1), 1u);
    EXPECT_TRUE(slow.ClosedByPeer(10000));
    // The other client is still served.
    ASSERT_TRUE(other.Send(Request(0)));
    EXPECT_TRUE(other.ReadMessage(5000));
}

TEST(NetworkEngine, ReplyLargerThanTheCapReachesAClientThatReads) {
    EngineOptions o = Quiet();
    o.maxUnsentBytes = 1u << 20;
    o.stallMs = 1000;
    EchoServer server(o, 6u << 20);
    WireClient c = Connect(server);
    // A small receive buffer, so that what the client reads frees room for
    // the server at once rather than after megabytes.
    int small = 64 * 1024;
    ASSERT_EQ(setsockopt(c.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    ASSERT_TRUE(c.Send(Request(1, {3})));
    // Read slowly, for longer than the stall time in all, never still for that long.
    std::vector<uint8_t> reply(11u + 1 + (6u << 20));
    constexpr size_t kPiece = 16 * 1024;
    for (size_t at = 0; at < reply.size(); at += kPiece) {
        size_t n = std::min(kPiece, reply.size() - at);
        ASSERT_TRUE(c.ReadExact(std::span(reply).subspan(at, n), 5000)) << at;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(reply[11], 3);
    EXPECT_EQ(reply.back(), 0xAB);
    ASSERT_TRUE(c.Send(Request(0)));
    EXPECT_TRUE(c.ReadMessage(5000));
}

// A client that pipelines more requests in one write than its share holds
// is paused and resumed as its replies go; every request is answered
// without any other event to wake the loop (three idle clients stay
// connected). The loop path (cheap, due at once) and the pool path both.
TEST(NetworkEngine, PipelinedRequestsAreAllAnswered) {
    struct Case {
        const char* name;
        int requests;
        size_t bound;  // each request's charge: 1 MiB share / bound fit at once
        uint32_t pingMin, pingMax;
        // One core, so that its one loop fills the cores: large replies too
        // are answered on the loop.
        bool oneCore = false;
    };
    const Case cases[] = {
        {"within the share, on the loop, ping 0", 20, 30u << 10, 0, 0},
        {"within the share, at the pool, ping 0", 20, 40u << 10, 0, 0},
        {"within the share, ping 1", 20, 30u << 10, 1, 1},
        {"within the share, random ping", 20, 30u << 10, 0, 30},
        {"beyond the share, on the loop, ping 0", 300, 30u << 10, 0, 0},
        {"beyond the share, at the pool, ping 0", 300, 40u << 10, 0, 0},
        {"beyond the share, on the loop, ping 1", 300, 30u << 10, 1, 1},
        {"beyond the share, at the pool, ping 1", 300, 40u << 10, 1, 1},
        {"beyond the share, fixed ping", 300, 30u << 10, 15, 15},
        {"beyond the share, random ping, on the loop", 300, 30u << 10, 0, 20},
        {"beyond the share, random ping, at the pool", 300, 40u << 10, 0, 20},
        {"large, one core, on the loop, ping 0", 300, 200u << 10, 0, 0, true},
        {"large, one core, ping 1", 300, 200u << 10, 1, 1, true},
        {"larger than a loop answers, one core, ping 0", 20, 2u << 20, 0, 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::optional<OnOneCore> pinned;
        if (k.oneCore) pinned.emplace();
        EngineOptions o = Quiet();
        o.networkThreads = 1;
        o.memoryBudget = 4u << 20;
        o.pingMin = k.pingMin;
        o.pingMax = k.pingMax;
        uint32_t seed = 12345;
        o.drawRandom = [seed]() mutable {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 16) & 0x7FFF);
        };
        const size_t bound = k.bound;
        o.replyBound = [bound](std::span<const uint8_t>) { return bound; };
        EchoServer server(o);
        std::vector<WireClient> idle;
        for (int i = 0; i < 3; ++i) idle.push_back(Connect(server));
        WireClient c = Connect(server);
        std::vector<uint8_t> burst;
        for (int i = 0; i < k.requests; ++i) {
            const auto one = Request(1, {uint8_t(i & 0xFF), uint8_t(i >> 8)});
            burst.insert(burst.end(), one.begin(), one.end());
        }
        ASSERT_TRUE(c.Send(burst));
        std::vector<bool> seen(static_cast<size_t>(k.requests), false);
        int got = 0;
        for (; got < k.requests; ++got) {
            auto reply = c.ReadMessage(5000);
            if (!reply) break;
            ASSERT_EQ(reply->size(), 13u);
            size_t n = (*reply)[11] | size_t((*reply)[12]) << 8;
            ASSERT_LT(n, seen.size());
            EXPECT_FALSE(seen[n]) << n;
            seen[n] = true;
        }
        EXPECT_EQ(got, k.requests);
    }
}

// Memory that runs out while one reply is made costs that client alone: it
// is closed with one line, the others are served on, on the network thread
// and at the pool alike.
TEST(NetworkEngine, NoMemoryForAReplyClosesThatClientOnly) {
    for (bool onTheLoop : {true, false}) {
        SCOPED_TRACE(onTheLoop ? "answered on the network thread" : "answered at the pool");
        EngineOptions o = Quiet();
        o.verbose = true;
        if (onTheLoop) o.replyBound = [](std::span<const uint8_t>) -> size_t { return 1024; };
        testing::internal::CaptureStdout();
        {
            EchoServer server(o);
            WireClient other = Connect(server);
            WireClient c = Connect(server);
            ASSERT_TRUE(c.Send(Request(7, {1})));
            EXPECT_TRUE(c.ClosedByPeer(5000));
            ASSERT_TRUE(other.Send(Request(2, {3})));
            EXPECT_TRUE(other.ReadMessage(5000));
            EXPECT_EQ(ClientsSettlingAt(server, 1), 1u);
        }
        EXPECT_TRUE(FlushPostedLines(std::chrono::seconds(5)));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Occurrences(out, "Client 127.0.0.1: not enough memory for its reply; connection closed;\n"), 1u)
            << out;
    }
}

// Threads that cannot start (no memory for their stacks, a process limit):
// one line for each kind, and the engine serves with the threads it has.
TEST(NetworkEngine, ThreadsThatCannotStartLeaveTheOthersServing) {
    struct Case {
        const char* name;
        int startable;  // threads that start before the rest fail
    };
    const Case cases[] = {{"none starts", 0}, {"one starts", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EngineOptions o = Quiet();
        o.verbose = true;
        o.replyThreads = 3;
        auto started = std::make_shared<std::atomic<int>>(0);
        const int startable = k.startable;
        o.startThread = [started, startable](std::function<void()> body) {
            if (started->fetch_add(1) >= startable)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return std::thread(std::move(body));
        };
        testing::internal::CaptureStdout();
        {
            EchoServer server(o);
            // Three clients: one for each loop there would be.
            std::vector<WireClient> clients;
            for (int i = 0; i < 3; ++i) clients.push_back(Connect(server));
            for (auto& c : clients) {
                ASSERT_TRUE(c.Send(Request(2, {4})));
                EXPECT_TRUE(c.ReadMessage(5000));
            }
        }
        EXPECT_TRUE(FlushPostedLines(std::chrono::seconds(5)));
        const std::string out = testing::internal::GetCapturedStdout();
        // Each kind needs two threads more than the one it runs on: both fall short.
        EXPECT_EQ(Occurrences(out, "Server: could not start network thread "), 1u) << out;
        EXPECT_EQ(Occurrences(out, "Server: could not start reply thread "), 1u) << out;
        if (k.startable == 0) {
            EXPECT_EQ(Occurrences(out, "serving with 1 of 3;\n"), 1u) << out;
            EXPECT_EQ(Occurrences(out, "answering with 1 of 3;\n"), 1u) << out;
        }
    }
}

TEST(NetworkEngine, ManyClientsAtOnce) {
    EchoServer server;
    std::vector<WireClient> clients;
    for (int i = 0; i < 300; ++i) clients.push_back(Connect(server));
    for (auto& c : clients) ASSERT_TRUE(c.Send(Request(0)));
    for (auto& c : clients) EXPECT_TRUE(c.ReadMessage(10000));
    EXPECT_EQ(server.Engine().SnapshotClients().size(), 300u);
}

// The loops' counts summed, as a scrape reads them.
template <typename Pick>
uint64_t Total(NetworkEngine& engine, Pick pick) {
    uint64_t sum = 0;
    for (size_t i = 0; i < engine.Metrics()->LoopCount(); ++i) sum += pick(engine.Metrics()->Loop(i));
    return sum;
}

// New connections go to the loop with the fewest, the first of equals: a few
// clients already use every loop, and a loop that lost its clients takes the
// next ones.
TEST(NetworkEngine, ConnectionsGoToTheLoopWithTheFewest) {
    EngineOptions o = Quiet();
    o.networkThreads = 4;
    o.metrics = true;
    EchoServer server(o);
    auto perLoop = [&] { return server.Engine().Metrics()->Live().connectionsPerLoop; };
    auto settlesAt = [&](std::vector<uint64_t> want) {
        return testing_support::PollUntil([&] { return perLoop() == want; }, std::chrono::seconds(5));
    };
    std::vector<WireClient> clients;
    for (int i = 0; i < 10; ++i) {
        clients.push_back(Connect(server));
        ASSERT_TRUE(clients.back().Send(Request(0)));
        ASSERT_TRUE(clients.back().ReadMessage(5000));  // placed before the next one connects
    }
    EXPECT_TRUE(settlesAt({3, 3, 2, 2}));
    // Clients 0, 4 and 8 went to the first loop; it is the emptiest once they leave.
    for (int i : {8, 4, 0}) clients.erase(clients.begin() + i);
    EXPECT_TRUE(settlesAt({0, 3, 2, 2}));
    for (int i = 0; i < 2; ++i) {
        clients.push_back(Connect(server));
        ASSERT_TRUE(clients.back().Send(Request(0)));
        ASSERT_TRUE(clients.back().ReadMessage(5000));
    }
    EXPECT_TRUE(settlesAt({2, 3, 2, 2})) << "the next in turn would have made 0, 3, 3, 3";
}

TEST(NetworkEngine, CountsOnlyWithMetricsOn) {
    EchoServer off;
    EXPECT_EQ(off.Engine().Metrics(), nullptr);
    EngineOptions o = Quiet();
    o.metrics = true;
    EchoServer on(o);
    ASSERT_NE(on.Engine().Metrics(), nullptr);
    EXPECT_EQ(on.Engine().Metrics()->LoopCount(), 3u);
}

// Requests by type, replies and their bytes once sent whole, the delays
// drawn, and each way a client is closed, summed over the loops.
TEST(NetworkEngine, MetricsFollowRequestsRepliesAndClosings) {
    using metrics::CloseReason;
    using metrics::LoopMetrics;
    using metrics::RequestKind;
    EngineOptions o = Quiet();
    o.metrics = true;
    o.pingMin = 0;
    o.pingMax = 20;
    o.maxUnsentBytes = 4u << 20;
    o.stallMs = 300;
    EchoServer server(o);
    NetworkEngine& engine = server.Engine();
    auto requests = [&](RequestKind k) {
        return Total(engine, [k](const LoopMetrics& l) { return l.requests[size_t(k)].Read(); });
    };
    auto closed = [&](CloseReason r) {
        return Total(engine, [r](const LoopMetrics& l) { return l.closed[size_t(r)].Read(); });
    };
    server.QueueDraws({5, 15, 0});
    WireClient c = Connect(server);
    ASSERT_TRUE(c.Send(Request(2, std::vector<uint8_t>(16, 0))));  // a 27-byte reply
    ASSERT_TRUE(c.Send(Request(9)));                              // none
    ASSERT_TRUE(c.Send(Request(0)));                              // 11 bytes
    ASSERT_TRUE(c.ReadMessage(5000));
    ASSERT_TRUE(c.ReadMessage(5000));
    EXPECT_EQ(requests(RequestKind::Area), 1u);
    EXPECT_EQ(requests(RequestKind::Unknown), 1u);
    EXPECT_EQ(requests(RequestKind::Greeting), 1u);
    // Counted once the last byte has left, which may be just after the client has it.
    EXPECT_TRUE(testing_support::PollUntil(
        [&] { return Total(engine, [](const LoopMetrics& l) { return l.replies[2].Read() + l.replies[0].Read(); }) == 2; },
        std::chrono::seconds(5)));
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.replyBytes[2].Read(); }), 27u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.replyBytes[0].Read(); }), 11u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.compute[2].Read().cumulative.back(); }), 1u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.delay.Read().cumulative.back(); }), 3u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.delay.Read().sumNs; }), 20'000'000u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.lateness.Read().cumulative.back(); }), 2u);

    WireClient bad = Connect(server);
    std::vector<uint8_t> zero = Request(2);
    zero[6] = zero[7] = zero[8] = zero[9] = 0;
    ASSERT_TRUE(bad.Send(zero));
    EXPECT_TRUE(bad.ClosedByPeer(5000));
    EXPECT_EQ(requests(RequestKind::Malformed), 1u);
    EXPECT_EQ(closed(CloseReason::InvalidLength), 1u);

    // A client that asks for more than its share and reads nothing: paused,
    // then closed; the level of paused clients goes back down with it.
    WireClient slow = Connect(server);
    // A small receive buffer keeps the replies in the server, not in the kernel.
    const int buffer = 64 * 1024;
    ASSERT_EQ(setsockopt(slow.Fd(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer), 0);
    const std::vector<uint8_t> large = Request(5, std::vector<uint8_t>(512 * 1024, 1));
    // Sending ends when the server closes it (while its socket is not read, sends block).
    for (int i = 0; i < 64 && slow.Send(large); ++i) {
    }
    EXPECT_TRUE(slow.ClosedByPeer(10000));
    EXPECT_TRUE(testing_support::PollUntil([&] { return closed(CloseReason::NotReading) == 1; },
                                           std::chrono::seconds(5)));
    EXPECT_GE(Total(engine, [](const LoopMetrics& l) { return l.pauses.Read(); }), 1u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return uint64_t(l.paused.Read()); }), 0u);
    EXPECT_EQ(closed(CloseReason::MemoryBudget), 0u);
    EXPECT_EQ(Total(engine, [](const LoopMetrics& l) { return l.accepted.Read(); }), 3u);
}

}  // namespace
}  // namespace net
