// The real server program on a free loopback port, spoken to over TCP.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <map>
#include <set>

#include "describe.h"
#include "message_framing.h"
#include "node_directory.h"
#include "payloads.h"
#include "served_town.h"

namespace {

using net_testing::ServedTown;
using net_testing::ServerSetup;

// Sends one request and takes the next message on the connection as its answer, so no other reply
// may be outstanding. If none comes within 10 seconds the test is marked failed and goes on with
// an empty vector, which callers can compare without a check of their own.
std::vector<uint8_t> Ask(WireClient& c, const std::vector<uint8_t>& request) {
    EXPECT_TRUE(c.Send(request));
    auto reply = c.ReadMessage(10000);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(std::vector<uint8_t>{});
}

// The object list a scene's objects describe to, as the server must send it.
std::vector<uint8_t> ExpectedList(uint8_t type, const std::vector<const object::SceneObject*>& objects) {
    std::vector<wire::ObjectRecord> records;
    for (const object::SceneObject* o : objects) {
        records.emplace_back();
        object::Describe(*o, records.back());
    }
    // Framed with header and all, so tests compare the complete message and not just the records.
    return wire::FrameMessage(0, type, wire::EncodeObjectList(records));
}

// The pointers lead to the scene's own objects, so the scene must stay alive and unchanged while
// the list is in use.
std::vector<const object::SceneObject*> All(const object::ServerScene& s) {
    std::vector<const object::SceneObject*> out;
    for (const object::SceneObject& o : s.GetAllObjects()) out.push_back(&o);
    return out;
}

TEST(Server, GreetingBytes) {
    ServedTown server;
    WireClient c = server.Connect();
    // Spelled out by hand so that the format is held to fixed bytes and not to the encoder the
    // other tests use. The 1 in byte 6 is the length, which covers just the type byte; in the
    // reply it is 129, the type and 128 payload bytes.
    const uint8_t request[] = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0};
    std::vector<uint8_t> reply = Ask(c, std::vector<uint8_t>(std::begin(request), std::end(request)));
    std::vector<uint8_t> expected(139, 0);
    const uint8_t header[] = {0, 0, 1, 0, 1, 0, 129, 0, 0, 0, 0};
    std::copy(std::begin(header), std::end(header), expected.begin());
    std::string text = "Welcome to the Voln Server v0.6.7 (May  4 2018)";
    std::copy(text.begin(), text.end(), expected.begin() + 11);
    EXPECT_EQ(reply, expected);
}

TEST(Server, WholeSceneAndAreaAreWhatTheSceneDescribes) {
    ServedTown server;
    // Demo() and Town() dereference what BuildHere() fills in, so it has to run before either is
    // used.
    server.BuildHere();
    WireClient c = server.Connect();
    ASSERT_GT(server.Demo().GetAllObjects().size(), 2u);
    EXPECT_EQ(Ask(c, wire::WholeSceneRequest()), ExpectedList(1, All(server.Demo())));
    struct Case {
        wire::PointRadius at;
    } cases[] = {{{0, 0, 0, 600}}, {{30, 0, -40, 35}}, {{0, 100, 0, 150}}, {{5000, 0, 0, 10}}};
    for (const Case& k : cases) {
        // The 100 is the default objectsLimit of ServerSetup, which the server was started with.
        // Change one and the other has to follow, or crowded areas no longer match.
        auto found = server.Town().FindObjectsAround(k.at.x, k.at.y, k.at.z, k.at.radius, 100);
        EXPECT_EQ(Ask(c, wire::AreaRequest(k.at)), ExpectedList(2, found)) << k.at.x << " " << k.at.radius;
    }
    // A 3-byte payload reads as the point (0, 0, 0) with radius 0.
    EXPECT_EQ(Ask(c, wire::FrameMessage(0, 2, std::vector<uint8_t>{1, 2, 3})),
              ExpectedList(2, server.Town().FindObjectsAround(0, 0, 0, 0, 100)));
}

TEST(Server, UnknownTypeGetsNoReplyAndTheNextIsAnswered) {
    ServedTown server;
    WireClient c = server.Connect();
    ASSERT_TRUE(c.Send(wire::FrameMessage(0, 9, std::vector<uint8_t>{1, 2, 3, 4})));
    // Silence for 300 ms shows there is no reply; the greeting after it shows that the connection
    // was kept open and that the unknown message was consumed whole.
    EXPECT_TRUE(c.NothingArrives(300));
    EXPECT_EQ(Ask(c, wire::GreetingRequest()).size(), 139u);
}

TEST(Server, RequestSentOneByteAtATimeIsAnswered) {
    ServedTown server;
    WireClient c = server.Connect();
    // The request is 27 bytes, 11 of header and 16 of payload, so the server has to piece both
    // together over many reads. Without the wait in the loop, the kernel could join several bytes
    // into one read.
    for (uint8_t b : wire::AreaRequest({0, 0, 0, 100})) {
        ASSERT_TRUE(c.Send(std::span(&b, 1)));
        // Each byte read on its own before the next is sent.
        ASSERT_TRUE(testing_support::PollUntil(
            [&] { return testing_support::TookInEverythingSent(server.Process().pid(), server.Port()); },
            std::chrono::seconds(10)));
    }
    auto reply = c.ReadMessage(10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)[10], 2);
}

TEST(Server, ShortDelaysOvertakeLongOnesAsDrawn) {
    ServerSetup setup;
    setup.pingMin = 0;
    setup.pingMax = 600;
    ServedTown server(setup);
    server.BuildHere();
    // The probe connection of the start-up sent nothing, so the server's
    // delays are the next draws of the sequence the build left.
    std::vector<std::pair<uint32_t, uint8_t>> due;
    // The build here used the same seed and settings, so both sequences stand at the same place.
    // One delay is drawn per request in order of arrival, and types 0 to 4 match the order of
    // sending below. The remainder by 601 gives 0 to 600 ms, both ends included.
    for (uint8_t type = 0; type < 5; ++type)
        due.push_back({static_cast<uint32_t>(server.RandomAfterBuild().Next()) % 601, type});
    // Stable, because requests with equal delays leave in order of arrival. Delays of 40, 500 and
    // 40 for types 0, 1 and 2 would give the order 0, 2, 1.
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a.first < b.first; });

    WireClient c = server.Connect();
    std::vector<uint8_t> all;
    for (const auto& r : {wire::GreetingRequest(), wire::WholeSceneRequest(), wire::AreaRequest({0, 0, 0, 50}),
                          wire::NodesRequest({0, 0, 0, 50}), wire::NodeObjectsRequest(std::vector<uint32_t>{0})})
        all.insert(all.end(), r.begin(), r.end());
    ASSERT_TRUE(c.Send(all));  // one send: the five arrive together
    std::vector<uint8_t> order;
    // Replies are told apart by their type byte alone, which works because each type is asked for
    // once.
    for (int i = 0; i < 5; ++i) {
        auto reply = c.ReadMessage(5000);
        ASSERT_TRUE(reply);
        order.push_back((*reply)[10]);
    }
    std::vector<uint8_t> expected;
    for (auto& d : due) expected.push_back(d.second);
    EXPECT_EQ(order, expected) << "delays " << due[0].first << " " << due[1].first << " " << due[2].first << " "
                               << due[3].first << " " << due[4].first;
}

TEST(Server, StatisticsAfterKnownTrafficShowInTheClientsTable) {
    ServerSetup setup;
    setup.showClients = true;
    ServedTown server(setup);
    WireClient c = server.Connect();
    // 11 + 27 + 11 request bytes; 128 and the area payload reply bytes.
    size_t replyPayload = 128;
    // Adds 0 when the greeting has its full 139 bytes, so its 128 payload bytes stay as set above.
    replyPayload += Ask(c, wire::GreetingRequest()).size() - 139;
    replyPayload += Ask(c, wire::AreaRequest({0, 0, 0, 80})).size() - 11;
    // This request has to be counted as well, 11 bytes, even though it brings no reply.
    ASSERT_TRUE(c.Send(wire::FrameMessage(0, 9)));
    // Counted once the server has read it (an unknown type gets no reply).
    ASSERT_TRUE(testing_support::PollUntil(
        [&] { return testing_support::TookInEverythingSent(server.Process().pid(), server.Port()); },
        std::chrono::seconds(10)));
    // Connected after the wait above, since the table it sets off must already include the last
    // request.
    WireClient d = server.Connect();  // a new count prints a fresh table
    char row[128];
    // Requests count in full, header included, but replies by their payload alone. The sum is
    // shown in KiB with two decimals.
    std::snprintf(row, sizeof row, " |       127.0.0.1 | %12.2f |", (11 + 27 + 11 + replyPayload) / 1024.0);
    EXPECT_TRUE(server.OutputHas(row, 5000)) << server.Output();
    // Rows follow the socket numbers; the new client may come first.
    EXPECT_TRUE(server.OutputHas("|  2 |       127.0.0.1 |", 5000));
    // The client that has just connected has a row of its own with nothing in it yet.
    EXPECT_TRUE(server.OutputHas("|       127.0.0.1 |         0.00 |        0.00 |        0 |", 5000))
        << server.Output();
    // With ShowClients on, the table takes the place of the accept lines.
    EXPECT_EQ(server.Output().find("accepted"), std::string::npos);
    EXPECT_NE(server.Output().find("[ Clients Information ]\n"), std::string::npos);
}

TEST(Server, ClientThatLeavesWithAQueryPendingCostsNothing) {
    ServerSetup setup;
    // Equal bounds make the delay 300 ms for each reply, so it falls due well after the client has
    // gone.
    setup.pingMin = 300;
    setup.pingMax = 300;
    ServedTown server(setup);
    // Taken with no client connected; this is the number the server has to come back to.
    const size_t before = server.OpenDescriptors();
    {
        WireClient gone = server.Connect();
        ASSERT_TRUE(gone.Send(wire::AreaRequest({0, 0, 0, 600})));
    }
    // The kernel hands out the lowest free descriptor number, so this connection may get the one
    // the departed client had. A reply still addressed by number would then turn up here; 500 ms
    // of silence outlasts the 300 ms delay.
    WireClient next = server.Connect();
    EXPECT_TRUE(next.NothingArrives(500));  // the late reply is not written here
    EXPECT_EQ(Ask(next, wire::GreetingRequest()).size(), 139u);
    next.Close();
    // Polled because the server notices the close in its own time.
    EXPECT_TRUE(testing_support::PollUntil([&] { return server.OpenDescriptors() == before; }, std::chrono::seconds(5)))
        << server.OpenDescriptors() << " descriptors, " << before << " before";
}

TEST(Server, ThreeHundredClientsAtOnce) {
    ServedTown server;
    std::vector<WireClient> clients;
    for (int i = 0; i < 300; ++i) clients.push_back(server.Connect());
    // All requests go out before the first reply is read, so the server has 300 clients waiting at
    // once; the area requests below repeat this with larger replies.
    for (auto& c : clients) ASSERT_TRUE(c.Send(wire::GreetingRequest()));
    for (auto& c : clients) {
        auto r = c.ReadMessage(10000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->size(), 139u);
    }
    for (auto& c : clients) ASSERT_TRUE(c.Send(wire::AreaRequest({0, 0, 0, 600})));
    for (auto& c : clients) {
        auto r = c.ReadMessage(10000);
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)[10], 2);
    }
}

TEST(Server, LengthOfAllOnesClosesThatConnectionOnly) {
    ServedTown server;
    WireClient bad = server.Connect();
    WireClient good = server.Connect();
    // The four 0xFF bytes are the length field, 4294967295 as an unsigned number. It must be
    // refused from the header alone, without waiting for that many bytes.
    ASSERT_TRUE(bad.Send(std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2}));
    EXPECT_TRUE(bad.ClosedByPeer(5000));
    EXPECT_TRUE(server.OutputHas("Client 127.0.0.1 sent a message of invalid length 4294967295; connection closed;\n"));
    // This client was connected before the bad message came and must not notice it.
    EXPECT_EQ(Ask(good, wire::GreetingRequest()).size(), 139u);
}

// The console keeps the server's own words, spelling included: tools and
// users search the logs for them.
TEST(Server, PeerThatResetsIsReportedInTheServersOwnWords) {
    ServedTown server;
    WireClient peer = server.Connect();
    // Makes sure the server has taken the connection before the reset arrives, so that the error
    // shows up in a read.
    ASSERT_TRUE(server.OutputHas("New client with IP 127.0.0.1 accepted;\n"));
    // Closed with a reset: the server's next read fails with ECONNRESET.
    const linger reset{1, 0};
    // Lingering switched on with a time of 0 makes close() drop the connection with a reset in
    // place of the normal shutdown.
    ASSERT_EQ(setsockopt(peer.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    peer.Close();
    // 104 is ECONNRESET on Linux.
    EXPECT_TRUE(server.OutputHas("SocketUtil: error while recieving data (104);\n")) << server.Output();
    WireClient next = server.Connect();
    EXPECT_EQ(Ask(next, wire::GreetingRequest()).size(), 139u);
}

TEST(Server, ConnectAndCloseCyclesLeaveNoDescriptorBehind) {
    ServedTown server;
    const size_t before = server.OpenDescriptors();
    for (int i = 0; i < 2000; ++i) {
        WireClient c = server.Connect();
        // Every other client sends a greeting and leaves without reading the answer, so the server
        // meets both idle connections and ones with a reply under way.
        if (i % 2) {
            ASSERT_TRUE(c.Send(wire::GreetingRequest()));
        }
        // Each accept line is 39 bytes, so 2000 of them make 78000, more than the 64 KiB a Linux
        // pipe holds by default. A server blocked on its own output would stop accepting.
        if (i % 100 == 0) server.Output();  // the accept lines must not fill the pipe
    }
    WireClient last = server.Connect();
    EXPECT_EQ(Ask(last, wire::GreetingRequest()).size(), 139u);
    last.Close();
    EXPECT_TRUE(testing_support::PollUntil([&] { return server.OpenDescriptors() == before; }, std::chrono::seconds(5)))
        << server.OpenDescriptors() << " descriptors, " << before << " before";
}

TEST(Server, NodesAndNodeObjectsCoverTheTownOnceEachInsideItsNodeBox) {
    ServerSetup setup;
    setup.size = 24;
    ServedTown server(setup);
    server.BuildHere();
    WireClient c = server.Connect();
    // A radius far beyond the town brings in the nodes of the whole town, and their ids go
    // straight into the next request.
    std::vector<uint8_t> nodes = Ask(c, wire::NodesRequest({0, 0, 0, 1e7f}));
    wire::ByteReader r{std::span<const uint8_t>(nodes).subspan(11)};
    std::vector<wire::NodeRecord> list = wire::ReadNodeList(r);
    ASSERT_TRUE(r.Ok());
    std::map<uint32_t, wire::NodeRecord> byId;
    std::vector<uint32_t> ids;
    for (auto& n : list) {
        byId[n.id] = n;
        ids.push_back(n.id);
    }
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    std::vector<uint8_t> objects = Ask(c, wire::NodeObjectsRequest(ids));
    wire::ByteReader o{std::span<const uint8_t>(objects).subspan(11)};
    std::vector<wire::ObjectRecord> records = wire::ReadObjectList(o);
    ASSERT_TRUE(o.Ok());
    std::set<uint32_t> seen;
    for (const wire::ObjectRecord& rec : records) {
        // The insert reports false for an id already seen. Together with the comparison of the
        // sets at the end, this gives each object exactly once.
        EXPECT_TRUE(seen.insert(rec.id).second) << rec.id;
        ASSERT_TRUE(byId.count(rec.nodeId)) << rec.nodeId;
        const wire::NodeRecord& n = byId[rec.nodeId];
        auto turned = net::NodeDirectory::TurnedHalfXZ(rec.halfExtents, rec.turn);
        // The height is not affected by a turn about the vertical axis, so only x and z use the
        // turned sizes. The 1e-3 below covers rounding in the floats sent.
        double half[3] = {turned[0], rec.halfExtents[1], turned[1]};
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(n.centre[a] - n.halfExtents[a], rec.position[a] - half[a] + 1e-3) << rec.id;
            EXPECT_GE(n.centre[a] + n.halfExtents[a], rec.position[a] + half[a] - 1e-3) << rec.id;
        }
    }
    std::set<uint32_t> expected;
    for (const object::SceneObject& obj : server.Town().GetAllObjects()) expected.insert(obj.id);
    // More than the 100 of ObjectsLimit, so the match below also shows that node object replies
    // are not cut off by the limit on area replies.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(seen, expected);
}

TEST(Server, RestartBindsThePortAtOnceAndABusyPortIsReported) {
    ServedTown server;
    WireClient c = server.Connect();
    EXPECT_EQ(Ask(c, wire::GreetingRequest()).size(), 139u);
    {
        // A second server on the same port is refused and says why.
        testing_support::ChildProcess second(TOWN_SERVER_BINARY, server.Folder().path());
        // Started in the same folder, it reads the same settings and so the same port. 98 is
        // EADDRINUSE on Linux; after reporting it the program ends with exit code 0.
        EXPECT_NE(second.ReadAll().find("SocketUtil: error while binding socket to address (98);\n"),
                  std::string::npos);
        EXPECT_EQ(second.ExitCode(), 0);
    }
    // Killed with a client connected, the server's side closes first and the
    // port is left in TIME_WAIT.
    kill(server.Process().pid(), SIGKILL);
    server.Process().ExitCode();
    EXPECT_TRUE(c.ClosedByPeer(5000));
    // The client closes only after it has seen the server's side go. TIME_WAIT stays with the side
    // that closes first, so an earlier close here would leave the server's port free of it and
    // prove nothing.
    c.Close();
    testing_support::ChildProcess restarted(TOWN_SERVER_BINARY, server.Folder().path());
    restarted.ReadUntil([](const std::string& out) { return out.find("Objects type-7") != std::string::npos; });
    auto again = WireClient::Connect(server.Port(), 10000);
    ASSERT_TRUE(again);
    EXPECT_EQ(Ask(*again, wire::GreetingRequest()).size(), 139u);
    // A late reply alone would not rule out a failed first attempt, so the output must not mention
    // binding at all.
    EXPECT_EQ(restarted.ReadAll(std::chrono::milliseconds(100)).find("binding"), std::string::npos);
}

TEST(Server, OutOfDescriptorsIsReportedOnceWithoutSpinning) {
    ServerSetup setup;
    setup.descriptorLimit = 32;
    // Each network thread holds two descriptors of its own; one leaves room for 26 clients.
    setup.networkThreads = 1;
    ServedTown server(setup);
    std::vector<WireClient> clients;
    // 40 connections against room for 26 leave 14 that the server cannot accept yet.
    for (int i = 0; i < 40; ++i) {
        auto c = WireClient::Connect(server.Port(), 2000);
        ASSERT_TRUE(c);  // the kernel completes the handshake; the server takes its time
        clients.push_back(std::move(*c));
    }
    // 24 is EMFILE, the limit on open descriptors for one process.
    EXPECT_TRUE(server.OutputHas("SocketUtil: accept error (24);\n"));
    // Adds up fields 14 and 15 of the stat file, the user and system time in clock ticks. The
    // start script replaces itself with the server through exec, so the pid is the server's own.
    auto cpu = [&] {
        std::ifstream stat("/proc/" + std::to_string(server.Process().pid()) + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i == 14 || i == 15) ticks += std::stol(field);
        return ticks;
    };
    long before = cpu();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // A waiting connection keeps the listening socket readable, so a loop that retried at once
    // would use a whole processor. At the usual 100 ticks a second, 20 ticks are 0.2 seconds.
    EXPECT_LT(cpu() - before, 20);  // well under a fifth of a processor
    std::string out = server.Output();
    size_t first = out.find("accept error");
    // Searching on from just behind the first report finds nothing if it was printed once.
    EXPECT_EQ(out.find("accept error", first + 1), std::string::npos) << out;
    // Once descriptors are free again the waiting clients are served.
    clients.erase(clients.begin(), clients.begin() + 20);
    // The last to connect, so one of those left waiting. With 20 clients gone, the remaining 20
    // fit into the room for 26 and this one must get its turn.
    WireClient& waiting = clients.back();
    EXPECT_EQ(Ask(waiting, wire::GreetingRequest()).size(), 139u);
}

}  // namespace
