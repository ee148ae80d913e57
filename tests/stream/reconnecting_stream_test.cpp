/*
 * Plays a server that goes away in the middle of streaming and checks what the stream asks for
 * after the reconnect and what the store still holds. The scripted FakeServer answers requests in
 * the order of its script, so the index of a recorded request tells which Step sent it. A Step
 * leaves object records pending in the store and IngestObjects takes them, which has to happen
 * before the next exchange. The last test has no server at all and ends the retries from a second
 * thread.
 */
#include <gtest/gtest.h>

#include <future>

#include "fake_server.h"
#include "vexo_9/reconnecting_stream.h"

namespace {

using Action = ScriptStep::Action;
using namespace std::chrono_literals;

// A link to the server, connected as the start-up connects it (output captured).
struct ConnectedLink {
    explicit ConnectedLink(const FakeServer& server) {
        link.silenceTimeout = 2s;
        // Still open when the constructor ends: the test has to call GetCapturedStdout before it
        // captures again, as googletest allows one stdout capture at a time.
        testing::internal::CaptureStdout();
        connected = link.Connect("127.0.0.1", server.Port());
    }
    ServerLink link;
    // Checked by the test itself, since an ASSERT macro returns from its function and cannot stand
    // in a constructor.
    bool connected = false;
};

TEST(ReconnectingStream, ALostServerIsGreetedAgainAndStreamingGoesOnIntoTheSameStore) {
    // The four steps use two, two, one and two entries of this script: requests 0 and 1, then 2
    // and 3, the greeting as 4, then 5 and 6.
    FakeServer server({{Action::Reply, NodeList({1, 2})},
                       {Action::Reply, ObjectList({TownObject(10, 1)})},
                       {Action::Reply, NodeList({1, 2, 3})},
                       {Action::Close, {}},
                       {Action::Reply, GreetingReply()},
                       {Action::Reply, NodeList({1, 2, 3})},
                       {Action::Reply, ObjectList({TownObject(30, 3)})}});
    ConnectedLink connection(server);
    ServerLink& link = connection.link;
    ASSERT_TRUE(connection.connected);
    CSceneStore store;
    ReconnectingStream stream(link, store, "127.0.0.1", server.Port(), true);
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    EXPECT_TRUE(stream.Step());
    // Takes object 10 out of pendingObjects; with records still pending the next step would sleep
    // instead of asking.
    IngestObjects(store, CCamera{}, [](const std::string&) { return CSceneObject{}; });
    EXPECT_TRUE(stream.Step());  // node 3's objects are on their way when the server goes
    EXPECT_FALSE(link.IsConnected());
    EXPECT_TRUE(stream.Step());  // waits, reconnects, greets
    EXPECT_TRUE(link.IsConnected());
    EXPECT_TRUE(stream.Step());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ReconnectLines(server.Port(), "closed by the server"));
    EXPECT_EQ(server.Connections(), 2);
    const std::vector<Bytes> requests = server.Requests();
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[4][10], 0) << "the greeting comes first on the new connection";
    EXPECT_EQ(requests[6][10], 4);
    EXPECT_EQ(GetU32(requests[6], 11), 1u) << "only node 3, the one whose objects were lost";
    EXPECT_EQ(GetU32(requests[6], 15), 3u);
    MutexLock lock(store.sceneMutex);
    EXPECT_EQ(store.nodesTotal, 3);
    EXPECT_EQ(store.nodes.at(1).objects.size(), 1u) << "the store is kept";
    // Object 30 from the last step, which no ingestion has followed yet.
    EXPECT_EQ(store.pendingObjects.size(), 1u);
}

// A server that serves another town after the reconnect: every held node it
// does not confirm (box and object count) is let go and asked for anew.
TEST(ReconnectingStream, NodesTheNewServerDoesNotConfirmAreLetGo) {
    Bytes counted = NodeList({1, 2, 3});
    // Object counts at offset 28 of each node record: 1 object for node 1, 5 for node 3.
    const auto putCount = [&](int index, std::uint32_t n) {
        // A record starts after 15 bytes, 11 up to and including the message type and 4 of count,
        // and takes 36. For index 2 the count goes to byte 15 + 72 + 28 = 115.
        Bytes value;
        PutU32(value, n);
        std::copy(value.begin(), value.end(), counted.begin() + 15 + 36 * index + 28);
    };
    // Node 2's box differs: twice the size.
    const Bytes wider = NodeList({2}, 2.0f);
    // Replaces the whole second record, bytes 51 to 86, by the one record of the other list.
    std::copy(wider.begin() + 15, wider.end(), counted.begin() + 15 + 36);
    putCount(0, 1);
    putCount(2, 5);
    FakeServer server({{Action::Reply, NodeList({1, 2, 3, 4})},
                       {Action::Reply, ObjectList({TownObject(10, 1), TownObject(20, 2), TownObject(30, 3),
                                                   TownObject(40, 4)})},
                       {Action::Close, {}},
                       {Action::Reply, GreetingReply()},
                       // Node 1 as before, node 2 with another box, node 3 with
                       // another count, node 4 not at all.
                       {Action::Reply, counted},
                       {Action::Reply, ObjectList({TownObject(21, 2), TownObject(31, 3)})}});
    ConnectedLink connection(server);
    ServerLink& link = connection.link;
    ASSERT_TRUE(connection.connected);
    CSceneStore store;
    ReconnectingStream stream(link, store, "127.0.0.1", server.Port(), true);
    EXPECT_TRUE(stream.Step());
    IngestObjects(store, CCamera{}, [](const std::string&) { return CSceneObject{}; });
    EXPECT_TRUE(stream.Step());  // the server goes
    EXPECT_TRUE(stream.Step());  // reconnects and greets
    EXPECT_TRUE(stream.Step());
    testing::internal::GetCapturedStdout();
    const std::vector<Bytes> requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(GetU32(requests[5], 11), 2u) << "nodes 2 and 3 are asked for anew";
    EXPECT_EQ(GetU32(requests[5], 15), 2u);
    EXPECT_EQ(GetU32(requests[5], 19), 3u);
    IngestObjects(store, CCamera{}, [](const std::string&) { return CSceneObject{}; });
    MutexLock lock(store.sceneMutex);
    EXPECT_EQ(store.nodes.count(4), 0u) << "not served any more";
    EXPECT_EQ(store.nodes.at(1).objects.count(10), 1u) << "confirmed: kept";
    EXPECT_EQ(store.nodes.at(2).objects.count(20), 0u);
    EXPECT_EQ(store.nodes.at(2).objects.count(21), 1u);
    EXPECT_EQ(store.nodes.at(3).objects.count(30), 0u);
    // Objects 10, 21 and 31: letting a node go also takes its objects off the total.
    EXPECT_EQ(store.objectsTotal, 3);
    EXPECT_EQ(store.nodesTotal, 3);
}

// Step blocks between attempts, so it runs on a second thread while this one asks it to stop.
TEST(ReconnectingStream, StoppingEndsTheWaitForTheNextAttempt) {
    ServerLink link;
    CSceneStore store;
    testing::internal::CaptureStdout();
    // Nobody listens on port 1.
    ReconnectingStream stream(link, store, "127.0.0.1", 1, link.Connect("127.0.0.1", 1));
    auto step = std::async(std::launch::async, [&] {
        while (stream.Step()) {
        }
    });
    // A timeout is the wanted result: refused attempts do not end the loop.
    EXPECT_EQ(step.wait_for(1200ms), std::future_status::timeout);
    StopStreaming(store);
    // The capture is read after this, when the thread has printed its last line. A loop that did
    // not stop would hang the test later, because the future of std::async waits in its
    // destructor.
    EXPECT_EQ(step.wait_for(10s), std::future_status::ready);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Reconnecting to 127.0.0.1:1 "), std::string::npos) << out;
    EXPECT_EQ(out.find("Connected to the server again"), std::string::npos) << out;
}

}  // namespace
